#pragma once
// The device's input as the platform hands it to the shell: touches (the
// changed ones of each event and every touch still down), accelerometer
// samples, device orientation changes, typing into the on-screen keyboard,
// and application life-cycle events. Two sources feed it: SDL2 (the mouse as
// one finger, finger events, keys that tilt and turn the device, text input)
// and a scripted file of recorded events. Neither names an engine type; the
// shell implements InputDelegate. Main thread only.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

enum InputTouchPhase
{
    kInputTouchBegan = 0,
    kInputTouchMoved = 1,
    kInputTouchStationary = 2,
    kInputTouchEnded = 3,
    kInputTouchCanceled = 4,
};

// One touch; locations in points of the view, origin top left.
struct InputTouch
{
    uintptr_t identity; // never 0
    float x, y;
    float previousX, previousY;
    int phase;
    double timestamp; // seconds
    int tapCount;
};

// The application's life-cycle events. Their platform names
// ("applicationWillResignActive", ...) are one table in PlatformInput.cpp,
// which recorded input is checked against.
enum class LifeCycleEvent
{
    kWillResignActive,
    kDidBecomeActive,
    kWillTerminate,
    kDidReceiveMemoryWarning,
    kWillEnterForeground,
    kDidEnterBackground,
};
const char* GetLifeCycleEventName(LifeCycleEvent event);
// The event a platform name stands for; false for any other text.
bool FindLifeCycleEvent(const std::string& name, LifeCycleEvent& event);
// The names, for messages: "applicationWillResignActive", "...", ...
std::string ListLifeCycleEventNames();

class InputDelegate
{
public:
    virtual ~InputDelegate() = default;
    virtual void OnTouches(const InputTouch* changed, size_t changedCount, const InputTouch* all,
                           size_t allCount) = 0;
    virtual void OnAcceleration(float x, float y, float z, double timestamp) = 0;
    // 1 portrait, 2 upside down, 3 landscape left, 4 landscape right.
    virtual void OnOrientation(int orientation) = 0;
    // Typing reaches the keyboard only while it shows.
    virtual bool IsKeyboardShowing() = 0;
    virtual void OnKeyboardText(const std::string& text) = 0;
    virtual void OnKeyboardReturn() = 0;
    virtual void OnLifeCycle(LifeCycleEvent event) = 0;
};

// The fingers that are down, and one delegate call per change with the
// changed touch and all touches (the changed one included). As on the
// device, no touch outlives the application leaving the screen, and more
// fingers than the screen tracks cancel every touch: a touch whose end
// never comes cannot stay down for good.
class TouchTracker
{
public:
    // The most fingers the device's screen tracks at once.
    static constexpr size_t kMostTouches = 11;

    explicit TouchTracker(InputDelegate& delegate) : m_Delegate(delegate) {}

    // A touch beyond the most the screen tracks cancels every touch down
    // and is itself dropped, with its later moves and end.
    void Begin(uintptr_t identity, float x, float y, double timestamp, int tapCount);
    // Unknown identities are ignored.
    void Move(uintptr_t identity, float x, float y, double timestamp);
    void End(uintptr_t identity, float x, float y, double timestamp);
    void Cancel(uintptr_t identity, double timestamp);
    void CancelAll(double timestamp);
    // Tells the delegate; the events that take the application from the
    // screen (resigning, the background, termination) first cancel every
    // touch down.
    void LifeCycle(LifeCycleEvent event, double timestamp);

    bool IsDown(uintptr_t identity) const { return Find(identity) != nullptr; }
    size_t GetDownCount() const { return m_Down.size(); }

private:
    InputTouch* Find(uintptr_t identity);
    const InputTouch* Find(uintptr_t identity) const;
    // Moves the touch, tells the delegate; null for an unknown identity.
    InputTouch* Update(uintptr_t identity, int phase, float x, float y, double timestamp);
    void Finish(uintptr_t identity, int phase, float x, float y, double timestamp);

    InputDelegate& m_Delegate;
    std::vector<InputTouch> m_Down;
};

// A touch that begins within 0.5 s and 20 points of the last tap counts one
// more tap; otherwise it is the first.
class TapCounter
{
public:
    int Begin(float x, float y, double timestamp);

private:
    float m_LastX = 0.0f, m_LastY = 0.0f;
    double m_LastTime = -1.0;
    int m_Count = 0;
};

// A device held upright, (0, -1, 0), that keys tilt. Samples come at the
// update interval of the clock the caller advances.
class AccelerometerSimulation
{
public:
    void SetDelegate(InputDelegate* delegate) { m_Delegate = delegate; }
    bool HasDelegate() const { return m_Delegate != nullptr; }
    void SetUpdateInterval(double seconds) { m_Interval = seconds; }
    double GetUpdateInterval() const { return m_Interval; }
    // Turns the device about its x (forward, back) and z (left, right) axes.
    void Tilt(float forward, float sideways);
    // Sends every sample due up to now, in time order.
    void Advance(double now);

private:
    InputDelegate* m_Delegate = nullptr;
    double m_Interval = 1.0 / 60.0;
    double m_NextSample = -1.0;
    float m_Forward = 0.0f, m_Sideways = 0.0f; // radians
};

// Portrait at start; each turn goes a quarter round and tells the delegate.
class OrientationSimulation
{
public:
    explicit OrientationSimulation(InputDelegate& delegate) : m_Delegate(delegate) {}
    int Get() const { return m_Orientation; }
    void Turn();

private:
    InputDelegate& m_Delegate;
    int m_Orientation = 1;
};
