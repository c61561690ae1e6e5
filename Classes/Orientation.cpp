/*
 * Turns the view by two routes that share the current orientation. Device turns run through the
 * Should, Will and Did methods, while ApplyPendingOrientation polls the requested orientation once
 * per frame. They meet in m_LastAutorotateTarget: under auto-rotation a turn that the platform is
 * not allowed to perform is still recorded there, and the next frame step applies it.
 */
#include "Classes/Orientation.h"

namespace
{

bool IsLandscape(int orientation)
{
    return orientation == 3 || orientation == 4;
}

// The view's rotation per orientation 1-4, single precision as the platform takes it.
const float kViewRotations[5] = {0.0f, 0.0f, 3.1415927f, 1.5707964f, -1.5707964f};

} // namespace

// For example 3 gives mask 1 << 2 = 4, while 0 or 5 becomes 1 with mask 1.
int ConvertInterfaceOrientation(int platformOrientation, int* outMask)
{
    int orientation = platformOrientation == 2 || platformOrientation == 3 || platformOrientation == 4
                          ? platformOrientation
                          : 1;
    if (outMask != nullptr)
        *outMask = 1 << (orientation - 1);
    return orientation;
}

bool OrientationsFlipAspect(int from, int to)
{
    return IsLandscape(from) != IsLandscape(to);
}

OrientationController::OrientationController(OrientationHost& host, int screenWidth, int screenHeight)
    : m_Host(host), m_ScreenWidth(screenWidth), m_ScreenHeight(screenHeight), m_ViewWidth(screenWidth),
      m_ViewHeight(screenHeight)
{
}

// The orientation must be 1 to 4, as it indexes the rotation table; slot 0 is a filler. On a 640 x
// 960 screen, 3 gives a 960 x 640 view turned by a quarter circle.
void OrientationController::SetViewFor(int orientation)
{
    m_ViewRotation = kViewRotations[orientation];
    m_ViewWidth = IsLandscape(orientation) ? m_ScreenHeight : m_ScreenWidth;
    m_ViewHeight = IsLandscape(orientation) ? m_ScreenWidth : m_ScreenHeight;
}

bool OrientationController::ShouldAutorotateToInterfaceOrientation(int platformOrientation)
{
    int mask = 0;
    int orientation = ConvertInterfaceOrientation(platformOrientation, &mask);
    int requested = m_Host.GetRequestedOrientation();
    // A fixed request accepts just that orientation, and the last target is left alone.
    if (requested != 5)
        return orientation == requested;
    if ((m_Host.GetAllowedAutorotateMask() & mask) == 0)
        return false;
    // Recorded before the answer is known, because ApplyPendingOrientation needs it when the
    // answer is false.
    m_LastAutorotateTarget = orientation;
    if (m_RotateAfterMovie || m_Host.UsesOSAutorotation())
        return true;
    return !m_OSAutorotationSuppressed;
}

void OrientationController::WillRotateToInterfaceOrientation(int platformOrientation)
{
    m_CurrentOrientation = ConvertInterfaceOrientation(platformOrientation);
}

// Relies on WillRotateToInterfaceOrientation having stored the new orientation.
void OrientationController::DidRotateFromInterfaceOrientation(int oldOrientation)
{
    m_Host.SetScreenOrientation(m_CurrentOrientation);
    SetViewFor(m_CurrentOrientation);
    // After a movie the surface is re-created even if the aspect stays the same.
    if ((OrientationsFlipAspect(oldOrientation, m_CurrentOrientation) || m_RotateAfterMovie) && m_SurfaceReady)
        m_Host.RecreateSurface(m_ViewWidth, m_ViewHeight);
    m_RotateAfterMovie = false;
}

void OrientationController::DeviceOrientationChanged(int platformOrientation)
{
    if (!ShouldAutorotateToInterfaceOrientation(platformOrientation))
        return;
    // Saved now because the next call overwrites it.
    int old = m_CurrentOrientation;
    WillRotateToInterfaceOrientation(platformOrientation);
    DidRotateFromInterfaceOrientation(old);
}

void OrientationController::ApplyPendingOrientation()
{
    // Until an allowed device turn has been seen, the last target is 0 and the range check below
    // returns.
    int target = m_Host.GetRequestedOrientation();
    if (target == 5)
        target = m_LastAutorotateTarget;
    // Only the four orientations can be applied; anything else would index
    // past the view tables.
    if (target < 1 || target > 4 || target == m_CurrentOrientation)
        return;

    // Finishes the GPU's work before its surface may be replaced.
    m_Host.FinishRendering();
    m_Host.SetKeyboardAccessoriesHidden(true);
    SetViewFor(target);
    m_StatusBarOrientation = target >= 2 ? target : 1;
    m_Host.SetScreenOrientation(target);
    if (OrientationsFlipAspect(m_CurrentOrientation, target))
    {
        m_Host.RecreateSurface(m_ViewWidth, m_ViewHeight);
        // Two frames are rendered unseen to fill the new surface. The suppression must be lifted
        // before PresentSurface, which would otherwise do nothing.
        m_Host.SetSuppressPresent(true);
        m_Host.StepPlayerLoop();
        m_Host.StepPlayerLoop();
        m_Host.FinishRendering();
        m_Host.SetSuppressPresent(false);
        m_Host.PresentSurface();
    }
    m_Host.SetKeyboardAccessoriesHidden(false);
    // Set last, since the aspect test above compares against the old orientation.
    m_CurrentOrientation = target;
}
