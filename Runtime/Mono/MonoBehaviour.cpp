/*
 * Ties a native component to an instance of a managed Mono class and drives that instance's life.
 * Setting or loading a script builds the instance and borrows the script's method tables; the
 * component then registers with the update, render and GUI lists according to which method slots
 * are filled. Script callbacks go through a slot lookup and an invoker that logs managed
 * exceptions. Since a callback may destroy the component, methods keep the managed instance in a
 * local and test it with IsAlive before touching members again. Awake and Start are guarded by
 * flags, so the queued, immediate and update-driven paths can overlap.
 */
#include "Runtime/Mono/MonoBehaviour.h"

#include <mono/metadata/appdomain.h>
#include <mono/metadata/object.h>

#include "Runtime/BaseClasses/BehaviourManager.h"
#include "Runtime/BaseClasses/DeferredScriptConstruction.h"
#include "Runtime/BaseClasses/DelayedCallManager.h"
#include "Runtime/BaseClasses/EngineWalk.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/BaseClasses/MessageHandler.h"
#include "Runtime/BaseClasses/ObjectSerialize.h"
#include "Runtime/Misc/GUIManager.h"
#include "Runtime/Mono/MonoFieldTransfer.h"
#include "Runtime/Mono/ScriptUpdateBatch.h"
#include "Runtime/Mono/StaticConstructorWatch.h"
#include "Runtime/Scripting/ManagedException.h"
#include "Runtime/Scripting/ScriptingInvocation.h"
#include "Runtime/Scripting/ScriptingUtility.h"
#include "Runtime/Threads/Thread.h"
#include "Runtime/Utilities/LogAssert.h"

namespace
{

// Awake runs in the first delayed-call pass of any kind, before the Start
// calls and coroutine steps queued in the same frame.
const float kAwakeDelay = -1000.0f;
const float kStartDelay = -10.0f;
const int kFirstPassOfAnyKind = DelayedCallManager::kRunFixedStep | DelayedCallManager::kRunAfterScripts |
                                DelayedCallManager::kRunStartOfFrame;

// Null until SetScriptRenderCallbacks installs a table, so each use here tests it first. Without a
// table, render methods of a script are simply not registered.
const ScriptRenderCallbacks* s_RenderCallbacks = nullptr;

// The script reference is never remapped to a copy (0x2).
const TransferMetaFlags kScriptReferenceFlags = 0x22;

void WarnAbout(const std::string& message, const Object& behaviour)
{
    LogAssertMessageString(message, 0, __FILE__, __LINE__, kLogScriptingWarning, behaviour.GetInstanceID());
}

// The warning a component gives, when playing, for a script it cannot instantiate.
std::string DescribeUnusableScript(const MonoScript& script)
{
    // A type outside these four cases gives an empty string. A null script never gets here,
    // because RebuildMonoInstance picks kMissingScript for it.
    switch (script.GetScriptType())
    {
    case kScriptTypeClassNotFound:
        return FormatString("The class defined in script file named '%s' does not match the file name!",
                            script.GetName());
    case kScriptTypeNotDerived:
        return "The class defined in the script is not derived from MonoBehaviour or ScriptableObject!";
    case kScriptTypeClassIsAbstract:
        return FormatString("The class in script file named '%s' is abstract. Change script to be not abstract!",
                            script.GetScriptClassName().c_str());
    case kScriptTypeNotInitialized:
        return FormatString("The class in script file named '%s' is not yet initialized!",
                            script.GetScriptClassName().c_str());
    default:
        return std::string();
    }
}

const char* const kMissingScript = "The referenced script on this Behaviour is missing!";

// Does nothing when there is no delayed call manager. The zero repeat rate and null user data
// matter to RemoveFromManager, which cancels DelayedStart by callback.
void QueueFirstPassCall(DelayedCall* call, Object& behaviour, float delay)
{
    if (DelayedCallManager* manager = GetDelayedCallManagerPtr())
        manager->CallDelayed(call, PPtr<Object>(&behaviour), delay, nullptr, 0.0f, nullptr,
                             kFirstPassOfAnyKind);
}

} // namespace

// ---- Life -------------------------------------------------------------------------------------

