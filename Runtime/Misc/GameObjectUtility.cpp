/*
 * Adds, removes, destroys, creates and finds components and game objects under shared rules on
 * which class requires which and which may occur more than once. AddComponent adds requirements
 * first, by recursion, and then produces, attaches and wakes the component. DestroyObjectHighLevel
 * splits into a path for single components, which checks dependants, and one for whole
 * hierarchies, which notifies before it frees. Many steps run scripts that may destroy the objects
 * in hand, so instance IDs are kept and IsStillAlive is asked before a reference is used again.
 * Managed types are reached through one services pointer, which may be null.
 */
#include "Runtime/Misc/GameObjectUtility.h"

#include "Runtime/BaseClasses/Behaviour.h"
#include "Runtime/BaseClasses/ClassRegistry.h"
#include "Runtime/BaseClasses/PostponedDestruction.h"
#include "Runtime/BaseClasses/Tags.h"
#include "Runtime/Graphics/Transform.h"
#include "Runtime/Utilities/LogAssert.h"

#include <algorithm>
#include <cstdarg>
#include <map>
#include <set>
#include <strings.h>

// An error about an object that is known to exist, with it as the context.
#define ErrorStringForObject(message, object)                                                                \
    LogAssertMessageString((message), 0, __FILE__, __LINE__, kLogModeError, (object).GetInstanceID())

