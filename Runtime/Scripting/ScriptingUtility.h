#pragma once
// Crossing between engine objects and managed objects: an engine object's one
// managed wrapper and the way back, strings, arrays and the small reflective
// helpers the scripting host shares.
//
// A wrapper (every managed class derived from KestromEngine.Object) starts
// with the engine object's instance ID and a pointer-sized field caching the
// engine object, null while unbound or once the object is destroyed. Their
// offsets are read from the engine assembly when it loads. The engine object
// keeps its wrapper alive through a pinned handle: native memory holds managed
// objects only by handle, since the collector scans no C++ heap.

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <string>

#include "Runtime/Scripting/ScriptingTypes.h"

class Object;

// ---- The class table ----------------------------------------------------------

// The script manager points these at its tables (count entries, by class ID),
// or clears them (null, 0).
void SetScriptingClassTable(MonoClass* const* classes, MonoVTable* const* vtables, size_t count);
MonoClass* GetScriptingClassForClassID(int classID);
MonoVTable* GetScriptingVTableForClassID(int classID);

// Reads the wrapper's field offsets from the engine assembly's Object class;
// false (and nothing bound) when the class lacks them. Null forgets them.
bool SetupWrapperFieldOffsets(MonoClass* engineObjectClass);

// True when klass is parent or derives from it (or implements it, for an
// interface); false when either is null.
bool IsSameOrSubclass(MonoClass* klass, MonoClass* parent);

// ---- Wrappers -------------------------------------------------------------------

// The object's wrapper, made and bound when it has none. Null for null, for a
// class with no managed class, and for a script component without its instance.
MonoObject* ObjectToMonoObject(Object* object);
// Binds a fresh wrapper unless the object already has one, which is returned.
// A wrapper that names an object already is never bound to another.
MonoObject* BindWrapper(MonoObject* wrapper, Object* object);
// For the managed constructors that make an engine object: true, with one
// error, when the wrapper names an object already (its constructor called
// again by reflection), and nothing is to be made.
bool RefuseRemakingBoundWrapper(MonoObject* wrapper, const char* entry);
// Clears the wrapper's instance ID and native pointer and drops it: the
// managed object outlives the binding but no longer reaches the engine.
void UnbindWrapper(Object* object);
MonoObject* InstanceIDToMonoObject(int instanceID);
// For the loading thread: no load through the main thread's path.
MonoObject* InstanceIDToMonoObjectThreadSafe(int instanceID, bool threaded);
// The cached engine object, else the object of the wrapper's instance ID.
Object* MonoObjectToObject(MonoObject* wrapper);
int GetWrapperInstanceID(MonoObject* wrapper);
void* GetWrapperCachedPtr(MonoObject* wrapper);

// The first field of a managed object whose class lays its fields out in
// order: a native-record holder's record address (Coroutine, AsyncOperation),
// a WaitForSeconds' seconds.
template <class T>
T& FirstFieldOf(MonoObject* object)
{
    return *reinterpret_cast<T*>(reinterpret_cast<char*>(object) + 2 * sizeof(void*));
}
inline void*& NativeRecordOfHolder(MonoObject* holder)
{
    return FirstFieldOf<void*>(holder);
}

// A native record's managed holder: the record's first word is a pinned
// handle on it, its first field the record's address.
MonoObject* GetOrCreateTrackedReference(void* record, MonoClass* klass);

// Whether the value type's field of that name lies at offset in its unboxed
// data: the check of a native mirror of a managed record read in place.
bool IsValueFieldAt(MonoClass* valueClass, const char* name, size_t offset);
struct ValueFieldOffset
{
    const char* name;
    size_t offset;
};
// Whether every named field lies at its offset and the value is size bytes:
// the whole check of a native mirror.
bool IsValueLayout(MonoClass* valueClass, std::initializer_list<ValueFieldOffset> fields, size_t size);

// The engine class ID of a managed class or its nearest base in the engine
// namespace with an engine name (ScriptableObject counts as MonoBehaviour); -1 when none.
int ScriptingClassToClassID(MonoClass* klass);
MonoClass* ScriptingTypeToClass(MonoReflectionType* type);
// An engine class of the engine assembly that is not a script component.
bool IsEngineNonBehaviourClass(MonoClass* klass);
std::string GetClassName(MonoClass* klass);

// Installs the wrapper backend over the runtime (null uninstalls): the object
// model's handles and wrapper clearing.
void InstallScriptingWrapperBackend(bool install);

// ---- Strings and arrays -----------------------------------------------------------

// A null or unconvertible text gives an empty string.
MonoString* CreateMonoString(const char* utf8);
MonoString* CreateMonoString(const std::string& utf8);
// Null and unconvertible strings (a lone surrogate) give "".
std::string MonoStringToCpp(MonoString* text);
// The same, but false (out empty) for an unconvertible string; null is "".
bool TryMonoStringToCpp(MonoString* text, std::string& out);
// Every character of a text that is kept as UTF-8 and given back (the copy
// buffer): zero characters stay, and a lone surrogate half, which has no
// UTF-8 form, becomes U+FFFD. Null is "".
std::string MonoStringToCppWhole(MonoString* text);
// A managed string of every character of the UTF-8, zero characters
// included; invalid UTF-8 gives "".
MonoString* CreateMonoStringWhole(const std::string& utf8);

// count elements of elementClass, filled by a byte copy of data (none when
// data is null).
MonoArray* CreateScriptingArray(const void* data, size_t count, MonoClass* elementClass);
int GetArrayLength(MonoArray* array);
int GetArrayLengthOrZero(MonoArray* array);
bool IsBoxedTrue(MonoObject* object);
// The item array field of a List<T> type; null for other types.
MonoClassField* GetListItemsField(MonoType* type);

// ---- Methods and calls --------------------------------------------------------------

// The first method of that name the class declares (any parameter count);
// null for a null class.
MonoMethod* FindMethodByName(MonoClass* klass, const char* name);
// The constructor with that many parameters that the class itself declares.
MonoMethod* FindOwnConstructor(MonoClass* klass, int parameterCount);

// The parameterless constructor the object's own class declares, if any.
// Behind the stack guard (refused near the stack's end, or while the stack
// unwinds from a refusal: the object keeps its default field values, and
// false is returned); immediate destruction it asks for is postponed
// (PostponedDestruction.h).
bool RunDefaultConstructor(MonoObject* object, MonoObject** exception);
void RunDefaultConstructorLogged(MonoObject* object);
// A method's compiled code to call directly. The runtime here compiles on
// demand instead of ahead of time, so there is none: always null.
void* GetMethodEntryPoint(MonoMethod* method);
