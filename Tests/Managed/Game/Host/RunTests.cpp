// A run over the real physics kit, built as the game level builds it: the
// world transition's BeginPlay, a tap, the gesture, the twenty-step run-up
// at the Hermite points, the kick at the seed's speed and angle, the flight
// and its end with the scores reported. Achievements are kept in the
// preferences (the player is signed out), analytics reach the program's
// plug-in entry, which logs each event.

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "Runtime/Input/TimeManager.h"
#include "Tests/Common/LogCapture.h"
#include "Tests/Managed/Game/Host/RunTestSupport.h"

namespace
{


const float kLauncherX = -12.0f;
// Past this a run that never ends fails instead of stepping on.
const int kRunFrameCap = 6000;
// The run of the seed the host draws from, on this platform's kit.
const int kPinnedDistance = 241;
const int kPinnedEndFrame = 276;

float Hermite(float a, float b, float t)
{
    return a + (b - a) * (t * t * (3.0f - 2.0f * t));
}

class RunController : public RunTest
{
protected:
    void MakeRun(float bodyX)
    {
        std::string error;
        MonoObject* camera = PlayCamera(error);
        ASSERT_NE(nullptr, camera) << error;
        void* arguments[] = {camera, &bodyX};
        Call("RunChecks", "MakeRun", arguments);
        StepFrame(); // the scripts' Start
    }

    static std::string Text(const char* method) { return TextAnswer("RunChecks", method); }
    static bool Flag(const char* method) { return Answer<bool>("RunChecks", method, false); }
    static int Number(const char* method) { return Answer<int>("RunChecks", method, -99999); }
    static Vector3f Vector(const char* method) { return VectorAnswer("RunChecks", method); }

    static void Place(Vector3f position, Vector3f velocity)
    {
        void* arguments[] = {&position, &velocity};
        Call("RunChecks", "Place", arguments);
    }

    // Tap and step until the body is launched (the gesture, the run-up and
    // the half second after the kick); false when it never is.
    bool TapAndLaunch()
    {
        Call("RunChecks", "Tap");
        for (int i = 0; i < 200 && !Flag("Launched"); ++i)
            StepFixed();
        Call("RunChecks", "Untap");
        return Flag("Launched");
    }

