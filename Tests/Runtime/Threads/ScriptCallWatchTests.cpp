// The watch over a thread's outermost script call, as the main thread sees
// the loading thread's: a call that an unwind left without its end.

#include "Runtime/Threads/ScriptCallWatch.h"
#include "Runtime/Threads/StackScopes.h"
#include <gtest/gtest.h>
#include <atomic>
#include <chrono>
#include <thread>

namespace
{

__attribute__((noinline)) bool CallRunsWhenEngineCodeRunsInsideIt(const ScriptCallWatch& watch)
{
    ScriptCallWatch::EngineCodeRunsAt(KESTROM_STACK_HERE());
    return watch.Current().running;
}

// Begins a call, lets engine code run inside it (a read its script asks
// for), and leaves without ending it, as an unwind that skips the guard's
// destructor does.
__attribute__((noinline)) bool BeginCallAndLeaveItOpen(const ScriptCallWatch& watch)
{
    volatile char guard = 0;
    ScriptCallWatch::OutermostCallBegins("The constructor of Thrower", const_cast<const char*>(&guard));
    return CallRunsWhenEngineCodeRunsInsideIt(watch);
}

} // namespace

TEST(ScriptCallWatchTests, ACallLeftOpenByAnUnwindEndsWhenEngineCodeRunsAboveItsGuard)
{
    ScriptCallWatch watch;
    ScriptCallWatch::WatchThisThread(&watch);

    EXPECT_TRUE(BeginCallAndLeaveItOpen(watch));
    const ScriptCallWatch::Call open = watch.Current();
    EXPECT_TRUE(open.running);
    EXPECT_EQ(open.what, "The constructor of Thrower");
    // Another thread's stack says nothing about this one's.
    std::thread([] { ScriptCallWatch::EngineCodeRunsAt(KESTROM_STACK_HERE()); }).join();
    EXPECT_TRUE(watch.Current().running);

    ScriptCallWatch::EngineCodeRunsAt(KESTROM_STACK_HERE());
    EXPECT_FALSE(watch.Current().running);

    ScriptCallWatch::WatchThisThread(nullptr);
}

// The quit leaves a thread in script code and then ends the process, taking
// down what the thread would return into: once kept, the thread never comes
// back from its call into the engine (it waits for the process's end, so
// what it uses lives as long), and the watch tells no call running.
TEST(ScriptCallWatchTests, AThreadKeptFromReturningNeverComesBackIntoTheEngine)
{
    static ScriptCallWatch* const s_Watch = new ScriptCallWatch();
    static std::atomic<int> s_CallsEnded{0};
    std::thread watched(
        []
        {
            ScriptCallWatch::WatchThisThread(s_Watch);
            for (;;)
            {
                volatile char guard = 0;
                ScriptCallWatch::OutermostCallBegins("a constructor", const_cast<const char*>(&guard));
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
                ScriptCallWatch::OutermostCallEnds();
                ++s_CallsEnded;
            }
        });
    watched.detach();
    while (s_CallsEnded.load() < 3)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    s_Watch->KeepFromReturning();
    const int endedWhenKept = s_CallsEnded.load();
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_LE(s_CallsEnded.load(), endedWhenKept + 1);
    EXPECT_FALSE(s_Watch->Current().running);
}