namespace
{

// ---- Tables ---------------------------------------------------------------------------------------

struct RequirementRow
{
    // Names are stored instead of class IDs because the IDs are looked up in the class registry at
    // run time.
    const char* className;
    const char* requiredClassName;
};

// A component of the first class, or of any class derived from it, requires
// one of the second. Rows naming classes the registry does not hold add nothing.
const RequirementRow kRequirementRows[] = {
    {"Renderer", "Transform"},
    {"MeshFilter", "Transform"},
    {"ParticleAnimator", "Transform"},
    {"EllipsoidParticleEmitter", "Transform"},
    {"WorldParticleCollider", "Transform"},
    {"Camera", "Transform"},
    {"Light", "Transform"},
    {"Rigidbody", "Transform"},
    {"GUIElement", "Transform"},
    {"AudioSource", "Transform"},
    {"AudioListener", "Transform"},
    {"AudioReverbZone", "Transform"},
    {"AudioLowPassFilter", "AudioBehaviour"},
    {"AudioEchoFilter", "AudioBehaviour"},
    {"AudioDistortionFilter", "AudioBehaviour"},
    {"AudioReverbFilter", "AudioBehaviour"},
    {"AudioHighPassFilter", "AudioBehaviour"},
    {"AudioChorusFilter", "AudioBehaviour"},
    {"TextMesh", "Transform"},
    {"Collider", "Transform"},
    {"Joint", "Rigidbody"},
    {"ConstantForce", "Rigidbody"},
    {"FlareLayer", "Camera"},
    {"GUILayer", "Camera"},
    {"Halo", "Transform"},
};

// Unlike the requirement rows, these names are not spread to derived classes: a class derived from
// one of them must be listed itself to be allowed more than once.
const char* const kAllowMultipleClassNames[] = {
    "HingeJoint",  "FixedJoint", "CharacterJoint", "ConfigurableJoint",
    "AudioSource", "Skybox",     "MonoBehaviour",  "NetworkView",
};

struct ComponentRuleTables
{
    // Keyed by the exact class ID, with each list sorted and free of duplicates; the binary search
    // in AddDependantsOfKind depends on that order.
    std::map<int, std::vector<int>> requirements;
    std::set<int> allowMultiple;
};

void InsertSortedUnique(std::vector<int>& list, int value)
{
    // lower_bound gives the first element not less than the value, which is both the place to
    // insert and the one place a duplicate can be: 4 put into 2, 7 gives 2, 4, 7, and a second 4
    // changes nothing.
    std::vector<int>::iterator position = std::lower_bound(list.begin(), list.end(), value);
    if (position == list.end() || *position != value)
        list.insert(position, value);
}

void BuildRuleTables(ComponentRuleTables& tables)
{
    // Rows are spread over the derived classes here, so that a later lookup by exact class ID is
    // enough. Requirements of requirements are not followed: Joint gets Rigidbody, while the
    // Transform that Rigidbody needs comes in through the recursion of AddComponent.
    for (const RequirementRow& row : kRequirementRows)
    {
        int classID = Object::StringToClassID(row.className);
        int requiredClassID = Object::StringToClassID(row.requiredClassName);
        if (classID == -1 || requiredClassID == -1)
            continue;
        // Two rows can reach the same derived class, so the lists are merged by insertion and not
        // assigned.
        std::vector<int> derived;
        Object::FindAllDerivedClasses(classID, derived, false);
        for (int derivedClassID : derived)
            InsertSortedUnique(tables.requirements[derivedClassID], requiredClassID);
    }
    for (const char* name : kAllowMultipleClassNames)
    {
        int classID = Object::StringToClassID(name);
        if (classID != -1)
            tables.allowMultiple.insert(classID);
    }
}

// Built on the first query once the class registry exists, then kept
// unchanged until the process ends. Before the registry is built there are
// no tables (and none are kept), so an early caller cannot leave the rules
// empty for good.
ComponentRuleTables* GetRuleTables()
{
    static ComponentRuleTables* s_Tables = nullptr;
    if (s_Tables == nullptr && Object::ClassIDToRTTI(ClassID(Component)) != nullptr)
    {
        s_Tables = new ComponentRuleTables();
        BuildRuleTables(*s_Tables);
    }
    return s_Tables;
}

// ---- Small helpers ------------------------------------------------------------------------------

ScriptComponentServices* s_ScriptComponentServices = nullptr;

void SetError(std::string* error, const std::string& message)
{
    // Callers that do not want the reason pass null.
    if (error != nullptr)
        *error = message;
}

bool IsScriptComponent(const Object& object)
{
    return object.IsDerivedFrom(ClassID(MonoBehaviour));
}

bool IsAbstractClass(int classID)
{
    const ClassRegistration* record = Object::ClassIDToRTTI(classID);
    // An ID without a registration counts as not abstract, so this test alone does not prove that
    // the class can be produced.
    return record != nullptr && record->isAbstract;
}

const char* ClassName(int classID)
{
    return Object::ClassIDToString(classID).c_str();
}

std::string JoinTexts(const std::vector<std::string>& texts, const char* separator)
{
    std::string joined;
    for (size_t index = 0; index < texts.size(); ++index)
    {
        // The separator goes before each text but the first: "a", "b", "c" with ", " give "a, b,
        // c", and an empty list gives an empty string.
        if (index != 0)
            joined += separator;
        joined += texts[index];
    }
    return joined;
}

Object* GetBehaviourScript(Component& behaviour)
{
    // Without services a script component has no known script, and the callers treat it like one
    // whose script is missing.
    return s_ScriptComponentServices != nullptr ? s_ScriptComponentServices->GetBehaviourScript(behaviour)
                                                : nullptr;
}

// A script component's managed class is its script's class.
ScriptingClass* GetBehaviourScriptClass(Component& behaviour)
{
    Object* script = GetBehaviourScript(behaviour);
    // A non-null script can only have come from the services, so the pointer needs no second test
    // here.
    return script != nullptr ? s_ScriptComponentServices->GetScriptClass(*script) : nullptr;
}

bool GameObjectHasComponentMatching(GameObject& gameObject, ScriptingClass* managedClass)
{
    for (int index = 0; index < gameObject.GetComponentCount(); ++index)
    {
        Component* component = gameObject.GetComponentPtrAtIndex(index);
        // The match accepts subclasses, so a component derived from the wanted class already meets
        // a requirement for it.
        if (component != nullptr && ComponentMatchesManagedClass(*component, managedClass))
            return true;
    }
    return false;
}

// ---- Adding -----------------------------------------------------------------------------------------

std::string AbstractRequirementMessage(int requiredClassID, GameObject& gameObject)
{
    // Lists the concrete classes that would do, since an abstract one cannot be added: two
    // candidates A and B read as "'A' or 'B'".
    std::vector<int> concrete;
    Object::FindAllDerivedClasses(requiredClassID, concrete, true);
    std::vector<std::string> quoted;
    for (int classID : concrete)
        quoted.push_back(std::string("'") + ClassName(classID) + "'");
    return FormatString(
        "Adding component failed. Add required component of type %s to the game object '%s' first.",
        JoinTexts(quoted, " or ").c_str(), gameObject.GetName());
}

// Adds one required component (with its own requirements); the reason of a failure goes to localError.
bool AddRequiredComponent(GameObject& gameObject, int classID, Object* script, std::string& localError)
{
    // There may be several concrete classes to choose from, so none is picked for the user; the
    // message names the candidates and the add fails.
    if (IsAbstractClass(classID))
    {
        localError = AbstractRequirementMessage(classID, gameObject);
        return false;
    }
    // This call closes the recursion: for a FlareLayer on an empty game object it adds Camera, and
    // that call in turn adds Transform before the Camera itself.
    return AddComponent(gameObject, classID, script, &localError) != nullptr;
}

bool AddComponentsRequiredByClass(GameObject& gameObject, int classID)
{
    const int gameObjectID = gameObject.GetInstanceID();
    // The list is a reference into the rule tables, or to a static empty list. Neither changes
    // after it is built, so the nested adds in the loop cannot disturb the walk.
    for (int requiredClassID : FindRequiredComponentsForComponent(classID))
    {
        // Counts derived classes too, so an existing component of a subclass satisfies the
        // requirement and no second one is added.
        if (gameObject.CountDerivedComponents(requiredClassID) > 0)
            continue;
        std::string localError;
        if (!AddRequiredComponent(gameObject, requiredClassID, nullptr, localError))
        {
            // The reason is logged here because just success or failure goes back to the caller.
            // The saved ID gives the context, as the game object itself may be gone.
            LogAssertMessageString(localError, 0, __FILE__, __LINE__, kLogModeError, gameObjectID);
            return false;
        }
        // The next turn reads the game object again, and waking the component just added may have
        // run a script that destroyed it.
        if (!IsStillAlive(gameObjectID, &gameObject))
            return false;
    }
    return true;
}

bool CheckScriptCanBeAdded(Object* script, std::string* error)
{
    ScriptComponentServices* services = s_ScriptComponentServices;
    // Has to succeed before AddComponentsRequiredByScript runs, which uses the services and the
    // script without testing either.
    if (script == nullptr || services == nullptr)
    {
        SetError(error, "Can't add script behaviour because the script couldn't be found.");
        return false;
    }
    const char* name = script->GetName();
    int kind = services->GetScriptKind(*script);
    if (kind == kScriptClassNotFound)
    {
        SetError(error,
                 FormatString("Can't add script behaviour %s. The scripts file name does not match the name "
                              "of the class defined in the script!",
                              name));
        return false;
    }
    if (kind != kScriptIsBehaviour)
    {
        // Asked ahead of the other kinds, so an editor script gets this message even when it has
        // also not compiled or is abstract.
        if (services->IsEditorScript(*script))
            SetError(error,
                     FormatString("Can't add script behaviour %s because it is an editor script. To attach a "
                                  "script it needs to be outside the 'Editor' folder.",
                                  name));
        else if (kind == kScriptNotCompiled)
            SetError(
                error,
                FormatString("Script %s has not finished compilation yet. Please wait until compilation of "
                             "the script has finished and try again.",
                             name));
        else if (kind == kScriptIsAbstractOrInterface)
        {
            ScriptingClass* scriptClass = services->GetScriptClass(*script);
            // The class may be unknown even for this kind; the text then falls back to the one for
            // abstract classes.
            bool isInterface = scriptClass != nullptr &&
                               (services->GetClassAttributes(scriptClass) & kScriptingClassInterface) != 0;
            SetError(error,
                     FormatString(isInterface
                                      ? "Can't add script behaviour %s. The script can't be an interface!"
                                      : "Can't add script behaviour %s. The script class can't be abstract!",
                                  name));
        }
        else
            SetError(
                error,
                FormatString("Can't add script behaviour %s. The script needs to derive from MonoBehaviour!",
                             name));
        return false;
    }
    ScriptingClass* scriptClass = services->GetScriptClass(*script);
    // The kind alone does not guarantee a class, and both the generic test below and the later
    // search for required types need one.
    if (scriptClass == nullptr)
    {
        SetError(error, FormatString(
                            "Can't add script behaviour '%s'. The script needs to derive from MonoBehaviour!",
                            name));
        return false;
    }
    if (services->IsGenericClass(scriptClass))
    {
        SetError(
            error,
            FormatString("Can't add script behaviour '%s'. Generic MonoBehaviours are not supported.", name));
        return false;
    }
    return true;
}

// The engine component class a managed type stands for, when it is one.
bool EngineComponentClassOfType(ScriptingClass* type, int& outClassID)
{
    ScriptComponentServices* services = s_ScriptComponentServices;
    // The namespace is compared without regard to case, and the type has to sit directly in it: a
    // nested namespace does not match.
    if (strcasecmp(services->GetClassNamespace(type).c_str(), "KestromEngine") != 0)
        return false;
    int classID = Object::StringToClassID(services->GetClassName(type));
    // A type that shares the engine's namespace but names no component is refused here, and the
    // caller then looks for a script of that class.
    if (classID == -1 || !Object::IsDerivedFromClassID(classID, ClassID(Component)))
        return false;
    // Written on success alone; AddComponentsRequiredByScript relies on its preset MonoBehaviour
    // ID surviving a false result.
    outClassID = classID;
    return true;
}

// Failures are logged and the next type is tried: the script itself is still
// added. A required script's Awake may destroy the game object, which ends the walk.
void AddComponentsRequiredByScript(GameObject& gameObject, Object& script)
{
    ScriptComponentServices* services = s_ScriptComponentServices;
    std::vector<ScriptingClass*> types;
    if (!services->GetRequiredComponentTypes(services->GetScriptClass(script), types))
        return;
    const int gameObjectID = gameObject.GetInstanceID();
    for (ScriptingClass* type : types)
    {
        // Tested at the top of the turn, so it covers whatever the previous turn's add has run,
        // before the game object is searched again.
        if (!IsStillAlive(gameObjectID, &gameObject))
            return;
        // Matching types are skipped, so a requirement met by a component from the class rules or
        // an earlier turn is not added twice.
        if (type == nullptr || GameObjectHasComponentMatching(gameObject, type))
            continue;
        // The preset stands for a script type. An engine component replaces the ID and needs no
        // script, while any other type keeps it and must resolve to a script or is passed over.
        int classID = ClassID(MonoBehaviour);
        Object* requiredScript = nullptr;
        if (!EngineComponentClassOfType(type, classID))
        {
            requiredScript = services->FindScriptByClass(type);
            if (requiredScript == nullptr)
                continue;
        }
        std::string localError;
        if (!AddRequiredComponent(gameObject, classID, requiredScript, localError))
            LogAssertMessageString(localError, 0, __FILE__, __LINE__, kLogModeError, gameObjectID);
    }
}

Component* ProduceComponent(int classID)
{
    Object* produced = Object::Produce(classID, 0, nullptr, CreateNormal);
    Component* component = dynamic_pptr_cast<Component>(produced);
    // Something was produced, but it is not a component; it is destroyed here because the null
    // result leaves the caller no way to reach it.
    if (component == nullptr && produced != nullptr)
        DestroySingleObject(produced);
    return component;
}

// Attaches and wakes a produced component. Waking, the script's binding and
// its reset run scripts, which may destroy the component (or its game
// object): then it is not touched again and null is returned.
Component* AttachProducedComponent(GameObject& gameObject, Component& component, Object* script)
{
    // The ID is taken while the component surely exists. A pointer to a destroyed object cannot be
    // asked whether it is alive, so the checks below go by this ID.
    const int componentID = component.GetInstanceID();
    component.Reset();
    gameObject.AddComponentInternal(&component);
    if (!IsStillAlive(componentID, &component))
        return nullptr;
    if (script != nullptr)
    {
        {
            // What the script's constructor destroys goes once its instance is built.
            DestructionFlushPoint constructorsDestroyAfter;
            s_ScriptComponentServices->SetBehaviourScript(component, script);
        }
        // The scope above has closed by now, so whatever was put off until the flush point is
        // already gone when this asks.
        if (!IsStillAlive(componentID, &component))
            return nullptr;
    }
    // Resets again now that a script may be bound, and before the wake-up, so that AwakeFromLoad
    // starts from the defaults.
    component.Reset();
    component.SmartReset();
    if (!IsStillAlive(componentID, &component))
        return nullptr;
    component.AwakeFromLoad(kAwakeFromCopy);
    // Waking is the last step that can destroy the component, so the pointer is handed out after
    // one more check.
    return IsStillAlive(componentID, &component) ? &component : nullptr;
}

std::string DestroyedWhileAddedMessage(int classID, const std::string& gameObjectName)
{
    // Takes the name as a string saved earlier, because the game object may have been destroyed
    // along with the component.
    return FormatString("The component '%s' added to %s was destroyed by a script while it was being added.",
                        ClassName(classID), gameObjectName.c_str());
}

// ---- Destroying ------------------------------------------------------------------------------------

const char* const kDestroyedMultipleTimesMessage =
    "Destroying object multiple times. Don't use DestroyImmediate on the same object in OnDisable or "
    "OnDestroy.";

// The game object that owns the transform: it is destroyed with it. A bare
// transform, or one its game object does not list, has none.
GameObject* OwningGameObject(Transform& transform)
{
    GameObject* gameObject = transform.GetGameObject();
    return gameObject != nullptr && gameObject->ListsComponent(transform) ? gameObject : nullptr;
}

// Children that no game object of the hierarchy takes with it leave it,
// keeping their world pose, so none keeps a father that is freed.
void DetachChildrenNotDestroyedWith(GameObject& gameObject)
{
    Transform* transform = gameObject.QueryComponent<Transform>();
    if (transform != nullptr)
        transform->DetachChildrenWhere([](Transform& child) { return OwningGameObject(child) == nullptr; });
}

GameObject* GameObjectWithID(int instanceID)
{
    // The walks below take null to mean that the object has gone since its ID was stored, and
    // simply carry on with the next ID.
    return dynamic_pptr_cast<GameObject>(Object::IDToPointer(instanceID));
}

// The hierarchy walks below keep their pending game objects on an explicit
// stack of instance IDs: scripts build hierarchies as deep as they like, and
// every callback may destroy what the walk has not reached yet.

// A game object of the hierarchy is already being destroyed: a callback of
// that destruction is running, and destroying the hierarchy now would free
// it under the running call.
bool HierarchyIsBeingDestroyed(GameObject& gameObject)
{
    // This walk destroys nothing, and one hit settles the answer, so children are appended without
    // regard to their order.
    std::vector<int> pending(1, gameObject.GetInstanceID());
    while (!pending.empty())
    {
        GameObject* reached = GameObjectWithID(pending.back());
        pending.pop_back();
        if (reached == nullptr)
            continue;
        if (reached->IsDestroying())
            return true;
        std::vector<int> childIDs = ChildGameObjectIDs(*reached);
        pending.insert(pending.end(), childIDs.begin(), childIDs.end());
    }
    return false;
}

// Pushes the children so that the first child is taken next.
void PushChildrenInOrder(GameObject& gameObject, std::vector<int>& pending)
{
    std::vector<int> childIDs = ChildGameObjectIDs(gameObject);
    // The stack is taken from its end, so the IDs go in reversed: children A, B, C are pushed as
    // C, B, A and A is taken next.
    pending.insert(pending.end(), childIDs.rbegin(), childIDs.rend());
}

// Each game object before its children, children in order; a game object
// that destroyed itself in its callback takes its children with it.
void NotifyHierarchyWillBeDestroyed(GameObject& gameObject)
{
    std::vector<int> pending(1, gameObject.GetInstanceID());
    while (!pending.empty())
    {
        int instanceID = pending.back();
        pending.pop_back();
        GameObject* reached = GameObjectWithID(instanceID);
        if (reached == nullptr)
            continue;
        reached->WillDestroyGameObject();
        // The children are read after the callback, not before, so those it added or removed are
        // taken into account.
        if (IsStillAlive(instanceID, reached))
            PushChildrenInOrder(*reached, pending);
    }
}

// Its components in order, then itself: destruction notifications run callbacks too.
void DestroyGameObjectAndItsComponents(GameObject& gameObject)
{
    // The IDs are collected before anything is destroyed, because destroying components may change
    // the list being walked.
    std::vector<int> componentIDs;
    for (int index = 0; index < gameObject.GetComponentCount(); ++index)
    {
        Component* component = gameObject.GetComponentPtrAtIndex(index);
        if (component != nullptr)
            componentIDs.push_back(component->GetInstanceID());
    }
    int instanceID = gameObject.GetInstanceID();
    // Looked up afresh on each turn, since the callbacks of one component's destruction may have
    // destroyed a later one.
    for (int componentID : componentIDs)
        DestroySingleObject(Object::IDToPointer(componentID));
    // Destruction notifications run callbacks too.
    if (IsStillAlive(instanceID, &gameObject))
        DestroySingleObject(&gameObject);
}

// Children before their fathers, children in order. An entry is expanded
// when first reached (the children that stay are detached and the rest
// pushed above it) and destroyed when it is reached again.
void DestroyHierarchyChildrenFirst(GameObject& gameObject)
{
    // An entry is met twice. A root with children A and B is expanded first, then A is expanded
    // and destroyed, then B, and the root goes last, when it is met again.
    struct Pending
    {
        int instanceID;
        bool expanded;
    };
    std::vector<Pending> pending(1, Pending{gameObject.GetInstanceID(), false});
    std::vector<int> childIDs;
    while (!pending.empty())
    {
        Pending& top = pending.back();
        GameObject* reached = GameObjectWithID(top.instanceID);
        // An object destroyed in the meantime is just popped; one met for the second time has had
        // its children dealt with and can go.
        if (reached == nullptr || top.expanded)
        {
            pending.pop_back();
            if (reached != nullptr)
                DestroyGameObjectAndItsComponents(*reached);
            continue;
        }
        // The last use of top: the pushes below may move the vector's storage and leave the
        // reference dangling.
        top.expanded = true;
        DetachChildrenNotDestroyedWith(*reached);
        // Read after the detaching, and from the transform as it stands now, so children moved by
        // earlier callbacks are followed where they are.
        childIDs = ChildGameObjectIDs(*reached);
        for (std::vector<int>::reverse_iterator child = childIDs.rbegin(); child != childIDs.rend(); ++child)
            pending.push_back(Pending{*child, false});
    }
}

// A transform destroyed on its own (forced, or without a game object) must
// not leave its father and children pointing at freed memory.
void UnlinkTransformBeforeDestruction(Component& component)
{
    Transform* transform = dynamic_pptr_cast<Transform>(&component);
    if (transform == nullptr)
        return;
    // Both directions are cut, as the children point up to this transform and the father's list
    // points down to it.
    transform->DetachChildren();
    transform->RemoveFromParent();
}

void DestroyComponentHighLevel(Component& component, bool forceDestroy)
{
    // A script that destroys its own component again from a callback of the running destruction is
    // stopped here; a second pass would free it under that call.
    if (IsScriptComponent(component) && s_ScriptComponentServices != nullptr &&
        s_ScriptComponentServices->IsBehaviourBeingDestroyed(component))
    {
        ErrorString(kDestroyedMultipleTimesMessage);
        return;
    }
    GameObject* gameObject = component.GetGameObject();
    // Without a game object there are no dependants to ask, no active state to leave and no list
    // to be removed from, so notifying, unlinking and freeing are what remains.
    if (gameObject == nullptr)
    {
        int instanceID = component.GetInstanceID();
        component.WillDestroyComponent();
        if (!IsStillAlive(instanceID, &component))
            return;
        UnlinkTransformBeforeDestruction(component);
        DestroySingleObject(&component);
        return;
    }
    // The game object's own destruction is under way and takes its components with it, so a
    // separate removal would destroy this one twice.
    if (gameObject->IsDestroying())
    {
        ErrorString(kDestroyedMultipleTimesMessage);
        return;
    }
    // Forcing skips the rules altogether, so even a Transform or a component that others require
    // can be destroyed this way.
    if (!forceDestroy)
    {
        std::string error;
        if (!CanRemoveComponent(component, &error))
        {
            // A refusal without text means that the game object does not list the component; there
            // is then nothing to report.
            if (!error.empty())
                ErrorStringForObject(error, component);
            return;
        }
    }

    // Scripts run from both calls may destroy the component themselves; then it is not touched again.
    int instanceID = component.GetInstanceID();
    // Deactivation comes before the destroy notification, and is left out when the game object is
    // inactive.
    if (gameObject->IsActive())
    {
        component.Deactivate(kWillDestroySingleComponentDeactivate);
        if (!IsStillAlive(instanceID, &component))
            return;
    }
    component.WillDestroyComponent();
    if (!IsStillAlive(instanceID, &component))
        return;

    // Asked again instead of reusing the earlier pointer and an earlier index, because the
    // callbacks above may have changed the component list.
    gameObject = component.GetGameObject();
    int index = gameObject != nullptr ? gameObject->GetComponentIndex(&component) : -1;
    if (index == -1)
        ErrorString("Component Removing internal failure");
    else
        gameObject->RemoveComponentAtIndex(index);
    // Runs after the removal from the list and before the freeing, and also when the removal
    // failed, so the hierarchy keeps no link to the freed transform.
    UnlinkTransformBeforeDestruction(component);
    DestroySingleObject(&component);
}

} // namespace

