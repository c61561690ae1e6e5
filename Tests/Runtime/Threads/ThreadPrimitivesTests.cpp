/*
 * Exercises the threading building blocks one by one: the recursive mutex, the semaphore, the
 * progress signal, the per-thread value and the thread object. What a lock or a value looks like
 * depends on who asks, so many checks put the question from a second thread and join it before
 * they read the answer. The thread tests start a small entry function, either one that returns at
 * once or one that polls for the quit signal, and then wait for its exit. A captured log shows
 * which misuse is reported and which use stays silent.
 */
#include "Runtime/Threads/Mutex.h"
#include "Runtime/Threads/ProgressSignal.h"
#include "Runtime/Threads/Semaphore.h"
#include "Runtime/Threads/Thread.h"
#include "Runtime/Threads/ThreadSpecificValue.h"
#include "Tests/Common/LogCapture.h"
#include <gtest/gtest.h>
#include <atomic>
#include <chrono>
#include <thread>

namespace
{
// Runs probe on another thread and returns its answer.
template <class Probe>
bool AskFromOtherThread(Probe probe)
{
    bool answer = false;
    std::thread other([&] { answer = probe(); });
    // The join makes the plain bool readable here: the other thread's write is finished and
    // visible once it returns.
    other.join();
    return answer;
}

void* ReturnUserData(void* userData)
{
    return userData;
}

// Expects an array of two pointers, the Thread running it and an atomic counter, which must
// outlive the run. It returns only after a quit signal, so it has to be ended with
// WaitForExit(true).
void* CountUntilQuit(void* userData)
{
    Thread* self = static_cast<Thread*>(static_cast<void**>(userData)[0]);
    std::atomic<int>* turns = static_cast<std::atomic<int>*>(static_cast<void**>(userData)[1]);
    while (!self->IsQuitSignaled())
    {
        turns->fetch_add(1);
        std::this_thread::yield();
    }
    return nullptr;
}
}

TEST(MutexTests, IsRecursiveAndReleasedAfterAsManyUnlocks)
{
    Mutex mutex;
    mutex.Lock();
    mutex.Lock();
    // Asked from another thread because the holder's own TryLock would succeed on a recursive
    // mutex.
    EXPECT_FALSE(AskFromOtherThread([&] { return mutex.TryLock(); }));
    mutex.Unlock();
    // One of the two locks is still held at this point.
    EXPECT_TRUE(AskFromOtherThread([&] { return mutex.IsLocked(); }));
    mutex.Unlock();
    EXPECT_FALSE(AskFromOtherThread([&] { return mutex.IsLocked(); }));
}

TEST(MutexTests, IsLockedAnswersFalseToTheHolder)
{
    Mutex mutex;
    Mutex::AutoLock lock(mutex);
    // IsLocked tells whether another thread holds the mutex, so it cannot serve as a check that
    // the caller holds it.
    EXPECT_FALSE(mutex.IsLocked());
    EXPECT_TRUE(AskFromOtherThread([&] { return mutex.IsLocked(); }));
}

// A timed lock gives up on another thread's hold, is taken at once by the
// holder itself, and takes a free lock.
TEST(MutexTests, LockWithinGivesUpOnlyOnAnotherThreadsHold)
{
    Mutex mutex;
    mutex.Lock();
    EXPECT_FALSE(AskFromOtherThread([&] { return mutex.LockWithin(0.02); }));
    // Succeeds with no time to wait because this thread is already the holder. It adds a second
    // level, hence the two unlocks below.
    ASSERT_TRUE(mutex.LockWithin(0.0));
    mutex.Unlock();
    mutex.Unlock();
    EXPECT_TRUE(AskFromOtherThread([&] {
        const bool taken = mutex.LockWithin(30.0);
        // The thread that took the lock must release it before it ends; no other thread may unlock
        // it.
        if (taken)
            mutex.Unlock();
        return taken;
    }));
}

TEST(SemaphoreTests, SignalBeforeWaitIsKeptAndWakesAnotherThread)
{
    Semaphore semaphore;
    semaphore.Signal();
    semaphore.Wait();  // does not block: the count was 1

    Semaphore ready;
    std::atomic<bool> woke{false};
    std::thread waiter([&] {
        ready.Wait();
        woke = true;
    });
    // The signal may come before or after the waiter reaches Wait. Were it lost in either order,
    // the join would hang.
    ready.Signal();
    waiter.join();
    EXPECT_TRUE(woke);
}

// A notify between the waiter's look and its wait is not lost: the wait
// returns at once; with no notify past what it read, it times out.
TEST(ProgressSignalTests, AWaitReturnsAtOnceForProgressPastWhatItReadAndTimesOutWithout)
{
    ProgressSignal signal;
    // Read before the notify, so the count has already moved past it when the wait begins.
    const uint64_t seen = signal.GetCount();
    std::thread other([&] { signal.Notify(); });
    other.join();
    EXPECT_TRUE(signal.WaitPast(seen, 600.0));
    // Nothing has come past the current count, so this wait runs its full 0.01 seconds and returns
    // false.
    EXPECT_FALSE(signal.WaitPast(signal.GetCount(), 0.01));

    const uint64_t before = signal.GetCount();
    std::thread late([&] {
        // The pause makes it likely that the main thread is already waiting when the notify comes;
        // the result is the same if it is not.
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        signal.Notify();
    });
    EXPECT_TRUE(signal.WaitPast(before, 600.0)) << "woken by the notify, not the time-out";
    late.join();
}

