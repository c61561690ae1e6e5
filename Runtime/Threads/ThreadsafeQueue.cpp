/*
 * Copies elements with memcpy through a ring held in one heap block. Push fills the slot at the
 * write index under the write mutex, Pop empties the slot at the read index under the read mutex,
 * and each then publishes its step by storing its index. The semaphores only wake sleepers: both
 * methods check the indices again after a wait, so a surplus count costs one more turn of the loop
 * and no element.
 */
#include "Runtime/Threads/ThreadsafeQueue.h"
#include <cstdlib>
#include <cstring>

ThreadsafeQueue::ThreadsafeQueue(int elementSize, int capacity)
    : m_WaitingConsumers(0)
    , m_WaitingProducers(0)
    , m_ReadIndex(0)
    , m_WriteIndex(0)
    , m_Capacity(capacity > 0 ? capacity : kDefaultUsableSlots + 1)
    , m_ElementSize(elementSize)
    , m_Growable(capacity <= 0)
    , m_Storage(nullptr)
{
    m_Storage = static_cast<char*>(std::malloc(static_cast<size_t>(m_Capacity.load()) * m_ElementSize));
}

ThreadsafeQueue::~ThreadsafeQueue()
{
    std::free(m_Storage);
}

bool ThreadsafeQueue::IsEmpty() const
{
    return m_ReadIndex.load(std::memory_order_acquire) == m_WriteIndex.load(std::memory_order_acquire);
}

bool ThreadsafeQueue::IsFull() const
{
    // With 4 slots, read index 0 and write index 3, the next slot wraps to 0 and the queue is full
    // at 3 elements. Filling the last slot would make the indices equal, which means empty.
    return NextSlot(m_WriteIndex.load(std::memory_order_relaxed)) == m_ReadIndex.load(std::memory_order_acquire);
}

bool ThreadsafeQueue::Push(const void* element, bool wait)
{
    m_WriteMutex.Lock();
    while (IsFull())
    {
        if (m_Growable)
        {
            if (!Grow())
            {
                m_WriteMutex.Unlock();
                return false;
            }
            continue;
        }
        if (!wait)
        {
            m_WriteMutex.Unlock();
            return false;
        }
        ++m_WaitingProducers;
        // Unlocked while asleep, so that other callers can take the mutex. A Pop that happens
        // before the wait begins is not missed, because the semaphore keeps its count.
        m_WriteMutex.Unlock();
        m_SpaceSemaphore.Wait();
        m_WriteMutex.Lock();
        --m_WaitingProducers;
    }

    int writeIndex = m_WriteIndex.load(std::memory_order_relaxed);
    std::memcpy(Slot(writeIndex), element, m_ElementSize);
    // Release: a consumer that sees the new index also sees the element.
    m_WriteIndex.store(NextSlot(writeIndex), std::memory_order_release);
    m_ItemsSemaphore.Signal();
    // Passes the wake-up on to another blocked producer, which checks for room itself and sleeps
    // again if there is none.
    if (m_WaitingProducers > 0)
        m_SpaceSemaphore.Signal();
    m_WriteMutex.Unlock();
    return true;
}

bool ThreadsafeQueue::Pop(void* outElement, bool wait)
{
    // Turns a polling consumer away without locking. The loop below repeats the check, since
    // another consumer may take the last element first.
    if (!wait && IsEmpty())
        return false;

    m_ReadMutex.Lock();
    while (IsEmpty())
    {
        if (!wait)
        {
            m_ReadMutex.Unlock();
            return false;
        }
        ++m_WaitingConsumers;
        m_ReadMutex.Unlock();
        m_ItemsSemaphore.Wait();
        m_ReadMutex.Lock();
        --m_WaitingConsumers;
    }

    int readIndex = m_ReadIndex.load(std::memory_order_relaxed);
    std::memcpy(outElement, Slot(readIndex), m_ElementSize);
    // Release: the slot is copied out before a producer may reuse it.
    m_ReadIndex.store(NextSlot(readIndex), std::memory_order_release);
    m_SpaceSemaphore.Signal();
    if (m_WaitingConsumers > 0)
        m_ItemsSemaphore.Signal();
    m_ReadMutex.Unlock();
    return true;
}

int ThreadsafeQueue::Count()
{
    // Holds the write index and the capacity still, but not the read index: a Pop running at the
    // same time can make the result outdated.
    Mutex::AutoLock lock(m_WriteMutex);
    int writeIndex = m_WriteIndex.load(std::memory_order_relaxed);
    int readIndex = m_ReadIndex.load(std::memory_order_acquire);
    // With 8 slots, read index 6 and write index 2, this gives 2 + 8 - 6 = 4 elements.
    if (writeIndex < readIndex)
        writeIndex += m_Capacity.load(std::memory_order_relaxed);
    return writeIndex - readIndex;
}

// Called with the write mutex held; takes the read mutex so no consumer
// copies out of the storage while it moves.
bool ThreadsafeQueue::Grow()
{
    Mutex::AutoLock readLock(m_ReadMutex);
    int capacity = m_Capacity.load(std::memory_order_relaxed);
    size_t newBytes = static_cast<size_t>(capacity) * 2 * m_ElementSize;
    char* storage = static_cast<char*>(std::realloc(m_Storage, newBytes));
    // A failed realloc leaves the old block in place, so the queue keeps its elements and Push
    // returns false.
    if (storage == nullptr)
        return false;
    m_Storage = storage;

    // Unwrap: the slots before the write index follow the old last slot.
    int writeIndex = m_WriteIndex.load(std::memory_order_relaxed);
    if (writeIndex < m_ReadIndex.load(std::memory_order_relaxed))
    {
        // With 4 slots, read index 2 and write index 1, the elements sit in slots 2, 3 and 0. Slot
        // 0 is copied to slot 4 and the write index becomes 5, which keeps their order.
        std::memcpy(Slot(capacity), Slot(0), static_cast<size_t>(writeIndex) * m_ElementSize);
        m_WriteIndex.store(writeIndex + capacity, std::memory_order_release);
    }
    m_Capacity.store(capacity * 2, std::memory_order_release);
    return true;
}
