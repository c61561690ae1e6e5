#include "Runtime/Mono/MonoFieldTransfer.h"

#include "Runtime/Animation/AnimationCurve.h"

#include <cstdio>
#include <cstring>
#include <memory>

#include <mono/metadata/appdomain.h>
#include <mono/metadata/attrdefs.h>
#include <mono/metadata/class.h>
#include <mono/metadata/object.h>
#include <mono/metadata/reflection.h>

#include "Runtime/Animation/AnimationCurve.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/MonoRuntime.h"
#include "Runtime/Mono/StaticConstructorWatch.h"
#include "Runtime/Scripting/DeferredRelease.h"
#include "Runtime/Scripting/ScriptingInvocation.h"
#include "Runtime/Scripting/ScriptingUtility.h"
#include "Runtime/Serialize/LoadFollowUps.h"
#include "Runtime/Serialize/SerializeUtility.h"
#include "Runtime/Threads/Thread.h"
#include "Runtime/Utilities/LogAssert.h"

// The managed value types are carried as the engine types of the same memory.
static_assert(sizeof(ManagedInt) == 4 && sizeof(Vector2f) == 8 && sizeof(Vector3f) == 12 && sizeof(Vector4f) == 16 &&
                  sizeof(Rectf) == 16 && sizeof(Quaternionf) == 16 && sizeof(Matrix4x4f) == 64 &&
                  sizeof(ColorRGBAf) == 16 && sizeof(ColorRGBA32) == 4 && sizeof(BitField) == 4,
              "managed value layouts");

// ---- Shared helpers -----------------------------------------------------------------------------

ManagedFieldContext MakeManagedFieldContext(MonoObject* instance, MonoClass* managedClass,
                                            const CommonScriptingClasses& commonClasses, int depth)
{
    return ManagedFieldContext{instance, managedClass, ClassHasSerializePrivateVariables(managedClass, commonClasses),
                               &commonClasses, depth};
}

bool ClassHasSerializePrivateVariables(MonoClass* klass, const CommonScriptingClasses& commonClasses)
{
    if (klass == nullptr || commonClasses.serializePrivateVariables == nullptr)
        return false;
    MonoCustomAttrInfo* attributes = mono_custom_attrs_from_class(klass);
    if (attributes == nullptr)
        return false;
    bool has = mono_custom_attrs_has_attr(attributes, commonClasses.serializePrivateVariables);
    mono_custom_attrs_free(attributes);
    return has;
}

bool IsNestableClass(MonoClass* klass)
{
    if ((mono_class_get_flags(klass) & MONO_TYPE_ATTR_SERIALIZABLE) == 0)
        return false;
    MonoImage* image = mono_class_get_image(klass);
    MonoManager* manager = GetMonoManagerPtr();
    return image != mono_get_corlib() && manager != nullptr && manager->GetAssemblyIndex(image) != -1;
}

MonoObject* CreateObjectWithDefaultConstructor(MonoClass* klass)
{
    MonoObject* object = mono_object_new(mono_domain_get(), klass);
    if (object != nullptr && MayRunConstructorOf(klass))
        RunDefaultConstructorLogged(object);
    return object;
}

void MakePPtrTypeName(char (&buffer)[kPPtrTypeNameSize], MonoClass* klass)
{
    // "PPtr<$" and ">" around at most 120 characters of the name.
    const int kNameRoom = int(kPPtrTypeNameSize) - 8;
    std::snprintf(buffer, kPPtrTypeNameSize, "PPtr<$%.*s>", kNameRoom, mono_class_get_name(klass));
}

std::string DescribeManagedClass(MonoClass* klass)
{
    if (klass == nullptr)
        return "(no class)";
    const char* nameSpace = mono_class_get_namespace(klass);
    std::string name = mono_class_get_name(klass);
    return nameSpace != nullptr && *nameSpace != '\0' ? std::string(nameSpace) + "." + name : name;
}

