// The main thread's run loop: work handed over from other threads and
// timers, on an injected clock.

#include "Platform/App/RunLoop.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>

// Steps a fake clock from 10.0 to 10.2 and 11.0 and reads, from a string the callbacks append to,
// what each RunDue call ran and in which order.
TEST(RunLoop, DueWorkRunsEarliestFirstAndWorkItAddsWaitsForTheNextRun)
{
    double now = 10.0;
    RunLoop loop([&now] { return now; });
    std::string trace;
    loop.ScheduleTimer(0.5, [&] { trace += "late "; });
    loop.ScheduleTimer(0.2, [&] { trace += "early "; });
    std::thread other([&] { loop.Perform([&] { trace += "handed "; }); });
    other.join();
    loop.Perform([&] {
        trace += "performed ";
        loop.Perform([&] { trace += "added "; });
    });

    loop.RunDue();
    EXPECT_EQ("handed performed ", trace);
    // The 0.2 timer falls due now, at 10.0 + 0.2; the added work dates from 10.0, so it comes
    // first.
    now = 10.2;
    trace.clear();
    loop.RunDue();
    EXPECT_EQ("added early ", trace);
    EXPECT_EQ(1u, loop.GetPendingCount());
    now = 11.0;
    trace.clear();
    loop.RunDue();
    EXPECT_EQ("late ", trace);
    EXPECT_EQ(0u, loop.GetPendingCount());
}
