#pragma once
// A system thread with an entry function, a quit request the entry polls,
// and a priority. Life cycle: not started -> running (Run) -> finished
// (entry returned) -> joined (WaitForExit); it can be run again after joining.

#include <pthread.h>
#include <atomic>
#include <memory>

typedef pthread_t ThreadID;

class Thread
{
public:
    typedef void* (*EntryFunction)(void* userData);

    enum Priority
    {
        kLowPriority = 1,
        kNormalPriority = 2,
        kHighPriority = 4,
    };

    Thread();
    ~Thread();
    Thread(const Thread&) = delete;
    Thread& operator=(const Thread&) = delete;

    // stackSize 0 takes the system default; the processor is kept, not used.
    void Run(EntryFunction entry, void* userData, unsigned stackSize = 0, int processor = -1);
    // Joins the thread; with signalQuit the entry is asked to stop first.
    void WaitForExit(bool signalQuit = false);
    // Gives the thread up for good: the system reclaims it when it ends, and
    // it is never joined.
    void Detach();

    bool IsRunning() const { return m_Running->load(std::memory_order_acquire); }
    bool IsQuitSignaled() const { return m_QuitRequested.load(std::memory_order_acquire); }
    void SignalQuit() { m_QuitRequested.store(true, std::memory_order_release); }

    // 1 low, 2 normal, 4 high; any other value is the policy's lowest.
    void SetPriority(int priority);
    int GetPriority() const { return m_Priority; }

    void* GetUserData() const { return m_UserData; }

    // Sleeps below a microsecond are no sleep at all.
    static void Sleep(double seconds);
    // The whole seconds and nanoseconds that Sleep asks the system for.
    static void SplitSleepTime(double seconds, long& outSeconds, long& outNanoseconds);

    static ThreadID GetCurrentThreadID();
    static bool EqualsCurrentThreadID(ThreadID thread);

    // The main thread, recorded by engine start-up; before that no thread is it.
    static void SetMainThreadID(ThreadID thread);
    static bool CurrentThreadIsMainThread();
    static bool IsMainThreadKnown();

private:
    struct StartInfo;
    static void* RunThreadWrapper(void* startInfo);
    void ApplyPriority(int priority);

    ThreadID m_Thread;
    bool m_HasThread;
    int m_DefaultPriority;
    int m_Processor;
    void* m_UserData;
    EntryFunction m_EntryPoint;
    // Shared with the running thread, so that a Thread destroyed while its
    // thread still runs is never written to afterwards.
    std::shared_ptr<std::atomic<bool>> m_Running;
    std::atomic<bool> m_QuitRequested;
    int m_Priority;
};

// Number of processors of the machine (sysconf); 0 when the query fails.
int GetProcessorCount();
