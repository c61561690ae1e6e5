// Runs on the game host that end at rest at chosen distances on both sides
// of every tier threshold, then the results: the badge shows the tier's
// mesh (the alternate set at option 1), and the stored best and coins are
// the run's.

#include <gtest/gtest.h>
#include <mono/metadata/object.h>

#include <sstream>
#include <string>

#include "Runtime/Audio/AudioClip.h"
#include "Tests/Managed/Game/Host/GameAudioTest.h"
#include "Tests/Managed/Game/Host/RunTestSupport.h"

namespace
{

const int kEndToEndOldCoins = 250;
// Past this a run that never ends fails instead of stepping on.
const int kEndFrameCap = 3000;

struct TierRow
{
    int distance;
    int option;
    const char* mesh;
};

const TierRow kTierRows[] = {
    {500, 0, "tier-6"},    {501, 0, "tier-5"},   {1000, 0, "tier-5"},  {1001, 0, "tier-4"},
    {2500, 0, "tier-4"},   {2501, 0, "tier-3"},  {5000, 0, "tier-3"},  {5001, 0, "tier-2"},
    {10000, 0, "tier-2"},  {10001, 0, "tier-1"}, {25000, 0, "tier-1"}, {25001, 0, "tier-0"},
    {501, 1, "alt-5"},     {25001, 1, "alt-0"},
};

void PrintTo(const TierRow& row, std::ostream* out)
{
    *out << row.distance << " at option " << row.option;
}

// The run's fixture with the audio manager the results' tick needs.
class ResultsEndToEnd : public RunTest, public testing::WithParamInterface<TierRow>
{
protected:
    void SetUp() override
    {
        RunTest::SetUp();
        ASSERT_TRUE(m_Audio.Install());
    }

    void TearDown() override
    {
        RunTest::TearDown();
        m_Audio.Remove();
    }

    static bool Flag(const char* method) { return Answer<bool>("RunChecks", method, false); }

    GameAudioSupport m_Audio{m_Made};
};

TEST_P(ResultsEndToEnd, TheBadgeShowsTheDistancesTierAndTheStoreTheRunsFigures)
{
    const TierRow& row = GetParam();
    if (row.option != 0)
    {
        int option = row.option;
        void* arguments[] = {&option};
        Call("OptionChecks", "SetOption", arguments);
    }
    std::string error;
    MonoObject* camera = PlayCamera(error);
    ASSERT_NE(nullptr, camera) << error;
    int coins = kEndToEndOldCoins;
    void* run[] = {camera, ObjectToMonoObject(m_Audio.Tone(500.0f, 0.3f)), ObjectToMonoObject(m_Audio.Tone(700.0f, 0.1f)),
                   &coins};
    Call("ResultsEndToEndChecks", "MakeRunWithResults", run);
    StepFrame();
    Call("RunChecks", "BeginPlay");

    // The tap, then the kick; right after it the body is held and thrown on
    // to rest at the distance.
    Call("RunChecks", "Tap");
    for (int i = 0; i < 200 && !Flag("Launched"); ++i)
        StepFixed();
    Call("RunChecks", "Untap");
    ASSERT_TRUE(Flag("Launched"));
    Call("ResultsEndToEndChecks", "Hold");
    StepFixed();
    float distance = float(row.distance);
    void* relaunch[] = {&distance};
    Call("ResultsEndToEndChecks", "RelaunchTo", relaunch);
    StepFixed();
    for (int i = 0; i < kEndFrameCap && !Flag("Ended"); ++i)
        StepFrame();
    ASSERT_TRUE(Flag("Ended"));
    EXPECT_EQ(row.distance, Answer<int>("RunChecks", "Distance", -1));
    StepFrames(150);

    std::string badge = TextAnswer("ResultsChecks", "Badge");
    EXPECT_EQ(std::string(row.mesh) + " 1", badge);
    std::istringstream stored(TextAnswer("ResultsEndToEndChecks", "Stored"));
    int storedCoins = -1, best = -1, earned = -1;
    stored >> storedCoins >> best >> earned;
    EXPECT_EQ(row.distance, best);
    EXPECT_EQ(kEndToEndOldCoins + earned, storedCoins);
}

INSTANTIATE_TEST_SUITE_P(Thresholds, ResultsEndToEnd, testing::ValuesIn(kTierRows),
                         [](const testing::TestParamInfo<TierRow>& info) {
                             return std::to_string(info.param.distance) + "AtOption" + std::to_string(info.param.option);
                         });

} // namespace
