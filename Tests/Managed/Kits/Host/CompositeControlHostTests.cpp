// The progress bar and the slider in the embedded host: each made by one
// script call, started by a frame, then checked (Scripts/CompositeChecks.cs).

#include <gtest/gtest.h>

#include <string>

#include "Runtime/Scripting/ScriptingUtility.h"
#include "Tests/Common/LogCapture.h"
#include "Tests/Managed/Kits/Host/UIKitHost.h"

namespace
{

const double kCompositeFrame = 1.0 / 30.0;

class CompositeControlTest : public UIKitTest
{
protected:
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

} // namespace