MonoObject* ResolveManagedReference(int instanceID, MonoClass* fieldClass, bool threaded, std::string& mismatch)
{
    mismatch.clear();
    MonoObject* object = InstanceIDToMonoObjectThreadSafe(instanceID, threaded);
    if (object == nullptr || fieldClass == nullptr || mono_object_isinst(object, fieldClass) != nullptr)
        return object;
    mismatch = FormatString("the referenced object %d is a %s, which a field of type %s cannot hold", instanceID,
                            DescribeManagedClass(mono_object_get_class(object)).c_str(),
                            DescribeManagedClass(fieldClass).c_str());
    return nullptr;
}

ManagedValueKind ClassifyManagedType(MonoType* type, const CommonScriptingClasses& common)
{
    switch (mono_type_get_type(type))
    {
    case MONO_TYPE_BOOLEAN: return ManagedValueKind::kBool;
    case MONO_TYPE_U1: return ManagedValueKind::kByte;
    case MONO_TYPE_I4: return ManagedValueKind::kInt;
    case MONO_TYPE_R4: return ManagedValueKind::kFloat;
    case MONO_TYPE_R8: return ManagedValueKind::kDouble;
    case MONO_TYPE_STRING: return ManagedValueKind::kString;
    case MONO_TYPE_SZARRAY:
    case MONO_TYPE_GENERICINST: return ManagedValueKind::kArray;
    case MONO_TYPE_VALUETYPE: break;
    case MONO_TYPE_CLASS:
    {
        MonoClass* klass = mono_class_from_mono_type(type);
        if (ScriptingClassToClassID(klass) != -1)
            return ManagedValueKind::kReference;
        if (klass == common.animationCurve)
            return ManagedValueKind::kAnimationCurve;
        return ManagedValueKind::kClass;
    }
    default: return ManagedValueKind::kSkipped;
    }

    MonoClass* klass = mono_class_from_mono_type(type);
    const std::pair<MonoClass*, ManagedValueKind> kValueTypes[] = {
        {common.vector3, ManagedValueKind::kVector3},      {common.vector2, ManagedValueKind::kVector2},
        {common.vector4, ManagedValueKind::kVector4},      {common.rect, ManagedValueKind::kRect},
        {common.quaternion, ManagedValueKind::kQuaternion}, {common.matrix4x4, ManagedValueKind::kMatrix4x4},
        {common.color, ManagedValueKind::kColor},          {common.color32, ManagedValueKind::kColor32},
        {common.layerMask, ManagedValueKind::kLayerMask},
    };
    for (const auto& valueType : kValueTypes)
    {
        if (valueType.first != nullptr && klass == valueType.first)
            return valueType.second;
    }
    if (!mono_class_is_enum(klass))
        return ManagedValueKind::kSkipped;
    switch (mono_type_get_type(mono_class_enum_basetype(klass)))
    {
    case MONO_TYPE_U1: return ManagedValueKind::kByteEnum;
    case MONO_TYPE_I4: return ManagedValueKind::kInt;
    default: return ManagedValueKind::kUnsupportedEnum;
    }
}

// ---- Field selection ----------------------------------------------------------------------------

