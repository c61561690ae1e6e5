/*
 * Keeps a mutex-guarded list of timed work that other threads may add to, and runs the due part of
 * it on the thread that calls RunDue. Immediate work is a timer with zero delay, so both kinds
 * share one queue and one order.
 */
#include "Platform/App/RunLoop.h"

#include <algorithm>
#include <chrono>

RunLoop::RunLoop(Clock clock) : m_Clock(std::move(clock))
{
}

void RunLoop::Perform(std::function<void()> work)
{
    ScheduleTimer(0.0, std::move(work));
}

void RunLoop::ScheduleTimer(double delay, std::function<void()> work)
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    // A negative delay counts as zero. The clock is read under the lock because SetClock may
    // replace it.
    double due = m_Clock() + std::max(delay, 0.0);
    m_Timers.push_back({due, m_NextOrder++, std::move(work)});
}

void RunLoop::RunDue()
{
    std::vector<Timer> due;
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        double now = m_Clock();
        std::vector<Timer>::iterator firstLater = std::stable_partition(
            m_Timers.begin(), m_Timers.end(), [now](const Timer& timer) { return timer.due <= now; });
        // Due entries leave the list before any of them runs, so a RunDue called from inside the
        // work cannot run them twice.
        due.assign(std::make_move_iterator(m_Timers.begin()), std::make_move_iterator(firstLater));
        m_Timers.erase(m_Timers.begin(), firstLater);
    }
    // Equal due times fall back to the order number: (5.0, order 7) runs before (5.0, order 8).
    std::sort(due.begin(), due.end(),
              [](const Timer& a, const Timer& b)
              { return a.due != b.due ? a.due < b.due : a.order < b.order; });
    // Run outside the lock: the work may schedule more.
    for (Timer& timer : due)
        timer.work();
}

double RunLoop::Now() const
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    return m_Clock();
}

void RunLoop::SetClock(Clock clock)
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    m_Clock = std::move(clock);
}

size_t RunLoop::GetPendingCount() const
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    return m_Timers.size();
}

double RunLoopSystemClock()
{
    using namespace std::chrono;
    return duration<double>(steady_clock::now().time_since_epoch()).count();
}

RunLoop& GetMainRunLoop()
{
    static RunLoop s_RunLoop(&RunLoopSystemClock);
    return s_RunLoop;
}
