// Shutting the runtime down: alone in its program, since nothing managed
// can run in the process afterwards.

#include <gtest/gtest.h>

#include "Runtime/BaseClasses/ScriptingWrapperBackend.h"
#include "Runtime/Mono/MonoRuntime.h"
#include "Tests/Runtime/Mono/ScriptingTestRuntime.h"

TEST(MonoManager, CleanupMonoStopsTheRuntimeAndUninstallsTheWrapperBackend)
{
    ASSERT_TRUE(ScriptingTestRuntime::Get().IsStarted());
    EXPECT_TRUE(IsMonoInitialized());
    EXPECT_NE(GetScriptingWrapperBackend(), nullptr);
    CleanupMono();
    EXPECT_FALSE(IsMonoInitialized());
    EXPECT_EQ(GetScriptingWrapperBackend(), nullptr);
    // A second call finds nothing to do.
    CleanupMono();
}
