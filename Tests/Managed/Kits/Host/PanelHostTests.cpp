// Panels and the panel navigator in the embedded host
// (Scripts/PanelChecks.cs, PanelNavigatorChecks.cs): children, targets,
// transitions on the animation manager's passes, input locks, the kinds'
// answers to pointer records, and the navigator's moves.

#include <gtest/gtest.h>

#include "Tests/Common/LogCapture.h"
#include "Tests/Managed/Kits/Host/UIKitHost.h"

namespace
{

// Each test makes a single call into the script class and steps no frame on this side, so time
// that a transition needs has to pass inside the script method.
class UIPanel : public UIKitTest
{
protected:
    // Returns the script's own report. Tests expect it to be empty, so a failing check shows its
    // text in the gtest output.
    static std::string Check(const char* method) { return Run("PanelChecks", method); }
};

// A fixture of its own, so that these tests form a separate gtest suite and their Check calls the
// navigator's script class.
class UIPanelNavigator : public UIKitTest
{
protected:
    static std::string Check(const char* method) { return Run("PanelNavigatorChecks", method); }
};

TEST_F(UIPanel, ASecondStartCollectsNothing)
{
    EXPECT_EQ("", Check("ASecondStartCollectsNothing"));
}

TEST_F(UIPanel, ANestedPanelClaimsItsControlsWhileTheOuterListsThem)
{
    EXPECT_EQ("", Check("ANestedPanelClaimsItsControls"));
}

TEST_F(UIPanel, AddChildRegistersATargetOnceButListsAControlTwice)
{
    EXPECT_EQ("", Check("AddChildRegistersATargetOnceButListsAControlTwice"));
}

TEST_F(UIPanel, AHidingPanelStaysActiveUntilTheHideEnds)
{
    // Both halves of the rule, active during the hide and inactive after it, are judged within
    // this one call.
    EXPECT_EQ("", Check("AHidingPanelDeactivatesWhenTheHideEnds"));
}

TEST_F(UIPanel, TheCompletionHandlerRunsOnce)
{
    EXPECT_EQ("", Check("TheCompletionHandlerRunsOnce"));
}

TEST_F(UIPanel, ANameHeldTwiceStartsBothAndTheSecondIsCurrent)
{
    EXPECT_EQ("", Check("ANameHeldTwiceStartsBothTheSecondCurrent"));
}

TEST_F(UIPanel, TheInputLockHoldsUntilTheEndAndATransitionThatCannotStartTakesNone)
{
    EXPECT_EQ("", Check("TheInputLockHoldsUntilTheEnd"));
}

TEST_F(UIPanel, AChildDestroyedWithoutRemoveChildLeavesTheTargets)
{
    // Declared before the check, so that it also hears what is logged while the child is destroyed
    // and the targets are used afterwards.
    LogCapture log;
    EXPECT_EQ("", Check("ADestroyedChildLeavesTheTargets"));
    // Counts cannot be negative, so a sum of zero means neither an exception nor an error was
    // logged. This catches trouble that the script's returned text might not mention.
    EXPECT_EQ(0, log.CountOfType(LogType_Exception) + log.CountOfType(LogType_Error));
}

TEST_F(UIPanel, ATwoStatePanelActsOncePerPressAndShowsOnChildInput)
{
    EXPECT_EQ("", Check("ATwoStatePanelActsOncePerPress"));
}

TEST_F(UIPanel, PressesOutsideOrOnNothingHideAShownTwoStatePanel)
{
    EXPECT_EQ("", Check("PressesOutsideOrOnNothingHideAShownPanel"));
}

TEST_F(UIPanel, APointerPanelFollowsOnlyANonZeroDrag)
{
    EXPECT_EQ("", Check("APointerPanelFollowsANonZeroDrag"));
}

TEST_F(UIPanelNavigator, StepForwardReportsWhetherMoreFollowAndCircularWraps)
{
    EXPECT_EQ("", Check("StepForwardReportsWhetherMoreFollow"));
}

TEST_F(UIPanelNavigator, StepBackWalksTheHistory)
{
    EXPECT_EQ("", Check("StepBackWalksTheHistory"));
}

TEST_F(UIPanelNavigator, AutoGoesBackToALowerIndexAndForwardToAnEqualOne)
{
    EXPECT_EQ("", Check("AutoGoesBackToALowerIndexAndForwardToAnEqualOne"));
}

TEST_F(UIPanelNavigator, HidingTwiceMarksTheHistoryOnce)
{
    EXPECT_EQ("", Check("HidingTwiceMarksTheHistoryOnce"));
}

TEST_F(UIPanelNavigator, AListedPanelIsNotSortedAgainAndANestedOneOnlyTakesTheLayer)
{
    EXPECT_EQ("", Check("AddChildAndCollectionRules"));
}

TEST_F(UIPanelNavigator, PanelsOfSortIndicesFarApartJoinInOrder)
{
    EXPECT_EQ("", Check("ExtremeSortIndicesJoinInOrder"));
}

TEST_F(UIPanelNavigator, HiddenPanelsDeactivateOneFrameAfterStart)
{
    // The frame in question is not stepped from here; the script method has to bring it about
    // itself.
    EXPECT_EQ("", Check("HiddenPanelsDeactivateOneFrameAfterStart"));
}

TEST_F(UIPanelNavigator, MovesWithoutPanelsReturnFalseAndChangeNothing)
{
    EXPECT_EQ("", Check("MovesWithoutPanelsChangeNothing"));
}

TEST_F(UIPanelNavigator, AnUnknownSortIndexWarnsWithIt)
{
    LogCapture log;
    // The returned text is ignored on purpose, as the verdict is the log: exactly one message that
    // names the index asked for. A second warning for the same request would fail the test just as
    // a missing one would.
    Run("PanelNavigatorChecks", "ShowUnknownIndex");
    EXPECT_EQ(1, log.Count("has no panel of sort index 42"));
}

} // namespace
