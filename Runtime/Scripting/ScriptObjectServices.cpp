/*
 * Looks up components and objects for scripts, compares references, and carries out script
 * requests to destroy objects or to construct ScriptableObjects. The searches turn a managed type
 * into a native class ID, search by that ID and, for script classes, filter by managed class,
 * because script components are all MonoBehaviours natively. Disabling a behaviour can run script
 * code that destroys further objects, so the destruction path carries instance IDs across such
 * calls and looks the objects up again. Multiple results go back through CreateObjectArray.
 */
#include "Runtime/Scripting/ScriptObjectServices.h"

#include <algorithm>
#include <vector>

#include <mono/metadata/appdomain.h>
#include <mono/metadata/class.h>
#include <mono/metadata/object.h>

#include "Runtime/BaseClasses/DelayedCallManager.h"
#include "Runtime/Export/EngineEntryGate.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/BaseClasses/Tags.h"
#include "Runtime/Graphics/Transform.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Scripting/ManagedException.h"
#include "Runtime/Scripting/ScriptingUtility.h"
#include "Runtime/Threads/Thread.h"
#include "Runtime/Utilities/LogAssert.h"

namespace
{

// Null for a null object as well as for one that is no MonoBehaviour, so callers can test and cast
// in one step.
MonoBehaviour* AsScriptComponent(Object* object)
{
    return object != nullptr && object->IsDerivedFrom(ClassID(MonoBehaviour)) ? static_cast<MonoBehaviour*>(object)
                                                                              : nullptr;
}

// The class ID of an engine class's name, -1 when none is registered.
int EngineClassIDOf(MonoClass* klass)
{
    return Object::StringToClassID(mono_class_get_name(klass));
}

// Calls visit (component, wrapper) for each component of the type, in
// component order, until it returns false.
template <class Visit>
void ForEachComponentOfType(GameObject& gameObject, MonoClass* klass, Visit visit)
{
    // An engine class has a native class ID of its own, which decides the match alone. For any
    // other type the walk visits every MonoBehaviour and compares managed classes below.
    bool engineClass = IsEngineNonBehaviourClass(klass);
    int classID = engineClass ? EngineClassIDOf(klass) : ClassID(MonoBehaviour);
    if (classID == -1)
        return;
    const GameObject::DerivesFrom ofClass(classID);
    // The search resumes one past the last hit, so no component is visited twice; a negative index
    // ends it. With matches at 1 and 4 the searches start at 0, 2 and 5.
    for (int i = gameObject.FindComponentFrom(0, ofClass); i >= 0; i = gameObject.FindComponentFrom(i + 1, ofClass))
    {
        if (engineClass)
        {
            if (!visit(ObjectToMonoObject(gameObject.GetComponentPtrAtIndex(i))))
                return;
            continue;
        }
        MonoBehaviour* behaviour = static_cast<MonoBehaviour*>(gameObject.GetComponentPtrAtIndex(i));
        // The class test comes first, so visit is called only for matching behaviours, and its
        // false ends the walk. The wrapper passed may be null; the visitors check for that.
        if (behaviour != nullptr && IsSameOrSubclass(behaviour->GetClass(), klass) && !visit(behaviour->GetInstance()))
            return;
    }
}

// What FindObjectsOfType counts as a live object of the scene.
bool CountsAsLive(Object& object)
{
    // Hide flag value 4 is bit 3 of the flag byte.
    if ((object.GetHideFlags() & 4) != 0 || object.IsPersistent())
        return false;
    if (object.IsDerivedFrom(ClassID(GameObject)))
        return static_cast<GameObject&>(object).IsActive();
    // This has to come before the Component test: a ScriptableObject is a MonoBehaviour natively
    // and would otherwise be judged by IsActive, although it is made without being added to a game
    // object.
    if (MonoBehaviour* behaviour = AsScriptComponent(&object))
    {
        if (behaviour->GetScriptType() == kScriptTypeScriptableObject)
            return true;
    }
    if (object.IsDerivedFrom(ClassID(Component)))
        return static_cast<Component&>(object).IsActive();
    // Objects that are neither game objects nor components have no active state, so passing the
    // first test is enough for them.
    return true;
}

} // namespace

// ---- Components ----------------------------------------------------------------------------

