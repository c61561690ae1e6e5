// Frame animation in the embedded host: the pump on the manual real-time
// clock, state sprites and multi-sprite sequences, each test script
// answering its failures (Scripts/SpriteAnimChecks.cs, SuperSpriteChecks.cs).

#include <gtest/gtest.h>

#include "Runtime/BaseClasses/WorldPlaying.h"
#include "Tests/Common/LogCapture.h"
#include "Tests/Managed/Kits/Host/UIKitHost.h"

namespace
{

// The fixtures add nothing to UIKitTest. They sort the tests into three suites, so pump, state
// sprite and sequence tests can be filtered and reported apart.
class SpriteAnimPump : public UIKitTest
{
};
class StateSprite : public UIKitTest
{
};
class SuperSprite : public UIKitTest
{
};

// The pass reads real time, which the time scale does not touch.
TEST_F(SpriteAnimPump, AQuarterSecondPassMovesThreeFramesAndKeepsTheRest)
{
    // A script method answers an empty string when all held, else its failures as text. Set-up is
    // asserted, since the later checks mean nothing without the clip.
    ASSERT_EQ("", Run("SpriteAnimChecks", "SetUpLongClip"));
    Run("SpriteAnimChecks", "StopTime");
    // Time is stopped before this step, so a pump that read scaled time would move no frame here
    // and the next check would fail.
    StepFrame(0.25);
    EXPECT_EQ("", Run("SpriteAnimChecks", "AQuarterSecondMovedThreeFrames"));
}

TEST_F(SpriteAnimPump, AGapPastAFinitePlayEndsItInAFewLoops)
{
    // The host steps no frame in this test, so whatever time has to pass is supplied within the
    // script call.
    EXPECT_EQ("", Run("SpriteAnimChecks", "AGapPastAFinitePlayEndsIt"));
}

TEST_F(SpriteAnimPump, ANegativeStepAddsNothing)
{
    EXPECT_EQ("", Run("SpriteAnimChecks", "NegativeStepsAddNothing"));
}

TEST_F(SpriteAnimPump, TheLastJoinedGoesFirstAndALeaverKeepsTheWalkWhole)
{
    EXPECT_EQ("", Run("SpriteAnimChecks", "JoinOrderAndALeaverMidWalk"));
}

// A handler that throws would have ended the pump's coroutine and frozen
// every sprite; the failing sprite alone leaves, with one error.
TEST_F(SpriteAnimPump, AThrowingHandlerStopsOnlyItsSprite)
{
    // The capture starts before the set-up, so an error logged while the sprites are being made
    // would count against the single one allowed.
    LogCapture log;
    ASSERT_EQ("", Run("SpriteAnimChecks", "SetUpThrowingHandler"));
    for (int frame = 0; frame < 2; ++frame)
    {
        StepFrame(0.07);
    }
    EXPECT_EQ(1, log.CountOfType(LogType_Error));
    // The first entry is printed only if the log holds one, as indexing an empty log would hide
    // the real failure.
    EXPECT_TRUE(log.Contains("\"Broken\"")) << (log.Size() > 0 ? log.Entries()[0].message : "");
    EXPECT_EQ("", Run("SpriteAnimChecks", "TheThrowerLeftAndTheOtherAnimates"));
    EXPECT_EQ("2", Run("SpriteAnimChecks", "FrameShown"));
    // The surviving sprite showed 2 after two steps of 0.07 and must show 3 after this one. A pump
    // that had died would leave it at 2.
    StepFrame(0.07);
    EXPECT_EQ("3", Run("SpriteAnimChecks", "FrameShown")) << "the pump still runs the next frame";
    // The count runs from the start of the capture, so still 1 here means the third step logged no
    // further error.
    EXPECT_EQ(1, log.CountOfType(LogType_Error));
}

TEST_F(SpriteAnimPump, JoiningOutsidePlayModeDoesNothing)
{
    ASSERT_EQ("", Run("SpriteAnimChecks", "SetUpIdle"));
    // Play mode ends only after the set-up, so the set-up runs as in play and the join alone meets
    // the changed state.
    SetWorldPlaying(false);
    EXPECT_EQ("", Run("SpriteAnimChecks", "JoinPumpOutsidePlayMode"));
}

TEST_F(SpriteAnimPump, HidingPausesAndDisablingOrDestroyingLeavesTheWalk)
{
    EXPECT_EQ("", Run("SpriteAnimChecks", "HideDisableAndDestroy"));
}

// A hundred batched sprites, started by one frame.
TEST_F(SpriteAnimPump, PassesOverBatchedSpritesAllocateNothing)
{
    int count = 100;
    // The array holds the address of count, not its value, so count must outlive both calls that
    // take it.
    void* arguments[] = {&count};
    ASSERT_EQ("", Run("SpriteAnimBench", "SetUp", arguments));
    RunFrame();
    // Asserted before measuring, because sprites that were not playing would pass the allocation
    // check without proving anything.
    ASSERT_EQ("", Run("SpriteAnimBench", "BatchedAndPlaying", arguments));
    EXPECT_EQ("", Run("SpriteAnimBench", "SixtyPassesAllocateNothing"));
}

TEST_F(StateSprite, BadIndexesAndNamesLogAndTheClipPlaysOn)
{
    // No LogCapture is made here, so a missing or extra message can fail the test only through the
    // script's answer.
    EXPECT_EQ("", Run("SpriteAnimChecks", "IndexAndNameErrors"));
}

TEST_F(StateSprite, StateNamesFollowScriptEditsAndTheFirstOfANameWins)
{
    EXPECT_EQ("", Run("SpriteAnimChecks", "StateNamesFollowEditsAndTheFirstWins"));
}

TEST_F(StateSprite, AOneFrameStateThatStaysIsDoneAtOnceOutsideThePump)
{
    EXPECT_EQ("", Run("SpriteAnimChecks", "AOneFrameStateThatStays"));
}

TEST_F(StateSprite, StartFramesAndJumpsShowAtOnce)
{
    EXPECT_EQ("", Run("SpriteAnimChecks", "StartFrames"));
}

TEST_F(StateSprite, EnsurePlayingKeepsARunningClipAndRestartsAPausedOne)
{
    EXPECT_EQ("", Run("SpriteAnimChecks", "EnsurePlaying"));
}

TEST_F(StateSprite, CopiesCloneStartedClipsAndBuildUnstartedOnesFromTheSourcesStates)
{
    EXPECT_EQ("", Run("SpriteAnimChecks", "Copies"));
}

// The object of a sprite that destroys itself goes at the end of the frame.
TEST_F(StateSprite, EndActionsTellTheHandlerOnce)
{
    EXPECT_EQ("", Run("SpriteAnimChecks", "EndActions"));
    // The frame has to end between the two calls, as a destroyed object is still there until then.
    RunFrame();
    EXPECT_EQ("", Run("SpriteAnimChecks", "DestroyedSpritesAreGone"));
}

TEST_F(SuperSprite, ABouncingSequenceOfThreeGoesThereAndBack)
{
    EXPECT_EQ("", Run("SuperSpriteChecks", "BouncingOverThreeElements"));
}

TEST_F(SuperSprite, OneElementWithALoopPlaysTwice)
{
    EXPECT_EQ("", Run("SuperSpriteChecks", "OneElementPlaysTwice"));
}

TEST_F(SuperSprite, AnEndlessSequenceNeverCallsBack)
{
    EXPECT_EQ("", Run("SuperSpriteChecks", "AnEndlessSequenceNeverEnds"));
}

TEST_F(SuperSprite, PlayingOutsideTheListDoesNothingSilently)
{
    EXPECT_EQ("", Run("SuperSpriteChecks", "PlayOutsideTheListDoesNothing"));
}

TEST_F(SuperSprite, CallerErrorsLogOnceAndPlayNothing)
{
    EXPECT_EQ("", Run("SuperSpriteChecks", "CallerErrorsLogOnceAndPlayNothing"));
}

TEST_F(SuperSprite, HidingPausesAndShowingResumes)
{
    EXPECT_EQ("", Run("SuperSpriteChecks", "HideAndShowPauseAndResume"));
}

TEST_F(SuperSprite, DestroyAtTheEndTakesTheElementsOfEverySequence)
{
    ASSERT_EQ("", Run("SuperSpriteChecks", "SetUpDestroyAtEnd"));
    // One frame lets the sequence and its elements start and end, and carries out the destruction
    // that the last check looks for.
    RunFrame();
    EXPECT_EQ("", Run("SuperSpriteChecks", "EverythingDestroyed"));
}

TEST_F(SuperSprite, ActivationStandsInForHidingWithOrWithoutChildren)
{
    EXPECT_EQ("", Run("SuperSpriteChecks", "ActivationInsteadOfHiding"));
}

} // namespace
