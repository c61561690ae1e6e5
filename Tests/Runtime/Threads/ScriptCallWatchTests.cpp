// The watch over a thread's outermost script call, as the main thread sees
// the loading thread's: a call that an unwind left without its end.

#include "Runtime/Threads/ScriptCallWatch.h"
#include "Runtime/Threads/StackScopes.h"
#include <gtest/gtest.h>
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
