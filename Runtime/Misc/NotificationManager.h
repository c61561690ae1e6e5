#pragma once
// The notification manager calls a receiver back when a sender posts a
// notification message about itself, without the sender knowing the
// receiver. Components post "OnDestroyedComponent" while they are being
// destroyed; whoever keeps a binding to a component registers for it.
// Main thread only.

#include "Runtime/BaseClasses/GameManager.h"
#include "Runtime/BaseClasses/MessageIdentifier.h"

#include <cstdint>
#include <map>
#include <unordered_map>
#include <utility>
#include <vector>

struct NotificationEntry;
typedef void NotificationCallback(Object* sender, void* receiver, const NotificationEntry& entry);

struct NotificationEntry
{
    int sender; // instance ID of the object whose notification is awaited; 0 for none
    void* receiver;
    NotificationCallback* callback;
    uint64_t serial; // the order of adding; tells apart entries that are otherwise equal
};

class NotificationManager : public GlobalGameManager
{
    DECLARE_OBJECT_CLASS(NotificationManager, GlobalGameManager)
    DECLARE_OBJECT_SERIALIZE()

public:
    // Numbers the notification messages by name (their messageID becomes that number).
    NotificationManager(BaseAllocator* allocator, ObjectCreationMode mode);

    void AddNotification(const MessageIdentifier& message, NotificationCallback* callback, void* receiver,
                         Object* sender);
    // Erases every entry of the message for the receiver; true when any was erased.
    bool RemoveNotifications(const MessageIdentifier& message, void* receiver);
    // Calls every receiver registered for the sender, in the order they were
    // added. Callbacks may add and remove entries: a receiver removed before
    // its turn is not called, one added meanwhile waits for the next post.
    void PostNotification(const MessageIdentifier& message, Object* sender);

protected:
    ~NotificationManager() override;

private:
    // (sender, serial): ordered by sender, equal senders in the order they were added.
    typedef std::pair<int, uint64_t> EntryKey;
    // One message's entries, and each receiver's entries among them, so that
    // posting costs the sender's receivers and removing costs the receiver's
    // entries, however many entries the message has.
    struct ReceiverSet
    {
        std::map<EntryKey, NotificationEntry> entries;
        std::unordered_map<void*, std::vector<EntryKey>> byReceiver;
    };

    ReceiverSet* GetReceiverSet(const MessageIdentifier& message);

    std::vector<ReceiverSet> m_Receivers; // by the message's notification index
    uint64_t m_NextSerial;
    // Counts removals, so a post knows when a callback may have erased the entry it visits next.
    uint64_t m_Erasures;
};

// The manager of the manager context, or null while there is none.
NotificationManager* GetNotificationManager();
