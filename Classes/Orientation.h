#pragma once
// Screen orientation of the shell: the platform's autorotation questions and
// the orientation the game requests, applied once per frame after the player
// step. An orientation change that flips the aspect re-creates the surface
// with the swapped size and renders two frames before the first present.
//
// Orientations: 0 none, 1 portrait, 2 portrait upside down, 3 landscape left,
// 4 landscape right, 5 auto-rotation. Autorotation mask bits 1, 2, 4, 8 for 1-4.

// A platform interface orientation as a ScreenOrientation (2, 3 and 4 stay,
// anything else is 1), with its mask bit when outMask is given.
int ConvertInterfaceOrientation(int platformOrientation, int* outMask = nullptr);
// True when exactly one of the two is landscape.
bool OrientationsFlipAspect(int from, int to);

// What orientation changes do to the world around them.
class OrientationHost
{
public:
    virtual ~OrientationHost() = default;
    // The screen manager's requested orientation, allowed mask and setter.
    virtual int GetRequestedOrientation() = 0;
    virtual int GetAllowedAutorotateMask() = 0;
    virtual void SetScreenOrientation(int orientation) = 0;
    virtual bool UsesOSAutorotation() = 0;
    virtual void FinishRendering() = 0;
    // Destroys the surface and makes it again for the view's new bounds.
    virtual void RecreateSurface(int width, int height) = 0;
    virtual void SetSuppressPresent(bool suppress) = 0;
    virtual void StepPlayerLoop() = 0;
    virtual void PresentSurface() = 0;
    virtual void SetKeyboardAccessoriesHidden(bool hidden) = 0;
};

class OrientationController
{
public:
    // screenWidth, screenHeight: the main screen's size in pixels, portrait.
    OrientationController(OrientationHost& host, int screenWidth, int screenHeight);

    // Start-up: when the OS does not rotate, the engine rotates the view itself.
    void SetOSAutorotationSuppressed(bool suppressed) { m_OSAutorotationSuppressed = suppressed; }
    void SetSurfaceReady(bool ready) { m_SurfaceReady = ready; }
    void SetRotateAfterMovie(bool rotate) { m_RotateAfterMovie = rotate; }

    // The platform's questions as the device turns.
    bool ShouldAutorotateToInterfaceOrientation(int platformOrientation);
    void WillRotateToInterfaceOrientation(int platformOrientation);
    void DidRotateFromInterfaceOrientation(int oldOrientation);
    // The device turned to o (1-4): the platform asks, and rotates when allowed.
    void DeviceOrientationChanged(int platformOrientation);

    // Once per frame, after the player step.
    void ApplyPendingOrientation();

    int GetCurrentOrientation() const { return m_CurrentOrientation; }
    int GetLastAutorotateTarget() const { return m_LastAutorotateTarget; }
    int GetStatusBarOrientation() const { return m_StatusBarOrientation; }
    // The view's rotation in radians and its bounds (pixels) for the current orientation.
    float GetViewRotation() const { return m_ViewRotation; }
    int GetViewWidth() const { return m_ViewWidth; }
    int GetViewHeight() const { return m_ViewHeight; }

private:
    void SetViewFor(int orientation);

    OrientationHost& m_Host;
    int m_ScreenWidth, m_ScreenHeight;
    int m_CurrentOrientation = 1;
    int m_LastAutorotateTarget = 0;
    int m_StatusBarOrientation = 1;
    bool m_OSAutorotationSuppressed = false;
    bool m_SurfaceReady = false;
    bool m_RotateAfterMovie = false;
    float m_ViewRotation = 0.0f;
    int m_ViewWidth, m_ViewHeight;
};
