// The engine's message table, message IDs in name order, and conflicting
// definitions of one message name.

#include "Runtime/BaseClasses/MessageHandler.h"
#include "Tests/Runtime/BaseClasses/GameObjectTestSupport.h"

#include <cstring>

namespace
{

// Follows a message from its definition to its number. The definitions register themselves as
// pointers in table order; sorting drops or selects the notification messages, orders the rest by
// name and merges definitions that share one; the handler then keeps copies whose index is the
// message ID. That ID is also found in the global definition, which is how senders name a message.
class MessageIdentifierTest : public GameObjectTest
{
};

TEST_F(MessageIdentifierTest, RegistryHoldsTheFortyMessagesInTableOrder)
{
    const RegisteredMessageList& registry = GetRegisteredMessages();
    ASSERT_EQ(40u, registry.size());
    EXPECT_EQ(&kOnTriggerEnter, registry.front());
    // Addresses are compared, not names: the registry refers to the global definitions themselves.
    // This last entry later gets ID 37, so table order says nothing about IDs.
    EXPECT_EQ(&kSetLightmapIndex, registry.back());
    EXPECT_STREQ("OnTriggerEnter", registry.front()->messageName);
}

TEST_F(MessageIdentifierTest, DeliveredMessagesAreNumberedInByteOrderOfTheirNames)
{
    const MessageHandler& handler = GetMessageHandler();
    // Forty registered messages less the one for notifications leaves 39, with IDs 0 to 38.
    ASSERT_EQ(39, handler.GetMessageCount());
    EXPECT_EQ(0, kForceRecreateCollider.messageID);
    EXPECT_EQ(1, kOnApplicationFocus.messageID);
    EXPECT_EQ(37, kSetLightmapIndex.messageID);
    EXPECT_EQ(38, kShiftLightmapIndex.messageID);
    // Strictly less, so this rules out duplicate names as well as wrong order. Uppercase letters
    // sort by byte value: "SetLightmapIndex" comes before "ShiftLightmapIndex" because 'e' is
    // below 'h'.
    for (int messageID = 1; messageID < handler.GetMessageCount(); ++messageID)
        EXPECT_LT(std::strcmp(handler.MessageIDToName(messageID - 1), handler.MessageIDToName(messageID)), 0);

    // The notification message has no column in the handler tables.
    EXPECT_EQ(-1, handler.MessageNameToID("OnDestroyedComponent"));
}

TEST_F(MessageIdentifierTest, HandlerCopiesCarryTheTableFieldsAndTheirOwnIndex)
{
    const MessageIdentifier* copy =
        GetMessageHandler().MessageIDToMessageIdentifier(kOnDisconnectedFromServer.messageID);
    ASSERT_NE(nullptr, copy);
    EXPECT_STREQ("OnDisconnectedFromServer", copy->messageName);
    EXPECT_STREQ("NetworkDisconnection", copy->scriptParameterName);
    EXPECT_EQ(kMessageDataInt, copy->parameterClassID);
    EXPECT_EQ(MessageIdentifier::kSendToScripts, copy->options);
    EXPECT_EQ(kOnDisconnectedFromServer.messageID, copy->messageID);

    // 39 is the first ID past the end. An unknown ID gives null for the identifier but an empty
    // string for the name, so names can be printed unchecked.
    EXPECT_EQ(nullptr, GetMessageHandler().MessageIDToMessageIdentifier(39));
    EXPECT_STREQ("", GetMessageHandler().MessageIDToName(-1));
}

TEST_F(MessageIdentifierTest, SortingFiltersByTheNotificationOption)
{
    // True selects only the notification messages, false only the others; between them the two
    // calls cover all 40.
    SortedMessageMap notifications = GetSortedMessages(true);
    ASSERT_EQ(1u, notifications.size());
    EXPECT_EQ("OnDestroyedComponent", notifications.begin()->first);
    EXPECT_EQ(39u, GetSortedMessages(false).size());
}

struct ConflictCase
{
    const char* what;
    // A plain function pointer, so the lambdas cannot capture; they can still use the other
    // parameter name because it is static.
    void (*change)(MessageIdentifier& second);
    const char* expectedLog;
};

TEST_F(MessageIdentifierTest, ConflictingDefinitionsAreReportedAndTheFirstStays)
{
    // The same text at another address: script parameter names are compared as pointers.
    static const char kOtherNetworkPlayer[] = "NetworkPlayer";
    const ConflictCase cases[] = {
        {"parameter", [](MessageIdentifier& m) { m.parameterClassID = kMessageDataFloat; },
         "There are conflicting definitions of the message: OnPlayerConnected. The parameter of one message "
         "has to "
         "be the same across all definitions of that message."},
        {"script parameter", [](MessageIdentifier& m) { m.scriptParameterName = kOtherNetworkPlayer; },
         "There are conflicting definitions of the message: OnPlayerConnected."},
        {"options", [](MessageIdentifier& m) { m.options = MessageIdentifier::kNoOptions; },
         "There are conflicting options of the message: OnPlayerConnected"},
    };
    for (const ConflictCase& conflict : cases)
    {
        SCOPED_TRACE(conflict.what);
        // Changing a copy leaves the global definition, which other tests and the handler rely on,
        // as it was.
        MessageIdentifier second = kOnPlayerConnected;
        conflict.change(second);
        // Order matters: the unchanged definition comes first and is the one expected to survive.
        RegisteredMessageList registry = {&kOnPlayerConnected, &second};

        LogCapture capture;
        SortedMessageMap sorted = SortMessages(registry, false);
        EXPECT_TRUE(capture.Contains(conflict.expectedLog));
        // One difference gives one error: a parameter conflict is not reported again as an options
        // conflict.
        EXPECT_EQ(1, capture.CountOfType(LogType_Error));
        ASSERT_EQ(1u, sorted.size());
        // Both values are those of the first definition, so neither kNoOptions nor the float
        // parameter of the second replaced them.
        EXPECT_EQ(MessageIdentifier::kSendToScripts, sorted.begin()->second.options);
        EXPECT_EQ(kMessageDataInt, sorted.begin()->second.parameterClassID);
    }
}

TEST_F(MessageIdentifierTest, IdenticalDefinitionsAreNotConflicts)
{
    // The copy shares the script parameter name's address, so the pointer comparison finds it
    // equal.
    MessageIdentifier second = kOnPlayerConnected;
    RegisteredMessageList registry = {&kOnPlayerConnected, &second};
    LogCapture capture;
    EXPECT_EQ(1u, SortMessages(registry, false).size());
    // Nothing may be logged at all, not even a warning.
    EXPECT_EQ(0u, capture.Size());
}

} // namespace