MonoBehaviour::MonoBehaviour(BaseAllocator* allocator, ObjectCreationMode mode)
    : Behaviour(allocator, mode), m_GUIState(nullptr), m_Class(nullptr), m_Methods(nullptr), m_DirectCallSlots(nullptr),
      m_MethodMap(nullptr), m_ScriptMessages(nullptr), m_UpdateNode(this), m_FixedUpdateNode(this), m_LateUpdateNode(this), m_GUINode(this),
      m_RenderObjectNode(this), m_ScriptType(kScriptTypeNotInitialized), m_AwakeCalled(false),
      m_StartCalled(false), m_GUIPassFlag(true), m_DestroyNotified(false)
{
}

// The nodes are members of this object, so they have to leave their lists before its memory goes
// away. The method tables are not freed here, because they belong to the MonoScript.
MonoBehaviour::~MonoBehaviour()
{
    // Records waiting on a coroutine or an operation must not keep a freed owner.
    StopAllCoroutines();
    LockObjectCreation();
    ReleaseMonoInstance();
    UnlockObjectCreation();
    FreeGUIState();
    UnlinkAllNodes();
}

template <class TransferFunction>
void MonoBehaviour::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    // A read or remapped script becomes the component's script first, so the
    // fields below land in the instance of that script.
    PPtr<MonoScript> script = m_Script;
    transfer.Transfer(script, "m_Script", kScriptReferenceFlags);
    if constexpr (TransferFunction::IsReading())
        SetScript(script);
    else if constexpr (TransferFunction::IsRemapPPtrTransfer())
    {
        // A remap pass may visit references without changing them. The script is replaced only
        // when the pass writes its results back, and SetScript then ignores a reference that came
        // back the same.
        if (transfer.IsWritingBack())
            SetScript(script);
    }
    transfer.Transfer(m_Name, "m_Name", kHiddenMask);
    TransferScriptInstanceFields(GetInstance(), m_Class, transfer);
}

IMPLEMENT_OBJECT_SERIALIZE(MonoBehaviour)

const char* MonoBehaviour::GetName() const
{
    // The game object's name wins when there is one. m_Name serves a script object that stands
    // alone, and SetName follows the same split.
    return GetGameObject() != nullptr ? GetGameObject()->GetName() : m_Name.c_str();
}

void MonoBehaviour::SetName(const char* name)
{
    if (GetGameObject() != nullptr)
        GetGameObject()->SetName(name);
    else
        m_Name = name;
}

// ---- Script and instance ----------------------------------------------------------------------

void MonoBehaviour::SetScript(const PPtr<MonoScript>& script, MonoObject* instance)
{
    // An unchanged reference keeps the existing instance and its field values. This is also where
    // a default, empty reference ends up, hence the missing script warning while playing.
    if (script == m_Script)
    {
        if (IsWorldPlaying() && script.GetInstanceID() == 0)
            WarnAbout(kMissingScript, *this);
        return;
    }
    // Set before the rebuild, which resolves the script through m_Script, and before AddToManager,
    // which reads the execution order from it.
    m_Script = script;
    bool wasAdded = IsAddedToManager();
    // Removal has to come before the rebuild: RemoveFromManager uses the old instance and its
    // slots to send OnDisable and to drop the image filter. Adding again afterwards registers the
    // slots of the new script.
    if (wasAdded)
        RemoveFromManager();
    RebuildMonoInstance(instance);
    if (wasAdded)
        AddToManager();
}

