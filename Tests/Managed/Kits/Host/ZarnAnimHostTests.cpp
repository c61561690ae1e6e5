// The kit's animation manager, kinds and transitions in the embedded host
// (Scripts/ZarnAnimChecks.cs, ZarnTransitionChecks.cs): passes run through
// the manager's StepRunning, or by frames of its own real-time coroutine.

#include <gtest/gtest.h>

#include <mono/metadata/object.h>

#include "Runtime/Animation/Animation.h"
#include "Runtime/Animation/AnimationClip.h"
#include "Runtime/Animation/AnimationState.h"
#include "Runtime/Audio/RegisterAudioClasses.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/MessageIdentifier.h"
#include "Runtime/Export/AudioBindings.h"
#include "Runtime/Input/TimeManager.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Runtime/Scripting/ScriptingUtility.h"
#include "Tests/Common/LogCapture.h"
#include "Tests/Managed/Kits/Host/UIKitHost.h"
#include "Tests/Runtime/Mono/ScriptingTestRuntime.h"

namespace
{

class KitAnimManager : public UIKitTest
{
protected:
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

float SubjectX()
{
    MonoObject* x = ScriptingTestRuntime::Get().InvokeTestMethod("ZarnAnimChecks", "SubjectX", nullptr);
    return x != nullptr ? *static_cast<float*>(mono_object_unbox(x)) : -1.0f;
}

int Running()
{
    MonoObject* count = ScriptingTestRuntime::Get().InvokeTestMethod("ZarnAnimChecks", "Running", nullptr);
    return count != nullptr ? *static_cast<int*>(mono_object_unbox(count)) : -1;
}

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

TEST_F(KitAnimManager, ALevelLoadDropsEveryAnimationWithoutCallbacks)
{
    ASSERT_EQ("", Run("ZarnAnimChecks", "StartTwoForALevelLoad"));
    LoadLevel();
    EXPECT_EQ("", Run("ZarnAnimChecks", "TheLevelLoadDroppedThemSilently"));
}

// The pump's coroutine steps on real time, whatever the time scale, and a
// completion that throws costs its own animation only: one error, and the
// others are stepped in every later frame.
TEST_F(KitAnimManager, TheRealTimePumpOutlivesAThrowingCompletion)
{
    LogCapture log;
    ASSERT_EQ("", Run("ZarnAnimChecks", "StartAThrowingCompletionBetweenTwo"));
    m_Time->SetTimeScale(0.0f);
    StepFrame(0.25);
    EXPECT_FLOAT_EQ(2.5f, SubjectX());
    EXPECT_EQ(1, log.CountOfType(LogType_Error));
    EXPECT_TRUE(log.Contains("broken")) << (log.Size() > 0 ? log.Entries()[0].message : "");
    EXPECT_EQ(2, Running());
    StepFrame(0.25);
    EXPECT_FLOAT_EQ(5.0f, SubjectX()) << "the pump still runs";
    EXPECT_EQ(1, log.CountOfType(LogType_Error));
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

TEST_F(KitAnimKinds, TextColorReachesTheSpriteText)
{
    EXPECT_EQ("", Run("ZarnAnimChecks", "TextColorReachesTheText"));
}

TEST_F(KitAnimKinds, AudioVolumeReachesTheSource)
{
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
    const KeyframeTpl<Vector3f> keys[2] = {KeyframeTpl<Vector3f>(0.0f, Vector3f(0.0f, 0.0f, 0.0f)),
                                           KeyframeTpl<Vector3f>(1.0f, Vector3f(1.0f, 0.0f, 0.0f))};
    position.curve.SetKeys(keys, 2);
    clip->GetPositionCurves().push_back(position);
    clip->SetWrapMode(kWrapModeOnce);
    clip->ClipWasModified();
    animation->SetClips({PPtr<AnimationClip>(clip)});
    void* arguments[] = {ObjectToMonoObject(owner)};
    ASSERT_EQ("", Run("ZarnAnimChecks", "StartBlend", arguments));
    animation->UpdateAnimation(5.0);
    animation->UpdateAnimation(10.0);
    EXPECT_EQ("", Run("ZarnAnimChecks", "TheBlendEndedWithItsClip"));
}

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
    ASSERT_EQ("", Run("ZarnTransitionChecks", "StartBeforeALevelLoad"));
    LoadLevel();
    EXPECT_EQ("", Run("ZarnTransitionChecks", "AStaleNodeLeavesTheNewOwnersAnimationAlone"));
}

} // namespace
