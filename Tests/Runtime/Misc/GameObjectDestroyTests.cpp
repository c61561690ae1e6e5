// Immediate destruction of components and game-object hierarchies, with
// callbacks that destroy things on the way.

#include "Tests/Runtime/Misc/ComponentRuleTestSupport.h"

namespace
{
// Destroys components, game objects and whole hierarchies through DestroyObjectHighLevel, then
// checks what survives, which callbacks ran in which order and what was logged. Most tests build
// the same tree with MakeHierarchy, whose recording components write to the shared scene journal,
// and some hang callbacks on components that destroy more objects on the way. Instance IDs are
// read before a destruction and looked up after it, because the pointers may be dead by then. This
// text has to match the logged error for the counts to work.
const char* const kDestroyedTwiceText = "Destroying object multiple times. Don't use DestroyImmediate on the "
                                        "same object in OnDisable or OnDestroy.";

class DestroyTest : public ComponentRuleTest
{
protected:
    // Root (under Outside) with children A (with A1) and B, each with a recording component.
    void MakeHierarchy()
    {
        outside = &MakeTransform("Outside");
        root = &MakeTransform("Root", outside);
        a = &MakeTransform("A", root);
        a1 = &MakeTransform("A1", a);
        b = &MakeTransform("B", root);
        // The order fixes the indices that tests use in listeners: 0 is Root, 1 is A, 2 is A1 and
        // 3 is B.
        for (Transform* transform : {root, a, a1, b})
            listeners.push_back(&AddListener(*transform, transform->GetName()));
        // Drops whatever building the tree recorded, so a test's journal starts with its own
        // actions.
        SceneJournal().clear();
    }

    // Keeps the order of the remaining entries. Tests of destruction order use it to leave out the
    // transform notices that come in between.
    std::vector<std::string> JournalWithout(const std::string& text) const
    {
        std::vector<std::string> kept;
        for (const std::string& entry : SceneJournal())
        {
            if (entry.find(text) == std::string::npos)
                kept.push_back(entry);
        }
        return kept;
    }

    // Destruction does not reset these pointers, so a test must not follow one to a transform it
    // has destroyed.
    Transform* outside = nullptr;
    Transform* root = nullptr;
    Transform* a = nullptr;
    Transform* a1 = nullptr;
    Transform* b = nullptr;
    std::vector<TestComponent*> listeners;
};
} // namespace

TEST_F(DestroyTest, HierarchiesGoChildrenFirstAfterEveryoneIsTold)
{
    MakeHierarchy();
    std::vector<int> gameObjectIDs;
    for (Transform* transform : {root, a, a1, b})
        gameObjectIDs.push_back(transform->GetGameObject()->GetInstanceID());

    DestroyObjectHighLevel(root->GetGameObject());
    // There are two passes. First each game object, father before children, is deactivated and
    // told: Root, A, A1, B. Only then are they destroyed, children before their father: A1, A, B,
    // Root. A callback in the first pass therefore still finds the whole tree. The 3 is recorded
    // when the game object goes; a component destroyed on its own records 2.
    std::vector<std::string> expected = {
        "Root:deactivate 3",
        "Root:will destroy",
        "A:deactivate 3",
        "A:will destroy",
        "A1:deactivate 3",
        "A1:will destroy",
        "B:deactivate 3",
        "B:will destroy",
        "A1:destroyed (game object alive)",
        "A:destroyed (game object alive)",
        "B:destroyed (game object alive)",
        "Root:destroyed (game object alive)",
    };
    EXPECT_EQ(expected, JournalWithout("OnTransformChanged"));
    for (int instanceID : gameObjectIDs)
        EXPECT_FALSE(IsAlive(instanceID));
    // The father that survives must lose its entry for the destroyed root.
    EXPECT_EQ(0, outside->GetChildrenCount());
    // The father outside the hierarchy was not told anything.
    EXPECT_TRUE(outside->GetGameObject()->IsActive());
}

TEST_F(DestroyTest, SingleComponentsAreDeactivatedToldAndRemoved)
{
    MakeHierarchy();
    GameObject& gameObject = *a->GetGameObject();
    TestComponent* listener = listeners[1];
    int listenerID = listener->GetInstanceID();
    DestroyObjectHighLevel(listener);
    EXPECT_EQ(
        (std::vector<std::string>{"A:deactivate 2", "A:will destroy", "A:destroyed (game object alive)"}),
        SceneJournal());
    EXPECT_FALSE(IsAlive(listenerID));
    // Only the transform is left; the game object itself stays.
    EXPECT_EQ(1, gameObject.GetComponentCount());

    // On an inactive game object it is not deactivated again.
    TestComponent* inactiveListener = listeners[2];
    a1->GetGameObject()->Deactivate(kNormalDeactivate);
    // Removes the entry of this deactivation, so a second one during the destruction would show in
    // the comparison.
    SceneJournal().clear();
    DestroyObjectHighLevel(inactiveListener);
    EXPECT_EQ((std::vector<std::string>{"A1:will destroy", "A1:destroyed (game object alive)"}),
              SceneJournal());
}

