// The two-valued display option: what it stores, and the components that
// hide their object or their renderer by it, at start or by polling.

#include <gtest/gtest.h>

#include "Tests/Managed/Game/Host/GameTestHost.h"

namespace
{

// Checks the display option and the components that follow it by driving the managed OptionChecks
// methods through the host. Checks run with Run give back a string, and an empty one is a pass, so
// a failure prints its own reason. A test sets the option or places a component, steps frames so
// the component can react, then asks what is visible; without those frames it would see the state
// from before the change.
class Option : public GameTest
{
protected:
    void SetOption(int value)
    {
        void* arguments[] = {&value};
        Call("OptionChecks", "SetOption", arguments);
    }

    std::string MaterialShows(bool enabled, bool startMaterial)
    {
        void* arguments[] = {&enabled, &startMaterial};
        return Run("OptionChecks", "MaterialShows", arguments);
    }

    std::string VisibilityIs(bool active)
    {
        void* arguments[] = {&active};
        return Run("OptionChecks", "VisibilityIs", arguments);
    }

    void Place(const char* method, int value)
    {
        void* arguments[] = {&value};
        Call("OptionChecks", method, arguments);
    }
};

TEST_F(Option, ToggleStoresEachValueAndAnUnchangedSetWritesNothing)
{
    EXPECT_EQ("", Run("OptionChecks", "ToggleStoresEachValueAndAnUnchangedSetWritesNothing"));
}

TEST_F(Option, AnOutOfRangeStoredOptionReadsZero)
{
    EXPECT_EQ("", Run("OptionChecks", "AnOutOfRangeStoredOptionReadsZero"));
}

// Polled every 0.1 s: four frames of 1/30 s see each change.
TEST_F(Option, AWatchingMaterialWithoutAnAlternativeHidesItsRendererAtOne)
{
    bool watch = true;
    void* arguments[] = {&watch};
    Call("OptionChecks", "PlaceMaterial", arguments);
    StepFrames(4);
    // Only the expected enabled state changes across the three checks; the start material is
    // expected throughout, hiding or not. Four frames are about 0.133 s, so at least one 0.1 s
    // poll falls between a change and its check.
    EXPECT_EQ("", MaterialShows(true, true)) << "at 0";
    SetOption(1);
    StepFrames(4);
    EXPECT_EQ("", MaterialShows(false, true)) << "at 1";
    SetOption(0);
    StepFrames(4);
    EXPECT_EQ("", MaterialShows(true, true)) << "back at 0";
}

TEST_F(Option, AVisibilityForOneDeactivatesItsObjectAndChildrenAtZero)
{
    Place("PlaceVisibility", 1);
    StepFrame();
    EXPECT_EQ("", VisibilityIs(false));
    SetOption(1);
    StepFrame();
    EXPECT_EQ("", VisibilityIs(false)) << "nothing brings it back";
}

TEST_F(Option, AVisibilityForItsValueStays)
{
    // The option is set before the component is placed, so it finds a match from its first frame;
    // placed at 0, it would deactivate its object, as in the test above.
    SetOption(1);
    Place("PlaceVisibility", 1);
    StepFrame();
    EXPECT_EQ("", VisibilityIs(true));
}

} // namespace
