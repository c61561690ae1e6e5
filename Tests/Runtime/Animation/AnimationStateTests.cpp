/*
 * Drives animation states with a hand-moved clock and checks how they wrap time, fire events,
 * fade, stop and react to changes of their clip. Advance moves the clock and calls AdvanceTime on
 * the state, which delivers the events it passes to RecordEvent. That handler notes the name in
 * s_Fired and then runs s_Reaction, through which a test can change the state or destroy the clip
 * in the middle of a delivery. Both are shared by the whole file, so SetUp resets them before
 * every test.
 */
#include "Runtime/Animation/AnimationState.h"

#include "Runtime/BaseClasses/GameClock.h"

#include "Tests/Common/LogCapture.h"
#include "Tests/Runtime/Animation/AnimationTestSupport.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace
{

// What the recording handler heard: "<function>" per delivered event, and
// what a test wants done inside the delivery.
std::vector<std::string> s_Fired;
// When empty, the handler just records. Tests set it to seek, pause, reverse or stop the state, or
// to destroy its clip, from inside the delivery.
std::function<void(AnimationEvent&, AnimationState&)> s_Reaction;

void RecordEvent(AnimationEvent& event, AnimationState& state, Animation*)
{
    // The name is copied before the reaction runs, because a reaction may destroy the clip and
    // with it the event being read.
    s_Fired.push_back(event.functionName);
    // Calling an empty std::function throws, so the check is needed for the tests that set no
    // reaction.
    if (s_Reaction)
        s_Reaction(event, state);
}

typedef std::vector<std::string> Names;


} // namespace

class AnimationStateTest : public AnimationClipTest
{
protected:
    void SetUp() override
    {
        AnimationClipTest::SetUp();
        AnimationClip::SetClipChangeCallback(&AnimationState::OnClipChanged);
        SetAnimationEventHandler(&RecordEvent);
        s_Fired.clear();
        s_Reaction = nullptr;
        SetGameClock(&m_Clock);
    }
    void TearDown() override
    {
        // States go before the base fixture tears down, while the clip-change callback and the
        // clock are still in place. The clock is a member here, so the global pointer to it is
        // cleared at the end of TearDown.
        m_States.clear();
        AnimationClipTest::TearDown();
        AnimationClip::SetClipChangeCallback(nullptr);
        SetAnimationEventHandler(nullptr);
        s_Reaction = nullptr;
        SetGameClock(nullptr);
    }

    // A clip over [0, 1] (a float curve) with events named by their letters.
    AnimationClip* MakeClipWithEvents(const std::vector<std::pair<float, const char*>>& events)
    {
        AnimationClip* clip = MakeClip("Events");
        clip->GetFloatCurves().push_back(MakeFloatCurve("m_Value", 0.0f, 1.0f));
        for (const auto& event : events)
            clip->AddEvent(MakeEvent(event.first, event.second));
        return clip;
    }

    AnimationState& MakeState(AnimationClip* clip, int wrapMode)
    {
        // States are held by pointer so that the references handed out stay valid when the vector
        // grows; one test keeps two of them at once.
        m_States.push_back(std::make_unique<AnimationState>());
        AnimationState& state = *m_States.back();
        state.Init("state", clip, m_Clock.now, wrapMode, false);
        return state;
    }

    // Returns what AdvanceTime returns, which the tests expect to be true when the state stopped
    // during the advance. No Animation is passed, so a reaction has to work through the state
    // alone.
    bool Advance(AnimationState& state, double seconds)
    {
        m_Clock.now += seconds;
        return state.AdvanceTime(m_Clock.now, nullptr);
    }

    std::vector<std::unique_ptr<AnimationState>> m_States;
    TestClock m_Clock;
};

// ---- Wrapping and events --------------------------------------------------------