void MonoBehaviour::RebuildMonoInstance(MonoObject* instance)
{
    // Declared first so that its destructor runs last, on whichever return is taken, and compares
    // the old map with the final one. If the map goes from A to null and back to A during the
    // rebuild, the game object is not told anything.
    MethodMapChange change(*this);
    ReleaseMonoInstance();
    // A read on the loading thread resolves the script there.
    MonoScript* script = dynamic_pptr_cast<MonoScript>(InstanceIDToObjectThreadSafe(m_Script.GetInstanceID()));
    int type = script != nullptr ? script->GetScriptType() : kScriptTypeNotInitialized;
    // While playing, an unusable script is reported, and its type is kept so that later checks can
    // see why there is no instance. Outside play the same case ends quietly a few lines below.
    if (IsWorldPlaying() && !IsInstantiableScriptType(type))
    {
        WarnAbout(script != nullptr ? DescribeUnusableScript(*script) : kMissingScript, *this);
        m_ScriptType = type;
        return;
    }
    m_ScriptType = type;
    if (!IsInstantiableScriptType(type))
        return;

    m_Class = script->GetClass();
    if (instance != nullptr)
    {
        // An instance handed in by the caller is only bound. No constructor is run on it here.
        BindWrapper(instance, this);
    }
    else
    {
        // Returning here leaves m_Class set but no instance and no method tables. AwakeFromLoad
        // starts the rebuild again when it finds a script reference without an instance.
        if (!MayRunConstructorOf(m_Class))
            return;
        MonoObject* created = mono_object_new(mono_domain_get(), m_Class);
        if (created == nullptr)
            return;
        // Bound before any constructor runs, because ConstructDeferredInstance later finds the
        // object through GetInstance.
        BindWrapper(created, this);
        // Three outcomes: construction is deferred and the tables below are bound already; the
        // constructor runs now; or it could not be run, and the half-made instance is released.
        // The release also sets the script type back to not initialized.
        if (!DeferScriptConstruction(*this, &ConstructDeferredInstance) && !ConstructInstance(created))
        {
            ReleaseMonoInstance();
            return;
        }
    }
    // These point into the MonoScript's own tables, so they are valid only as long as the script
    // keeps them. ReleaseBehavioursOfScript drops them for the components of a given script.
    m_Methods = &script->GetMethodCache();
    m_DirectCallSlots = &script->GetDirectCallSlots();
    m_MethodMap = &script->GetMethodMap();
    m_ScriptMessages = &script->GetSupportedMessages();
    RefreshScriptUpdateBatches(*this);
}

// False means that the constructor could not be run. A constructor that ran and threw still counts
// as constructed: the exception is logged and the instance is kept.
bool MonoBehaviour::ConstructInstance(MonoObject* instance)
{
    MonoObject* exception = nullptr;
    if (!RunDefaultConstructor(instance, &exception))
        return false;
    if (exception != nullptr)
        LogManagedException(exception, GetInstanceID(), "");
    return true;
}

// Second half of a deferred construction. The instance may have been released in the meantime, in
// which case there is nothing to do. On failure the release is wrapped in a MethodMapChange, since
// RebuildMonoInstance bound the map long before.
void MonoBehaviour::ConstructDeferredInstance(Object& script)
{
    MonoBehaviour& behaviour = static_cast<MonoBehaviour&>(script);
    MonoObject* instance = behaviour.GetInstance();
    if (instance == nullptr || behaviour.ConstructInstance(instance))
        return;
    MethodMapChange change(behaviour);
    behaviour.ReleaseMonoInstance();
}

// Can be called with no instance bound, as the first rebuild of a component does. It leaves
// m_Script and the Awake and Start flags alone. The update batches are refreshed last, once the
// slots are gone.
void MonoBehaviour::ReleaseMonoInstance()
{
    if (GetCachedScriptingObject() != nullptr)
        UnbindWrapper(this);
    ReleaseGUIIDList();
    m_Class = nullptr;
    m_Methods = nullptr;
    m_DirectCallSlots = nullptr;
    m_MethodMap = nullptr;
    m_ScriptMessages = nullptr;
    m_ScriptType = kScriptTypeNotInitialized;
    RefreshScriptUpdateBatches(*this);
}

// Coroutines and delayed calls are stopped first because they would otherwise run against an
// instance that is gone. The list nodes stay linked; an update that still arrives ends in
// CallUpdateMethod at the null instance.
void MonoBehaviour::ReleaseForScript()
{
    MethodMapChange change(*this);
    StopAllCoroutines();
    if (DelayedCallManager* manager = GetDelayedCallManagerPtr())
        manager->CancelAllCallDelayed(PPtr<Object>(this));
    ReleaseMonoInstance();
}

// The game object groups its script components by method map for the
// messages it sends by name: whatever replaces the map tells it, once the
// new one is in place. A component still being read on the loading thread
// is in no game object's index yet.
MonoBehaviour::MethodMapChange::MethodMapChange(MonoBehaviour& behaviour)
    : m_Behaviour(behaviour), m_Previous(behaviour.m_MethodMap)
{
}

MonoBehaviour::MethodMapChange::~MethodMapChange()
{
    if (m_Behaviour.m_MethodMap == m_Previous || (Thread::IsMainThreadKnown() && !Thread::CurrentThreadIsMainThread()))
        return;
    if (GameObject* gameObject = m_Behaviour.GetGameObject())
        gameObject->NamedMessageKeyChanged(m_Behaviour, m_Previous);
}

