// The kit's concrete sprites in the embedded host: the static sprite, the
// animated sprite (on the pump's real-time clock, and batched on Mesa) and
// the state sprite with a still image (Scripts/StaticSpriteChecks.cs,
// AnimatedSpriteChecks.cs, StateSpriteVariantChecks.cs).

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Runtime/BaseClasses/WorldPlaying.h"
#include "Runtime/Filters/Deformation/SkinnedMeshFilter.h"
#include "Runtime/Scripting/ScriptingUtility.h"
#include "Runtime/Shaders/Material.h"
#include "Tests/Common/LogCapture.h"
#include "Tests/Managed/Kits/Host/SpriteMesaTest.h"

namespace
{

class StaticSprite : public UIKitTest
{
};
class AnimatedSprite : public UIKitTest
{
};
class StateSpriteVariant : public UIKitTest
{
};

TEST_F(StaticSprite, APixelRectangleBecomesItsUVRectangle)
{
    EXPECT_EQ("", Run("StaticSpriteChecks", "PixelRectangleToUVs"));
}

TEST_F(StaticSprite, AfterAnInsetResizingWidensOutwardAndMovingInsetsAgain)
{
    EXPECT_EQ("", Run("StaticSpriteChecks", "ResizeWidensAndMoveInsets"));
}

TEST_F(StaticSprite, NoStatesAndCopiesByClass)
{
    EXPECT_EQ("", Run("StaticSpriteChecks", "StatesAndCopies"));
}

TEST_F(StaticSprite, EditModeSeesAMovedImage)
{
    SetWorldPlaying(false);
    EXPECT_EQ("", Run("StaticSpriteChecks", "EditModeSeesTheImage"));
}

// The pump measures real time, which the time scale does not touch.
TEST_F(AnimatedSprite, AQuarterSecondAtTenFramesASecondShowsTwoFramesAndKeepsTheRest)
{
    ASSERT_EQ("", Run("AnimatedSpriteChecks", "SetUpTenFps"));
    Run("SpriteAnimChecks", "StopTime");
    StepFrame(0.25);
    EXPECT_EQ("", Run("AnimatedSpriteChecks", "TwoFramesAndTheRestKept"));
}

// The sprite that destroys itself told its handler once, before it went.
TEST_F(AnimatedSprite, EndActionsAndTheirCompletions)
{
    EXPECT_EQ("", Run("AnimatedSpriteChecks", "EndActions"));
    RunFrame();
    EXPECT_EQ("", Run("AnimatedSpriteChecks", "DestroyedSpriteIsGone"));
}

TEST_F(AnimatedSprite, AFrameRatePastTheMostIsOneErrorAndPlaysAtTheMost)
{
    LogCapture log;
    EXPECT_EQ("", Run("AnimatedSpriteChecks", "AHostileFrameRatePlaysAtTheMost"));
    EXPECT_EQ(1, log.Count("was given a frame rate of 8E+09; it plays at most 1000 frames a second"));
    EXPECT_EQ(3, log.CountOfType(LogType_Error)) << "the stored rate once, then each SetFramerate";
}

TEST_F(AnimatedSprite, ALoopingClipAfterALongRealTimeGapShowsTheFrameItWouldHaveReached)
{
    EXPECT_EQ("", Run("AnimatedSpriteChecks", "ALongGapPlaysOnFromWhereTheLoopWouldBe"));
}

TEST_F(AnimatedSprite, AOneFrameAnimationThatStaysIsDoneAtOnceAndAZeroRateIsRaised)
{
    EXPECT_EQ("", Run("AnimatedSpriteChecks", "OneFrameThatStaysAndAZeroRate"));
}

TEST_F(AnimatedSprite, NamesAndIndexesIncludingNegativeOnesLogAndChangeNothing)
{
    EXPECT_EQ("", Run("AnimatedSpriteChecks", "NamesAndIndexes"));
}

TEST_F(AnimatedSprite, RunSequenceKeepsARunningAnimationAndPlaySequenceRestarts)
{
    EXPECT_EQ("", Run("AnimatedSpriteChecks", "RunKeepsPlayRestarts"));
}

TEST_F(AnimatedSprite, ADestroyedSpritePlaysOnlyBackwards)
{
    EXPECT_EQ("", Run("AnimatedSpriteChecks", "ReversedPlaysOnADestroyedSprite"));
}

TEST_F(AnimatedSprite, CopiesCloneAndIndexTheAnimations)
{
    EXPECT_EQ("", Run("AnimatedSpriteChecks", "CopiesAndAddedSequences"));
}

class AnimatedSpriteMesa : public SpriteMesaTest
{
};

// Cells of 16 pixels at 8 fps, the clock stepping 1/8 s a frame: the batch
// shows cell k in frame k. The sprite woke before its manager, so its cells
// are measured when its entry brings the texture size.
TEST_F(AnimatedSpriteMesa, ABatchedSpriteOfPixelCellsShowsCellKInFrameK)
{
    Material* strip = dynamic_cast<Material*>(Load(5));
    ASSERT_NE(nullptr, strip);
    void* arguments[] = {ObjectToMonoObject(strip)};
    ASSERT_EQ("", Run("AnimatedSpriteChecks", "SetUpBatchedStrip", arguments));
    const std::vector<int> cells[] = {{255, 0, 0}, {0, 255, 0}, {0, 0, 255}, {255, 255, 255}};
    for (int frame = 0; frame < 6; ++frame)
    {
        if (frame == 0)
            RunFrame();
        else
            StepFrame(0.125);
        SkinnedMeshRenderer::UpdateSkinAndFinish();
        if (frame == 0)
        {
            Renderer* batch = DrawnRenderer("AnimatedSpriteChecks");
            ASSERT_NE(nullptr, batch);
            batch->RendererBecameVisible();
        }
        Draw("AnimatedSpriteChecks");
        ExpectColourNear(cells[frame % 4], Pixel(kSpriteMesaSize / 2), "frame " + std::to_string(frame));
    }
}

TEST_F(StateSpriteVariant, DefaultStatesOutsideTheListAreNull)
{
    EXPECT_EQ("", Run("StateSpriteVariantChecks", "DefaultStates"));
}

TEST_F(StateSpriteVariant, TheWholeStillFrameRecordIsShownAndCopied)
{
    EXPECT_EQ("", Run("StateSpriteVariantChecks", "StillFrameIsCopiedWhole"));
}

TEST_F(StateSpriteVariant, SourcesAreGatheredStateByStateWithTheStillImageLast)
{
    EXPECT_EQ("", Run("StateSpriteVariantChecks", "GathersSourcesStillImageLast"));
}

TEST_F(StateSpriteVariant, AutoPlayStartsTheDefaultStateAtStart)
{
    ASSERT_EQ("", Run("StateSpriteVariantChecks", "SetUpAutoPlay"));
    RunFrame();
    EXPECT_EQ("", Run("StateSpriteVariantChecks", "AutoPlayStarted"));
}

} // namespace
