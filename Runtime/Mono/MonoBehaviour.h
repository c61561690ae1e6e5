#pragma once
// MonoBehaviour: the component (class 114) that runs a script. It references
// a MonoScript, owns one managed instance of the script's class (its cached
// wrapper, kept alive by a pinned handle) and borrows the script's method
// cache. It turns the engine's life cycle into Awake, OnEnable, Start, the
// updates, OnDisable and OnDestroy, and joins the behaviour managers, the
// GUI list and the render lists only for the callbacks the script has.
//
// Any callback may destroy its own object, so every sequence of callbacks
// tests after each one that the instance is still bound (IsInstanceAlive).
// Scripts deriving from ScriptableObject use the same class without a game
// object. Main thread only.

#include <string>

#include "Runtime/BaseClasses/Behaviour.h"
#include "Runtime/BaseClasses/BehaviourManager.h"
#include "Runtime/Mono/Coroutine.h"
#include "Runtime/Mono/MonoScript.h"
#include "Runtime/Mono/ScriptUpdateBatch.h"

struct InputEvent;
struct GUIState;

class MonoBehaviour : public Behaviour
{
    DECLARE_OBJECT_CLASS(MonoBehaviour, Behaviour)
    DECLARE_OBJECT_SERIALIZE()

public:
    MonoBehaviour(BaseAllocator* allocator, ObjectCreationMode mode);

    // ---- Script and instance -------------------------------------------------------------------

    // Rebuilds the instance for a new script (adopting instance when given),
    // leaving and re-entering the managers around it. The current script
    // again changes nothing (a missing one is reported).
    void SetScript(const PPtr<MonoScript>& script, MonoObject* instance = nullptr);
    PPtr<MonoScript> GetScript() const { return m_Script; }
    void RebuildMonoInstance(MonoObject* instance);
    void ReleaseMonoInstance();
    // Cancels this object's delayed calls and releases the instance (its script goes away).
    void ReleaseForScript();

    MonoObject* GetInstance() const;
    bool IsInstanceAlive() const;
    // A callback may destroy its own object, and with it the component: a
    // sequence of callbacks keeps the managed instance in a local (the
    // collector sees the stack) and asks it, not the component, whether to
    // go on. Destroying the component clears the instance's native pointer.
    static bool IsAlive(MonoObject* instance);
    MonoClass* GetClass() const { return m_Class; }
    int GetScriptType() const { return m_ScriptType; }
    MonoMethod* FindMethod(const char* name) const;
    // The method map FindMethod reads (its script's), null without an instance.
    const MonoScript::MethodMap* GetMethodMapIfLive() const { return GetInstance() != nullptr ? m_MethodMap : nullptr; }
    // Its method map: script components with one map answer the same messages by name.
    const void* GetNamedMessageKey() const override { return m_MethodMap; }
    // Empty without script.
    std::string GetScriptClassName() const;
    std::string GetScriptFullClassName() const;

    // ---- Callbacks ---------------------------------------------------------------------------------

    // Calls the cache slot without arguments when it is set and the component
    // is active; an exception is logged against the instance.
    void CallMethodInCache(int slot);
    void CallAwake();
    void CallStart();
    void CallUpdateMethod(int slot);
    // For script types 1 and 3: OnDisable then OnDisableINTERNAL; whether the instance is alive.
    bool DisableScriptableObject();
    bool IsBeingDestroyed() const { return m_DestroyNotified; }
    // Null for an empty or missing slot.
    MonoMethod* GetMethodInCache(int slot) const;
    bool HasMethodInCache(int slot) const;
    // Whether it is linked into the BehaviourManager's Update pass.
    bool IsInUpdateList() const { return m_UpdateNode.IsInList(); }
    bool IsStartCalled() const { return m_StartCalled; }
    // Its place in the managed loop of a pass (ScriptUpdateBatch).
    ScriptBatchLink& GetBatchLink(BehaviourPass pass) { return m_BatchLinks[pass]; }

    // The render manager's OnRenderObject pass.
    void RenderObject();
    // The GUI operation: OnGUI with the event between the GUI's BeginGUI and
    // EndGUI; true when the event came back used (type 12).
    bool DoGUI(InputEvent& event, bool beginFlag, bool endFlagA, bool endFlagB, int mode);
    // The managed control-ID list of this behaviour's GUI code, made on
    // first use and again when it went stale.
    MonoObject* GetGUIIDList();

    // ---- Object, Component and Behaviour slots --------------------------------------------------

    void AwakeFromLoad(AwakeFromLoadMode mode) override;
    void SmartReset() override;
    const char* GetName() const override;
    void SetName(const char* name) override;
    bool IsScriptComponent() const override { return true; }
    int GetSupportedMessages() override;
    void WillDestroyComponent() override;
    void Update() override { CallUpdateMethod(kScriptUpdate); }
    void FixedUpdate() override { CallUpdateMethod(kScriptFixedUpdate); }
    void LateUpdate() override { CallUpdateMethod(kScriptLateUpdate); }
    void AddToManager() override;
    void RemoveFromManager() override;
    // Leaving the active hierarchy stops every coroutine; disabling stops none.
    void Deactivate(DeactivateOperation operation) override;

    // The general message handler's test: the script has a method for the message.
    static bool CanHandleMessage(Object* receiver, int messageID, MessageData& data);
    // The general message handler: the message's cache slot, with the data
    // converted to its parameter (MonoMessages.cpp).
    static void HandleEngineMessage(Object* receiver, int messageID, MessageData& data);

    // ---- Coroutines (Coroutine.cpp) and calls by name (MonoMessages.cpp) ------------------------