MonoObject* MonoBehaviour::GetInstance() const
{
    return reinterpret_cast<MonoObject*>(GetCachedScriptingObject());
}

// Asks the managed object whether it still has a native partner, so the answer does not need the
// component itself. That is why callers pass a local taken before the script ran rather than
// calling IsInstanceAlive on a component that may be freed.
bool MonoBehaviour::IsAlive(MonoObject* instance)
{
    return instance != nullptr && GetWrapperCachedPtr(instance) != nullptr;
}

bool MonoBehaviour::IsInstanceAlive() const
{
    return IsAlive(GetInstance());
}

// Looks up by name in the script's map, for callers without a slot number. Slot calls go through
// GetMethodInCache instead.
MonoMethod* MonoBehaviour::FindMethod(const char* name) const
{
    if (GetInstance() == nullptr || m_MethodMap == nullptr)
        return nullptr;
    MonoScript::MethodMap::const_iterator found = m_MethodMap->find(name);
    return found != m_MethodMap->end() ? found->second : nullptr;
}

std::string MonoBehaviour::GetScriptClassName() const
{
    MonoScript* script = m_Script;
    return script != nullptr ? script->GetScriptClassName() : std::string();
}

std::string MonoBehaviour::GetScriptFullClassName() const
{
    MonoScript* script = m_Script;
    return script != nullptr ? script->GetScriptFullClassName() : std::string();
}

// ---- Calls ------------------------------------------------------------------------------------------

MonoMethod* MonoBehaviour::GetMethodInCache(int slot) const
{
    // The cast turns a negative slot into a huge value, so -1 fails the same test as a slot past
    // the end and gives null.
    if (m_Methods == nullptr || static_cast<size_t>(slot) >= m_Methods->size())
        return nullptr;
    return (*m_Methods)[slot];
}

bool MonoBehaviour::HasMethodInCache(int slot) const
{
    return GetMethodInCache(slot) != nullptr;
}

// Unlike CallMethodInCache, this does not ask whether the component is active. OnDisable and
// OnDestroy depend on that, as they can run when the component is already inactive.
void MonoBehaviour::InvokeLogged(MonoMethod* method)
{
    MonoObject* instance = GetInstance();
    if (method == nullptr || instance == nullptr)
        return;
    // The method may destroy this component before it throws.
    int instanceID = GetInstanceID();
    MonoObject* exception = nullptr;
    InvokeScriptMethod(method, instance, nullptr, instanceID, &exception);
    if (exception != nullptr)
        LogManagedException(exception, instanceID, "");
}

void MonoBehaviour::InvokeSlotLogged(int slot)
{
    InvokeLogged(GetMethodInCache(slot));
}

void MonoBehaviour::CallMethodInCache(int slot)
{
    MonoMethod* method = GetMethodInCache(slot);
    MonoObject* instance = GetInstance();
    if (method == nullptr || instance == nullptr || !IsActive())
        return;
    // The ID is read before the call, as is the method name, because the component may be gone
    // when the exception is logged.
    int instanceID = GetInstanceID();
    const char* name = mono_method_get_name(method);
    if (!MayCallScript(name, instanceID))
        return;
    GuardedScriptCall guarded(name);
    MonoObject* exception = nullptr;
    // The slot index was checked against the method cache, and both tables come from the same
    // script. A slot not marked for direct calls, or a direct call that declines, falls back to
    // mono_runtime_invoke, so the method runs through one path or the other.
    if (!(*m_DirectCallSlots)[slot] || !CallScriptDirectly(method, instance, &exception))
        mono_runtime_invoke(method, instance, nullptr, &exception);
    if (exception != nullptr)
        LogManagedException(exception, instanceID, "");
}

void MonoBehaviour::CallAwake()
{
    if (m_AwakeCalled || GetInstance() == nullptr || !IsActive())
        return;
    // Set before the call, so an Awake that leads back here does not run twice. An inactive
    // component returns above with the flag still clear and can be awakened later.
    m_AwakeCalled = true;
    CallMethodInCache(kScriptAwake);
}

