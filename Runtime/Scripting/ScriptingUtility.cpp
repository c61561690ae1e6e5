/*
 * Carries objects, strings and arrays across the line between the engine and the Mono runtime. A
 * wrapper is tied to its engine object from both ends: the instance ID is written into the managed
 * object and the engine object is handed the wrapper; the way back tries the cached pointer first
 * and the ID second. This rests on field offsets that SetupWrapperFieldOffsets has to store first;
 * without them no new binding is made and wrapper reads give null or 0. Binding holds the object
 * creation lock, while offsets and wrapper fields are atomic words, since other threads read them
 * without it.
 */
#include "Runtime/Scripting/ScriptingUtility.h"

#include <atomic>
#include <cstring>
#include <vector>

#include <mono/metadata/appdomain.h>
#include <mono/metadata/class.h>
#include <mono/metadata/object.h>
#include <mono/utils/mono-error.h>

#include "Runtime/BaseClasses/BaseObject.h"
#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/BaseClasses/PostponedDestruction.h"
#include "Runtime/BaseClasses/ScriptingWrapperBackend.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Scripting/ScriptingInvocation.h"
#include "Runtime/Scripting/ManagedException.h"
#include "Runtime/Utilities/LogAssert.h"
#include "Runtime/Utilities/Word.h"

namespace
{

// Borrowed from the caller of SetScriptingClassTable, not copied: both arrays must stay in place
// until they are replaced or cleared there.
MonoClass* const* s_ClassIDToClass = nullptr;
MonoVTable* const* s_ClassIDToVTable = nullptr;
// Zero while no table is set, so the range check of a lookup fails before a null array is indexed.
size_t s_ClassTableSize = 0;

// Offsets of the wrapper's two fields from the start of the object, header
// included; 0 while no engine assembly is bound. Objects never move under
// this collector, so addresses derived from them stay valid while they live.
struct WrapperFieldOffsets
{
    uint32_t instanceID = 0;
    uint32_t cachedPtr = 0;

