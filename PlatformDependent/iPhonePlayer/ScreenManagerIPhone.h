#pragma once
// The device's screen manager: the screen turns with the device, so the size
// follows the orientation, and every change is written to the player
// preferences. Sleep follows the platform's idle timer.

#include "PlatformDependent/iPhonePlayer/ScreenManager.h"

class ScreenManagerIPhone : public ScreenManager
{
public:
    // Fits width and height to the current orientation, hands the window
    // rectangle to the rendering side and stores the screen keys of the player
    // preferences. The refresh rate is not used.
    bool SetResolutionImmediate(int width, int height, bool fullScreen, int refreshRate) override;
    Resolution GetCurrentResolution() const override;

    // 15 seconds while the idle timer is on, 0 while it is off.
    float GetSleepTimeout() const override;
    // 0 keeps the screen from dimming; any other value lets it dim.
    void SetSleepTimeout(float seconds) override;

    // Values other than the named orientations are ignored.
    void SetScreenOrientation(int orientation) override;
};

extern const char kScreenWidthPreferenceKey[];
extern const char kScreenHeightPreferenceKey[];
extern const char kScreenFullscreenPreferenceKey[];
