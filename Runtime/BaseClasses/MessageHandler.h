#pragma once
// Per-class handler tables for engine messages. Class initialisation
// callbacks register native handlers per (class, message); the script
// component registers one general handler. Once all classes are initialised,
// InitializeMessageHandlers gives every class the handlers of its bases and
// builds a bit matrix over (message, class), so a sender skips a component
// whose class does not handle the message with one bit test. From then on the
// tables are read-only; everything here is main-thread only.

#include "Runtime/BaseClasses/DynamicBitset.h"
#include "Runtime/BaseClasses/MessageData.h"
#include "Runtime/BaseClasses/MessageIdentifier.h"

#include <map>
#include <string>
#include <vector>

class Object;

typedef void MessagePtr(Object* receiver, int messageID, MessageData& data);
typedef bool CanHandleMessagePtr(Object* receiver, int messageID, MessageData& data);

// One class's handlers, indexed by message ID.
class MessageForwarder
{
public:
    MessageForwarder() : m_GeneralMessage(nullptr), m_CanHandleGeneralMessage(nullptr) {}

    void RegisterMessageCallback(int messageID, MessagePtr* handler, int parameterClassID);
    void RegisterAllMessagesCallback(MessagePtr* generalHandler, CanHandleMessagePtr* canHandle);
    // Fills every entry this forwarder lacks from base; the nearest base merged first wins.
    void AddBaseMessages(const MessageForwarder& base);

    // Null where the class has no handler of its own.
    MessagePtr* GetHandler(int messageID) const;
    // The parameter tag the own handler expects; 0 = any (also where there is no handler).
    int GetExpectedParameter(int messageID) const;
    MessagePtr* GetGeneralMessage() const { return m_GeneralMessage; }
    CanHandleMessagePtr* GetCanHandleGeneralMessage() const { return m_CanHandleGeneralMessage; }

private:
    std::vector<MessagePtr*> m_Handlers;
    std::vector<int> m_HandlerParameters;
    MessagePtr* m_GeneralMessage;
    CanHandleMessagePtr* m_CanHandleGeneralMessage;
};

typedef std::vector<MessageForwarder> MessageForwarders;

class MessageHandler
{
public:
    MessageHandler() : m_ClassCount(0), m_MessageCount(0) {}

    // Numbers the sorted identifiers 0, 1, ... in name order.
    void SetMessageIdentifiers(const SortedMessageMap& sorted);
    // Takes the merged per-class tables and builds the support matrix.
    void Initialize(const MessageForwarders& forwarders);

    // One multiply-add and one bit test; IDs outside the tables handle nothing.
    bool HasMessageCallback(int classID, int messageID) const
    {
        if (static_cast<unsigned>(classID) >= static_cast<unsigned>(m_ClassCount) ||
            static_cast<unsigned>(messageID) >= static_cast<unsigned>(m_MessageCount))
            return false;
        return m_SupportedMessageBits.test(static_cast<size_t>(messageID) * m_ClassCount + classID);
    }
    // Switches one class's delivery of a message off or back on; nothing for
    // a class that has no handler for it. The physics manager mutes the
    // colliders' "OnTransformChanged" while it writes poses back.
    void SetMessageEnabled(int classID, int messageID, bool enabled);
    // The class's own handler for the message, else its general handler.
    void HandleMessage(Object* receiver, int classID, int messageID, MessageData& data) const;
    // Whether the own handler exists, else what the general handler's can-handle test says.
    bool WillHandleMessage(Object* receiver, int classID, int messageID) const;

    int GetMessageCount() const { return m_MessageCount; }
    int GetClassCount() const { return m_ClassCount; }
    // "", 0 and null for IDs outside the table.
    const char* MessageIDToName(int messageID) const;
    int MessageIDToParameter(int messageID) const;
    // The handler's copy, whose messageID is its index.
    const MessageIdentifier* MessageIDToMessageIdentifier(int messageID) const;
    // -1 when no delivered message has the name.
    int MessageNameToID(const std::string& name) const;

private:
    bool IsValidMessageID(int messageID) const
    {
        return static_cast<size_t>(messageID) < m_MessageIDToIdentifier.size();
    }
    const MessageForwarder* GetForwarder(int classID) const;

    DynamicBitset m_SupportedMessageBits; // bit messageID * m_ClassCount + classID
    MessageForwarders m_Forwarders;
    int m_ClassCount;
    int m_MessageCount;
    std::vector<MessageIdentifier> m_MessageIDToIdentifier;
    std::map<std::string, int> m_MessageNameToIndex;
};

MessageHandler& GetMessageHandler();

// ---- Start-up, in this order ----------------------------------------------------------

// After the class registry is built: numbers the handler's messages and
// writes each ID back into its registered identifiers.
void InitializeMessageIdentifiers();
// From class initialisation callbacks. parameterClassID is the tag the
// handler expects (0 = any); a later registration for the same class and
// message replaces the earlier one.
void RegisterMessageCallback(int classID, const MessageIdentifier& message, MessagePtr* handler,
                             int parameterClassID);
void RegisterAllMessagesHandler(int classID, MessagePtr* generalHandler, CanHandleMessagePtr* canHandle);
// After all class initialisation callbacks: merges base handlers into every
// class and builds the support matrix.
void InitializeMessageHandlers();

// ---- Handlers that call a member function -------------------------------------------------
//
//   REGISTER_MESSAGE_VOID(Collider, kOnLayersChanged, LayersChanged);
//   REGISTER_MESSAGE(Rigidbody, kOnTransformChanged, TransformChanged, int, kMessageDataInt);

template <class T, void (T::*Method)()>
void MessageMethodWithoutParameter(Object* receiver, int, MessageData&)
{
    (static_cast<T*>(receiver)->*Method)();
}

template <class T, class Parameter, void (T::*Method)(Parameter)>
void MessageMethodWithParameter(Object* receiver, int, MessageData& data)
{
    (static_cast<T*>(receiver)->*Method)(data.GetData<Parameter>());
}

#define REGISTER_MESSAGE_VOID(ClassName, message, Method)                                                    \
    RegisterMessageCallback(ClassName::GetClassIDStatic(), message,                                          \
                            &MessageMethodWithoutParameter<ClassName, &ClassName::Method>, kMessageDataNone)

#define REGISTER_MESSAGE(ClassName, message, Method, ParameterType, parameterTag)                            \
    RegisterMessageCallback(ClassName::GetClassIDStatic(), message,                                          \
                            &MessageMethodWithParameter<ClassName, ParameterType, &ClassName::Method>,       \
                            parameterTag)
