/*
 * Keeps the screen state in plain fields and delays script-style changes to one point in the
 * frame. The request methods only record values; Update turns them into SetResolutionImmediate
 * calls, which are virtual, so the derived class decides what a change does. The rendering hooks
 * are one copy for the whole process, kept outside the object, so they can be installed before a
 * manager exists.
 */
#include "PlatformDependent/iPhonePlayer/ScreenManager.h"

namespace
{
ScreenRenderingHooks s_RenderingHooks;
} // namespace

void SetScreenRenderingHooks(const ScreenRenderingHooks& hooks)
{
    s_RenderingHooks = hooks;
}

const ScreenRenderingHooks& GetScreenRenderingHooks()
{
    return s_RenderingHooks;
}

ScreenManager::ScreenManager()
    : m_ResolutionWidthRequest(kNoRequest), m_ResolutionHeightRequest(kNoRequest),
      m_FullScreenChangeRequest(kNoRequest), m_RefreshRateRequest(kNoRequest), m_FullScreenRequest(false),
      m_CursorVisible(true), m_CursorInside(false), m_IsFullScreen(false), m_Width(0), m_Height(0),
      m_AllowedAutorotateMask(0), m_ScreenOrientation(kPortrait),
      m_RequestedOrientation(kScreenOrientationUnknown)
{
}

ScreenManager::~ScreenManager()
{
}

void ScreenManager::Update()
{
    // Both sizes must be set: a width or height of -1 equals kNoRequest and makes the whole
    // request count as none.
    if (m_ResolutionWidthRequest != kNoRequest && m_ResolutionHeightRequest != kNoRequest)
    {
        SetResolutionImmediate(m_ResolutionWidthRequest, m_ResolutionHeightRequest, m_FullScreenRequest,
                               m_RefreshRateRequest);
        m_ResolutionWidthRequest = kNoRequest;
        m_ResolutionHeightRequest = kNoRequest;
    }
    // Runs second, so that with both pending the full-screen change reads the size the resolution
    // request has just left.
    if (m_FullScreenChangeRequest != kNoRequest)
    {
        ApplyFullScreenChangeRequest();
        m_FullScreenChangeRequest = kNoRequest;
    }
}

void ScreenManager::ApplyFullScreenChangeRequest()
{
    bool requested = m_FullScreenChangeRequest != 0;
    // When full screen is unavailable, a request for it turns into one for windowed mode, which
    // the next test drops if the screen is already windowed.
    if (s_RenderingHooks.isFullScreenUnavailable != nullptr && s_RenderingHooks.isFullScreenUnavailable())
        requested = false;
    if (IsFullScreen() == requested)
        return;
    SetResolutionImmediate(GetWidth(), GetHeight(), requested, 0);
}

bool ScreenManager::SetResolutionImmediate(int width, int height, bool fullScreen, int refreshRate)
{
    // The base applies nothing. Update ignores this result and clears the request either way, so a
    // refused change is not retried.
    return false;
}

void ScreenManager::GetResolutions(std::vector<Resolution>& outResolutions) const
{
}

Resolution ScreenManager::GetCurrentResolution() const
{
    return Resolution{GetWidth(), GetHeight(), 0};
}

void ScreenManager::SetScreenOrientation(int orientation)
{
    m_ScreenOrientation = orientation;
}

void ScreenManager::SetScreenSize(int width, int height)
{
    m_Width = width;
    m_Height = height;
}

void ScreenManager::RequestResolution(int width, int height, bool fullScreen, int refreshRate)
{
    // There is no queue: a second request before the next Update replaces the first.
    m_ResolutionWidthRequest = width;
    m_ResolutionHeightRequest = height;
    m_FullScreenRequest = fullScreen;
    m_RefreshRateRequest = refreshRate;
}

void ScreenManager::RequestSetFullscreen(bool fullScreen)
{
    m_FullScreenChangeRequest = fullScreen ? 1 : 0;
}

void ScreenManager::SetCursorInside(bool inside)
{
    m_CursorInside = inside;
    ApplyCursor(GetShowCursor());
}

void ScreenManager::SetShowCursor(bool show)
{
    m_CursorVisible = show;
    // Only hiding takes effect at once; showing just records the flag.
    if (!show)
        ApplyCursorVisibility(false);
}

void ScreenManager::SetAllowedOrientation(int maskBits, bool allowed)
{
    // Other bits stay as they are: with 1 and 4 allowed the mask is 5, and disallowing 4 gives 5 &
    // ~4 = 1.
    if (allowed)
        m_AllowedAutorotateMask |= maskBits;
    else
        m_AllowedAutorotateMask &= ~maskBits;
}
