/*
 * Implements the device's screen manager and owns the process-wide instance. An orientation change
 * and a resolution request both end in SetResolutionImmediate, which orders the two sides to suit
 * the orientation, informs the renderer and then stores the result. The sleep timeout has no field
 * here: it is read from and written to the device's idle timer.
 */
#include "PlatformDependent/iPhonePlayer/ScreenManagerIPhone.h"

#include "PlatformDependent/iPhonePlayer/PlayerPrefs.h"
#include "PlatformDependent/iPhonePlayer/iPhoneDeviceInfo.h"

#include <algorithm>
#include <memory>

const char kScreenWidthPreferenceKey[] = "Screenmanager Resolution Width";
const char kScreenHeightPreferenceKey[] = "Screenmanager Resolution Height";
const char kScreenFullscreenPreferenceKey[] = "Screenmanager Is Fullscreen mode";

namespace
{
const float kIdleSleepTimeout = 15.0f;
const int kDeviceRefreshRate = 60;

std::unique_ptr<ScreenManager> s_ScreenManager;

bool IsPortrait(int orientation)
{
    return orientation == kPortrait || orientation == kPortraitUpsideDown;
}

bool IsLandscape(int orientation)
{
    return orientation == kLandscapeLeft || orientation == kLandscapeRight;
}
} // namespace

bool ScreenManagerIPhone::SetResolutionImmediate(int width, int height, bool fullScreen, int refreshRate)
{
    // The order of the arguments does not matter: 480 by 320 becomes 320 by 480 in portrait and
    // 480 by 320 in landscape. With an unknown or auto-rotation value neither branch runs, and the
    // previous size is kept and sent on.
    if (IsPortrait(m_ScreenOrientation))
    {
        m_Width = std::min(width, height);
        m_Height = std::max(width, height);
    }
    else if (IsLandscape(m_ScreenOrientation))
    {
        m_Width = std::max(width, height);
        m_Height = std::min(width, height);
    }

    const ScreenRenderingHooks& hooks = GetScreenRenderingHooks();
    if (hooks.setWindowRect != nullptr)
        hooks.setWindowRect(Rectf(0.0f, 0.0f, float(m_Width), float(m_Height)));

    // Stores the fitted size, not the arguments, so the preferences agree with the window
    // rectangle.
    PlayerPrefs::SetInt(kScreenWidthPreferenceKey, m_Width);
    PlayerPrefs::SetInt(kScreenHeightPreferenceKey, m_Height);
    PlayerPrefs::SetInt(kScreenFullscreenPreferenceKey, fullScreen ? 1 : 0);
    return true;
}

Resolution ScreenManagerIPhone::GetCurrentResolution() const
{
    return Resolution{GetWidth(), GetHeight(), kDeviceRefreshRate};
}

float ScreenManagerIPhone::GetSleepTimeout() const
{
    return IsIdleTimerEnabled() ? kIdleSleepTimeout : 0.0f;
}

void ScreenManagerIPhone::SetSleepTimeout(float seconds)
{
    // Only zero or nonzero survives: after 40 seconds is set, GetSleepTimeout reports 15.
    SetIdleTimerEnabled(seconds != 0.0f);
}

void ScreenManagerIPhone::SetScreenOrientation(int orientation)
{
    // Compared unsigned, so negative values are out of range too.
    if (orientation == m_ScreenOrientation || unsigned(orientation) > unsigned(kAutoRotation))
        return;
    // Must be stored before the call below, which reads it to decide which side is the width.
    m_ScreenOrientation = orientation;
    SetResolutionImmediate(GetWidth(), GetHeight(), true, kDeviceRefreshRate);
}

ScreenManager& GetScreenManager()
{
    return *s_ScreenManager;
}

ScreenManager* GetScreenManagerPtr()
{
    return s_ScreenManager.get();
}

void CreateScreenManager()
{
    s_ScreenManager.reset(new ScreenManagerIPhone());
}

void DestroyScreenManager()
{
    s_ScreenManager.reset();
}
