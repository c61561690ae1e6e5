// The internal calls of KestromEngine.Object: names, descriptions,
// comparison, copies, destruction and the search by managed type.

#include "Runtime/Export/ExportUtility.h"
#include "Runtime/Math/Quaternion.h"
#include "Runtime/Math/Vector3.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Runtime/Misc/SaveAndLoadHelper.h"
#include "Runtime/Scripting/ScriptObjectServices.h"
#include "Runtime/Utilities/CloneObject.h"

#include <cstring>
#include <string>

#include <mono/metadata/attrdefs.h>
#include <mono/metadata/class.h>
#include <mono/metadata/image.h>
#include <mono/metadata/object.h>

namespace
{

MonoString* Object_get_name(MonoObject* self)
{
    Object* object = ScriptingSelf<Object>(self);
    return object != nullptr ? CreateMonoString(object->GetName()) : nullptr;
}

void Object_set_name(MonoObject* self, MonoString* value)
{
    std::string name = MonoStringToCpp(value);
    if (Object* object = ScriptingSelf<Object>(self))
        object->SetName(name.c_str());
}

// Never raises: scripts print destroyed objects too.
MonoString* Object_ToString(MonoObject* self)
{
    return CreateMonoString(GetObjectDescription(MonoObjectToObject(self)));
}

MonoBoolean Object_CompareBaseObjects(MonoObject* lhs, MonoObject* rhs)
{
    return CompareBaseObjects(lhs, rhs);
}

MonoObject* Object_Internal_CloneSingle(MonoObject* data)
{
    Object* source = MonoObjectToObject(data);
    return source != nullptr ? ObjectToMonoObject(Instantiate(*source)) : nullptr;
}

// Placed copies keep the source's name.
MonoObject* Object_INTERNAL_CALL_Internal_InstantiateSingle(MonoObject* data, const Vector3f* position,
                                                            const Quaternionf* rotation)
{
    Object* source = MonoObjectToObject(data);
    if (source == nullptr)
        return nullptr;
    std::string name = source->GetName();
    InstanceIDRemapTable table;
    Object* copy = InstantiateObject(*source, *position, *rotation, table);
    if (copy != nullptr)
        copy->SetName(name.c_str());
    return ObjectToMonoObject(AwakeClonedObjectsAndFindCopy(table, copy));
}

void Object_Destroy(MonoObject* object, float delay)
{
    DestroyObjectFromScripting(MonoObjectToObject(object), delay);
}

// Assets are never destroyed from scripts in the player, whatever the flag.
void Object_DestroyImmediate(MonoObject* object, MonoBoolean)
{
    DestroyObjectImmediateFromScripting(MonoObjectToObject(object));
}

void Object_DontDestroyOnLoad(MonoObject* target)
{
    if (Object* object = MonoObjectToObject(target))
        DontDestroyOnLoad(object);
}

MonoArray* Object_FindObjectsOfType(MonoReflectionType* type)
{
    return FindObjectsOfType(type);
}

// ---- Copies of record holders ---------------------------------------------------------------

// Whether the engine class declares a native address of its own: the record
// of a curve, a style, an event, a coroutine, an operation, a request, a
// keyboard, a state, or an engine object's cachedPtr.
bool DeclaresNativeAddress(MonoClass* klass)
{
    void* iterator = nullptr;
    while (MonoClassField* field = mono_class_get_fields(klass, &iterator))
    {
        if ((mono_field_get_flags(field) & MONO_FIELD_ATTR_STATIC) == 0 &&
            mono_type_get_type(mono_field_get_type(field)) == MONO_TYPE_I)
            return true;
    }
    return false;
}

bool IsEngineClass(MonoClass* klass)
{
    const char* image = mono_image_get_name(mono_class_get_image(klass));
    return image != nullptr && std::strcmp(image, "KestromEngine") == 0;
}

// The object, or a base it derives from, is one of the engine's holders of
// a native record, which the holder alone may read and release.
bool HoldsEngineRecord(MonoClass* klass)
{
    for (; klass != nullptr; klass = mono_class_get_parent(klass))
    {
        if (IsEngineClass(klass) && DeclaresNativeAddress(klass))
            return true;
    }
    return false;
}

// Object.MemberwiseClone, for every object on every thread. A copy of a
// holder would carry its record's address without owning it: its finalizer
// would release the record again, and it would go on reading it after the
// holder let go of it (or after the engine object was destroyed, which
// clears only the holder the engine made). Such copies are refused; every
// other object is copied as the runtime does.
MonoObject* Object_MemberwiseClone(MonoObject* self)
{
    if (self == nullptr)
        return nullptr;
    MonoClass* klass = mono_object_get_class(self);
    if (!mono_class_is_valuetype(klass) && HoldsEngineRecord(klass))
    {
        RaiseKestromException("%s.%s holds an engine record and cannot be copied with MemberwiseClone",
                              mono_class_get_namespace(klass), mono_class_get_name(klass));
        return nullptr;
    }
    return mono_object_clone(self);
}

} // namespace

void RegisterObjectBindings()
{
    static const InternalCall kCalls[] = {
        KESTROM_CALL("Object", "get_name", Object_get_name),
        KESTROM_CALL("Object", "set_name", Object_set_name),
        KESTROM_CALL("Object", "ToString", Object_ToString),
        KESTROM_CALL("Object", "CompareBaseObjects", Object_CompareBaseObjects),
        KESTROM_CALL("Object", "Internal_CloneSingle", Object_Internal_CloneSingle),
        KESTROM_CALL("Object", "INTERNAL_CALL_Internal_InstantiateSingle", Object_INTERNAL_CALL_Internal_InstantiateSingle),
        KESTROM_CALL("Object", "Destroy", Object_Destroy),
        KESTROM_CALL("Object", "DestroyImmediate", Object_DestroyImmediate),
        KESTROM_CALL("Object", "DontDestroyOnLoad", Object_DontDestroyOnLoad),
        KESTROM_CALL("Object", "FindObjectsOfType", Object_FindObjectsOfType),
    };
    RegisterInternalCallTable(kCalls);
    // Replaces the runtime's own entry, which every managed copy passes.
    AddInternalCall("System.Object::MemberwiseClone", reinterpret_cast<const void*>(&Object_MemberwiseClone));
}