MonoObject* GetComponentOfType(GameObject& gameObject, MonoReflectionType* type)
{
    MonoClass* klass = ScriptingTypeToClass(type);
    if (klass == nullptr)
        return nullptr;
    MonoObject* found = nullptr;
    ForEachComponentOfType(gameObject, klass, [&found](MonoObject* wrapper) {
        found = wrapper;
        // A null wrapper does not end the search: the walk goes on to the next matching component
        // until one has a managed object.
        return found == nullptr;
    });
    return found;
}

MonoArray* GetComponentsOfType(GameObject& gameObject, MonoReflectionType* type, bool typedArray)
{
    MonoClass* klass = ScriptingTypeToClass(type);
    if (klass == nullptr)
        return nullptr;
    std::vector<MonoObject*> components;
    ForEachComponentOfType(gameObject, klass, [&components](MonoObject* wrapper) {
        // Components without a wrapper are left out, so the array can be shorter than the number
        // of matching components but holds no null entries.
        if (wrapper != nullptr)
            components.push_back(wrapper);
        return true;
    });
    return CreateObjectArray(typedArray ? klass : GetScriptingClassForClassID(ClassID(Component)), components);
}

MonoObject* GetComponentByName(GameObject& gameObject, const std::string& name)
{
    int classID = Object::StringToClassID(name);
    // Engine names win over script names. A registered engine class that is no component does not
    // end the search; the name is then tried as a script class.
    if (classID != -1 && Object::IsDerivedFromClassID(classID, ClassID(Component)))
        return ObjectToMonoObject(gameObject.QueryComponent(classID));

    MonoManager* manager = GetMonoManagerPtr();
    MonoScript* script = manager != nullptr ? manager->FindScriptByClassName(name) : nullptr;
    MonoClass* klass = script != nullptr ? script->GetClass() : nullptr;
    if (klass == nullptr)
        return nullptr;
    // The managed class of each instance is compared, not its script, so a component whose class
    // derives from the named one is found as well. The first in component order is returned.
    for (int i = 0; i < gameObject.GetComponentCount(); ++i)
    {
        if (!Object::IsDerivedFromClassID(gameObject.GetComponentClassIDAtIndex(i), ClassID(MonoBehaviour)))
            continue;
        MonoObject* instance = static_cast<MonoBehaviour*>(gameObject.GetComponentPtrAtIndex(i))->GetInstance();
        if (instance != nullptr && IsSameOrSubclass(mono_object_get_class(instance), klass))
            return instance;
    }
    return nullptr;
}

// ---- Objects -----------------------------------------------------------------------------------

MonoArray* FindObjectsOfType(MonoReflectionType* type)
{
    MonoClass* klass = ScriptingTypeToClass(type);
    if (klass == nullptr)
    {
        ErrorString("FindAllObjectsOfType: Invalid Type");
        return nullptr;
    }
    int classID = ScriptingClassToClassID(klass);
    if (classID == -1)
    {
        ErrorString(std::string("FindAllObjectsOfType: The type has to be derived from KestromEngine.Object. Type is ") +
                    mono_class_get_name(klass) + ".");
        return nullptr;
    }
    std::vector<int> instanceIDs;
    Object::FindInstanceIDsOfType(classID, &instanceIDs);
    // The sort makes the result's order depend on the IDs alone, not on the order in which the
    // search reports them.
    std::sort(instanceIDs.begin(), instanceIDs.end());

    std::vector<MonoObject*> found;
    for (int instanceID : instanceIDs)
    {
        Object* object = PPtr<Object>::FromInstanceID(instanceID).Resolve();
        // An ID from the list may no longer resolve to an object, so the null test has to come
        // before the liveness test, which takes a reference.
        if (object == nullptr || !CountsAsLive(*object))
            continue;
        MonoObject* wrapper = ObjectToMonoObject(object);
        if (wrapper == nullptr)
            continue;
        // The class ID cannot tell one script class from another, so script objects are also
        // checked by managed class. Engine objects skip this, as their class ID has already
        // decided.
        if (AsScriptComponent(object) != nullptr && !IsSameOrSubclass(mono_object_get_class(wrapper), klass))
            continue;
        found.push_back(wrapper);
    }
    return CreateObjectArray(klass, found);
}

