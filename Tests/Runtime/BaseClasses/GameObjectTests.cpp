// Game objects and components: activation, the component list and its
// queries, layers and tags with the active lists, the interest mask, the
// repair after loading and the stored form.

#include "Runtime/Graphics/Transform.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Tests/Runtime/BaseClasses/GameObjectTestSupport.h"

#include <algorithm>

namespace
{

// Adds journal filtering and list inspection to the shared fixture.
class GameObjectTests : public GameObjectTest
{
protected:
    // The journal entries of one double.
    static std::vector<std::string> EntriesOf(const std::string& label)
    {
        std::vector<std::string> entries;
        for (const std::string& entry : Journal())
        {
            // The colon is part of the comparison, so label "a" matches "a:awake 8" but not
            // "active:awake 8". What follows it, here "awake 8", is returned.
            if (entry.compare(0, label.size() + 1, label + ":") == 0)
                entries.push_back(entry.substr(label.size() + 1));
        }
        return entries;
    }

    // Copies the pointers into a vector, so the result is a snapshot that later list changes do
    // not affect.
    static std::vector<GameObject*> Members(List<GameObject>& list)
    {
        std::vector<GameObject*> members;
        for (List<GameObject>::iterator it = list.begin(); it != list.end(); ++it)
            members.push_back(it->GetData());
        return members;
    }