    // A field's offset counts the object header and so cannot be 0, which leaves 0 free to mean
    // unbound. Testing one offset is enough because the two are stored together.
    bool Known() const { return cachedPtr != 0; }
};

// Both offsets in one word: script threads and finalizers read them while the
// quit's teardown forgets them (the script manager goes before the runtime),
// so a reader takes both at once and never an offset of one binding with the
// other of none.
std::atomic<uint64_t> s_WrapperFieldOffsets{0};
// The engine assembly's Object class, whose instances carry those fields.
std::atomic<MonoClass*> s_EngineObjectClass{nullptr};

WrapperFieldOffsets LoadWrapperFieldOffsets()
{
    const uint64_t both = s_WrapperFieldOffsets.load(std::memory_order_acquire);
    WrapperFieldOffsets offsets;
    offsets.instanceID = uint32_t(both);
    offsets.cachedPtr = uint32_t(both >> 32);
    return offsets;
}

void StoreWrapperFieldOffsets(uint32_t instanceID, uint32_t cachedPtr)
{
    // The instance ID's offset takes the low half and the pointer's the high half: offsets 16 and
    // 24 are stored as 0x0000001800000010, and the loader splits them again by truncation and by a
    // shift of 32.
    s_WrapperFieldOffsets.store(uint64_t(instanceID) | (uint64_t(cachedPtr) << 32), std::memory_order_release);
}

int32_t* InstanceIDField(MonoObject* wrapper, const WrapperFieldOffsets& offsets)
{
    return reinterpret_cast<int32_t*>(reinterpret_cast<char*>(wrapper) + offsets.instanceID);
}

Object** CachedPtrField(MonoObject* wrapper, const WrapperFieldOffsets& offsets)
{
    return reinterpret_cast<Object**>(reinterpret_cast<char*>(wrapper) + offsets.cachedPtr);
}

// The fields themselves are read off the main thread too (a comparison with
// null in a finalizer) while the main thread binds or unbinds the wrapper:
// each is read and written as one atomic word.
int32_t LoadInstanceID(MonoObject* wrapper, const WrapperFieldOffsets& offsets)
{
    // The field is a plain word inside a managed object, not a std::atomic, so the compiler's
    // atomic builtins are applied to its address.
    return __atomic_load_n(InstanceIDField(wrapper, offsets), __ATOMIC_ACQUIRE);
}

void StoreInstanceID(MonoObject* wrapper, const WrapperFieldOffsets& offsets, int32_t instanceID)
{
    __atomic_store_n(InstanceIDField(wrapper, offsets), instanceID, __ATOMIC_RELEASE);
}

Object* LoadCachedPtr(MonoObject* wrapper, const WrapperFieldOffsets& offsets)
{
    return __atomic_load_n(CachedPtrField(wrapper, offsets), __ATOMIC_ACQUIRE);
}

void StoreCachedPtr(MonoObject* wrapper, const WrapperFieldOffsets& offsets, Object* object)
{
    __atomic_store_n(CachedPtrField(wrapper, offsets), object, __ATOMIC_RELEASE);
}

// True when object is an engine object's wrapper: only those have the two
// fields; a plain serializable class may be smaller than their offsets.
bool IsEngineObjectWrapper(MonoObject* object)
{
    // While no engine assembly is bound the stored class is null, IsSameOrSubclass answers false,
    // and no object counts as a wrapper.
    return object != nullptr &&
           IsSameOrSubclass(mono_object_get_class(object), s_EngineObjectClass.load(std::memory_order_acquire));
}

// The object model and the runtime have different type names for the same address, so this changes
// the type only and null stays null.
MonoObject* ToMonoObject(ScriptingObject* wrapper)
{
    return reinterpret_cast<MonoObject*>(wrapper);
}

// Adapter through which the object model reaches the runtime with its own types and integer
// handles. It has no state of its own, so one static instance serves for all wrappers.
class MonoWrapperBackend : public ScriptingWrapperBackend
{
public:
    uint32_t NewPinnedHandle(ScriptingObject* wrapper) override
    {
        // The true pins: the object is kept alive and in place until the handle is freed.
        return mono_gchandle_new(ToMonoObject(wrapper), true);
    }
    uint32_t NewWeakHandle(ScriptingObject* wrapper) override
    {
        // Here the true means tracking resurrection: the handle still finds its object while a
        // finalizer is to run on it, instead of being cleared beforehand.
        return mono_gchandle_new_weakref(ToMonoObject(wrapper), true);
    }
    ScriptingObject* GetHandleTarget(uint32_t handle) override
    {
        // For a weak handle this is null once the object has been collected, so callers have to
        // test it.
        return reinterpret_cast<ScriptingObject*>(mono_gchandle_get_target(handle));
    }
    void FreeHandle(uint32_t handle) override
    {
        mono_gchandle_free(handle);
    }
    void SetNativeObjectPointer(ScriptingObject* wrapper, Object* object) override
    {
        const WrapperFieldOffsets offsets = LoadWrapperFieldOffsets();
        // With forgotten offsets the address would be that of the object's header, and the store
        // would overwrite it; the call does nothing instead. The instance ID is left as it is:
        // BindWrapper and UnbindWrapper write that.
        if (wrapper != nullptr && offsets.Known())
            StoreCachedPtr(ToMonoObject(wrapper), offsets, object);
    }
};

MonoWrapperBackend s_WrapperBackend;

// Short pure-ASCII strings are copied without the runtime's conversion.
const int32_t kDirectCopyMaxLength = 256;

// A unit below 128 has the same value as its single UTF-8 byte, which is what allows a plain copy.
// The length is tested first, so a long text costs no scan; 256 units still pass, 257 do not, and
// an empty string does.
bool IsShortAscii(const mono_unichar2* units, int32_t length)
{
    if (length > kDirectCopyMaxLength)
        return false;
    for (int32_t i = 0; i < length; ++i)
    {
        if (units[i] >= 128)
            return false;
    }
    return true;
}

} // namespace

bool IsSameOrSubclass(MonoClass* klass, MonoClass* parent)
{
    return klass != nullptr && parent != nullptr &&
           (klass == parent || mono_class_is_subclass_of(klass, parent, true));
}

// ---- The class table ----------------------------------------------------------------

