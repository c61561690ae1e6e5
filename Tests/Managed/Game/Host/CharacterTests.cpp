// The motion-state machine on the fixed steps, the actor base over the real
// physics kit, and the character kinds' start-up.

#include <gtest/gtest.h>
#include <mono/metadata/object.h>

#include <sstream>
#include <string>
#include <vector>

#include "Runtime/Animation/Animation.h"
#include "Runtime/Animation/AnimationClip.h"
#include "Runtime/Animation/AnimationState.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Dynamics/Rigidbody.h"
#include "Runtime/Math/Vector3.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Runtime/Scripting/ScriptingUtility.h"
#include "Tests/Common/LogCapture.h"
#include "Tests/Managed/Game/Host/GameTestHost.h"
#include "Tests/Runtime/Animation/SlideClipSupport.h"

namespace
{

// These tests drive the managed check classes by name through Call and read back a boxed value or
// a text, so the assertions stay on the native side while the game code runs in the script
// runtime. Time moves only when a test asks for it: StepFixed runs physics steps of 0.02 s and
// StepFrames runs frames of 1/30 s. Where order matters, the managed probes write a call log that
// TakeCalls returns and empties, so each check sees just the calls since the last one. The
// fixtures differ mainly in what SetUp has made before the test body begins.
template <class T> T Unboxed(MonoObject* value, T fallback)
{
    // The unboxed pointer is cast without a check, so T must have the exact layout of the managed
    // value: a C# float read as int would give garbage, not the fallback.
    return value == nullptr ? fallback : *static_cast<T*>(mono_object_unbox(value));
}

std::string TextOf(MonoObject* value)
{
    // A null result becomes a text of its own, which keeps a failed call apart from a managed
    // method that returned an empty string.
    return value == nullptr ? "<threw>" : MonoStringToCpp(reinterpret_cast<MonoString*>(value));
}

class MotionMachine : public GameTest
{
protected:
    void SetUp() override
    {
        // The base set-up has to come first, because Make already calls into the managed side.
        GameTest::SetUp();
        Call("MachineChecks", "Make");
    }

    static void Do(const char* method, const char* which)
    {
        void* arguments[] = {CreateMonoString(which)};
        Call("MachineChecks", method, arguments);
    }

    static void SetLimit(const char* which, float limit)
    {
        // The string is passed as the managed object itself, while the float is passed by its
        // address; mixing up the two forms would hand the callee a wrong pointer.
        void* arguments[] = {CreateMonoString(which), &limit};
        Call("MachineChecks", "SetLimit", arguments);
    }

    static std::string Current() { return TextOf(Call("MachineChecks", "Current")); }
    static float Value(const char* method) { return Unboxed<float>(Call("MachineChecks", method), -1.0f); }