TEST_F(AnimationStateTest, WrappedTimeFollowsTheWrapMode)
{
    AnimationClip* clip = MakeClipWithEvents({});
    const struct
    {
        // Loop maps -0.25 to 0.75, ping-pong mirrors 1.25 to 0.75, and once and clamp forever hold
        // the nearer end. The default mode leaves 2.25 as it is, even though the clip ends at 1.
        // SetTime alone is enough to update the wrapped time.
        int mode;
        float time, wrapped;
    } cases[] = {{kWrapModeLoop, 2.25f, 0.25f},       {kWrapModeLoop, -0.25f, 0.75f},
                 {kWrapModeOnce, 2.25f, 1.0f},        {kWrapModeOnce, -0.25f, 0.0f},
                 {kWrapModeClampForever, 2.25f, 1.0f}, {kWrapModePingPong, 1.25f, 0.75f},
                 {kWrapModePingPong, 2.25f, 0.25f},   {kWrapModeDefault, 2.25f, 2.25f},
                 {kWrapModeLoop, 0.5f, 0.5f}};
    for (const auto& c : cases)
    {
        AnimationState& state = MakeState(clip, c.mode);
        state.SetTime(c.time);
        EXPECT_FLOAT_EQ(c.wrapped, state.GetWrappedTime()) << c.mode << " at " << c.time;
    }
}

TEST_F(AnimationStateTest, ALoopFiresTheEventsOnBothSidesOfTheWrapInOrder)
{
    AnimationState& state = MakeState(MakeClipWithEvents({{0.2f, "A"}, {0.8f, "B"}}), kWrapModeLoop);
    state.SetTime(0.7f);
    // Runs from 0.7 to 1.3: B at 0.8 comes first, then the wrap, then A at 0.2 in the next cycle,
    // ending at 0.3. GetTime keeps the unwrapped 1.3, so the two times differ after a wrap.
    Advance(state, 0.6);
    EXPECT_EQ(Names({"B", "A"}), s_Fired);
    EXPECT_FLOAT_EQ(0.3f, state.GetWrappedTime());
    EXPECT_NEAR(1.3, state.GetTime(), 1e-6);
    Advance(state, 1.0);  // a whole period: both again, the later one first
    EXPECT_EQ(Names({"B", "A", "B", "A"}), s_Fired);
}

TEST_F(AnimationStateTest, APingPongTurnFiresInOrderAtBothEnds)
{
    AnimationState& state =
        MakeState(MakeClipWithEvents({{0.2f, "A"}, {0.6f, "C"}, {0.8f, "B"}}), kWrapModePingPong);
    state.SetTime(0.7f);
    Advance(state, 0.6);  // up to the end and back to 0.7: B on the way up and down
    EXPECT_EQ(Names({"B", "B"}), s_Fired);
    EXPECT_FLOAT_EQ(0.7f, state.GetWrappedTime());
    // Unwrapped time goes from 1.3 to 1.9, on the way down: C is passed at 2 - 0.6 = 1.4 and A at
    // 2 - 0.2 = 1.8, the reverse of their order in the clip.
    Advance(state, 0.6);  // down to 0.1
    EXPECT_EQ(Names({"B", "B", "C", "A"}), s_Fired);
    Advance(state, 0.4);  // down to the start and up to 0.3
    EXPECT_EQ(Names({"B", "B", "C", "A", "A"}), s_Fired);
    EXPECT_NEAR(0.3f, state.GetWrappedTime(), 1e-5f);

    // Played backwards, time falls from 2.3: the clip runs from 0.3 down to
    // the start, turns there and climbs through the falling-time cycle.
    s_Fired.clear();
    state.SetSpeed(-1.0f);
    Advance(state, 0.4);
    EXPECT_EQ(Names({"A"}), s_Fired);
    EXPECT_NEAR(0.1f, state.GetWrappedTime(), 1e-5f);
    // Falls from 1.9 to 1.1, where the clip time climbs from 0.1 to 0.9. The events are met at
    // 1.8, 1.4 and 1.2, so they fire as A, C, B.
    Advance(state, 0.8);
    EXPECT_EQ(Names({"A", "A", "C", "B"}), s_Fired);
    EXPECT_NEAR(0.9f, state.GetWrappedTime(), 1e-5f);
}

