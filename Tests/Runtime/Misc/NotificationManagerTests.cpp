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
    std::function<void()> whenTold;

    static void Told(Object* sender, void* receiver, const NotificationEntry& entry)
    {
        Watcher* watcher = static_cast<Watcher*>(receiver);
        watcher->toldAbout.push_back(sender->GetInstanceID());
        Journal().push_back(watcher->name);
        EXPECT_EQ(sender->GetInstanceID(), entry.sender);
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
        SetManagerPtrInContext(ManagerContext::kNotificationManager, m_Manager);
    }
    void TearDown() override
    {
        // The manager leaves the context when it is destroyed, first of all.
        DestroySingleObject(m_Manager);
        EXPECT_EQ(nullptr, GetNotificationManager());
        GameObjectTest::TearDown();
    }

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
    EXPECT_TRUE(WriteObject(*m_Manager).empty());
}

TEST_F(NotificationManagerTest, TwoWatchersOfOneComponentAreBothToldWhenItIsDestroyed)
{
    GameObject* gameObject = MakeGameObject("Animated");
    TestComponent* watched = AddNew<TestComponent>(*gameObject, "watched");
    TestComponent* other = AddNew<TestComponent>(*gameObject, "other");
    const int watchedID = watched->GetInstanceID();
    Watcher first{"first"}, second{"second"};
    Watch(first, watched);
    Watch(second, watched);
    Watch(second, other);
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
    Watch(watcher, Make<TestComponent>());
    m_Manager->PostNotification(kOnDestroyedComponent, unwatched);
    m_Manager->PostNotification(kOnDestroyedComponent, nullptr);
    EXPECT_TRUE(watcher.toldAbout.empty());
}

TEST_F(NotificationManagerTest, RemovingAReceiverTakesItOffEverySender)
{
    TestComponent* a = Make<TestComponent>();
    TestComponent* b = Make<TestComponent>();
    Watcher watcher{"watcher"}, bystander{"bystander"};
    EXPECT_FALSE(m_Manager->RemoveNotifications(kOnDestroyedComponent, &watcher));

    Watch(watcher, a);
    Watch(watcher, b);
    Watch(bystander, b);
    EXPECT_TRUE(m_Manager->RemoveNotifications(kOnDestroyedComponent, &watcher));
    EXPECT_FALSE(m_Manager->RemoveNotifications(kOnDestroyedComponent, &watcher));

    m_Manager->PostNotification(kOnDestroyedComponent, a);
    m_Manager->PostNotification(kOnDestroyedComponent, b);
    EXPECT_TRUE(watcher.toldAbout.empty());
    EXPECT_EQ(1u, bystander.toldAbout.size());
}

TEST_F(NotificationManagerTest, AReceiverRemovedByAnEarlierCallbackIsNotCalled)
{
    TestComponent* sender = Make<TestComponent>();
    Watcher first{"first"}, second{"second"}, third{"third"};
    Watch(first, sender);
    Watch(second, sender);
    Watch(third, sender);
    // The first unbinds itself and the second, as an animation drops all its bindings.
    first.whenTold = [this, &first, &second]()
    {
        m_Manager->RemoveNotifications(kOnDestroyedComponent, &first);
        m_Manager->RemoveNotifications(kOnDestroyedComponent, &second);
    };
    m_Manager->PostNotification(kOnDestroyedComponent, sender);
    EXPECT_EQ((std::vector<std::string>{"first", "third"}), Journal());
}

TEST_F(NotificationManagerTest, AReceiverAddedDuringAPostWaitsForTheNextOne)
{
    TestComponent* sender = Make<TestComponent>();
    Watcher first{"first"}, late{"late"};
    Watch(first, sender);
    first.whenTold = [this, &late, sender]() { Watch(late, sender); };
    m_Manager->PostNotification(kOnDestroyedComponent, sender);
    EXPECT_EQ(std::vector<std::string>{"first"}, Journal());
    first.whenTold = nullptr;
    m_Manager->PostNotification(kOnDestroyedComponent, sender);
    EXPECT_EQ((std::vector<std::string>{"first", "first", "late"}), Journal());
}

TEST_F(NotificationManagerTest, AMessageOutsideTheNotificationsIsRefused)
{
    Watcher watcher{"watcher"};
    TestComponent* sender = Make<TestComponent>();
    LogCapture capture;
    m_Manager->AddNotification(kOnLayersChanged, &Watcher::Told, &watcher, sender);
    m_Manager->PostNotification(kOnLayersChanged, sender);
    EXPECT_FALSE(m_Manager->RemoveNotifications(kOnLayersChanged, &watcher));
    EXPECT_EQ(3,
              capture.Count("The message OnLayersChanged is not delivered through the notification manager"));
    EXPECT_TRUE(watcher.toldAbout.empty());
}

} // namespace
