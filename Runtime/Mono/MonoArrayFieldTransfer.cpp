// Script fields of single-dimension array and List<T> types. A list is
// transferred exactly as an array of its first count items, so the stream and
// the type tree cannot tell the two apart. Values, strings and references go
// through the visitors' own array forms over a temporary engine array;
// arrays of nested serializable objects run the field loop per element.

#include "Runtime/Mono/MonoFieldTransfer.h"

#include <atomic>
#include <cstring>
#include <vector>

#include <mono/metadata/appdomain.h>
#include <mono/metadata/class.h>
#include <mono/metadata/object.h>

#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Scripting/ScriptingUtility.h"
#include "Runtime/Serialize/SerializeUtility.h"
#include "Runtime/Utilities/LogAssert.h"

namespace
{

// Where an array field's items live: the array held by itemsField of
// container, and for a list the list's element count.
struct ManagedArrayView
{
    MonoObject* container = nullptr;  // null while a type tree is built for array elements
    MonoClassField* itemsField = nullptr;
    MonoClassField* countField = nullptr;  // List<T>'s count; null for an array
    MonoClass* elementClass = nullptr;
    MonoObject* list = nullptr;  // the list object, stored back into the script's field

    MonoArray* GetArray() const
    {
        MonoArray* array = nullptr;
        if (container != nullptr)
            mono_field_get_value(container, itemsField, &array);
        return array;
    }

    int GetCount() const
    {
        if (container == nullptr)
            return 0;
        if (countField == nullptr)
            return GetArrayLengthOrZero(GetArray());
        int32_t count = 0;
        mono_field_get_value(container, countField, &count);
        // A list's count never passes its item array's length.
        int length = GetArrayLengthOrZero(GetArray());
        return count < 0 ? 0 : (count > length ? length : count);
    }