void SetScriptingClassTable(MonoClass* const* classes, MonoVTable* const* vtables, size_t count)
{
    s_ClassIDToClass = classes;
    s_ClassIDToVTable = vtables;
    // A null class array forces the count to 0 whatever the caller passed. The vtable array is
    // indexed under the same count, so it needs as many entries.
    s_ClassTableSize = classes != nullptr ? count : 0;
}

MonoClass* GetScriptingClassForClassID(int classID)
{
    // A class ID of -1, which ScriptingClassToClassID gives for no match, ends here as null, so
    // its result can be passed on untested.
    if (classID < 0 || static_cast<size_t>(classID) >= s_ClassTableSize)
        return nullptr;
    return s_ClassIDToClass[classID];
}

MonoVTable* GetScriptingVTableForClassID(int classID)
{
    if (classID < 0 || static_cast<size_t>(classID) >= s_ClassTableSize)
        return nullptr;
    return s_ClassIDToVTable[classID];
}

bool SetupWrapperFieldOffsets(MonoClass* engineObjectClass)
{
    // Forgetting comes first, so each failing return below leaves nothing bound, and a reader
    // during a rebind finds no offsets rather than stale ones.
    StoreWrapperFieldOffsets(0, 0);
    s_EngineObjectClass.store(nullptr, std::memory_order_release);
    if (engineObjectClass == nullptr)
        return false;
    // Looked up by exact spelling: renaming either field in the managed class makes the setup
    // fail.
    MonoClassField* instanceID = mono_class_get_field_from_name(engineObjectClass, "instanceId");
    MonoClassField* cachedPtr = mono_class_get_field_from_name(engineObjectClass, "cachedPtr");
    if (instanceID == nullptr || cachedPtr == nullptr)
    {
        ErrorString("The engine assembly's Object class lacks its instanceId and cachedPtr fields");
        return false;
    }
    // Offsets are stored before the class: a thread that already sees the class, and so takes an
    // object for a wrapper, can also find its fields.
    StoreWrapperFieldOffsets(mono_field_get_offset(instanceID), mono_field_get_offset(cachedPtr));
    s_EngineObjectClass.store(engineObjectClass, std::memory_order_release);
    return true;
}

// ---- Wrappers -----------------------------------------------------------------------------

MonoObject* ObjectToMonoObject(Object* object)
{
    if (object == nullptr)
        return nullptr;
    if (ScriptingObject* cached = object->GetCachedScriptingObject())
        return ToMonoObject(cached);
    // A script's wrapper is its instance, which only the script component makes.
    if (object->IsDerivedFrom(ClassID(MonoBehaviour)))
        return nullptr;
    // No constructor runs on the new wrapper, so its instance ID is still 0, the state BindWrapper
    // asks for.
    MonoObject* wrapper = InstantiateWrapperForClassID(object->GetClassIDVirtual());
    if (wrapper == nullptr)
        return nullptr;
    // Another thread may have bound a wrapper since the check above. BindWrapper then returns that
    // one, and the one made here is left to the collector.
    return BindWrapper(wrapper, object);
}

MonoObject* BindWrapper(MonoObject* wrapper, Object* object)
{
    // Makes the check for a wrapper and the binding one step; otherwise two threads could both
    // find none and give one object two wrappers.
    LockObjectCreation();
    MonoObject* bound = ToMonoObject(object->GetCachedScriptingObject());
    const WrapperFieldOffsets offsets = LoadWrapperFieldOffsets();
    // An object that has a wrapper keeps it and gets it returned. Unknown offsets, or a wrapper
    // that already names an object, give null.
    if (bound == nullptr && offsets.Known() && LoadInstanceID(wrapper, offsets) == 0)
    {
        // The ID is written before the object takes the wrapper, so whoever gets the wrapper from
        // the object finds it already named.
        StoreInstanceID(wrapper, offsets, object->GetInstanceID());
        object->SetCachedScriptingObject(reinterpret_cast<ScriptingObject*>(wrapper));
        bound = wrapper;
    }
    UnlockObjectCreation();
    return bound;
}

