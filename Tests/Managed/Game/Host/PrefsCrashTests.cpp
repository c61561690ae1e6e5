// Coins and the best distance survive a crash: a child, this test program
// run again for one death test, plays the end of a run and the results and
// kills itself (SIGKILL) at one point; the store it leaves is reopened and
// holds either the old values or the new ones, never a mix, the new ones
// once the frame that stored them has ended, and no temporary file.

#include <gtest/gtest.h>

#include <csignal>
#include <ostream>
#include <cstdlib>
#include <string>
#include <unistd.h>

#include "Platform/UserDefaults/UserDefaultsStore.h"
#include "Runtime/Audio/AudioClip.h"
#include "Runtime/Scripting/ScriptingUtility.h"
#include "Runtime/Utilities/File.h"
#include "Tests/Managed/Game/Host/GameAudioTest.h"

namespace
{

// The store's folder, the parent's and its child's alike.
const char kSharedFolderVariable[] = "KESTROM_PREFS_CRASH_FOLDER";
const int kOldCoins = 100;
const int kOldBest = 500;
const int kDistance = 1500;
const int kEarned = 48;

enum class Stored
{
    kOld,
    kNew
};

struct CrashCase
{
    const char* name;
    // Frames played after the run's end was stored (-1: killed in its own frame).
    int framesAfterRun;
    // Whether the results were shown, and the frames after that.
    bool shown;
    int framesAfterShow;
    bool killInsideSave;
    Stored best;
    Stored coins;
};

const CrashCase kCrashCases[] = {
    {"InTheRunsFrame", -1, false, 0, false, Stored::kOld, Stored::kOld},
    {"AfterTheRunsFrame", 1, false, 0, false, Stored::kNew, Stored::kOld},
    {"BeforeTheResults", 20, false, 0, false, Stored::kNew, Stored::kOld},
    {"InTheCreditsFrame", 1, true, 0, false, Stored::kNew, Stored::kOld},
    {"InTheSlide", 1, true, 3, false, Stored::kNew, Stored::kNew},
    {"InTheDistanceLine", 1, true, 20, false, Stored::kNew, Stored::kNew},
    {"InTheSpeedLine", 1, true, 50, false, Stored::kNew, Stored::kNew},
    {"InTheHitsLine", 1, true, 60, false, Stored::kNew, Stored::kNew},
    {"AtTheStamp", 1, true, 73, false, Stored::kNew, Stored::kNew},
    {"InsideTheCreditsSave", 1, true, 1, true, Stored::kNew, Stored::kOld},
    {"AfterTheEnd", 1, true, 120, false, Stored::kNew, Stored::kNew},
};

void PrintTo(const CrashCase& crash, std::ostream* out)
{
    *out << crash.name;
}

class PrefsCrash : public GameAudioTest, public testing::WithParamInterface<CrashCase>
{
protected:
    void SetUp() override
    {
        GTEST_FLAG_SET(death_test_style, "threadsafe");
        GameAudioTest::SetUp();
        const char* shared = std::getenv(kSharedFolderVariable);
        if (shared == nullptr)
        {
            char folder[] = "/tmp/kestrom-prefs-crash-XXXXXX";
            ASSERT_NE(nullptr, mkdtemp(folder));
            ASSERT_EQ(0, setenv(kSharedFolderVariable, folder, 1));
            m_OwnsSharedFolder = true;
            shared = std::getenv(kSharedFolderVariable);
        }
        m_SharedFolder = shared;
        CloseStandardUserDefaults();
        SetUserDefaultsFolder(m_SharedFolder);
    }

    void TearDown() override
    {
        GameAudioTest::TearDown();
        if (m_OwnsSharedFolder)
        {
            unsetenv(kSharedFolderVariable);
            EXPECT_EQ(0, RemoveRecursive(m_SharedFolder));
        }
    }

    // The session up to the end of the run: the old coins and best on disk,
    // the panel placed and the run's figures set.
    void PrepareSession()
    {
        void* panel[] = {ObjectToMonoObject(Tone(500.0f, 0.3f)), ObjectToMonoObject(Tone(700.0f, 0.1f))};
        Call("ResultsChecks", "PlaceFullPanel", panel);
        float distance = kDistance + 0.4f, height = 50.0f, speed = 29.6f;
        int hits = 7, coins = kOldCoins, best = kOldBest;
        void* run[] = {&distance, &height, &speed, &hits, &coins};
        Call("ResultsChecks", "SetRun", run);
        void* report[] = {&best};
        Call("ResultsChecks", "ReportRun", report);
        StepFrame();
    }

    // In the child: the run ends, the results play, and the process is
    // killed at the case's point.
    void PlayAndKill(const CrashCase& crash)
    {
        int distance = kDistance;
        void* report[] = {&distance};
        Call("ResultsChecks", "ReportRun", report);
        if (crash.framesAfterRun < 0)
            raise(SIGKILL);
        StepFrames(crash.framesAfterRun);
        if (crash.shown)
        {
            Call("ResultsChecks", "Show");
            if (crash.killInsideSave)
                GetStandardUserDefaults().SetBeforeReplaceHook([]() {
                    raise(SIGKILL);
                    return true;
                });
            StepFrames(crash.framesAfterShow);
        }
        raise(SIGKILL);
    }

    std::string m_SharedFolder;
    bool m_OwnsSharedFolder = false;
};

int ReadInt(const UserDefaultsStore& store, const char* key)
{
    UserDefaultsValue value;
    return store.GetValue(key, value) && value.kind == kUserDefaultsInt ? value.intValue : -1;
}

TEST_P(PrefsCrash, TheStoreHoldsTheOldOrTheNewValues)
{
    const CrashCase& crash = GetParam();
    PrepareSession();
    EXPECT_EXIT(PlayAndKill(crash), testing::KilledBySignal(SIGKILL), "");

    std::string storePath = m_SharedFolder + "/UserDefaults.txt";
    UserDefaultsStore reopened(storePath);
    EXPECT_EQ(crash.coins == Stored::kNew ? kOldCoins + kEarned : kOldCoins, ReadInt(reopened, "progress.coins"));
    EXPECT_EQ(crash.best == Stored::kNew ? kDistance : kOldBest, ReadInt(reopened, "best.stat.run"));
    EXPECT_FALSE(IsFileCreated(reopened.GetTemporaryFilePath())) << "a temporary file stayed";
    EXPECT_FALSE(IsFileCreated(reopened.GetSetAsideFilePath())) << "the store was set aside";
}

INSTANTIATE_TEST_SUITE_P(KillPoints, PrefsCrash, testing::ValuesIn(kCrashCases),
                         [](const testing::TestParamInfo<CrashCase>& info) { return std::string(info.param.name); });

} // namespace
