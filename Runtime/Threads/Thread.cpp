/*
 * Runs an entry function on a pthread and tracks two separate facts: m_HasThread says that a
 * handle still has to be joined or detached, and the shared m_Running flag says that the entry has
 * not returned yet. Run raises the flag and creates the thread, RunThreadWrapper lowers the flag,
 * and WaitForExit or Detach gives up the handle. Priorities are mapped onto the range of the
 * thread's scheduling policy, around the priority read right after creation.
 */
#include "Runtime/Threads/Thread.h"
#include "Runtime/Utilities/LogAssert.h"
#include <cmath>
#include <ctime>
#include <unistd.h>

namespace
{
std::atomic<bool> s_HasMainThreadID{false};
std::atomic<ThreadID> s_MainThreadID;
}

// What the new thread needs; owned by the thread once it starts.
struct Thread::StartInfo
{
    EntryFunction entry;
    void* userData;
    std::shared_ptr<std::atomic<bool>> running;
};

Thread::Thread()
    : m_Thread()
    , m_HasThread(false)
    , m_DefaultPriority(0)
    , m_Processor(0)
    , m_UserData(nullptr)
    , m_EntryPoint(nullptr)
    , m_Running(std::make_shared<std::atomic<bool>>(false))
    , m_QuitRequested(false)
    , m_Priority(kNormalPriority)
{
}

Thread::~Thread()
{
    if (IsRunning() || m_HasThread)
    {
        ErrorString("***Thread was not cleaned up!***");
        // Let the system reclaim the thread when it ends; it no longer
        // touches this object (its running flag is shared).
        if (m_HasThread)
            pthread_detach(m_Thread);
    }
}

void Thread::Detach()
{
    if (!m_HasThread)
        return;
    pthread_detach(m_Thread);
    // Only the handle is given up here; IsRunning stays true until the entry returns.
    m_HasThread = false;
}

void* Thread::RunThreadWrapper(void* startInfo)
{
    StartInfo* info = static_cast<StartInfo*>(startInfo);
    void* result = info->entry(info->userData);
    // Pairs with the acquire load in IsRunning: whoever reads false also sees everything the entry
    // wrote.
    info->running->store(false, std::memory_order_release);
    delete info;
    return result;
}

void Thread::Run(EntryFunction entry, void* userData, unsigned stackSize, int processor)
{
    m_UserData = userData;
    m_EntryPoint = entry;
    // Cleared before the thread exists, so a quit request left from an earlier run cannot stop the
    // new one.
    m_QuitRequested.store(false, std::memory_order_release);
    // Raised before pthread_create; raised afterwards, it could overwrite the false stored by a
    // short entry that has already returned.
    m_Running->store(true, std::memory_order_release);
    m_DefaultPriority = 0;

    pthread_attr_t attributes;
    pthread_attr_init(&attributes);
    if (stackSize != 0)
        pthread_attr_setstacksize(&attributes, stackSize);
    StartInfo* info = new StartInfo{entry, userData, m_Running};
    int rc = pthread_create(&m_Thread, &attributes, RunThreadWrapper, info);
    pthread_attr_destroy(&attributes);
    if (rc != 0)
    {
        // Nothing runs: report it and leave the object ready for another Run.
        delete info;
        m_Running->store(false, std::memory_order_release);
        ErrorString(FormatString("pthread_create failed: %d", rc));
        return;
    }
    m_HasThread = true;

    int outputPolicy = 0;
    sched_param param = {};
    // A short entry may have returned and its thread ended already: it has no
    // parameters left to read, which is no failure.
    if (pthread_getschedparam(m_Thread, &outputPolicy, &param) != 0 && IsRunning())
        ErrorString("pthread_getschedparam(m_Thread, &outputPolicy, &param)");
    m_DefaultPriority = param.sched_priority;
    m_Processor = processor;

    // SetPriority only stores its value while no thread runs. It is applied here, after
    // m_DefaultPriority has been read, because the low level is computed from it.
    if (m_Priority != kNormalPriority)
        ApplyPriority(m_Priority);
}

