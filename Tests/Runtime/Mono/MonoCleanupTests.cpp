// Shutting the runtime down: each test in a process of its own, since
// nothing managed can run in the process afterwards.

#include <chrono>

#include <gtest/gtest.h>
#include <mono/metadata/object.h>

#include "Runtime/BaseClasses/ScriptingWrapperBackend.h"
#include "Runtime/Misc/Player.h"
#include "Runtime/Mono/MonoRuntime.h"
#include "Runtime/Mono/ScriptingPlayerHooks.h"
#include "Tests/Common/LogCapture.h"
#include "Tests/Runtime/Mono/ScriptingTestRuntime.h"

namespace
{
double SecondsToCleanUp()
{
    const auto start = std::chrono::steady_clock::now();
    CleanupMono();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// Runs the named test method, which reports whether what it started is
// under way.
void StartFromScript(const char* method)
{
    MonoObject* started = ScriptingTestRuntime::Get().CallTestMethod("EngineWalkCalls", method);
    ASSERT_NE(started, nullptr);
    ASSERT_TRUE(*static_cast<MonoBoolean*>(mono_object_unbox(started)));
}
} // namespace

// A finalizer that never returns would hold the quit for the runtime's own
// 40 s wait on its finalizer thread: it is aborted after its grace, logged
// once, and the runtime goes down. So is each of the later ones, although
// the finalizer thread pauses between them as on a loaded machine, where it
// may wait its turn for a core. (The bound below is a stall's, far above
// what the quit takes, not a speed figure.)
TEST(MonoManager, CleanupMonoStopsTheRuntimeWithoutWaitingForAFinalizerThatNeverReturns)
{
    ASSERT_TRUE(ScriptingTestRuntime::Get().IsStarted());
    EXPECT_TRUE(IsMonoInitialized());
    EXPECT_NE(GetScriptingWrapperBackend(), nullptr);
    ASSERT_NO_FATAL_FAILURE(StartFromScript("HoldTheFinalizerThread"));
    PauseBetweenFinalizersForTesting(20);

    LogCapture log;
    const double seconds = SecondsToCleanUp();
    EXPECT_FALSE(IsMonoInitialized());
    EXPECT_EQ(GetScriptingWrapperBackend(), nullptr);
    EXPECT_EQ(log.Count("A finalizer has not returned"), 1);
    // No script thread was left: the runtime's clean-up ran in full.
    EXPECT_EQ(log.Count("still ran at quit"), 0);
    EXPECT_LT(seconds, 30.0);
    // A second call finds nothing to do.
    CleanupMono();
}

// A thread a script started that logs without end is not ended by its abort
// (the log call's own managed code takes it back), and the runtime's
// clean-up would wait for good on a collection it starts: it ends at its
// next engine entry, logged once, and the clean-up runs in full. (The bound
// is a stall's, not a speed figure.)
TEST(MonoManager, CleanupMonoStopsTheRuntimeWhileAScriptThreadLogsWithoutEnd)
{
    ASSERT_TRUE(ScriptingTestRuntime::Get().IsStarted());
    ASSERT_NO_FATAL_FAILURE(StartFromScript("StartLoggingForGood"));

    LogCapture log;
    const double seconds = SecondsToCleanUp();
    EXPECT_FALSE(IsMonoInitialized());
    EXPECT_EQ(log.Count("still ran at quit: they were ended."), 1);
    EXPECT_LT(seconds, 30.0);
}

// Threads the engine did not start (a script's own, the pool's workers)
// that call the engine without end through the quit are aborted at their
// entries: their `finally` blocks run (a lock is released for the quit's
// OnDestroy to take), logged once, and the runtime's clean-up, which would
// wait for good for a worker still in the engine, runs in full.
TEST(MonoManager, TheQuitAbortsScriptAndPoolThreadsSoTheirFinallysRun)
{
    ASSERT_TRUE(ScriptingTestRuntime::Get().IsStarted());
    ASSERT_NO_FATAL_FAILURE(StartFromScript("StartLoggingThroughTheQuit"));

    LogCapture log;
    EXPECT_TRUE(CloseRuntimeToOtherThreads());
    MonoObject* ranFinallys = ScriptingTestRuntime::Get().CallTestMethod("EngineWalkCalls", "LoggersRanTheirFinallys");
    ASSERT_NE(ranFinallys, nullptr);
    EXPECT_EQ(*static_cast<int32_t*>(mono_object_unbox(ranFinallys)), 2) << "-1: the script thread's lock is held";
    const double seconds = SecondsToCleanUp();
    EXPECT_FALSE(IsMonoInitialized());
    EXPECT_EQ(log.Count("that thread is aborted at each such call until it ends"), 1);
    EXPECT_EQ(log.Count("did not end"), 0);
    EXPECT_LT(seconds, 30.0);
}

// The runtime's clean-up waits without a limit for a pool worker whose work
// item takes the quit's abort back or holds in a `finally`: such workers
// are aborted where they run, with the script threads' grace, and when they
// do not end the runtime is left up, logged once. (The bound is a stall's.)
TEST(MonoManager, TheQuitLeavesTheRuntimeUpForPoolWorkItemsThatDoNotEnd)
{
    ASSERT_TRUE(ScriptingTestRuntime::Get().IsStarted());
    ASSERT_NO_FATAL_FAILURE(StartFromScript("StartPoolItemsThatNeverEnd"));

    LogCapture log;
    const double seconds = SecondsToCleanUp();
    EXPECT_FALSE(IsMonoInitialized());
    EXPECT_EQ(log.Count("2 pool worker(s) in a work item still ran at quit and did not end: the runtime is left up"),
              1);
    EXPECT_LT(seconds, 30.0);
}

// A pool worker waiting for work is no thread the quit has to stop.
TEST(MonoManager, TheQuitDoesNotStopPoolWorkersWaitingForWork)
{
    ASSERT_TRUE(ScriptingTestRuntime::Get().IsStarted());
    ASSERT_NO_FATAL_FAILURE(StartFromScript("RunPoolItemsToTheirEnd"));

    LogCapture log;
    EXPECT_TRUE(CloseRuntimeToOtherThreads());
    EXPECT_EQ(log.Count("still ran at quit"), 0);
    CleanupMono();
    EXPECT_FALSE(IsMonoInitialized());
}

// The quit ends the threads scripts started before it tears the engine down
// (every object, the managers, the wrapper field offsets): a script's thread
// that reads an engine object without end is ended before the object's own
// OnDestroy runs, and a finalizer that does the same through the whole
// teardown, which cannot be stopped, reads nothing the teardown writes
// unguarded (what ThreadSanitizer checks). The quit is the player's.
TEST(MonoManager, TheQuitEndsScriptThreadsBeforeItTearsTheEngineDown)
{
    ASSERT_TRUE(ScriptingTestRuntime::Get().IsStarted());
    InstallScriptingPlayerHooks();
    ASSERT_NO_FATAL_FAILURE(StartFromScript("StartReadingThroughTheQuit"));

    LogCapture log;
    EXPECT_TRUE(PlayerCleanup(true, true));
    EXPECT_FALSE(IsMonoInitialized());
    EXPECT_EQ(log.Count("a script's thread ran on while the engine was torn down"), 0);
    EXPECT_EQ(log.Count("1 thread(s) a script started still ran at quit: they were ended."), 1);
    EXPECT_EQ(log.Count("A finalizer has not returned"), 1);
}