TEST_F(DestroyTest, RefusedDestructionsLeaveEverythingInPlace)
{
    GameObject& body = MakeGameObject("Body");
    std::string error;
    // Adding the joint also brings in the rigid body it depends on, which makes three components
    // with the transform.
    AddComponent(body, ClassID(HingeJoint), nullptr, &error);
    Component* rigidbody = body.QueryComponent(ClassID(Rigidbody));
    Transform* transform = body.QueryComponent<Transform>();
    LogCapture log;

    DestroyObjectHighLevel(rigidbody);
    DestroyObjectHighLevel(transform);
    EXPECT_EQ(1, log.Count("Can't remove Rigidbody because HingeJoint depends on it"));
    EXPECT_EQ(1, log.Count("Can't destroy Transform component."));
    // Both calls were refused for their own reason, so all three components are still there.
    EXPECT_EQ(3, body.GetComponentCount());

    // The switch outlasts the call, so it has to be turned off again before the forced destruction
    // below and before other tests run.
    SetDisableImmediateDestruction(true);
    DestroyObjectHighLevel(&body);
    DestroyObjectHighLevel(nullptr);
    SetDisableImmediateDestruction(false);
    // Two messages, because the null call is refused as well: the switch is checked before the
    // pointer.
    EXPECT_EQ(2,
              log.Count("Destroying object immediately is not permitted during physics trigger and contact "
                        "callbacks. You must use Destroy instead."));
    EXPECT_EQ(3, body.GetComponentCount());

    // Forced, the rigid body goes although the joint depends on it.
    int rigidbodyID = rigidbody->GetInstanceID();
    // The second argument forces the destruction and skips the dependency check that refused the
    // same component above.
    DestroyObjectHighLevel(rigidbody, true);
    EXPECT_FALSE(IsAlive(rigidbodyID));
    EXPECT_EQ((std::vector<int>{ClassID(Transform), ClassID(HingeJoint)}), ClassIDsOf(body));
}

// A transform destroyed by force must not leave its father or children
// pointing at freed memory: they are detached first.
TEST_F(DestroyTest, ForcedTransformDestructionDetachesTheHierarchy)
{
    MakeHierarchy();
    int transformID = a->GetInstanceID();
    // Read while A is still the father, as the value that A1 must keep once it is detached.
    Vector3f a1Position = a1->GetPosition();
    // Has to be forced, since a game object's transform is otherwise refused.
    DestroyObjectHighLevel(a, true);
    EXPECT_FALSE(IsAlive(transformID));
    EXPECT_EQ(1, root->GetChildrenCount());
    // B moves up to index 0, so the father's list has no gap where A was.
    EXPECT_EQ(b, root->GetChild(0));
    EXPECT_EQ(nullptr, a1->GetParent());
    EXPECT_EQ(a1Position, a1->GetPosition());

    // Without a game object it goes the same way.
    Transform& looseFather = MakeLooseTransform();
    Transform& loose = MakeLooseTransform();
    Transform& looseChild = MakeLooseTransform();
    loose.SetParent(&looseFather);
    looseChild.SetParent(&loose);
    // Needs no force, because this transform belongs to no game object.
    DestroyObjectHighLevel(&loose);
    EXPECT_EQ(0, looseFather.GetChildrenCount());
    EXPECT_EQ(nullptr, looseChild.GetParent());
}

// A bare transform under a game object's hierarchy is not destroyed with it:
// it leaves the hierarchy, keeping its world pose, instead of keeping a freed father.
TEST_F(DestroyTest, ABareChildTransformLeavesAHierarchyBeingDestroyed)
{
    MakeHierarchy();
    // The offsets of A and of the bare transform make its world position differ from its local
    // one. If the rest of the tree sits unrotated at the origin, that is (1.5, 2, 3) against (0.5,
    // 0, 0), so a detach that kept the local pose would fail.
    a->SetLocalPosition(Vector3f(1.0f, 2.0f, 3.0f));
    Transform& bare = MakeLooseTransform();
    bare.SetParent(a1, kLocalPoseStays);
    bare.SetLocalPosition(Vector3f(0.5f, 0.0f, 0.0f));
    // Read after the last change of pose and before the destruction, as the reference for the
    // check at the end.
    Vector3f worldPosition = bare.GetPosition();

    DestroyObjectHighLevel(root->GetGameObject());
    EXPECT_EQ(nullptr, bare.GetParent());
    EXPECT_EQ(nullptr, bare.GetGameObject());
    EXPECT_EQ(worldPosition, bare.GetPosition());
}

TEST_F(DestroyTest, ACallbackDestroyingItsOwnComponentAgainIsRefused)
{
    GameObject& robot = MakeGameObject("Robot");
    FakeClass& mover = m_Services.AddClass("Game", "Mover", m_Services.monoBehaviour);
    TestScript& script = AddScript(robot, m_Services.AddScript(&mover));
    int scriptID = script.GetInstanceID();
    // Runs inside the script's own destruction. The nested call has to log and return, leaving the
    // outer call to finish.
    script.onWillDestroy = [](TestScript& self) { DestroyObjectHighLevel(&self); };

    LogCapture log;
    DestroyObjectHighLevel(&script);
    EXPECT_EQ(1, log.Count(kDestroyedTwiceText));
    EXPECT_FALSE(IsAlive(scriptID));
    // Each entry appears once, so the refused call did not tell the script a second time.
    EXPECT_EQ((std::vector<std::string>{"script:will destroy", "script:destroyed"}), SceneJournal());
    EXPECT_EQ(1, robot.GetComponentCount());
}

