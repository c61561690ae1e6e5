/*
 * Times a thread's outermost script calls so that another thread can ask how long they have run.
 * The static functions reach the calling thread's watch through a thread-local pointer and do
 * nothing where none is set. The mutex guards the call's state; the flag that holds the thread
 * back is a separate atomic.
 */
#include "Runtime/Threads/ScriptCallWatch.h"

#include <functional>
#include <thread>

namespace
{

thread_local ScriptCallWatch* t_Watch = nullptr;

} // namespace

void ScriptCallWatch::WatchThisThread(ScriptCallWatch* watch)
{
    t_Watch = watch;
}

void ScriptCallWatch::OutermostCallBegins(const char* what, const void* scope)
{
    if (t_Watch != nullptr)
        t_Watch->Begin(what, scope);
}

void ScriptCallWatch::OutermostCallEnds()
{
    if (t_Watch != nullptr)
        t_Watch->End();
}

void ScriptCallWatch::WorkBegins()
{
    if (t_Watch != nullptr)
        t_Watch->Restart();
}

void ScriptCallWatch::EngineCodeRunsAt(const void* here)
{
    if (t_Watch != nullptr)
        t_Watch->EndUnlessEnclosing(here);
}

void ScriptCallWatch::Begin(const char* what, const void* scope)
{
    // Back in the engine just before it was kept from coming back.
    WaitForTheProcessEndIfKept();
    std::lock_guard<std::mutex> lock(m_Mutex);
    m_InCall = true;
    m_Scope = scope;
    m_Since = std::chrono::steady_clock::now();
    m_What = what != nullptr ? what : "";
}

void ScriptCallWatch::End()
{
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        // A call that EndUnlessEnclosing has already closed is not added a second time.
        if (m_InCall)
            m_EndedCallsInWork += std::chrono::steady_clock::now() - m_Since;
        m_InCall = false;
    }
    // Waits after the lock is released, so other threads can still call Current while this one is
    // held here.
    WaitForTheProcessEndIfKept();
}

void ScriptCallWatch::WaitForTheProcessEndIfKept() const
{
    while (m_KeepFromReturning.load(std::memory_order_acquire))
        std::this_thread::sleep_for(std::chrono::seconds(1));
}

void ScriptCallWatch::KeepFromReturning()
{
    m_KeepFromReturning.store(true, std::memory_order_release);
}

void ScriptCallWatch::Restart()
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    m_EndedCallsInWork = {};
}

// The stack grows down: a guard that still encloses the running code lies
// above it.
void ScriptCallWatch::EndUnlessEnclosing(const void* here)
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    // With the guard at 0x1000, code at 0x2000 lies above it and ends the call, while code at
    // 0x0f00 is still inside. std::less gives a defined order even for pointers to unrelated
    // objects.
    if (m_InCall && std::less<const void*>()(m_Scope, here))
    {
        m_EndedCallsInWork += std::chrono::steady_clock::now() - m_Since;
        m_InCall = false;
    }
}

ScriptCallWatch::Call ScriptCallWatch::Current() const
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    Call call;
    if (!m_InCall)
        return call;
    call.running = true;
    const std::chrono::steady_clock::duration running = std::chrono::steady_clock::now() - m_Since;
    call.seconds = std::chrono::duration<double>(running).count();
    // After ended calls of 2 and 3 seconds, a call 1 second old reports 1 for itself and 6 for the
    // work.
    call.secondsInWork = std::chrono::duration<double>(m_EndedCallsInWork + running).count();
    call.what = m_What;
    return call;
}

bool ScriptCallWatch::WatchesThisThread() const
{
    return t_Watch == this;
}
