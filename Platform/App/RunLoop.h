#pragma once
// The main thread's run loop: work handed to the main thread from any
// thread, and timers. The frame driver runs it once per frame, also while
// the player is paused (the run loop outlives the player's pause, as user
// interface callbacks must still arrive then). Its clock is injectable.

#include <functional>
#include <mutex>
#include <vector>

class RunLoop
{
public:
    typedef std::function<double()> Clock; // seconds, monotonic

    explicit RunLoop(Clock clock);

    // Any thread: runs on the main thread at the next RunDue, in order.
    void Perform(std::function<void()> work);
    // Any thread: runs at the first RunDue once delay seconds have passed.
    void ScheduleTimer(double delay, std::function<void()> work);

    // Main thread: runs the work handed over and the timers that are due,
    // earliest first; work they add waits for the next call.
    void RunDue();

    size_t GetPendingCount() const;
    double Now() const;
    // Tests put the loop on their own clock. Main thread, between runs.
    void SetClock(Clock clock);

private:
    struct Timer
    {
        double due;
        unsigned long long order;
        std::function<void()> work;
    };

    Clock m_Clock;
    mutable std::mutex m_Mutex;
    std::vector<Timer> m_Timers;
    unsigned long long m_NextOrder = 0;
};

// The system's monotonic clock, in seconds.
double RunLoopSystemClock();
// The process's main run loop, on that clock.
RunLoop& GetMainRunLoop();
