// The internal calls of KestromEngine.Object: names, descriptions,
// comparison, copies, destruction and the search by managed type.

#include "Runtime/Export/ExportUtility.h"
#include "Runtime/Math/Quaternion.h"
#include "Runtime/Math/Vector3.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Runtime/Misc/SaveAndLoadHelper.h"
#include "Runtime/Scripting/ScriptObjectServices.h"
#include "Runtime/Utilities/CloneObject.h"

#include <string>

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
}
