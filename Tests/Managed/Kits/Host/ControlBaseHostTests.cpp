// The sprite and non-sprite control bases in the embedded host, over the
// data tool's text fixture for their labels (Scripts/ControlBaseChecks.cs).

#include <gtest/gtest.h>

#include "Runtime/Scripting/ScriptingUtility.h"
#include "Tests/Common/LogCapture.h"
#include "Tests/Managed/Kits/Host/KitFixtureTest.h"

namespace
{

// Opens the text fixture before each test and holds the script-side objects of its font definition
// and material, so a test that needs a label can hand both to its check. Each test makes one call
// into the script class and compares the returned string with the empty one; other text is printed
// as the failure.
class ControlBaseTest : public KitFixtureTest
{
protected:
    // The font definition (2) and the material (4) of the text fixture.
    void SetUp() override
    {
        KitFixtureTest::SetUp();
        OpenFixture("text.assets", 4);
        // Load goes through the persistent manager that OpenFixture creates, so the fixture has to
        // be open before these two lines.
        m_FontAndMaterial[0] = ObjectToMonoObject(Load(2));
        m_FontAndMaterial[1] = ObjectToMonoObject(Load(4));
        // A fatal failure in SetUp makes gtest skip the test body, so no check runs with a missing
        // font or material.
        ASSERT_NE(nullptr, m_FontAndMaterial[0]);
        ASSERT_NE(nullptr, m_FontAndMaterial[1]);
    }

    static std::string Check(const char* method, void** arguments = nullptr)
    {
        return Run("ControlBaseChecks", method, arguments);
    }

    // Argument array in the order the script methods take it, font first and material second.
    // Checks that take no arguments are called with null instead.
    void* m_FontAndMaterial[2] = {};
};

class SpriteControlBase : public ControlBaseTest
{
};
class UIControlBase : public ControlBaseTest
{
};

TEST_F(SpriteControlBase, ATextWithoutALabelFontWarnsAndKeepsTheText)
{
    // The capture has to exist before the check runs, or the warning would be logged unseen.
    LogCapture log;
    EXPECT_EQ("", Check("ATextWithoutAFontMakesNoLabel"));
    EXPECT_EQ(1, log.Count("no label font for control \"Fontless\""));
}

TEST_F(SpriteControlBase, HidingZeroesTheBoxAndShowingRestoresItAlsoAfterHidingTwice)
{
    EXPECT_EQ("", Check("HidingZeroesTheBoxAndShowingRestoresIt"));
}

TEST_F(SpriteControlBase, TheBoxEnclosesQuadAndLabelButNotALabelOfNoSize)
{
    EXPECT_EQ("", Check("TheBoxEnclosesQuadAndLabelButNotAnEmptyLabel", m_FontAndMaterial));
}

TEST_F(SpriteControlBase, UnhandledInputReachesTheContainerForwardedAndTheCallersRecordIsUnchanged)
{
    EXPECT_EQ("", Check("UnhandledInputReachesTheContainerForwarded"));
}

TEST_F(SpriteControlBase, SettingTheSameContainerAgainReregistersTheLabel)
{
    EXPECT_EQ("", Check("SettingTheContainerAgainReregistersTheLabel", m_FontAndMaterial));
}

TEST_F(SpriteControlBase, ClaimContainerStopsAtTheNearestContainer)
{
    EXPECT_EQ("", Check("ClaimContainerFindsOnlyTheNearestContainer"));
}

TEST_F(SpriteControlBase, TheOneArgumentCopyTakesEveryGroupAndAFlagOnlyItsOwn)
{
    EXPECT_EQ("", Check("TheOneArgumentCopyTakesEveryGroup"));
}

TEST_F(SpriteControlBase, DisablingStopsTheAnimationsOfTheControlAndItsObjectOnly)
{
    EXPECT_EQ("", Check("DisablingStopsTheControlsAnimations"));
}

TEST_F(UIControlBase, TheBoxKeepsItsSizeOverRepeatedTexts)
{
    EXPECT_EQ("", Check("TheBoxIsTheSameAfterThreeTexts", m_FontAndMaterial));
}

TEST_F(UIControlBase, AnOwnColliderIsNeverRefittedNorMadeATrigger)
{
    EXPECT_EQ("", Check("AnOwnColliderIsNeverRefitted", m_FontAndMaterial));
}

TEST_F(UIControlBase, CopiesComeOnlyFromPlainControlsAndOnlyALabelIsRegistered)
{
    EXPECT_EQ("", Check("PlainControlsCopyOnlyPlainControlsAndRegisterOnlyALabel"));
}

} // namespace
