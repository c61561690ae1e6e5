// The saved progress on the host's fresh user defaults and fixed date: its
// defaults, coins with their reports, the daily bonus and run statistics by
// the date, stamps across cultures, damaged values, and progress that
// survives a restart, an abandoned save and a damaged store file.

#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "Platform/UserDefaults/UserDefaultsStore.h"
#include "Runtime/Scripting/ScriptingUtility.h"
#include "Runtime/Utilities/File.h"
#include "Tests/Managed/Game/Host/GameTestHost.h"

namespace
{

// Checks saved progress by running managed ProgressChecks methods against the host's user
// defaults, where an empty result means a pass. Tests that need a second session call Restart, so
// what they then read must have come through the store's file rather than from live scripts. The
// last two tests also act on the native store between sessions, one stopping a save and one
// overwriting the file.
class Progress : public GameTest
{
protected:
    std::string Check(const char* method) { return Run("ProgressChecks", method); }

    std::string Check(const char* method, const std::string& first)
    {
        // A managed string is passed as the object itself, whereas a value type such as the int in
        // SetCoins goes by its address.
        void* arguments[] = {CreateMonoString(first.c_str())};
        return Run("ProgressChecks", method, arguments);
    }

    std::string Check(const char* method, const std::string& first, const std::string& second)
    {
        void* arguments[] = {CreateMonoString(first.c_str()), CreateMonoString(second.c_str())};
        return Run("ProgressChecks", method, arguments);
    }

    // The session ends as the player's does: scripts go, the store is saved
    // and closed; the next one starts on the same date.
    void Restart()
    {
        // Scripts are destroyed while the store is still open, so that whatever they write on the
        // way out goes to the session that is ending. The date is set again last, to the same day,
        // so that no daily value rolls over because of the restart.
        Run("Check", "DestroyMade");
        CloseStandardUserDefaults();
        SetDate(kTestDate);
    }
};

TEST_F(Progress, AFreshStoreReadsItsDefaultsAndWritesNothing)
{
    EXPECT_EQ("", Check("FreshStoreReadsItsDefaultsAndWritesNothing"));
}

TEST_F(Progress, CoinsReportOnlyARiseAndUnlockWealthAboveTheThreshold)
{
    EXPECT_EQ("", Check("CoinsReportOnlyARiseAndUnlockWealthAboveTheThreshold"));
}

TEST_F(Progress, ANegativeBalanceIsRefusedAndTheBalanceKept)
{
    EXPECT_EQ("", Check("ANegativeBalanceIsRefusedAndTheBalanceKept"));
}

TEST_F(Progress, TheRewardFlagIsTakenOnceAndAOnceFlagKeepsItsFirstRead)
{
    EXPECT_EQ("", Check("TheRewardFlagIsTakenOnceAndAOnceFlagKeepsItsFirstRead"));
}

TEST_F(Progress, TheDailyBonusGrowsWithinADayAndStartsAgainAfterOne)
{
    EXPECT_EQ("", Check("TheDailyBonusGrowsWithinADayAndStartsAgainAfterOne"));
}

TEST_F(Progress, ADayBestStartsEachDayWhileTheAllTimeBestStays)
{
    EXPECT_EQ("", Check("ADayBestStartsEachDayWhileTheAllTimeBestStays"));
    EXPECT_EQ("", Check("BetterFollowsTheModeAndAZeroReferenceYields"));
}

TEST_F(Progress, AStampWrittenUnderOneCultureReadsUnderAnother)
{
    // Both directions are run, since a stamp could be written in a culture's own format yet still
    // read back under that same culture.
    EXPECT_EQ("", Check("AStampWrittenUnderOneCultureReadsUnderAnother", "de-DE", "")) << "de_DE, then C";
    Restart();
    EXPECT_EQ("", Check("AStampWrittenUnderOneCultureReadsUnderAnother", "", "de-DE")) << "C, then de_DE";
}

TEST_F(Progress, ABadStampCountsAsAbsentWithOneLogLine)
{
    // The stamps cover empty, wordy and very long text, dates in other layouts, one with a space
    // in place of the T, and a well-formed one at the very end of the year range.
    const std::string stamps[] = {"",
                                  "junk",
                                  std::string(10000, '7'),
                                  "15.06.2026 12:00:00",
                                  "6/15/2026 12:00:00 PM",
                                  "2026-06-15 12:00:00",
                                  "9999-12-31T23:59:59"};
    for (const std::string& stamp : stamps)
    {
        // The message keeps 30 characters of the stamp, so that the 10000-digit one doesn't flood
        // a failure report.
        EXPECT_EQ("", Check("ABadStampCountsAsAbsentWithOneLogLine", stamp)) << stamp.substr(0, 30);
        Restart();
    }
}

TEST_F(Progress, DamagedValuesReadAsTheirDefaultsLoggedOncePerKey)
{
    EXPECT_EQ("", Check("DamagedValuesReadAsTheirDefaultsLoggedOncePerKey"));
}

TEST_F(Progress, QuitAndRestartKeepAllProgress)
{
    Run("ProgressChecks", "PlaySession");
    Restart();
    EXPECT_EQ("", Check("TheSessionIsWhole"));
}

TEST_F(Progress, ASaveAbandonedBeforeTheReplaceLeavesThePreviousProgressWhole)
{
    Run("ProgressChecks", "PlaySession");
    // This save puts the played session on disk first; it is the state that must outlive the
    // abandoned save below.
    ASSERT_TRUE(GetStandardUserDefaults().Save());
    // 99 coins exist only in memory from here on, so finding them after the restart would mean the
    // abandoned save had reached the file.
    int32_t coins = 99;
    void* arguments[] = {&coins};
    Run("ProgressChecks", "SetCoins", arguments);
    // Returning false from the hook abandons the save before the file is replaced, and Save
    // reports it by returning false. The hook is left in place through Restart, so a save made
    // while closing would meet it too.
    GetStandardUserDefaults().SetBeforeReplaceHook([]() { return false; });
    EXPECT_FALSE(GetStandardUserDefaults().Save());
    Restart();
    EXPECT_EQ("", Check("TheSessionIsWhole"));
}

TEST_F(Progress, ADamagedStoreFileIsSetAsideAndTheGameStartsFresh)
{
    Run("ProgressChecks", "PlaySession");
    // Both paths are copied before Restart closes the store they are asked from.
    std::string path = GetStandardUserDefaults().GetFilePath();
    std::string setAside = GetStandardUserDefaults().GetSetAsideFilePath();
    Restart();
    {
        // The file is overwritten only after the old session has closed, so its save can't replace
        // the damaged bytes. The inner block closes the stream, which flushes those bytes before
        // the next check reads the store.
        std::ofstream damaged(path, std::ios::binary | std::ios::trunc);
        damaged << "\x01\x02 not a store {";
    }
    EXPECT_EQ("", Check("FreshStoreReadsItsDefaultsAndWritesNothing"));
    EXPECT_TRUE(IsFileCreated(setAside));
}

} // namespace