TEST_F(DestroyTest, AComponentDestroyedFromItsDeactivationIsNotTouchedAgain)
{
    MakeHierarchy();
    TestComponent* listener = listeners[3];
    int listenerID = listener->GetInstanceID();
    // Unlike a repeat from the will-destroy callback, a destruction asked for during deactivation
    // is carried out and logs nothing.
    listener->onDeactivate = [](TestComponent& self) { DestroyObjectHighLevel(&self); };

    LogCapture log;
    DestroyObjectHighLevel(listener);
    EXPECT_EQ(0u, log.Size());
    EXPECT_FALSE(IsAlive(listenerID));
    // One deactivation belongs to the outer call and one to the nested call, which also completes
    // the destruction. The outer call must then notice that the component is gone, or it would
    // tell freed memory.
    EXPECT_EQ((std::vector<std::string>{"B:deactivate 2", "B:deactivate 2", "B:will destroy",
                                        "B:destroyed (game object alive)"}),
              SceneJournal());
    EXPECT_EQ(1, b->GetGameObject()->GetComponentCount());
}

TEST_F(DestroyTest, CallbacksMayDestroyPartsOfTheHierarchyBeingDestroyed)
{
    MakeHierarchy();
    GameObject* childA = a->GetGameObject();
    GameObject* rootObject = root->GetGameObject();
    int rootID = rootObject->GetInstanceID();
    // The root's component destroys child A before A is told; B's destroys the root again.
    listeners[0]->onWillDestroy = [childA](TestComponent&) { DestroyObjectHighLevel(childA); };
    // The captured pointer is still good when B is told, because the root is destroyed last.
    listeners[3]->onWillDestroy = [rootObject](TestComponent&) { DestroyObjectHighLevel(rootObject); };
    std::vector<int> gameObjectIDs;
    for (Transform* transform : {root, a, a1, b})
        gameObjectIDs.push_back(transform->GetGameObject()->GetInstanceID());

    LogCapture log;
    DestroyObjectHighLevel(rootObject);
    // Only the repeated destruction of the root is refused. Destroying A from the root's callback
    // is allowed, as A has not been told yet.
    EXPECT_EQ(1, log.Count(kDestroyedTwiceText));
    for (int instanceID : gameObjectIDs)
        EXPECT_FALSE(IsAlive(instanceID));
    EXPECT_FALSE(IsAlive(rootID));
    // A and A1 are told and destroyed entirely within the root's callback, before B hears
    // anything. The outer run then has to pass over them, so neither appears twice.
    std::vector<std::string> expected = {
        "Root:deactivate 3",
        "Root:will destroy",
        // A's own destruction, from the callback.
        "A:deactivate 3",
        "A:will destroy",
        "A1:deactivate 3",
        "A1:will destroy",
        "A1:destroyed (game object alive)",
        "A:destroyed (game object alive)",
        "B:deactivate 3",
        "B:will destroy",
        "B:destroyed (game object alive)",
        "Root:destroyed (game object alive)",
    };
    EXPECT_EQ(expected, JournalWithout("OnTransformChanged"));
    EXPECT_EQ(0, outside->GetChildrenCount());
}

// Destroying an ancestor from a callback of the hierarchy's destruction would
// free game objects under the running call: it is refused like a second destroy.
TEST_F(DestroyTest, AnAncestorOfAHierarchyBeingDestroyedIsNotDestroyedFromItsCallbacks)
{
    MakeHierarchy();
    GameObject* outsideObject = outside->GetGameObject();
    listeners[2]->onWillDestroy = [outsideObject](TestComponent&) { DestroyObjectHighLevel(outsideObject); };
    std::vector<int> gameObjectIDs;
    for (Transform* transform : {root, a, a1, b})
        gameObjectIDs.push_back(transform->GetGameObject()->GetInstanceID());

    LogCapture log;
    DestroyObjectHighLevel(root->GetGameObject());
    // Only the ancestor's destruction is refused; the one already running goes on to its end.
    EXPECT_EQ(1, log.Count(kDestroyedTwiceText));
    for (int instanceID : gameObjectIDs)
        EXPECT_FALSE(IsAlive(instanceID));
    // Reads the ID through the pointer, which works only because the ancestor survived.
    EXPECT_TRUE(IsAlive(outsideObject->GetInstanceID()));
    EXPECT_EQ(0, outside->GetChildrenCount());
}

TEST_F(DestroyTest, ObjectsOtherThanComponentsAndGameObjectsAreDestroyedDirectly)
{
    TestScriptAsset& asset = m_Services.AddScript(nullptr);
    // Taken first, since the reference is dead after the call.
    int assetID = asset.GetInstanceID();
    DestroyObjectHighLevel(&asset);
    EXPECT_FALSE(IsAlive(assetID));
}