    // Frames until the run has ended; the frame number, or -1 past the cap.
    int StepUntilEnded()
    {
        for (int i = 0; i < kRunFrameCap; ++i)
        {
            if (Flag("Ended"))
                return FrameNumber();
            StepFrame();
        }
        return -1;
    }
};

// The tap is awaited only once the run has started; the launcher stays
// put while no finger is down.
TEST_F(RunController, NothingMovesBeforeTheTapAndTheLoadingPlaceholderGoes)
{
    MakeRun(0.0f);
    Call("RunChecks", "BeginPlay");
    StepFrames(30);
    EXPECT_TRUE(Flag("PlaceholderGone"));
    EXPECT_FALSE(Flag("Launched"));
    EXPECT_FLOAT_EQ(kLauncherX, Vector("LauncherPosition").x);
    EXPECT_EQ("100", Text("LaunchersActive"));
}

// maxX starts at the start: a body placed at x -50 reads 0 unmoved, and
// then the nearest integer of its lead (10.6 reads 11).
TEST_F(RunController, TheDistanceCountsFromTheStartEvenLeftOfZero)
{
    MakeRun(-50.0f);
    Call("RunChecks", "BeginPlay");
    StepFrames(3);
    EXPECT_EQ(0, Number("Distance"));
    Place(Vector3f(-50.0f + 10.6f, 20.0f, 0.0f), Vector3f(0.0f, 0.0f, 0.0f));
    StepFrame();
    EXPECT_EQ(11, Number("Distance"));
}

// A stored launcher number outside the three is the first launcher, logged.
TEST_F(RunController, AStoredLauncherOutsideTheListIsTheFirstAndLogged)
{
    MakeRun(0.0f);
    int seven = 7;
    void* arguments[] = {&seven};
    Call("RunChecks", "SetCounterB", arguments);
    LogCapture log;
    Call("RunChecks", "BeginPlay");
    EXPECT_TRUE(log.Contains("Stored number out of range, 0 used: 7"));
    EXPECT_EQ(0, Number("SelectedLauncher"));
    EXPECT_EQ("100", Text("LaunchersActive"));
}

// Launcher 2 runs; the other two leave the scene.
TEST_F(RunController, TheSelectedLauncherRunsAndTheOthersLeave)
{
    MakeRun(0.0f);
    int two = 2;
    void* arguments[] = {&two};
    Call("RunChecks", "SetCounterB", arguments);
    Call("RunChecks", "BeginPlay");
    EXPECT_EQ(2, Number("SelectedLauncher"));
    EXPECT_EQ("001", Text("LaunchersActive"));
}

// In flight: vx 79.5 (+1 > 80) reports achievement 0, a height of 100.5
// achievement 7, a distance of 1001 achievement 5.
TEST_F(RunController, FlightAchievementsFollowSpeedHeightAndDistance)
{
    MakeRun(0.0f);
    Call("RunChecks", "BeginPlay");
    ASSERT_TRUE(TapAndLaunch());
    float startX = Answer<float>("RunChecks", "StartX", NAN);
    Place(Vector3f(startX + 100.0f, 50.0f, 0.0f), Vector3f(79.5f, 0.0f, 0.0f));
    StepFixed();
    EXPECT_EQ("0", Text("Achievements"));
    Place(Vector3f(startX + 200.0f, 100.5f, 0.0f), Vector3f(10.0f, 0.0f, 0.0f));
    StepFixed();
    EXPECT_EQ("07", Text("Achievements"));
    Place(Vector3f(startX + 1001.0f, 50.0f, 0.0f), Vector3f(10.0f, 0.0f, 0.0f));
    StepFrame();
    StepFixed();
    EXPECT_EQ("057", Text("Achievements"));
}

// A hard landing at 900 closes the distance test: 1001 later reports nothing.
TEST_F(RunController, NoDistanceAchievementAfterAHardImpact)
{
    MakeRun(0.0f);
    Call("RunChecks", "BeginPlay");
    ASSERT_TRUE(TapAndLaunch());
    float startX = Answer<float>("RunChecks", "StartX", NAN);
    // Skimming the ground fast: a contact whose relative speed stays high.
    Place(Vector3f(startX + 900.0f, 0.55f, 0.0f), Vector3f(30.0f, -10.0f, 0.0f));
    StepFixed(3);
    EXPECT_TRUE(Flag("DistanceCheckClosed")) << "no hard impact";
    Place(Vector3f(startX + 1001.0f, 50.0f, 0.0f), Vector3f(10.0f, 0.0f, 0.0f));
    StepFrame();
    StepFixed(2);
    EXPECT_EQ(std::string::npos, Text("Achievements").find('5'));
}

// 150 ink drops report the achievement, 149 do not.
TEST_F(RunController, TheHundredAndFiftiethHitReportsItsAchievement)
{
    MakeRun(0.0f);
    int count = 149;
    void* arguments[] = {&count};
    Call("RunChecks", "AddHits", arguments);
    EXPECT_EQ("", Text("Achievements"));
    count = 1;
    Call("RunChecks", "AddHits", arguments);
    EXPECT_EQ("1", Text("Achievements"));
}

class RunEndToEnd : public RunController
{
};

// Fresh preferences, signed out: the whole run. The launcher's run-up
// passes the Hermite points from -12 towards the body's x - 3 (never
// reaching it), the kick is 45-50 at 30-40 degrees, the body flies, rests,
// and the run ends; the best distance and the kept leaderboard score are
// the distance, analytics went launcher, level start, level end; one
// second later the body is off.
TEST_F(RunEndToEnd, ATapRunsUpKicksFliesAndEndsWithTheScoresReported)
{
    MakeRun(0.0f);
    LogCapture log;
    Call("RunChecks", "BeginPlay");
    Call("RunChecks", "Tap");
    StepFixed();
    Call("RunChecks", "Untap");

    std::vector<float> run;
    Vector3f boost(0.0f, 0.0f, 0.0f);
    for (int i = 0; i < 120 && boost.x == 0.0f; ++i)
    {
        StepFixed();
        float x = Vector("LauncherPosition").x;
        if (x != (run.empty() ? kLauncherX : run.back()))
            run.push_back(x);
        if (Flag("BoostRequested"))
            boost = Vector("BoostVector");
    }
    const float b = Vector("BodyPosition").x - 3.0f;
    std::string steps;
    for (float x : run)
        steps += std::to_string(x) + " ";
    ASSERT_EQ(19u, run.size()) << "the run-up's moving steps: " << steps;
    for (size_t i = 0; i < run.size(); ++i)
        EXPECT_NEAR(Hermite(kLauncherX, 0.0f - 3.0f, (i + 1) / 20.0f), run[i], 1e-4f) << "step " << i + 1;
    EXPECT_LT(run.back(), b);
    const float speed = std::sqrt(boost.x * boost.x + boost.y * boost.y);
    const float degrees = std::atan2(boost.y, boost.x) * 57.29578f;
    EXPECT_TRUE(speed >= 45.0f && speed <= 50.0f) << speed;
    EXPECT_TRUE(degrees >= 30.0f && degrees <= 40.0f) << degrees;

    const int endFrame = StepUntilEnded();
    ASSERT_GE(endFrame, 0) << "the run never ended";
    const int distance = Number("Distance");
    EXPECT_GT(distance, 50);
    EXPECT_EQ(distance, Number("BestDistance"));
    EXPECT_EQ(distance, Number("KeptDistanceScore"));
    EXPECT_TRUE(Flag("BodyActive"));
    StepFrames(31);
    EXPECT_FALSE(Flag("BodyActive"));

    std::vector<std::string> events;
    for (const LogCapture::Entry& entry : log.Entries())
    {
        size_t at = entry.message.find("LogFlurryEvent called with event: ");
        if (at != std::string::npos)
            events.push_back(entry.message.substr(at + 34, entry.message.find(',', at) - at - 34));
    }
    EXPECT_EQ((std::vector<std::string>{"Character", "Level", "LevelEnd"}), events);
    // Pinned for this seed and these steps: a change in the kick, the flight
    // or the run's end shows here.
    EXPECT_EQ(kPinnedDistance, distance);
    EXPECT_EQ(kPinnedEndFrame, endFrame);
}

// The kick pops label 11 beside the body and sounds cues 3 and 15 (clip
// slots 3 and 11). The run of the pinned figures plays without them: the
// cues' random pitches would draw from the seeded numbers.
TEST_F(RunEndToEnd, TheKickPopsItsLabelAndSoundsItsTwoCues)
{
    ASSERT_TRUE(RecordSignals());
    MakeRun(0.0f);
    Call("RunChecks", "BeginPlay");
    StepFrame();
    EXPECT_EQ(std::string::npos, Signals().find("label11")) << "a label before the kick";
    ASSERT_TRUE(TapAndLaunch());
    EXPECT_TRUE(SawAll(Signals(), "label11 clip03 clip11"));
}

// Lost to the left: the run's end waits for the cue (4, clip slot 4) and the
// loss effect (0.8 s).
TEST_F(RunEndToEnd, ABodyLostLeftEndsTheRunAfterTheLossDelay)
{
    ASSERT_TRUE(RecordSignals());
    MakeRun(0.0f);
    Call("RunChecks", "BeginPlay");
    ASSERT_TRUE(TapAndLaunch());
    StepFrames(10);
    Vector3f at = Vector("BodyPosition");
    Place(Vector3f(at.x - 200.0f, 30.0f, 0.0f), Vector3f(0.0f, 0.0f, 0.0f));
    const int lostFrame = FrameNumber();
    Signals();
    StepFrames(20);
    EXPECT_TRUE(SawAll(Signals(), "clip04")) << "the loss cue";
    EXPECT_FALSE(Flag("Ended")) << "ended before the loss effect";
    const int endFrame = StepUntilEnded();
    ASSERT_GE(endFrame, 0);
    EXPECT_NEAR(24, endFrame - lostFrame, 2);
}

} // namespace
