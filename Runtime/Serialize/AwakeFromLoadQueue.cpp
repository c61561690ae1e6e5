#include "Runtime/Serialize/AwakeFromLoadQueue.h"

#include <algorithm>

#include "Runtime/BaseClasses/PPtr.h"

namespace
{
// Not a registered class of this engine, but it still wakes in its own place.
constexpr int kTerrainDataClassID = 156;
}  // namespace

AwakeFromLoadQueue::Queue AwakeFromLoadQueue::DetermineQueue(int classID)
{
    if (classID == ClassID(MonoBehaviour))
        return kMonoBehaviourQueue;
    if (classID == kTerrainDataClassID)
        return kTerrainDataQueue;
    if (classID == ClassID(Rigidbody))
        return kRigidbodyQueue;
    if (classID == ClassID(GameObject) || Object::IsDerivedFromClassID(classID, ClassID(Component)))
        return kGameObjectAndComponentQueue;
    return kAssetQueue;
}

void AwakeFromLoadQueue::Reserve(size_t count)
{
    for (dynamic_array<Item>& queue : m_Queues)
        queue.reserve(count);
}

void AwakeFromLoadQueue::Add(Object& object)
{
    Item item;
    item.instanceID = object.GetInstanceID();
    item.classID = object.GetClassIDVirtual();
    m_Queues[DetermineQueue(item.classID)].push_back(item);
}

void AwakeFromLoadQueue::AwakeFromLoadInQueueOrder(AwakeFromLoadMode mode)
{
    for (int queue = 0; queue < kQueueCount; ++queue)
        AwakeQueue(Queue(queue), mode);
}

void AwakeFromLoadQueue::PersistentManagerAwakeFromLoad(AwakeFromLoadMode mode)
{
    for (int queue = 0; queue < kQueueCount; ++queue)
    {
        // Sorted only now: objects an earlier queue's wake-up added are included.
        dynamic_array<Item>& items = m_Queues[queue];
        std::sort(items.begin(), items.end(),
                  [](const Item& a, const Item& b) { return a.instanceID < b.instanceID; });
        AwakeQueue(Queue(queue), mode);
    }
}

void AwakeFromLoadQueue::AwakeQueue(Queue queue, AwakeFromLoadMode mode)
{
    // By index: a wake-up may add to this queue and move its storage.
    dynamic_array<Item>& items = m_Queues[queue];
    for (size_t i = 0; i < items.size(); ++i)
    {
        Object* object = ResolveInstanceID(items[i].instanceID);
        if (object != nullptr)
            object->AwakeFromLoad(mode);
    }
}