    // Starts a coroutine when method returned an enumerator; the record while it still waits.
    Coroutine* TryCreateAndRunCoroutine(MonoObject* returnValue, MonoMethod* method);
    // A managed Coroutine handle while the coroutine waits, else null.
    MonoObject* StartCoroutineManaged(MonoObject* enumerator);
    Coroutine* StartCoroutineByName(const char* name, MonoObject* argument);
    MonoObject* StartCoroutineByNameManaged(const char* name, MonoObject* argument);
    // Stops the name-started coroutines that wait on a delayed call.
    void StopCoroutine(const char* name);
    void StopAllCoroutines();
    CoroutineList& GetActiveCoroutines() { return m_ActiveCoroutines; }
    // Calls a method of no or one parameter with the argument, converting
    // numbers; a returned enumerator runs as a coroutine.
    Coroutine* InvokeMethodOrCoroutineChecked(MonoMethod* method, MonoObject* argument);
    // Invoke and InvokeRepeating (a repeat rate of 0 runs once); false, with
    // the managed exception raised, for a rate at or below 0.00001 other than 0.
    bool InvokeDelayed(const char* name, float delay, float repeatRate);
    void CancelInvoke(const char* name);

protected:
    ~MonoBehaviour() override;

private:
    // Runs the script's constructor on the instance, its exception logged.
    // False when the stack guard refused it: the caller then releases the
    // instance, as if the script were missing, since a script whose field
    // initializers never ran must not get Awake, Start or Update.
    bool ConstructInstance(MonoObject* instance);
    // A copy's constructor, run once the copy is whole (DeferredScriptConstruction.h).
    static void ConstructDeferredInstance(Object& script);
    // Invokes a method without arguments (the runtime's invoke), logging an exception.
    void InvokeLogged(MonoMethod* method);
    void InvokeSlotLogged(int slot);
    void UnlinkAllNodes();
    // Drops the managed control-ID list (its record field cleared first).
    void ReleaseGUIIDList();
    void FreeGUIState();
    static void DelayedAwake(Object* object, void* userData);
    static void DelayedStart(Object* object, void* userData);
    Coroutine* CreateCoroutine(MonoObject* enumerator, MonoMethod* startMethod, const char* startName);

    // Tells the game object when the method map it was made for is replaced.
    class MethodMapChange
    {
    public:
        explicit MethodMapChange(MonoBehaviour& behaviour);
        ~MethodMapChange();

    private:
        MonoBehaviour& m_Behaviour;
        const MonoScript::MethodMap* m_Previous;
    };

    GUIState* m_GUIState;
    PPtr<MonoScript> m_Script;
    std::string m_Name;
    MonoClass* m_Class;
    const MonoScript::MethodCache* m_Methods;
    const MonoScript::DirectCallSlots* m_DirectCallSlots;
    const MonoScript::MethodMap* m_MethodMap;
    const int* m_ScriptMessages; // the script's interest bits, beside its method map
    bool m_MessagesReported = false; // its game object has been told its interest bits
    int m_ReportedMessages = 0;      // the bits it was told last
    BehaviourListNode m_UpdateNode;
    BehaviourListNode m_FixedUpdateNode;
    BehaviourListNode m_LateUpdateNode;
    ListNode<Object> m_GUINode;
    ListNode<Object> m_RenderObjectNode;
    ScriptBatchLink m_BatchLinks[kBehaviourPassCount];
    CoroutineList m_ActiveCoroutines;
    int m_ScriptType;
    bool m_AwakeCalled;
    bool m_StartCalled;
    bool m_GUIPassFlag;
    bool m_DestroyNotified;
};

// Every script component of the script cancels its delayed calls and drops its instance.
void ReleaseBehavioursOfScript(MonoScript& script);

// ---- Seams: the lists other subsystems run ----------------------------------------------------

// Where the render manager and cameras take script components. The camera
// and render-manager layer installs it; until then OnRenderObject and
// OnRenderImage registrations go nowhere.
struct ScriptRenderCallbacks
{
    // The render manager's OnRenderObject list.
    void (*addRenderObject)(ListNode<Object>& node);
    // A camera's image filter {behaviour, render call, component-index call}.
    typedef void (*RenderImageFunction)(Object& behaviour, Object* source, Object* destination);
    typedef int (*ComponentIndexFunction)(Object& behaviour);
    void (*addImageFilter)(Object& camera, Object& behaviour, RenderImageFunction render,
                           ComponentIndexFunction componentIndex);
    void (*removeImageFilter)(Object& camera, Object& behaviour);
};
void SetScriptRenderCallbacks(const ScriptRenderCallbacks* callbacks);

// Fills (or empties) the GUI manager's hook for a script's GUI operation.
void InstallScriptGUIHandler(bool install);
// The managed IDList of the global GUI state (GUI code outside a behaviour):
// made as the engine assembly loads, freed before the runtime goes down.
void CreateGlobalGUIIDList(MonoClass* idListClass);
void ReleaseGlobalGUIIDList();
// Runs a GUI method of the behaviour with the event between BeginGUI and
// EndGUI; params null for a method without parameters. True when the event
// came back used.
bool CallGUIMethod(MonoBehaviour& behaviour, MonoMethod* method, InputEvent& event, int mode, void** params,
                   bool beginFlag, bool endFlagA, bool endFlagB);

// The camera's image-filter call: OnRenderImage (source, destination).
void RenderImageFilter(Object& behaviour, Object* source, Object* destination);
// -1 when it has no game object or is not found there.
int GetBehaviourComponentIndex(Object& behaviour);
