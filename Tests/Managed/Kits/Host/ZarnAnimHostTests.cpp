// The kit's animation manager, kinds, transitions and parameter panel in the
// embedded host (Scripts/ZarnAnimChecks.cs, ZarnTransitionChecks.cs,
// ZarnPanelChecks.cs): passes run through the manager's StepRunning, or by
// frames of its own real-time coroutine; the panel is drawn by a script's
// OnGUI through the GUI manager.

#include <gtest/gtest.h>

#include <mono/metadata/appdomain.h>
#include <mono/metadata/object.h>

#include "Runtime/Animation/Animation.h"
#include "Runtime/Animation/AnimationClip.h"
#include "Runtime/Animation/AnimationState.h"
#include "Runtime/Audio/RegisterAudioClasses.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/MessageIdentifier.h"
#include "Runtime/Export/AudioBindings.h"
#include "Runtime/Input/TimeManager.h"
#include "Runtime/Misc/GUIManager.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Runtime/Misc/InputEvent.h"
#include "Runtime/Scripting/ScriptingUtility.h"
#include "Tests/Common/LogCapture.h"
#include "Tests/Managed/Kits/Host/UIKitHost.h"
#include "Tests/Runtime/Mono/ScriptingTestRuntime.h"

namespace
{

class KitAnimManager : public UIKitTest
{
protected:
    // Only the message is sent, with 1 as the level index. No scene is loaded and no object
    // destroyed, so what the tests see afterwards comes from the scripts' answer to the message.
    static void LoadLevel()
    {
        MessageData level(1, kMessageDataInt);
        SendMessageToEveryActiveGameObject(kOnLevelWasLoaded, level);
    }
};
class KitAnimKinds : public UIKitTest
{
};
using KitTransition = KitAnimManager;

// The script answers a boxed float, unboxed here. A null answer becomes -1, which none of the
// expected positions equals, so it shows up as a failed comparison.
float SubjectX()
{
    MonoObject* x = ScriptingTestRuntime::Get().InvokeTestMethod("ZarnAnimChecks", "SubjectX", nullptr);
    return x != nullptr ? *static_cast<float*>(mono_object_unbox(x)) : -1.0f;
}

// Works as SubjectX does, with -1 standing for a null answer, since a real count cannot be
// negative.
int Running()
{
    MonoObject* count = ScriptingTestRuntime::Get().InvokeTestMethod("ZarnAnimChecks", "Running", nullptr);
    return count != nullptr ? *static_cast<int*>(mono_object_unbox(count)) : -1;
}

// As in the tests below, the script method does the work and answers its failures as text.
// Comparing with the empty string prints those failures in the gtest report.
TEST_F(KitAnimManager, AFinishedObjectIsItsKindsNextGetAnimation)
{
    EXPECT_EQ("", Run("ZarnAnimChecks", "AFinishedObjectIsItsKindsNextOne"));
}

TEST_F(KitAnimManager, WhenTheHeadFinishesTheNextIsStillSteppedInThatPass)
{
    EXPECT_EQ("", Run("ZarnAnimChecks", "WhenTheHeadFinishesTheRestStepInTheSamePass"));
}

TEST_F(KitAnimManager, StopAnimsStopsInPlaceOrAtTheEndWithOneCallbackEach)
{
    EXPECT_EQ("", Run("ZarnAnimChecks", "StoppingBySubjectWithAndWithoutTheEnd"));
}

TEST_F(KitAnimManager, AnAnimationRestartedOnAnotherSubjectStopsWithThatSubject)
{
    EXPECT_EQ("", Run("ZarnAnimChecks", "ARestartOnAnotherSubjectStopsWithThatSubject"));
}

TEST_F(KitAnimManager, ALevelLoadDropsEveryAnimationWithoutCallbacks)
{
    // The start must succeed before the message is worth sending, hence ASSERT here and EXPECT for
    // the final check.
    ASSERT_EQ("", Run("ZarnAnimChecks", "StartTwoForALevelLoad"));
    LoadLevel();
    EXPECT_EQ("", Run("ZarnAnimChecks", "TheLevelLoadDroppedThemSilently"));
}

// The pump's coroutine steps on real time, whatever the time scale, and a
// completion that throws costs its own animation only: one error, and the
// others are stepped in every later frame.
TEST_F(KitAnimManager, TheRealTimePumpOutlivesAThrowingCompletion)
{
    // The capture starts before the animations do, so the count of one error covers the start as
    // well as both frames.
    LogCapture log;
    ASSERT_EQ("", Run("ZarnAnimChecks", "StartAThrowingCompletionBetweenTwo"));
    // With the time scale at 0, scaled time stands still, so movement in the next frames can only
    // come from real time. The subject gains 2.5 in each frame of 0.25 s, a rate of 10 units a
    // second: 2.5 after the first and 5 after the second.
    m_Time->SetTimeScale(0.0f);
    StepFrame(0.25);
    EXPECT_FLOAT_EQ(2.5f, SubjectX());
    EXPECT_EQ(1, log.CountOfType(LogType_Error));
    EXPECT_TRUE(log.Contains("broken")) << (log.Size() > 0 ? log.Entries()[0].message : "");
    // The animation whose completion threw is no longer counted, while its two neighbours still
    // are.
    EXPECT_EQ(2, Running());
    StepFrame(0.25);
    EXPECT_FLOAT_EQ(5.0f, SubjectX()) << "the pump still runs";
    // Still one error in total: the failed completion was not called again in the second frame.
    EXPECT_EQ(1, log.CountOfType(LogType_Error));
}

// The benchmark's scene at a tenth of its size.
TEST_F(KitAnimManager, PassesOverBatchedTintsAllocateNothing)
{
    int count = 100;
    // Mono takes value-type arguments as pointers to the values, so the array holds the address of
    // count. Both bench calls below share it.
    void* arguments[] = {&count};
    ASSERT_EQ("", Run("ZarnAnimBench", "SetUp", arguments));
    // One frame passes between creating the scene and starting its animations, and the allocation
    // check comes only after both.
    RunFrame();
    ASSERT_EQ("", Run("ZarnAnimBench", "BatchedAndTinting", arguments));
    EXPECT_EQ("", Run("ZarnAnimBench", "PassesAllocateNothingAndTint"));
}

TEST_F(KitAnimKinds, APositionByLoopGainsAUnitPerRepetitionUnlessItRestarts)
{
    EXPECT_EQ("", Run("ZarnAnimChecks", "APositionByLoopGainsAUnitPerRepetitionOrRepeatsIt"));
}

TEST_F(KitAnimKinds, AScaleByTargetIsAFactor)
{
    EXPECT_EQ("", Run("ZarnAnimChecks", "AScaleByIsAFactor"));
}

TEST_F(KitAnimKinds, ANewSpriteColorReplacesTheRunningOneWhereItIsOrAtItsEnd)
{
    EXPECT_EQ("", Run("ZarnAnimChecks", "ANewSpriteColorReplacesTheRunningOne"));
}

TEST_F(KitAnimKinds, ASeededCrashDrawsItsNegativeAmountsAndKeepsTheRest)
{
    EXPECT_EQ("", Run("ZarnAnimChecks", "ACrashDrawsItsNegativeAmounts"));
}

TEST_F(KitAnimKinds, FromToShowsItsStartAtOnceUnlessDelayed)
{
    EXPECT_EQ("", Run("ZarnAnimChecks", "FromToShowsItsStartAtOnceUnlessDelayed"));
}

// A blend without an Animation component once kept its object out of the pool.
TEST_F(KitAnimKinds, AMissingComponentFailsTheStartAndRecyclesTheObject)
{
    EXPECT_EQ("", Run("ZarnAnimChecks", "AMissingComponentFailsAndIsRecycled"));
}

TEST_F(KitAnimKinds, TextColorReachesTheSpriteTextAndEndsWithIt)
{
    EXPECT_EQ("", Run("ZarnAnimChecks", "TextColorReachesTheText"));
}

TEST_F(KitAnimKinds, AudioVolumeReachesTheSource)
{
    // The audio call table is installed just for this test and cleared at its end, since the
    // shared environment installs only the camera's.
    SetScriptAudioCalls(&GetAudioScriptCallTable());
    GameObject* owner = MakeGameObject("Speaker");
    ASSERT_NE(nullptr, AddComponentAndLogFailure(*owner, ClassID(AudioSource)));
    void* arguments[] = {ObjectToMonoObject(owner)};
    EXPECT_EQ("", Run("ZarnAnimChecks", "StartAudioVolume", arguments));
    SetScriptAudioCalls(nullptr);
}

// A one-second clip played once: the blend of weight 0 and fade 0 plays it
// and ends when it stops.
TEST_F(KitAnimKinds, ABlendOfWeightAndFadeZeroPlaysAndEndsWithTheClip)
{
    GameObject* owner = MakeGameObject("Dancer");
    auto* animation = static_cast<Animation*>(AddComponentAndLogFailure(*owner, ClassID(Animation)));
    ASSERT_NE(nullptr, animation);
    AnimationClip* clip = m_Made.Produce<AnimationClip>();
    clip->SetName("Slide");
    clip->AwakeFromLoad(kAwakeFromCreate);
    AnimationClip::Vector3Curve position;
    // The x position runs from 0 to 1 over one second, which gives the clip its length.
    const KeyframeTpl<Vector3f> keys[2] = {KeyframeTpl<Vector3f>(0.0f, Vector3f(0.0f, 0.0f, 0.0f)),
                                           KeyframeTpl<Vector3f>(1.0f, Vector3f(1.0f, 0.0f, 0.0f))};
    position.curve.SetKeys(keys, 2);
    clip->GetPositionCurves().push_back(position);
    // Playing once lets the clip stop by itself. A looping clip would keep playing, and the blend
    // waits for that stop to end.
    clip->SetWrapMode(kWrapModeOnce);
    clip->ClipWasModified();
    animation->SetClips({PPtr<AnimationClip>(clip)});
    void* arguments[] = {ObjectToMonoObject(owner)};
    ASSERT_EQ("", Run("ZarnAnimChecks", "StartBlend", arguments));
    // The second update lies 5 seconds after the first, well beyond the clip's single second, so
    // the clip is over when the script checks the blend.
    animation->UpdateAnimation(5.0);
    animation->UpdateAnimation(10.0);
    EXPECT_EQ("", Run("ZarnAnimChecks", "TheBlendEndedWithItsClip"));
}

// KitTransition is an alias of KitAnimManager, so these tests have their own suite name but the
// same fixture, including LoadLevel.
TEST_F(KitTransition, AllEndlessElementsEndOnlyWhenStopped)
{
    EXPECT_EQ("", Run("ZarnTransitionChecks", "EndlessElementsEndOnlyWhenStopped"));
}

TEST_F(KitTransition, StartingARunningTransitionEndsTheCutRunOnceAndRestarts)
{
    EXPECT_EQ("", Run("ZarnTransitionChecks", "ARestartEndsTheCutRunOnce"));
}

TEST_F(KitTransition, TwoFiniteElementsEndItOnceAtTheLonger)
{
    EXPECT_EQ("", Run("ZarnTransitionChecks", "TwoFiniteElementsEndOnceAtTheLonger"));
}

TEST_F(KitTransition, ColourElementsRunOnEveryExtraSubject)
{
    EXPECT_EQ("", Run("ZarnTransitionChecks", "ColourKindsRunOnEveryExtraSubject"));
}

TEST_F(KitTransition, WithoutSubjectsNothingStartsAndWithNothingStartedItEndsAtOnce)
{
    EXPECT_EQ("", Run("ZarnTransitionChecks", "WithoutSubjectsNothingStartsAndWithoutComponentsItEndsAtOnce"));
}

TEST_F(KitTransition, CopyToOthersSkipsCustomizedUnlessForcedAndCloneToCopies)
{
    EXPECT_EQ("", Run("ZarnTransitionChecks", "CopiesBetweenTransitionsAndLists"));
}

TEST_F(KitTransition, AfterALevelLoadAStaleNodeLeavesTheNewOwnersAnimationAlone)
{
    // Three stages: the script starts a transition, the level message drops the running
    // animations, and the last check then looks at what the transition's old node does to an
    // animation that has a new owner.
    ASSERT_EQ("", Run("ZarnTransitionChecks", "StartBeforeALevelLoad"));
    LoadLevel();
    EXPECT_EQ("", Run("ZarnTransitionChecks", "AStaleNodeLeavesTheNewOwnersAnimationAlone"));
}

} // namespace

