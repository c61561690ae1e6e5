/*
 * Runs the orientation controller against a host that writes down the calls it receives, so that
 * tests can compare the order of steps as a list of strings. A test sets the host's plain fields,
 * which answer the controller's questions, then asks for a turn and reads the list. The controller
 * starts in orientation 1 with a 640x960 surface marked ready. Orientations 1 and 2 are the
 * portrait pair, 3 and 4 the landscape pair, and a request of 5 leaves the choice to autorotation.
 */
#include "Classes/Orientation.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{

class RecordingHost : public OrientationHost
{
public:
    int GetRequestedOrientation() override { return requested; }
    int GetAllowedAutorotateMask() override { return allowedMask; }
    void SetScreenOrientation(int orientation) override { calls.push_back("screen " + std::to_string(orientation)); }
    bool UsesOSAutorotation() override { return osAutorotation; }
    void FinishRendering() override { calls.push_back("finish"); }
    void RecreateSurface(int width, int height) override
    {
        calls.push_back("surface " + std::to_string(width) + "x" + std::to_string(height));
    }
    // Not listed as a call of its own; it shows in the wording of the steps and presents that
    // follow.
    void SetSuppressPresent(bool suppress) override { suppressed = suppress; }
    void StepPlayerLoop() override { calls.push_back(suppressed ? "step (no present)" : "step"); }
    void PresentSurface() override { calls.push_back(suppressed ? "suppressed present" : "present"); }
    void SetKeyboardAccessoriesHidden(bool) override {}

    int requested = 1;
    // 1 | 2 | 4 | 8, so all four orientations are allowed unless a test narrows it.
    int allowedMask = 15;
    bool osAutorotation = false;
    bool suppressed = false;
    std::vector<std::string> calls;
};

class OrientationTest : public ::testing::Test
{
protected:
    OrientationTest() { controller.SetSurfaceReady(true); }

    // Declared before the controller, which is constructed with a reference to it and must not
    // outlive it.
    RecordingHost host;
    OrientationController controller{host, 640, 960};
};

} // namespace

TEST(Orientation, PlatformOrientationsConvertWithTheirMaskBits)
{
    struct Case
    {
        // The mask is 1 shifted left by orientation - 1, so 3 gives 4 and 4 gives 8. Values
        // outside 1 to 4 fall back to orientation 1 with mask 1.
        int platform, orientation, mask;
    } cases[] = {{1, 1, 1}, {2, 2, 2}, {3, 3, 4}, {4, 4, 8}, {0, 1, 1}, {5, 1, 1}, {-3, 1, 1}};
    for (const Case& c : cases)
    {
        // Starts at 0, which no case expects, so a mask left unwritten fails the check.
        int mask = 0;
        EXPECT_EQ(c.orientation, ConvertInterfaceOrientation(c.platform, &mask)) << c.platform;
        EXPECT_EQ(c.mask, mask) << c.platform;
    }
    EXPECT_TRUE(OrientationsFlipAspect(1, 3));
    EXPECT_TRUE(OrientationsFlipAspect(4, 2));
    EXPECT_FALSE(OrientationsFlipAspect(3, 4));
    EXPECT_FALSE(OrientationsFlipAspect(1, 2));
}

TEST_F(OrientationTest, PortraitToLandscapeRecreatesTheSurfaceAndStepsTwiceBeforePresenting)
{
    host.requested = 3;
    controller.ApplyPendingOrientation();
    // Rendering is finished before the surface is replaced. The two steps fill the new surface
    // with presenting held back, and the last entry reads "present" only if suppression was lifted
    // first.
    std::vector<std::string> expected = {"finish", "screen 3", "surface 960x640", "step (no present)",
                                         "step (no present)", "finish", "present"};
    EXPECT_EQ(expected, host.calls);
    EXPECT_EQ(3, controller.GetCurrentOrientation());
    EXPECT_EQ(3, controller.GetStatusBarOrientation());
    // A quarter turn: pi/2 for orientation 3, and -pi/2 for 4 in the next test.
    EXPECT_FLOAT_EQ(1.5707964f, controller.GetViewRotation());
    EXPECT_EQ(960, controller.GetViewWidth());
    EXPECT_FALSE(host.suppressed);

    host.calls.clear();
    controller.ApplyPendingOrientation(); // already there
    EXPECT_TRUE(host.calls.empty());
}

TEST_F(OrientationTest, LandscapeToLandscapeKeepsTheSurface)
{
    host.requested = 3;
    controller.ApplyPendingOrientation();
    // Drops the calls of the first turn, so that the list holds the 3 to 4 turn alone. Both are
    // 960x640, hence no new surface, steps or present.
    host.calls.clear();
    host.requested = 4;
    controller.ApplyPendingOrientation();
    EXPECT_EQ((std::vector<std::string>{"finish", "screen 4"}), host.calls);
    EXPECT_EQ(4, controller.GetStatusBarOrientation());
    EXPECT_FLOAT_EQ(-1.5707964f, controller.GetViewRotation());
}

TEST_F(OrientationTest, TargetsOutsideTheFourOrientationsAreIgnored)
{
    // 5 is left out because it is a valid request, the one for autorotation.
    for (int target : {0, 6, 7, -1, 100})
    {
        host.requested = target;
        controller.ApplyPendingOrientation();
    }
    EXPECT_TRUE(host.calls.empty());
    EXPECT_EQ(1, controller.GetCurrentOrientation());
}

TEST_F(OrientationTest, AutoRotationWithLandscapeOnlyFollowsTheLastAllowedTarget)
{
    host.requested = 5;
    // The mask bits of orientations 3 and 4.
    host.allowedMask = 4 | 8;
    controller.SetOSAutorotationSuppressed(true);

    EXPECT_FALSE(controller.ShouldAutorotateToInterfaceOrientation(2));
    // A refused orientation is not remembered either; 0 means there is no target yet.
    EXPECT_EQ(0, controller.GetLastAutorotateTarget());
    controller.ApplyPendingOrientation(); // no target yet
    EXPECT_EQ(1, controller.GetCurrentOrientation());

    controller.DeviceOrientationChanged(4); // the OS does not turn the view itself
    controller.DeviceOrientationChanged(1); // not allowed: remembered target stays
    EXPECT_EQ(4, controller.GetLastAutorotateTarget());
    EXPECT_EQ(1, controller.GetCurrentOrientation());
    controller.ApplyPendingOrientation();
    EXPECT_EQ(4, controller.GetCurrentOrientation());
}

TEST_F(OrientationTest, TheOSTurnsTheViewWhenItRotatesItself)
{
    host.requested = 5;
    host.osAutorotation = true;
    controller.DeviceOrientationChanged(3);
    EXPECT_EQ(3, controller.GetCurrentOrientation());
    // The turn happens inside DeviceOrientationChanged, without the finish, step and present calls
    // that ApplyPendingOrientation makes around a new surface.
    EXPECT_EQ((std::vector<std::string>{"screen 3", "surface 960x640"}), host.calls);
}

TEST_F(OrientationTest, WithoutAutoRotationOnlyTheRequestedOrientationIsAllowed)
{
    // The allowed mask still holds all four bits here, so the refusals below show that it does not
    // count unless 5 is requested.
    host.requested = 2;
    EXPECT_TRUE(controller.ShouldAutorotateToInterfaceOrientation(2));
    EXPECT_FALSE(controller.ShouldAutorotateToInterfaceOrientation(1));
    EXPECT_FALSE(controller.ShouldAutorotateToInterfaceOrientation(3));
}
