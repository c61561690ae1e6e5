// What the host gives every game test: recorded touches read by a script in
// the frame they were recorded for, the same draws from the same seed, a
// date of the test's choosing and user defaults no earlier test wrote.

#include <gtest/gtest.h>
#include <mono/metadata/object.h>

#include "Runtime/Export/RandomBindings.h"
#include "Runtime/Utilities/Random.h"
#include "Tests/Managed/Game/Host/GameTestHost.h"

namespace
{

class HostFoundation : public GameTest
{
};

// A finger goes down at frame 3, stays still at 4, moves at 5 and lifts at
// 6: a script's Update sees each in that frame, at the point measured from
// the bottom of the 640-pixel screen.
TEST_F(HostFoundation, ARecordedTouchIsReadByAScriptInItsFrame)
{
    ASSERT_TRUE(ReplayInput("{\"frame\": 3, \"touch\": {\"id\": 1, \"phase\": \"began\", \"position\": [100, 200]}}\n"
                            "{\"frame\": 5, \"touch\": {\"id\": 1, \"phase\": \"moved\", \"position\": [130, 210]}}\n"
                            "{\"frame\": 6, \"touch\": {\"id\": 1, \"phase\": \"ended\", \"position\": [130, 210]}}\n"));
    Call("HostChecks", "PlaceTouchReader");
    StepFrames(7);
    EXPECT_EQ("||0 100,440 Began;|0 100,440 Stationary;|0 130,430 Moved;|0 130,430 Ended;|",
              Run("HostChecks", "TouchFrames"));
}

TEST_F(HostFoundation, TheSameSeedGivesTheSameDraws)
{
    std::string first = Run("HostChecks", "Draws");
    GetScriptRandom().SetSeed(kRandomSeed);
    EXPECT_EQ(first, Run("HostChecks", "Draws")) << "each test starts on the host's seed";
    GetScriptRandom().SetSeed(kRandomSeed + 1);
    EXPECT_NE(first, Run("HostChecks", "Draws"));
}

TEST_F(HostFoundation, TheGameSeesTheTestsDate)
{
    EXPECT_EQ(kTestDate, Run("HostChecks", "Today"));
    SetDate("2027-01-02 03:04:05");
    EXPECT_EQ("2027-01-02 03:04:05", Run("HostChecks", "Today"));
}

// Whichever of the two runs second finds the first one's preference gone.
TEST_F(HostFoundation, UserDefaultsStartEmpty)
{
    EXPECT_EQ("", Run("HostChecks", "PreferencesStartEmpty"));
}

TEST_F(HostFoundation, UserDefaultsStartEmptyAgain)
{
    EXPECT_EQ("", Run("HostChecks", "PreferencesStartEmpty"));
}

} // namespace