// ---- The parameter panel, drawn by a script's OnGUI with a recording field drawer ----------

namespace
{

// A test picks a kind and values with Show, lets Repaint run the script's OnGUI, and reads back
// what was drawn with Drawn or Place. Nothing is recorded for a new Show until a Repaint follows
// it.
class KitParamPanel : public UIKitTest
{
protected:
    void SetUp() override
    {
        // The base SetUp comes first because it brings up the script runtime that the panel's host
        // script is made and added in.
        UIKitTest::SetUp();
        MakeScript("ZarnPanelHost");
        AddScript("ZarnPanelHost");
    }
    void TearDown() override
    {
        // The panel is hidden while its script can still be called; the base TearDown then
        // destroys what the scripts made.
        Run("ZarnPanelChecks", "Hide");
        UIKitTest::TearDown();
    }

    static std::string Show(int kind, float duration, int mode = 1, bool isInline = false)
    {
        // The array points at this function's own parameters, which stay alive until Run returns.
        // Their order has to match the script method's parameters.
        void* arguments[] = {&kind, &duration, &mode, &isInline};
        return Run("ZarnPanelChecks", "Show", arguments);
    }
    static void Repaint() { GetGUIManager().Repaint(); }
    // The text starts with two flags, whether the transition is customized and whether the GUI's
    // changed flag is set, then a bar and the drawn fields in order as type:label.
    static std::string Drawn() { return Run("ZarnPanelChecks", "Drawn"); }
    static std::string Vec() { return Run("ZarnPanelChecks", "Vec"); }