    static bool Contains(List<GameObject>& list, GameObject* gameObject)
    {
        std::vector<GameObject*> members = Members(list);
        return std::find(members.begin(), members.end(), gameObject) != members.end();
    }
};

// A game object's stream: the pairs, layer 0, an empty name, tag 0, inactive.
std::vector<UInt8> GameObjectStream(const std::vector<std::pair<int, int>>& classAndInstanceIDs)
{
    // The length is 15 + 12n bytes for n pairs: 4 for the count, 12 per pair, 4 for the layer, 4
    // for the name length, 2 for the tag and 1 for the active flag. No pairs give 15 bytes, three
    // give 51.
    std::vector<UInt8> bytes;
    AppendSInt32(bytes, SInt32(classAndInstanceIDs.size()));
    for (const std::pair<int, int>& pair : classAndInstanceIDs)
    {
        AppendSInt32(bytes, pair.first);
        AppendSInt32(bytes, pair.second); // without a serialized file: the instance ID, then 0
        AppendSInt32(bytes, 0);
    }
    AppendSInt32(bytes, 0);               // m_Layer
    AppendSInt32(bytes, 0);               // m_Name
    bytes.insert(bytes.end(), {0, 0, 0}); // m_Tag, m_IsActive
    return bytes;
}

// ---- Activation ---------------------------------------------------------------------------------

TEST_F(GameObjectTests, ActivationWakesEveryComponentOnceWithModeEight)
{
    GameObject* gameObject = MakeGameObject("Door", false);
    AddNew<TestComponent>(*gameObject, "a");
    AddNew<TestScript>(*gameObject, "s");
    // Joining an inactive object already recorded "awake 0"; without this clear the exact
    // comparison below would fail.
    Journal().clear();

    gameObject->Activate();
    // The second call must do nothing: the comparison is with a whole one-entry list, so another
    // wake-up would fail it.
    gameObject->Activate();
    EXPECT_EQ(std::vector<std::string>{"awake 8"}, EntriesOf("a"));
    EXPECT_TRUE(gameObject->IsActive());
}

TEST_F(GameObjectTests, AComponentAddedWhileActivatingIsWokenToo)
{
    GameObject* gameObject = MakeGameObject("Spawner", false);
    TestComponent* first = AddNew<TestComponent>(*gameObject, "first");
    // Runs in the middle of the activation, so the component list grows while it is being walked.
    first->onAwake = [this](TestComponent& self) { AddNew<TestComponent>(*self.GetGameObject(), "late"); };
    Journal().clear();

    gameObject->Activate();
    std::vector<std::string> late = EntriesOf("late");
    // Mode 8 must occur at least once, and mode 0, which a component joining an inactive object
    // gets, must not occur: the newcomer is treated as joining an active object.
    EXPECT_NE(late.end(), std::find(late.begin(), late.end(), "awake 8"));
    EXPECT_EQ(late.end(), std::find(late.begin(), late.end(), "awake 0"));
    EXPECT_EQ(2, gameObject->GetComponentCount());
}

TEST_F(GameObjectTests, DeactivationAndReactivationReachTheComponentsOnce)
{
    GameObject* gameObject = MakeGameObject("Lamp");
    AddNew<TestComponent>(*gameObject, "a");
    Journal().clear();

    gameObject->Deactivate(kNormalDeactivate);
    // Repeated on purpose: the single "deactivate 0" below shows that an inactive object does not
    // pass a second deactivation on.
    gameObject->Deactivate(kNormalDeactivate);
    EXPECT_FALSE(gameObject->IsActive());
    EXPECT_EQ(std::vector<std::string>{"deactivate 0"}, EntriesOf("a"));

    // Starts the second half from an empty journal, so the wake-up is checked apart from the
    // deactivation.
    Journal().clear();
    gameObject->Activate();
    gameObject->Activate();
    EXPECT_EQ(std::vector<std::string>{"awake 8"}, EntriesOf("a"));
}

TEST_F(GameObjectTests, AComponentAlwaysKnowsItsGameObject)
{
    GameObject* inactive = MakeGameObject("Inactive", false);
    TestComponent* component = AddNew<TestComponent>(*inactive, "a");
    EXPECT_EQ(inactive, component->GetGameObject());
    EXPECT_FALSE(component->IsActive());
    // A component is woken on joining even when its game object is inactive, but with mode 0
    // instead of 8.
    EXPECT_EQ("awake 0", EntriesOf("a").front());
    EXPECT_STREQ("Inactive", component->GetName());

    // Renaming through the component renames the game object.
    component->SetName("Renamed");
    EXPECT_STREQ("Renamed", inactive->GetName());

    inactive->Activate();
    EXPECT_TRUE(component->IsActive());

    Journal().clear();
    // Removal detaches without destroying, so the component can still be examined below.
    inactive->RemoveComponentAtIndex(0);
    EXPECT_EQ(nullptr, component->GetGameObject());
    EXPECT_FALSE(component->IsActive());
    // With no game object to take a name from, the component answers with its class name,
    // MeshFilter, the class this double is bound to.
    EXPECT_STREQ("MeshFilter", component->GetName());
    // Removing is not deactivating.
    EXPECT_TRUE(EntriesOf("a").empty());
}

TEST_F(GameObjectTests, AttachingTellsEveryComponentAndPassesTheHideFlags)
{
    GameObject* gameObject = MakeGameObject("Tree");
    // Set before anything joins, so the flags on the second component can only have come from the
    // attaching.
    gameObject->SetHideFlags(1);
    TestComponent* first = AddNew<TestComponent>(*gameObject, "first");
    TestComponent* second = AddNew<TestComponent>(*gameObject, "second");
    EXPECT_EQ(1, second->GetHideFlags());
    const std::string told = "OnDidAddComponent " + std::to_string(second->GetInstanceID());
    // Both the component already present and the newcomer itself hear of the join, exactly once
    // each.
    EXPECT_EQ(1, std::count(Journal().begin(), Journal().end(), "first:" + told));
    EXPECT_EQ(1, std::count(Journal().begin(), Journal().end(), "second:" + told));

    // A later change also has to reach the components already attached.
    gameObject->SetHideFlags(2);
    EXPECT_EQ(2, first->GetHideFlags());
    EXPECT_EQ(2, second->GetHideFlags());
}

TEST_F(GameObjectTests, WillDestroyDeactivatesThenTellsEveryComponent)
{
    GameObject* gameObject = MakeGameObject("Doomed");
    AddNew<TestComponent>(*gameObject, "a");
    Journal().clear();
    // Prepares for destruction but does not free the object, which is still queried below and left
    // to the fixture to destroy.
    gameObject->WillDestroyGameObject();
    EXPECT_TRUE(gameObject->IsDestroying());
    EXPECT_FALSE(gameObject->IsActive());
    // The order matters: components are deactivated, with operation 3, before they are told of the
    // destruction.
    EXPECT_EQ((std::vector<std::string>{"deactivate 3", "will destroy"}), EntriesOf("a"));
}

// ---- Queries --------------------------------------------------------------------------------------

TEST_F(GameObjectTests, QueriesTestTheStoredClassAndItsBases)
{
    GameObject* gameObject = MakeGameObject("Crate");
    TestComponent* plain = AddNew<TestComponent>(*gameObject, "plain");
    TestCollider* box = AddNew<TestCollider>(*gameObject, "box");
    TestScript* script = AddNew<TestScript>(*gameObject, "script");

    // All three components derive from Component, so this checks that the first in the list
    // answers.
    EXPECT_EQ(plain, gameObject->QueryComponent(ClassID(Component)));
    // In C++ TestCollider derives straight from Component. It is found as a Collider because the
    // query goes by the stored class ID, BoxCollider, and the bases of that class.
    EXPECT_EQ(box, gameObject->QueryComponent(ClassID(Collider)));
    EXPECT_EQ(script, gameObject->QueryComponent<Behaviour>());
    EXPECT_EQ(nullptr, gameObject->QueryComponent(ClassID(Camera)));
    EXPECT_EQ(3, gameObject->CountDerivedComponents(ClassID(Component)));
    EXPECT_EQ(1, gameObject->CountDerivedComponents(ClassID(Collider)));
    EXPECT_EQ(2, gameObject->GetComponentIndex(script));
    // A component that never joined has no place in the list, which is reported as -1.
    EXPECT_EQ(-1, gameObject->GetComponentIndex(Make<TestComponent>()));
    EXPECT_EQ(ClassID(BoxCollider), gameObject->GetComponentClassIDAtIndex(1));
}

// Searched through the component index or walked, the first in list order
// answers, through joins and leaves before and after it.
TEST_F(GameObjectTests, QueriesAnswerInListOrderThroughJoinsAndLeaves)
{
    for (const std::pair<const char*, int>& mode : IndexedAndWalked())
    {
        // Alive for one pass of the loop, so each pass builds and queries its game object under
        // one search mode. The mode's name is streamed into the failures to tell the passes apart.
        IndexedComponentCount indexed(mode.second);
        GameObject* gameObject = MakeGameObject("Crate");
        TestComponent* plain = AddNew<TestComponent>(*gameObject, "plain");
        TestCollider* box = AddNew<TestCollider>(*gameObject, "box");
        TestScript* script = AddNew<TestScript>(*gameObject, "script");
        TestCollider* secondBox = AddNew<TestCollider>(*gameObject, "second box");
        // The list is now plain 0, box 1, script 2, second box 3, last plain 4; the indices
        // expected below follow from it.
        TestComponent* lastPlain = AddNew<TestComponent>(*gameObject, "last plain");
        EXPECT_EQ(plain, gameObject->QueryComponent(ClassID(Component))) << mode.first;
        EXPECT_EQ(box, gameObject->QueryComponent(ClassID(Collider))) << mode.first;
        EXPECT_EQ(script, gameObject->QueryComponent<Behaviour>()) << mode.first;
        EXPECT_EQ(nullptr, gameObject->QueryComponent(ClassID(Camera))) << mode.first;
        EXPECT_EQ(2, gameObject->CountDerivedComponents(ClassID(Collider))) << mode.first;
        EXPECT_EQ(3, gameObject->GetComponentIndex(secondBox)) << mode.first;

        // Taking out index 1 moves the later entries down by one: second box goes from 3 to 2 and
        // becomes the first Collider.
        DetachAndDestroy(*box);
        EXPECT_EQ(secondBox, gameObject->QueryComponent(ClassID(Collider))) << mode.first;
        EXPECT_EQ(1, gameObject->CountDerivedComponents(ClassID(Collider))) << mode.first;
        EXPECT_EQ(2, gameObject->GetComponentIndex(secondBox)) << mode.first;

        // Removing the head leaves script 0, second box 1, last plain 2, so the first answer
        // changes for both Component and MeshFilter.
        DetachAndDestroy(*plain);
        EXPECT_EQ(script, gameObject->QueryComponent(ClassID(Component))) << mode.first;
        EXPECT_EQ(lastPlain, gameObject->QueryComponent(ClassID(MeshFilter))) << mode.first;
        EXPECT_EQ(2, gameObject->GetComponentIndex(lastPlain)) << mode.first;

        // Joins at the end, index 3. The older second box must still answer first, which an index
        // that put newcomers in front would get wrong.
        TestCollider* thirdBox = AddNew<TestCollider>(*gameObject, "third box");
        EXPECT_EQ(secondBox, gameObject->QueryComponent(ClassID(Collider))) << mode.first;
        EXPECT_EQ(2, gameObject->CountDerivedComponents(ClassID(Collider))) << mode.first;
        EXPECT_EQ(3, gameObject->GetComponentIndex(thirdBox)) << mode.first;
        EXPECT_EQ(-1, gameObject->GetComponentIndex(Make<TestComponent>())) << mode.first;
    }
}

// ---- Layer and tag ----------------------------------------------------------------------------------

TEST_F(GameObjectTests, ALayerOutsideZeroToThirtyOneIsRefused)
{
    GameObject* gameObject = MakeGameObject("Layered");
    AddNew<TestComponent>(*gameObject, "a");
    // A known valid value to fall back on: each refused call below must leave 5 in place.
    gameObject->SetLayer(5);
    for (int layer : {32, -1, 1000})
    {
        Journal().clear();
        // A new capture for each value, so an error logged for one layer cannot satisfy the check
        // for the next.
        LogCapture capture;
        gameObject->SetLayer(layer);
        EXPECT_TRUE(capture.Contains(
            "A game object can only be in one layer. The layer needs to be in the range [0...31]"));
        EXPECT_EQ(5, gameObject->GetLayer());
        // A refused layer must not send OnLayersChanged either.
        EXPECT_TRUE(EntriesOf("a").empty());
    }
    Journal().clear();
    // The highest layer in range: accepted, and announced to the components once.
    gameObject->SetLayer(31);
    EXPECT_EQ(31, gameObject->GetLayer());
    EXPECT_EQ(std::vector<std::string>{"OnLayersChanged"}, EntriesOf("a"));
}

TEST_F(GameObjectTests, TagsMoveActiveObjectsBetweenTheActiveLists)
{
    GameObjectManager& manager = GetGameObjectManager();
    GameObject* first = MakeGameObject("First");
    GameObject* second = MakeGameObject("Second");
    AddNew<TestComponent>(*second, "a");
    EXPECT_TRUE(Contains(manager.m_ActiveNodes, second));
    EXPECT_FALSE(Contains(manager.m_TaggedNodes, second));

    // Gives the tagged list a member beforehand, so the back() check below shows that the second
    // object is appended behind it.
    first->SetTag(1);
    Journal().clear();
    second->SetTag(6);
    EXPECT_EQ(second, manager.m_TaggedNodes.back().GetData());
    EXPECT_FALSE(Contains(manager.m_ActiveNodes, second));
    // A tag change is announced with the same message as a layer change.
    EXPECT_EQ(std::vector<std::string>{"OnLayersChanged"}, EntriesOf("a"));

    // Tag 0 means untagged: the object goes back to the end of the plain active list.
    second->SetTag(0);
    EXPECT_EQ(second, manager.m_ActiveNodes.back().GetData());
    EXPECT_FALSE(Contains(manager.m_TaggedNodes, second));

    GameObject* inactive = MakeGameObject("Inactive", false);
    // An inactive object stores its tag but enters neither list.
    inactive->SetTag(6);
    EXPECT_EQ(6u, inactive->GetTag());
    EXPECT_FALSE(Contains(manager.m_ActiveNodes, inactive));
    EXPECT_FALSE(Contains(manager.m_TaggedNodes, inactive));

    // The second object has tag 0 again, so the plain active list is the one it has to leave.
    second->Deactivate(kNormalDeactivate);
    EXPECT_FALSE(Contains(manager.m_ActiveNodes, second));
}

// ---- Interest bits ------------------------------------------------------------------------------------

TEST_F(GameObjectTests, TheMaskIsRecomputedAtOnceOnlyWhileActive)
{
    GameObject* inactive = MakeGameObject("Inactive", false);
    TestComponent* first = AddNew<TestComponent>(*inactive, "first");
    // Both masks are assigned after the components have joined, so a mask fixed at joining time
    // would miss them; the value read below has to reflect the later assignments.
    first->supportedMessages = kTransformChangedNotification;
    AddNew<TestComponent>(*inactive, "second")->supportedMessages = kHasOnWillRenderObject;
    EXPECT_EQ(0, std::count_if(Journal().begin(), Journal().end(),
                               [](const std::string& entry)
                               { return entry.find("supported") != std::string::npos; }));
    EXPECT_EQ(kTransformChangedNotification | kHasOnWillRenderObject, inactive->GetSupportedMessages());

    GameObject* active = MakeGameObject("Active");
    AddNew<TestComponent>(*active, "old");
    Journal().clear();
    // Built by hand instead of with AddNew, because the mask has to be set before the component
    // joins: the join itself triggers the recomputation.
    TestComponent* added = Make<TestComponent>();
    added->label = "new";
    added->supportedMessages = kTransformChangedNotification;
    active->AddComponentInternal(added);
    // The entry holds the whole mask in decimal, here 8, and goes to the old component as well as
    // to the new one.
    EXPECT_EQ(1, std::count(Journal().begin(), Journal().end(), "old:supported 8"));
    EXPECT_EQ(1, std::count(Journal().begin(), Journal().end(), "new:supported 8"));

    // An unchanged mask tells nobody.
    Journal().clear();
    // Its own mask is the default 0, so the combined mask stays at 8.
    AddNew<TestComponent>(*active, "quiet");
    EXPECT_EQ(0, std::count(Journal().begin(), Journal().end(), "old:supported 8"));
}

// ---- Repair after loading ------------------------------------------------------------------------------

GameObject* s_AddedTransformTo = nullptr;
int s_AddedClassID = 0;

// Stands in for the engine's component adder and notes its arguments in the two statics, as a
// plain function pointer carries no state. Returning null adds nothing, so the caller's component
// count stays as the repair left it.
Component* RecordAddComponent(GameObject& gameObject, int classID)
{
    s_AddedTransformTo = &gameObject;
    s_AddedClassID = classID;
    return nullptr;
}

// A component read with the game object as its stored owner, as a file makes it.
template <class T>
T* ReadOwnedComponent(T& component, GameObject& owner)
{
    // The stream is 8 bytes, the owner's instance ID and a zero. Reading it sets the component's
    // link to its owner but does not put the component into the owner's list; a test supplies that
    // side through GameObjectStream.
    std::vector<UInt8> stream;
    AppendSInt32(stream, owner.GetInstanceID());
    AppendSInt32(stream, 0);
    EXPECT_EQ(stream.size(), ReadObject(component, stream));
    return &component;
}

// A list read from a file is searched like one built by joins: its pairs
// are found by their places, before the repair loads them and after.
TEST_F(GameObjectTests, AReadListIsSearchedInOrderBeforeAndAfterItsRepair)
{
    for (const std::pair<const char*, int>& mode : IndexedAndWalked())
    {
        IndexedComponentCount indexed(mode.second);
        GameObject* loaded = MakeGameObject("Loaded", false);
        TestComponent* first = ReadOwnedComponent(*Make<TestComponent>(), *loaded);
        Transform* transform = ReadOwnedComponent(*Make<Transform>(), *loaded);
        TestComponent* last = ReadOwnedComponent(*Make<TestComponent>(), *loaded);
        // Reading this fills the list directly, with no join and no message, so the search cannot
        // rely on anything a join would have set up.
        std::vector<UInt8> stream = GameObjectStream({{ClassID(MeshFilter), first->GetInstanceID()},
                                                      {ClassID(Transform), transform->GetInstanceID()},
                                                      {ClassID(MeshFilter), last->GetInstanceID()}});
        EXPECT_EQ(stream.size(), ReadObject(*loaded, stream));
        EXPECT_EQ(transform, loaded->QueryComponent(ClassID(Transform))) << mode.first;
        EXPECT_EQ(2, loaded->GetComponentIndex(last)) << mode.first;

        // Each pair names a live component owned by this object, and a Transform is present, so
        // the repair has to keep all three in their places.
        loaded->CheckConsistency();
        ASSERT_EQ(3, loaded->GetComponentCount()) << mode.first;
        EXPECT_EQ(2, loaded->GetComponentIndex(last)) << mode.first;
        // Leaves the Transform at 0 and the last MeshFilter at 1; the component joined below then
        // takes 2 and makes the second MeshFilter.
        loaded->RemoveComponentAtIndex(0);
        EXPECT_EQ(last, loaded->QueryComponent(ClassID(MeshFilter))) << mode.first;
        EXPECT_EQ(1, loaded->GetComponentIndex(last)) << mode.first;
        TestComponent* joined = AddNew<TestComponent>(*loaded, "joined");
        EXPECT_EQ(2, loaded->GetComponentIndex(joined)) << mode.first;
        EXPECT_EQ(2, loaded->CountDerivedComponents(ClassID(MeshFilter))) << mode.first;
    }
}

TEST_F(GameObjectTests, CheckConsistencyDropsBrokenPairsAndAsksForATransform)
{
    GameObject* loaded = MakeGameObject("Loaded", false);
    GameObject* other = MakeGameObject("Other", false);
    TestComponent* own = ReadOwnedComponent(*Make<TestComponent>(), *loaded);
    TestComponent* foreign = AddNew<TestComponent>(*other, "foreign");
    // Meant to match no living object, like a reference to a component that was lost.
    const int kGoneInstanceID = 987654;

    // One sound pair, one whose component does not exist and one whose component belongs to
    // another game object.
    std::vector<UInt8> stream = GameObjectStream({{ClassID(MeshFilter), own->GetInstanceID()},
                                                  {ClassID(MeshFilter), kGoneInstanceID},
                                                  {ClassID(MeshFilter), foreign->GetInstanceID()}});
    EXPECT_EQ(stream.size(), ReadObject(*loaded, stream));
    // Reading takes the broken pairs as they are; dropping them is the work of CheckConsistency.
    ASSERT_EQ(3, loaded->GetComponentCount());

    // Replaces the adder for the whole process, so the request for a Transform is recorded but not
    // carried out.
    SetAddComponentFunction(&RecordAddComponent);
    LogCapture capture;
    loaded->CheckConsistency();
    // Restored before the first check, since a failing ASSERT leaves the test early and would pass
    // the recorder on to later tests.
    SetAddComponentFunction(&AddComponentAndLogFailure);

    EXPECT_TRUE(
        capture.Contains("Component MeshFilter could not be loaded when loading game object. Cleaning up!"));
    EXPECT_TRUE(capture.Contains("Failed to load component (MeshFilter)! Removing it!"));
    EXPECT_TRUE(capture.Contains("Transform component could not be found on game object. Adding one!"));
    // An exact count, so any further error from the repair fails the test.
    EXPECT_EQ(3, capture.CountOfType(LogType_Error));
    // The recorder added no Transform, so the one sound component is all that remains.
    ASSERT_EQ(1, loaded->GetComponentCount());
    EXPECT_EQ(own, loaded->GetComponentPtrAtIndex(0));
    // The foreign component loses its pair here but is not destroyed; the repair leaves it with
    // hide flags 13.
    EXPECT_EQ(13, foreign->GetHideFlags());
    EXPECT_EQ(loaded, s_AddedTransformTo);
    EXPECT_EQ(ClassID(Transform), s_AddedClassID);
}

// The engine's start-up installs the adder the repair uses: no test sets it here.
TEST_F(GameObjectTests, AGameObjectLoadedWithoutATransformGetsOne)
{
    GameObject* loaded = MakeGameObject("Bare", false);
    // With no pairs the list is empty, so the missing Transform is the single thing left to
    // repair.
    std::vector<UInt8> stream = GameObjectStream({});
    EXPECT_EQ(stream.size(), ReadObject(*loaded, stream));
    ASSERT_EQ(0, loaded->GetComponentCount());

    LogCapture capture;
    loaded->CheckConsistency();
    EXPECT_TRUE(capture.Contains("Transform component could not be found on game object. Adding one!"));
    // Unlike the test above, the real adder runs here, so the Transform does appear in the list.
    ASSERT_EQ(1, loaded->GetComponentCount());
    EXPECT_EQ(ClassID(Transform), loaded->GetComponentClassIDAtIndex(0));
}

// A file listing a plain component under the Transform's class ID: typed
// queries never hand it out as a Transform, and the repair corrects the pair.
TEST_F(GameObjectTests, APairWhoseClassIsNotTheComponentsOwnIsCorrected)
{
    GameObject* loaded = MakeGameObject("Liar", false);
    TestComponent* impostor = ReadOwnedComponent(*Make<TestComponent>(), *loaded);
    // The pair claims Transform while its instance ID leads to a TestComponent, whose own class is
    // MeshFilter.
    std::vector<UInt8> stream = GameObjectStream({{ClassID(Transform), impostor->GetInstanceID()}});
    EXPECT_EQ(stream.size(), ReadObject(*loaded, stream));
    // Even before the repair the wrong pair must not answer: the caller would use a TestComponent
    // through a Transform pointer.
    EXPECT_EQ(nullptr, loaded->QueryComponent<Transform>());

    LogCapture capture;
    loaded->CheckConsistency();
    EXPECT_TRUE(capture.Contains("Component MeshFilter is listed as Transform. Correcting it!"));
    // The corrected pair keeps place 0. It no longer counts as a Transform, so a real one is added
    // behind it.
    ASSERT_EQ(2, loaded->GetComponentCount());
    EXPECT_EQ(ClassID(MeshFilter), loaded->GetComponentClassIDAtIndex(0));
    EXPECT_EQ(impostor, loaded->GetComponentPtrAtIndex(0));
    Transform* transform = loaded->QueryComponent<Transform>();
    ASSERT_NE(nullptr, transform);
    EXPECT_EQ(ClassID(Transform), transform->GetClassIDVirtual());
}

TEST_F(GameObjectTests, AComponentListedTwiceIsKeptOnce)
{
    GameObject* loaded = MakeGameObject("Twice", false);
    TestComponent* twice = ReadOwnedComponent(*Make<TestComponent>(), *loaded);
    Transform* transform = ReadOwnedComponent(*Make<Transform>(), *loaded);
    // The same instance ID stands at places 0 and 2, with a Transform between them to show which
    // of the two is dropped.
    std::vector<UInt8> stream = GameObjectStream({{ClassID(MeshFilter), twice->GetInstanceID()},
                                                  {ClassID(Transform), transform->GetInstanceID()},
                                                  {ClassID(MeshFilter), twice->GetInstanceID()}});
    EXPECT_EQ(stream.size(), ReadObject(*loaded, stream));

    LogCapture capture;
    loaded->CheckConsistency();
    EXPECT_TRUE(capture.Contains("Component MeshFilter is listed more than once. Removing the repeat!"));
    // A Transform is listed, so the repeat is the one fault to report.
    EXPECT_EQ(1, capture.CountOfType(LogType_Error));
    ASSERT_EQ(2, loaded->GetComponentCount());
    // The first occurrence stays and the later one goes, so the order is unchanged.
    EXPECT_EQ(twice, loaded->GetComponentPtrAtIndex(0));
    EXPECT_EQ(transform, loaded->GetComponentPtrAtIndex(1));
}

// Nothing would clear the link of a component its game object does not list
// when that game object goes: the component is detached on loading.
TEST_F(GameObjectTests, AComponentItsGameObjectDoesNotListIsDetached)
{
    GameObject* owner = MakeGameObject("Owner", false);
    TestComponent* listed = AddNew<TestComponent>(*owner, "listed");
    // Both components link to the owner, but this one was read from a stream and never joined, so
    // the owner's list does not contain it.
    TestComponent* unlisted = ReadOwnedComponent(*Make<TestComponent>(), *owner);

    LogCapture capture;
    // The check runs on the components here, not on the game object: each compares its link with
    // the owner's list.
    listed->CheckConsistency();
    unlisted->CheckConsistency();
    EXPECT_EQ(owner, listed->GetGameObject());
    EXPECT_EQ(nullptr, unlisted->GetGameObject());
    EXPECT_TRUE(capture.Contains("The MeshFilter component is not listed by its game object 'Owner'. Detaching it!"));
    // One error for two checks: the listed component passes silently.
    EXPECT_EQ(1, capture.CountOfType(LogType_Error));
}

// ---- Stored form ----------------------------------------------------------------------------------------

TEST_F(GameObjectTests, TheStoredFormRoundTrips)
{
    GameObject* original = MakeGameObject("Hero");
    TestComponent* component = AddNew<TestComponent>(*original, "a");
    original->SetLayer(9);
    // 20001 is 0x4E21, so both bytes of the 16-bit tag are in use and a tag cut to one byte would
    // not survive the round trip.
    original->SetTag(20001);
    std::vector<UInt8> bytes = WriteObject(*original);
    // 4 + 12 pair bytes, layer, "Hero" (4 + 4), tag and active flag: 31 bytes.
    EXPECT_EQ(31u, bytes.size());

    GameObject* copy = Make<GameObject>();
    // Equal sizes mean that reading consumed exactly what writing produced.
    EXPECT_EQ(bytes.size(), ReadObject(*copy, bytes));
    EXPECT_STREQ("Hero", copy->GetName());
    EXPECT_EQ(9, copy->GetLayer());
    EXPECT_EQ(20001u, copy->GetTag());
    ASSERT_EQ(1, copy->GetComponentCount());
    EXPECT_EQ(ClassID(MeshFilter), copy->GetComponentClassIDAtIndex(0));
    // The pair stores a reference, not the component itself, so the copy resolves to the very
    // component that the original lists.
    EXPECT_EQ(component, copy->GetComponentPtrAtIndex(0));

    // Woken after reading, an object stored active is in the active lists without Activate.
    copy->AwakeFromLoad(kAwakeFromMainThreadLoad);
    EXPECT_TRUE(copy->IsActive());
    EXPECT_TRUE(Contains(GetGameObjectManager().m_TaggedNodes, copy));
}

TEST_F(GameObjectTests, TheTypeTreeNamesTheFieldsInOrder)
{
    TypeTree root = ObjectTypeTree(*Make<GameObject>());

    EXPECT_EQ("GameObject", root.typeName);
    EXPECT_EQ(3, root.version);
    struct Field
    {
        const char* name;
        const char* type;
        TransferMetaFlags flags;
    };
    // Listed in stored order, the order GameObjectStream writes; a field added or moved in one
    // place has to be changed in the other.
    const Field expected[] = {{"m_Component", "vector", 0x10061},
                              {"m_Layer", "UInt32", 0},
                              {"m_Name", "string", 0},
                              {"m_Tag", "UInt16", 0},
                              {"m_IsActive", "UInt8", 1}};
    // Has to stop the test on a mismatch: the loop below advances a list iterator once per
    // expected field and would run past the end.
    ASSERT_EQ(5u, root.children.size());
    std::list<TypeTree>::const_iterator child = root.children.begin();
    for (const Field& field : expected)
    {
        EXPECT_EQ(field.name, child->fieldName);
        EXPECT_EQ(field.type, child->typeName);
        // The alignment bits are masked out, so the comparison covers the remaining flags alone.
        EXPECT_EQ(field.flags, child->metaFlags & ~(kAlignBytesFlag | kAnyChildUsesAlignBytesFlag))
            << field.name;
        ++child;
    }
    // Goes down to the element of the component vector: a pair of the class ID, first, and the
    // component reference, second.
    const TypeTree* second = FindTypeTreeNodeByPath(root, "m_Component.Array.data.second");
    ASSERT_NE(nullptr, second);
    EXPECT_EQ("PPtr<Component>", second->typeName);
    const TypeTree* first = FindTypeTreeNodeByPath(root, "m_Component.Array.data.first");
    ASSERT_NE(nullptr, first);
    EXPECT_EQ("SInt32", first->typeName);
}

TEST_F(GameObjectTests, AComponentStoresItsGameObjectAsAnOwnerReference)
{
    TypeTree root = ObjectTypeTree(*Make<TestComponent>());
    // Ends the test if there is no child, since front() on an empty list is undefined.
    ASSERT_EQ(1u, root.children.size());
    EXPECT_EQ("m_GameObject", root.children.front().fieldName);
    EXPECT_EQ("PPtr<GameObject>", root.children.front().typeName);
    // The same flags as m_Component on the game object, so both directions of the link are marked
    // alike.
    EXPECT_EQ(0x10061u, root.children.front().metaFlags);
}

} // namespace
