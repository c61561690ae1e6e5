// The progress bar and the slider in the embedded host: each made by one
// script call, started by a frame, then checked (Scripts/CompositeChecks.cs).

#include <gtest/gtest.h>

#include <string>

#include "Runtime/Scripting/ScriptingUtility.h"
#include "Tests/Common/LogCapture.h"
#include "Tests/Managed/Kits/Host/UIKitHost.h"
#include "Tests/Runtime/Mono/ManagedAllocationCount.h"

namespace
{

const double kCompositeFrame = 1.0 / 30.0;

// Mono reports allocations only when asked before the runtime starts.
const bool s_CoastAllocationsProfiled = EnableManagedAllocationCount();

class CompositeControlTest : public UIKitTest
{
protected:
    void SetUp() override
    {
        UIKitTest::SetUp();
        // Scripts made for a class on first use outlive the test.
        for (const char* name : {"CompositeSpriteControl", "SliderControl", "SliderKnobButton", "ScrollList", "ListButton",
                                 "ListActionButton", "ContainerControl"})
            MakeFirstPassScript(name);
    }

    static std::string Check(const char* method, void** arguments = nullptr)
    {
        return Run("CompositeChecks", method, arguments);
    }

    void MakeAndStart(const char* method, void** arguments = nullptr)
    {
        ASSERT_EQ("", Check(method, arguments));
        StepFrame(kCompositeFrame);
    }

    void StartSlider(bool batched)
    {
        MonoBoolean flag = batched;
        void* arguments[] = {&flag};
        MakeAndStart("MakeSlider", arguments);
    }
};

class ProgressBar : public CompositeControlTest
{
};
class Slider : public CompositeControlTest
{
};

class ScrollList : public CompositeControlTest
{
protected:
    void StartList(int count)
    {
        void* arguments[] = {&count};
        ASSERT_EQ("", Run("ScrollListChecks", "MakeList", arguments));
        StepFrame(kCompositeFrame);
    }