bool RefuseRemakingBoundWrapper(MonoObject* wrapper, const char* entry)
{
    // An instance ID of 0 stands for not made yet. A null wrapper and unknown offsets read as 0
    // too and are let through, as is a wrapper that UnbindWrapper has cleared.
    if (GetWrapperInstanceID(wrapper) == 0)
        return false;
    ErrorString(FormatString("%s: the object is made already; its constructor is not run again", entry));
    return true;
}

void UnbindWrapper(Object* object)
{
    MonoObject* wrapper = ToMonoObject(object->GetCachedScriptingObject());
    if (wrapper == nullptr)
        return;
    const WrapperFieldOffsets offsets = LoadWrapperFieldOffsets();
    // The ID is cleared while the object still holds the wrapper, since after the drop below
    // nothing here keeps it alive. With the offsets forgotten only the drop takes place.
    if (offsets.Known())
        StoreInstanceID(wrapper, offsets, 0);
    object->SetCachedScriptingObject(nullptr);
}

MonoObject* InstanceIDToMonoObject(int instanceID)
{
    // Zero is the ID of no object and is answered without a lookup or a load.
    if (instanceID == 0)
        return nullptr;
    return ObjectToMonoObject(ResolveInstanceID(instanceID));
}

MonoObject* InstanceIDToMonoObjectThreadSafe(int instanceID, bool threaded)
{
    if (!threaded)
        return InstanceIDToMonoObject(instanceID);
    if (instanceID == 0)
        return nullptr;
    // The lock is recursive: binding takes it again.
    LockObjectCreation();
    // The object found is wrapped under the same hold of the lock, not after a release and a
    // second lookup.
    Object* loaded = Object::IDToPointerLocked(instanceID);
    MonoObject* wrapper = loaded != nullptr ? ObjectToMonoObject(loaded) : nullptr;
    UnlockObjectCreation();
    // A loaded object without a wrapper ends here with null: going on to the load would only reach
    // the same object again.
    if (loaded != nullptr)
        return wrapper;
    // The object is not in memory, so it is loaded, with the lock already released so that the
    // load does not run under this hold. A failed load passes null on, which gives null.
    return ObjectToMonoObject(InstanceIDToObjectThreadSafe(instanceID));
}

Object* MonoObjectToObject(MonoObject* wrapper)
{
    const WrapperFieldOffsets offsets = LoadWrapperFieldOffsets();
    if (wrapper == nullptr || !offsets.Known())
        return nullptr;
    // The quick way, without a lookup by ID. A null pointer settles nothing yet, because the
    // instance ID may still lead to an object.
    if (Object* cached = LoadCachedPtr(wrapper, offsets))
        return cached;
    return ResolveInstanceID(LoadInstanceID(wrapper, offsets));
}

int GetWrapperInstanceID(MonoObject* wrapper)
{
    const WrapperFieldOffsets offsets = LoadWrapperFieldOffsets();
    return wrapper != nullptr && offsets.Known() ? LoadInstanceID(wrapper, offsets) : 0;
}

// Reports the field as it stands. Unlike MonoObjectToObject it does not fall back on the instance
// ID, so null here does not prove that the wrapper has no engine object.
void* GetWrapperCachedPtr(MonoObject* wrapper)
{
    const WrapperFieldOffsets offsets = LoadWrapperFieldOffsets();
    return wrapper != nullptr && offsets.Known() ? LoadCachedPtr(wrapper, offsets) : nullptr;
}

// On a 64-bit build, where the header is 16 bytes, a field at byte 4 of the native mirror has to
// be reported at 20. A missing field or a null class counts as a mismatch.
bool IsValueFieldAt(MonoClass* valueClass, const char* name, size_t offset)
{
    MonoClassField* field = valueClass != nullptr ? mono_class_get_field_from_name(valueClass, name) : nullptr;
    // Value-type field offsets count the object header.
    return field != nullptr && size_t(mono_field_get_offset(field)) == offset + sizeof(MonoObject);
}