namespace
{

bool HasSerializeField(MonoClass* klass, MonoClassField* field, const CommonScriptingClasses& commonClasses)
{
    if (commonClasses.serializeField == nullptr)
        return false;
    MonoCustomAttrInfo* attributes = mono_custom_attrs_from_field(klass, field);
    if (attributes == nullptr)
        return false;
    bool has = mono_custom_attrs_has_attr(attributes, commonClasses.serializeField);
    mono_custom_attrs_free(attributes);
    return has;
}

bool IsFieldSelected(const ManagedFieldContext& context, MonoClassField* field)
{
    uint32_t flags = mono_field_get_flags(field);
    if (flags & (MONO_FIELD_ATTR_STATIC | MONO_FIELD_ATTR_INIT_ONLY | MONO_FIELD_ATTR_NOT_SERIALIZED))
        return false;
    uint32_t access = flags & MONO_FIELD_ATTR_FIELD_ACCESS_MASK;
    // Private, assembly, family-or-assembly and family need the attribute.
    bool hidden = (flags & 1) != 0 || access == MONO_FIELD_ATTR_FAMILY;
    if (!hidden || context.serializePrivate)
        return true;
    return HasSerializeField(context.managedClass, field, *context.commonClasses);
}

void LogUnsupportedEnum(const char* fieldName)
{
    ErrorString(FormatString("Unsupported enum type: %s", fieldName));
}

// ---- Single fields, in place ----------------------------------------------------------------------

// bool and byte fields and byte enums: one byte, then padding to 4.
template<class Visitor>
void TransferByteField(UInt8& value, const char* name, TransferMetaFlags metaFlags, bool isBool, Visitor& transfer)
{
    if constexpr (IsTextSource<Visitor>())
    {
        if (isBool)
        {
            bool flag = value != 0;
            transfer.Transfer(flag, name, metaFlags);
            value = flag ? 1 : 0;
            return;
        }
    }
    transfer.TransferWithTypeName(value, name, "UInt8", metaFlags);
    transfer.Align();
    if constexpr (Visitor::IsReading())
    {
        // A stored byte other than 0 or 1 must not become an invalid bool.
        if (isBool)
            value = value != 0 ? 1 : 0;
    }
}

template<class Visitor>
void TransferStringField(MonoObject* instance, MonoClassField* field, MonoString** slot, const char* name,
                         Visitor& transfer)
{
    std::string text;
    if constexpr (Visitor::IsWriting() || IsTextSource<Visitor>())
        text = MonoStringToCpp(*slot);
    transfer.Transfer(text, name, kManagedFieldFlags);
    if constexpr (Visitor::IsReading())
    {
        if (instance != nullptr)
            mono_field_set_value(instance, field, CreateMonoString(text));
    }
}

template<class Visitor>
void TransferReferenceField(MonoObject* instance, MonoClassField* field, MonoObject** slot, MonoClass* fieldClass,
                            const char* name, Visitor& transfer)
{
    int instanceID = GetWrapperInstanceID(*slot);
    if constexpr (IsTextSource<Visitor>())
    {
        JSONReadSource& source = transfer.GetSource();
        if (!source.EnterField(name))
            return;
        source.ReadReference(instanceID, ScriptingClassToClassID(fieldClass));
        std::string mismatch;
        MonoObject* object = ResolveManagedReference(instanceID, fieldClass, false, mismatch);
        if (!mismatch.empty())
            source.ReportProblem(mismatch);
        mono_field_set_value(instance, field, object);
        source.LeaveField();
    }
    else
    {
        char typeName[kPPtrTypeNameSize];
        MakePPtrTypeName(typeName, fieldClass);
        ManagedObjectReference reference;
        reference.instanceID = instanceID;
        transfer.TransferWithTypeName(reference, name, typeName, kManagedFieldFlags);
        if (instance == nullptr || !IsWritingBackReferences(transfer))
            return;
        std::string mismatch;
        bool threaded = (transfer.GetFlags() & kThreadedSerialization) != 0;
        MonoObject* object = ResolveManagedReference(reference.instanceID, fieldClass, threaded, mismatch);
        if (!mismatch.empty())
            ErrorString(FormatString("The field '%s' is left empty: %s", name, mismatch.c_str()));
        mono_field_set_value(instance, field, object);
    }
}

// A field holding a nested serializable object: its fields inline, under a
// node named after the field and typed with the class's simple name.
struct ManagedNestedObject
{
    ManagedFieldContext context;
};

} // namespace

template<>
struct SerializeTraits<ManagedNestedObject>
{
    static const char* GetTypeString() { return "Generic Mono"; }
    static constexpr bool kIsPlainMemory = false;
    static constexpr bool kMightContainPPtr = true;
    template<class TransferFunction>
    static void Transfer(ManagedNestedObject& data, TransferFunction& transfer)
    {
        TransferManagedFields(data.context, transfer);
    }
};

