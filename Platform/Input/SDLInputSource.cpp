/*
 * Translates SDL2 events into touches, typing, tilts, turns and life-cycle events for one
 * InputDelegate. PumpEvents is called repeatedly with the current time: it matches SDL's text
 * input to the keyboard, drains the event queue through HandleEvent, then sends the accelerometer
 * samples that are due. Mouse and finger events share one TouchTracker and one TapCounter, with
 * locations converted to view points first. Life-cycle events also go through the tracker, so
 * touches are cancelled before the delegate hears of the application leaving the screen.
 */
#include "Platform/Input/SDLInputSource.h"

#include <SDL.h>

namespace
{
// The mouse is one finger with an identity no finger event gets.
const uintptr_t kMouseTouch = 1;
// Finger identities are SDL's finger IDs moved past the mouse's.
uintptr_t FingerTouch(SDL_FingerID finger)
{
    // Finger ID 0 becomes 2, clear of the mouse's 1 and of 0, which TouchTracker::Begin refuses.
    return static_cast<uintptr_t>(finger) + 2;
}
double Seconds(Uint32 milliseconds)
{
    return milliseconds / 1000.0;
}
const float kTiltStep = 0.1f; // radians per arrow key press
} // namespace

// The delegate is held by reference in the tracker and the orientation, so it must outlive this
// object.
SDLInputSource::SDLInputSource(InputDelegate& delegate, float viewWidth, float viewHeight)
    : m_Delegate(delegate), m_Touches(delegate), m_Orientation(delegate), m_ViewWidth(viewWidth),
      m_ViewHeight(viewHeight)
{
    m_Accelerometer.SetDelegate(&delegate);
}

void SDLInputSource::PumpEvents(double now)
{
    // Text input follows the keyboard, so SDL composes text only while it shows.
    bool showing = m_Delegate.IsKeyboardShowing();
    // SDL is told only when the state changes, not on each pump.
    if (showing != m_TextInputOn)
    {
        if (showing)
            SDL_StartTextInput();
        else
            SDL_StopTextInput();
        m_TextInputOn = showing;
    }
    SDL_Event event;
    while (SDL_PollEvent(&event))
        HandleEvent(&event);
    // Comes after the events so that arrow keys handled in this pump already affect its samples.
    m_Accelerometer.Advance(now);
}