// ---- Tables ----------------------------------------------------------------------------------------------

void SetScriptComponentServices(ScriptComponentServices* services)
{
    // The pointer is stored without taking ownership, so the services must outlive their use here.
    // Null is allowed and leaves script lookups without a result.
    s_ScriptComponentServices = services;
}

ScriptComponentServices* GetScriptComponentServices()
{
    return s_ScriptComponentServices;
}

const std::vector<int>& FindRequiredComponentsForComponent(int classID)
{
    // Static, so that the reference stays valid after the return; references into the tables do
    // too, since those are not changed once built.
    static const std::vector<int> s_NoRequirements;
    ComponentRuleTables* tables = GetRuleTables();
    if (tables == nullptr)
        return s_NoRequirements;
    std::map<int, std::vector<int>>::const_iterator found = tables->requirements.find(classID);
    return found != tables->requirements.end() ? found->second : s_NoRequirements;
}

bool DoesComponentAllowMultipleInclusion(int classID)
{
    ComponentRuleTables* tables = GetRuleTables();
    // Before the tables exist the answer is no, so a second component of the same class is refused
    // then.
    return tables != nullptr && tables->allowMultiple.count(classID) != 0;
}

// ---- Adding
// ------------------------------------------------------------------------------------------------

Component* AddComponent(GameObject& gameObject, int classID, Object* script, std::string* error)
{
    // Tested first, because everything below counts, requires or produces the class as a
    // component.
    if (!Object::IsDerivedFromClassID(classID, ClassID(Component)))
    {
        SetError(error, FormatString("Can't add component because '%s' is not derived from Component.",
                                     ClassName(classID)));
        return nullptr;
    }
    // A component of a sibling class does not count: a BoxCollider may join a SphereCollider.
    if (gameObject.CountDerivedComponents(classID) > 0 && !DoesComponentAllowMultipleInclusion(classID))
    {
        // The count covers the class and those derived from it. A base class is therefore refused
        // beside its subclass, while a subclass may still join a component of the base class.
        SetError(error,
                 FormatString("Can't add component '%s' to %s because such a component is already added to "
                              "the game object!",
                              ClassName(classID), gameObject.GetName()));
        return nullptr;
    }
    // Required components are woken as they are added, and their scripts may
    // destroy the game object.
    const int gameObjectID = gameObject.GetInstanceID();
    // Copied into a string, since the name is needed for the message after the game object may be
    // gone.
    const std::string gameObjectName = gameObject.GetName();
    // Components added from here on stay on the game object even when a later step fails; nothing
    // is rolled back.
    if (!AddComponentsRequiredByClass(gameObject, classID))
        return nullptr;

    // An exact comparison: the script argument counts for this one class and is ignored for
    // others.
    bool isScript = classID == ClassID(MonoBehaviour);
    if (isScript)
    {
        if (!CheckScriptCanBeAdded(script, error))
            return nullptr;
        // Runs after the class requirements, so a script's required types find those components in
        // place and do not add them again.
        AddComponentsRequiredByScript(gameObject, *script);
    }
    // One check covers both requirement steps above; the game object is not touched between them
    // and the attachment without it.
    if (!IsStillAlive(gameObjectID, &gameObject))
    {
        SetError(error, DestroyedWhileAddedMessage(classID, gameObjectName));
        return nullptr;
    }
    if (IsAbstractClass(classID))
    {
        SetError(error, FormatString(
                            "Cannot add component of type '%s' because it is abstract. Add component of type "
                            "that is derived from '%s' instead.",
                            ClassName(classID), ClassName(classID)));
        return nullptr;
    }
    // Produced only once the requirements are in place, so that the component finds them on its
    // game object when it is woken.
    Component* component = ProduceComponent(classID);
    if (component == nullptr)
    {
        SetError(error, FormatString("Can't add component because the component '%s' can't be produced.",
                                     ClassName(classID)));
        return nullptr;
    }

    // The component reference must not be used after this call, as a null result means that it no
    // longer exists.
    Component* attached = AttachProducedComponent(gameObject, *component, isScript ? script : nullptr);
    if (attached == nullptr)
        SetError(error, DestroyedWhileAddedMessage(classID, gameObjectName));
    return attached;
}