namespace
{

// The object held by a field of a nested class: made and stored when null.
// Without a container (array-element type trees) it is made without its
// constructor and not stored. Walks that only remap references (the
// collection's marking, a copy's remap) make nothing: a null field holds no
// reference, and a constructor run there would make objects the walk never
// listed.
template<class Visitor>
MonoObject* GetOrCreateNestedObject(MonoObject* instance, MonoClassField* field, MonoObject** slot, MonoClass* klass)
{
    if (instance == nullptr)
        return mono_object_new(mono_domain_get(), klass);
    if constexpr (Visitor::IsRemapPPtrTransfer())
        return *slot;
    if (*slot == nullptr)
    {
        MonoObject* made = CreateObjectWithDefaultConstructor(klass);
        mono_field_set_value(instance, field, made);
    }
    return *slot;
}

// A value of an engine math type at the address, under the field's name.
template<class EngineType, class Visitor>
void TransferInPlace(void* address, const char* name, Visitor& transfer)
{
    transfer.Transfer(*static_cast<EngineType*>(address), name, kManagedFieldFlags);
}

// Stored keys read off the main thread, for the record of the curve that
// holds them now (held, so it outlives the wait).
struct CurveKeysRead
{
    uint32_t holderHandle = 0;
    AnimationCurve keys;
};

void PutCurveKeysRead(uintptr_t data)
{
    std::unique_ptr<CurveKeysRead> read(reinterpret_cast<CurveKeysRead*>(data));
    if (MonoObject* holder = mono_gchandle_get_target(read->holderHandle))
    {
        if (auto* record = static_cast<AnimationCurve*>(LoadRecord(NativeRecordOfHolder(holder))))
            *record = std::move(read->keys);
    }
    mono_gchandle_free(read->holderHandle);
}

// A read left unintegrated at quit is dropped once the runtime may be gone.
void DropCurveKeysRead(uintptr_t data)
{
    std::unique_ptr<CurveKeysRead> read(reinterpret_cast<CurveKeysRead*>(data));
    if (IsMonoInitialized())
        mono_gchandle_free(read->holderHandle);
}

// Off the main thread (a level loaded in the background) the keys are read
// into a curve of the read's own and put into the holder's record as the
// object is integrated, on the main thread: the record may be one the main
// thread evaluates or changes meanwhile (a field initializer may take a
// shared curve), so the loading thread never writes it.
template<class Visitor>
void ReadCurveForMainThread(MonoObject* holder, const char* name, Visitor& transfer)
{
    auto read = std::make_unique<CurveKeysRead>();
    transfer.Transfer(read->keys, name, kManagedFieldFlags);
    read->holderHandle = mono_gchandle_new(holder, false);
    const uintptr_t data = reinterpret_cast<uintptr_t>(read.release());
    // Keyed by the read's own keys: two fields holding one curve are put in
    // the order they were read, as on the main thread.
    const LoadFollowUp put{reinterpret_cast<const void*>(data), &PutCurveKeysRead, &DropCurveKeysRead, data};
    if (LeaveForMainThread(put) == LeftForMainThread::kNoReadOpen)
        PutCurveKeysRead(data); // a thread of the caller's own, which decides what it shares
}

// A curve field is stored as the engine's curve that its managed curve
// holds (made by the constructor when the field is null). Type trees, and
// a curve whose record is gone, use an empty curve of their own.
template<class Visitor>
void TransferManagedCurve(const ManagedFieldContext& context, MonoClassField* field, MonoObject** slot,
                          const char* name, Visitor& transfer)
{
    AnimationCurve unbound;
    AnimationCurve* curve = &unbound;
    MonoObject* holder = nullptr;
    if (context.instance != nullptr)
    {
        holder = GetOrCreateNestedObject<Visitor>(context.instance, field, slot, context.commonClasses->animationCurve);
        if (holder != nullptr && NativeRecordOfHolder(holder) != nullptr)
            curve = static_cast<AnimationCurve*>(NativeRecordOfHolder(holder));
    }
    if constexpr (Visitor::IsReading())
    {
        // A program that never recorded its main thread may still read on a
        // loading thread: only the known main thread writes the record here.
        if (curve != &unbound && !(Thread::IsMainThreadKnown() && Thread::CurrentThreadIsMainThread()))
        {
            ReadCurveForMainThread(holder, name, transfer);
            return;
        }
    }
    transfer.Transfer(*curve, name, kManagedFieldFlags);
}

// False when the depth limit ends the current class level.
template<class Visitor>
bool TransferManagedField(const ManagedFieldContext& context, MonoClassField* field, Visitor& transfer)
{
    const CommonScriptingClasses& common = *context.commonClasses;
    const char* name = mono_field_get_name(field);
    MonoType* type = mono_field_get_type(field);
    ManagedValueKind kind = ClassifyManagedType(type, common);

    // Element-type trees have no object: the values are described from zeroes.
    alignas(16) UInt8 scratch[sizeof(Matrix4x4f)] = {};
    void* address = context.instance != nullptr
                        ? reinterpret_cast<UInt8*>(context.instance) + mono_field_get_offset(field)
                        : scratch;

    switch (kind)
    {
    case ManagedValueKind::kBool:
    case ManagedValueKind::kByte:
        TransferByteField(*static_cast<UInt8*>(address), name, kManagedByteFieldFlags, kind == ManagedValueKind::kBool,
                          transfer);
        return true;
    case ManagedValueKind::kByteEnum:
        TransferByteField(*static_cast<UInt8*>(address), name, kManagedFieldFlags, false, transfer);
        return true;
    case ManagedValueKind::kUnsupportedEnum:
        LogUnsupportedEnum(name);
        return true;
    case ManagedValueKind::kString:
        TransferStringField(context.instance, field, static_cast<MonoString**>(address), name, transfer);
        return true;
    case ManagedValueKind::kReference:
        TransferReferenceField(context.instance, field, static_cast<MonoObject**>(address),
                               mono_class_from_mono_type(type), name, transfer);
        return true;
    case ManagedValueKind::kArray:
        TransferManagedArrayField(context, field, transfer);
        return true;
    case ManagedValueKind::kAnimationCurve:
        TransferManagedCurve(context, field, static_cast<MonoObject**>(address), name, transfer);
        return true;
    case ManagedValueKind::kSkipped:
        return true;
    case ManagedValueKind::kClass:
        break;
    default:
        DispatchEngineValueType(kind, [&](auto tag) {
            TransferInPlace<typename decltype(tag)::Type>(address, name, transfer);
        });
        return true;
    }

    MonoClass* klass = mono_class_from_mono_type(type);
    if (klass == context.managedClass)
        return true;
    if (context.depth > kMaxManagedFieldDepth)
        return false;
    if (!IsNestableClass(klass))
        return true;
    if constexpr (std::is_same<Visitor, BinaryReadTransfer>::value)
    {
        if (!TakeFromManagedReadBudget(1, name, transfer.GetCacheReader()))
            return false;
    }
    MonoObject* nested =
        GetOrCreateNestedObject<Visitor>(context.instance, field, static_cast<MonoObject**>(address), klass);
    if (nested == nullptr)
        return true;
    ManagedNestedObject fields{MakeManagedFieldContext(nested, klass, common, context.depth + 1)};
    transfer.TransferWithTypeName(fields, name, mono_class_get_name(klass), kManagedFieldFlags);
    return true;
}

// A GUIStyle's engine-side state follows its fields once they are read.
template<class Visitor>
void ApplyGUIStyleAfterTransfer(const ManagedFieldContext& context, Visitor& transfer)
{
    if (context.instance == nullptr || context.managedClass != context.commonClasses->guiStyle ||
        context.managedClass == nullptr)
        return;
    if constexpr (Visitor::IsReading() || Visitor::IsRemapPPtrTransfer())
    {
        if (IsWritingBackReferences(transfer))
            CallMethodByName(context.instance, "Apply", nullptr, nullptr);
    }
}

} // namespace

