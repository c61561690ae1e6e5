// Bitmap fonts and sprite texts in the embedded host, over the data tool's
// text fixture (Fixtures/text.json: a font rasterised from DejaVu Sans at 16
// pixels, its page and material), each test script answering its failures
// (Scripts/SpriteTextChecks.cs).

#include <gtest/gtest.h>

#include "Runtime/BaseClasses/WorldPlaying.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Scripting/ScriptingUtility.h"
#include "Tests/Common/LogCapture.h"
#include "Tests/Managed/Kits/Host/KitFixtureTest.h"

namespace
{

// Loads the text fixture anew for each test and keeps its objects as ready argument lists, so a
// test body mostly names a script method and compares the answer with the empty string, which
// means no failures.
class TextFixtureTest : public KitFixtureTest
{
protected:
    // The page (1), the definition (2), the shader (3) and the material (4).
    void SetUp() override
    {
        KitFixtureTest::SetUp();
        OpenFixture("text.assets", 4);
        // The definition goes first in both lists, so a script method taking only the font and one
        // taking font and material get the same object.
        m_Font[0] = m_FontAndMaterial[0] = ObjectToMonoObject(Load(2));
        m_FontAndMaterial[1] = ObjectToMonoObject(Load(4));
        // A fatal failure in SetUp keeps the test body from running, so no script is handed a null
        // font or material. m_Font[0] is the same pointer and needs no check of its own.
        ASSERT_NE(nullptr, m_FontAndMaterial[0]);
        ASSERT_NE(nullptr, m_FontAndMaterial[1]);
    }

