#pragma once
// The engine's one object that knows the screen: its size in pixels, the
// current and the requested orientation, the orientations the device may turn
// to by itself, and the cursor and sleep settings. This base class holds the
// state and the platform-independent behaviour; the device class overrides
// what depends on the device. One instance exists per process.

#include "Runtime/Math/Rect.h"

#include <vector>

enum ScreenOrientation
{
    kScreenOrientationUnknown = 0,
    kPortrait = 1,
    kPortraitUpsideDown = 2,
    kLandscapeLeft = 3,
    kLandscapeRight = 4,
    kAutoRotation = 5, // turn freely among the allowed orientations
};

// Bits of the allowed-autorotation mask.
enum AutorotationMask
{
    kAutorotateToPortrait = 1,
    kAutorotateToPortraitUpsideDown = 2,
    kAutorotateToLandscapeLeft = 4,
    kAutorotateToLandscapeRight = 8,
};

struct Resolution
{
    int width;
    int height;
    int refreshRate;
};

// Services of the rendering side, which links above this layer and installs
// them when it starts. Unset, the window rectangle goes nowhere and full
// screen counts as available.
struct ScreenRenderingHooks
{
    void (*setWindowRect)(const Rectf& rect) = nullptr; // the render manager's window rectangle
    bool (*isFullScreenUnavailable)() = nullptr;        // from the device capabilities
};
void SetScreenRenderingHooks(const ScreenRenderingHooks& hooks);
const ScreenRenderingHooks& GetScreenRenderingHooks();

class ScreenManager
{
public:
    ScreenManager();
    virtual ~ScreenManager();
    ScreenManager(const ScreenManager&) = delete;
    ScreenManager& operator=(const ScreenManager&) = delete;

    // Once per frame: applies a pending resolution request, then a pending
    // full-screen change.
    virtual void Update();
    virtual bool SetResolutionImmediate(int width, int height, bool fullScreen, int refreshRate);
    virtual void GetResolutions(std::vector<Resolution>& outResolutions) const;
    virtual Resolution GetCurrentResolution() const;

    // The cursor hooks do nothing on a touch screen.
    virtual bool GetShowCursor() const { return true; }
    virtual void ApplyCursor(bool show) {}
    virtual bool GetLockCursor() const { return false; }
    virtual void ApplyCursorVisibility(bool visible) {}
    virtual bool GetAllowCursorLock() const { return true; }
    virtual void SetAllowCursorLock(bool allow) {}

    virtual float GetSleepTimeout() const { return 0.0f; }
    virtual void SetSleepTimeout(float seconds) {}

    virtual int GetWidth() const { return m_Width; }
    virtual int GetHeight() const { return m_Height; }
    virtual bool IsFullScreen() const { return m_IsFullScreen; }
    virtual int GetScreenOrientation() const { return m_ScreenOrientation; }
    virtual void SetScreenOrientation(int orientation);
    virtual void SetScreenSize(int width, int height);

    // Applied by the next Update.
    void RequestResolution(int width, int height, bool fullScreen, int refreshRate);
    void RequestSetFullscreen(bool fullScreen);

    void SetCursorInside(bool inside);
    bool GetCursorInside() const { return m_CursorInside; }
    void SetShowCursor(bool show);
    bool GetCursorVisible() const { return m_CursorVisible; }

    void SetAllowedOrientation(int maskBits, bool allowed);
    int GetAllowedAutorotateMask() const { return m_AllowedAutorotateMask; }

    // Written by player start-up and by scripts without any check; read by
    // the view controller, which applies it.
    int GetRequestedOrientation() const { return m_RequestedOrientation; }
    void SetRequestedOrientation(int orientation) { m_RequestedOrientation = orientation; }

protected:
    static const int kNoRequest = -1;

    // Pending resolution request (kNoRequest = none).
    int m_ResolutionWidthRequest;
    int m_ResolutionHeightRequest;
    int m_FullScreenChangeRequest; // kNoRequest, else 0 or 1
    int m_RefreshRateRequest;
    bool m_FullScreenRequest;

    bool m_CursorVisible;
    bool m_CursorInside;
    bool m_IsFullScreen;

    int m_Width;
    int m_Height;
    int m_AllowedAutorotateMask;
    int m_ScreenOrientation;
    int m_RequestedOrientation;

private:
    void ApplyFullScreenChangeRequest();
};

// The process-wide instance, made by the engine's start-up and deleted by its
// cleanup. GetScreenManagerPtr is null outside that span.
ScreenManager& GetScreenManager();
ScreenManager* GetScreenManagerPtr();
void CreateScreenManager();
void DestroyScreenManager();