void MonoBehaviour::CallStart()
{
    if (m_StartCalled)
        return;
    // Set before any script code runs, so the queued DelayedStart and the first update cannot both
    // start the component, whichever comes first.
    m_StartCalled = true;
    MonoObject* instance = GetInstance();
    // Either may be a coroutine.
    if (HasMethodInCache(kScriptMain))
        InvokeMethodOrCoroutineChecked(GetMethodInCache(kScriptMain), nullptr);
    if (IsAlive(instance) && HasMethodInCache(kScriptStart))
        InvokeMethodOrCoroutineChecked(GetMethodInCache(kScriptStart), nullptr);
}

// Start may still be waiting in the delayed call queue when the first update arrives, so it is
// forced here. The slot is then called only if Start left the component alive.
void MonoBehaviour::CallUpdateMethod(int slot)
{
    MonoObject* instance = GetInstance();
    if (instance == nullptr)
        return;
    CallStart();
    if (IsAlive(instance))
        CallMethodInCache(slot);
}

void MonoBehaviour::DelayedAwake(Object* object, void*)
{
    static_cast<MonoBehaviour*>(object)->CallAwake();
}

void MonoBehaviour::DelayedStart(Object* object, void*)
{
    static_cast<MonoBehaviour*>(object)->CallStart();
}

// Returns whether the instance is still alive afterwards. For a script type that is not a
// scriptable object nothing is invoked, and only that answer is given.
bool MonoBehaviour::DisableScriptableObject()
{
    MonoObject* instance = GetInstance();
    if (IsScriptableObjectType(m_ScriptType))
    {
        if (IsAlive(instance))
            InvokeSlotLogged(kScriptOnDisable);
        if (IsAlive(instance))
            InvokeSlotLogged(kScriptOnDisableInternal);
    }
    return IsAlive(instance);
}

// ---- Life cycle -------------------------------------------------------------------------------------

void MonoBehaviour::AwakeFromLoad(AwakeFromLoadMode mode)
{
    // A loaded component gets its instance here; one made by SetScript has it already.
    if (GetInstance() == nullptr && m_Script.GetInstanceID() != 0)
    {
        // The queue waking the load walks on past this component.
        EngineWalkScope walk("wakes loaded objects");
        RebuildMonoInstance(nullptr);
    }
    // A wake that keeps every bit told before can only add interest bits
    // (a new component's second wake, once its script is set, among
    // thousands of others); one that drops a bit (another script, say)
    // makes the game object ask every component again.
    if (GameObject* gameObject = GetGameObject())
    {
        const int supported = GetSupportedMessages();
        // With bits 0110 reported and 0111 supported now, the mask gives 0110 and the new bit is
        // just added. With 0100 supported it gives 0100, a bit was lost, and the game object must
        // recompute.
        if (m_MessagesReported && (supported & m_ReportedMessages) != m_ReportedMessages)
            gameObject->SetSupportedMessagesDirty();
        else
            gameObject->AddSupportedMessagesOf(*this, ClassID(MonoBehaviour));
        m_MessagesReported = true;
        m_ReportedMessages = supported;
    }
    // Taken after the rebuild, so it is the current instance, and before the base class wakes,
    // which may end with the component destroyed.
    MonoObject* instance = GetInstance();
    Super::AwakeFromLoad(mode);
    if (!IsAlive(instance))
        return;

    if (!m_AwakeCalled)
    {
        if (IsActive())
        {
            // A copy or an activation gets its Awake at once. Other loads queue it, and if
            // AddToManager or a later wake calls it earlier, the queued call finds m_AwakeCalled
            // set and returns.
            if ((mode & (kAwakeFromCopy | kAwakeFromActivation)) != 0)
                CallAwake();
            else
                QueueFirstPassCall(&MonoBehaviour::DelayedAwake, *this, kAwakeDelay);
        }
        else if (IsScriptableObjectType(m_ScriptType))
        {
            m_AwakeCalled = true;
            InvokeSlotLogged(kScriptOnEnable);
            if (IsAlive(instance))
                InvokeSlotLogged(kScriptAwake);
        }
    }

    // OnValidate is skipped for wakes flagged as main thread loads, and for a MonoBehaviour script
    // that has no game object.
    if ((mode & kAwakeFromMainThreadLoad) == 0 && IsAlive(instance) && HasMethodInCache(kScriptOnValidate) &&
        (m_ScriptType != kScriptTypeMonoBehaviour || GetGameObject() != nullptr))
        InvokeSlotLogged(kScriptOnValidate);
}