    static int JustPassedCount(const char* which)
    {
        void* arguments[] = {CreateMonoString(which)};
        return Unboxed<int>(Call("MachineChecks", "JustPassedCount", arguments), -1);
    }
};

TEST_F(MotionMachine, WithNothingRequestedAStepOnlyAdvancesTheClock)
{
    StepFixed();
    // The baseline is read after one step, so the difference below covers exactly one step of 0.02
    // s.
    float before = Value("Clock");
    StepFixed();
    EXPECT_EQ("none", Current());
    EXPECT_NEAR(0.02f, Value("Clock") - before, 1e-4f);
    EXPECT_EQ("", TakeCalls());
}

TEST_F(MotionMachine, TheLastRequestOfAStepWinsAndTheFirstIsNeverEntered)
{
    Do("Activate", "A");
    Do("Activate", "B");
    StepFixed();
    EXPECT_EQ("ProbeStateB", Current());
    // A was activated first yet leaves no trace, not even an Enter and Exit pair. B is entered and
    // stepped within the same fixed step.
    EXPECT_EQ("B.Enter B.Step ", TakeCalls());
    Do("Request", "A");
    StepFixed();
    EXPECT_EQ("B.Exit A.Enter A.Step ", TakeCalls());
}

TEST_F(MotionMachine, RequestingTheCurrentStateAgainReentersItAndRestartsItsTime)
{
    Do("Request", "A");
    StepFixed(5);
    // The entering step counts as time 0, so five steps span four intervals: 4 x 0.02 = 0.08.
    EXPECT_NEAR(0.08f, Value("TimeInState"), 1e-4f);
    // Drops the log of the first stay, so the next check sees only the re-entry.
    TakeCalls();
    Do("Request", "A");
    StepFixed();
    EXPECT_EQ("A.Exit A.Enter A.Step ", TakeCalls());
    EXPECT_FLOAT_EQ(0.0f, Value("TimeInState"));
}

TEST_F(MotionMachine, ARequestMadeWhilePausedIsEnteredAtTheFirstStepAfterResume)
{
    Do("Request", "A");
    StepFixed();
    Call("MachineChecks", "Pause");
    Do("Request", "B");
    StepFixed(5);
    EXPECT_EQ("ProbeStateA", Current());
    Call("MachineChecks", "Resume");
    StepFixed();
    EXPECT_EQ("ProbeStateB", Current());
}

TEST_F(MotionMachine, TheTimeInStateDoesNotCountAThreeSecondPause)
{
    Do("Request", "A");
    StepFixed(10);
    float before = Value("TimeInState");
    Call("MachineChecks", "Pause");
    // 90 frames at 30 a second are the three seconds of the pause.
    StepFrames(90);
    Call("MachineChecks", "Resume");
    EXPECT_NEAR(before, Value("TimeInState"), 1e-4f);
    StepFixed();
    EXPECT_NEAR(before + 0.02f, Value("TimeInState"), 0.021f) << "the pause's last part of a step at most";
}

// A Resume with no Pause before it would add the whole game time to the
// state's start: it changes nothing.
TEST_F(MotionMachine, AResumeWithoutAPauseChangesNothing)
{
    Do("Request", "A");
    StepFixed(10);
    float clock = Value("Clock");
    float start = Value("StateStart");
    Call("MachineChecks", "Resume");
    // No step runs between the two readings, so exact equality is right here; even a tiny shift
    // would mean that Resume moved something.
    EXPECT_EQ(clock, Value("Clock"));
    EXPECT_EQ(start, Value("StateStart"));
    StepFixed();
    // Ten steps brought the time to 0.18, as the entering step is 0; the eleventh makes it 0.2.
    EXPECT_NEAR(0.2f, Value("TimeInState"), 1e-4f);
}

TEST_F(MotionMachine, JustPassedIsTrueInOneStepOfAStayIncludingTheEnteringStepForZero)
{
    // 0.05 lies between the steps at 0.04 and 0.06, so the limit is passed inside the stay and
    // never met exactly. B's limit of 0 is already reached when it is entered.
    SetLimit("A", 0.05f);
    SetLimit("B", 0.0f);
    Do("Request", "A");
    StepFixed(20);
    EXPECT_EQ(1, JustPassedCount("A"));
    Do("Request", "B");
    StepFixed();
    EXPECT_EQ(1, JustPassedCount("B")) << "the entering step";
    StepFixed(20);
    EXPECT_EQ(1, JustPassedCount("B"));
    Do("Request", "A");
    StepFixed(20);
    // A running total over both stays of A would read 2 here, so the count covers the new stay
    // alone.
    EXPECT_EQ(1, JustPassedCount("A")) << "once per stay";
}

class ActorBase : public GameTest
{
protected:
    void SetUp() override
    {
        GameTest::SetUp();
        Call("ActorChecks", "MakeActor");
    }

    static std::string Look() { return TextOf(Call("ActorChecks", "Look")); }
    static std::string Body() { return TextOf(Call("ActorChecks", "Body")); }

