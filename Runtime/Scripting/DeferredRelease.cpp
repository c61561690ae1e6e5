#include "Runtime/Scripting/DeferredRelease.h"

#include <algorithm>
#include <cstdint>
#include <vector>

#include "Runtime/Serialize/ThreadedReads.h"
#include "Runtime/Threads/Mutex.h"
#include "Runtime/Threads/Thread.h"

namespace
{

struct DeferredRecord
{
    DeferredReleaseFunction* release;
    void* record;
    // Stamped under the queue's lock, so the queue is in stamp order.
    uint64_t stamp;
};

// Made on first use: a finalizer may queue before any frame ran. Never
// destroyed: the runtime's finalizer thread may still queue while a program
// that never took the runtime down (a tool) runs its exit.
Mutex& QueueMutex()
{
    static Mutex* const s_Mutex = new Mutex();
    return *s_Mutex;
}

// Never destroyed: what a finalizer queues as a program without a last pass
// (a test program) exits stays reachable instead of lost with the queue.
std::vector<DeferredRecord>& Queue()
{
    static std::vector<DeferredRecord>* s_Queue = new std::vector<DeferredRecord>();
    return *s_Queue;
}

} // namespace

void DeferRelease(DeferredReleaseFunction* release, void* record)
{
    if (release == nullptr || record == nullptr)
        return;
    Mutex::AutoLock lock(QueueMutex());
    Queue().push_back(DeferredRecord{release, record, StampRecordLetGo()});
}

void ReleaseOnMainThread(DeferredReleaseFunction* release, void* record)
{
    if (release == nullptr || record == nullptr)
        return;
    // A program that never recorded its main thread (a tool, a test) has only one.
    const bool onMainThread = !Thread::IsMainThreadKnown() || Thread::CurrentThreadIsMainThread();
    if (onMainThread && !ThreadedReadRunsSince(StampRecordLetGo()))
        release(record);
    else
        DeferRelease(release, record);
}

void ReleaseDeferredRecords()
{
    std::vector<DeferredRecord> due;
    {
        Mutex::AutoLock lock(QueueMutex());
        std::vector<DeferredRecord>& queue = Queue();
        auto firstStillRead = std::find_if(queue.begin(), queue.end(), [](const DeferredRecord& entry) {
            return ThreadedReadRunsSince(entry.stamp);
        });
        due.assign(queue.begin(), firstStillRead);
        queue.erase(queue.begin(), firstStillRead);
    }
    // Outside the lock: a release may end in managed code that finalizes more.
    for (const DeferredRecord& entry : due)
        entry.release(entry.record);
}
