// A long session by taps: the game from its title to a first run, then runs
// started one after another with the results' "Again" button
// (long-session.jsonl, whose screenshots are each run's results), played
// rendered as kestrom-player plays it under --input, with a full collection
// of the managed heap every few frames: the scripts' objects, the wrappers
// the engine hands them and the records their finalizers let go of must
// hold up under collections at any frame. Every run ends, nothing logs an
// error, and playing on does not make the player bigger: after six runs its
// resident memory is within 10% of what it was after the second.

#include "Tests/Classes/ReplayedPlayer.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

namespace
{

const int kRuns = 6;
const int kCollectEvery = 4;
const double kAllowedGrowth = 1.10;
const double kMegabyte = 1024.0 * 1024.0;

TEST(GameLongSession, SixRunsUnderFrequentCollectionsEndCleanWithinATenthOfTheSecondRunsMemory)
{
    char folder[] = "/tmp/kestrom-long-session-XXXXXX";
    ASSERT_NE(mkdtemp(folder), nullptr);
    ReplayedPlayer player(KESTROM_PLAY_BUNDLE_DIR, KESTROM_SESSION_INPUT, folder);
    ASSERT_TRUE(player.IsStarted());
    SessionReadings readings;
    ASSERT_TRUE(PlaySession(player, kRuns, readings, kCollectEvery))
        << "the session ended before its sixth run's results";
    for (size_t run = 0; run < readings.residentAfterRun.size(); ++run)
        std::printf("resident after run %zu: %.1f MB\n", run + 1,
                    double(readings.residentAfterRun[run]) / kMegabyte);
    // The taps played the runs: each ended in the game.
    EXPECT_EQ(readings.runsEnded, kRuns);
    EXPECT_EQ(readings.errorsLogged, 0);
    ASSERT_GT(readings.residentAfterRun[1], 0u);
    EXPECT_LE(double(readings.residentAfterRun[kRuns - 1]),
              kAllowedGrowth * double(readings.residentAfterRun[1]));
    std::error_code ignored;
    std::filesystem::remove_all(folder, ignored);
}

} // namespace
