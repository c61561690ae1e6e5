/*
 * Supplies the doubles, the journal and the scene that the cloning tests use. The doubles'
 * callbacks append to one shared journal, keyed by instance ID, and a recorder lists the
 * references an object holds. SetUp starts the engine once per process and notes which objects are
 * alive; TearDown destroys whatever was added since. BuildScene clears the journal last, so a test
 * sees only what its own steps cause.
 */
#include "Tests/Runtime/Utilities/CloneTestFixture.h"

#include "Runtime/BaseClasses/EngineClassList.h"
#include "Runtime/BaseClasses/EngineInitialization.h"
#include "Runtime/BaseClasses/MessageHandler.h"
#include "Runtime/BaseClasses/ObjectSerialize.h"
#include "Runtime/Utilities/Allocator.h"
#include "Tests/Common/LogCapture.h"
#include "Tests/Common/MadeObjects.h"

namespace
{

// Stores the instance ID instead of a pointer, so an entry stays readable after its object is
// destroyed.
void Record(const Object& object, const std::string& event)
{
    CloneJournal().push_back({object.GetInstanceID(), event});
}

void EnsureEngineStarted()
{
    // Shared by all tests of the process: the first SetUp registers the doubles and starts the
    // engine, and later calls return at once.
    static bool s_Started = false;
    if (s_Started)
        return;
    s_Started = true;
    RegisterClassImplementation<CloneTestComponent>(&CloneTestComponent::InitializeClass);
    RegisterClassImplementation<CloneTestScript>();
    RegisterClassImplementation<CloneTestAsset>();
    // Captures the log until the function returns, so start-up messages stay out of the test
    // output.
    LogCapture quiet;
    InitializeEngine();
    InitializeEngineGraphics();
}

class ReferenceRecorder : public GenerateIDFunctor
{
public:
    SInt32 GenerateInstanceID(SInt32 oldInstanceID, TransferMetaFlags) override
    {
        ids.push_back(oldInstanceID);
        // Handing back the same ID leaves the visited object's references unchanged, which makes
        // the remapping pass a pure listing.
        return oldInstanceID;
    }
    std::vector<int> ids;
};

} // namespace

std::vector<JournalEntry>& CloneJournal()
{
    // Created on first use and returned by reference, so the doubles, the fixture and the tests
    // all work on the same list.
    static std::vector<JournalEntry> s_Journal;
    return s_Journal;
}

std::vector<int> CollectReferencedIDs(Object& object)
{
    ReferenceRecorder recorder;
    PPtrRemapTransfer transfer(kNoTransferInstructionFlags, false);
    // The transfer gets a pointer to the recorder, which must therefore live until
    // TransferRemapPPtr has returned.
    transfer.SetGenerateIDFunctor(&recorder);
    object.TransferRemapPPtr(transfer);
    return recorder.ids;
}

// ---- Doubles -----------------------------------------------------------------------------------

template <class TransferFunction>
void CloneTestComponent::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    TRANSFER(m_Value);
    TRANSFER(m_Target);
    TRANSFER(m_Asset);
    TRANSFER(m_Payload);
    // The payload may have any number of bytes; aligning after it keeps whatever follows in the
    // stream at an aligned position.
    transfer.Align();
}

IMPLEMENT_OBJECT_SERIALIZE(CloneTestComponent)

void CloneTestComponent::InitializeClass()
{
    REGISTER_MESSAGE(CloneTestComponent, kOnTransformChanged, TransformChanged, int, kMessageDataInt);
}

void CloneTestComponent::AwakeFromLoad(AwakeFromLoadMode mode)
{
    Super::AwakeFromLoad(mode);
    // The mode is written as a number, so the tests look for text such as "awake 4".
    Record(*this, "awake " + std::to_string(mode));
}

void CloneTestComponent::TransformChanged(int mask)
{
    Record(*this, "OnTransformChanged " + std::to_string(mask));
}

template <class TransferFunction>
void CloneTestScript::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    TRANSFER(m_Speed);
}

IMPLEMENT_OBJECT_SERIALIZE(CloneTestScript)

void CloneTestScript::AwakeFromLoad(AwakeFromLoadMode mode)
{
    // Recorded before the base call, unlike in the other doubles, so that entries caused by that
    // call come after this one.
    Record(*this, "awake " + std::to_string(mode));
    Super::AwakeFromLoad(mode);
}

void CloneTestScript::AddToManager()
{
    Record(*this, "added");
}

void CloneTestScript::RemoveFromManager()
{
    Record(*this, "removed");
}

