/*
 * Collects message handlers for each class during start-up, then answers which class takes a
 * message and calls the handler. The stages depend on each other: InitializeMessageIdentifiers
 * numbers the messages, class callbacks register under those numbers in a temporary table, and
 * InitializeMessageHandlers merges in base handlers and hands the result to the shared
 * MessageHandler. After that, the bit matrix gives senders a quick answer per class, while
 * HandleMessage picks the handler from the merged tables.
 */
#include "Runtime/BaseClasses/MessageHandler.h"

#include "Runtime/BaseClasses/BaseObject.h"
#include "Runtime/Utilities/LogAssert.h"

#include <algorithm>

namespace
{

MessageHandler s_MessageHandler;

// Class initialisation callbacks register into this table; it lives until
// the handler tables are built from it.
MessageForwarders s_TemporaryForwarders;
// Highest class ID derived from Component, plus one; 0 until first needed.
int s_ComponentClassCount = 0;

// Gives the size of a table indexed by class ID: a highest ID of 120 needs 121 entries, and no
// classes at all gives 0.
int HighestClassIDPlusOne(int baseClassID, bool onlyNonAbstract)
{
    std::vector<int> derived;
    Object::FindAllDerivedClasses(baseClassID, derived, onlyNonAbstract);
    int highest = -1;
    for (int classID : derived)
        highest = std::max(highest, classID);
    return highest + 1;
}

// Grows only: a table sized down would drop handlers already registered.
template <class T>
void GrowTo(std::vector<T>& entries, size_t count)
{
    if (entries.size() < count)
        entries.resize(count, T());
}

// The result points into a vector that a later call may grow and move, so callers must use it at
// once and not keep it.
MessageForwarder* TemporaryForwarderFor(int classID)
{
    if (classID < 0)
    {
        ErrorString(FormatString("Message handlers can not be registered for the class ID %d", classID));
        return nullptr;
    }
    if (s_ComponentClassCount == 0)
        s_ComponentClassCount = HighestClassIDPlusOne(ClassID(Component), false);
    GrowTo(s_TemporaryForwarders, static_cast<size_t>(std::max(s_ComponentClassCount, classID + 1)));
    return &s_TemporaryForwarders[classID];
}

} // namespace

// ---- MessageForwarder ---------------------------------------------------------------------

void MessageForwarder::RegisterMessageCallback(int messageID, MessagePtr* handler, int parameterClassID)
{
    GrowTo(m_Handlers, messageID + 1);
    GrowTo(m_HandlerParameters, messageID + 1);
    m_Handlers[messageID] = handler;
    m_HandlerParameters[messageID] = parameterClassID;
}

void MessageForwarder::RegisterAllMessagesCallback(MessagePtr* generalHandler, CanHandleMessagePtr* canHandle)
{
    m_GeneralMessage = generalHandler;
    m_CanHandleGeneralMessage = canHandle;
}

// Only gaps are filled, so a class overrides its base message by message. The tag travels with its
// handler because Initialize checks the two together.
void MessageForwarder::AddBaseMessages(const MessageForwarder& base)
{
    size_t count = std::max(m_Handlers.size(), base.m_Handlers.size());
    GrowTo(m_Handlers, count);
    GrowTo(m_HandlerParameters, count);
    for (size_t messageID = 0; messageID < base.m_Handlers.size(); ++messageID)
    {
        if (m_Handlers[messageID] != nullptr || base.m_Handlers[messageID] == nullptr)
            continue;
        m_Handlers[messageID] = base.m_Handlers[messageID];
        m_HandlerParameters[messageID] = base.m_HandlerParameters[messageID];
    }
    // The handler and its can-handle test move as a pair, so a class with its own general handler
    // is not judged by its base's test.
    if (m_GeneralMessage == nullptr)
    {
        m_GeneralMessage = base.m_GeneralMessage;
        m_CanHandleGeneralMessage = base.m_CanHandleGeneralMessage;
    }
}

MessagePtr* MessageForwarder::GetHandler(int messageID) const
{
    // A negative ID becomes a huge size_t, so one comparison rejects both ends. The table can be
    // shorter than the message count, as it grows only as far as registration and merging need.
    if (static_cast<size_t>(messageID) >= m_Handlers.size())
        return nullptr;
    return m_Handlers[messageID];
}