Component* AddComponentByName(GameObject& gameObject, const std::string& name, std::string* error)
{
    static const std::string kEnginePrefix = "KestromEngine.";
    // "KestromEngine.Light" becomes "Light". The prefix is compared with regard to case, and a
    // name without it is used whole.
    std::string className =
        name.compare(0, kEnginePrefix.size(), kEnginePrefix) == 0 ? name.substr(kEnginePrefix.size()) : name;

    int classID = Object::StringToClassID(className);
    // Engine components win over scripts of the same name. A class that exists but is no component
    // falls through to the script search.
    if (classID != -1 && Object::IsDerivedFromClassID(classID, ClassID(Component)))
        return AddComponent(gameObject, classID, nullptr, error);

    Object* script = s_ScriptComponentServices != nullptr
                         ? s_ScriptComponentServices->FindScriptByClassName(className)
                         : nullptr;
    if (script != nullptr)
        return AddComponent(gameObject, ClassID(MonoBehaviour), script, error);

    // Both lookups have failed; the text tells a name that no class has from one whose class
    // cannot be a component.
    if (classID == -1)
        SetError(error,
                 FormatString("Can't add component because class '%s' doesn't exist!", className.c_str()));
    else
        SetError(error, FormatString("Can't add component because '%s' is not derived from Component.",
                                     className.c_str()));
    return nullptr;
}

