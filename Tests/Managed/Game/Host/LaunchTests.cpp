// The level's launchers beside a flying body that floats without gravity:
// the kicking striker frame by frame under its slow motion, the catcher's
// hold, clips, throw and indicators, and the launch pad's arc and contact.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Runtime/Animation/Animation.h"
#include "Runtime/Animation/AnimationClip.h"
#include "Runtime/Animation/AnimationState.h"
#include "Runtime/Input/TimeManager.h"
#include "Tests/Managed/Game/Host/RunTestSupport.h"
#include "Tests/Runtime/Animation/SlideClipSupport.h"

namespace
{


// The launchers' answers.
class LaunchTest : public RunTest
{
protected:
    static bool LaunchFlag(const char* method) { return Answer<bool>("LaunchChecks", method, false); }
    static float LaunchFloat(const char* method) { return Answer<float>("LaunchChecks", method, -999.0f); }
    static Vector3f LaunchVector(const char* method) { return VectorAnswer("LaunchChecks", method); }
};

class KickTrigger : public LaunchTest
{
protected:
    void MakeKick(float bodyX)
    {
        std::string error;
        MonoObject* camera = PlayCamera(error);
        ASSERT_NE(nullptr, camera) << error;
        void* arguments[] = {camera, &bodyX};
        Call("LaunchChecks", "MakeKick", arguments);
        StepFrame();
    }
};

// The body held 2 ahead: four back-up frames at 0.5 (the striker ends at
// -4), the run at 0.1 from x -4 in steps of 1, the kick at run-up step 6
// (frame 10) with the striker's launch velocity and the time scale back to
// 1; a second entry while busy kicks nothing.
TEST_F(KickTrigger, ABodyAheadIsKickedAtRunUpStepSixInSlowMotion)
{
    ASSERT_TRUE(RecordSignals());
    MakeKick(2.0f);
    Call("LaunchChecks", "GiveBodyToRun");
    Call("LaunchChecks", "EnterKick");
    EXPECT_FLOAT_EQ(0.5f, Time().GetTimeScale());
    std::vector<float> scales;
    int kickFrame = -1;
    for (int frame = 1; frame <= 10; ++frame)
    {
        StepFrame();
        scales.push_back(Time().GetTimeScale());
        if (frame == 3)
        {
            EXPECT_FLOAT_EQ(-4.0f, LaunchFloat("StrikerX"));
        }
        if (LaunchFlag("Boosted") && kickFrame < 0)
        {
            kickFrame = frame;
            EXPECT_EQ(Vector3f(60.0f, 25.0f, 0.0f), LaunchVector("Boost"));
            EXPECT_TRUE(SawAll(Signals(), "label9")) << "the kick's label";
        }
    }
    EXPECT_EQ(10, kickFrame);
    EXPECT_EQ((std::vector<float>{0.5f, 0.5f, 0.5f, 0.1f, 0.1f, 0.1f, 0.1f, 0.1f, 0.1f, 1.0f}), scales);
    StepFrames(5);
    EXPECT_FLOAT_EQ(-4.0f + 12.0f, LaunchFloat("StrikerX")) << "twice the distance to the body in twelve steps";
    ASSERT_FALSE(LaunchFlag("Boosted"));
    Call("LaunchChecks", "EnterKick");
    StepFrames(20);
    EXPECT_FALSE(LaunchFlag("Boosted")) << "a busy striker kicked again";
    EXPECT_TRUE(LaunchFlag("KickBusy"));
    Call("LaunchChecks", "ResetKick");
    EXPECT_FALSE(LaunchFlag("KickBusy"));
    EXPECT_GT(LaunchFloat("StrikerFacing"), 0.0f) << "faces left again";
}

// A body behind the striker: the striker runs left and kicks at the first step.
TEST_F(KickTrigger, ABodyBehindIsKickedAtTheFirstRunUpStep)
{
    MakeKick(-10.0f);
    Call("LaunchChecks", "EnterKick");
    StepFrames(3);
    EXPECT_FALSE(LaunchFlag("Boosted"));
    StepFrame();
    EXPECT_TRUE(LaunchFlag("Boosted"));
    EXPECT_LT(LaunchFloat("StrikerX"), -4.0f);
}

class Catcher : public LaunchTest
{
protected:
    void SetUp() override
    {
        LaunchTest::SetUp();
        AnimationClip::SetClipChangeCallback(&AnimationState::OnClipChanged);
        for (const char* name : {"Duck", "Fall", "Sleep"})
            m_Clips.push_back(MakeSlideClip(m_Made, name));
    }