TEST_F(AnimationStateTest, AOnceStatePassingItsEndStopsAtTheEndTime)
{
    AnimationState& state = MakeState(MakeClipWithEvents({}), kWrapModeOnce);
    state.SetEnabled(true);
    state.SetWeight(1.0f);
    EXPECT_FALSE(Advance(state, 0.9));
    EXPECT_FLOAT_EQ(0.9f, state.GetWrappedTime());
    // Past the end: the automatic fade-out at 1000 times the weight a second
    // starts and ends within this advance.
    EXPECT_TRUE(Advance(state, 0.2));
    // Time would reach 1.1, so 0.1 seconds remain after the end, far more than the one millisecond
    // the fade needs. The state is then disabled and its time rewound to 0, while the saved
    // wrapped time keeps the end position of 1.
    EXPECT_FALSE(state.GetEnabled());
    EXPECT_EQ(0.0f, state.GetWeight());
    EXPECT_FLOAT_EQ(1.0f, state.GetSavedWrappedTime());
    EXPECT_EQ(0.0, state.GetTime());
}

TEST_F(AnimationStateTest, ACallbackThatSetsTheTimeEndsTheAdvance)
{
    AnimationState& state = MakeState(MakeClipWithEvents({{0.2f, "A"}, {0.4f, "B"}}), kWrapModeLoop);
    s_Reaction = [](AnimationEvent& event, AnimationState& fired) {
        if (event.functionName == "A")
            fired.SetTime(0.9f);
    };
    // The advance aims at 0.5, but A at 0.2 moves the state to 0.9. The rest of the pass is
    // dropped: B does not fire, and the target of 0.5 must not overwrite the time the callback
    // set.
    Advance(state, 0.5);
    EXPECT_EQ(Names({"A"}), s_Fired);
    EXPECT_FLOAT_EQ(0.9f, state.GetWrappedTime());
    EXPECT_NEAR(0.9, state.GetTime(), 1e-6);
}

TEST_F(AnimationStateTest, SpeedZeroPausesOnTheEventAndResumesWithTheNext)
{
    AnimationState& state =
        MakeState(MakeClipWithEvents({{0.2f, "A"}, {0.4f, "B"}, {0.6f, "C"}}), kWrapModeDefault);
    s_Reaction = [](AnimationEvent& event, AnimationState& fired) {
        if (event.functionName == "B")
            fired.SetSpeed(0.0f);
    };
    Advance(state, 0.5);
    EXPECT_EQ(Names({"A", "B"}), s_Fired);
    EXPECT_EQ(AnimationState::kEventsPaused, state.GetEventState());
    // The state stands at the event that paused it, 0.4, and not at the 0.5 the advance was
    // heading for. Further clock time neither moves it nor fires B again.
    EXPECT_FLOAT_EQ(0.4f, state.GetWrappedTime());
    EXPECT_NEAR(0.4, state.GetTime(), 1e-6);
    Advance(state, 1.0);
    EXPECT_EQ(2u, s_Fired.size());

    s_Reaction = nullptr;
    state.SetSpeed(1.0f);
    // Goes on from 0.4 to 0.7 and meets C at 0.6. B is not repeated although the state stands
    // exactly on it.
    Advance(state, 0.3);
    EXPECT_EQ(Names({"A", "B", "C"}), s_Fired);
}