void AddComponents(GameObject& gameObject, const char* const* componentNames)
{
    const int gameObjectID = gameObject.GetInstanceID();
    // The array ends at its first null entry, and a null array counts as empty.
    for (const char* const* name = componentNames; name != nullptr && *name != nullptr; ++name)
    {
        std::string error;
        // A name that fails is logged and the walk goes on, so one bad name does not keep the rest
        // from being added.
        if (AddComponentByName(gameObject, *name, &error) == nullptr)
            LogAssertMessageString(error, 0, __FILE__, __LINE__, kLogModeError, gameObjectID);
        // A woken script may have destroyed the game object.
        if (!IsStillAlive(gameObjectID, &gameObject))
            return;
    }
}

Component* AddComponentAndLogFailure(GameObject& gameObject, int classID)
{
    // Taken beforehand for the log line, because a failed add may have destroyed the game object.
    const int gameObjectID = gameObject.GetInstanceID();
    std::string error;
    Component* component = AddComponent(gameObject, classID, nullptr, &error);
    if (component == nullptr)
        LogAssertMessageString(error, 0, __FILE__, __LINE__, kLogModeError, gameObjectID);
    return component;
}

// ---- Removing and destroying
// --------------------------------------------------------------------------------

namespace
{

ScriptingClass* ScriptClassOfKind(const GameObject::ComponentKind& kind)
{
    // The first component speaks for its kind, so the script class is looked up once however many
    // components the kind counts.
    if (kind.classID != ClassID(MonoBehaviour) || kind.first == nullptr)
        return nullptr;
    return GetBehaviourScriptClass(*kind.first);
}

// The components of the class, or for a script of the script class: another
// one stays behind for the dependants.
int CountComponentsOfKind(const std::vector<GameObject::ComponentKind>& kinds, int classID, ScriptingClass* scriptClass)
{
    int count = 0;
    for (const GameObject::ComponentKind& kind : kinds)
    {
        if (kind.classID != classID)
            continue;
        // Scripts share one class ID, so they have to agree on the script class as well. If that
        // class is unknown nothing is counted, and the caller goes on to look for dependants.
        if (classID != ClassID(MonoBehaviour) || (scriptClass != nullptr && ScriptClassOfKind(kind) == scriptClass))
            count += kind.count;
    }
    return count;
}

// One name for each component of the kind that requires the component's
// class or, for scripts, a type the component matches.
void AddDependantsOfKind(Component& component, const GameObject::ComponentKind& kind,
                         std::vector<std::string>& dependants)
{
    const std::vector<int>& required = FindRequiredComponentsForComponent(kind.classID);
    // Needs the sorted lists built by InsertSortedUnique. A kind with a count of 2 adds its name
    // twice, once for each component that would lose its requirement.
    if (std::binary_search(required.begin(), required.end(), component.GetClassIDVirtual()))
        dependants.insert(dependants.end(), kind.count, Object::ClassIDToString(kind.classID));
    ScriptingClass* kindClass = ScriptClassOfKind(kind);
    if (kindClass == nullptr)
        return;
    // A known script class implies that the services are set, so no test is needed.
    ScriptComponentServices* services = s_ScriptComponentServices;
    std::vector<ScriptingClass*> types;
    if (!services->GetRequiredComponentTypes(kindClass, types))
        return;
    for (ScriptingClass* type : types)
    {
        if (type != nullptr && ComponentMatchesManagedClass(component, type))
            dependants.insert(dependants.end(), kind.count, services->GetClassName(kindClass) + " (Script)");
    }
}

} // namespace