void MonoBehaviour::SmartReset()
{
    // Reset is an editing hook: nothing happens while playing. It has no cache slot, so it is
    // looked up by name in the class.
    if (IsWorldPlaying() || GetInstance() == nullptr)
        return;
    InvokeLogged(FindParameterlessInstanceMethod(m_Class, "Reset"));
}

void MonoBehaviour::AddToManager()
{
    MonoObject* instance = GetInstance();
    if (instance == nullptr)
        return;
    MonoScript* script = m_Script;
    int executionOrder = script != nullptr ? script->GetExecutionOrder() : 0;

    // Queued on each activation, even if Start has run; CallStart then returns at its flag. Main
    // counts too, because CallStart runs both.
    if (HasMethodInCache(kScriptStart) || HasMethodInCache(kScriptMain))
        QueueFirstPassCall(&MonoBehaviour::DelayedStart, *this, kStartDelay);
    // A node still linked moves to a pending list: out of any loop in progress.
    LeaveScriptUpdateBatches(*this);
    if (HasMethodInCache(kScriptUpdate))
        GetBehaviourManager().AddBehaviour(m_UpdateNode, executionOrder);
    if (HasMethodInCache(kScriptFixedUpdate))
        GetFixedBehaviourManager().AddBehaviour(m_FixedUpdateNode, executionOrder);
    if (HasMethodInCache(kScriptLateUpdate))
        GetLateBehaviourManager().AddBehaviour(m_LateUpdateNode, executionOrder);
    if (HasMethodInCache(kScriptOnRenderObject) && s_RenderCallbacks != nullptr)
        s_RenderCallbacks->addRenderObject(m_RenderObjectNode);

    if (HasMethodInCache(kScriptOnEnable))
    {
        // OnEnable must not come before Awake, which may still be queued. Awake may in turn
        // destroy or disable the component, so both are checked before OnEnable is called.
        CallAwake();
        if (IsAlive(instance) && GetEnabled())
            CallMethodInCache(kScriptOnEnable);
    }
    // Awake or OnEnable may have disabled or deactivated it (RemoveFromManager
    // has run then): the camera and the GUI must not take it afterwards.
    if (!IsAlive(instance) || !IsAddedToManager())
        return;
    if (HasMethodInCache(kScriptOnRenderImage) && s_RenderCallbacks != nullptr && GetGameObject() != nullptr)
    {
        if (Component* camera = GetGameObject()->QueryComponent(ClassID(Camera)))
            s_RenderCallbacks->addImageFilter(*camera, *this, &RenderImageFilter, &GetBehaviourComponentIndex);
    }
    if (HasMethodInCache(kScriptOnGUI))
    {
        if (GUIManager* gui = GetGUIManagerPtr())
            gui->GetGUIBehaviours().push_back(m_GUINode);
    }
}

void MonoBehaviour::RemoveFromManager()
{
    // Done first, and without needing an instance, so no list can call into the component while
    // its OnDisable runs.
    UnlinkAllNodes();
    MonoObject* instance = GetInstance();
    if (instance == nullptr)
        return;
    if (HasMethodInCache(kScriptOnRenderImage) && s_RenderCallbacks != nullptr && GetGameObject() != nullptr)
    {
        if (Component* camera = GetGameObject()->QueryComponent(ClassID(Camera)))
            s_RenderCallbacks->removeImageFilter(*camera, *this);
    }
    // A component whose Awake never ran gets no OnDisable. Liveness is tested again before each
    // step, as the previous callback may have destroyed the component.
    if (IsAlive(instance) && m_AwakeCalled)
        InvokeSlotLogged(kScriptOnDisable);
    if (IsAlive(instance) && m_AwakeCalled)
        InvokeSlotLogged(kScriptOnDisableInternal);
    if (IsAlive(instance) && (HasMethodInCache(kScriptStart) || HasMethodInCache(kScriptMain)))
    {
        // Cancels the start queued by AddToManager, so a component disabled before its first pass
        // does not start while disabled. Enabling it again queues a new one.
        if (DelayedCallManager* manager = GetDelayedCallManagerPtr())
            manager->CancelCallDelayed(PPtr<Object>(this), &MonoBehaviour::DelayedStart, nullptr, nullptr);
    }
}

// The level loader takes kept objects out of activity only while it loads:
// their coroutines (a transition that loads levels among them) run on.
void MonoBehaviour::Deactivate(DeactivateOperation operation)
{
    if (operation != kLevelLoadDeactivate)
        StopAllCoroutines();
    Super::Deactivate(operation);
}

