// The enabled state of behaviours: when they enter and leave their managers,
// and their stored form.

#include "Tests/Runtime/BaseClasses/GameObjectTestSupport.h"

namespace
{

// Checks when a behaviour enters and leaves its managers, and how its enabled flag is stored.
// Membership needs both the enabled flag and an active game object, so the tests change one while
// holding the other and read TestScript's add and remove counters to catch calls that should not
// happen. The last test writes a script to bytes, edits the flag there and reads it back into
// another script.
class BehaviourTest : public GameObjectTest
{
};

TEST_F(BehaviourTest, AnEnabledBehaviourEntersItsManagersWithItsActiveGameObject)
{
    GameObject* gameObject = MakeGameObject("Hero", false);
    TestScript* script = AddNew<TestScript>(*gameObject, "hero");
    EXPECT_TRUE(script->GetEnabled());
    EXPECT_FALSE(script->IsAddedToManager());

    gameObject->Activate();
    EXPECT_TRUE(script->IsAddedToManager());
    EXPECT_EQ(1, script->addCount);

    // Deactivating takes it out and keeps the flag.
    gameObject->Deactivate(kNormalDeactivate);
    EXPECT_FALSE(script->IsAddedToManager());
    EXPECT_TRUE(script->GetEnabled());
    EXPECT_EQ(1, script->removeCount);
}

TEST_F(BehaviourTest, AttachingToAnActiveGameObjectAddsAtOnce)
{
    GameObject* gameObject = MakeGameObject("Hero");
    TestScript* script = AddNew<TestScript>(*gameObject, "hero");
    EXPECT_TRUE(script->IsAddedToManager());
    EXPECT_EQ(1, script->addCount);
}

TEST_F(BehaviourTest, SettingTheCurrentValueCallsNeitherAddNorRemove)
{
    GameObject* gameObject = MakeGameObject("Hero");
    TestScript* script = AddNew<TestScript>(*gameObject, "hero");
    script->SetEnabled(true);
    // The single add comes from attaching to an active object; setting the flag to true again must
    // not add a second.
    EXPECT_EQ(1, script->addCount);
    EXPECT_EQ(0, script->removeCount);

    script->SetEnabled(false);
    script->SetEnabled(false);
    // Two calls with false give one removal, as the second changes nothing.
    EXPECT_EQ(1, script->removeCount);
    EXPECT_FALSE(script->IsAddedToManager());

    script->SetEnabled(true);
    EXPECT_EQ(2, script->addCount);
}

TEST_F(BehaviourTest, EnablingOnAnInactiveGameObjectWaitsForActivation)
{
    GameObject* gameObject = MakeGameObject("Hero", false);
    TestScript* script = AddNew<TestScript>(*gameObject, "hero");
    script->SetEnabled(false);
    script->SetEnabled(true);
    EXPECT_TRUE(script->GetEnabled());
    // The flag is on, but the object is inactive, so the add is put off until Activate.
    EXPECT_EQ(0, script->addCount);

    gameObject->Activate();
    EXPECT_EQ(1, script->addCount);
}

TEST_F(BehaviourTest, ADisabledBehaviourStaysOutWhenItsGameObjectIsActivated)
{
    GameObject* gameObject = MakeGameObject("Hero", false);
    TestScript* script = AddNew<TestScript>(*gameObject, "hero");
    script->SetEnabled(false);
    gameObject->Activate();
    EXPECT_EQ(0, script->addCount);
    gameObject->Deactivate(kNormalDeactivate);
    // A removal is paired with an earlier add; this script was never added, so deactivating must
    // not call it.
    EXPECT_EQ(0, script->removeCount);
}

TEST_F(BehaviourTest, TheStoredFormIsTheOwnerThenThePaddedEnabledByte)
{
    GameObject* gameObject = MakeGameObject("Hero");
    TestScript* script = AddNew<TestScript>(*gameObject, "hero");
    script->SetEnabled(false);

    std::vector<UInt8> bytes = WriteObject(*script);
    // Eight bytes of owner, one byte for the flag at offset 8 and three of padding make 12.
    ASSERT_EQ(12u, bytes.size());
    EXPECT_EQ(0, bytes[8]);

    bytes[8] = 1;
    TestScript* copy = Make<TestScript>();
    // Disabled first, so that the enabled state checked below can only come from the bytes read.
    copy->SetEnabled(false);
    EXPECT_EQ(12u, ReadObject(*copy, bytes));
    EXPECT_TRUE(copy->GetEnabled());

    TypeTree root = ObjectTypeTree(*script);
    ASSERT_EQ(2u, root.children.size());
    EXPECT_EQ("m_Enabled", root.children.back().fieldName);
    EXPECT_EQ("UInt8", root.children.back().typeName);
    // The alignment flag is masked out, so this compares the remaining flags alone.
    EXPECT_EQ(0x101u, root.children.back().metaFlags & ~kAlignBytesFlag);
}

} // namespace