TEST_F(AnimationStateTest, ACallbackThatReversesTheSpeedPlaysBackFromItsEvent)
{
    AnimationState& state =
        MakeState(MakeClipWithEvents({{0.2f, "A"}, {0.4f, "B"}, {0.6f, "C"}}), kWrapModeDefault);
    s_Reaction = [](AnimationEvent& event, AnimationState& fired) {
        if (event.functionName == "B")
            fired.SetSpeed(-1.0f);
    };
    Advance(state, 0.5);
    EXPECT_EQ(Names({"A", "B"}), s_Fired);
    // The 0.1 seconds left over after B are not played backwards within the same advance; the new
    // direction takes effect with the next one.
    EXPECT_FLOAT_EQ(0.4f, state.GetWrappedTime());
    s_Reaction = nullptr;
    Advance(state, 0.3);  // back from 0.4 to 0.1: A again, not B
    EXPECT_EQ(Names({"A", "B", "A"}), s_Fired);
    EXPECT_NEAR(0.1f, state.GetWrappedTime(), 1e-6f);
}

TEST_F(AnimationStateTest, AHandlerMayStopItsOwnState)
{
    AnimationState& state = MakeState(MakeClipWithEvents({{0.2f, "A"}, {0.4f, "B"}}), kWrapModeLoop);
    state.SetEnabled(true);
    s_Reaction = [](AnimationEvent&, AnimationState& fired) { fired.Stop(); };
    Advance(state, 0.5);
    EXPECT_EQ(Names({"A"}), s_Fired);
    EXPECT_FALSE(state.GetEnabled());
    // Stop has rewound the time, and the interrupted advance must not write its own target of 0.5
    // over it. B is not delivered either.
    EXPECT_EQ(0.0, state.GetTime());
}

TEST_F(AnimationStateTest, ResynchronisingPastTheLastEventKeepsTheIndex)
{
    AnimationState& state = MakeState(MakeClipWithEvents({{0.2f, "A"}, {0.4f, "B"}}), kWrapModeDefault);
    Advance(state, 0.3);
    // After A the index names the next event to come, B at position 1. The jump to 0.9 skips B
    // without firing it, and with no event ahead the index stays at 1 while the event state
    // reports that none are left.
    EXPECT_EQ(1, state.GetEventIndex());
    state.SetTime(0.9f);
    Advance(state, 0.05);
    EXPECT_EQ(AnimationState::kEventsNoneLeft, state.GetEventState());
    EXPECT_EQ(1, state.GetEventIndex());
    EXPECT_EQ(Names({"A"}), s_Fired);
}

TEST_F(AnimationStateTest, UnknownWrapModesAreReportedAndLeaveTheTimeUnwrapped)
{
    AnimationState& state = MakeState(MakeClipWithEvents({}), 3);
    // Capturing starts after the state has been made, so the count covers the one advance alone.
    LogCapture log;
    Advance(state, 1.5);
    EXPECT_EQ(1, log.Count("Unknown wrapMode"));
    EXPECT_FLOAT_EQ(1.5f, state.GetWrappedTime());
}

// ---- Fades ---------------------------------------------------------------------

TEST_F(AnimationStateTest, FadesRunAtTheirSpeedAndKeepTheFasterOfTwo)
{
    AnimationState& state = MakeState(MakeClipWithEvents({}), kWrapModeLoop);
    state.FadeTo(1.0f, 0.0005f, false);
    // Going from 0 to 1 in 0.0005 seconds would need a speed of 2000, yet the fade runs at 1000.
    // Over the next 0.01 seconds that is ten times the distance, so the weight must stop exactly
    // at its target.
    EXPECT_FLOAT_EQ(1000.0f, state.GetFadeSpeed());
    Advance(state, 0.01);
    EXPECT_EQ(1.0f, state.GetWeight());
    EXPECT_FALSE(state.IsFading());

    state.SetWeight(0.0f);
    state.FadeTo(1.0f, 0.1f, false);
    state.FadeTo(1.0f, 1.0f, false);  // slower, same target: the running fade stays
    // The first fade covers 1 in 0.1 seconds, a speed of 10, while the second would run at 1.
    // Calling FadeTo again with the same target therefore cannot slow down a fade that is already
    // running.
    EXPECT_FLOAT_EQ(10.0f, state.GetFadeSpeed());
    state.FadeTo(0.5f, 1.0f, false);  // another target: its own speed
    EXPECT_FLOAT_EQ(0.5f, state.GetFadeSpeed());

    // A fade out that ends stops the state when asked to.
    state.SetEnabled(true);
    state.SetWeight(0.5f);
    // The speed is 0.5 / 0.5 = 1, so 0.25 seconds leave a weight of 0.25. The following 0.5
    // seconds overshoot zero, which ends the fade, disables the state and makes the advance return
    // true.
    state.FadeTo(0.0f, 0.5f, true);
    EXPECT_FALSE(Advance(state, 0.25));
    EXPECT_NEAR(0.25f, state.GetWeight(), 1e-6f);
    EXPECT_TRUE(Advance(state, 0.5));
    EXPECT_FALSE(state.GetEnabled());
}

