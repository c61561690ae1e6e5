/*
 * Turns raw input into calls on an InputDelegate and holds the state needed between events.
 * TouchTracker keeps the list of fingers down: Begin adds to it, while moves, ends and cancels
 * pass through Update, which notifies the delegate before Finish removes a touch. TapCounter
 * supplies the tap count that a caller passes to Begin. The two simulations hold a tilt and an
 * orientation, and produce samples as the caller's clock advances or a call at each turn.
 */
#include "Platform/Input/PlatformInput.h"

#include <cmath>
#include <iterator>

// ---- Life-cycle events ----------------------------------------------------------

namespace
{

// Both lookups and the name list read this table, so a new event needs a row here to be found by
// name.
const struct
{
    LifeCycleEvent event;
    const char* name;
} kLifeCycleNames[] = {
    {LifeCycleEvent::kWillResignActive, "applicationWillResignActive"},
    {LifeCycleEvent::kDidBecomeActive, "applicationDidBecomeActive"},
    {LifeCycleEvent::kWillTerminate, "applicationWillTerminate"},
    {LifeCycleEvent::kDidReceiveMemoryWarning, "applicationDidReceiveMemoryWarning"},
    {LifeCycleEvent::kWillEnterForeground, "applicationWillEnterForeground"},
    {LifeCycleEvent::kDidEnterBackground, "applicationDidEnterBackground"},
};

} // namespace

const char* GetLifeCycleEventName(LifeCycleEvent event)
{
    for (const auto& entry : kLifeCycleNames)
        if (entry.event == event)
            return entry.name;
    return "";
}

// Matches the exact, case-sensitive name; event is left untouched when false is returned.
bool FindLifeCycleEvent(const std::string& name, LifeCycleEvent& event)
{
    for (const auto& entry : kLifeCycleNames)
    {
        if (name == entry.name)
        {
            event = entry.event;
            return true;
        }
    }
    return false;
}

std::string ListLifeCycleEventNames()
{
    std::string list;
    for (const auto& entry : kLifeCycleNames)
        list += std::string(list.empty() ? "" : ", ") + "\"" + entry.name + "\"";
    return list;
}

// ---- TouchTracker ---------------------------------------------------------------

InputTouch* TouchTracker::Find(uintptr_t identity)
{
    for (InputTouch& touch : m_Down)
        if (touch.identity == identity)
            return &touch;
    return nullptr;
}

// The cast lets both overloads share one search, which changes nothing.
const InputTouch* TouchTracker::Find(uintptr_t identity) const
{
    return const_cast<TouchTracker*>(this)->Find(identity);
}

void TouchTracker::Begin(uintptr_t identity, float x, float y, double timestamp, int tapCount)
{
    if (identity == 0 || Find(identity) != nullptr)
        return;
    // With 11 touches down, a twelfth cancels those 11 and is not added, so its later moves and
    // end find no identity.
    if (m_Down.size() >= kMostTouches)
    {
        CancelAll(timestamp);
        return;
    }
    m_Down.push_back(InputTouch{identity, x, y, x, y, kInputTouchBegan, timestamp, tapCount});
    // Other touches in the full list keep the phase of their own last change.
    m_Delegate.OnTouches(&m_Down.back(), 1, m_Down.data(), m_Down.size());
}

InputTouch* TouchTracker::Update(uintptr_t identity, int phase, float x, float y, double timestamp)
{
    InputTouch* touch = Find(identity);
    if (touch == nullptr)
        return nullptr;
    touch->previousX = touch->x;
    touch->previousY = touch->y;
    touch->x = x;
    touch->y = y;
    touch->phase = phase;
    touch->timestamp = timestamp;
    // The delegate receives pointers into m_Down, so it must not begin or end touches from inside
    // this call.
    m_Delegate.OnTouches(touch, 1, m_Down.data(), m_Down.size());
    return touch;
}

void TouchTracker::Move(uintptr_t identity, float x, float y, double timestamp)
{
    Update(identity, kInputTouchMoved, x, y, timestamp);
}