    void TearDown() override
    {
        LaunchTest::TearDown();
        AnimationClip::SetClipChangeCallback(nullptr);
    }

    // A catcher whose animated child holds the clips X, Y and Z.
    Animation* MakeCatcher(const char* name, bool showAtRest)
    {
        void* arguments[] = {CreateMonoString(name), &showAtRest};
        auto* animated = dynamic_cast<GameObject*>(MonoObjectToObject(Call("LaunchChecks", "MakeCatcher", arguments)));
        if (animated == nullptr)
            return nullptr;
        std::string error;
        auto* animation = static_cast<Animation*>(AddComponent(*animated, ClassID(Animation), nullptr, &error));
        if (animation != nullptr)
            animation->SetClips(m_Clips);
        return animation;
    }

    size_t ThrowEvents() const { return m_Clips[1]->GetEvents().size(); }

    std::vector<PPtr<AnimationClip>> m_Clips;
};

// The body enters the hand: held at once with label 2 and cue 16 (clip slot
// 12), clip X, then Y at 0.3 s and Z at 0.6 s, and the relaunch from the
// hand (0, 1, 0) at (70, 40) at 1.2 s with cue 18 (slot 13). The
// indicators pop out (off at 0.28333333) and back in (1.1166667).
TEST_F(Catcher, ACatchHoldsTheBodyPlaysTheClipsAndThrowsFromTheHand)
{
    ASSERT_TRUE(RecordSignals());
    Animation* animation = MakeCatcher("Catcher", true);
    ASSERT_NE(nullptr, animation);
    StepFrame();
    EXPECT_TRUE(LaunchFlag("Armed"));
    EXPECT_EQ(9, Answer<int>("LaunchChecks", "SensorLayer", -1));
    EXPECT_FLOAT_EQ(2.5f, LaunchFloat("SensorRadius"));
    EXPECT_EQ(3u, ThrowEvents());

    Call("LaunchChecks", "MakeCatchBody");
    Call("LaunchChecks", "GiveBodyToRun");
    Call("LaunchChecks", "EnterCatcherWithBody");
    EXPECT_TRUE(LaunchFlag("HoldRequested"));
    EXPECT_FALSE(LaunchFlag("Armed"));
    EXPECT_TRUE(animation->IsPlaying("Duck"));
    int throwFrame = -1;
    for (int frame = 1; frame <= 60 && throwFrame < 0; ++frame)
    {
        StepFrame();
        if (frame == 1)
        {
            EXPECT_TRUE(SawAll(Signals(), "label2 clip12"));
        }
        if (frame == 12)
        {
            EXPECT_TRUE(animation->IsPlaying("Fall"));
        }
        if (frame == 21)
        {
            EXPECT_TRUE(animation->IsPlaying("Sleep"));
            EXPECT_FLOAT_EQ(0.28333333f, LaunchFloat("IndicatorScale"));
            EXPECT_FALSE(LaunchFlag("IndicatorShown"));
        }
        if (LaunchFlag("RelaunchRequested"))
            throwFrame = frame;
    }
    EXPECT_NEAR(36, throwFrame, 1) << "1.2 s at 30 frames a second";
    EXPECT_TRUE(SawAll(Signals(), "clip13")) << "the throw's cue";
    EXPECT_EQ(Vector3f(0.0f, 1.0f, 0.0f), LaunchVector("RelaunchPosition"));
    EXPECT_EQ(Vector3f(70.0f, 40.0f, 0.0f), LaunchVector("RelaunchVelocity"));
    EXPECT_EQ("none", TextAnswer("LaunchChecks", "Caught"));
    StepFrames(20);
    EXPECT_FLOAT_EQ(1.1166667f, LaunchFloat("IndicatorScale"));
    EXPECT_TRUE(LaunchFlag("IndicatorShown"));
    EXPECT_FALSE(LaunchFlag("Armed")) << "the throw does not arm the sensor again";
}

// Only a flying body is caught, and only one: the sphere goes at the catch.
TEST_F(Catcher, NeitherANonBodyNorASecondBodyIsCaught)
{
    ASSERT_NE(nullptr, MakeCatcher("Catcher", false));
    StepFrame();
    void* crate[] = {CreateMonoString("Crate")};
    void* bare[] = {Call("LaunchChecks", "MakeBare", crate)};
    Call("LaunchChecks", "EnterCatcher", bare);
    EXPECT_EQ("none", TextAnswer("LaunchChecks", "Caught"));
    EXPECT_TRUE(LaunchFlag("Armed"));

    Call("LaunchChecks", "MakeCatchBody");
    Call("LaunchChecks", "EnterCatcherWithBody");
    std::string first = TextAnswer("LaunchChecks", "Caught");
    Call("LaunchChecks", "EnterCatcher", bare);
    EXPECT_EQ(first, TextAnswer("LaunchChecks", "Caught"));
}

// Two catchers over one shared clip add its three events once.
TEST_F(Catcher, TwoCatchersAddTheThrowEventsOnce)
{
    ASSERT_NE(nullptr, MakeCatcher("Catcher A", false));
    ASSERT_NE(nullptr, MakeCatcher("Catcher B", false));
    StepFrame();
    EXPECT_EQ(3u, ThrowEvents());
    EXPECT_TRUE(LaunchFlag("EventsAdded"));
}

class LaunchPad : public LaunchTest
{
protected:
    void SetUp() override
    {
        GameTest::SetUp();
        Call("LaunchChecks", "MakePad");
        StepFrame();
    }