// ---- The clip's users ------------------------------------------------------------

TEST_F(AnimationStateTest, ClipChangesReachItsStates)
{
    AnimationClip* clip = MakeClipWithEvents({});
    AnimationState& state = MakeState(clip, kWrapModeLoop);
    EXPECT_FALSE(state.HasFlag(AnimationState::kClipHasEvents));
    // Clears the bits left by Init, so that the comparison at the end sees just what adding the
    // event has set.
    state.ClearDirtyMask();
    clip->AddEvent(MakeEvent(2.0f, "Late"));
    EXPECT_TRUE(state.HasFlag(AnimationState::kClipHasEvents));
    // The float curve ends at 1, but the event at 2 lies later and stretches the range. The state
    // learns of it through the clip-change callback that SetUp installed.
    EXPECT_EQ(std::make_pair(0.0f, 2.0f), state.GetClipRange());
    EXPECT_EQ(AnimationState::kRebuildBindings, state.GetDirtyMask());
}

TEST_F(AnimationStateTest, AClipDestroyedWhileStatesPlayItLeavesThemWithoutAClip)
{
    AnimationClip* clip = MakeClipWithEvents({{0.2f, "A"}});
    AnimationState& first = MakeState(clip, kWrapModeLoop);
    AnimationState& second = MakeState(clip, kWrapModeOnce);
    {
        // A state that goes first leaves the clip's list.
        AnimationState gone;
        // This state is destroyed at the end of the block, before the clip. Had it stayed on the
        // clip's list, destroying the clip would reach a dead object.
        gone.Init("gone", clip, 0.0, kWrapModeLoop, false);
    }
    DestroySingleObject(clip);
    for (AnimationState* state : {&first, &second})
    {
        EXPECT_EQ(nullptr, state->GetClip());
        EXPECT_FALSE(state->HasFlag(AnimationState::kClipHasEvents));
        // Tests the one bit, because the mask was not cleared after Init and may hold others.
        EXPECT_NE(0, state->GetDirtyMask() & AnimationState::kRebuildBindings);
        Advance(*state, 0.5);  // still advances, fires nothing
    }
    EXPECT_TRUE(s_Fired.empty());
}

TEST_F(AnimationStateTest, AHandlerThatDestroysTheClipEndsThePass)
{
    AnimationClip* clip = MakeClipWithEvents({{0.2f, "A"}, {0.4f, "B"}});
    AnimationState& state = MakeState(clip, kWrapModeLoop);
    // Destroys the clip whose events are being walked. The pass must notice that the clip is gone
    // before looking for B, since the event list no longer exists, and the state is left with a
    // null clip.
    s_Reaction = [](AnimationEvent&, AnimationState& fired) { DestroySingleObject(fired.GetClip()); };
    Advance(state, 0.5);
    EXPECT_EQ(Names({"A"}), s_Fired);
    EXPECT_EQ(nullptr, state.GetClip());
}