namespace
{

// Off the main thread a wrapper's cached pointer may name an object the main
// thread is deleting, and the table of instance IDs may be growing: only the
// wrapper's ID is read, looked up under the table's lock, and nothing is
// loaded from this thread (an object not in memory counts as gone here).
bool IsLiveSeenFromAnotherThread(MonoObject* wrapper)
{
    const int instanceID = GetWrapperInstanceID(wrapper);
    return instanceID != 0 && Object::IDToPointerLocked(instanceID) != nullptr;
}

// Equal when both are null or gone, unequal when just one is; only two live objects are compared
// by ID. A null reference and a wrapper with ID 0 therefore compare equal.
bool CompareBaseObjectsOffTheMainThread(MonoObject* lhs, MonoObject* rhs)
{
    const bool leftLive = lhs != nullptr && IsLiveSeenFromAnotherThread(lhs);
    const bool rightLive = rhs != nullptr && IsLiveSeenFromAnotherThread(rhs);
    if (!leftLive || !rightLive)
        return leftLive == rightLive;
    return GetWrapperInstanceID(lhs) == GetWrapperInstanceID(rhs);
}

} // namespace

// Until the main thread is known, any caller takes the direct path. There a wrapper whose object
// is gone resolves to null, so it equals a null reference but never a live object; two live ones
// are equal when their instance IDs are.
bool CompareBaseObjects(MonoObject* lhs, MonoObject* rhs)
{
    if (Thread::IsMainThreadKnown() && !Thread::CurrentThreadIsMainThread())
        return CompareBaseObjectsOffTheMainThread(lhs, rhs);
    Object* left = lhs != nullptr ? MonoObjectToObject(lhs) : nullptr;
    Object* right = rhs != nullptr ? MonoObjectToObject(rhs) : nullptr;
    if (left == nullptr || right == nullptr)
        return left == right;
    return left->GetInstanceID() == right->GetInstanceID();
}

int TagToID(MonoString* tagName)
{
    std::string name = MonoStringToCpp(tagName);
    int tag = StringToTag(name);
    // The lookup answers -1 for an undefined name, which is raised to the script as an exception
    // rather than handed back as a tag number.
    if (tag == -1)
        RaiseKestromException("Tag: %s is not defined!", name.c_str());
    return tag;
}

// ---- Destruction -------------------------------------------------------------------------------

// OnDisable may destroy anything, this game object included, or remove
// components before its own: the walk holds the game object by instance ID,
// reads the list again after every call and goes on after the behaviour it
// called, wherever that now is.
void DisableAllBehaviours(int gameObjectID)
{
    for (size_t i = 0;;)
    {
        GameObject* gameObject = dynamic_pptr_cast<GameObject>(Object::IDToPointer(gameObjectID));
        // The count is read afresh on each pass, so components removed by an OnDisable cannot
        // leave the index past the end.
        if (gameObject == nullptr || i >= size_t(gameObject->GetComponentCount()))
            return;
        Behaviour* behaviour =
            Object::IsDerivedFromClassID(gameObject->GetComponentClassIDAtIndex(int(i)), ClassID(Behaviour))
                ? static_cast<Behaviour*>(gameObject->GetComponentPtrAtIndex(int(i)))
                : nullptr;
        if (behaviour == nullptr)
        {
            ++i;
            continue;
        }
        // The ID is taken before the call, because OnDisable may destroy the behaviour and its
        // pointer could not be read afterwards.
        const int behaviourID = behaviour->GetInstanceID();
        behaviour->SetEnabled(false);
        if (!IsStillAlive(gameObjectID, gameObject))
            return;
        // For example, if the behaviour at index 3 removes the component at index 1, it now stands
        // at 2 and the walk goes on at 3. A plain increment to 4 would skip one.
        i = gameObject->IndexAfterCall(behaviourID, i);
    }
}