int MessageForwarder::GetExpectedParameter(int messageID) const
{
    if (static_cast<size_t>(messageID) >= m_HandlerParameters.size())
        return kMessageDataNone;
    return m_HandlerParameters[messageID];
}

// ---- MessageHandler -------------------------------------------------------------------------

MessageHandler& GetMessageHandler()
{
    return s_MessageHandler;
}

void MessageHandler::SetMessageIdentifiers(const SortedMessageMap& sorted)
{
    m_MessageIDToIdentifier.clear();
    m_MessageNameToIndex.clear();
    m_MessageIDToIdentifier.reserve(sorted.size());
    int messageID = 0;
    for (SortedMessageMap::const_iterator it = sorted.begin(); it != sorted.end(); ++it, ++messageID)
    {
        m_MessageNameToIndex[it->first] = messageID;
        m_MessageIDToIdentifier.push_back(it->second);
        m_MessageIDToIdentifier.back().messageID = messageID;
    }
}

void MessageHandler::Initialize(const MessageForwarders& forwarders)
{
    m_Forwarders = forwarders;
    m_ClassCount = static_cast<int>(m_Forwarders.size());
    m_MessageCount = static_cast<int>(m_MessageNameToIndex.size());
    // Each message has a row of class bits: with 200 classes, message 3 and class 54 use bit 3 *
    // 200 + 54 = 654. SetMessageIdentifiers must have run before, since the row count comes from
    // its name table.
    m_SupportedMessageBits.assign(static_cast<size_t>(m_MessageCount) * m_ClassCount, false);

    for (int classID = 0; classID < m_ClassCount; ++classID)
    {
        const MessageForwarder& forwarder = m_Forwarders[classID];
        for (int messageID = 0; messageID < m_MessageCount; ++messageID)
        {
            const MessageIdentifier& message = m_MessageIDToIdentifier[messageID];
            bool handles = forwarder.GetHandler(messageID) != nullptr ||
                           (forwarder.GetGeneralMessage() != nullptr &&
                            message.HasOption(MessageIdentifier::kSendToScripts));
            if (!handles)
                continue;
            // A class with only a general handler gets 0 here and passes for any parameter. On a
            // mismatch only the bit is withheld: senders that test the matrix skip the class, but
            // the handler stays in its table.
            int expected = forwarder.GetExpectedParameter(messageID);
            if (expected != kMessageDataNone && expected != message.parameterClassID)
            {
                ErrorString(FormatString(
                    "The message: %s in the class with classID: %d uses a parameter type that is "
                    "different from the message's parameter type: %d != %d.",
                    message.messageName, classID, expected, message.parameterClassID));
                continue;
            }
            m_SupportedMessageBits.set(static_cast<size_t>(messageID) * m_ClassCount + classID);
        }
    }
}

// Changes the bit of exactly this class; a derived class has its own bit and must be switched
// separately. A handler inherited through the merge counts as the class's own, but a message taken
// only by the general handler is not switched here.
void MessageHandler::SetMessageEnabled(int classID, int messageID, bool enabled)
{
    const MessageForwarder* forwarder = GetForwarder(classID);
    if (forwarder == nullptr || !IsValidMessageID(messageID) || messageID >= m_MessageCount ||
        forwarder->GetHandler(messageID) == nullptr)
        return;
    m_SupportedMessageBits.set(static_cast<size_t>(messageID) * m_ClassCount + classID, enabled);
}

const MessageForwarder* MessageHandler::GetForwarder(int classID) const
{
    if (static_cast<unsigned>(classID) >= static_cast<unsigned>(m_ClassCount))
        return nullptr;
    return &m_Forwarders[classID];
}

// Does not consult the matrix, the message's options or the can-handle test, so a direct call
// delivers even a muted message. classID must fit the receiver, because the member-function
// wrappers cast it without a check.
void MessageHandler::HandleMessage(Object* receiver, int classID, int messageID, MessageData& data) const
{
    const MessageForwarder* forwarder = GetForwarder(classID);
    if (forwarder == nullptr)
        return;
    MessagePtr* handler = forwarder->GetHandler(messageID);
    if (handler == nullptr)
        handler = forwarder->GetGeneralMessage();
    if (handler != nullptr)
        handler(receiver, messageID, data);
}

