/*
 * Starts the engine once per process with test doubles bound to built-in class IDs, and turns what
 * those doubles experience into text entries in one shared journal. A test's SetUp triggers the
 * start and empties the journal; messages and virtual calls then reach the doubles, which append
 * through Record, and the test compares the entries in order. The doubles must be registered
 * before the engine is initialised, because their InitializeClass functions supply the message
 * handlers. The stream helpers run an object through the binary and type tree transfers without
 * any file.
 */
#include "Tests/Runtime/BaseClasses/GameObjectTestSupport.h"

#include "Runtime/BaseClasses/EngineClassList.h"
#include "Runtime/BaseClasses/EngineInitialization.h"
#include "Runtime/BaseClasses/MessageHandler.h"
#include "Runtime/Serialize/MemoryCacher.h"
#include "Runtime/Serialize/SerializeUtility.h"
#include "Tests/Common/RunOnce.h"

namespace
{

// Filled at the end of EnsureGameObjectEngineStarted, so it is empty until the start-up has
// finished.
std::vector<LogCapture::Entry> s_StartupLog;

void Record(const std::string& label, const std::string& event)
{
    Journal().push_back(label + ":" + event);
}

// ---- Handlers of the doubles ------------------------------------------------------------------

void ColliderBaseLayersChanged(Object* receiver, int, MessageData&)
{
    // The cast holds only for a TestCollider: another class inheriting the Collider handlers must
    // not reach this function.
    Record(static_cast<TestCollider*>(receiver)->label, "base OnLayersChanged");
}

void ColliderBaseForceRecreate(Object* receiver, int, MessageData&)
{
    Record(static_cast<TestCollider*>(receiver)->label, "base ForceRecreateCollider");
}

// Bound to BoxCollider itself, while its "base" twin is bound to Collider; the word in the entry
// shows which of the two the handler tables chose.
void ColliderOwnForceRecreate(Object* receiver, int, MessageData&)
{
    Record(static_cast<TestCollider*>(receiver)->label, "own ForceRecreateCollider");
}

void IgnoreMessage(Object*, int, MessageData&)
{
}

void ScriptGeneralMessage(Object* receiver, int messageID, MessageData& data)
{
    Record(static_cast<TestScript*>(receiver)->label,
           std::string("general ") + GetMessageHandler().MessageIDToName(messageID));
}

// Answers per object, so one script can refuse messages that another one accepts.
bool ScriptCanHandle(Object* receiver, int, MessageData&)
{
    return static_cast<TestScript*>(receiver)->definesMethods;
}

void ScriptOwnBecameVisible(Object* receiver, int, MessageData&)
{
    Record(static_cast<TestScript*>(receiver)->label, "own OnBecameVisible");
}

} // namespace

std::vector<std::string>& Journal()
{
    // A function-local static is built on first use, so the journal exists whichever translation
    // unit asks for it first.
    static std::vector<std::string> s_Journal;
    return s_Journal;
}

void EnsureGameObjectEngineStarted()
{
    static bool s_Started = false;
    if (s_Started)
        return;
    // Set before the work, so a nested call returns at once and a failed start is not tried again.
    s_Started = true;
    RegisterClassImplementation<TestComponent>(&TestComponent::InitializeClass);
    RegisterClassImplementation<TestCollider>(&TestCollider::InitializeClass);
    RegisterClassImplementation<TestScript>(&TestScript::InitializeClass);
    // Must be alive before the first initialisation call: messages logged while the handler tables
    // are built, such as a refused callback, are kept for StartupLog.
    LogCapture capture;
    InitializeEngine();
    InitializeEngineGraphics();
    s_StartupLog = capture.Entries();
}

const std::vector<LogCapture::Entry>& StartupLog()
{
    return s_StartupLog;
}

std::vector<UInt8> WriteObject(Object& object)
{
    std::vector<UInt8> bytes;
    MemoryCacher cache(bytes, 0);
    BinaryWriteTransfer transfer;
    transfer.GetCacheWriter().InitWrite(cache);
    object.TransferWrite(transfer);
    // Finishes the write before the bytes are handed out; the vector is the cache's backing store.
    transfer.GetCacheWriter().CompleteWriting();
    return bytes;
}

UInt32 ReadObject(Object& object, std::vector<UInt8>& bytes)
{
    MemoryCacher cache(bytes, UInt32(bytes.size()));
    BinaryReadTransfer transfer;
    transfer.GetCacheReader().InitRead(cache, 0, UInt32(bytes.size()));
    object.TransferRead(transfer);
    // Comparing this position with bytes.size() shows whether the object consumed its whole
    // stream.
    return transfer.GetCacheReader().End();
}

TypeTree ObjectTypeTree(Object& object)
{
    TypeTree root;
    TypeTreeTransfer transfer(root, kNoTransferInstructionFlags, nullptr, 0);
    object.TransferTypeTree(transfer);
    return root;
}

// Low byte first: 987654 is 0x000F1206 and gives 06 12 0F 00. The cast to unsigned makes the
// shifts well defined for negative values, so -1 gives four FF bytes.
void AppendSInt32(std::vector<UInt8>& bytes, SInt32 value)
{
    for (int i = 0; i < 4; ++i)
        bytes.push_back(UInt8(UInt32(value) >> (8 * i)));
}

// ---- TestComponent ---------------------------------------------------------------------------------

void TestComponent::InitializeClass()
{
    REGISTER_MESSAGE(TestComponent, kOnDidAddComponent, DidAddComponent, Component*, kMessageDataComponent);
    REGISTER_MESSAGE_VOID(TestComponent, kOnLayersChanged, LayersChanged);
}

