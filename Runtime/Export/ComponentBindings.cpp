// The internal calls of KestromEngine.Component: its game object, the
// sibling shortcuts, the searches by managed type and the tag test.

#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Export/ExportUtility.h"
#include "Runtime/Scripting/ScriptObjectServices.h"

namespace
{

// The component's game object; raises when there is no component or it is attached to nothing.
GameObject* SelfGameObject(MonoObject* self)
{
    Component* component = ScriptingSelf<Component>(self);
    // ScriptingSelf has raised for this case already, so nothing is raised here. The unattached
    // case below has its own message. Both return null, which callers must test before using the
    // game object.
    if (component == nullptr)
        return nullptr;
    GameObject* gameObject = component->GetGameObject();
    if (gameObject == nullptr)
        RaiseKestromException("The component is not attached to any game object!");
    return gameObject;
}

// An internal call like these receives only self, so the wanted class is fixed at compile time:
// each class ID gives a separate function with the same signature.
template <int kClassID>
MonoObject* Component_QuerySibling(MonoObject* self)
{
    GameObject* gameObject = SelfGameObject(self);
    return gameObject != nullptr ? ObjectToMonoObject(gameObject->QueryComponent(kClassID)) : nullptr;
}

MonoObject* Component_get_gameObject(MonoObject* self)
{
    Component* component = ScriptingSelf<Component>(self);
    // Does not go through SelfGameObject, so reading the game object of an unattached component
    // does not raise the "not attached" exception that the other entries give.
    return component != nullptr ? ObjectToMonoObject(component->GetGameObject()) : nullptr;
}

MonoObject* Component_GetComponent(MonoObject* self, MonoReflectionType* type)
{
    GameObject* gameObject = SelfGameObject(self);
    return gameObject != nullptr ? GetComponentOfType(*gameObject, type) : nullptr;
}

MonoArray* Component_GetComponents(MonoObject* self, MonoReflectionType* type)
{
    GameObject* gameObject = SelfGameObject(self);
    // Without a game object the result is a null array, not an empty one, alongside the raised
    // exception.
    return gameObject != nullptr ? GetComponentsOfType(*gameObject, type, false) : nullptr;
}

// The tag is looked up first, so an unknown tag is reported even for a destroyed component.
MonoBoolean Component_CompareTag(MonoObject* self, MonoString* tagName)
{
    int tag = TagToID(tagName);
    // Must come before the cast below: as an unsigned 32-bit value, -1 would turn into 4294967295
    // and be compared like a real tag.
    if (tag == -1)
        return false;
    GameObject* gameObject = SelfGameObject(self);
    // Compares tag numbers, not strings; the name was turned into its ID once, above.
    return gameObject != nullptr && gameObject->GetTag() == static_cast<UInt32>(tag);
}

} // namespace

// The sibling shortcuts are all instantiations of Component_QuerySibling, so a further one takes
// just a line with its managed name and class ID. The remaining entries have their own functions
// because they take arguments or treat a missing game object differently.
void RegisterComponentBindings()
{
    static const InternalCall kCalls[] = {
        KESTROM_CALL("Component", "get_transform", Component_QuerySibling<ClassID(Transform)>),
        KESTROM_CALL("Component", "get_rigidbody", Component_QuerySibling<ClassID(Rigidbody)>),
        KESTROM_CALL("Component", "get_camera", Component_QuerySibling<ClassID(Camera)>),
        KESTROM_CALL("Component", "get_light", Component_QuerySibling<ClassID(Light)>),
        KESTROM_CALL("Component", "get_animation", Component_QuerySibling<ClassID(Animation)>),
        KESTROM_CALL("Component", "get_renderer", Component_QuerySibling<ClassID(Renderer)>),
        KESTROM_CALL("Component", "get_audio", Component_QuerySibling<ClassID(AudioSource)>),
        KESTROM_CALL("Component", "get_guiText", Component_QuerySibling<ClassID(GUIText)>),
        KESTROM_CALL("Component", "get_guiTexture", Component_QuerySibling<ClassID(GUITexture)>),
        KESTROM_CALL("Component", "get_collider", Component_QuerySibling<ClassID(Collider)>),
        KESTROM_CALL("Component", "get_particleEmitter", Component_QuerySibling<ClassID(ParticleEmitter)>),
        KESTROM_CALL("Component", "get_gameObject", Component_get_gameObject),
        KESTROM_CALL("Component", "GetComponent", Component_GetComponent),
        KESTROM_CALL("Component", "GetComponents", Component_GetComponents),
        KESTROM_CALL("Component", "CompareTag", Component_CompareTag),
    };
    RegisterInternalCallTable(kCalls);
}
