// The notification manager: watchers of a component told when it is
// destroyed, and receivers that come and go while a notification is posted.

#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/Misc/NotificationManager.h"
#include "Tests/Runtime/BaseClasses/GameObjectTestSupport.h"

namespace
{

// A receiver that records the sender's instance ID it was told about and
// may act on the manager from inside its callback.
struct Watcher
{
    explicit Watcher(const char* watcherName) : name(watcherName) {}

    std::string name;
    std::vector<int> toldAbout;
    // Empty by default, so a watcher only records; a test assigns it to have the callback change
    // the manager in mid-post.
    std::function<void()> whenTold;

    // The manager hands back the receiver as the untyped pointer that Watch registered, hence the
    // cast. Each call is recorded twice: in the watcher's own list, to check which sender it heard
    // about, and in the shared Journal, to check the order across watchers.
    static void Told(Object* sender, void* receiver, const NotificationEntry& entry)
    {
        Watcher* watcher = static_cast<Watcher*>(receiver);
        watcher->toldAbout.push_back(sender->GetInstanceID());
        Journal().push_back(watcher->name);
        EXPECT_EQ(sender->GetInstanceID(), entry.sender);
        // The action is copied before it is called, so its captures stay alive even if it assigns
        // a new whenTold to this watcher while it runs.
        std::function<void()> action = watcher->whenTold;
        if (action)
            action();
    }
};

class NotificationManagerTest : public GameObjectTest
{
protected:
    void SetUp() override
    {
        GameObjectTest::SetUp();
        m_Manager = Make<NotificationManager>();
        // GetNotificationManager() returns whatever this slot of the context holds, so the manager
        // has to be registered before a test relies on finding it there.
        SetManagerPtrInContext(ManagerContext::kNotificationManager, m_Manager);
    }
    void TearDown() override
    {
        // The manager leaves the context when it is destroyed, first of all.
        DestroySingleObject(m_Manager);
        // The fixture never clears the slot itself, so a null here comes from the manager's own
        // destruction.
        EXPECT_EQ(nullptr, GetNotificationManager());
        GameObjectTest::TearDown();
    }

public:
    // Public, like m_Manager, because the lambdas in the case table below reach both through a
    // NotificationManagerTest&. A TEST_F body belongs to a derived class, which may use protected
    // members only through its own type. The watcher is known to the manager by its address, so it
    // must not move while it is registered.
    void Watch(Watcher& watcher, Object* sender)
    {
        m_Manager->AddNotification(kOnDestroyedComponent, &Watcher::Told, &watcher, sender);
    }

