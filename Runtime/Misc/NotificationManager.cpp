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
    : GlobalGameManager(allocator, mode), m_NextSerial(0), m_Erasures(0)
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
    // The rising serial puts it after the entries with the same sender, keeping the order of adding.
    const EntryKey key(entry.sender, entry.serial);
    receivers->entries.emplace(key, entry);
    receivers->byReceiver[receiver].push_back(key);
}

bool NotificationManager::RemoveNotifications(const MessageIdentifier& message, void* receiver)
{
    ReceiverSet* receivers = GetReceiverSet(message);
    if (receivers == nullptr)
        return false;
    auto found = receivers->byReceiver.find(receiver);
    if (found == receivers->byReceiver.end())
        return false;
    for (const EntryKey& key : found->second)
        receivers->entries.erase(key);
    ++m_Erasures;
    receivers->byReceiver.erase(found);
    return true;
}

void NotificationManager::PostNotification(const MessageIdentifier& message, Object* sender)
{
    ReceiverSet* receivers = GetReceiverSet(message);
    if (receivers == nullptr)
        return;
    const int key = SenderKey(sender);
    // Every receiver of the sender is told, not only the first: one left
    // untold would keep a binding to a destroyed object. Entries added during
    // the post sort after every entry it started with (their serials are
    // larger) and wait for the next post. A callback that erases entries may
    // erase the next one, so after an erasure the walk finds its place again
    // by key; the callback gets a copy of its entry it may outlive.
    const uint64_t firstLateSerial = m_NextSerial;
    auto entry = receivers->entries.lower_bound(EntryKey(key, 0));
    while (entry != receivers->entries.end() && entry->first.first == key && entry->first.second < firstLateSerial)
    {
        const NotificationEntry told = entry->second;
        ++entry;
        const uint64_t erasuresBefore = m_Erasures;
        if (told.callback != nullptr)
            told.callback(sender, told.receiver, told);
        if (m_Erasures != erasuresBefore)
            entry = receivers->entries.lower_bound(EntryKey(key, told.serial + 1));
    }
}

NotificationManager* GetNotificationManager()
{
    return dynamic_pptr_cast<NotificationManager>(
        GetManagerPtrFromContext(ManagerContext::kNotificationManager));
}