bool IsValueLayout(MonoClass* valueClass, std::initializer_list<ValueFieldOffset> fields, size_t size)
{
    if (valueClass == nullptr)
        return false;
    for (const ValueFieldOffset& field : fields)
    {
        if (!IsValueFieldAt(valueClass, field.name, field.offset))
            return false;
    }
    // The size catches what the named fields cannot: a further managed field at the end, for one.
    // It excludes the object header, unlike the field offsets. The alignment is asked for only
    // because the call returns it.
    uint32_t alignment = 0;
    return size_t(mono_class_value_size(valueClass, &alignment)) == size;
}

MonoObject* GetOrCreateTrackedReference(void* record, MonoClass* klass)
{
    if (record == nullptr)
        return nullptr;
    // The record must begin with this 32-bit handle, with 0 meaning that no holder was made yet.
    uint32_t* handle = static_cast<uint32_t*>(record);
    if (*handle != 0)
    {
        // A handle whose target is gone is freed and zeroed, and a new holder is made as on the
        // first call.
        if (MonoObject* holder = mono_gchandle_get_target(*handle))
            return holder;
        mono_gchandle_free(*handle);
        *handle = 0;
    }
    MonoObject* holder = CreateManagedObject(klass);
    if (holder == nullptr)
        return nullptr;
    // The record field is the first one declared, in the class or in the
    // base that holds it (AnimationState's is TrackedReference's).
    MonoClassField* recordField = nullptr;
    for (MonoClass* declaring = klass; declaring != nullptr && recordField == nullptr;
         declaring = mono_class_get_parent(declaring))
    {
        // Reset for each class, so the one call below yields that class's first declared field, or
        // null when it declares none and the walk moves to its base.
        void* iterator = nullptr;
        recordField = mono_class_get_fields(declaring, &iterator);
    }
    // The handle is still 0 here, so a failure is not remembered and the next call starts over. It
    // is set only after the holder has the record's address, so a later call cannot be given a
    // holder without one.
    if (recordField == nullptr)
        return nullptr;
    *reinterpret_cast<void**>(reinterpret_cast<char*>(holder) + mono_field_get_offset(recordField)) = record;
    *handle = mono_gchandle_new(holder, true);
    return holder;
}

int ScriptingClassToClassID(MonoClass* klass)
{
    for (; klass != nullptr; klass = mono_class_get_parent(klass))
    {
        // Classes outside the engine's namespace are stepped over: a game script derived from
        // MonoBehaviour is passed by, and its base supplies the ID.
        if (std::strcmp(mono_class_get_namespace(klass), "KestromEngine") != 0)
            continue;
        const char* name = mono_class_get_name(klass);
        int classID = Object::StringToClassID(std::strcmp(name, "ScriptableObject") == 0 ? "MonoBehaviour" : name);
        // An engine class unknown to the native side does not end the search; its base is tried
        // next.
        if (classID != -1)
            return classID;
    }
    return -1;
}

MonoClass* ScriptingTypeToClass(MonoReflectionType* type)
{
    if (type == nullptr)
        return nullptr;
    return mono_class_from_mono_type(mono_reflection_type_get_type(type));
}

bool IsEngineNonBehaviourClass(MonoClass* klass)
{
    MonoManager* manager = GetMonoManagerPtr();
    // The image decides, not the namespace, so a game class that puts itself in the engine's
    // namespace is not taken for an engine class. Without a script manager the answer is false.
    if (klass == nullptr || manager == nullptr || mono_class_get_image(klass) != manager->GetEngineImage())
        return false;
    MonoClass* monoBehaviour = manager->GetCommonClasses().monoBehaviour;
    // The false leaves interfaces out of the test. If the manager has no MonoBehaviour class, each
    // class of the engine image passes as a non-behaviour.
    return monoBehaviour == nullptr || !mono_class_is_subclass_of(klass, monoBehaviour, false);
}

std::string GetClassName(MonoClass* klass)
{
    return klass != nullptr ? mono_class_get_name(klass) : "";
}

void InstallScriptingWrapperBackend(bool install)
{
    SetScriptingWrapperBackend(install ? &s_WrapperBackend : nullptr);
}

// ---- Strings and arrays -----------------------------------------------------------------