// ---- The field loop -----------------------------------------------------------------------------

template<class Visitor>
void TransferManagedFields(const ManagedFieldContext& context, Visitor& transfer)
{
    const CommonScriptingClasses& common = *context.commonClasses;
    MonoClass* parent = mono_class_get_parent(context.managedClass);
    if (parent != nullptr && parent != common.monoBehaviour && parent != common.scriptableObject)
    {
        ManagedFieldContext base = context;
        base.managedClass = parent;
        base.serializePrivate = ClassHasSerializePrivateVariables(parent, common);
        TransferManagedFields(base, transfer);
    }

    void* iterator = nullptr;
    while (MonoClassField* field = mono_class_get_fields(context.managedClass, &iterator))
    {
        if (!IsFieldSelected(context, field))
            continue;
        if (!TransferManagedField(context, field, transfer))
            return;
    }
    ApplyGUIStyleAfterTransfer(context, transfer);
}

namespace
{

// What the read of one script's stored fields may still make: one object
// for each byte of its own range, then from the load's shared allowance (the
// file's; a read of no stored file has one of its own). A constructor run by
// the read may load another object: its read has a budget of its own for as
// long as it runs, on this thread, and takes from its own file's allowance.
class ManagedReadBudgetScope
{
public:
    explicit ManagedReadBudgetScope(BinaryReadTransfer& transfer) : m_Previous(t_ManagedReadBudget)
    {
        CacheReader& reader = transfer.GetCacheReader();
        UInt32 position = reader.GetPosition();
        UInt32 end = reader.GetRangeEnd();
        m_BytesLeft = end > position ? end - position : 0;
        m_Load = transfer.GetLoadAllowance() != nullptr ? transfer.GetLoadAllowance() : &m_OwnAllowance;
        t_ManagedReadBudget = this;
    }
    ~ManagedReadBudgetScope() { t_ManagedReadBudget = m_Previous; }

