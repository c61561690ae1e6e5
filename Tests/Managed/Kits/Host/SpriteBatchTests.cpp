// The sprite batch manager in the embedded host: its slots, queue, draw
// order, uploads and refusals (Scripts/SpriteBatchManagerChecks.cs), and a
// batch of a hundred sprites drawn on Mesa through its skinned renderer
// (Scripts/SpriteBatchRenderChecks.cs).

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Runtime/Filters/Deformation/SkinnedMeshFilter.h"
#include "Runtime/Scripting/ScriptingUtility.h"
#include "Runtime/Shaders/Material.h"
#include "Tests/Common/LogCapture.h"
#include "Tests/Managed/Kits/Host/SpriteMesaTest.h"

namespace
{

// The strip's cells (red, green, blue, white) and the cleared frame.
const std::vector<int> kBatchCells[4] = {{255, 0, 0}, {0, 255, 0}, {0, 0, 255}, {255, 255, 255}};
const std::vector<int> kBatchClear = {0, 0, 0};

class SpriteBatchManager : public UIKitTest
{
};

TEST_F(SpriteBatchManager, SlotsGrowFromTheTopAndAFreedSlotIsTakenNext)
{
    EXPECT_EQ("", Run("SpriteBatchManagerChecks", "SlotsGrowAndAreReused"));
}

TEST_F(SpriteBatchManager, AStoredGrowByPastWhatAMeshHoldsIsOneErrorAndGrowsByTen)
{
    LogCapture log;
    EXPECT_EQ("", Run("SpriteBatchManagerChecks", "AHostileGrowByGrowsByTheInitialTen"));
    EXPECT_EQ(1, log.Count("has a growBy of 1000000, more than the 16383 sprites one mesh holds"));
    EXPECT_EQ(1, log.CountOfType(LogType_Error));
}

TEST_F(SpriteBatchManager, EarlyAddsGiveNullAndJoinAtStartUpInQueueOrder)
{
    EXPECT_EQ("", Run("SpriteBatchManagerChecks", "EarlyAddsJoinInQueueOrder"));
}

// It used to stop at the renderer's first use with a null reference.
TEST_F(SpriteBatchManager, WithoutASkinnedRendererItNamesItselfAndOnlyQueues)
{
    LogCapture log;
    EXPECT_EQ("", Run("SpriteBatchManagerChecks", "WithoutRendererOnlyQueues"));
    EXPECT_EQ(1, log.CountOfType(LogType_Error));
    EXPECT_TRUE(log.Contains("\"Rendererless Batch\"")) << (log.Size() > 0 ? log.Entries()[0].message : "");
}

// Freeing another manager's entry, or a free one, handed one slot to two sprites.
TEST_F(SpriteBatchManager, ForeignAndFreeEntriesAreRefusedWithAnError)
{
    LogCapture log;
    EXPECT_EQ("", Run("SpriteBatchManagerChecks", "ForeignAndFreeEntriesAreRefused"));
    EXPECT_EQ(3, log.CountOfType(LogType_Error));
}

TEST_F(SpriteBatchManager, ARemovedQuadCollapsesAndKeepsItsTriangles)
{
    EXPECT_EQ("", Run("SpriteBatchManagerChecks", "RemovedQuadCollapses"));
}

TEST_F(SpriteBatchManager, TheResortWritesEitherWindingAndGrowthWritesClockwise)
{
    EXPECT_EQ("", Run("SpriteBatchManagerChecks", "WindingsOfAQuad"));
}

TEST_F(SpriteBatchManager, LowerLayersDrawFirst)
{
    EXPECT_EQ("", Run("SpriteBatchManagerChecks", "LowerLayersDrawFirst"));
}

TEST_F(SpriteBatchManager, DrawingOrderMovesAndTheirNoOps)
{
    EXPECT_EQ("", Run("SpriteBatchManagerChecks", "DrawingOrderMoves"));
}

TEST_F(SpriteBatchManager, AddsLayerChangesAndMovesKeepTheDrawingOrder)
{
    EXPECT_EQ("", Run("SpriteBatchManagerChecks", "DrawingOrderAfterChanges"));
}

TEST_F(SpriteBatchManager, UploadsReachTheMeshRebuildOrOneChannel)
{
    EXPECT_EQ("", Run("SpriteBatchManagerChecks", "UploadsReachTheMesh"));
}

// The refresh is an invocation by name on the game clock, which counts
// from the frames before.
TEST_F(SpriteBatchManager, BoundsWaitForTheirMarkOrThePeriodicRefresh)
{
    StepFrame(0.1);
    StepFrame(0.1);
    ASSERT_EQ("", Run("SpriteBatchManagerChecks", "BoundsWaitForTheirMark"));
    StepFrame(0.3);
    float width = 4.0f;
    void* before[] = {&width};
    EXPECT_EQ("", Run("SpriteBatchManagerChecks", "RefreshedBounds", before)) << "before the period";
    StepFrame(0.3);
    width = 6.0f;
    void* after[] = {&width};
    EXPECT_EQ("", Run("SpriteBatchManagerChecks", "RefreshedBounds", after)) << "after the period";
    Run("SpriteBatchManagerChecks", "StopRefresh");
    StepFrame(0.6);
    EXPECT_EQ("", Run("SpriteBatchManagerChecks", "RefreshedBounds", after)) << "stopped";
}

TEST_F(SpriteBatchManager, InvariantsHoldAfterEveryStepOfSeededSequences)
{
    for (int seed : {1, 62, 4096})
    {
        void* arguments[] = {&seed};
        EXPECT_EQ("", Run("SpriteBatchManagerChecks", "InvariantsHoldOverASeededSequence", arguments))
            << "seed " << seed;
        Run("Check", "DestroyMade");
    }
}

class SpriteBatchRender : public SpriteMesaTest
{
protected:
    void SetUp() override
    {
        SpriteMesaTest::SetUp();
        Material* strip = dynamic_cast<Material*>(Load(5));
        ASSERT_NE(nullptr, strip);
        void* arguments[] = {ObjectToMonoObject(strip)};
        ASSERT_EQ("", Run("SpriteBatchRenderChecks", "SetUpGrid", arguments));
        Frame();
        // As the culler tells a renderer it sees: from now on it is skinned every frame.
        Renderer* batch = DrawnRenderer("SpriteBatchRenderChecks");
        ASSERT_NE(nullptr, batch);
        batch->RendererBecameVisible();
    }