bool CanRemoveComponent(Component& component, std::string* error)
{
    GameObject* gameObject = component.GetGameObject();
    // The one refusal that leaves the error untouched; callers that want to tell it apart should
    // pass in an empty string.
    if (gameObject == nullptr || gameObject->GetComponentIndex(&component) == -1)
        return false;
    int classID = component.GetClassIDVirtual();
    // Refused before dependants are looked at, so a Transform cannot be removed even when nothing
    // requires it.
    if (classID == ClassID(Transform))
    {
        SetError(error,
                 "Can't destroy Transform component. If you want to destroy the game object please call "
                 "'Destroy' on the game object instead. Destroying the transform component is not allowed.");
        return false;
    }

    // Walked by kind, not one by one: destroying each of many alike
    // components costs the kinds on the game object, not their number.
    std::vector<GameObject::ComponentKind> kinds;
    gameObject->GetComponentKinds(kinds);
    ScriptingClass* scriptClass = IsScriptComponent(component) ? GetBehaviourScriptClass(component) : nullptr;
    // The component itself is in the count: 1 means it is the last of its kind, 2 or more that
    // another stays for the dependants.
    if (CountComponentsOfKind(kinds, classID, scriptClass) > 1)
    {
        SetError(error, std::string());
        return true;
    }
    std::vector<std::string> dependants;
    for (const GameObject::ComponentKind& kind : kinds)
        AddDependantsOfKind(component, kind, dependants);
    if (dependants.empty())
    {
        // Cleared on success as well, so that a string used for an earlier call does not keep its
        // old reason.
        SetError(error, std::string());
        return true;
    }
    // Removing a Camera from a game object that also has a FlareLayer and a GUILayer names both of
    // them, joined by a comma.
    SetError(error,
             FormatString("Can't remove %s because %s depends on it",
                          GetComponentDisplayName(component).c_str(), JoinTexts(dependants, ", ").c_str()));
    return false;
}

