// Per-class handler tables: inherited handlers, the general handler of the
// script component, refused parameter types, and delivery to the components
// of a game object.

#include "Runtime/BaseClasses/MessageHandler.h"
#include "Tests/Runtime/BaseClasses/GameObjectTestSupport.h"

#include <algorithm>
#include <functional>

namespace
{

// Sends messages to components and compares the journal their handlers write, entry by entry, with
// the expected deliveries. Which handler runs is looked up by class ID and message ID: a class's
// own handler first, then one inherited from a base, while scripts also have a general handler for
// messages marked for them. Adding a TestComponent writes journal entries too, so tests that
// compare the whole journal clear it between building the object and sending. The handler tables
// are shared by all tests, so a message switched off must be switched on again.
class MessageHandlerTest : public GameObjectTest
{
public:
    // Public because the lambdas in the list-change table capture nothing and can add a component
    // only through the fixture passed to them.
    void AddNewFor(GameObject& gameObject, const char* label) { AddNew<TestComponent>(gameObject, label); }

protected:
    // Looks for the text anywhere in a start-up log message. Handlers are registered before a test
    // body runs, so a capture opened inside the test would come too late for their errors.
    static bool Logged(const std::string& text)
    {
        for (const LogCapture::Entry& entry : StartupLog())
        {
            if (entry.message.find(text) != std::string::npos)
                return true;
        }
        return false;
    }
};

TEST_F(MessageHandlerTest, SubclassesInheritTheHandlersOfTheirBases)
{
    const MessageHandler& handler = GetMessageHandler();
    // Registered for class 56 only.
    for (int classID :
         {ClassID(Collider), ClassID(BoxCollider), ClassID(MeshCollider), ClassID(CharacterController)})
        EXPECT_TRUE(handler.HasMessageCallback(classID, kOnLayersChanged.messageID)) << classID;
    // Inheritance runs downwards only: neither the base above the registering class nor a class
    // beside it gains the handler.
    EXPECT_FALSE(handler.HasMessageCallback(ClassID(Component), kOnLayersChanged.messageID));
    EXPECT_FALSE(handler.HasMessageCallback(ClassID(Rigidbody), kOnLayersChanged.messageID));

    GameObject* gameObject = MakeGameObject("Crate");
    AddNew<TestCollider>(*gameObject, "box");
    MessageData empty;
    gameObject->SendMessageAny(kOnLayersChanged, empty);
    EXPECT_EQ(std::vector<std::string>{"box:base OnLayersChanged"}, Journal());
}

TEST_F(MessageHandlerTest, TheNearestClassWithAHandlerWins)
{
    TestCollider* collider = Make<TestCollider>();
    collider->label = "box";
    MessageData empty;
    // The box collider has its own handler; a mesh collider only the base's.
    GetMessageHandler().HandleMessage(collider, ClassID(BoxCollider), kForceRecreateCollider.messageID,
                                      empty);
    // The object is the same in both calls; the class ID passed in, not the object's own class,
    // picks the handler.
    GetMessageHandler().HandleMessage(collider, ClassID(MeshCollider), kForceRecreateCollider.messageID,
                                      empty);
    EXPECT_EQ((std::vector<std::string>{"box:own ForceRecreateCollider", "box:base ForceRecreateCollider"}),
              Journal());
}

TEST_F(MessageHandlerTest, AParameterTypeMismatchIsRefusedWithItsLogLine)
{
    EXPECT_TRUE(
        Logged("The message: OnTransformChanged in the class with classID: 54 uses a parameter type that is "
               "different from the message's parameter type: 100001 != 100000."));
    // The refused handler leaves no entry at all, so the message passes this class over instead of
    // calling it with the wrong kind of data.
    EXPECT_FALSE(GetMessageHandler().HasMessageCallback(ClassID(Rigidbody), kOnTransformChanged.messageID));
}

TEST_F(MessageHandlerTest, TheGeneralHandlerTakesExactlyTheMessagesForScripts)
{
    const MessageHandler& handler = GetMessageHandler();
    for (int messageID = 0; messageID < handler.GetMessageCount(); ++messageID)
    {
        bool forScripts =
            handler.MessageIDToMessageIdentifier(messageID)->HasOption(MessageIdentifier::kSendToScripts);
        // Comparing the two truth values catches both directions: a script message without a
        // handler and a handler for a message not meant for scripts.
        EXPECT_EQ(forScripts, handler.HasMessageCallback(ClassID(MonoBehaviour), messageID))
            << handler.MessageIDToName(messageID);
    }
    EXPECT_FALSE(handler.HasMessageCallback(ClassID(MonoBehaviour), kOnTransformChanged.messageID));
}

TEST_F(MessageHandlerTest, AClassHandlerForAScriptMessageBeatsTheGeneralHandler)
{
    GameObject* gameObject = MakeGameObject("Hero");
    AddNew<TestScript>(*gameObject, "hero");
    // Both messages go to the same script. The first has a handler registered for the class
    // itself, the second falls through to the general one.
    gameObject->SendMessage(kOnBecameVisible, 0, kMessageDataNone);
    gameObject->SendMessage(kOnApplicationPause, true, kMessageDataBool);
    EXPECT_EQ((std::vector<std::string>{"hero:own OnBecameVisible", "hero:general OnApplicationPause"}),
              Journal());
}

TEST_F(MessageHandlerTest, WillHandleMessageAsksTheScriptsCanHandleTest)
{
    GameObject* gameObject = MakeGameObject("Hero");
    TestScript* script = AddNew<TestScript>(*gameObject, "hero");
    // This component does not handle OnApplicationQuit, so the answer for the whole object depends
    // on the script alone.
    AddNew<TestComponent>(*gameObject, "plain");

    // The general handler exists for the class either way; this flag decides whether the single
    // script says it can take the message.
    script->definesMethods = true;
    EXPECT_TRUE(gameObject->WillHandleMessage(kOnApplicationQuit));
    script->definesMethods = false;
    EXPECT_FALSE(gameObject->WillHandleMessage(kOnApplicationQuit));
    // A class handler of its own answers without asking.
    EXPECT_TRUE(gameObject->WillHandleMessage(kOnBecameVisible));
    EXPECT_FALSE(gameObject->WillHandleMessage(kOnTransformChanged));
}

TEST_F(MessageHandlerTest, SendingReachesOnlyComponentsWhoseClassHandlesTheMessageInListOrder)
{
    GameObject* empty = MakeGameObject("Empty");
    MessageData none;
    // A send with no component to receive it does nothing and needs no check by the caller.
    empty->SendMessageAny(kOnLayersChanged, none);
    EXPECT_TRUE(Journal().empty());

    GameObject* gameObject = MakeGameObject("Mixed");
    AddNew<TestComponent>(*gameObject, "first");
    AddNew<TestScript>(*gameObject, "script");
    AddNew<TestCollider>(*gameObject, "box");
    AddNew<TestComponent>(*gameObject, "last");
    Journal().clear();

    gameObject->SendMessageAny(kOnLayersChanged, none);
    // The script is passed over because OnLayersChanged is not a script message. The others answer
    // in the order they were added, across different classes.
    EXPECT_EQ((std::vector<std::string>{"first:OnLayersChanged", "box:base OnLayersChanged",
                                        "last:OnLayersChanged"}),
              Journal());
}

// The physics manager mutes one class's handling of a message and restores it.
TEST_F(MessageHandlerTest, AMessageSwitchedOffForAClassIsNotDeliveredUntilSwitchedOn)
{
    MessageHandler& handler = GetMessageHandler();
    GameObject* gameObject = MakeGameObject("Crate");
    AddNew<TestCollider>(*gameObject, "box");
    Journal().clear();
    MessageData none;
    // The switch works per class and message: the sphere collider, which inherits the same
    // handler, keeps it.
    handler.SetMessageEnabled(ClassID(BoxCollider), kOnLayersChanged.messageID, false);
    gameObject->SendMessageAny(kOnLayersChanged, none);
    EXPECT_TRUE(Journal().empty());
    EXPECT_TRUE(handler.HasMessageCallback(ClassID(SphereCollider), kOnLayersChanged.messageID));

    // Also needed by later tests: the table is shared, and box colliders would otherwise stay deaf
    // to this message.
    handler.SetMessageEnabled(ClassID(BoxCollider), kOnLayersChanged.messageID, true);
    gameObject->SendMessageAny(kOnLayersChanged, none);
    EXPECT_EQ(std::vector<std::string>{"box:base OnLayersChanged"}, Journal());

    // A class without a handler is never switched on.
    handler.SetMessageEnabled(ClassID(Rigidbody), kOnLayersChanged.messageID, true);
    EXPECT_FALSE(handler.HasMessageCallback(ClassID(Rigidbody), kOnLayersChanged.messageID));
}

TEST_F(MessageHandlerTest, SendMessageToObjectUsesTheObjectsOwnClass)
{
    TestCollider* collider = Make<TestCollider>();
    collider->label = "loose";
    MessageData none;
    SendMessageToObject(*collider, kForceRecreateCollider, none);
    // The collider's class has no handler for this one, so it is dropped and the journal keeps its
    // single entry.
    SendMessageToObject(*collider, kOnApplicationQuit, none);
    EXPECT_EQ(std::vector<std::string>{"loose:own ForceRecreateCollider"}, Journal());
}

TEST_F(MessageHandlerTest, AComponentAddedByAHandlerDuringASendReceivesItToo)
{
    GameObject* gameObject = MakeGameObject("Growing");
    TestComponent* first = AddNew<TestComponent>(*gameObject, "first");
    // Runs in the middle of the send and appends to the list being walked. The new component gets
    // no such handler itself, so the list grows once and the walk ends.
    first->onLayersChanged = [this](TestComponent& self)
    { AddNew<TestComponent>(*self.GetGameObject(), "added"); };
    Journal().clear();

    MessageData none;
    gameObject->SendMessageAny(kOnLayersChanged, none);
    // Exactly one entry: the walk must notice the longer list, but must not start over.
    EXPECT_EQ(1, std::count(Journal().begin(), Journal().end(), "added:OnLayersChanged"));
    // "OnDidAddComponent" reaches the new component itself too.
    EXPECT_EQ(1, std::count_if(Journal().begin(), Journal().end(),
                               [](const std::string& entry)
                               { return entry.rfind("added:OnDidAddComponent", 0) == 0; }));
}

// A handler that adds or removes components: the walk goes on by index, so a
// removal before the next component makes it pass that one over. Searched
// through the component index or walked, the same components are reached.
TEST_F(MessageHandlerTest, ASendGoesOnByIndexWhateverItsHandlersAddOrRemove)
{
    // One way of changing the component list during a send, with the labels that should still be
    // reached.
    struct ListChangeCase
    {
        const char* name;
        // The handler of component "b" (index 1 of a, b, c, d) changes the list.
        std::function<void(GameObjectTest&, TestComponent& b, std::vector<TestComponent*>& all)> change;
        std::vector<std::string> reached;
    };
    // Counted from "a", the list is a 0, script 1, box 2, b 3, c 4, d 5, and the change happens at
    // index 3. If "a" leaves, c moves to 3 and d to 4; the walk goes on at 4, so c is missed and d
    // reached. If b itself leaves, the shift is the same. If c leaves, d moves to 4 and nothing
    // else is missed. A component that joins lands at 6, still ahead of the walk.
    const ListChangeCase cases[] = {
        {"nothing changes", [](GameObjectTest&, TestComponent&, std::vector<TestComponent*>&) {},
         {"a", "box", "b", "c", "d"}},
        {"an earlier one leaves", [](GameObjectTest&, TestComponent&, std::vector<TestComponent*>& all)
         { DetachAndDestroy(*all[0]); }, {"a", "box", "b", "d"}},
        {"itself leaves", [](GameObjectTest&, TestComponent& b, std::vector<TestComponent*>&)
         { DetachAndDestroy(b); }, {"a", "box", "b", "d"}},
        {"the next one leaves", [](GameObjectTest&, TestComponent&, std::vector<TestComponent*>& all)
         { DetachAndDestroy(*all[2]); }, {"a", "box", "b", "d"}},
        {"the last one leaves", [](GameObjectTest&, TestComponent&, std::vector<TestComponent*>& all)
         { DetachAndDestroy(*all[3]); }, {"a", "box", "b", "c"}},
        {"one joins", [](GameObjectTest& test, TestComponent& b, std::vector<TestComponent*>&)
         { static_cast<MessageHandlerTest&>(test).AddNewFor(*b.GetGameObject(), "e"); },
         {"a", "box", "b", "c", "d", "e"}},
    };
    for (const std::pair<const char*, int>& mode : IndexedAndWalked())
    {
        // Stays in force for all cases of this pass, so each change is tried under each way of
        // finding the components.
        IndexedComponentCount indexed(mode.second);
        for (const ListChangeCase& testCase : cases)
        {
            GameObject* gameObject = MakeGameObject("Changing");
            // Holds just a, b, c and d at 0 to 3. The script and the box are left out, so
            // positions here differ from those in the component list.
            std::vector<TestComponent*> all;
            all.push_back(AddNew<TestComponent>(*gameObject, "a"));
            // Does not handle the message, but takes up an index the walk has to step over.
            AddNew<TestScript>(*gameObject, "script");
            AddNew<TestCollider>(*gameObject, "box");
            for (const char* label : {"b", "c", "d"})
                all.push_back(AddNew<TestComponent>(*gameObject, label));
            // Set once the vector is complete, since a change may reach for any of its entries.
            // The references it captures last until the end of this iteration, well past the send.
            all[1]->onLayersChanged = [&](TestComponent& b) { testCase.change(*this, b, all); };
            Journal().clear();

            MessageData none;
            gameObject->SendMessageAny(kOnLayersChanged, none);
            std::vector<std::string> reached;
            for (const std::string& entry : Journal())
            {
                // Adding "e" also journals OnDidAddComponent entries, which are left out here.
                // Cutting at the first colon turns "box:base OnLayersChanged" into "box".
                if (entry.find("OnLayersChanged") != std::string::npos)
                    reached.push_back(entry.substr(0, entry.find(':')));
            }
            EXPECT_EQ(testCase.reached, reached) << mode.first << ": " << testCase.name;
        }
    }
}

TEST_F(MessageHandlerTest, MessageDataKeepsEveryKindOfValue)
{
    int pointee = 0;
    EXPECT_EQ(-7, MessageData(-7, kMessageDataInt).GetData<int>());
    EXPECT_TRUE(MessageData(true, kMessageDataBool).GetData<bool>());
    EXPECT_FLOAT_EQ(2.5f, MessageData(2.5f, kMessageDataFloat).GetData<float>());
    // A pointer must come back with its full width, so the data field cannot be narrower than an
    // address.
    EXPECT_EQ(&pointee, MessageData(&pointee, kMessageDataCollision).GetData<int*>());
    MessageData empty;
    EXPECT_EQ(kMessageDataNone, empty.type);
    // Data is zeroed and not left undefined, so a handler that reads an empty message gets a fixed
    // value.
    EXPECT_EQ(0u, empty.data);
}

} // namespace
