#pragma once
// A ring buffer of fixed-size elements for any number of producers and
// consumers. Producers and consumers hold different mutexes, so one push and
// one pop run at once; growth holds both (write first, then read). One slot
// always stays empty: a queue of capacity n holds n - 1 elements.

#include "Runtime/Threads/Mutex.h"
#include "Runtime/Threads/Semaphore.h"
#include <atomic>

class ThreadsafeQueue
{
public:
    static const int kDefaultUsableSlots = 32;

    // capacity 0 makes a growable queue with 32 usable slots; a growable
    // queue doubles when full instead of refusing or waiting.
    ThreadsafeQueue(int elementSize, int capacity);
    ~ThreadsafeQueue();
    ThreadsafeQueue(const ThreadsafeQueue&) = delete;
    ThreadsafeQueue& operator=(const ThreadsafeQueue&) = delete;

    bool Push(const void* element, bool wait);
    bool Pop(void* outElement, bool wait);
    int Count();

    int GetCapacity() const { return m_Capacity.load(std::memory_order_acquire); }
    bool IsEmpty() const;

private:
    bool IsFull() const;
    bool Grow();
    char* Slot(int index) const { return m_Storage + static_cast<size_t>(index) * m_ElementSize; }
    // The slot after index, wrapping to 0 at the capacity; called under the
    // mutex of the index's side, which growth also holds.
    int NextSlot(int index) const
    {
        int next = index + 1;
        return next == m_Capacity.load(std::memory_order_relaxed) ? 0 : next;
    }

    Mutex m_WriteMutex;
    Mutex m_ReadMutex;
    Semaphore m_ItemsSemaphore;
    Semaphore m_SpaceSemaphore;
    int m_WaitingConsumers;  // under m_ReadMutex
    int m_WaitingProducers;  // under m_WriteMutex
    // Each index is written under its own mutex and read by the other side.
    std::atomic<int> m_ReadIndex;
    std::atomic<int> m_WriteIndex;
    std::atomic<int> m_Capacity;
    int m_ElementSize;
    bool m_Growable;
    char* m_Storage;
};
