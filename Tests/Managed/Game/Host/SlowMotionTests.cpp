// Slow motion against the scripted clock: a timed slow motion ends on the
// first frame whose real time is past its end, waits while the game is
// paused, and a second call replaces the first.

#include <gtest/gtest.h>
#include <mono/metadata/object.h>

#include <vector>

#include "Runtime/Input/TimeManager.h"
#include "Tests/Managed/Game/Host/GameTestHost.h"

namespace
{

class SlowMotionTimed : public GameTest
{
protected:
    void PlacePause(bool paused)
    {
        void* arguments[] = {&paused};
        Call("SlowMotionChecks", "PlacePause", arguments);
    }

    void StartTimed(float duration, float scale)
    {
        void* arguments[] = {&duration, &scale};
        Call("SlowMotionChecks", "StartTimed", arguments);
    }

    // The time scale after each of count frames.
    std::vector<float> ScalesOver(int count)
    {
        std::vector<float> scales;
        for (int i = 0; i < count; ++i)
        {
            StepFrame();
            scales.push_back(Time().GetTimeScale());
        }
        return scales;
    }
};

TEST_F(SlowMotionTimed, EndsOnTheFirstFramePastItsRealTimeEndWhileGameTimeCrawls)
{
    PlacePause(false);
    StartTimed(0.5f, 0.2f);
    double gameStart = Time().GetCurTime();
    std::vector<float> scales = ScalesOver(14);
    double crawled = Time().GetCurTime() - gameStart;
    scales.push_back(ScalesOver(2).back());
    for (int frame = 0; frame < 14; ++frame)
        EXPECT_FLOAT_EQ(0.2f, scales[frame]) << "frame " << frame + 1;
    EXPECT_FLOAT_EQ(1.0f, scales[14]) << "frame 16";
    // 14 frames of real time, a fifth of it in game time.
    EXPECT_NEAR(14 * kFrameSeconds * 0.2, crawled, 0.01);
}

TEST_F(SlowMotionTimed, WhilePausedItTakesEffectAtOnceButItsExpiryWaits)
{
    PlacePause(true);
    Time().SetTimeScale(0.0f);
    StartTimed(0.5f, 0.2f);
    EXPECT_FLOAT_EQ(0.2f, Time().GetTimeScale());
    EXPECT_FLOAT_EQ(0.2f, ScalesOver(30).back());
    PlacePause(false);
    EXPECT_FLOAT_EQ(1.0f, ScalesOver(1).back()) << "the paused real time counted towards it";
}

TEST_F(SlowMotionTimed, ASecondCallReplacesTheEndAndTheScale)
{
    PlacePause(false);
    StartTimed(0.5f, 0.2f);
    StepFrames(3);
    StartTimed(1.0f, 0.5f);
    std::vector<float> scales = ScalesOver(31);
    EXPECT_FLOAT_EQ(0.5f, scales[20]) << "past the first call's end";
    EXPECT_FLOAT_EQ(0.5f, scales[28]);
    EXPECT_FLOAT_EQ(1.0f, scales[30]) << "past the second call's end";
}

// A slow motion is the play screen's: a screen change starts at normal
// speed and keeps it while it runs, a slow motion asked for meanwhile
// taking effect only after it.
TEST_F(SlowMotionTimed, AScreenChangeRunsAtNormalSpeed)
{
    PlacePause(false);
    float quarter = 0.25f;
    void* slowing[] = {&quarter};
    Call("SlowMotionChecks", "SetTimeScale", slowing);
    EXPECT_FLOAT_EQ(0.25f, Time().GetTimeScale());
    int frames = 10;
    void* change[] = {CreateMonoString("A"), &frames};
    Call("MenuChecks", "RunSlow", change);
    EXPECT_FLOAT_EQ(1.0f, Time().GetTimeScale()) << "a change starts at normal speed";
    Call("SlowMotionChecks", "SetTimeScale", slowing);
    EXPECT_FLOAT_EQ(1.0f, Time().GetTimeScale()) << "and keeps it while it runs";
    StepFrames(12);
    Call("SlowMotionChecks", "SetTimeScale", slowing);
    EXPECT_FLOAT_EQ(0.25f, Time().GetTimeScale()) << "slowed again once it ended";
    Run("MenuChecks", "TransitionLog");
}

} // namespace
