// A hierarchy of a million levels built by a script and put through every
// script call that walks one (DeepHierarchies.cs): neither the engine's
// walks nor the managed ones may nest a call per level, and each costs in
// proportion to the objects it touches.

#include <gtest/gtest.h>
#include <mono/metadata/object.h>

#include "Tests/Runtime/Mono/ScriptFramePasses.h"
#include "Tests/Runtime/Mono/ScriptingTestRuntime.h"

namespace
{

// A million levels; under AddressSanitizer, whose walks cost several times
// more, 100,000 (a million took 107 s there), still far deeper than any
// recursion per level could go.
#if defined(__SANITIZE_ADDRESS__)
const int kDepth = 100000;
#else
const int kDepth = 1000000;
#endif

class DeepScriptHierarchy : public ScriptFramePasses
{
};

} // namespace

TEST_F(DeepScriptHierarchy, EveryScriptWalkFinishesAtAMillionLevels)
{
    ScriptingTestRuntime& runtime = ScriptingTestRuntime::Get();
    int depth = kDepth;
    void* arguments[] = {&depth};
    runtime.CallTestMethod("DeepHierarchyCalls", "Build", arguments);
    EXPECT_EQ("", runtime.TestMethodText("DeepHierarchyCalls", "Walk"));

    // Destroy waits for the frame's end of delayed calls.
    runtime.CallTestMethod("DeepHierarchyCalls", "DestroyRoot");
    Frame();
    MonoObject* alive = runtime.CallTestMethod("DeepHierarchyCalls", "LeafIsAlive");
    ASSERT_NE(nullptr, alive);
    EXPECT_FALSE(*static_cast<MonoBoolean*>(mono_object_unbox(alive)));
}
