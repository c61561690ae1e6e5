// Records let go of while a threaded object read runs: none is freed under a
// read that may still be writing it.

#include <gtest/gtest.h>

#include <future>
#include <memory>
#include <thread>

#include "Runtime/Scripting/DeferredRelease.h"
#include "Runtime/Serialize/ThreadedReads.h"

namespace
{

struct CountedRecord
{
    bool released = false;
};

void MarkReleased(void* record)
{
    static_cast<CountedRecord*>(record)->released = true;
}

// A threaded read held open on a thread of its own until Finish.
class ReadOnOtherThread
{
public:
    ReadOnOtherThread()
        : m_Thread([this] {
              ThreadedReadScope reading;
              m_Open.set_value();
              m_Finish.get_future().wait();
          })
    {
        m_Open.get_future().wait();
    }
    ~ReadOnOtherThread() { Finish(); }
    void Finish()
    {
        if (!m_Thread.joinable())
            return;
        m_Finish.set_value();
        m_Thread.join();
    }

private:
    std::promise<void> m_Open;
    std::promise<void> m_Finish;
    std::thread m_Thread;
};

TEST(DeferredRelease, ARecordLetGoOfDuringAThreadedReadIsFreedOnlyAtThePassAfterTheReadEnds)
{
    ReleaseDeferredRecords();
    CountedRecord letGoOfNow;
    CountedRecord queued;
    {
        ReadOnOtherThread read;
        ReleaseOnMainThread(&MarkReleased, &letGoOfNow);
        DeferRelease(&MarkReleased, &queued);
        ReleaseDeferredRecords();
        EXPECT_FALSE(letGoOfNow.released) << "freed on the main thread under the read";
        EXPECT_FALSE(queued.released) << "freed by the pass under the read";
    }
    ReleaseDeferredRecords();
    EXPECT_TRUE(letGoOfNow.released);
    EXPECT_TRUE(queued.released);
}

TEST(DeferredRelease, AReadThatBeganAfterARecordWasLetGoOfHoldsNeitherItNorTheRecordsBeforeIt)
{
    ReleaseDeferredRecords();
    CountedRecord before;
    DeferRelease(&MarkReleased, &before);
    ReadOnOtherThread read;
    CountedRecord during;
    DeferRelease(&MarkReleased, &during);
    ReleaseDeferredRecords();
    EXPECT_TRUE(before.released);
    EXPECT_FALSE(during.released);
    read.Finish();
    ReleaseDeferredRecords();
    EXPECT_TRUE(during.released);
}

TEST(DeferredRelease, WithNoThreadedReadTheMainThreadFreesAtOnce)
{
    CountedRecord record;
    ReleaseOnMainThread(&MarkReleased, &record);
    EXPECT_TRUE(record.released);
}

} // namespace