    // These numbers are handed to the script as the kind or the mode. kAnimationBlend and kBy are
    // both 0 without clashing, because they go into different arguments of Show.
    static const int kPosition = 4;
    static const int kPositionCrash = 5;
    static const int kAnimationBlend = 0;
    static const int kBy = 0;
    static const int kTo = 1;
};

} // namespace

namespace
{

// A click somewhere: mouse down and up at the same point.
void Click(float x, float y)
{
    // Each event is processed before the next is queued, so the mouse up meets the GUI state that
    // the mouse down left.
    for (int type : {InputEvent::kMouseDown, InputEvent::kMouseUp})
    {
        InputEvent event;
        event.type = type;
        event.mousePosition = Vector2f(x, y);
        GetGUIManager().QueueEvent(event);
        GetGUIManager().ProcessQueuedEvents();
    }
}

// x, y, width and height of the recorded field of that label; empty when not drawn.
std::vector<float> Place(const char* label)
{
    void* arguments[] = {mono_string_new(mono_domain_get(), label)};
    MonoArray* place = reinterpret_cast<MonoArray*>(
        ScriptingTestRuntime::Get().InvokeTestMethod("ZarnPanelChecks", "Place", arguments));
    std::vector<float> values;
    // A null array skips the loop, so a label that was not drawn gives an empty vector. Callers
    // check for a size of 4 before they index it.
    for (uintptr_t i = 0; place != nullptr && i < mono_array_length(place); ++i)
        values.push_back(mono_array_get(place, float, i));
    return values;
}

// Clicks along the row right of the field, every 3 pixels; the loop flags
// that flipped on the way (toggles there).
std::string TogglesRightOf(const char* label)
{
    // The field's place is read once, before the clicks, so a Repaint must have recorded it. A
    // missing field gives a message in place of flags, which makes the caller's comparison fail
    // with the reason.
    std::vector<float> field = Place(label);
    if (field.size() != 4)
        return std::string("no field ") + label;
    std::string flipped;
    std::string flags = ScriptingTestRuntime::Get().TestMethodText("ZarnPanelChecks", "Flags", nullptr);
    // Starts 1 pixel past the field's right edge and stops short of 600, which makes 200 clicks at
    // half the field's height.
    for (float x = field[0] + field[2] + 1.0f; x < field[0] + field[2] + 600.0f; x += 3.0f)
    {
        Click(x, field[1] + field[3] / 2);
        std::string now = ScriptingTestRuntime::Get().TestMethodText("ZarnPanelChecks", "Flags", nullptr);
        for (char flag : std::string("dpr"))
        {
            // A flag has flipped when it is present in just one of the two texts. Each letter is
            // added once, in the order found: a toggle wide enough for two clicks goes from off to
            // on to off, yet gives a single "d".
            if ((flags.find(flag) == std::string::npos) != (now.find(flag) == std::string::npos) &&
                flipped.find(flag) == std::string::npos)
                flipped += flag;
        }
        // The next click is compared with this one's result, not with the start, so a toggle that
        // flips back is still noticed.
        flags = now;
    }
    return flipped;
}

// The transform row lies below the vector field: clicks down from its left
// edge until the copy button takes the object's position.
TEST_F(KitParamPanel, PositionToCopiesTheLocalPositionAndMarksTheTransitionCustomized)
{
    ASSERT_EQ("", Show(kPosition, 1.0f, kTo));
    Repaint();
    EXPECT_EQ("False False | Float:Delay Float:Duration Enum:Easing Enum:Mode Vector:Value", Drawn());
    std::vector<float> field = Place("Value");
    ASSERT_EQ(4u, field.size());
    // Starts at the field's lower edge and moves down 2 pixels a click, up to 200 pixels below its
    // top. It stops at the first click that brings in the object's position, so nothing further
    // down is clicked after that.
    for (float y = field[1] + field[3]; y < field[1] + 200.0f && Vec() != "(1, 2, 3)"; y += 2.0f)
        Click(field[0] + 4.0f, y);
    EXPECT_EQ("(1, 2, 3)", Vec());
    // The copy happened during a click, so a new pass is drawn to record the flags. The customized
    // flag has stayed, while the changed flag is clear because this pass edited nothing.
    Repaint();
    EXPECT_EQ("True False", Drawn().substr(0, 10)) << "customized; no change in this pass";
}

TEST_F(KitParamPanel, TogglesFollowTheDurationAndTheKind)
{
    // firstRow lists the flags expected to flip beside Duration, secondRow those beside Mode. With
    // a duration of 1 no toggles are expected; with -1 a position offers "dp" and "r", a crash
    // only "d".
    struct Case
    {
        int kind;
        float duration;
        const char* firstRow;
        const char* secondRow;
    } const kCases[] = {
        {kPosition, 1.0f, "", ""},
        {kPosition, -1.0f, "dp", "r"},
        {kPositionCrash, 1.0f, "", ""},
        {kPositionCrash, -1.0f, "d", ""},
    };
    for (const Case& c : kCases)
    {
        ASSERT_EQ("", Show(c.kind, c.duration, kBy));
        Repaint();
        // This scan leaves flags flipped, but the scan of the Mode row reads the current flags as
        // its own start, so they do not count there.
        EXPECT_EQ(c.firstRow, TogglesRightOf("Duration")) << "kind " << c.kind << ", duration " << c.duration;
        // The second row is checked for the position kind only; the crash cases' secondRow is not
        // read.
        if (c.kind == kPosition)
        {
            EXPECT_EQ(c.secondRow, TogglesRightOf("Mode")) << "duration " << c.duration;
        }
    }
}

TEST_F(KitParamPanel, ABlendWeightTypedAsOneAndAHalfIsStoredAsOne)
{
    ASSERT_EQ("", Show(kAnimationBlend, 1.0f));
    // The recording drawer is told to answer 1.5 for the field labelled Weight, and the next
    // Repaint delivers it as if typed. The panel stores 1, and both flags read True because this
    // pass made an edit.
    float typed = 1.5f;
    void* arguments[] = {mono_string_new(mono_domain_get(), "Weight"), &typed};
    Run("ZarnPanelChecks", "Answer", arguments);
    Repaint();
    EXPECT_EQ("True True | Float:Delay Float:Duration Text:Clip Float:Weight", Drawn());
    MonoObject* weight = ScriptingTestRuntime::Get().InvokeTestMethod("ZarnPanelChecks", "Weight", nullptr);
    // Unboxing needs an object, so a null answer ends the test here.
    ASSERT_NE(nullptr, weight);
    EXPECT_FLOAT_EQ(1.0f, *static_cast<float*>(mono_object_unbox(weight)));
}

// Nothing edited: the transition stays as it was, and so does the GUI's
// changed flag, set or not.
TEST_F(KitParamPanel, AnUnchangedPanelLeavesBothFlags)
{
    ASSERT_EQ("", Show(kPosition, 1.0f, kTo));
    Repaint();
    // The compared prefix is as long as the expected text: 11 characters for "False False", 10 for
    // "False True" below.
    EXPECT_EQ("False False", Drawn().substr(0, 11));
    // The second pass begins with the changed flag already set. It must still be set afterwards,
    // and the transition must still not be customized, which shows that the panel does not take an
    // earlier control's change for its own.
    bool changed = true;
    void* arguments[] = {&changed};
    Run("ZarnPanelChecks", "ChangedBefore", arguments);
    Repaint();
    EXPECT_EQ("False True", Drawn().substr(0, 10));
}

} // namespace
