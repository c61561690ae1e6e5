/*
 * Runs the preference calls against the real store, which the test environment has pointed at a
 * temporary folder. Values go in through the setters, reach the disk through an explicit save or a
 * frame end, and are read back, in several tests after a forced end that drops what was not yet
 * written. The store is shared by the whole test program, so the main key is deleted before each
 * test. Tests that watch or fail writes do so through the store's before-replace hook and must
 * take it off again.
 */
#include "PlatformDependent/iPhonePlayer/PlayerPrefs.h"

#include "Tests/Common/LogCapture.h"
#include "Platform/UserDefaults/UserDefaultsStore.h"
#include "Tests/PlatformDependent/iPhonePlayer/TemporaryUserDefaults.h"

#include <gtest/gtest.h>

#include <limits>

namespace
{
const char kKey[] = "PlayerPrefsTests key";

class PlayerPrefsTest : public testing::Test
{
protected:
    // Nothing else clears the store between tests, so a value left by the previous one would
    // otherwise show up here.
    void SetUp() override { PlayerPrefs::DeleteKey(kKey); }
};

// A frame's end, and the writer's write it handed on done before the next.
void EndFrame()
{
    // The save only hands the changes to the background writer. Without the wait, a test could
    // look at the disk or at its hook's counter before the write was tried.
    SaveChangedPlayerPrefs();
    GetStandardUserDefaults().WaitForBackgroundSave();
}

TEST_F(PlayerPrefsTest, MissingKeyGivesTheDefaults)
{
    EXPECT_FALSE(PlayerPrefs::HasKey(kKey));
    EXPECT_EQ(17, PlayerPrefs::GetInt(kKey, 17));
    EXPECT_EQ(2.5f, PlayerPrefs::GetFloat(kKey, 2.5f));
    EXPECT_EQ("fallback", PlayerPrefs::GetString(kKey, "fallback"));
    // With no default given, the getters fall back to zero and the empty string.
    EXPECT_EQ(0, PlayerPrefs::GetInt(kKey));
    EXPECT_EQ(0.0f, PlayerPrefs::GetFloat(kKey));
    EXPECT_EQ("", PlayerPrefs::GetString(kKey));
}

TEST_F(PlayerPrefsTest, GettersNeverConvertBetweenKinds)
{
    // One key is given the three kinds in turn. Each setter replaces the value and its kind, so
    // the getters of the other two kinds must return their defaults, even for "42", which would
    // parse as an int.
    ASSERT_TRUE(PlayerPrefs::SetFloat(kKey, 7.9f));
    EXPECT_EQ(-1, PlayerPrefs::GetInt(kKey, -1)); // not the float cut to 7
    EXPECT_EQ("text", PlayerPrefs::GetString(kKey, "text"));
    EXPECT_EQ(7.9f, PlayerPrefs::GetFloat(kKey, 0.0f));

    ASSERT_TRUE(PlayerPrefs::SetInt(kKey, 3));
    EXPECT_EQ("text", PlayerPrefs::GetString(kKey, "text"));
    EXPECT_EQ(0.5f, PlayerPrefs::GetFloat(kKey, 0.5f));
    EXPECT_EQ(3, PlayerPrefs::GetInt(kKey, -1));

    ASSERT_TRUE(PlayerPrefs::SetString(kKey, "42"));
    EXPECT_EQ(-1, PlayerPrefs::GetInt(kKey, -1));
    EXPECT_EQ(0.5f, PlayerPrefs::GetFloat(kKey, 0.5f));
    EXPECT_EQ("42", PlayerPrefs::GetString(kKey, "text"));
}

TEST_F(PlayerPrefsTest, DeletedKeyGivesEveryDefault)
{
    PlayerPrefs::SetInt(kKey, 5);
    ASSERT_TRUE(PlayerPrefs::HasKey(kKey));
    PlayerPrefs::DeleteKey(kKey);
    EXPECT_FALSE(PlayerPrefs::HasKey(kKey));
    EXPECT_EQ(-1, PlayerPrefs::GetInt(kKey, -1));
    EXPECT_EQ(-1.0f, PlayerPrefs::GetFloat(kKey, -1.0f));
    EXPECT_EQ("none", PlayerPrefs::GetString(kKey, "none"));
}

TEST_F(PlayerPrefsTest, EveryKindSurvivesASaveAndAForcedEnd)
{
    // These values show up a lossy round trip: the smallest int, a float with no exact decimal
    // form, and text with multi-byte characters.
    ASSERT_TRUE(PlayerPrefs::SetInt("saved int", std::numeric_limits<int>::min()));
    ASSERT_TRUE(PlayerPrefs::SetFloat("saved float", 1.0f / 3.0f));
    ASSERT_TRUE(PlayerPrefs::SetString("saved string", "\xE3\x82\xB9\xE3\x82\xB3\xE3\x82\xA2 = 12"));
    SavePlayerPrefs();
    // Set after the save, so the forced end must lose it.
    PlayerPrefs::SetInt("unsaved int", 1);

    KillAndRestartUserDefaults();

    EXPECT_EQ(std::numeric_limits<int>::min(), PlayerPrefs::GetInt("saved int", 0));
    EXPECT_EQ(1.0f / 3.0f, PlayerPrefs::GetFloat("saved float", 0.0f));
    EXPECT_EQ("\xE3\x82\xB9\xE3\x82\xB3\xE3\x82\xA2 = 12", PlayerPrefs::GetString("saved string", ""));
    // A kind still decides after the restart.
    EXPECT_EQ(-5, PlayerPrefs::GetInt("saved float", -5));
    EXPECT_FALSE(PlayerPrefs::HasKey("unsaved int"));
}

TEST_F(PlayerPrefsTest, TextThatIsNotUTF8IsRefusedAndReported)
{
    struct Write
    {
        const char* what;
        // The lambdas capture nothing and so convert to plain function pointers; kKey has static
        // storage and needs no capture.
        bool (*write)();
    };
    // The bad texts break UTF-8 in different ways: FF occurs in no sequence, C3 opens a two-byte
    // sequence that never ends, ED A0 80 encodes a surrogate, and 80 is a continuation byte
    // without a lead.
    const Write writes[] = {
        {"int with a bad key", []() { return PlayerPrefs::SetInt("bad \xFF key", 1); }},
        {"float with a bad key", []() { return PlayerPrefs::SetFloat("bad \xC3", 1.0f); }},
        {"string with a bad key", []() { return PlayerPrefs::SetString("\xED\xA0\x80", "value"); }},
        {"string with a bad value", []() { return PlayerPrefs::SetString(kKey, "bad \x80 value"); }},
    };
    for (const Write& write : writes)
    {
        // A new capture for each write, so the count of one holds for every entry and not for
        // their sum.
        LogCapture log;
        EXPECT_FALSE(write.write()) << write.what;
        EXPECT_EQ(1, log.Count("the preference was not stored because its key or value is not valid UTF-8"))
            << write.what;
        EXPECT_EQ(1, log.CountOfType(LogType_Error)) << write.what;
    }
    EXPECT_FALSE(PlayerPrefs::HasKey(kKey));
    EXPECT_FALSE(PlayerPrefs::HasKey("bad \xFF key"));
    // Reading with an invalid key gives the default, as for a missing key.
    EXPECT_EQ(9, PlayerPrefs::GetInt("bad \xFF key", 9));
}

// The frame-end save: what a frame set or deleted is on the disk once the
// frame ended, without a pause or a quit.
TEST_F(PlayerPrefsTest, AFrameEndWritesWhatTheFrameSetOrDeleted)
{
    PlayerPrefs::SetInt("frame kept", 1);
    EndFrame();
    PlayerPrefs::SetInt(kKey, 7);
    EndFrame();
    PlayerPrefs::DeleteKey("frame kept");
    EndFrame();
    // No frame end follows, so this one must be gone after the restart.
    PlayerPrefs::SetInt("after the last frame", 1);

    KillAndRestartUserDefaults();

    EXPECT_EQ(7, PlayerPrefs::GetInt(kKey, 0));
    EXPECT_FALSE(PlayerPrefs::HasKey("frame kept"));
    EXPECT_FALSE(PlayerPrefs::HasKey("after the last frame"));
}

TEST_F(PlayerPrefsTest, AnUnchangedFrameEndWritesNothing)
{
    PlayerPrefs::SetInt(kKey, 1);
    EndFrame();
    int writes = 0;
    // The hook runs before a write replaces the file, and its result decides whether the write
    // goes on. The counter is at least 1 after the increment, so this hook counts and lets each
    // write pass.
    GetStandardUserDefaults().SetBeforeReplaceHook([&writes]() { return ++writes > 0; });
    EndFrame();
    EndFrame();
    EXPECT_EQ(0, writes);
    PlayerPrefs::GetInt(kKey, 0);
    EndFrame();
    EXPECT_EQ(0, writes) << "a read is no change";
    PlayerPrefs::SetInt(kKey, 2);
    EndFrame();
    EXPECT_EQ(1, writes);
    // The hook holds a reference to the local counter, so it must be gone before the test returns.
    GetStandardUserDefaults().SetBeforeReplaceHook(nullptr);
}

// The frame does not wait for the disk: a failed write is heard of, and
// logged, at the next frame end, which hands the changes on again.
TEST_F(PlayerPrefsTest, AFailedFrameEndWriteIsLoggedOnceAndStaysPending)
{
    bool failing = true;
    GetStandardUserDefaults().SetBeforeReplaceHook([&failing]() { return !failing; });
    PlayerPrefs::SetInt(kKey, 3);
    {
        LogCapture log;
        // The write fails here, but its result is picked up only by the next frame end. That one
        // logs the error and tries again; the two after it fail as well without a second message,
        // so four failed writes give one error.
        EndFrame();
        EXPECT_EQ(0, log.CountOfType(LogType_Error)) << "not yet heard of";
        EndFrame();
        PlayerPrefs::SetInt(kKey, 4);
        EndFrame();
        EndFrame();
        EXPECT_EQ(1, log.Count("the changes stay pending"));
        EXPECT_EQ(1, log.CountOfType(LogType_Error));
    }
    failing = false;
    // This write succeeds and stores the 4. It also ends the run of failures, so the next failure
    // counts as a new one and is logged.
    EndFrame();
    failing = true;
    {
        LogCapture log;
        PlayerPrefs::SetInt("after a good write", 1);
        EndFrame();
        EndFrame();
        EXPECT_EQ(1, log.CountOfType(LogType_Error)) << "a failure after a good write is reported again";
    }
    failing = false;
    PlayerPrefs::DeleteKey("after a good write");
    // The first frame end writes the deletion, the second picks up the result of that write.
    EndFrame();
    EndFrame();
    GetStandardUserDefaults().SetBeforeReplaceHook(nullptr);

    KillAndRestartUserDefaults();

    EXPECT_EQ(4, PlayerPrefs::GetInt(kKey, 0));
    EXPECT_FALSE(PlayerPrefs::HasKey("after a good write"));
}
} // namespace
