#include "Runtime/Scripting/DeferredRelease.h"

#include <vector>

#include "Runtime/Threads/Mutex.h"
#include "Runtime/Threads/Thread.h"

namespace
{

struct DeferredRecord
{
    DeferredReleaseFunction* release;
    void* record;
};

// Made on first use: a finalizer may queue before any frame ran. Never
// destroyed: the runtime's finalizer thread may still queue while a program
// that never took the runtime down (a tool) runs its exit.
Mutex& ReleaseQueueMutex()
{
    static Mutex* const s_Mutex = new Mutex();
    return *s_Mutex;
}

// Never destroyed: what a finalizer queues as a program without a last pass
// (a test program) exits stays reachable instead of lost with the queue.
std::vector<DeferredRecord>& ReleaseQueue()
{
    static std::vector<DeferredRecord>* s_Queue = new std::vector<DeferredRecord>();
    return *s_Queue;
}

} // namespace

void DeferRelease(DeferredReleaseFunction* release, void* record)
{
    if (release == nullptr || record == nullptr)
        return;
    Mutex::AutoLock lock(ReleaseQueueMutex());
    ReleaseQueue().push_back(DeferredRecord{release, record});
}

void ReleaseOnMainThread(DeferredReleaseFunction* release, void* record)
{
    if (release == nullptr || record == nullptr)
        return;
    // A program that never recorded its main thread (a tool, a test) has only one.
    const bool onMainThread = !Thread::IsMainThreadKnown() || Thread::CurrentThreadIsMainThread();
    if (onMainThread)
        release(record);
    else
        DeferRelease(release, record);
}

void ReleaseDeferredRecords()
{
    std::vector<DeferredRecord> due;
    {
        Mutex::AutoLock lock(ReleaseQueueMutex());
        due.swap(ReleaseQueue());
    }
    // Outside the lock: a release may end in managed code that finalizes more.
    for (const DeferredRecord& entry : due)
        entry.release(entry.record);
}