    static std::string ListCheck(const char* method, void** arguments = nullptr)
    {
        return Run("ScrollListChecks", method, arguments);
    }
};
class ListItem : public ScrollList
{
};

TEST_F(ProgressBar, TheValueIsClampedAndSplitsTheWidthBetweenTheTwoBars)
{
    MakeAndStart("MakeBar");
    EXPECT_EQ("", Check("TheValueSplitsTheBar"));
}

TEST_F(ProgressBar, HidingColourAndContainerReachTheEmptyBarButPointerRecordsReachNothing)
{
    MakeAndStart("MakeBar");
    EXPECT_EQ("", Check("HidingColourAndContainerReachTheEmptyBar"));
}

// The bar's own trim reaches no layer: each is cut by its state, and one
// without the state is left whole.
TEST_F(ProgressBar, LayersAreCutByTheirOwnStatesAndOneWithoutStaysWhole)
{
    EXPECT_EQ("", Check("LayersAreCutByTheirOwnStatesOnly"));
}

TEST_F(Slider, TheTrackIsTheWidthLessTwoInsetsAndSettingTheValueIsSilent)
{
    StartSlider(false);
    EXPECT_EQ("", Check("TheSliderPlacesItsKnobOnTheTrack"));
}

TEST_F(Slider, DraggingTheKnobMovesItByStepsHeldAtTheEndsWithOneHandlerCallEach)
{
    StartSlider(false);
    EXPECT_EQ("", Check("DraggingTheKnobSetsTheValueStepByStep"));
}

TEST_F(Slider, ADisabledSliderHasAKnobThatForwardsAndStays)
{
    StartSlider(false);
    EXPECT_EQ("", Check("ADisabledSliderDisablesItsKnob"));
}

TEST_F(Slider, ABatchedKnobIsDrawnOneLayerAboveTheBar)
{
    StartSlider(true);
    EXPECT_EQ("", Check("TheKnobIsDrawnOneLayerAbove"));
}

TEST_F(ScrollList, TenItemsHalfWayShowTheMiddleFourAndClipTheTwoAtTheEdges)
{
    StartList(10);
    EXPECT_EQ("", ListCheck("HalfWayShowsTheMiddleFourClippingTheEnds"));
}

// A script's hostile scale on the list's transform: drags through it are
// refused with an error each, never more, and frames throw nothing (the
// position once became NaN, and every frame's visible range then threw).
TEST_F(ScrollList, AHostileScaleLeavesTheListWhereItWasWithAnErrorADragAtMost)
{
    StartList(10);
    LogCapture log;
    EXPECT_EQ("", ListCheck("AHostileScaleLeavesTheListWhereItWas"));
    const int refusals = log.Count("cannot scroll to");
    EXPECT_GE(refusals, 1);
    EXPECT_LE(refusals, 6) << "one for each hostile scale at most";
    EXPECT_EQ(0, log.Count("Exception")) << "the frames threw nothing (the colliders' refusals of the scale are the physics kit's)";
    StepFrame(kCompositeFrame);
}

TEST_F(ScrollList, AnInsertBeforeTheStartGoesFirst)
{
    StartList(10);
    EXPECT_EQ("", ListCheck("InsertingBeforeTheStartGoesFirst"));
}

TEST_F(ScrollList, ItemsAScriptDestroyedLeaveTheListAndDragsGoOn)
{
    StartList(10);
    EXPECT_EQ("", ListCheck("ItemsAScriptDestroyedLeaveTheList"));
}

TEST_F(ScrollList, InputHooksDestroyingTheirControlEndTheEvent)
{
    StartList(4);
    EXPECT_EQ("", ListCheck("HooksDestroyingTheirControlEndTheEvent"));
    // The meshes of the destroyed controls go at the end of a frame.
    StepFrame(kCompositeFrame);
}

TEST_F(ScrollList, ItemScriptsDestroyingWhileItIsAddedLeaveTheListSound)
{
    MakeScript("DestroysOnCue");
    StartList(4);
    EXPECT_EQ("", ListCheck("ItemScriptsDestroyingWhileItIsAddedLeaveTheListSound"));
}

TEST_F(ScrollList, ATapBeyondTheTapDistanceArrivesAsARelease)
{
    StartList(3);
    EXPECT_EQ("", ListCheck("AFarTapArrivesAsARelease"));
}

TEST_F(ListItem, ATapSelectsAndRemovingTheSelectedItemClearsTheSelection)
{
    StartList(10);
    EXPECT_EQ("", ListCheck("SelectionFollowsClicksAndRemoval"));
}

TEST_F(ListItem, ADragPastTheTapDistanceScrollsAndNeverClicksEnabledOrNot)
{
    for (bool enabled : {true, false})
    {
        SCOPED_TRACE(enabled ? "enabled" : "disabled");
        StartList(10);
        MonoBoolean flag = enabled;
        void* arguments[] = {&flag};
        EXPECT_EQ("", ListCheck("ADragPastTheTapDistanceScrollsAndNeverClicks", arguments));
    }
}

TEST_F(ListItem, AContainerMeasuresFromItsOriginClipsItsPiecesAndDisabledStillScrolls)
{
    StartList(10);
    EXPECT_EQ("", ListCheck("AContainerHoldsItsPiecesAndPassesDragsOn"));
}

TEST_F(ScrollList, AReleaseThrowsTheAverageDragAndCoastingRunsOnTheRealClock)
{
    StartList(10);
    for (int frame = 0; frame < 3; ++frame)
    {
        ASSERT_EQ("", ListCheck("DragLeft"));
        StepFrame(kCompositeFrame);
    }
    ASSERT_EQ("", ListCheck("Release"));
    StepFrame(0.166);
    EXPECT_EQ("", ListCheck("CoastedOneStep"));
}

// A coasting frame of a 100-item list: after a warm-up its motion, the
// clipping of the items at the window's edges and their showing and hiding
// allocate nothing.
TEST_F(ScrollList, ACoastingFrameOfAHundredItemsAllocatesNoManagedMemory)
{
    ASSERT_TRUE(s_CoastAllocationsProfiled);
    int count = 100;
    void* arguments[] = {&count};
    ASSERT_EQ("", Run("ScrollListBench", "SetUp", arguments));
    StepFrame(kCompositeFrame);
    ASSERT_EQ("", Run("ScrollListBench", "Coasting"));
    int frames = 300;
    void* walk[] = {&frames};
    Run("ScrollListBench", "CoastFrames", walk);
    StartManagedAllocationCount(true);
    Run("ScrollListBench", "CoastFrames", walk);
    StopManagedAllocationCount();
    std::string classes;
    for (const auto& entry : CountedManagedAllocationsByClass())
        classes += entry.first + " x" + std::to_string(entry.second) + " ";
    EXPECT_EQ(0, CountedManagedAllocations()) << classes;
}

} // namespace