void TestComponent::AwakeFromLoad(AwakeFromLoadMode mode)
{
    // The base wakes first and the hook runs last, so entries caused by the hook, such as those of
    // a component it adds, follow this one.
    Super::AwakeFromLoad(mode);
    Record(label, "awake " + std::to_string(mode));
    RunOnce(onAwake, *this);
}

void TestComponent::Deactivate(DeactivateOperation operation)
{
    Super::Deactivate(operation);
    Record(label, "deactivate " + std::to_string(operation));
}

void TestComponent::WillDestroyComponent()
{
    Record(label, "will destroy");
}

void TestComponent::SupportedMessagesDidChange(int newMask)
{
    Record(label, "supported " + std::to_string(newMask));
}

void TestComponent::DidAddComponent(Component* added)
{
    // Names the added component by instance ID, since the one just added receives the message as
    // well.
    Record(label, "OnDidAddComponent " + std::to_string(added->GetInstanceID()));
}

void TestComponent::LayersChanged()
{
    Record(label, "OnLayersChanged");
    RunOnce(onLayersChanged, *this);
}

// ---- TestCollider -----------------------------------------------------------------------------------

void TestCollider::InitializeClass()
{
    // OnLayersChanged has no BoxCollider handler, so a TestCollider can receive it only by
    // inheritance; ForceRecreateCollider is registered at both levels to test overriding.
    RegisterMessageCallback(ClassID(Collider), kOnLayersChanged, &ColliderBaseLayersChanged,
                            kMessageDataNone);
    RegisterMessageCallback(ClassID(Collider), kForceRecreateCollider, &ColliderBaseForceRecreate,
                            kMessageDataNone);
    RegisterMessageCallback(ClassID(BoxCollider), kForceRecreateCollider, &ColliderOwnForceRecreate,
                            kMessageDataNone);
    // Expects a bool where the message carries an integer: refused when the tables are built.
    RegisterMessageCallback(ClassID(Rigidbody), kOnTransformChanged, &IgnoreMessage, kMessageDataBool);
}

// ---- TestScript ---------------------------------------------------------------------------------------

TestScript::TestScript(BaseAllocator* allocator, ObjectCreationMode mode)
    : Behaviour(allocator, mode), m_UpdateNode(this), m_FixedUpdateNode(this), m_LateUpdateNode(this)
{
}

// Unlinks the nodes whether or not RemoveFromManager ran, so no manager list keeps a node inside a
// destroyed script.
TestScript::~TestScript()
{
    m_UpdateNode.RemoveFromList();
    m_FixedUpdateNode.RemoveFromList();
    m_LateUpdateNode.RemoveFromList();
}

void TestScript::InitializeClass()
{
    RegisterAllMessagesHandler(ClassID(MonoBehaviour), &ScriptGeneralMessage, &ScriptCanHandle);
    RegisterMessageCallback(ClassID(MonoBehaviour), kOnBecameVisible, &ScriptOwnBecameVisible,
                            kMessageDataNone);
}

// Unlike the hooks of TestComponent, onUpdate stays set and runs at each update. Nothing may touch
// a member after the action, as the script may be gone by then.
void TestScript::Update()
{
    Record(label, "Update");
    // A copy: the action may destroy this behaviour, and with it onUpdate.
    std::function<void(TestScript&)> action = onUpdate;
    if (action)
        action(*this);
}

void TestScript::FixedUpdate()
{
    Record(label, "FixedUpdate");
}

void TestScript::LateUpdate()
{
    Record(label, "LateUpdate");
}

void TestScript::AddToManager()
{
    // Counts calls, not list membership, so a repeated add shows up. executionOrder is passed here
    // and must be set beforehand.
    ++addCount;
    GetBehaviourManager().AddBehaviour(m_UpdateNode, executionOrder);
    GetFixedBehaviourManager().AddBehaviour(m_FixedUpdateNode, executionOrder);
    GetLateBehaviourManager().AddBehaviour(m_LateUpdateNode, executionOrder);
}

void TestScript::RemoveFromManager()
{
    ++removeCount;
    GetBehaviourManager().RemoveBehaviour(m_UpdateNode);
    GetFixedBehaviourManager().RemoveBehaviour(m_FixedUpdateNode);
    GetLateBehaviourManager().RemoveBehaviour(m_LateUpdateNode);
}

// ---- Fixture -------------------------------------------------------------------------------------------

void GameObjectTest::SetUp()
{
    EnsureGameObjectEngineStarted();
    // Cleared after the engine start, so entries recorded during start-up do not reach the test.
    Journal().clear();
}

void GameObjectTest::TearDown()
{
    // The base destroys the remaining objects first; whatever they record on the way out is then
    // discarded.
    ObjectMakingTest::TearDown();
    Journal().clear();
}

GameObject* GameObjectTest::MakeGameObject(const char* name, bool active)
{
    GameObject* gameObject = Make<GameObject>();
    gameObject->Reset();
    gameObject->SetName(name);
    gameObject->AwakeFromLoad(kAwakeFromCreate);
    // Activation comes last, on an object already reset, named and woken; without it the object
    // stays inactive.
    if (active)
        gameObject->Activate();
    return gameObject;
}

void GameObjectTest::DetachAndDestroy(Component& component)
{
    GameObject* gameObject = component.GetGameObject();
    // An index of -1 means the owner does not list the component, which is then destroyed without
    // a removal. Removal only detaches, so the reference stays valid for the destruction.
    if (gameObject != nullptr && gameObject->GetComponentIndex(&component) >= 0)
        gameObject->RemoveComponentAtIndex(gameObject->GetComponentIndex(&component));
    DestroySingleObject(&component);
}