    // The scripts' frame, then the frame's skinning.
    void Frame()
    {
        RunFrame();
        SkinnedMeshRenderer::UpdateSkinAndFinish();
    }

    // The frame drawn, with the draw calls it took.
    int DrawBatch()
    {
        Frame();
        m_Mesa.Device().GetStats().ResetFrame();
        Draw("SpriteBatchRenderChecks");
        return m_Mesa.Device().GetStats().drawStats.drawCalls;
    }

    // The centre pixel of grid cell (c, r).
    std::vector<int> Cell(int c, int r) const { return Pixel(int(3.2f + 6.4f * c), int(3.2f + 6.4f * r)); }

    void ExpectGrid(int cellShift, const char* what)
    {
        for (int r = 0; r < 10; ++r)
        {
            for (int c = 0; c < 10; ++c)
                ExpectColourNear(kBatchCells[(c + r + cellShift) % 4], Cell(c, r),
                                 std::string(what) + " (" + std::to_string(c) + ", " + std::to_string(r) + ")");
        }
    }

};

TEST_F(SpriteBatchRender, AHundredSpritesDrawInOneCallEachWithItsCell)
{
    EXPECT_EQ(1, DrawBatch());
    ExpectGrid(0, "cell");
    EXPECT_EQ(kBatchClear, Pixel(6, 3)) << "the gap between two sprites";
}

// The quad rides on its bone: the uploaded vertices stay as they were.
TEST_F(SpriteBatchRender, MovingATransformMovesItsPixelsAndNoVertex)
{
    DrawBatch();
    Run("SpriteBatchRenderChecks", "MoveOne");
    EXPECT_EQ(1, DrawBatch());
    EXPECT_EQ(kBatchClear, Cell(0, 0)) << "the old place";
    ExpectColourNear(kBatchCells[0], Pixel(6, 3), "the new place");
    EXPECT_EQ("", Run("SpriteBatchRenderChecks", "VerticesUnchanged"));
}

TEST_F(SpriteBatchRender, AHiddenOrRemovedSpriteClearsTheNextFrame)
{
    DrawBatch();
    Run("SpriteBatchRenderChecks", "HideOneRemoveOne");
    EXPECT_EQ(1, DrawBatch());
    EXPECT_EQ(kBatchClear, Cell(9, 9)) << "hidden";
    EXPECT_EQ(kBatchClear, Cell(9, 0)) << "removed";
    ExpectColourNear(kBatchCells[(8 + 9) % 4], Cell(8, 9), "its neighbour");
}

// Sprite (4, 5) shows green, (5, 5) blue; the higher layer covers the other.
TEST_F(SpriteBatchRender, TheHigherLayerCoversTheLower)
{
    int moved = 1, still = 2;
    void* lower[] = {&moved, &still};
    Run("SpriteBatchRenderChecks", "Overlap", lower);
    DrawBatch();
    ExpectColourNear(kBatchCells[2], Cell(5, 5), "layer 2 over layer 1");
    int raised = 3;
    void* higher[] = {&raised, &still};
    Run("SpriteBatchRenderChecks", "Overlap", higher);
    DrawBatch();
    ExpectColourNear(kBatchCells[1], Cell(5, 5), "layer 3 over layer 2");
    EXPECT_EQ(kBatchClear, Cell(4, 5)) << "the moved sprite's old place";
}

TEST_F(SpriteBatchRender, AKeptManagerDrawsTheNextLevelsSprites)
{
    DrawBatch();
    ASSERT_EQ("", Run("SpriteBatchRenderChecks", "NextLevel"));
    EXPECT_EQ(1, DrawBatch());
    ExpectGrid(1, "next level");
}

} // namespace
