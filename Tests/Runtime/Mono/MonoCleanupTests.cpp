// Shutting the runtime down: alone in its program, since nothing managed
// can run in the process afterwards.

#include <chrono>

#include <gtest/gtest.h>
#include <mono/metadata/object.h>

#include "Runtime/BaseClasses/ScriptingWrapperBackend.h"
#include "Runtime/Mono/MonoRuntime.h"
#include "Tests/Common/LogCapture.h"
#include "Tests/Runtime/Mono/ScriptingTestRuntime.h"

// A finalizer that never returns would hold the quit for the runtime's own
// 40 s wait on its finalizer thread: it is aborted after its grace, logged
// once, and the runtime goes down. (The bound below is a stall's, far above
// what the quit takes, not a speed figure.)
TEST(MonoManager, CleanupMonoStopsTheRuntimeWithoutWaitingForAFinalizerThatNeverReturns)
{
    ASSERT_TRUE(ScriptingTestRuntime::Get().IsStarted());
    EXPECT_TRUE(IsMonoInitialized());
    EXPECT_NE(GetScriptingWrapperBackend(), nullptr);
    MonoObject* held = ScriptingTestRuntime::Get().CallTestMethod("EngineWalkCalls", "HoldTheFinalizerThread");
    ASSERT_NE(held, nullptr);
    ASSERT_TRUE(*static_cast<MonoBoolean*>(mono_object_unbox(held)));

    LogCapture log;
    const auto start = std::chrono::steady_clock::now();
    CleanupMono();
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    EXPECT_FALSE(IsMonoInitialized());
    EXPECT_EQ(GetScriptingWrapperBackend(), nullptr);
    EXPECT_EQ(log.Count("A finalizer has not returned"), 1);
    EXPECT_LT(seconds, 30.0);
    // A second call finds nothing to do.
    CleanupMono();
}
