/*
 * Drives the device screen manager through turns, resolution and full-screen requests, and checks
 * the size it reports, the screen keys it writes to the preferences and the window rectangles it
 * sends to the rendering hooks. Turns take effect at once, while requests wait for the next
 * Update. Tests delete the keys between steps, so that finding them again proves a new write and
 * finding none proves that nothing was applied. The last test uses the base class directly, with a
 * subclass that records the cursor hooks.
 */
#include "PlatformDependent/iPhonePlayer/ScreenManagerIPhone.h"

#include "PlatformDependent/iPhonePlayer/PlayerPrefs.h"
#include "PlatformDependent/iPhonePlayer/iPhoneDeviceInfo.h"
#include "Tests/PlatformDependent/iPhonePlayer/TemporaryUserDefaults.h"

#include <gtest/gtest.h>

namespace
{
// The hooks are free functions, so what they record and what they answer lives at file scope.
// SetUp resets both variables for each test.
std::vector<Rectf> s_WindowRects;
bool s_FullScreenUnavailable = false;

void RecordWindowRect(const Rectf& rect)
{
    s_WindowRects.push_back(rect);
}

bool IsFullScreenUnavailable()
{
    return s_FullScreenUnavailable;
}

// A device screen manager as start-up leaves it: surface size stored, no
// screen keys in the preferences yet.
class ScreenManagerIPhoneTest : public testing::Test
{
protected:
    void SetUp() override
    {
        s_WindowRects.clear();
        s_FullScreenUnavailable = false;
        ScreenRenderingHooks hooks;
        hooks.setWindowRect = RecordWindowRect;
        hooks.isFullScreenUnavailable = IsFullScreenUnavailable;
        // The order matters: the hooks are in place before the manager exists, and StoreScreenSize
        // needs an existing manager, as it only logs a message without one. The keys go last,
        // because the preferences outlive each test and may hold those of the one before.
        SetScreenRenderingHooks(hooks);
        CreateScreenManager();
        StoreScreenSize(320, 480);
        ForgetScreenKeys();
    }
    void TearDown() override
    {
        DestroyScreenManager();
        SetScreenRenderingHooks(ScreenRenderingHooks());
        // The idle timer is global and the sleep timeout test switches it, so it is turned on
        // again for the tests that follow.
        SetIdleTimerEnabled(1);
    }

    static void ForgetScreenKeys()
    {
        PlayerPrefs::DeleteKey(kScreenWidthPreferenceKey);
        PlayerPrefs::DeleteKey(kScreenHeightPreferenceKey);
        PlayerPrefs::DeleteKey(kScreenFullscreenPreferenceKey);
    }

    static void ExpectSize(int width, int height)
    {
        EXPECT_EQ(width, GetScreenManager().GetWidth());
        EXPECT_EQ(height, GetScreenManager().GetHeight());
    }

    // The default of -1 is no value a test expects, so a missing key fails the comparison as a
    // wrong one does.
    static void ExpectScreenKeys(int width, int height, int fullScreen)
    {
        EXPECT_EQ(width, PlayerPrefs::GetInt(kScreenWidthPreferenceKey, -1));
        EXPECT_EQ(height, PlayerPrefs::GetInt(kScreenHeightPreferenceKey, -1));
        EXPECT_EQ(fullScreen, PlayerPrefs::GetInt(kScreenFullscreenPreferenceKey, -1));
    }