TEST(ThreadSpecificValueTests, EachThreadSeesItsOwnValue)
{
    ThreadSpecificValue value;
    int mine = 1;
    value.SetValue(&mine);
    // Starts as a non-null pointer, so a null afterwards can only be what the other thread read.
    void* seenByOther = &mine;
    std::thread other([&] {
        seenByOther = value.GetValue();
        int theirs = 2;
        // Sets a value on the other thread too, which must leave this thread's pointer as it was.
        value.SetValue(&theirs);
    });
    other.join();
    EXPECT_EQ(nullptr, seenByOther);
    EXPECT_EQ(&mine, value.GetValue());
}

TEST(ThreadTests, RunsJoinsAndRunsAgain)
{
    LogCapture log;
    Thread thread;
    int data = 0;
    thread.Run(ReturnUserData, &data);
    thread.WaitForExit();
    EXPECT_FALSE(thread.IsRunning());
    EXPECT_EQ(&data, thread.GetUserData());

    // The same object runs a second time, which it may do once the first run has been joined.
    thread.Run(ReturnUserData, nullptr, 256 * 1024);
    thread.WaitForExit();
    EXPECT_FALSE(thread.IsRunning());
    EXPECT_EQ(0u, log.Size());
}

TEST(ThreadTests, WaitForExitWithQuitStopsAPollingEntry)
{
    Thread thread;
    std::atomic<int> turns{0};
    // The entry reads this array while it runs, so it must stay in scope until WaitForExit
    // returns.
    void* args[2] = {&thread, &turns};
    thread.Run(CountUntilQuit, args);
    EXPECT_FALSE(thread.IsQuitSignaled());
    // The argument signals quit before the join. Without it the entry would poll forever and the
    // join would not return.
    thread.WaitForExit(true);
    EXPECT_TRUE(thread.IsQuitSignaled());
    EXPECT_FALSE(thread.IsRunning());
}

TEST(ThreadTests, WaitForExitOnANeverStartedThreadLogsNothing)
{
    LogCapture log;
    {
        Thread thread;
        // Waiting before any Run returns without a message and leaves the thread fit to be
        // started.
        thread.WaitForExit(false);
        thread.Run(ReturnUserData, nullptr);
        thread.WaitForExit(false);
    }
    EXPECT_EQ(0u, log.Size());
}

TEST(ThreadTests, DestroyingAnUnjoinedThreadReportsIt)
{
    LogCapture log;
    {
        // No WaitForExit here: the message comes from the destructor at the closing brace, so the
        // scope must end before the log is counted.
        Thread thread;
        thread.Run(ReturnUserData, nullptr);
    }
    EXPECT_EQ(1, log.Count("***Thread was not cleaned up!***"));
}

TEST(ThreadTests, PriorityIsStoredAndAppliedWithoutErrors)
{
    LogCapture log;
    Thread thread;
    // Set once before the thread runs and again while it does, as there is no running thread to
    // apply the first one to.
    thread.SetPriority(Thread::kLowPriority);
    EXPECT_EQ(Thread::kLowPriority, thread.GetPriority());
    std::atomic<int> turns{0};
    void* args[2] = {&thread, &turns};
    thread.Run(CountUntilQuit, args);
    thread.SetPriority(Thread::kHighPriority);
    // A plain number is stored as given and read back unchanged.
    thread.SetPriority(7);
    EXPECT_EQ(7, thread.GetPriority());
    thread.WaitForExit(true);
    EXPECT_EQ(0, log.CountOfType(LogType_Error));
}

TEST(ThreadTests, SleepSplitsIntoSecondsAndWholeMicroseconds)
{
    struct Case
    {
        double seconds;
        long wholeSeconds;
        long nanoseconds;
    };
    // The time is cut to whole microseconds and then given in nanoseconds: 0.0015 s is 1,500
    // microseconds, or 1,500,000 ns, while 0.0000004 s is 0.4 of a microsecond and becomes 0.
    const Case cases[] = {
        {0.0015, 0, 1500000},
        {0.0000004, 0, 0},
        {1.25, 1, 250000000},
        {2.0, 2, 0},
    };
    for (const Case& c : cases)
    {
        // Both start at -1 so that an expected 0 must really have been written.
        long wholeSeconds = -1;
        long nanoseconds = -1;
        Thread::SplitSleepTime(c.seconds, wholeSeconds, nanoseconds);
        EXPECT_EQ(c.wholeSeconds, wholeSeconds) << c.seconds;
        EXPECT_EQ(c.nanoseconds, nanoseconds) << c.seconds;
    }
}

TEST(ThreadTests, MainThreadIsTheRecordedOne)
{
    // The main thread is whichever one was recorded last, so the test records its own thread
    // before asking.
    Thread::SetMainThreadID(Thread::GetCurrentThreadID());
    EXPECT_TRUE(Thread::CurrentThreadIsMainThread());
    EXPECT_TRUE(Thread::EqualsCurrentThreadID(Thread::GetCurrentThreadID()));
    EXPECT_FALSE(AskFromOtherThread([] { return Thread::CurrentThreadIsMainThread(); }));
}

TEST(ThreadTests, ProcessorCountIsPositive)
{
    EXPECT_GT(GetProcessorCount(), 0);
}
