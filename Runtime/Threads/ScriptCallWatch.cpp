#include "Runtime/Threads/ScriptCallWatch.h"

#include <functional>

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

void ScriptCallWatch::EngineCodeRunsAt(const void* here)
{
    if (t_Watch != nullptr)
        t_Watch->EndUnlessEnclosing(here);
}

void ScriptCallWatch::Begin(const char* what, const void* scope)
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    m_InCall = true;
    m_Scope = scope;
    m_Since = std::chrono::steady_clock::now();
    m_What = what != nullptr ? what : "";
}

void ScriptCallWatch::End()
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    m_InCall = false;
}

// The stack grows down: a guard that still encloses the running code lies
// above it.
void ScriptCallWatch::EndUnlessEnclosing(const void* here)
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    if (m_InCall && std::less<const void*>()(m_Scope, here))
        m_InCall = false;
}

ScriptCallWatch::Call ScriptCallWatch::Current() const
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    Call call;
    if (!m_InCall)
        return call;
    call.running = true;
    call.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - m_Since).count();
    call.what = m_What;
    return call;
}

bool ScriptCallWatch::WatchesThisThread() const
{
    return t_Watch == this;
}