// Off the main thread and during the engine's walks the binding layer
// refuses destruction before it gets here (EngineEntryGate.h).
void DestroyObjectFromScripting(Object* object, float delay)
{
    if (!IsWorldPlaying())
    {
        ErrorString("Destroy may not be called from edit mode! Use DestroyImmediate instead.\nAlso think twice if "
                    "you really want to destroy something in edit mode. Since this will destroy objects "
                    "permanently.");
        return;
    }
    if (object == nullptr)
        return;
    // Disabled at once, it does nothing more this frame. The OnDisable calls
    // may destroy the object itself: it is found again before it is queued.
    const int instanceID = object->GetInstanceID();
    // With a positive delay nothing is disabled here, so the object keeps running until its time
    // comes. A negative delay is treated like zero when disabling.
    if (delay <= 0.0f)
    {
        if (object->IsDerivedFrom(ClassID(Behaviour)))
            static_cast<Behaviour*>(object)->SetEnabled(false);
        else if (object->IsDerivedFrom(ClassID(GameObject)))
        {
            // The children are listed before any OnDisable runs, since those calls may reparent or
            // destroy them. IDs are kept, not pointers: DisableAllBehaviours simply returns for a
            // child that is gone.
            std::vector<int> children = ChildGameObjectIDs(static_cast<GameObject&>(*object));
            DisableAllBehaviours(instanceID);
            for (int childID : children)
                DisableAllBehaviours(childID);
        }
    }
    if (Object* alive = Object::IDToPointer(instanceID))
        DestroyObjectDelayed(alive, delay);
}

void DestroyObjectImmediateFromScripting(Object* object)
{
    DestroyObjectHighLevel(object, false);
}

// ---- ScriptableObjects made with new ---------------------------------------------------------

MonoScript* FindScriptForCreateInstance(MonoClass* klass)
{
    // The tests run from the general to the specific, each logging its own reason: no class, no
    // script for it, a script of the wrong kind, a script without a loaded class. A script that is
    // returned has passed all four.
    if (klass == nullptr)
    {
        ErrorString("Instance couldn't be created because type was null.");
        return nullptr;
    }
    MonoManager* manager = GetMonoManagerPtr();
    MonoScript* script = manager != nullptr ? manager->FindScriptByClass(klass) : nullptr;
    const char* name = mono_class_get_name(klass);
    if (script == nullptr)
    {
        ErrorString(FormatString("Instance of %s couldn't be created because there is no script with that name.",
                                 name));
        return nullptr;
    }
    if (!IsScriptableObjectType(script->GetScriptType()))
    {
        ErrorString(FormatString(
            "Instance of %s couldn't be created. The the script class needs to derive from ScriptableObject.", name));
        return nullptr;
    }
    if (script->GetClass() == nullptr)
    {
        ErrorString(FormatString("Instance of %s couldn't be created. All script needs to successfully compile first!",
                                 name));
        return nullptr;
    }
    return script;
}

void CreateScriptableObjectFromManaged(MonoObject* instance)
{
    // The engine binds its own instances before their constructors run.
    if (instance == nullptr || GetWrapperInstanceID(instance) != 0)
        return;
    if (!MayChangeWorld("KestromEngine.ScriptableObject::.ctor"))
        return;
    MonoClass* klass = mono_object_get_class(instance);
    std::string nameSpace = mono_class_get_namespace(klass);
    const char* name = mono_class_get_name(klass);
    // For class Item in namespace Game this names Game.Item and new Item; without a namespace the
    // dot is dropped too. The warning comes before the script lookup, so it appears even when that
    // lookup fails.
    WarningString(FormatString("%s%s%s must be instantiated using the ScriptableObject.CreateInstance method instead "
                               "of new %s.",
                               nameSpace.c_str(), nameSpace.empty() ? "" : ".", name, name));
    MonoScript* script = FindScriptForCreateInstance(klass);
    if (script == nullptr)
        return;
    MonoBehaviour* behaviour =
        static_cast<MonoBehaviour*>(Object::Produce(ClassID(MonoBehaviour), 0, nullptr, CreateNormal));
    if (behaviour == nullptr)
        return;
    // The instance being constructed is passed along so that the new native object is bound to it.
    // This comes before the resets and the awake call, which work on a behaviour that already has
    // its script.
    behaviour->SetScript(PPtr<MonoScript>(script), instance);
    behaviour->Reset();
    behaviour->SmartReset();
    behaviour->AwakeFromLoad(kAwakeFromCopy);
}

// The caller makes sure that each object fits elementClass, as nothing is checked here. An empty
// list gives an array of length 0.
MonoArray* CreateObjectArray(MonoClass* elementClass, const std::vector<MonoObject*>& objects)
{
    MonoArray* array = mono_array_new(mono_domain_get(), elementClass, objects.size());
    for (size_t i = 0; i < objects.size(); ++i)
        mono_array_setref(array, i, objects[i]);
    return array;
}
