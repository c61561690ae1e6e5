#pragma once
// Input from SDL2's event queue: the left mouse button is one finger, finger
// events are touches, arrow keys tilt the accelerometer and "o" turns the
// device, Escape presses "done" on a platform screen that is up; window focus, minimising, low memory and quit are life-cycle
// events; while the on-screen keyboard shows, text input types into it and
// Return finishes it. Physical keys set no key state. Locations are in
// points: the window's coordinates, finger positions scaled to the view.

#include "Platform/Input/PlatformInput.h"

#include <functional>

class SDLInputSource
{
public:
    SDLInputSource(InputDelegate& delegate, float viewWidth, float viewHeight);

    // Handles every queued event (SDL's events subsystem must be up), then
    // sends the accelerometer samples due by now (seconds).
    void PumpEvents(double now);

    // Window pixels per point: a window drawn at scale 2 reports the mouse
    // in pixels, twice the points of the view.
    void SetWindowScale(float pixelsPerPoint) { m_WindowScale = pixelsPerPoint > 0.0f ? pixelsPerPoint : 1.0f; }

    AccelerometerSimulation& GetAccelerometer() { return m_Accelerometer; }
    OrientationSimulation& GetOrientation() { return m_Orientation; }

    // What Escape does (the modal screens' "done"); nothing when unset.
    void SetEscapeHandler(std::function<void()> handler) { m_EscapeHandler = std::move(handler); }

private:
    // An SDL_Event; the header names no SDL type.
    void HandleEvent(const void* event);
    void HandleKey(int keyCode, bool down);
    void HandleWindowEvent(int windowEvent, double time);

    InputDelegate& m_Delegate;
    TouchTracker m_Touches;
    TapCounter m_Taps;
    AccelerometerSimulation m_Accelerometer;
    OrientationSimulation m_Orientation;
    float m_ViewWidth, m_ViewHeight;
    float m_WindowScale = 1.0f;
    bool m_TextInputOn = false;
    std::function<void()> m_EscapeHandler;
};
