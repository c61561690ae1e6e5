// The internal calls of KestromEngine.GameObject: creation, components by
// type, name and shortcut, activity, layer and tag, finding game objects
// and the animation shortcuts.

#include "Runtime/Export/GameObjectBindings.h"

#include <mono/metadata/class.h>

#include "Runtime/BaseClasses/Tags.h"
#include "Runtime/Export/ExportUtility.h"
#include "Runtime/Graphics/Transform.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/MonoMessages.h"
#include "Runtime/Mono/MonoScript.h"
#include "Runtime/Scripting/ScriptObjectServices.h"
#include "Runtime/Utilities/LogAssert.h"

#include <string>
#include <vector>

namespace
{

// Null until SetCreatePrimitiveFunction installs a function; until then GameObject_CreatePrimitive
// answers null for every type.
CreatePrimitiveFunction* s_CreatePrimitive = nullptr;
// Null until SetSampleAnimationFunction installs a function; GameObject_SampleAnimation still
// checks its arguments without it, but samples nothing.
SampleAnimationFunction* s_SampleAnimation = nullptr;

// Turns the managed wrapper into the native game object. The result can be null, so each call
// below that uses it tests it first and then returns a neutral value: null, false, 0 or nothing.
GameObject* Self(MonoObject* self)
{
    return ScriptingSelf<GameObject>(self);
}

// ---- Creating -------------------------------------------------------------------------

void GameObject_Internal_CreateGameObject(MonoObject* mono, MonoString* name)
{
    // This has to come before anything is created: refusing later would leave a new game object in
    // the scene that this wrapper was never bound to.
    if (RefuseRemakingBoundWrapper(mono, "KestromEngine.GameObject::.ctor"))
        return;
    // Only a null name gets the default; an empty string is passed on as the name it is.
    std::string objectName = name != nullptr ? MonoStringToCpp(name) : "New Game Object";
    GameObject* gameObject = CreateGameObject(objectName.c_str(), "Transform", nullptr);
    // The managed object already exists, since its constructor is what makes this call. The native
    // object is therefore bound to that wrapper here, where the other calls hand out theirs
    // through ObjectToMonoObject.
    if (gameObject != nullptr)
        BindWrapper(mono, gameObject);
}

// Takes no wrapper, because there is no game object yet to call it on.
MonoObject* GameObject_CreatePrimitive(int type)
{
    // The type arrives as a plain int, so a script can pass a number outside the enum. 0 and 4
    // reach the installed function; -1 and 5 give null before it is called, so that function may
    // rely on the range 0 to 4.
    if (type < 0 || type > 4 || s_CreatePrimitive == nullptr)
        return nullptr;
    return ObjectToMonoObject(s_CreatePrimitive(type));
}

// ---- Components -----------------------------------------------------------------------

template <int kClassID>
MonoObject* GameObject_QueryComponent(MonoObject* self)
{
    // The class ID is a template argument, so each shortcut property in the table is its own
    // instantiation and needs no type lookup at run time: get_transform is this body with
    // ClassID(Transform).
    GameObject* gameObject = Self(self);
    return gameObject != nullptr ? ObjectToMonoObject(gameObject->QueryComponent(kClassID)) : nullptr;
}

// The type is handed on unchecked, so GetComponentOfType has to deal with a null one itself.
MonoObject* GameObject_GetComponent(MonoObject* self, MonoReflectionType* type)
{
    GameObject* gameObject = Self(self);
    return gameObject != nullptr ? GetComponentOfType(*gameObject, type) : nullptr;
}

// One body serves two table rows: GetComponents passes false and
// GetComponentsWithCorrectReturnType passes true. The flag only travels on to GetComponentsOfType,
// which builds the array.
template <bool kTypedArray>
MonoArray* GameObject_GetComponents(MonoObject* self, MonoReflectionType* type)
{
    GameObject* gameObject = Self(self);
    return gameObject != nullptr ? GetComponentsOfType(*gameObject, type, kTypedArray) : nullptr;
}

MonoObject* GameObject_GetComponentByName(MonoObject* self, MonoString* type)
{
    // The name is converted before the game object is checked, so this step runs for a destroyed
    // one too.
    std::string name = MonoStringToCpp(type);
    GameObject* gameObject = Self(self);
    return gameObject != nullptr ? GetComponentByName(*gameObject, name) : nullptr;
}

// A refusal is the engine's text, logged at the log level against the game
// object, which the new component's scripts may have destroyed meanwhile.
MonoObject* AddedComponentOrLogged(int gameObjectID, Component* component, const std::string& error)
{
    // The error text is used only when there is no component; whatever a successful add left in it
    // is dropped.
    if (component == nullptr)
        LogAssertMessageString(error, 0, __FILE__, __LINE__, kLogInfo, gameObjectID);
    return ObjectToMonoObject(component);
}

// The script of a script component class, made for it when the script
// manager has none; null for a class that is no script component.
MonoScript* FindOrCreateComponentScript(MonoClass* klass)
{
    MonoManager* manager = GetMonoManagerPtr();
    MonoClass* monoBehaviour = manager != nullptr ? manager->GetCommonClasses().monoBehaviour : nullptr;
    // The last argument leaves interfaces out of the test, so only the chain of base classes
    // counts. With no manager, or before it knows the MonoBehaviour class, no class passes.
    if (monoBehaviour == nullptr || !mono_class_is_subclass_of(klass, monoBehaviour, false))
        return nullptr;
    // Looking up first lets repeated adds of one class share the script the manager already has; a
    // new one is made only when the lookup finds none.
    MonoScript* script = manager->FindScriptByClass(klass);
    return script != nullptr ? script : CreateScriptForClass(klass);
}

// A class takes one of two routes: engine classes that are no behaviours are added by their name,
// script classes through their MonoScript. A class that fits neither leaves the component null and
// ends up in the logging branch of AddedComponentOrLogged.
MonoObject* GameObject_Internal_AddComponentWithType(MonoObject* self, MonoReflectionType* componentType)
{
    GameObject* gameObject = Self(self);
    if (gameObject == nullptr)
        return nullptr;
    // A null type, or one that yields no class, returns null without a log entry, unlike a refusal
    // further down.
    MonoClass* klass = componentType != nullptr ? ScriptingTypeToClass(componentType) : nullptr;
    if (klass == nullptr)
        return nullptr;
    // Read while the pointer is known to be good. After the add, only this ID may be used, not
    // gameObject.
    const int gameObjectID = gameObject->GetInstanceID();
    std::string error;
    Component* component = nullptr;
    if (IsEngineNonBehaviourClass(klass))
    {
        component = AddComponentByName(*gameObject, GetClassName(klass), &error);
    }
    else if (MonoScript* script = FindOrCreateComponentScript(klass))
    {
        // Script components all share the class ID of MonoBehaviour; the script passed along is
        // what tells them apart.
        component = AddComponent(*gameObject, ClassID(MonoBehaviour), script, &error);
    }
    return AddedComponentOrLogged(gameObjectID, component, error);
}

// Works from a name instead of a type: both the lookup and the wording of a refusal are left to
// AddComponentByName, and no script is made here.
MonoObject* GameObject_AddComponent(MonoObject* self, MonoString* className)
{
    std::string name = MonoStringToCpp(className);
    GameObject* gameObject = Self(self);
    if (gameObject == nullptr)
        return nullptr;
    const int gameObjectID = gameObject->GetInstanceID();
    std::string error;
    Component* component = AddComponentByName(*gameObject, name, &error);
    return AddedComponentOrLogged(gameObjectID, component, error);
}

// ---- State ----------------------------------------------------------------------------

MonoBoolean GameObject_get_active(MonoObject* self)
{
    GameObject* gameObject = Self(self);
    return gameObject != nullptr && gameObject->IsActive();
}

void GameObject_set_active(MonoObject* self, MonoBoolean active)
{
    GameObject* gameObject = Self(self);
    // Assigning the current state does nothing, so Activate and Deactivate run only on a real
    // change. The managed bool is compared as active != 0 because any non-zero byte means true: a
    // 2 on an active game object counts as equal and returns here.
    if (gameObject == nullptr || gameObject->IsActive() == (active != 0))
        return;
    if (active)
        gameObject->Activate();
    else
        gameObject->Deactivate(kNormalDeactivate);
}

// A missing game object reads as 0, which is also a valid layer, so the number alone does not tell
// the two apart.
int GameObject_get_layer(MonoObject* self)
{
    GameObject* gameObject = Self(self);
    return gameObject != nullptr ? gameObject->GetLayer() : 0;
}

// The number is passed on as given; no range is checked here.
void GameObject_set_layer(MonoObject* self, int layer)
{
    if (GameObject* gameObject = Self(self))
        gameObject->SetLayer(layer);
}

MonoString* GameObject_get_tag(MonoObject* self)
{
    GameObject* gameObject = Self(self);
    if (gameObject == nullptr)
        return nullptr;
    const std::string& name = TagToString(gameObject->GetTag());
    // A tag is stored as a number, and an empty name means that number has no name. The script
    // gets an exception then, not an empty string.
    if (name.empty())
    {
        RaiseKestromException("GameObject has undefined tag!");
        return nullptr;
    }
    return CreateMonoString(name);
}

void GameObject_set_tag(MonoObject* self, MonoString* tagName)
{
    int tag = TagToID(tagName);
    // -1 stands for an unknown tag and must be caught before the cast: as a UInt32 it would become
    // 4294967295 and be stored as if it were a tag.
    if (tag == -1)
        return;
    if (GameObject* gameObject = Self(self))
        gameObject->SetTag(static_cast<UInt32>(tag));
}

// The tag is looked up first, so an unknown tag is reported even for a destroyed game object.
MonoBoolean GameObject_CompareTag(MonoObject* self, MonoString* tagName)
{
    int tag = TagToID(tagName);
    if (tag == -1)
        return false;
    GameObject* gameObject = Self(self);
    // Tags are compared as numbers, so no name has to be built for the game object's own tag.
    return gameObject != nullptr && gameObject->GetTag() == static_cast<UInt32>(tag);
}

// Static batching is decided before play: scripts always read false.
MonoBoolean GameObject_get_isStatic(MonoObject* self)
{
    // The result is dropped, so the answer does not depend on the game object; the call is there
    // only for what ScriptingSelf itself does with the wrapper.
    Self(self);
    return false;
}

// The value is ignored: after assigning true, get_isStatic still reads false.
void GameObject_set_isStatic(MonoObject* self, MonoBoolean)
{
    Self(self);
}

// ---- Finding --------------------------------------------------------------------------

MonoObject* GameObject_Find(MonoString* name)
{
    // The string is used as a path to a transform, and the game object owning that transform is
    // returned; null when nothing matches.
    std::string path = MonoStringToCpp(name);
    Transform* transform = FindActiveTransformWithPath(path.c_str());
    return transform != nullptr ? ObjectToMonoObject(transform->GetGameObject()) : nullptr;
}

MonoObject* GameObject_FindGameObjectWithTag(MonoString* tagName)
{
    int tag = TagToID(tagName);
    return tag != -1 ? ObjectToMonoObject(FindGameObjectWithTag(static_cast<UInt32>(tag))) : nullptr;
}

MonoArray* GameObject_FindGameObjectsWithTag(MonoString* tagName)
{
    // An unknown tag returns a null array, while a known tag that no game object carries goes on
    // to build an array from an empty list. Scripts can see the difference.
    int tag = TagToID(tagName);
    if (tag == -1)
        return nullptr;
    // Kept between calls: scripts search by tag every frame.
    static std::vector<GameObject*> s_Found;
    // Drops the pointers left from the previous call, whose game objects may be gone by now. The
    // list is shared by all callers, so its contents count only until the end of this call.
    s_Found.clear();
    FindGameObjectsWithTag(static_cast<UInt32>(tag), s_Found);
    std::vector<MonoObject*> wrappers;
    wrappers.reserve(s_Found.size());
    for (GameObject* gameObject : s_Found)
        wrappers.push_back(ObjectToMonoObject(gameObject));
    // The element class is given explicitly, so the managed array is typed as GameObject even when
    // nothing was found.
    return CreateObjectArray(GetScriptingClassForClassID(ClassID(GameObject)), wrappers);
}

// ---- Messages ---------------------------------------------------------------------------

// Options 0 requires a receiver: nobody receiving is an error naming the
// method and the game object. With option 1 nothing is logged.
template <bool (*kSend)(GameObject&, MonoString*, MonoObject*)>
MonoBoolean GameObject_Message(MonoObject* self, MonoString* methodName, MonoObject* value, int options)
{
    // The send function is a template argument, so SendMessage, SendMessageUpwards and
    // BroadcastMessage share this body and its reporting. A missing game object returns false
    // before the receiver check, even with options 0.
    GameObject* gameObject = Self(self);
    if (gameObject == nullptr)
        return false;
    bool received = kSend(*gameObject, methodName, value);
    // Nobody was called, so the game object is as it was.
    if (!received && options == 0)
        ErrorStringObject(FormatString("SendMessage %s has no receiver on %s!", MonoStringToCpp(methodName).c_str(),
                                       gameObject->GetName()),
                          gameObject);
    return received;
}

// ---- Animation ------------------------------------------------------------------------

void GameObject_SampleAnimation(MonoObject* self, MonoObject* animation, float time)
{
    GameObject* gameObject = Self(self);
    if (gameObject == nullptr)
        return;
    Object* clip = MonoObjectToObject(animation);
    // The parameter is a bare managed object, so its native class is checked too: a live object
    // that is no AnimationClip raises the same exception as a null one. The cast-free call below
    // relies on this check.
    if (clip == nullptr || !clip->IsDerivedFrom(ClassID(AnimationClip)))
    {
        RaiseNullObjectException();
        return;
    }
    if (s_SampleAnimation != nullptr)
        s_SampleAnimation(*gameObject, *clip, time);
}

// Only logs; neither the wrapper nor the animation is looked at, so the outcome is the same for a
// destroyed game object.
void GameObject_PlayAnimation(MonoObject*, MonoObject*)
{
    ErrorString("gameObject.PlayAnimation(); is not supported anymore. Use animation.Stop();");
}

// Like PlayAnimation, this touches no animation state and leaves a playing clip running.
void GameObject_StopAnimation(MonoObject*)
{
    ErrorString("gameObject.StopAnimation(); is not supported anymore. Use animation.Stop();");
}

} // namespace