MonoString* CreateMonoString(const char* utf8)
{
    // Validity is checked before the runtime sees the bytes. Null, invalid text and a failed
    // creation all fall through to the empty string below.
    if (utf8 != nullptr && IsValidUTF8(utf8, std::strlen(utf8)))
    {
        if (MonoString* text = mono_string_new_wrapper(utf8))
            return text;
    }
    return mono_string_new_wrapper("");
}

MonoString* CreateMonoString(const std::string& utf8)
{
    // Passed on as a C string, so a zero byte inside the text ends it; CreateMonoStringWhole keeps
    // such bytes.
    return CreateMonoString(utf8.c_str());
}

bool TryMonoStringToCpp(MonoString* text, std::string& out)
{
    // Cleared at once, so out is empty for null and for a failed conversion alike, and only the
    // return value tells the two apart.
    out.clear();
    if (text == nullptr)
        return true;
    const mono_unichar2* units = mono_string_chars(text);
    int32_t length = mono_string_length(text);
    if (IsShortAscii(units, length))
    {
        out.resize(static_cast<size_t>(length));
        for (int32_t i = 0; i < length; ++i)
            out[i] = static_cast<char>(units[i]);
        return true;
    }
    MonoError error;
    // The checked form reports a string it cannot convert through error, which lets the failure
    // become a plain false.
    char* converted = mono_string_to_utf8_checked(text, &error);
    if (!mono_error_ok(&error))
    {
        // The error can own memory for its message and has to be cleaned up even though the
        // message is not used.
        mono_error_cleanup(&error);
        return false;
    }
    if (converted != nullptr)
        out = converted;
    // The buffer is the runtime's allocation, so it goes back through mono_free, after its text
    // was copied into out.
    mono_free(converted);
    return true;
}

std::string MonoStringToCppWhole(MonoString* text)
{
    std::string out;
    if (text == nullptr)
        return out;
    const mono_unichar2* units = mono_string_chars(text);
    const int32_t length = mono_string_length(text);
    // One byte per unit is a lower estimate: it is exact for ASCII, and other text makes the
    // string grow.
    out.reserve(static_cast<size_t>(length));
    for (int32_t i = 0; i < length; ++i)
    {
        uint32_t codePoint = units[i];
        const bool high = codePoint >= 0xD800 && codePoint <= 0xDBFF;
        // Joins a surrogate pair and steps over its second half: 0xD83D 0xDE00 gives 0x10000 +
        // (0x3D << 10) + 0x200 = 0x1F600. A high half at the end of the text, or one followed by
        // anything but a low half, falls to the branch below.
        if (high && i + 1 < length && units[i + 1] >= 0xDC00 && units[i + 1] <= 0xDFFF)
            codePoint = 0x10000 + ((codePoint - 0xD800) << 10) + (units[++i] - 0xDC00);
        else if (codePoint >= 0xD800 && codePoint <= 0xDFFF)
            codePoint = 0xFFFD;
        AppendUTF8Character(out, codePoint);
    }
    return out;
}

MonoString* CreateMonoStringWhole(const std::string& utf8)
{
    // An empty vector may have a null data pointer; this gives the runtime a real address to go
    // with a length of 0.
    static const mono_unichar2 kNoUnits[1] = {0};
    std::vector<uint16_t> units;
    if (!ConvertUTF8toUTF16(utf8, units))
        units.clear();
    const mono_unichar2* data = units.empty() ? kNoUnits : reinterpret_cast<const mono_unichar2*>(units.data());
    // The length is given outright, so zero units inside the text do not end it.
    return mono_string_new_utf16(mono_domain_get(), data, static_cast<int32_t>(units.size()));
}

std::string MonoStringToCpp(MonoString* text)
{
    std::string result;
    if (!TryMonoStringToCpp(text, result))
        result.clear();
    return result;
}

MonoArray* CreateScriptingArray(const void* data, size_t count, MonoClass* elementClass)
{
    // Null data makes an empty array, not one of count default elements.
    if (data == nullptr)
        count = 0;
    MonoArray* array = mono_array_new(mono_domain_get(), elementClass, count);
    if (array != nullptr && count != 0)
    {
        // The element size comes from the managed class, so data has to hold the elements in that
        // layout, back to back: three floats are copied as 12 bytes.
        int32_t elementSize = mono_class_array_element_size(elementClass);
        std::memcpy(mono_array_addr_with_size(array, elementSize, 0), data, count * elementSize);
    }
    return array;
}

