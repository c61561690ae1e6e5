/*
 * Starts the engine core once per process and gives each test an empty journal, along with game
 * objects that go away when it ends. Listeners made by AddListener write their callbacks to one
 * process-wide journal under their label, then run the hook the test may have set for that
 * callback. Game objects are remembered by instance ID, not by pointer, so a test may destroy them
 * itself before TearDown looks them up.
 */
#include "Tests/Runtime/Graphics/SceneTestSupport.h"

#include "Runtime/BaseClasses/ClassRegistry.h"
#include "Runtime/BaseClasses/EngineClassList.h"
#include "Runtime/BaseClasses/EngineInitialization.h"
#include "Runtime/BaseClasses/MessageHandler.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Tests/Common/RunOnce.h"

void RecordSceneEvent(const std::string& label, const std::string& event)
{
    SceneJournal().push_back(label + ":" + event);
}

std::vector<std::string>& SceneJournal()
{
    // Built on first use and handed out by reference, so recording, reading and clearing all act
    // on the same vector.
    static std::vector<std::string> s_Journal;
    return s_Journal;
}

// ---- TestComponent --------------------------------------------------------------------------------

void TestComponent::InitializeClass()
{
    REGISTER_MESSAGE(TestComponent, kOnTransformChanged, TransformChanged, int, kMessageDataInt);
    REGISTER_MESSAGE_VOID(TestComponent, kOnLayersChanged, LayersChanged);
}

TestComponent::~TestComponent()
{
    RecordSceneEvent(label, IsGameObjectAlive() ? "destroyed (game object alive)" : "destroyed (game object gone)");
}

void TestComponent::TransformChanged(int mask)
{
    masks.push_back(mask);
    RecordSceneEvent(label, "OnTransformChanged " + std::to_string(mask));
}

void TestComponent::LayersChanged()
{
    RecordSceneEvent(label, "OnLayersChanged");
    // The hook comes last: it may destroy this component, so no member is touched after it.
    RunOnce(onLayersChanged, *this);
}

void TestComponent::AwakeFromLoad(AwakeFromLoadMode mode)
{
    Super::AwakeFromLoad(mode);
    // The ID is taken while the game object is still there, for the destructor to look up later.
    GameObject* gameObject = GetGameObject();
    if (gameObject != nullptr)
        m_GameObjectID = gameObject->GetInstanceID();
}

void TestComponent::Deactivate(DeactivateOperation operation)
{
    Super::Deactivate(operation);
    RecordSceneEvent(label, "deactivate " + std::to_string(operation));
    RunOnce(onDeactivate, *this);
}

void TestComponent::WillDestroyComponent()
{
    RecordSceneEvent(label, "will destroy");
    RunOnce(onWillDestroy, *this);
}

bool TestComponent::IsGameObjectAlive() const
{
    // Zero means AwakeFromLoad found no game object, which counts as gone. An ID can still be
    // looked up after the object is deleted, when a kept pointer would dangle.
    return m_GameObjectID != 0 && Object::IDToPointer(m_GameObjectID) != nullptr;
}

// ---- Start-up -----------------------------------------------------------------------------------------

void EnsureSceneEngineStarted(void (*bindTestClasses)())
{
    static bool s_Started = false;
    if (s_Started)
        return;
    // Later calls ignore their bindTestClasses, so classes of a test's own must be bound before
    // the first SceneTest::SetUp, which passes null.
    s_Started = true;
    RegisterClassImplementation<TestComponent>(&TestComponent::InitializeClass);
    if (bindTestClasses != nullptr)
        bindTestClasses();
    LogCapture quiet;
    InitializeEngine();
    InitializeAllClasses();
    InitializeMessageHandlers();
}

// ---- Fixture -------------------------------------------------------------------------------------------

void SceneTest::SetUp()
{
    EnsureSceneEngineStarted(nullptr);
    SceneJournal().clear();
}

void SceneTest::TearDown()
{
    LogCapture quiet;
    SetDisableImmediateDestruction(false);
    for (int instanceID : m_GameObjectIDs)
    {
        // A destroyed parent takes its children along, so a later ID may find nothing and is
        // skipped.
        GameObject* gameObject = dynamic_pptr_cast<GameObject>(Object::IDToPointer(instanceID));
        if (gameObject != nullptr && !gameObject->IsDestroying())
            DestroyGameObjectHierarchy(*gameObject);
    }
    // Loose transforms keep links to each other; none is followed while they go.
    m_LooseTransforms.DestroySurvivors();
    m_GameObjectIDs.clear();
    // The destruction above has journalled entries of its own.
    SceneJournal().clear();
    SetScriptComponentServices(nullptr);
}

GameObject& SceneTest::MakeGameObject(const char* name)
{
    GameObject* gameObject = CreateGameObject(name, "Transform", nullptr);
    m_GameObjectIDs.push_back(gameObject->GetInstanceID());
    return *gameObject;
}

Transform& SceneTest::MakeTransform(const char* name, Transform* father)
{
    Transform& transform = *MakeGameObject(name).QueryComponent<Transform>();
    if (father != nullptr)
        transform.SetParent(father, kLocalPoseStays);
    return transform;
}

TestComponent& SceneTest::AddListener(Transform& transform, const char* label)
{
    std::string error;
    Component* added = AddComponent(*transform.GetGameObject(), ClassID(TestComponent), nullptr, &error);
    EXPECT_NE(nullptr, added) << error;
    TestComponent& listener = *static_cast<TestComponent*>(added);
    // Set after AddComponent returns, so anything journalled during the adding carries the default
    // label "component".
    listener.label = label;
    return listener;
}

Transform& SceneTest::MakeLooseTransform()
{
    Transform* transform = m_LooseTransforms.Produce<Transform>();
    transform->Reset();
    return *transform;
}