    bool Take(size_t count)
    {
        if (count <= m_BytesLeft)
        {
            m_BytesLeft -= count;
            return true;
        }
        const size_t beyondBytes = count - m_BytesLeft;
        m_BytesLeft = 0;
        return m_Load->Take(beyondBytes);
    }
    // The first refusal of this read's load.
    bool IsFirstRefusal() { return m_Load->IsFirstRefusal(); }

    static thread_local ManagedReadBudgetScope* t_ManagedReadBudget;

private:
    size_t m_BytesLeft;
    LoadAllowance m_OwnAllowance{kManagedObjectAllowance};
    LoadAllowance* m_Load;
    ManagedReadBudgetScope* m_Previous;
};
thread_local ManagedReadBudgetScope* ManagedReadBudgetScope::t_ManagedReadBudget = nullptr;

} // namespace

bool TakeFromManagedReadBudget(size_t count, const char* fieldName, CacheReader& reader)
{
    ManagedReadBudgetScope* budget = ManagedReadBudgetScope::t_ManagedReadBudget;
    if (budget == nullptr || budget->Take(count))
        return true;
    if (budget->IsFirstRefusal())
    {
        ErrorString(
            FormatString("The stored fields of a script hold more nested objects than their bytes can "
                         "describe (one a byte, and for the whole load %u more and %u a byte of its file); the "
                         "data is damaged and '%s' ends the read",
                         unsigned(kManagedObjectAllowance), unsigned(kLoadObjectsPerFileByte), fieldName));
    }
    reader.ReportCorruptedData();
    return false;
}

template <class Visitor>
void TransferScriptInstanceFields(MonoObject* instance, MonoClass* klass, Visitor& transfer)
{
    MonoManager* manager = GetMonoManagerPtr();
    if (instance == nullptr || klass == nullptr || manager == nullptr)
        return;
    ManagedFieldContext context = MakeManagedFieldContext(instance, klass, manager->GetCommonClasses(), 0);
    if constexpr (std::is_same<Visitor, BinaryReadTransfer>::value)
    {
        ManagedReadBudgetScope budget(transfer);
        TransferManagedFields(context, transfer);
    }
    else
    {
        TransferManagedFields(context, transfer);
    }
}

#define INSTANTIATE_MANAGED_FIELD_TRANSFER(Visitor)                                                          \
    template void TransferManagedFields<Visitor>(const ManagedFieldContext&, Visitor&);                     \
    template void TransferScriptInstanceFields<Visitor>(MonoObject*, MonoClass*, Visitor&);

INSTANTIATE_MANAGED_FIELD_TRANSFER(TypeTreeTransfer)
INSTANTIATE_MANAGED_FIELD_TRANSFER(BinaryWriteTransfer)
INSTANTIATE_MANAGED_FIELD_TRANSFER(BinaryReadTransfer)
INSTANTIATE_MANAGED_FIELD_TRANSFER(PPtrRemapTransfer)
INSTANTIATE_MANAGED_FIELD_TRANSFER(JSONReadTransfer)