void Thread::WaitForExit(bool signalQuit)
{
    // The request is only a flag that the entry has to poll, so the join below lasts until the
    // entry chooses to return.
    if (IsRunning() && signalQuit)
        SignalQuit();

    if (m_HasThread)
    {
        void* exitValue = nullptr;
        int rc = pthread_join(m_Thread, &exitValue);
        if (rc != 0)
            ErrorString(FormatString("Error joining threads: %d", rc));
        m_HasThread = false;
    }

    if (IsRunning())
        ErrorString("Thread shouldn't be running anymore");
    m_Running->store(false, std::memory_order_release);
}

void Thread::SetPriority(int priority)
{
    if (IsRunning() && m_HasThread && priority != m_Priority)
        ApplyPriority(priority);
    // Stored even when nothing was applied, so that the next Run picks it up.
    m_Priority = priority;
}

void Thread::ApplyPriority(int priority)
{
    int policy = 0;
    sched_param param = {};
    // As in Run: a thread that has just ended cannot be changed, nor needs to be.
    if (pthread_getschedparam(m_Thread, &policy, &param) != 0 && IsRunning())
        ErrorString("pthread_getschedparam(m_Thread, &policy, &param)");

    // The levels depend on the policy's range. With a minimum of 1, a maximum of 99 and a default
    // of 51, low is 1 + 50 / 2 = 26, normal 51 and high 99. Under Linux's SCHED_OTHER both limits
    // are 0, so low, normal and high all come out as 0 for a default of 0.
    int minimum = sched_get_priority_min(policy);
    int maximum = sched_get_priority_max(policy);
    switch (priority)
    {
        case kLowPriority: param.sched_priority = minimum + (m_DefaultPriority - minimum) / 2; break;
        case kNormalPriority: param.sched_priority = m_DefaultPriority; break;
        case kHighPriority: param.sched_priority = maximum; break;
        default: param.sched_priority = minimum; break;
    }

    if (pthread_setschedparam(m_Thread, policy, &param) != 0 && IsRunning())
        ErrorString("pthread_setschedparam(m_Thread, policy, &param)");
}

void Thread::SplitSleepTime(double seconds, long& outSeconds, long& outNanoseconds)
{
    double wholeSeconds = std::floor(static_cast<float>(seconds));
    // Truncates to whole microseconds: 1.5 gives 1 second and 500000 microseconds, hence 500000000
    // nanoseconds, while 0.0000005 gives zero for both parts.
    long microseconds = static_cast<long>((seconds - wholeSeconds) * 1000000.0);
    outSeconds = static_cast<long>(wholeSeconds);
    outNanoseconds = microseconds * 1000;
}

void Thread::Sleep(double seconds)
{
    long wholeSeconds = 0;
    long nanoseconds = 0;
    SplitSleepTime(seconds, wholeSeconds, nanoseconds);
    // Negative times show in the whole seconds, because floor rounds down: -0.5 splits into -1
    // second and 500000000 nanoseconds and returns here.
    if (wholeSeconds < 0 || nanoseconds < 0 || (wholeSeconds == 0 && nanoseconds == 0))
        return;
    timespec duration = {wholeSeconds, nanoseconds};
    nanosleep(&duration, nullptr);
}

ThreadID Thread::GetCurrentThreadID()
{
    return pthread_self();
}

bool Thread::EqualsCurrentThreadID(ThreadID thread)
{
    // pthread_t is an opaque type, so POSIX requires pthread_equal rather than a plain comparison.
    return pthread_equal(thread, pthread_self()) != 0;
}

void Thread::SetMainThreadID(ThreadID thread)
{
    // The ID is stored before the flag. The release store of the flag, paired with the acquire
    // loads, guarantees that a thread seeing the flag also reads this ID.
    s_MainThreadID.store(thread, std::memory_order_relaxed);
    s_HasMainThreadID.store(true, std::memory_order_release);
}

bool Thread::CurrentThreadIsMainThread()
{
    return s_HasMainThreadID.load(std::memory_order_acquire) && EqualsCurrentThreadID(s_MainThreadID.load(std::memory_order_relaxed));
}

bool Thread::IsMainThreadKnown()
{
    return s_HasMainThreadID.load(std::memory_order_acquire);
}

int GetProcessorCount()
{
    long count = sysconf(_SC_NPROCESSORS_ONLN);
    return count > 0 ? static_cast<int>(count) : 0;
}
