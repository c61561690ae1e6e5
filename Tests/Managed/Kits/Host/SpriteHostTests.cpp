// Sprites in the embedded host: own meshes, batch entries and the edit-mode
// refresh, each test script answering its failures (Scripts/*Checks.cs).

#include <gtest/gtest.h>

#include "Runtime/BaseClasses/WorldPlaying.h"
#include "Tests/Common/LogCapture.h"
#include "Tests/Managed/Kits/Host/UIKitHost.h"

namespace
{

class SpriteRoot : public UIKitTest
{
};
class SpriteMesh : public UIKitTest
{
};
class SpriteSnapshot : public UIKitTest
{
};

// Both sprites queue until the manager wakes; one frame starts them.
class SpriteBatchEntry : public UIKitTest
{
protected:
    void SetUp() override
    {
        UIKitTest::SetUp();
        ASSERT_EQ("", Run("SpriteBatchChecks", "SetUpBatch"));
        RunFrame();
    }
};

TEST_F(SpriteMesh, AnOwnMeshHoldsTheQuadWithFixedTrianglesInBothWindings)
{
    EXPECT_EQ("", Run("SpriteRootChecks", "OwnMeshQuadInBothWindings"));
}

TEST_F(SpriteMesh, SetManagedDropsRendererAndFilterAtOnce)
{
    EXPECT_EQ("", Run("SpriteRootChecks", "SetManagedDropsRendererAndFilterAtOnce"));
}

TEST_F(SpriteRoot, UnknownPlanesStoreNothingButTheHandlerHearsTheRequest)
{
    EXPECT_EQ("", Run("SpriteRootChecks", "RequestsOnUnknownPlanesAndAnchors"));
}

TEST_F(SpriteRoot, AZeroUVSizeBecomesTinyBeforeSizing)
{
    EXPECT_EQ("", Run("SpriteRootChecks", "ZeroUVSizeBecomesTiny"));
}

TEST_F(SpriteRoot, CopyTakesTheSettingsButNeitherFrameNorSize)
{
    EXPECT_EQ("", Run("SpriteRootChecks", "CopyTakesSettingsButNotState"));
}

// The sprites of a copied hierarchy below its root carry no copy's name:
// started (one without having woken) and destroyed, they leave the meshes of
// their originals whole.
TEST_F(SpriteRoot, CopiedSpritesStartAndGoLeavingTheirOriginalsMeshes)
{
    MakeScript("SpriteFailingToWake");
    LogCapture log;
    EXPECT_EQ("", Run("SpriteRootChecks", "CopyAHolderOfSprites"));
    StepFrame(0.1);
    EXPECT_EQ("", Run("SpriteRootChecks", "TheOriginalsKeepTheirMeshes"));
    EXPECT_EQ("", Run("SpriteRootChecks", "DestroyTheCopy"));
    StepFrame(0.1);
    StepFrame(0.1);
    EXPECT_EQ("", Run("SpriteRootChecks", "TheOriginalsKeepTheirMeshes"));
    EXPECT_TRUE(log.Contains("this sprite does not wake"));
}

TEST_F(SpriteRoot, FillSettersMoveCornersAndUVsAndClampTheirValue)
{
    EXPECT_EQ("", Run("SpriteRootChecks", "FillSettersMoveCornersAndUVs"));
}

TEST_F(SpriteRoot, AnUnclippedSpriteFillsAsOneNeverClipped)
{
    EXPECT_EQ("", Run("SpriteRootChecks", "ClipThenUnclipThenFill"));
}

TEST_F(SpriteRoot, AManagedSpriteWithoutManagerLogsItsNameAndKeepsNoMesh)
{
    LogCapture log;
    EXPECT_EQ("", Run("SpriteRootChecks", "ManagedWithoutManager"));
    EXPECT_EQ(1, log.CountOfType(LogType_Error));
    EXPECT_TRUE(log.Contains("\"Orphan Sprite\"")) << (log.Size() > 0 ? log.Entries()[0].message : "");
}

TEST_F(SpriteBatchEntry, EntriesWriteTheirTwelveSlotsAndOneFlagPerKind)
{
    EXPECT_EQ("", Run("SpriteBatchChecks", "EntriesWriteTheirTwelveSlots"));
}

TEST_F(SpriteBatchEntry, HideCollapsesTheQuadAndShowRestoresIt)
{
    EXPECT_EQ("", Run("SpriteBatchChecks", "HideCollapsesAndShowRestores"));
}

// Made unmanaged while disabled, a sprite must not rejoin its old batch on
// enable and draw twice.
TEST_F(SpriteBatchEntry, DisabledThenUnmanagedThenEnabledDrawsOnce)
{
    EXPECT_EQ("", Run("SpriteBatchChecks", "DisableUnmanageEnableDrawsOnce"));
}

TEST_F(SpriteBatchEntry, SizeColourAndUVChangesAllocateNothing)
{
    EXPECT_EQ("", Run("SpriteBatchChecks", "ChangesAllocateNothing"));
}

class SpriteSnapshotInEditMode : public SpriteSnapshot
{
protected:
    void SetUp() override
    {
        SpriteSnapshot::SetUp();
        SetWorldPlaying(false);
    }
};

TEST_F(SpriteSnapshotInEditMode, PixelPerfectBringsAutoResize)
{
    EXPECT_EQ("", Run("SpriteSnapshotChecks", "PixelPerfectBringsAutoResize"));
}

TEST_F(SpriteSnapshotInEditMode, ManagedAndDrawLayerInOneEditHookOnlyManaged)
{
    EXPECT_EQ("", Run("SpriteSnapshotChecks", "ManagedAndDrawLayerInOneEdit"));
}

TEST_F(SpriteSnapshotInEditMode, AnUnmanagedDrawLayerResetsToZero)
{
    EXPECT_EQ("", Run("SpriteSnapshotChecks", "UnmanagedDrawLayerResets"));
}

TEST_F(SpriteSnapshotInEditMode, VectorsCompareWithToleranceColoursExactly)
{
    EXPECT_EQ("", Run("SpriteSnapshotChecks", "ToleranceOfTheComparison"));
}

TEST_F(SpriteSnapshotInEditMode, HideAtStartHidesAtOnce)
{
    EXPECT_EQ("", Run("SpriteSnapshotChecks", "HideAtStartHidesAtOnce"));
}

// While playing the refresh does nothing: no snapshot is taken.
TEST_F(SpriteSnapshot, TheRefreshDoesNothingWhilePlaying)
{
    EXPECT_EQ("", Run("SpriteSnapshotChecks", "RefreshWhilePlayingDoesNothing"));
}

} // namespace
