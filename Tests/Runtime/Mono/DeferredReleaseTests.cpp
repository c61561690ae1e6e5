// Records let go of: the main thread frees its own at once, other threads'
// wait for the main thread's pass.

#include <gtest/gtest.h>

#include <thread>

#include "Runtime/Scripting/DeferredRelease.h"
#include "Runtime/Threads/Thread.h"

namespace
{

struct CountedRecord
{
    int released = 0;
};

void MarkReleased(void* record)
{
    ++static_cast<CountedRecord*>(record)->released;
}

TEST(DeferredRelease, TheMainThreadFreesAtOnceAndOtherThreadsRecordsWaitForItsPass)
{
    if (!Thread::IsMainThreadKnown())
        Thread::SetMainThreadID(Thread::GetCurrentThreadID());
    ReleaseDeferredRecords();
    CountedRecord onMainThread;
    CountedRecord onOtherThread;
    CountedRecord queued;
    ReleaseOnMainThread(&MarkReleased, &onMainThread);
    std::thread([&] { ReleaseOnMainThread(&MarkReleased, &onOtherThread); }).join();
    DeferRelease(&MarkReleased, &queued);
    EXPECT_EQ(onMainThread.released, 1);
    EXPECT_EQ(onOtherThread.released, 0) << "freed off the main thread";
    EXPECT_EQ(queued.released, 0);
    ReleaseDeferredRecords();
    ReleaseDeferredRecords();
    EXPECT_EQ(onOtherThread.released, 1);
    EXPECT_EQ(queued.released, 1);
}

} // namespace