    NotificationManager* m_Manager = nullptr;
};

TEST_F(NotificationManagerTest, TheNotificationMessagesAreNumberedAmongThemselves)
{
    EXPECT_EQ(0, kOnDestroyedComponent.messageID);
    EXPECT_EQ(m_Manager, GetNotificationManager());
}

// No stored fields, but a type tree like every class's: the named root.
TEST_F(NotificationManagerTest, ItsTypeTreeIsAnEmptyBase)
{
    TypeTree tree = ObjectTypeTree(*m_Manager);
    EXPECT_EQ("Base", tree.fieldName);
    EXPECT_EQ("NotificationManager", tree.typeName);
    EXPECT_TRUE(tree.children.empty());
    // No fields in the tree and no bytes in the stream go together: a field added to the class
    // would have to show up in both checks.
    EXPECT_TRUE(WriteObject(*m_Manager).empty());
}

TEST_F(NotificationManagerTest, TwoWatchersOfOneComponentAreBothToldWhenItIsDestroyed)
{
    GameObject* gameObject = MakeGameObject("Animated");
    TestComponent* watched = AddNew<TestComponent>(*gameObject, "watched");
    TestComponent* other = AddNew<TestComponent>(*gameObject, "other");
    // Read before the destruction, since the component must not be touched after DetachAndDestroy.
    const int watchedID = watched->GetInstanceID();
    Watcher first{"first"}, second{"second"};
    Watch(first, watched);
    Watch(second, watched);
    // The second watcher is also registered for a component that survives. Its list must still
    // hold just the one ID, which shows that destroying one sender does not set off registrations
    // for another.
    Watch(second, other);
    // Drops whatever the set-up may have written, so that the comparison below sees only the lines
    // of the destruction.
    Journal().clear();

    DetachAndDestroy(*watched);
    EXPECT_EQ(std::vector<int>{watchedID}, first.toldAbout);
    EXPECT_EQ(std::vector<int>{watchedID}, second.toldAbout);
    EXPECT_EQ((std::vector<std::string>{"first", "second"}), Journal());
}

TEST_F(NotificationManagerTest, PostingAboutAnUnwatchedSenderDoesNothing)
{
    TestComponent* unwatched = Make<TestComponent>();
    Watcher watcher{"watcher"};
    // Registers the watcher for a different component, so the manager holds an entry that it has
    // to tell apart from the sender posted about.
    Watch(watcher, Make<TestComponent>());
    m_Manager->PostNotification(kOnDestroyedComponent, unwatched);
    // A null sender is accepted and reaches no receiver; Told would dereference it.
    m_Manager->PostNotification(kOnDestroyedComponent, nullptr);
    EXPECT_TRUE(watcher.toldAbout.empty());
}

TEST_F(NotificationManagerTest, RemovingAReceiverTakesItOffEverySender)
{
    TestComponent* a = Make<TestComponent>();
    TestComponent* b = Make<TestComponent>();
    Watcher watcher{"watcher"}, bystander{"bystander"};
    // The result says whether anything was taken off: false while nothing is registered, true for
    // the removal below, and false again when it is repeated.
    EXPECT_FALSE(m_Manager->RemoveNotifications(kOnDestroyedComponent, &watcher));

    Watch(watcher, a);
    Watch(watcher, b);
    Watch(bystander, b);
    // No sender is passed, so this one call has to drop the registrations for both a and b.
    EXPECT_TRUE(m_Manager->RemoveNotifications(kOnDestroyedComponent, &watcher));
    EXPECT_FALSE(m_Manager->RemoveNotifications(kOnDestroyedComponent, &watcher));

    m_Manager->PostNotification(kOnDestroyedComponent, a);
    m_Manager->PostNotification(kOnDestroyedComponent, b);
    EXPECT_TRUE(watcher.toldAbout.empty());
    // The bystander watches only b, so the two posts give it one call. It also shows that the
    // removal went by receiver and did not empty b's whole list.
    EXPECT_EQ(1u, bystander.toldAbout.size());
}

TEST_F(NotificationManagerTest, AReceiverRemovedByAnEarlierCallbackIsNotCalled)
{
    TestComponent* sender = Make<TestComponent>();
    Watcher first{"first"}, second{"second"}, third{"third"};
    Watch(first, sender);
    Watch(second, sender);
    // The third receiver stands behind the two that are removed, to show that the post carries on
    // past the gap they leave.
    Watch(third, sender);
    // The first unbinds itself and the second, as an animation drops all its bindings.
    first.whenTold = [this, &first, &second]()
    {
        m_Manager->RemoveNotifications(kOnDestroyedComponent, &first);
        m_Manager->RemoveNotifications(kOnDestroyedComponent, &second);
    };
    m_Manager->PostNotification(kOnDestroyedComponent, sender);
    // The second was registered when the post began and is still skipped: a removal takes effect
    // at once, within the running post.
    EXPECT_EQ((std::vector<std::string>{"first", "third"}), Journal());
}

TEST_F(NotificationManagerTest, AReceiverAddedDuringAPostWaitsForTheNextOne)
{
    TestComponent* sender = Make<TestComponent>();
    Watcher first{"first"}, late{"late"};
    Watch(first, sender);
    // Unlike a removal, an addition made in a callback does not affect the post that is running.
    first.whenTold = [this, &late, sender]() { Watch(late, sender); };
    m_Manager->PostNotification(kOnDestroyedComponent, sender);
    EXPECT_EQ(std::vector<std::string>{"first"}, Journal());
    // Without this the first receiver would register the late one again during the second post.
    first.whenTold = nullptr;
    m_Manager->PostNotification(kOnDestroyedComponent, sender);
    // The journal is not cleared between the posts: the leading "first" is from the first one, and
    // "first", "late" are from the second.
    EXPECT_EQ((std::vector<std::string>{"first", "first", "late"}), Journal());
}

// Callbacks that add, remove and post while a post runs: who is told in that
// post and in the next one. Receivers a, b and c watch the sender in that
// order, d watches another sender; only the first post's callbacks act.
TEST_F(NotificationManagerTest, ReceiversChangedDuringAPostKeepTheOrderOfAdding)
{
    struct Case
    {
        const char* name;
        // Only installs whenTold callbacks; nothing happens until the post. w points at the four
        // watchers, so w[0] is a and w[3] is d.
        std::function<void(NotificationManagerTest&, Watcher* w, Object* sender, Object* other)> act;
        std::vector<std::string> firstPost;
        std::vector<std::string> secondPost;
    };
    const Case cases[] = {
        {"a removes and adds itself again: it comes last from the next post on",
         [](NotificationManagerTest& t, Watcher* w, Object* sender, Object*) {
             // The callback runs after act has returned, so it copies the pointers w and sender.
             // The reference t stays good because the fixture outlives the case.
             w[0].whenTold = [&t, w, sender]() {
                 t.m_Manager->RemoveNotifications(kOnDestroyedComponent, &w[0]);
                 t.Watch(w[0], sender);
             };
         },
         {"a", "b", "c"},
         {"b", "c", "a"}},
        {"b removes itself while it is told; c is still told",
         [](NotificationManagerTest& t, Watcher* w, Object*, Object*) {
             w[1].whenTold = [&t, w]() { t.m_Manager->RemoveNotifications(kOnDestroyedComponent, &w[1]); };
         },
         {"a", "b", "c"},
         {"a", "c"}},
        {"a removes the last one",
         [](NotificationManagerTest& t, Watcher* w, Object*, Object*) {
             w[0].whenTold = [&t, w]() { t.m_Manager->RemoveNotifications(kOnDestroyedComponent, &w[2]); };
         },
         {"a", "b"},
         {"a", "b"}},
        {"a removes b and adds it again: b waits for the next post, now after c",
         [](NotificationManagerTest& t, Watcher* w, Object* sender, Object*) {
             w[0].whenTold = [&t, w, sender]() {
                 // The old registration goes at once and the new one is not due in this post, so b
                 // is missing from it: a, c. The new entry goes to the end, which makes the next
                 // post a, c, b.
                 t.m_Manager->RemoveNotifications(kOnDestroyedComponent, &w[1]);
                 t.Watch(w[1], sender);
             };
         },
         {"a", "c"},
         {"a", "c", "b"}},
        {"a posts about the other sender and removes its receiver: the post goes on",
         [](NotificationManagerTest& t, Watcher* w, Object*, Object* other) {
             w[0].whenTold = [&t, w, other]() {
                 // The inner post runs to its end inside a's callback, so d is journaled between a
                 // and b. Removing d afterwards must not disturb the outer post, which still has b
                 // and c to tell.
                 t.m_Manager->PostNotification(kOnDestroyedComponent, other);
                 t.m_Manager->RemoveNotifications(kOnDestroyedComponent, &w[3]);
             };
         },
         {"a", "d", "b", "c"},
         {"a", "b", "c"}},
    };
    TestComponent* sender = Make<TestComponent>();
    TestComponent* other = Make<TestComponent>();
    for (const Case& c : cases)
    {
        Watcher w[] = {Watcher{"a"}, Watcher{"b"}, Watcher{"c"}, Watcher{"d"}};
        for (int i = 0; i < 3; ++i)
            Watch(w[i], sender);
        Watch(w[3], other);
        c.act(*this, w, sender, other);
        Journal().clear();
        m_Manager->PostNotification(kOnDestroyedComponent, sender);
        EXPECT_EQ(c.firstPost, Journal()) << c.name;
        // With the actions gone, the second post shows just the list that the first one left
        // behind.
        for (Watcher& watcher : w)
            watcher.whenTold = nullptr;
        Journal().clear();
        m_Manager->PostNotification(kOnDestroyedComponent, sender);
        EXPECT_EQ(c.secondPost, Journal()) << c.name;
        // The watchers die at the end of this round while the manager and both senders stay for
        // the next case, so every address has to be taken off first.
        for (Watcher& watcher : w)
            m_Manager->RemoveNotifications(kOnDestroyedComponent, &watcher);
    }
}

TEST_F(NotificationManagerTest, AMessageOutsideTheNotificationsIsRefused)
{
    Watcher watcher{"watcher"};
    TestComponent* sender = Make<TestComponent>();
    LogCapture capture;
    m_Manager->AddNotification(kOnLayersChanged, &Watcher::Told, &watcher, sender);
    m_Manager->PostNotification(kOnLayersChanged, sender);
    EXPECT_FALSE(m_Manager->RemoveNotifications(kOnLayersChanged, &watcher));
    // One message for each refused call: the add, the post and the removal.
    EXPECT_EQ(3,
              capture.Count("The message OnLayersChanged is not delivered through the notification manager"));
    EXPECT_TRUE(watcher.toldAbout.empty());
}

} // namespace
