#include "Runtime/Threads/ScriptCallWatch.h"

namespace
{

thread_local ScriptCallWatch* t_Watch = nullptr;

} // namespace

void ScriptCallWatch::WatchThisThread(ScriptCallWatch* watch)
{
    t_Watch = watch;
}

void ScriptCallWatch::OutermostCallBegins(const char* what)
{
    if (t_Watch != nullptr)
        t_Watch->Begin(what);
}

void ScriptCallWatch::OutermostCallEnds()
{
    if (t_Watch != nullptr)
        t_Watch->End();
}

void ScriptCallWatch::Begin(const char* what)
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    m_InCall = true;
    m_Since = std::chrono::steady_clock::now();
    m_What = what != nullptr ? what : "";
}

void ScriptCallWatch::End()
{
    std::lock_guard<std::mutex> lock(m_Mutex);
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