void DestroyObjectHighLevel(Object* object, bool forceDestroy)
{
    // Comes before the null test, so a forbidden call is reported even when it names no object.
    if (GetDisableImmediateDestruction())
    {
        LogAssertMessageString(
            "Destroying object immediately is not permitted during physics trigger and contact "
            "callbacks. You must use Destroy instead.",
            0, __FILE__, __LINE__, kLogModeError, object != nullptr ? object->GetInstanceID() : 0);
        return;
    }
    // A true result means that the destruction has been put off, so the object must be left as it
    // is here.
    if (object == nullptr || PostponeImmediateDestruction(object->GetInstanceID()))
        return;
    if (Component* component = dynamic_pptr_cast<Component>(object))
    {
        DestroyComponentHighLevel(*component, forceDestroy);
        return;
    }
    if (GameObject* gameObject = dynamic_pptr_cast<GameObject>(object))
    {
        // Looks at the whole hierarchy and not just its root: a child in the middle of its own
        // destruction is enough to refuse.
        if (HierarchyIsBeingDestroyed(*gameObject))
            ErrorString(kDestroyedMultipleTimesMessage);
        else
            DestroyGameObjectHierarchy(*gameObject);
        return;
    }
    // Objects that are neither components nor game objects have no dependants or hierarchy to look
    // after.
    DestroySingleObject(object);
}

void DestroyGameObjectHierarchy(GameObject& gameObject)
{
    int instanceID = gameObject.GetInstanceID();
    // Notifying is a pass of its own, fathers first, so the callbacks run before this function
    // starts freeing; the freeing pass then goes children first.
    NotifyHierarchyWillBeDestroyed(gameObject);
    // A callback may have destroyed an ancestor, and this hierarchy with it.
    if (!IsStillAlive(instanceID, &gameObject))
        return;
    Transform* transform = gameObject.QueryComponent<Transform>();
    // Only the root needs unlinking from outside, so that a father which stays does not keep a
    // freed child; the rest of the hierarchy goes with it.
    if (transform != nullptr)
        transform->RemoveFromParent();
    DestroyHierarchyChildrenFirst(gameObject);
}

// ---- Creating
// ------------------------------------------------------------------------------------------------

GameObject* CreateGameObject(const char* name, ...)
{
    // The arguments are gathered into the null-terminated array that AddComponents takes. The
    // caller must end them with a null of type const char*, as nothing else stops the reading.
    std::vector<const char*> componentNames;
    va_list arguments;
    va_start(arguments, name);
    for (const char* next = va_arg(arguments, const char*); next != nullptr;
         next = va_arg(arguments, const char*))
        componentNames.push_back(next);
    va_end(arguments);
    componentNames.push_back(nullptr);

    GameObject* gameObject =
        dynamic_pptr_cast<GameObject>(Object::Produce(ClassID(GameObject), 0, nullptr, CreateNormal));
    if (gameObject == nullptr)
    {
        ErrorString("Can't create a game object because the class 'GameObject' can't be produced.");
        return nullptr;
    }
    // The game object is reset, named, woken and activated before it gets its components, so they
    // join one that is already active.
    gameObject->Reset();
    gameObject->SetName(name);
    gameObject->AwakeFromLoad(kAwakeFromCopy);
    gameObject->Activate();
    // Taken before the components are added, since a woken script may free the object and leave
    // nothing to ask for its ID.
    const int instanceID = gameObject->GetInstanceID();
    AddComponents(*gameObject, componentNames.data());
    // Null when a woken script destroyed it.
    return IsStillAlive(instanceID, gameObject) ? gameObject : nullptr;
}

std::vector<int> ChildGameObjectIDs(GameObject& gameObject)
{
    // Direct children only, and as IDs, so that callers can run callbacks and still tell which of
    // them are left.
    std::vector<int> childIDs;
    Transform* transform = gameObject.QueryComponent<Transform>();
    if (transform == nullptr)
        return childIDs;
    for (int index = 0; index < transform->GetChildrenCount(); ++index)
    {
        Transform* child = transform->GetChild(index);
        GameObject* childObject = child != nullptr ? OwningGameObject(*child) : nullptr;
        // Children without an owning game object are left out; they are the ones that
        // DetachChildrenNotDestroyedWith releases.
        if (childObject != nullptr)
            childIDs.push_back(childObject->GetInstanceID());
    }
    return childIDs;
}

void ResetAndAwakeFromLoad(Object& object)
{
    object.Reset();
    object.SmartReset();
    // Waking comes last, on an object whose defaults are set, and nothing here touches the object
    // afterwards.
    object.AwakeFromLoad(kAwakeFromCreate);
}