// rawEvent must point to an SDL_Event.
void SDLInputSource::HandleEvent(const void* rawEvent)
{
    const SDL_Event& event = *static_cast<const SDL_Event*>(rawEvent);
    switch (event.type)
    {
    case SDL_MOUSEBUTTONDOWN:
        // SDL can also report a finger as a mouse with this special ID. Skipping those events
        // keeps one finger from becoming two touches.
        if (event.button.button == SDL_BUTTON_LEFT && event.button.which != SDL_TOUCH_MOUSEID)
        {
            // Window coordinates become view points: at a scale of 2, x = 300 becomes 150.
            float x = event.button.x / m_WindowScale, y = event.button.y / m_WindowScale;
            double time = Seconds(event.button.timestamp);
            m_Touches.Begin(kMouseTouch, x, y, time, m_Taps.Begin(x, y, time));
        }
        break;
    case SDL_MOUSEMOTION:
        // Dragging counts only with the left button held. If the touch was cancelled meanwhile,
        // the tracker ignores the move.
        if ((event.motion.state & SDL_BUTTON_LMASK) != 0 && event.motion.which != SDL_TOUCH_MOUSEID)
            m_Touches.Move(kMouseTouch, event.motion.x / m_WindowScale, event.motion.y / m_WindowScale,
                           Seconds(event.motion.timestamp));
        break;
    case SDL_MOUSEBUTTONUP:
        if (event.button.button == SDL_BUTTON_LEFT && event.button.which != SDL_TOUCH_MOUSEID)
            m_Touches.End(kMouseTouch, event.button.x / m_WindowScale, event.button.y / m_WindowScale,
                          Seconds(event.button.timestamp));
        break;
    case SDL_FINGERDOWN:
    {
        // SDL gives finger locations as fractions of the window, so 0.5 across a view 320 wide is
        // 160.
        float x = event.tfinger.x * m_ViewWidth, y = event.tfinger.y * m_ViewHeight;
        double time = Seconds(event.tfinger.timestamp);
        m_Touches.Begin(FingerTouch(event.tfinger.fingerId), x, y, time, m_Taps.Begin(x, y, time));
        break;
    }
    case SDL_FINGERMOTION:
        m_Touches.Move(FingerTouch(event.tfinger.fingerId), event.tfinger.x * m_ViewWidth,
                       event.tfinger.y * m_ViewHeight, Seconds(event.tfinger.timestamp));
        break;
    case SDL_FINGERUP:
        m_Touches.End(FingerTouch(event.tfinger.fingerId), event.tfinger.x * m_ViewWidth,
                      event.tfinger.y * m_ViewHeight, Seconds(event.tfinger.timestamp));
        break;
    case SDL_TEXTINPUT:
        // Checked again for each event, since the keyboard may have hidden after the text was
        // queued.
        if (m_Delegate.IsKeyboardShowing())
            m_Delegate.OnKeyboardText(event.text.text);
        break;
    case SDL_KEYDOWN:
        // Key repeats are not filtered out, so holding an arrow key keeps adding tilt.
        HandleKey(event.key.keysym.sym, true);
        break;
    case SDL_QUIT:
        m_Touches.LifeCycle(LifeCycleEvent::kWillTerminate, Seconds(event.quit.timestamp));
        break;
    case SDL_APP_LOWMEMORY:
        // A memory warning leaves the touches down, unlike termination.
        m_Touches.LifeCycle(LifeCycleEvent::kDidReceiveMemoryWarning, Seconds(event.common.timestamp));
        break;
    case SDL_WINDOWEVENT:
        HandleWindowEvent(event.window.event, Seconds(event.window.timestamp));
        break;
    default:
        break;
    }
}

// Focus is the application being active; minimising sends it to the
// background and restoring brings it back.
void SDLInputSource::HandleWindowEvent(int windowEvent, double time)
{
    // Losing focus and minimising both cancel touches; if both arrive, the second finds none left.
    switch (windowEvent)
    {
    case SDL_WINDOWEVENT_FOCUS_LOST:
        m_Touches.LifeCycle(LifeCycleEvent::kWillResignActive, time);
        break;
    case SDL_WINDOWEVENT_FOCUS_GAINED:
        m_Touches.LifeCycle(LifeCycleEvent::kDidBecomeActive, time);
        break;
    case SDL_WINDOWEVENT_MINIMIZED:
        m_Touches.LifeCycle(LifeCycleEvent::kDidEnterBackground, time);
        break;
    case SDL_WINDOWEVENT_RESTORED:
        // Restoring does not make the application active; that is reported when focus is gained.
        m_Touches.LifeCycle(LifeCycleEvent::kWillEnterForeground, time);
        break;
    default: break;
    }
}

void SDLInputSource::HandleKey(int keyCode, bool down)
{
    if (!down)
        return;
    // While the keyboard shows, keys belong to typing: an "o" arrives as text and must not also
    // turn the device. Return is passed on from here.
    if (m_Delegate.IsKeyboardShowing())
    {
        if (keyCode == SDLK_RETURN || keyCode == SDLK_KP_ENTER)
            m_Delegate.OnKeyboardReturn();
        return;
    }
    switch (keyCode)
    {
    // Each press adds 0.1 radians to the tilt, and releasing the key does not undo it; the
    // opposite arrow does.
    case SDLK_UP: m_Accelerometer.Tilt(kTiltStep, 0.0f); break;
    case SDLK_DOWN: m_Accelerometer.Tilt(-kTiltStep, 0.0f); break;
    case SDLK_LEFT: m_Accelerometer.Tilt(0.0f, -kTiltStep); break;
    case SDLK_RIGHT: m_Accelerometer.Tilt(0.0f, kTiltStep); break;
    case SDLK_o: m_Orientation.Turn(); break;
    case SDLK_ESCAPE:
        // Escape does nothing until a handler is set.
        if (m_EscapeHandler)
            m_EscapeHandler();
        break;
    default: break;
    }
}
