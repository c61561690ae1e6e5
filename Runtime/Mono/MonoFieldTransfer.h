#pragma once
// The fields of a script instance as the serialization visitors see them.
// Nothing in the data describes a script's fields: the managed class, as the
// runtime reports it, decides which fields take part, in which order and in
// which stored form. Values are transferred in place, at each field's offset
// in the managed object, through the visitors' own transfers of the engine
// types whose memory equals the managed value types.
//
// One field loop serves the type-tree, write, read, remap and text-source
// visitors; it is instantiated once per visitor in MonoFieldTransfer.cpp.
// Fields of array and list types go to MonoArrayFieldTransfer.cpp.

#include <string>
#include <type_traits>

#include "Runtime/Scripting/ScriptingTypes.h"
#include "Runtime/Serialize/LoadAllowance.h"
#include "Runtime/Serialize/SerializeTraits.h"

struct CommonScriptingClasses;
class JSONReadTransfer;

// Meta flags of script fields: every managed field, and bool and byte fields.
const TransferMetaFlags kManagedFieldFlags = 0x800;
const TransferMetaFlags kManagedByteFieldFlags = 0x900;
// Objects nest this deep below the script (its own level is 0).
const int kMaxManagedFieldDepth = 7;
// An element without fields costs nothing in the stream, so a few stored
// kilobytes of nested arrays could make millions of objects. Reading a
// script's stored fields makes at most one nested object (array element or
// object of a class field) per byte it reads; beyond that all the reads of
// one load (one stored file) share this many more (LoadAllowance.h).
const size_t kManagedObjectAllowance = kLoadObjectAllowance;

class CacheReader;

// Takes count objects from what the running read of a script's stored
// fields may still make. False when they do not fit: the load is reported
// once, by field, as damaged and the read ends (the reader reads nothing more).
// Outside such a read (other visitors, the data tool's text) it is true.
bool TakeFromManagedReadBudget(size_t count, const char* fieldName, CacheReader& reader);

// One class level of one object whose declared fields are transferred.
struct ManagedFieldContext
{
    // The object that holds the fields; null only while a type tree is built
    // for the elements of an array.
    MonoObject* instance;
    // The class whose own fields this level visits: the object's class or a base.
    MonoClass* managedClass;
    bool serializePrivate;
    const CommonScriptingClasses* commonClasses;
    int depth;
};

ManagedFieldContext MakeManagedFieldContext(MonoObject* instance, MonoClass* managedClass,
                                            const CommonScriptingClasses& commonClasses, int depth);

// Transfers the fields of the script instance (of class klass) after the
// component's base fields; nothing when there is no instance or no runtime.
template<class Visitor>
void TransferScriptInstanceFields(MonoObject* instance, MonoClass* klass, Visitor& transfer);

// The field loop of one class level, its bases first.
template<class Visitor>
void TransferManagedFields(const ManagedFieldContext& context, Visitor& transfer);

// ---- What the field loop and the array transfer share ------------------------------------------

// The class carries SerializePrivateVariables (or an attribute derived from it).
bool ClassHasSerializePrivateVariables(MonoClass* klass, const CommonScriptingClasses& commonClasses);
// Serializable, not of the core library, and of one of the player's assemblies.
bool IsNestableClass(MonoClass* klass);
// A new object of the class whose own parameterless constructor has run (an
// exception is logged and the object used all the same; a constructor that
// would wait for good for another thread's static constructor is not run:
// StaticConstructorWatch.h).
MonoObject* CreateObjectWithDefaultConstructor(MonoClass* klass);

// "PPtr<$Name>" in the buffer, the class's simple name cut to fit.
const size_t kPPtrTypeNameSize = 128;
void MakePPtrTypeName(char (&buffer)[kPPtrTypeNameSize], MonoClass* klass);

// The managed object of a read or remapped reference for a field (or
// element) of class fieldClass: null for 0, an unresolvable ID, or an object
// whose managed class is neither fieldClass nor derived from it. The last is
// described in mismatch (empty otherwise).
MonoObject* ResolveManagedReference(int instanceID, MonoClass* fieldClass, bool threaded, std::string& mismatch);
// The stored name of a value's managed class, for messages.
std::string DescribeManagedClass(MonoClass* klass);