    static Vector3f Land(float vy, bool groundTag)
    {
        void* arguments[] = {&vy, &groundTag};
        return VectorAnswer("LaunchChecks", "LandOnPad", arguments);
    }
};

// (0, 25, 0) under gravity 9.81: the top of the arc 31.86 up after 2.548 s.
TEST_F(LaunchPad, TheDefaultLaunchPeaksAtItsApex)
{
    EXPECT_NEAR(2.548f, LaunchFloat("TimeToApex"), 1e-3f);
    EXPECT_NEAR(31.86f, LaunchFloat("ApexHeight"), 1e-2f);
}

// Falling at 10 it leaves at 35 upward, its x speed kept, with cue 9 and
// label 17; a second contact during the squash launches again without
// restarting it (nor its cue); the squash goes flat and wide, then back to rest.
TEST_F(LaunchPad, AFallingBodyLeavesUpwardAndTheSquashRunsOnce)
{
    ASSERT_TRUE(RecordSignals());
    Call("LaunchChecks", "GiveBodyToRun");
    EXPECT_EQ(Vector3f(3.0f, 35.0f, 0.0f), Land(-10.0f, false));
    EXPECT_TRUE(LaunchFlag("Squashing"));
    StepFrames(4);
    EXPECT_TRUE(SawAll(Signals(), "clip09 label17"));
    Vector3f flat = LaunchVector("PadScale");
    EXPECT_GT(flat.x, 1.5f);
    EXPECT_LT(flat.y, 0.8f);
    EXPECT_EQ(Vector3f(3.0f, 35.0f, 0.0f), Land(-10.0f, false));
    int frames = 4;
    for (; frames < 60 && LaunchFlag("Squashing"); ++frames)
        StepFrame();
    EXPECT_LE(frames, 21) << "0.6 s from the first contact: the second one restarted the squash";
    EXPECT_EQ(std::string::npos, Signals().find("clip09")) << "the second contact sounded the cue again";
    EXPECT_EQ(Vector3f(1.0f, 1.0f, 1.0f), LaunchVector("PadScale"));
}

// A ground-tagged rigid body is not launched.
TEST_F(LaunchPad, AGroundTaggedBodyIsNotLaunched)
{
    EXPECT_EQ(Vector3f(3.0f, -10.0f, 0.0f), Land(-10.0f, true));
    EXPECT_FALSE(LaunchFlag("Squashing"));
}

} // namespace