    void* m_Font[1] = {};
    void* m_FontAndMaterial[2] = {};
};

// The empty classes only give the tests their suite names; the set-up is shared.
class BitmapFont : public TextFixtureTest
{
};
class SpriteText : public TextFixtureTest
{
};
class SpriteTextMesh : public TextFixtureTest
{
};

TEST_F(BitmapFont, TheCacheSharesOneParsedFontWhilePlaying)
{
    EXPECT_EQ("", Run("SpriteTextChecks", "CacheSharesOneFontWhilePlaying", m_Font));
}

TEST_F(BitmapFont, TheCacheParsesAgainForEveryRequestInEditMode)
{
    // Must come before the script runs, so that its requests to the cache are made in edit mode.
    SetWorldPlaying(false);
    EXPECT_EQ("", Run("SpriteTextChecks", "CacheParsesAgainInEditMode", m_Font));
}

TEST_F(SpriteText, SetTextBeforeAFontIsIgnoredAndAnEmptyTextEmptiesTheMesh)
{
    LogCapture log;
    EXPECT_EQ("", Run("SpriteTextChecks", "SetTextBeforeAFontIsIgnored", m_FontAndMaterial));
    // The fixture's shader warns once more without a graphics device.
    EXPECT_EQ(1, log.Count("\"No Font\" has no font definition"));
}

TEST_F(SpriteText, MissingCharactersAreStrippedOrTakeNoSpace)
{
    EXPECT_EQ("", Run("SpriteTextChecks", "MissingCharactersGoOrTakeNoSpace", m_FontAndMaterial));
}

TEST_F(SpriteText, ControlsMakeTheirLabelAndHearOfEveryRebuild)
{
    EXPECT_EQ("", Run("SpriteTextChecks", "ControlsHearOfEveryRebuild", m_FontAndMaterial));
}

TEST_F(SpriteText, AControlWithoutInputManagerWarnsAndMakesNoLabel)
{
    LogCapture log;
    EXPECT_EQ("", Run("SpriteTextChecks", "AControlWithoutInputManagerMakesNoLabel"));
    // No material is passed here and the capture opens after SetUp, so the warnings can be counted
    // by type rather than by text.
    EXPECT_EQ(1, log.CountOfType(LogType_Warning));
    EXPECT_TRUE(log.Contains("\"Lonely\""));
}

TEST_F(SpriteText, APixelPerfectTextMapsAFontPixelToAScreenPixelInBothProjections)
{
    for (bool orthographic : {true, false})
    {
        SCOPED_TRACE(orthographic ? "orthographic" : "perspective");
        // Font, material, camera: the set-up takes all three, while the check below starts at
        // arguments + 2 and gets the camera alone.
        void* arguments[] = {m_FontAndMaterial[0], m_FontAndMaterial[1],
                             ObjectToMonoObject(&MakeCamera(orthographic))};
        ASSERT_EQ("", Run("SpriteTextChecks", "SetUpPixelPerfect", arguments));
        RunFrame();
        EXPECT_EQ("", Run("SpriteTextChecks", "AFontPixelIsAScreenPixel", arguments + 2));
        // Clears the orthographic pass's objects before the perspective pass sets up its own.
        Run("Check", "DestroyMade");
    }
}

TEST_F(SpriteText, SettersAndQueries)
{
    EXPECT_EQ("", Run("SpriteTextChecks", "SettersAndQueries", m_FontAndMaterial));
}

TEST_F(SpriteText, ADestroyedTextTakesItsMeshAndMakesNoAnimationManager)
{
    ASSERT_EQ("", Run("SpriteTextChecks", "DestroyAText", m_FontAndMaterial));
    // The frame between the two calls lets a destruction put off to the frame's end happen before
    // the mesh is looked for.
    RunFrame();
    EXPECT_EQ("", Run("SpriteTextChecks", "TheDestroyedTextsMeshIsGone"));
}

TEST_F(SpriteText, TheEditorRefreshFollowsChangedSettings)
{
    SetWorldPlaying(false);
    EXPECT_EQ("", Run("SpriteTextChecks", "TheEditorRefreshFollowsChangedSettings", m_FontAndMaterial));
}

// Starts each test with a label that has already lived through one frame. The tests pass no
// arguments, as their scripts work on what SetUpStarted left.
class SpriteTextMeshStarted : public SpriteTextMesh
{
protected:
    void SetUp() override
    {
        SpriteTextMesh::SetUp();
        ASSERT_EQ("", Run("SpriteTextChecks", "SetUpStarted", m_FontAndMaterial));
        RunFrame();
    }
};

TEST_F(SpriteTextMeshStarted, BuffersOnlyGrowAndNormalsAreRecalculatedOnlyForNewOnes)
{
    EXPECT_EQ("", Run("SpriteTextChecks", "BuffersOnlyGrowAndNormalsFollowReplacement"));
}

TEST_F(SpriteTextMeshStarted, ALabelTooLongForAMeshIsRefusedAndDrawsAgainAfter)
{
    LogCapture log;
    EXPECT_EQ("", Run("SpriteTextChecks", "ALabelTooLongForAMeshIsRefusedAndDrawsAgainAfter"));
    // Exactly one: the refusal is logged once, and drawing again afterwards adds no second.
    EXPECT_EQ(1, log.Count("characters, more than the 16383 one mesh holds"));
}

TEST_F(SpriteText, AHostileTabSizeAndTabsWiderThanAMeshEachEndInOneError)
{
    LogCapture log;
    EXPECT_EQ("", Run("SpriteTextChecks", "HostileTabSizes", m_FontAndMaterial));
    EXPECT_EQ(1, log.Count("has a tabSize of 100000000, outside 0 to 16383"));
    EXPECT_EQ(1, log.Count("with its tabs expanded, more than one mesh shows"));
    // With each message above found once, a total of two rules out any further error, such as one
    // repeated on a later rebuild.
    EXPECT_EQ(2, log.CountOfType(LogType_Error));
}

TEST_F(SpriteTextMesh, ARebuildAllocatesOnlyItsNewStrings)
{
    EXPECT_EQ("", Run("SpriteTextChecks", "ARebuildAllocatesOnlyItsNewStrings", m_FontAndMaterial));
}

} // namespace
