#include "Runtime/Misc/NotificationManager.h"

#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/BaseClasses/ObjectSerialize.h"
#include "Runtime/Utilities/LogAssert.h"

#include <iterator>

namespace
{

int SenderKey(const Object* sender)
{
    return sender != nullptr ? sender->GetInstanceID() : 0;
}

} // namespace

// No stored fields: the registrations live only while the process runs.
template <class TransferFunction>
void NotificationManager::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
}

IMPLEMENT_OBJECT_SERIALIZE(NotificationManager)

NotificationManager::NotificationManager(BaseAllocator* allocator, ObjectCreationMode mode)
    : GlobalGameManager(allocator, mode), m_NextSerial(0)
{
    SortedMessageMap sorted = GetSortedMessages(true);
    m_Receivers.resize(sorted.size());
    for (MessageIdentifier* identifier : GetRegisteredMessages())
    {
        SortedMessageMap::const_iterator found = sorted.find(identifier->messageName);
        if (found != sorted.end())
            identifier->messageID = static_cast<int>(std::distance(sorted.cbegin(), found));
    }
}

NotificationManager::~NotificationManager()
{
}

NotificationManager::ReceiverSet* NotificationManager::GetReceiverSet(const MessageIdentifier& message)
{
    if (!message.HasOption(MessageIdentifier::kUseNotificationManager) ||
        static_cast<size_t>(message.messageID) >= m_Receivers.size())
    {
        ErrorString(FormatString("The message %s is not delivered through the notification manager",
                                 message.messageName));
        return nullptr;
    }
    return &m_Receivers[message.messageID];
}

void NotificationManager::AddNotification(const MessageIdentifier& message, NotificationCallback* callback,
                                          void* receiver, Object* sender)
{
    ReceiverSet* receivers = GetReceiverSet(message);
    if (receivers == nullptr)
        return;
    NotificationEntry entry = {SenderKey(sender), receiver, callback, m_NextSerial++};
    // Inserted after the entries with the same sender, keeping the order of adding.
    receivers->emplace(entry.sender, entry);
}

bool NotificationManager::RemoveNotifications(const MessageIdentifier& message, void* receiver)
{
    ReceiverSet* receivers = GetReceiverSet(message);
    if (receivers == nullptr)
        return false;
    bool erased = false;
    for (ReceiverSet::iterator it = receivers->begin(); it != receivers->end();)
    {
        if (it->second.receiver == receiver)
        {
            it = receivers->erase(it);
            erased = true;
        }
        else
        {
            ++it;
        }
    }
    return erased;
}

void NotificationManager::PostNotification(const MessageIdentifier& message, Object* sender)
{
    ReceiverSet* receivers = GetReceiverSet(message);
    if (receivers == nullptr)
        return;
    int key = SenderKey(sender);
    // Every receiver of the sender is told, not only the first: one left
    // untold would keep a binding to a destroyed object. Callbacks may erase
    // entries, so the walk goes over the serials taken before the first call
    // and looks each entry up again; the callback gets a copy it may outlive.
    std::vector<uint32_t> serials;
    std::pair<ReceiverSet::iterator, ReceiverSet::iterator> range = receivers->equal_range(key);
    for (ReceiverSet::iterator it = range.first; it != range.second; ++it)
        serials.push_back(it->second.serial);

    for (uint32_t serial : serials)
    {
        range = receivers->equal_range(key);
        for (ReceiverSet::iterator it = range.first; it != range.second; ++it)
        {
            if (it->second.serial != serial)
                continue;
            NotificationEntry entry = it->second;
            if (entry.callback != nullptr)
                entry.callback(sender, entry.receiver, entry);
            break;
        }
    }
}

NotificationManager* GetNotificationManager()
{
    return dynamic_pptr_cast<NotificationManager>(
        GetManagerPtrFromContext(ManagerContext::kNotificationManager));
}