    // The array becomes the items; a list's count becomes its length.
    void Store(MonoArray* array) const
    {
        if (container == nullptr)
            return;
        mono_field_set_value(container, itemsField, array);
        if (countField != nullptr)
        {
            int32_t count = GetArrayLengthOrZero(array);
            mono_field_set_value(container, countField, &count);
        }
    }
};

// List<T>'s item array and count, found by name in the runtime's class
// library. A library whose list keeps them otherwise is reported once, and
// list fields are then skipped.
bool FindListFields(MonoType* type, MonoClassField*& items, MonoClassField*& count)
{
    items = GetListItemsField(type);
    if (items == nullptr)
        return false;  // another generic type: skipped silently
    MonoClass* listClass = mono_class_from_mono_type(type);
    count = mono_class_get_field_from_name(listClass, "_size");
    bool usable = std::strcmp(mono_field_get_name(items), "_items") == 0 &&
                  mono_type_get_type(mono_field_get_type(items)) == MONO_TYPE_SZARRAY && count != nullptr &&
                  mono_type_get_type(mono_field_get_type(count)) == MONO_TYPE_I4;
    // Reads on the loading thread get here too.
    static std::atomic<bool> s_Reported(false);
    if (!usable && !s_Reported.exchange(true))
    {
        ErrorString("The class library's List<T> keeps no \"_items\" array and \"_size\" count: list fields of scripts are not serialized");
    }
    return usable;
}

// The array view of a field of an array or list type; false when the field
// cannot be transferred as one. A null list of an existing object is made.
bool AnalyseArrayField(MonoObject* instance, MonoClassField* field, ManagedArrayView& view)
{
    MonoType* type = mono_field_get_type(field);
    if (mono_type_get_type(type) == MONO_TYPE_SZARRAY)
    {
        view.container = instance;
        view.itemsField = field;
        view.elementClass = mono_class_get_element_class(mono_class_from_mono_type(type));
        return true;
    }
    MonoClassField* items = nullptr;
    MonoClassField* count = nullptr;
    if (!FindListFields(type, items, count))
        return false;
    if (instance != nullptr)
    {
        mono_field_get_value(instance, field, &view.list);
        if (view.list == nullptr)
            view.list = CreateObjectWithDefaultConstructor(mono_class_from_mono_type(type));
        if (view.list == nullptr)
            return false;
    }
    view.container = view.list;
    view.itemsField = items;
    view.countField = count;
    view.elementClass = mono_class_get_element_class(mono_class_from_mono_type(mono_field_get_type(items)));
    return true;
}

// ---- Values -----------------------------------------------------------------------------------

// Elements whose managed memory is the engine type E, through a temporary
// engine array in the visitor's array form.
template<class E, class Visitor>
void TransferValueArray(const ManagedArrayView& view, const char* name, TransferMetaFlags metaFlags,
                        Visitor& transfer)
{
    if (view.container != nullptr && size_t(mono_class_array_element_size(view.elementClass)) != sizeof(E))
        return;
    dynamic_array<E> values;
    if constexpr (Visitor::IsWriting() || IsTextSource<Visitor>())
    {
        int count = view.GetCount();
        values.resize_initialized(size_t(count));
        if (count != 0)
            std::memcpy(values.data(), mono_array_addr_with_size(view.GetArray(), sizeof(E), 0), count * sizeof(E));
    }
    transfer.Transfer(values, name, metaFlags);
    if constexpr (Visitor::IsReading())
    {
        // Every read gives a new array of exactly the count read.
        MonoArray* array = CreateScriptingArray(values.data(), values.size(), view.elementClass);
        if (array != nullptr)
            view.Store(array);
    }
}

// Text sources give bools as true and false.
template<class Visitor>
void TransferBoolArray(const ManagedArrayView& view, const char* name, Visitor& transfer)
{
    if constexpr (IsTextSource<Visitor>())
        TransferValueArray<bool>(view, name, kManagedByteFieldFlags, transfer);
    else
        TransferValueArray<UInt8>(view, name, kManagedByteFieldFlags, transfer);
}

template<class Visitor>
void TransferStringArray(const ManagedArrayView& view, const char* name, Visitor& transfer)
{
    std::vector<std::string> texts;
    if constexpr (Visitor::IsWriting() || IsTextSource<Visitor>())
    {
        MonoArray* array = view.GetArray();
        int count = view.GetCount();
        texts.reserve(size_t(count));
        for (int i = 0; i < count; ++i)
            texts.push_back(MonoStringToCpp(mono_array_get(array, MonoString*, i)));
    }
    transfer.Transfer(texts, name, kManagedFieldFlags);
    if constexpr (Visitor::IsReading())
    {
        MonoArray* array = mono_array_new(mono_domain_get(), view.elementClass, texts.size());
        if (array == nullptr)
            return;
        for (size_t i = 0; i < texts.size(); ++i)
            mono_array_setref(array, i, CreateMonoString(texts[i]));
        view.Store(array);
    }
}

// ---- References -------------------------------------------------------------------------------

void SetReferenceElement(MonoArray* array, size_t index, int instanceID, MonoClass* elementClass, bool threaded,
                         const char* name, JSONReadSource* source)
{
    std::string mismatch;
    MonoObject* object = ResolveManagedReference(instanceID, elementClass, threaded, mismatch);
    if (!mismatch.empty())
    {
        if (source != nullptr)
            source->ReportProblem(mismatch);
        else
            ErrorString(FormatString("Element %d of the field '%s' is left empty: %s", int(index), name,
                                     mismatch.c_str()));
    }
    mono_array_setref(array, index, object);
}

void TransferReferenceArrayTypeTree(const ManagedArrayView& view, const char* name, TypeTreeTransfer& transfer)
{
    char typeName[kPPtrTypeNameSize];
    MakePPtrTypeName(typeName, view.elementClass);
    transfer.BeginField(name, "vector", nullptr, kManagedFieldFlags);
    transfer.BeginArray("Array", "Array", nullptr, kNoTransferFlags);
    ManagedObjectReference element;
    transfer.TransferWithTypeName(element, "data", typeName);
    transfer.EndArray();
    transfer.EndField();
}

void TransferReferenceArrayFromSource(const ManagedArrayView& view, const char* name, JSONReadSource& source)
{
    if (!source.EnterField(name))
    {
        // The list made for an absent field stays empty; an array stays as it is.
        return;
    }
    size_t count = source.BeginArray();
    MonoArray* array = mono_array_new(mono_domain_get(), view.elementClass, count);
    int classID = ScriptingClassToClassID(view.elementClass);
    for (size_t i = 0; array != nullptr && i < count; ++i)
    {
        source.EnterElement(i);
        int instanceID = 0;
        source.ReadReference(instanceID, classID);
        SetReferenceElement(array, i, instanceID, view.elementClass, false, name, &source);
        source.LeaveElement();
    }
    source.LeaveField();
    if (array != nullptr)
        view.Store(array);
}

template<class Visitor>
void TransferReferenceArray(const ManagedArrayView& view, const char* name, Visitor& transfer)
{
    if constexpr (std::is_same<Visitor, TypeTreeTransfer>::value)
    {
        TransferReferenceArrayTypeTree(view, name, transfer);
    }
    else if constexpr (IsTextSource<Visitor>())
    {
        TransferReferenceArrayFromSource(view, name, transfer.GetSource());
    }
    else
    {
        std::vector<ManagedObjectReference> references;
        MonoArray* array = view.GetArray();
        if constexpr (!Visitor::IsReading())
        {
            int count = view.GetCount();
            references.resize(size_t(count));
            for (int i = 0; i < count; ++i)
                references[i].instanceID = GetWrapperInstanceID(mono_array_get(array, MonoObject*, i));
        }
        transfer.Transfer(references, name, kManagedFieldFlags);

        if (!IsWritingBackReferences(transfer) || view.container == nullptr)
            return;
        // A remap keeps an array of the right length; reads always make a new one.
        if (Visitor::IsReading() || array == nullptr || size_t(GetArrayLength(array)) != references.size())
            array = mono_array_new(mono_domain_get(), view.elementClass, references.size());
        if (array == nullptr)
            return;
        bool threaded = (transfer.GetFlags() & kThreadedSerialization) != 0;
        for (size_t i = 0; i < references.size(); ++i)
            SetReferenceElement(array, i, references[i].instanceID, view.elementClass, threaded, name, nullptr);
        view.Store(array);
    }
}

// ---- Nested objects ---------------------------------------------------------------------------

// The element at index, made when null and stored into the array. A remap
// makes nothing (as for a nested field: MonoFieldTransfer.cpp).
template<class Visitor>
MonoObject* GetOrCreateElement(MonoArray* array, int index, MonoClass* elementClass)
{
    MonoObject* element = mono_array_get(array, MonoObject*, index);
    if constexpr (Visitor::IsRemapPPtrTransfer())
        return element;
    if (element == nullptr)
    {
        element = CreateObjectWithDefaultConstructor(elementClass);
        mono_array_setref(array, index, element);
    }
    return element;
}

// An array of count elements: the existing one when its length is count,
// else a new one (all null) that becomes the items.
MonoArray* ResizeManagedArray(const ManagedArrayView& view, int count)
{
    MonoArray* array = view.GetArray();
    if (array != nullptr && GetArrayLength(array) == count)
    {
        view.Store(array);
        return array;
    }
    array = mono_array_new(mono_domain_get(), view.elementClass, size_t(count));
    if (array != nullptr)
        view.Store(array);
    return array;
}

template<class Visitor>
void TransferElements(const ManagedArrayView& view, MonoArray* array, int count, int depth, Visitor& transfer)
{
    const CommonScriptingClasses& common = GetMonoManagerPtr()->GetCommonClasses();
    for (int i = 0; array != nullptr && i < count; ++i)
    {
        MonoObject* element = GetOrCreateElement<Visitor>(array, i, view.elementClass);
        if (element == nullptr)
            continue;
        if constexpr (IsTextSource<Visitor>())
        {
            transfer.GetSource().EnterElement(size_t(i));
            TransferManagedFields(MakeManagedFieldContext(element, view.elementClass, common, depth), transfer);
            transfer.GetSource().LeaveElement();
        }
        else
        {
            TransferManagedFields(MakeManagedFieldContext(element, view.elementClass, common, depth), transfer);
        }
    }
}

template<class Visitor>
void TransferNestedArray(const ManagedArrayView& view, const char* name, int depth, Visitor& transfer)
{
    const CommonScriptingClasses& common = GetMonoManagerPtr()->GetCommonClasses();
    if constexpr (std::is_same<Visitor, TypeTreeTransfer>::value)
    {
        transfer.BeginField(name, mono_class_get_name(view.elementClass), nullptr, kManagedFieldFlags);
        transfer.BeginArray("Array", "Array", nullptr, kNoTransferFlags);
        transfer.BeginField("data", "Generic Mono", nullptr, kNoTransferFlags);
        TransferManagedFields(MakeManagedFieldContext(nullptr, view.elementClass, common, depth), transfer);
        transfer.EndField();
        transfer.EndArray();
        transfer.EndField();
    }
    else if constexpr (std::is_same<Visitor, BinaryWriteTransfer>::value)
    {
        SInt32 count = view.GetCount();
        transfer.Transfer(count, "size");
        TransferElements(view, view.GetArray(), count, depth, transfer);
    }
    else if constexpr (std::is_same<Visitor, BinaryReadTransfer>::value)
    {
        if (transfer.HasActiveResourceImage())
        {
            StreamedResource ignored;
            transfer.TransferStreamedResource(ignored);
            return;
        }
        SInt32 count = 0;
        transfer.Transfer(count, "size");
        // An element without fields takes no byte of the stream, so the bytes
        // left cannot bound the count: the read's budget does.
        if (!transfer.GetCacheReader().ValidateCount(count, 0) ||
            !TakeFromManagedReadBudget(size_t(count), name, transfer.GetCacheReader()))
            count = 0;
        TransferElements(view, ResizeManagedArray(view, count), count, depth, transfer);
    }
    else if constexpr (std::is_same<Visitor, PPtrRemapTransfer>::value)
    {
        transfer.PushMetaFlag(kManagedFieldFlags);
        TransferElements(view, view.GetArray(), view.GetCount(), depth, transfer);
        transfer.PopMetaFlag();
    }
    else
    {
        JSONReadSource& source = transfer.GetSource();
        if (!source.EnterField(name))
            return;
        int count = int(source.BeginArray());
        TransferElements(view, ResizeManagedArray(view, count), count, depth, transfer);
        source.LeaveField();
    }
}

// False when the field is skipped (so a list made for it is not kept).
template<class Visitor>
bool TransferArrayByElementKind(const ManagedFieldContext& parent, const ManagedArrayView& view, const char* name,
                                Visitor& transfer)
{
    ManagedValueKind kind = ClassifyManagedType(mono_class_get_type(view.elementClass), *parent.commonClasses);
    switch (kind)
    {
    case ManagedValueKind::kInt:
    case ManagedValueKind::kFloat:
    case ManagedValueKind::kVector3:
    case ManagedValueKind::kVector2:
    case ManagedValueKind::kVector4:
    case ManagedValueKind::kQuaternion:
    case ManagedValueKind::kMatrix4x4:
    case ManagedValueKind::kColor:
    case ManagedValueKind::kColor32:
    case ManagedValueKind::kRect:
    case ManagedValueKind::kLayerMask:
        DispatchEngineValueType(kind, [&](auto tag) {
            TransferValueArray<typename decltype(tag)::Type>(view, name, kManagedFieldFlags, transfer);
        });
        return true;
    case ManagedValueKind::kByte:
    case ManagedValueKind::kByteEnum:
        TransferValueArray<UInt8>(view, name, kManagedFieldFlags, transfer);
        return true;
    case ManagedValueKind::kBool:
        TransferBoolArray(view, name, transfer);
        return true;
    case ManagedValueKind::kString:
        TransferStringArray(view, name, transfer);
        return true;
    case ManagedValueKind::kUnsupportedEnum:
        ErrorString(FormatString("Unsupported enum type: %s", name));
        return false;
    case ManagedValueKind::kReference:
        TransferReferenceArray(view, name, transfer);
        return true;
    case ManagedValueKind::kClass:
    case ManagedValueKind::kAnimationCurve:
        if (parent.depth > kMaxManagedFieldDepth || !IsNestableClass(view.elementClass))
            return false;
        TransferNestedArray(view, name, parent.depth + 1, transfer);
        return true;
    default:
        // double, long, char and the like, arrays of arrays, lists of lists, other structs.
        return false;
    }
}

} // namespace

template<class Visitor>
void TransferManagedArrayField(const ManagedFieldContext& parent, MonoClassField* field, Visitor& transfer)
{
    ManagedArrayView view;
    if (!AnalyseArrayField(parent.instance, field, view))
        return;
    if (!TransferArrayByElementKind(parent, view, mono_field_get_name(field), transfer))
        return;
    if (view.list != nullptr && parent.instance != nullptr)
        mono_field_set_value(parent.instance, field, view.list);
}

#define INSTANTIATE_MANAGED_ARRAY_TRANSFER(Visitor) \
    template void TransferManagedArrayField<Visitor>(const ManagedFieldContext&, MonoClassField*, Visitor&);

INSTANTIATE_MANAGED_ARRAY_TRANSFER(TypeTreeTransfer)
INSTANTIATE_MANAGED_ARRAY_TRANSFER(BinaryWriteTransfer)
INSTANTIATE_MANAGED_ARRAY_TRANSFER(BinaryReadTransfer)
INSTANTIATE_MANAGED_ARRAY_TRANSFER(PPtrRemapTransfer)
INSTANTIATE_MANAGED_ARRAY_TRANSFER(JSONReadTransfer)