// ---- Queries
// ----------------------------------------------------------------------------------------------------

void SendMessageToEveryActiveGameObject(const MessageIdentifier& message, MessageData& data)
{
    std::vector<Object*> gameObjects;
    Object::FindObjectsOfType(ClassID(GameObject), &gameObjects);
    // The active game objects are fixed before the first message is sent: those created by a
    // handler get none, and the set makes the order that of ascending instance IDs.
    std::set<int> activeIDs;
    for (Object* object : gameObjects)
    {
        if (static_cast<GameObject*>(object)->IsActive())
            activeIDs.insert(object->GetInstanceID());
    }
    for (int instanceID : activeIDs)
    {
        GameObject* gameObject = GameObjectWithID(instanceID);
        // Asked again, because a handler that ran earlier may have destroyed or deactivated this
        // game object.
        if (gameObject != nullptr && gameObject->IsActive())
            gameObject->SendMessageAny(message, data);
    }
}

void FindGameObjectsWithTag(UInt32 tag, std::vector<GameObject*>& outGameObjects)
{
    // Searches the manager's list of tagged nodes, so a game object outside that list is not found
    // whatever its tag. Results are appended, and what the vector held stays.
    List<GameObject>& tagged = GetGameObjectManager().m_TaggedNodes;
    for (List<GameObject>::iterator it = tagged.begin(); it != tagged.end(); ++it)
    {
        if ((*it)->GetTag() == tag)
            outGameObjects.push_back(it->GetData());
    }
}

GameObject* FindGameObjectWithTag(UInt32 tag)
{
    List<GameObject>& tagged = GetGameObjectManager().m_TaggedNodes;
    for (List<GameObject>::iterator it = tagged.begin(); it != tagged.end(); ++it)
    {
        // With several matches the first in list order is returned.
        if ((*it)->GetTag() == tag)
            return it->GetData();
    }
    return nullptr;
}

Behaviour* FindMainCamera()
{
    std::vector<GameObject*> tagged;
    FindGameObjectsWithTag(kMainCameraTag, tagged);
    for (GameObject* gameObject : tagged)
    {
        Behaviour* camera = dynamic_pptr_cast<Behaviour>(gameObject->QueryComponent(ClassID(Camera)));
        // A tagged game object whose camera is missing or disabled is passed over, so with a
        // disabled camera first and an enabled one second, the second is returned.
        if (camera != nullptr && camera->GetEnabled())
            return camera;
    }
    return nullptr;
}

Component* FindComponentByClassOrScript(GameObject& gameObject, int classID, Object* script)
{
    // For engine classes the script argument plays no part; for scripts the class ID says too
    // little, so the search below goes by managed class.
    if (classID != ClassID(MonoBehaviour))
        return gameObject.QueryComponent(classID);
    ScriptComponentServices* services = s_ScriptComponentServices;
    if (script == nullptr || services == nullptr)
        return nullptr;
    ScriptingClass* scriptClass = services->GetScriptClass(*script);
    if (scriptClass == nullptr)
        return nullptr;
    for (int index = 0; index < gameObject.GetComponentCount(); ++index)
    {
        if (!Object::IsDerivedFromClassID(gameObject.GetComponentClassIDAtIndex(index),
                                          ClassID(MonoBehaviour)))
            continue;
        Component* component = gameObject.GetComponentPtrAtIndex(index);
        // Goes by the class of the live instance and not that of the script, so a component
        // without an instance is passed over.
        ScriptingClass* instanceClass =
            component != nullptr ? services->GetBehaviourInstanceClass(*component) : nullptr;
        if (instanceClass != nullptr && services->IsSameOrSubclass(instanceClass, scriptClass))
            return component;
    }
    return nullptr;
}

bool ComponentMatchesManagedClass(Component& component, ScriptingClass* managedClass)
{
    ScriptComponentServices* services = s_ScriptComponentServices;
    if (services == nullptr || managedClass == nullptr)
        return false;
    // Scripts are represented by their script's class, engine components by the managed class
    // mapped to their class ID; the comparison below then treats both alike.
    ScriptingClass* componentClass = IsScriptComponent(component)
                                         ? GetBehaviourScriptClass(component)
                                         : services->ClassIDToManagedClass(component.GetClassIDVirtual());
    return componentClass != nullptr && services->IsSameOrSubclass(componentClass, managedClass);
}

std::string GetObjectDescription(Object* object)
{
    if (object == nullptr)
        return "null";
    std::string typeName;
    if (IsScriptComponent(*object))
    {
        // The cast rests on the test above: what derives from MonoBehaviour is a component.
        ScriptingClass* scriptClass = GetBehaviourScriptClass(*static_cast<Component*>(object));
        if (scriptClass != nullptr)
        {
            std::string nameSpace = s_ScriptComponentServices->GetClassNamespace(scriptClass);
            std::string className = s_ScriptComponentServices->GetClassName(scriptClass);
            // A class Door in the namespace Game becomes "Game.Door", and without a namespace just
            // "Door"; an object named Front then reads as "Front (Game.Door)".
            typeName = nameSpace.empty() ? className : nameSpace + "." + className;
        }
    }
    else
    {
        typeName = "KestromEngine." + object->GetClassName();
    }
    return FormatString("%s (%s)", object->GetName(), typeName.c_str());
}

std::string GetComponentDisplayName(Component& component)
{
    Object* script = IsScriptComponent(component) ? GetBehaviourScript(component) : nullptr;
    // A component of the script Door is shown as "Door (Script)", the same suffix that
    // AddDependantsOfKind uses; without a known script the plain class name has to do.
    if (script != nullptr)
        return std::string(script->GetName()) + " (Script)";
    return component.GetClassName();
}

Behaviour* CastToMonoBehaviour(Object* object)
{
    // Null goes in and comes out as null, and the type is tested before the static cast, so an
    // object of another class gives null too.
    return object != nullptr && IsScriptComponent(*object) ? static_cast<Behaviour*>(object) : nullptr;
}