void MonoBehaviour::WillDestroyComponent()
{
    if (m_DestroyNotified)
    {
        LogAssertMessage("DestroyImmediate should not be called on the same game object when destroying a "
                         "MonoBehaviour",
                         0, __FILE__, __LINE__, kLogModeError, GetInstanceID());
        return;
    }
    // Set before the callbacks, so a script that destroys the same object from OnDisable or
    // OnDestroy lands in the error above instead of recursing.
    m_DestroyNotified = true;
    MonoObject* instance = GetInstance();
    if (instance == nullptr || !m_AwakeCalled)
        return;
    // Scriptable objects get their disable callbacks here. OnDestroy follows only if those left
    // the instance alive.
    if (IsScriptableObjectType(m_ScriptType))
        DisableScriptableObject();
    if (IsAlive(instance))
        InvokeSlotLogged(kScriptOnDestroy);
}

void MonoBehaviour::UnlinkAllNodes()
{
    LeaveScriptUpdateBatches(*this);
    m_UpdateNode.RemoveFromList();
    m_FixedUpdateNode.RemoveFromList();
    m_LateUpdateNode.RemoveFromList();
    m_GUINode.RemoveFromList();
    m_RenderObjectNode.RemoveFromList();
}

// ---- Messages ---------------------------------------------------------------------------------------

int MonoBehaviour::GetSupportedMessages()
{
    return GetInstance() != nullptr && m_ScriptMessages != nullptr ? *m_ScriptMessages : 0;
}

bool MonoBehaviour::CanHandleMessage(Object* receiver, int messageID, MessageData&)
{
    MonoBehaviour& behaviour = *static_cast<MonoBehaviour*>(receiver);
    // Message methods sit in one run of slots, so message 3 is found at kScriptMessageSlotsStart +
    // 3.
    return behaviour.GetInstance() != nullptr && behaviour.HasMethodInCache(kScriptMessageSlotsStart + messageID);
}

// ---- Rendering --------------------------------------------------------------------------------------

void MonoBehaviour::RenderObject()
{
    CallUpdateMethod(kScriptOnRenderObject);
}

// Follows the same order as CallUpdateMethod, but passes two arguments and therefore invokes the
// method itself. The slot is read after Start, which could have changed the script.
void RenderImageFilter(Object& object, Object* source, Object* destination)
{
    MonoBehaviour& behaviour = static_cast<MonoBehaviour&>(object);
    MonoObject* instance = behaviour.GetInstance();
    if (instance == nullptr)
        return;
    behaviour.CallStart();
    if (!MonoBehaviour::IsAlive(instance))
        return;
    MonoMethod* method = behaviour.GetMethodInCache(kScriptOnRenderImage);
    if (method == nullptr)
        return;
    void* arguments[] = {ObjectToMonoObject(source), ObjectToMonoObject(destination)};
    const int instanceID = behaviour.GetInstanceID();
    MonoObject* exception = nullptr;
    InvokeScriptMethod(method, instance, arguments, instanceID, &exception);
    if (exception != nullptr)
        LogManagedException(exception, instanceID, "");
}

int GetBehaviourComponentIndex(Object& behaviour)
{
    GameObject* gameObject = static_cast<Component&>(behaviour).GetGameObject();
    // The result is -1 when the behaviour has no game object.
    return gameObject != nullptr ? gameObject->GetComponentIndex(static_cast<Component*>(&behaviour)) : -1;
}

void SetScriptRenderCallbacks(const ScriptRenderCallbacks* callbacks)
{
    s_RenderCallbacks = callbacks;
}

// ---- Scripts going away -----------------------------------------------------------------------------

void ReleaseBehavioursOfScript(MonoScript& script)
{
    // Candidates are collected first and then matched by the instance ID of their script
    // reference, so the reference does not have to be resolved. The reference itself survives the
    // release, which lets a later wake build a new instance from it.
    std::vector<Object*> behaviours;
    Object::FindObjectsOfType(ClassID(MonoBehaviour), &behaviours);
    for (Object* object : behaviours)
    {
        MonoBehaviour* behaviour = static_cast<MonoBehaviour*>(object);
        if (behaviour->GetScript().GetInstanceID() == script.GetInstanceID())
            behaviour->ReleaseForScript();
    }
}