    static bool AnyScreenKey()
    {
        return PlayerPrefs::HasKey(kScreenWidthPreferenceKey) ||
               PlayerPrefs::HasKey(kScreenHeightPreferenceKey) ||
               PlayerPrefs::HasKey(kScreenFullscreenPreferenceKey);
    }
};

TEST_F(ScreenManagerIPhoneTest, StartsInPortraitWithTheSurfaceSize)
{
    ScreenManager& screen = GetScreenManager();
    EXPECT_EQ(kPortrait, screen.GetScreenOrientation());
    // The current orientation is known from the start, but nothing has been requested yet.
    EXPECT_EQ(kScreenOrientationUnknown, screen.GetRequestedOrientation());
    EXPECT_EQ(0, screen.GetAllowedAutorotateMask());
    EXPECT_FALSE(screen.IsFullScreen());
    EXPECT_TRUE(screen.GetCursorVisible());
    EXPECT_FALSE(screen.GetCursorInside());
    ExpectSize(320, 480);
    EXPECT_FALSE(AnyScreenKey()); // storing the surface size writes no keys
    Resolution resolution = screen.GetCurrentResolution();
    EXPECT_EQ(320, resolution.width);
    EXPECT_EQ(480, resolution.height);
    EXPECT_EQ(60, resolution.refreshRate);
}

TEST_F(ScreenManagerIPhoneTest, TurningSwapsTheSizeAndWritesTheKeys)
{
    ScreenManager& screen = GetScreenManager();
    screen.SetScreenOrientation(kLandscapeLeft);
    EXPECT_EQ(kLandscapeLeft, screen.GetScreenOrientation());
    ExpectSize(480, 320);
    // A turn writes 1 for full screen, although no test step asked for full screen.
    ExpectScreenKeys(480, 320, 1);
    ASSERT_EQ(1u, s_WindowRects.size());
    EXPECT_EQ(Rectf(0.0f, 0.0f, 480.0f, 320.0f), s_WindowRects[0]);

    // Between the two landscapes the size stays, and the keys are written again.
    ForgetScreenKeys();
    screen.SetScreenOrientation(kLandscapeRight);
    ExpectSize(480, 320);
    ExpectScreenKeys(480, 320, 1);

    ForgetScreenKeys();
    screen.SetScreenOrientation(kPortraitUpsideDown);
    ExpectSize(320, 480);
    ExpectScreenKeys(320, 480, 1);
    // Each of the three turns sent a rectangle, the one between the two landscapes included, where
    // the size did not change.
    EXPECT_EQ(3u, s_WindowRects.size());
}

TEST_F(ScreenManagerIPhoneTest, OrientationsOutsideTheNamedOnesAreIgnored)
{
    ScreenManager& screen = GetScreenManager();
    const int ignored[] = {6, 7, 100, -1, -5, kPortrait /* the current one */};
    for (int orientation : ignored)
    {
        // An ignored value must leave no trace at all: the orientation, the size, the keys and,
        // after the loop, the list of rectangles stay as they were.
        screen.SetScreenOrientation(orientation);
        EXPECT_EQ(kPortrait, screen.GetScreenOrientation()) << orientation;
        ExpectSize(320, 480);
        EXPECT_FALSE(AnyScreenKey()) << orientation;
    }
    EXPECT_TRUE(s_WindowRects.empty());
}

TEST_F(ScreenManagerIPhoneTest, UnknownAndAutoRotationKeepTheSize)
{
    ScreenManager& screen = GetScreenManager();
    screen.SetScreenOrientation(kLandscapeLeft);
    // Unlike the ignored numbers, these two are stored as the current orientation. Neither says
    // which way the screen is held, so the landscape size of 480 by 320 stays, but the keys are
    // still written.
    for (int orientation : {kAutoRotation, kScreenOrientationUnknown})
    {
        ForgetScreenKeys();
        screen.SetScreenOrientation(orientation);
        EXPECT_EQ(orientation, screen.GetScreenOrientation());
        ExpectSize(480, 320);
        ExpectScreenKeys(480, 320, 1);
    }
}

TEST_F(ScreenManagerIPhoneTest, ARequestedResolutionIsAppliedByTheNextUpdate)
{
    ScreenManager& screen = GetScreenManager();
    screen.SetScreenOrientation(kLandscapeRight);
    ForgetScreenKeys();

    // The request only records what is wanted. Size and keys change in Update, so a frame that has
    // begun keeps its size until then.
    screen.RequestResolution(640, 960, false, 30);
    ExpectSize(480, 320);
    EXPECT_FALSE(AnyScreenKey());

    screen.Update();
    // 640 by 960 is a portrait size. The screen is in landscape, so the sides are swapped to 960
    // by 640, and the keys hold the swapped size together with 0 for full screen.
    ExpectSize(960, 640); // fitted to the landscape orientation
    ExpectScreenKeys(960, 640, 0);

    ForgetScreenKeys();
    screen.Update(); // the request is used up
    EXPECT_FALSE(AnyScreenKey());
}

TEST_F(ScreenManagerIPhoneTest, AFullScreenChangeIsAppliedUnlessAlreadyInPlace)
{
    ScreenManager& screen = GetScreenManager();
    // The screen starts with full screen off, so this is a real change and the keys are written
    // with the size unchanged.
    screen.RequestSetFullscreen(true);
    screen.Update();
    ExpectScreenKeys(320, 480, 1);

    // Full screen unavailable turns the request into "off", which is the
    // state the screen is in already.
    ForgetScreenKeys();
    s_FullScreenUnavailable = true;
    screen.RequestSetFullscreen(true);
    screen.Update();
    EXPECT_FALSE(AnyScreenKey());

    // Asking for "off" while it is off is no change either, so again no key appears.
    screen.RequestSetFullscreen(false);
    screen.Update();
    EXPECT_FALSE(AnyScreenKey());
}

TEST_F(ScreenManagerIPhoneTest, SleepTimeoutFollowsTheIdleTimer)
{
    ScreenManager& screen = GetScreenManager();
    // The timeout is not stored but read off the idle timer: 15 while the timer is on, 0 while it
    // is off. Setting 120 therefore only turns the timer on, and 15 comes back.
    EXPECT_EQ(15.0f, screen.GetSleepTimeout());
    screen.SetSleepTimeout(0.0f);
    EXPECT_FALSE(IsIdleTimerEnabled());
    EXPECT_EQ(0.0f, screen.GetSleepTimeout());
    screen.SetSleepTimeout(120.0f);
    EXPECT_TRUE(IsIdleTimerEnabled());
    EXPECT_EQ(15.0f, screen.GetSleepTimeout());
}

TEST_F(ScreenManagerIPhoneTest, AllowedOrientationBitsAreSetAndCleared)
{
    ScreenManager& screen = GetScreenManager();
    screen.SetAllowedOrientation(kAutorotateToLandscapeLeft | kAutorotateToLandscapeRight, true);
    screen.SetAllowedOrientation(kAutorotateToPortrait, true);
    // Calls add up: the two landscape bits 4 and 8 and then the portrait bit 1 make 13. Clearing
    // both portrait bits leaves 12, and clearing the upside-down bit, which was never set, changes
    // nothing else.
    EXPECT_EQ(1 | 4 | 8, screen.GetAllowedAutorotateMask());
    screen.SetAllowedOrientation(kAutorotateToPortrait | kAutorotateToPortraitUpsideDown, false);
    EXPECT_EQ(4 | 8, screen.GetAllowedAutorotateMask());
}

// The cursor hooks of a subclass see what the cursor settings pass them.
class CursorRecordingScreen : public ScreenManager
{
public:
    void ApplyCursor(bool show) override { applied.push_back(show ? "cursor on" : "cursor off"); }
    void ApplyCursorVisibility(bool visible) override { applied.push_back(visible ? "visible" : "hidden"); }
    // Both hooks append to the same list, so it shows their order as well as their arguments.
    std::vector<std::string> applied;
};

TEST(ScreenManager, BaseBehaviourDoesNotTouchTheScreen)
{
    CursorRecordingScreen screen;
    // The base class cannot change a resolution and says so with false. SetScreenSize only stores
    // the numbers that GetCurrentResolution then returns, with a refresh rate of 0 where the
    // device manager reports 60.
    EXPECT_FALSE(screen.SetResolutionImmediate(100, 200, true, 60));
    screen.SetScreenSize(100, 200);
    Resolution resolution = screen.GetCurrentResolution();
    EXPECT_EQ(100, resolution.width);
    EXPECT_EQ(200, resolution.height);
    EXPECT_EQ(0, resolution.refreshRate);
    EXPECT_EQ(0.0f, screen.GetSleepTimeout());
    std::vector<Resolution> resolutions;
    screen.GetResolutions(resolutions);
    EXPECT_TRUE(resolutions.empty());
    // The base class stores any orientation.
    screen.SetScreenOrientation(9);
    EXPECT_EQ(9, screen.GetScreenOrientation());

    screen.SetCursorInside(true);
    screen.SetShowCursor(true);
    screen.SetShowCursor(false);
    EXPECT_TRUE(screen.GetCursorInside());
    EXPECT_FALSE(screen.GetCursorVisible());
    // Comparing the whole list also proves that no further hook call was made: three setter calls
    // leave two entries, one from each hook.
    EXPECT_EQ((std::vector<std::string>{"cursor on", "hidden"}), screen.applied);
}
} // namespace