template <class TransferFunction>
void CloneTestAsset::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    TRANSFER(m_Shininess);
}

IMPLEMENT_OBJECT_SERIALIZE(CloneTestAsset)

void CloneTestAsset::AwakeFromLoad(AwakeFromLoadMode mode)
{
    Super::AwakeFromLoad(mode);
    Record(*this, "awake " + std::to_string(mode));
}

// ---- CloneTest -----------------------------------------------------------------------------------

void CloneTest::SetUp()
{
    // The engine has to start before the snapshot is taken. Otherwise the objects it creates would
    // count as the test's own and be destroyed in TearDown.
    EnsureEngineStarted();
    std::vector<int> live;
    Object::FindInstanceIDsOfType(ClassID(Object), &live);
    m_LiveBefore.insert(live.begin(), live.end());
    CloneJournal().clear();
}

void CloneTest::TearDown()
{
    std::vector<int> live;
    Object::FindInstanceIDsOfType(ClassID(Object), &live);
    MadeObjects made;
    for (int instanceID : live)
    {
        // An ID unknown at SetUp belongs to an object made during the test, be it a source or a
        // copy.
        if (m_LiveBefore.count(instanceID) == 0)
            made.Keep(instanceID);
    }
    made.DetachComponents();
    made.DestroySurvivors();
    // Cleared after the destruction, because scripts leaving their manager still add "removed"
    // entries.
    CloneJournal().clear();
    // The player loop resets the per-frame memory that clones borrow.
    GetTemporaryBlockAllocator().Reset(false);
}

// The game object is reset, named and woken first, then gets its transform, and is activated last,
// so activation already finds the transform in place.
GameObject* CloneTest::MakeGameObject(const char* name, bool withTransform, bool active)
{
    GameObject* gameObject = static_cast<GameObject*>(Object::Produce(ClassID(GameObject), 0, nullptr, CreateNormal));
    gameObject->Reset();
    gameObject->SetName(name);
    gameObject->AwakeFromLoad(kAwakeFromCreate);
    if (withTransform)
    {
        Transform* transform = AddNew<Transform>(*gameObject);
        transform->Reset();
    }
    if (active)
        gameObject->Activate();
    return gameObject;
}

CloneTestAsset* CloneTest::MakeAsset(const char* name)
{
    CloneTestAsset* asset =
        static_cast<CloneTestAsset*>(Object::Produce(ClassID(CloneTestAsset), 0, nullptr, CreateNormal));
    asset->SetName(name);
    return asset;
}

UnproducibleComponent* CloneTest::AddUnproducible(GameObject& gameObject)
{
    // Made by hand: the class registry has no factory for it.
    Object* object = ProduceObject<UnproducibleComponent>(&GetKestromDefaultAllocator(), CreateNormal);
    // ProduceObject is called directly here, so the instance ID has to be assigned by hand before
    // the component is attached.
    object->AllocateAndAssignInstanceID();
    UnproducibleComponent* component = static_cast<UnproducibleComponent*>(object);
    gameObject.AddComponentInternal(component);
    return component;
}

CloneTest::Scene CloneTest::BuildScene(bool active)
{
    Scene scene;
    scene.asset = MakeAsset("Wood");
    scene.world = MakeGameObject("World");
    scene.player = MakeGameObject("Player", true, active);
    scene.left = MakeGameObject("Left", true, active);
    scene.right = MakeGameObject("Right", true, active);
    // World stays outside the cloned hierarchy. It gives the player a father and right a reference
    // target that must not be remapped.
    TransformOf(*scene.player).SetParent(&TransformOf(*scene.world));
    TransformOf(*scene.left).SetParent(&TransformOf(*scene.player));
    TransformOf(*scene.right).SetParent(&TransformOf(*scene.player));

    GameObject* members[] = {scene.player, scene.left, scene.right};
    // One target of each kind: a transform within the hierarchy, its root game object, and a
    // transform outside it.
    Object* targets[] = {&TransformOf(*scene.right), scene.player, &TransformOf(*scene.world)};
    for (int i = 0; i < 3; ++i)
    {
        CloneTestComponent* component = AddNew<CloneTestComponent>(*members[i]);
        component->m_Value = 1.5f + float(i);
        component->m_Target = targets[i];
        component->m_Asset = scene.asset;
        AddNew<CloneTestScript>(*members[i])->m_Speed = 10 + i;
    }
    // Drops the entries written while the scene was built.
    CloneJournal().clear();
    return scene;
}