// Replaces whatever was installed before; passing null switches primitives off again. The function
// is called with a type from 0 to 4, and its result is wrapped for the script.
void SetCreatePrimitiveFunction(CreatePrimitiveFunction* function)
{
    s_CreatePrimitive = function;
}

// Replaces the earlier function, or switches sampling off with null. The function can count on a
// clip that is an AnimationClip, though it receives it as a plain Object.
void SetSampleAnimationFunction(SampleAnimationFunction* function)
{
    s_SampleAnimation = function;
}

void RegisterGameObjectBindings()
{
    // Each row ties a managed class and method name to a function above. Mono calls through a bare
    // pointer, so parameters and return type must match the managed declaration exactly; a
    // mismatch shows up at run time, not when building. Functions such as Find and CreatePrimitive
    // have no wrapper parameter, so their managed methods must be static.
    static const InternalCall kCalls[] = {
        KESTROM_CALL("GameObject", "Internal_CreateGameObject", GameObject_Internal_CreateGameObject),
        KESTROM_CALL("GameObject", "CreatePrimitive", GameObject_CreatePrimitive),
        KESTROM_CALL("GameObject", "GetComponent", GameObject_GetComponent),
        KESTROM_CALL("GameObject", "GetComponentByName", GameObject_GetComponentByName),
        KESTROM_CALL("GameObject", "get_isStatic", GameObject_get_isStatic),
        KESTROM_CALL("GameObject", "set_isStatic", GameObject_set_isStatic),
        KESTROM_CALL("GameObject", "GetComponents", GameObject_GetComponents<false>),
        KESTROM_CALL("GameObject", "GetComponentsWithCorrectReturnType", GameObject_GetComponents<true>),
        KESTROM_CALL("GameObject", "get_transform", GameObject_QueryComponent<ClassID(Transform)>),
        KESTROM_CALL("GameObject", "get_rigidbody", GameObject_QueryComponent<ClassID(Rigidbody)>),
        KESTROM_CALL("GameObject", "get_camera", GameObject_QueryComponent<ClassID(Camera)>),
        KESTROM_CALL("GameObject", "get_light", GameObject_QueryComponent<ClassID(Light)>),
        KESTROM_CALL("GameObject", "get_animation", GameObject_QueryComponent<ClassID(Animation)>),
        KESTROM_CALL("GameObject", "get_constantForce", GameObject_QueryComponent<ClassID(ConstantForce)>),
        KESTROM_CALL("GameObject", "get_renderer", GameObject_QueryComponent<ClassID(Renderer)>),
        KESTROM_CALL("GameObject", "get_audio", GameObject_QueryComponent<ClassID(AudioSource)>),
        KESTROM_CALL("GameObject", "get_guiText", GameObject_QueryComponent<ClassID(GUIText)>),
        KESTROM_CALL("GameObject", "get_networkView", GameObject_QueryComponent<ClassID(NetworkView)>),
        KESTROM_CALL("GameObject", "get_guiElement", GameObject_QueryComponent<ClassID(GUIElement)>),
        KESTROM_CALL("GameObject", "get_guiTexture", GameObject_QueryComponent<ClassID(GUITexture)>),
        KESTROM_CALL("GameObject", "get_collider", GameObject_QueryComponent<ClassID(Collider)>),
        KESTROM_CALL("GameObject", "get_hingeJoint", GameObject_QueryComponent<ClassID(HingeJoint)>),
        KESTROM_CALL("GameObject", "get_particleEmitter", GameObject_QueryComponent<ClassID(ParticleEmitter)>),
        KESTROM_CALL("GameObject", "get_layer", GameObject_get_layer),
        KESTROM_CALL("GameObject", "set_layer", GameObject_set_layer),
        KESTROM_CALL("GameObject", "get_active", GameObject_get_active),
        KESTROM_CALL("GameObject", "set_active", GameObject_set_active),
        KESTROM_CALL("GameObject", "get_tag", GameObject_get_tag),
        KESTROM_CALL("GameObject", "set_tag", GameObject_set_tag),
        KESTROM_CALL("GameObject", "CompareTag", GameObject_CompareTag),
        KESTROM_CALL("GameObject", "FindGameObjectWithTag", GameObject_FindGameObjectWithTag),
        KESTROM_CALL("GameObject", "FindGameObjectsWithTag", GameObject_FindGameObjectsWithTag),
        KESTROM_CALL("GameObject", "SendMessageUpwards", GameObject_Message<SendScriptMessageUpwardsManaged>),
        KESTROM_CALL("GameObject", "SendMessage", GameObject_Message<SendScriptMessageManaged>),
        KESTROM_CALL("GameObject", "BroadcastMessage", GameObject_Message<BroadcastScriptMessageManaged>),
        KESTROM_CALL("GameObject", "AddComponent", GameObject_AddComponent),
        KESTROM_CALL("GameObject", "Internal_AddComponentWithType", GameObject_Internal_AddComponentWithType),
        KESTROM_CALL("GameObject", "SampleAnimation", GameObject_SampleAnimation),
        KESTROM_CALL("GameObject", "PlayAnimation", GameObject_PlayAnimation),
        KESTROM_CALL("GameObject", "StopAnimation", GameObject_StopAnimation),
        KESTROM_CALL("GameObject", "Find", GameObject_Find),
    };
    RegisterInternalCallTable(kCalls);
}