int GetArrayLength(MonoArray* array)
{
    // The array must not be null; GetArrayLengthOrZero is the form for one that may be.
    return static_cast<int>(mono_array_length(array));
}

int GetArrayLengthOrZero(MonoArray* array)
{
    return array != nullptr ? GetArrayLength(array) : 0;
}

bool IsBoxedTrue(MonoObject* object)
{
    // The class must be Boolean itself before the value is read as one byte, so a boxed int of 1
    // gives false.
    return object != nullptr && mono_object_get_class(object) == mono_get_boolean_class() &&
           *static_cast<MonoBoolean*>(mono_object_unbox(object)) != 0;
}

MonoClassField* GetListItemsField(MonoType* type)
{
    if (type == nullptr || mono_type_get_type(type) != MONO_TYPE_GENERICINST)
        return nullptr;
    MonoClass* klass = mono_class_from_mono_type(type);
    // Both the core library's image and the name are required, so a class of the same name in
    // another assembly is not taken for the list.
    if (mono_class_get_image(klass) != mono_get_corlib() || std::strcmp(mono_class_get_name(klass), "List`1") != 0)
        return nullptr;
    void* iterator = nullptr;
    // Steps over the first declared field; the next call returns the second, the item array. This
    // relies on the order in which the core library's list declares its fields.
    mono_class_get_fields(klass, &iterator);
    return mono_class_get_fields(klass, &iterator);
}

// ---- Methods and calls ------------------------------------------------------------------------

MonoMethod* FindMethodByName(MonoClass* klass, const char* name)
{
    return klass != nullptr ? mono_class_get_method_from_name(klass, name, -1) : nullptr;
}

MonoMethod* FindOwnConstructor(MonoClass* klass, int parameterCount)
{
    void* iterator = nullptr;
    // The iterator covers the methods of klass alone, so a base's constructor is not found. A
    // static constructor is named .cctor and does not match.
    while (MonoMethod* method = mono_class_get_methods(klass, &iterator))
    {
        if (std::strcmp(mono_method_get_name(method), ".ctor") == 0 &&
            static_cast<int>(mono_signature_get_param_count(mono_method_signature(method))) == parameterCount)
            return method;
    }
    return nullptr;
}

bool RunDefaultConstructor(MonoObject* object, MonoObject** exception)
{
    *exception = nullptr;
    MonoClass* klass = mono_object_get_class(object);
    MonoMethod* constructor = FindOwnConstructor(klass, 0);
    // Having no constructor to run counts as success, so false is left to mean that the call was
    // refused.
    if (constructor == nullptr)
        return true;
    // A constructor may add, copy or load more of its own kind.
    const std::string what = FormatString("The constructor of %s", mono_class_get_name(klass));
    // Tested before the ID is read, since the object may be of a plain class without the wrapper's
    // fields. Such an object has no context to name and passes 0.
    const int context = IsEngineObjectWrapper(object) ? GetWrapperInstanceID(object) : 0;
    // Opened first: the log callback MayCallScript runs may destroy the
    // object under construction, which the engine holds.
    ScriptConstructorScope constructing;
    if (!MayCallScript(what.c_str(), context))
        return false;
    // Lives until the return, so whatever the constructor calls counts as nested in this call.
    GuardedScriptCall guarded(what.c_str());
    // A constructor that throws still counts as run: the return is true, and the caller has to
    // look at *exception.
    mono_runtime_invoke(constructor, object, nullptr, exception);
    return true;
}

void RunDefaultConstructorLogged(MonoObject* object)
{
    MonoObject* exception = nullptr;
    // The result can be ignored: a refused call leaves exception null, so nothing more is logged
    // here.
    RunDefaultConstructor(object, &exception);
    if (exception != nullptr)
        LogManagedException(exception, 0, "");
}

void* GetMethodEntryPoint(MonoMethod* method)
{
    return nullptr;
}
