// Single instances in the embedded host: scene copies, instances made on
// demand, and a fresh instance after the registered one was destroyed.

#include <gtest/gtest.h>

#include "Tests/Managed/Game/Host/GameTestHost.h"

namespace
{

class SingleInstance : public GameTest
{
};

// A duplicate's destruction is deferred; two frames see it through.
TEST_F(SingleInstance, ASecondSceneCopyDestroysItsWholeGameObjectAndInitRunsOnce)
{
    ASSERT_EQ("", Run("SingleInstanceChecks", "PlaceTwo"));
    StepFrames(2);
    EXPECT_EQ("", Run("SingleInstanceChecks", "SecondIsGoneWithItsCompanion"));
}

TEST_F(SingleInstance, InstanceMakesANamedObjectThatALaterSceneCopyDoesNotReplace)
{
    ASSERT_EQ("", Run("SingleInstanceChecks", "MadeOnDemand"));
    StepFrames(2);
    EXPECT_EQ("", Run("SingleInstanceChecks", "LateCopyIsGone"));
}

TEST_F(SingleInstance, ADestroyedInstanceIsMadeAgainAndInitialisedAgain)
{
    EXPECT_EQ("", Run("SingleInstanceChecks", "DestroyedInstanceIsMadeAgain"));
}

} // namespace
