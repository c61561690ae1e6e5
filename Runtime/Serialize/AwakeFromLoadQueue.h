#pragma once
// Wakes a batch of objects that came into being together (a load, a clone)
// only after all of them exist, kind by kind: assets first, then rigid
// bodies, game objects and their components, terrain data, and scripts last,
// so that each kind may rely on the kinds before it.

#include "Runtime/BaseClasses/BaseObject.h"
#include "Runtime/Serialize/SerializeTypes.h"
#include "Runtime/Serialize/dynamic_array.h"

class AwakeFromLoadQueue
{
public:
    // The queues in waking order.
    enum Queue
    {
        kAssetQueue = 0,
        kRigidbodyQueue,
        kGameObjectAndComponentQueue,
        kTerrainDataQueue,
        kMonoBehaviourQueue,
        kQueueCount
    };

    struct Item
    {
        SInt32 instanceID;
        SInt32 classID;
    };

    // Room in every queue for a batch of known size.
    void Reserve(size_t count);
    void Add(Object& object);
    // Each queue in the order its items were added.
    void AwakeFromLoadInQueueOrder(AwakeFromLoadMode mode);
    // Each queue sorted by instance ID just before it is woken.
    void PersistentManagerAwakeFromLoad(AwakeFromLoadMode mode);

    static Queue DetermineQueue(int classID);
    const dynamic_array<Item>& GetItems(Queue queue) const { return m_Queues[queue]; }

private:
    void AwakeQueue(Queue queue, AwakeFromLoadMode mode);

    dynamic_array<Item> m_Queues[kQueueCount];
};
