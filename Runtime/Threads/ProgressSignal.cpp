/*
 * Guards an event count with a mutex and wakes waiting threads through a condition variable when
 * it moves.
 */
#include "Runtime/Threads/ProgressSignal.h"

#include <chrono>

uint64_t ProgressSignal::GetCount() const
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    return m_Count;
}

void ProgressSignal::Notify()
{
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        ++m_Count;
    }
    m_Changed.notify_all();
}

bool ProgressSignal::WaitPast(uint64_t seen, double timeoutSeconds)
{
    std::unique_lock<std::mutex> lock(m_Mutex);
    // The condition is tested before sleeping and after each wake, so a count already past seen
    // returns at once and a spurious wake goes back to sleep.
    return m_Changed.wait_for(lock, std::chrono::duration<double>(timeoutSeconds),
                              [&] { return m_Count != seen; });
}
