// The game's per-frame reads allocate nothing: a single instance's
// accessor, the static field read it is measured against, and the noise.

#include <gtest/gtest.h>
#include <mono/metadata/object.h>

#include "Tests/Managed/Game/Host/GameTestHost.h"

namespace
{

class GameAllocation : public GameTest
{
};

TEST_F(GameAllocation, InstanceReadsAndNoiseSamplesLeaveTheHeapAsItWas)
{
    MonoObject* growth = Call("GameBenchCalls", "GrowthOfTheLoops");
    ASSERT_NE(nullptr, growth);
    EXPECT_EQ(0, *static_cast<long long*>(mono_object_unbox(growth)));
}

} // namespace