// An engine object reference as the visitors carry it: the instance ID of
// the managed wrapper, 0 for null. Its type name is built per field.
struct ManagedObjectReference
{
    int instanceID = 0;
    int GetInstanceID() const { return instanceID; }
    void SetInstanceID(int id) { instanceID = id; }
};

template<>
struct SerializeTraits<ManagedObjectReference> : SerializeTraitsForReference<ManagedObjectReference>
{
    static const char* GetTypeString() { return "PPtr<$>"; }
};

// The "int" of script fields and arrays: stored as SInt32, named as C# names it.
struct ManagedInt
{
    SInt32 value;
};

template<>
struct SerializeTraits<ManagedInt>
{
    static const char* GetTypeString() { return "int"; }
    static constexpr bool kIsPlainMemory = true;
    static constexpr bool kMightContainPPtr = false;
    template<class TransferFunction>
    static void Transfer(ManagedInt& data, TransferFunction& transfer)
    {
        transfer.TransferBasicData(data.value);
    }
};

// The data tool's text sources, whose fields are entered by name.
template<class Visitor>
constexpr bool IsTextSource()
{
    return std::is_same<Visitor, JSONReadTransfer>::value;
}

// Reads, and remaps that write back, store resolved references into fields.
template<class Visitor>
bool IsWritingBackReferences(Visitor& transfer)
{
    if constexpr (Visitor::IsReading())
        return true;
    else if constexpr (Visitor::IsRemapPPtrTransfer())
        return transfer.IsWritingBack();
    else
        return false;
}

// ---- Kinds of values ----------------------------------------------------------------------------

enum class ManagedValueKind
{
    kSkipped,
    kBool,
    kByte,
    kByteEnum,
    kInt,  // int and enums of int
    kFloat,
    kDouble,
    kString,
    kVector2,
    kVector3,
    kVector4,
    kRect,
    kQuaternion,
    kMatrix4x4,
    kColor,
    kColor32,
    kLayerMask,
    kUnsupportedEnum,
    kReference,  // an engine object or a script
    kAnimationCurve,
    kClass,      // any other class: nested object, or skipped
    kArray,      // an array or a generic instance (List<T>)
};

// The kind of a field's (or an array element's) type, with the script
// manager's common classes for the engine value types.
ManagedValueKind ClassifyManagedType(MonoType* type, const CommonScriptingClasses& common);

template<class T>
struct EngineValueTag
{
    typedef T Type;
};

// Calls function with an EngineValueTag of the engine type whose memory and
// stored form a value kind has; false (nothing called) for other kinds.
template<class Function>
bool DispatchEngineValueType(ManagedValueKind kind, Function&& function)
{
    switch (kind)
    {
    case ManagedValueKind::kInt: function(EngineValueTag<ManagedInt>()); return true;
    case ManagedValueKind::kFloat: function(EngineValueTag<float>()); return true;
    case ManagedValueKind::kDouble: function(EngineValueTag<double>()); return true;
    case ManagedValueKind::kVector2: function(EngineValueTag<Vector2f>()); return true;
    case ManagedValueKind::kVector3: function(EngineValueTag<Vector3f>()); return true;
    case ManagedValueKind::kVector4: function(EngineValueTag<Vector4f>()); return true;
    case ManagedValueKind::kRect: function(EngineValueTag<Rectf>()); return true;
    case ManagedValueKind::kQuaternion: function(EngineValueTag<Quaternionf>()); return true;
    case ManagedValueKind::kMatrix4x4: function(EngineValueTag<Matrix4x4f>()); return true;
    case ManagedValueKind::kColor: function(EngineValueTag<ColorRGBAf>()); return true;
    case ManagedValueKind::kColor32: function(EngineValueTag<ColorRGBA32>()); return true;
    case ManagedValueKind::kLayerMask: function(EngineValueTag<BitField>()); return true;
    default: return false;
    }
}

// Transfers one field or element that holds an array or a list (declared
// here, defined in MonoArrayFieldTransfer.cpp).
template<class Visitor>
void TransferManagedArrayField(const ManagedFieldContext& parent, MonoClassField* field, Visitor& transfer);