    static Vector3f Vector(const char* method)
    {
        // NaN fails every comparison made on the components, so a call that gave nothing cannot
        // pass as a real position or velocity.
        return Unboxed<Vector3f>(Call("ActorChecks", method), Vector3f(NAN, NAN, NAN));
    }
};

TEST_F(ActorBase, AMissingChildIsLoggedOnceWithThePrefixAndGivesNoRenderer)
{
    LogCapture log;
    EXPECT_TRUE(Unboxed<bool>(Call("ActorChecks", "FindsNoMissingPart"), false));
    EXPECT_EQ(1, log.Count("Character part not found: Missing Part"));
    // The total size is checked as well, so a second message with any other text would fail too.
    EXPECT_EQ(1u, log.Size());
}

// The first blink restores pose 3 and face 1 between 0.2 and 0.5 s later;
// a second Blink meanwhile starts nothing, so nothing changes the look once
// the first has ended.
TEST_F(ActorBase, ASecondBlinkWhileOneRunsStartsNothing)
{
    // The first three digits mark the pose shown and the last two the face: 10010 is pose 1 with
    // face 1, and the blink's 01001 is pose 2 with face 2.
    EXPECT_EQ("10010", Look());
    Call("ActorChecks", "Blink");
    EXPECT_EQ("01001", Look());
    // Five frames are 0.17 s, short of the earliest end at 0.2 s, so the second Blink surely falls
    // within the first.
    StepFrames(5);
    Call("ActorChecks", "Blink");
    int frames = 5;
    // The limit of 30 frames keeps a blink that never ends from hanging the test.
    while (Unboxed<bool>(Call("ActorChecks", "Blinking"), false) && frames < 30)
    {
        StepFrame();
        ++frames;
    }
    // 0.2 s is 6 frames and 0.5 s is 15; the upper bound leaves one frame more.
    EXPECT_GE(frames, 6);
    EXPECT_LE(frames, 16);
    EXPECT_EQ("00110", Look()) << "pose 3, face 1";
    // Pose 1 differs from the pose 3 that a blink restores, so a late second blink would show. The
    // 20 frames that follow outlast the longest blink.
    Call("ActorChecks", "ShowPose1");
    StepFrames(20);
    EXPECT_EQ("10010", Look()) << "no second blink came back";
}

TEST_F(ActorBase, JumpToSetsTheBallisticVelocityThatReachesTheTarget)
{
    Call("ActorChecks", "AddBody");
    Vector3f target(10.0f, 0.0f, 0.0f);
    float time = 1.0f;
    void* arguments[] = {&target, &time};
    Call("ActorChecks", "JumpTo", arguments);
    Vector3f velocity = Vector("Velocity");
    EXPECT_FLOAT_EQ(10.0f, velocity.x);
    // The target is as high as the start, so the upward speed is half of gravity times the time:
    // 9.81 x 1 / 2 = 4.905. Along x it is 10 units in 1 s.
    EXPECT_FLOAT_EQ(4.905f, velocity.y);
    StepFixed(50);
    Vector3f reached = Vector("Position");
    // The tolerance allows for stepped integration: with velocity updated before position, 50
    // steps fall 9.81 x 0.02 x 0.02 x 1275 = 5.003 instead of 4.905, about 0.1 too low.
    EXPECT_NEAR(10.0f, reached.x, 0.15f);
    EXPECT_NEAR(0.0f, reached.y, 0.15f);
}

TEST_F(ActorBase, PhysicsRestoredAFrameAfterItsRemovalKeepsItsSettingsAndHoldsThePlane)
{
    Call("ActorChecks", "AddBody");
    float mass = 2.0f, drag = 0.5f, angularDrag = 0.25f;
    bool gravity = false, freeze = true;
    void* settings[] = {&mass, &drag, &angularDrag, &gravity, &freeze};
    Call("ActorChecks", "SetBody", settings);
    Call("ActorChecks", "RemovePhysics");
    // The frame lets the removal take effect, which "none" confirms; without it the restore could
    // meet the old body and prove nothing about kept settings.
    StepFrame();
    EXPECT_EQ("none", Body());
    Call("ActorChecks", "RestorePhysics");
    EXPECT_EQ("2 0.5 0.25 False True joint", Body());
    auto* actor = dynamic_cast<GameObject*>(MonoObjectToObject(Call("ActorChecks", "ActorObject")));
    ASSERT_NE(nullptr, actor);
    EXPECT_EQ(1, actor->QueryComponent<Rigidbody>()->GetInterpolation()) << "interpolated";
    // The larger part of the push points along z, so the plane check means something: an
    // unconstrained body would drift out of it at once.
    Vector3f push(1.0f, 0.0f, 5.0f);
    void* arguments[] = {&push};
    Call("ActorChecks", "Push", arguments);
    StepFixed(100);
    Vector3f position = Vector("Position");
    EXPECT_NEAR(0.0f, position.z, 1e-3f) << "held in the x-y plane";
    EXPECT_GT(position.x, 1.0f) << "free along x";
}

// A time of 0 divides by zero: the physics layer refuses the non-finite
// velocity with a logged error and the body keeps its own.
TEST_F(ActorBase, JumpToInNoTimeLeavesTheVelocityAsItWas)
{
    Call("ActorChecks", "AddBody");
    Vector3f target(10.0f, 0.0f, 0.0f);
    float time = 0.0f;
    void* arguments[] = {&target, &time};
    // Capturing starts after AddBody, so the error counted below comes from JumpTo or the velocity
    // reading.
    LogCapture log;
    Call("ActorChecks", "JumpTo", arguments);
    Vector3f velocity = Vector("Velocity");
    // No step has run since the body was added, so gravity has not yet changed the velocity and
    // exact zero can be expected.
    EXPECT_EQ(0.0f, velocity.x);
    EXPECT_EQ(0.0f, velocity.y);
    EXPECT_GE(log.CountOfType(LogType_Error), 1);
}

class CharacterKinds : public GameTest
{
protected:
    static bool Shown(const char* part)
    {
        void* arguments[] = {CreateMonoString(part)};
        return Unboxed<bool>(Call("KindChecks", "Shown", arguments), false);
    }
};

TEST_F(CharacterKinds, KindFTurnsVariantOneIntoTwoWithALogLine)
{
    LogCapture log;
    int variant = 1;
    void* arguments[] = {&variant};
    Call("KindChecks", "MakeKindF", arguments);
    EXPECT_EQ(2, Unboxed<int>(Call("KindChecks", "Variant"), -1));
    EXPECT_EQ(1, log.Count("Kind F has no accessory group B"));
    EXPECT_TRUE(Shown("Accessory A1"));
    EXPECT_TRUE(Shown("Accessory A3"));
}

TEST_F(CharacterKinds, KindJHasNoThirdFaceAndShowsTheSecond)
{
    Call("KindChecks", "MakeKindJ");
    Call("KindChecks", "ShowFace3");
    EXPECT_TRUE(Shown("Face2"));
    EXPECT_FALSE(Shown("Face1"));
}

TEST_F(CharacterKinds, KindBStandsOnTheGroundAndMakesNoGestureBefore4Seconds)
{
    Call("KindChecks", "MakeKindB");
    StepFrame();
    // The time after the first frame is the baseline; a gesture shows as a change from it,
    // whatever the clock read at the start.
    float start = Unboxed<float>(Call("KindChecks", "LastGestureTime"), -1.0f);
    // The fallback has y = 1, so a failed call does not pass as standing on the ground.
    EXPECT_FLOAT_EQ(0.0f, Unboxed<Vector3f>(Call("KindChecks", "Position"), Vector3f(1, 1, 1)).y);
    StepFrames(119);
    EXPECT_EQ(start, Unboxed<float>(Call("KindChecks", "LastGestureTime"), -1.0f)) << "3.97 s";
    int frames = 0;
    // 3000 frames are 100 s, a bound that turns a missing gesture into a failure instead of an
    // endless loop.
    while (Unboxed<float>(Call("KindChecks", "LastGestureTime"), -1.0f) == start && frames < 3000)
    {
        StepFrame();
        ++frames;
    }
    EXPECT_LT(frames, 3000) << "a gesture comes once the 4 s have passed";
}

// Clip events reach the character object through the relay on its animated
// child; with no receiver there the message is dropped quietly.
TEST_F(CharacterKinds, TheRelayForwardsAClipEventsParameterToTheCharacter)
{
    for (bool withReceiver : {true, false})
    {
        LogCapture log;
        void* make[] = {&withReceiver};
        Call("RelayChecks", "Make", make);
        void* fire[] = {CreateMonoString("step")};
        Call("RelayChecks", "FireEvent", fire);
        EXPECT_EQ(withReceiver ? "Heard.step " : "", TakeCalls());
        EXPECT_EQ(0u, log.Size()) << (withReceiver ? "with" : "without") << " a receiver";
        // Removes this pass's objects, so the character with a receiver is gone before the pass
        // without one.
        Run("Check", "DestroyMade");
    }
}

// Kind B's start-up adds the relay to its animated child and ten events to
// the clips G, B, H, I and C; played through, each clip's events reach the
// receiver on the character.
TEST_F(CharacterKinds, KindBsTenClipEventsReachTheCharacterThroughTheRelay)
{
    // The callback is static and set for the whole test, because Start adds events to clips the
    // Animation already holds; it is cleared again at the end.
    AnimationClip::SetClipChangeCallback(&AnimationState::OnClipChanged);
    auto* animated = dynamic_cast<GameObject*>(
        MonoObjectToObject(Call("StandingFigureChecks", "MakeKindBWithAnimatedChild")));
    ASSERT_NE(nullptr, animated);
    std::string error;
    auto* animation = static_cast<Animation*>(AddComponent(*animated, ClassID(Animation), nullptr, &error));
    ASSERT_NE(nullptr, animation) << error;
    std::vector<std::string> names;
    std::istringstream lines(TextOf(Call("StandingFigureChecks", "EventClips")));
    for (std::string name; std::getline(lines, name);)
        names.push_back(name);
    std::vector<PPtr<AnimationClip>> clips;
    for (const std::string& name : names)
        clips.push_back(MakeSlideClip(m_Made, name.c_str()));
    animation->SetClips(clips);
    StepFrame(); // Start: the relay and the events
    TakeCalls();

    // The time runs on across all clips and never goes back; only its steps matter, not the
    // starting value.
    double now = 1000.0;
    for (const std::string& name : names)
    {
        ASSERT_TRUE(animation->Play(name, 0)) << name;
        // Ten updates of 0.1 s give each clip one second, and Stop then keeps it from mixing its
        // events with the next clip's.
        for (int tenth = 1; tenth <= 10; ++tenth)
            animation->UpdateAnimation(now += 0.1);
        animation->Stop(name);
    }
    // Five clips with two events each, in the order of EventClips, so a lost, doubled or swapped
    // event shows by its place.
    EXPECT_EQ("Heard.step Heard.step Heard.swing Heard.swing Heard.step Heard.step Heard.swing Heard.swing "
              "Heard.run Heard.run ",
              TakeCalls());
    AnimationClip::SetClipChangeCallback(nullptr);
}

} // namespace