// Answers for one object where the matrix answers for a whole class, and takes no account of
// muting by SetMessageEnabled.
bool MessageHandler::WillHandleMessage(Object* receiver, int classID, int messageID) const
{
    const MessageForwarder* forwarder = GetForwarder(classID);
    if (forwarder == nullptr || !IsValidMessageID(messageID))
        return false;
    if (forwarder->GetHandler(messageID) != nullptr)
        return true;
    if (forwarder->GetGeneralMessage() == nullptr ||
        !m_MessageIDToIdentifier[messageID].HasOption(MessageIdentifier::kSendToScripts))
        return false;
    CanHandleMessagePtr* canHandle = forwarder->GetCanHandleGeneralMessage();
    if (canHandle == nullptr)
        return true;
    // No argument exists yet, so the test sees tag 0 and has to decide from the receiver and the
    // message ID.
    MessageData empty;
    return canHandle(receiver, messageID, empty);
}

const char* MessageHandler::MessageIDToName(int messageID) const
{
    return IsValidMessageID(messageID) ? m_MessageIDToIdentifier[messageID].messageName : "";
}

int MessageHandler::MessageIDToParameter(int messageID) const
{
    return IsValidMessageID(messageID) ? m_MessageIDToIdentifier[messageID].parameterClassID
                                       : kMessageDataNone;
}

const MessageIdentifier* MessageHandler::MessageIDToMessageIdentifier(int messageID) const
{
    return IsValidMessageID(messageID) ? &m_MessageIDToIdentifier[messageID] : nullptr;
}

int MessageHandler::MessageNameToID(const std::string& name) const
{
    std::map<std::string, int>::const_iterator found = m_MessageNameToIndex.find(name);
    return found != m_MessageNameToIndex.end() ? found->second : -1;
}

// ---- Start-up ----------------------------------------------------------------------------------

void InitializeMessageIdentifiers()
{
    MessageHandler& handler = GetMessageHandler();
    handler.SetMessageIdentifiers(GetSortedMessages(false));
    // Walks the registered originals, so a second definition of a name gets the same ID as the
    // first. A name that only the notification manager delivers is not found and gets -1.
    for (MessageIdentifier* identifier : GetRegisteredMessages())
        identifier->messageID = handler.MessageNameToID(identifier->messageName);
}

void RegisterMessageCallback(int classID, const MessageIdentifier& message, MessagePtr* handler,
                             int parameterClassID)
{
    // Also catches a registration made before InitializeMessageIdentifiers; the ID is used as a
    // vector index further on.
    if (message.messageID < 0)
    {
        ErrorString(FormatString("The message %s has no message ID; it can not be handled by a class",
                                 message.messageName));
        return;
    }
    MessageForwarder* forwarder = TemporaryForwarderFor(classID);
    if (forwarder != nullptr)
        forwarder->RegisterMessageCallback(message.messageID, handler, parameterClassID);
}

void RegisterAllMessagesHandler(int classID, MessagePtr* generalHandler, CanHandleMessagePtr* canHandle)
{
    MessageForwarder* forwarder = TemporaryForwarderFor(classID);
    if (forwarder != nullptr)
        forwarder->RegisterAllMessagesCallback(generalHandler, canHandle);
}

void InitializeMessageHandlers()
{
    GrowTo(s_TemporaryForwarders, static_cast<size_t>(HighestClassIDPlusOne(ClassID(Object), true)));
    int classCount = static_cast<int>(s_TemporaryForwarders.size());
    // The order of class IDs does not matter. If class 5 derives from 3 and 3 from 1, class 5
    // takes from 3 and then from 1, with the same result whether or not 3 was merged earlier.
    for (int classID = 1; classID < classCount; ++classID)
    {
        if (Object::ClassIDToRTTI(classID) == nullptr)
            continue;
        // Object itself (class 0) has no handlers to give.
        for (int baseID = Object::GetSuperClassID(classID); baseID != ClassID(Object);
             baseID = Object::GetSuperClassID(baseID))
        {
            // The table is sized by concrete classes and registrations, so an abstract base may
            // lie past its end; such a base has no handlers registered to pass on.
            if (baseID < classCount)
                s_TemporaryForwarders[classID].AddBaseMessages(s_TemporaryForwarders[baseID]);
        }
    }
    GetMessageHandler().Initialize(s_TemporaryForwarders);
    // Swapping with an empty vector releases the memory, which clear() need not do. Resetting the
    // count makes a later registration measure the classes again.
    MessageForwarders().swap(s_TemporaryForwarders);
    s_ComponentClassCount = 0;
}