void TouchTracker::Finish(uintptr_t identity, int phase, float x, float y, double timestamp)
{
    // The platform still lists an ending touch among all touches of its event.
    InputTouch* touch = Update(identity, phase, x, y, timestamp);
    // The pointer's distance from the start of the vector is the index to erase.
    if (touch != nullptr)
        m_Down.erase(m_Down.begin() + (touch - m_Down.data()));
}

void TouchTracker::End(uintptr_t identity, float x, float y, double timestamp)
{
    Finish(identity, kInputTouchEnded, x, y, timestamp);
}

void TouchTracker::Cancel(uintptr_t identity, double timestamp)
{
    const InputTouch* touch = Find(identity);
    // A cancel carries no location, so the touch ends where it last was.
    if (touch != nullptr)
        Finish(identity, kInputTouchCanceled, touch->x, touch->y, timestamp);
}

void TouchTracker::CancelAll(double timestamp)
{
    // Each pass removes the last touch, so the loop ends with an empty list.
    while (!m_Down.empty())
        Cancel(m_Down.back().identity, timestamp);
}

void TouchTracker::LifeCycle(LifeCycleEvent event, double timestamp)
{
    if (event == LifeCycleEvent::kWillResignActive || event == LifeCycleEvent::kDidEnterBackground ||
        event == LifeCycleEvent::kWillTerminate)
        CancelAll(timestamp);
    m_Delegate.OnLifeCycle(event);
}

// ---- TapCounter -----------------------------------------------------------------

namespace
{
const double kTapInterval = 0.5;
const float kTapDistance = 20.0f;
} // namespace

int TapCounter::Begin(float x, float y, double timestamp)
{
    bool near = std::hypot(x - m_LastX, y - m_LastY) <= kTapDistance;
    // A negative last time means no tap has come yet, so the first one counts as 1.
    bool soon = m_LastTime >= 0.0 && timestamp - m_LastTime <= kTapInterval;
    // Taps on one spot at 1.0, 1.4 and 1.8 s count 1, 2, 3; one at 2.4 s starts again at 1.
    // Distance is measured from the previous tap, so a run may drift.
    m_Count = near && soon ? m_Count + 1 : 1;
    m_LastX = x;
    m_LastY = y;
    m_LastTime = timestamp;
    return m_Count;
}

// ---- Accelerometer and orientation ------------------------------------------------

void AccelerometerSimulation::Tilt(float forward, float sideways)
{
    m_Forward += forward;
    m_Sideways += sideways;
}

void AccelerometerSimulation::Advance(double now)
{
    // An interval of zero or less would keep the loop below from ending.
    if (m_Delegate == nullptr || m_Interval <= 0.0)
        return;
    if (m_NextSample < 0.0)
        m_NextSample = now;
    // Upright, gravity is (0, -1, 0); tilting forward moves it onto z, sideways onto x.
    float x = std::sin(m_Sideways) * std::cos(m_Forward);
    // The vector has length 1 at any tilt: 0.1 forward alone gives about (0, -0.995, -0.0998).
    float y = -std::cos(m_Sideways) * std::cos(m_Forward);
    float z = -std::sin(m_Forward);
    // With a 0.25 s interval and a sample sent at 2.0, advancing to 2.6 sends 2.25 and 2.5 and
    // leaves 2.75 due.
    while (m_NextSample <= now)
    {
        m_Delegate->OnAcceleration(x, y, z, m_NextSample);
        m_NextSample += m_Interval;
    }
}

void OrientationSimulation::Turn()
{
    // Portrait, landscape left, upside down, landscape right, portrait.
    static const int kNext[5] = {1, 3, 4, 2, 1};
    // The current value is the index, so slot 0 is filler; the cycle runs 1, 3, 2, 4, 1.
    m_Orientation = kNext[m_Orientation];
    m_Delegate.OnOrientation(m_Orientation);
}
