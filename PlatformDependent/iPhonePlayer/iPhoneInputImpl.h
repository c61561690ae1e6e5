#pragma once
// The touch layer: the platform's touch events become a table of at most 16
// tracked touches that the engine reads once per frame, each with a stable
// finger number, a position in screen pixels (origin bottom left), the
// movement and time since its last frame, a tap count and a phase. Also the
// accelerometer samples of the current input frame and the device
// orientation.
//
// Events that arrive between two EndTouchFrame calls belong to the current
// input frame F; readers see frame F - 1, the one the last EndTouchFrame
// closed. Nothing here allocates per touch: the table is a fixed array
// searched linearly and readers copy records out of it. Main thread only.

#include "Runtime/Math/Vector2.h"

#include <cstddef>
#include <cstdint>
#include <vector>

enum TouchPhase
{
    kTouchBegan = 0,
    kTouchMoved = 1,
    kTouchStationary = 2,
    kTouchEnded = 3,
    kTouchCanceled = 4,
};

enum
{
    kMaxTouchCount = 16,
};

// What readers get, in the managed layout.
struct Touch
{
    int32_t fingerId; // the slot, 0 to 15
    Vector2f position;
    Vector2f deltaPosition;
    float deltaTime;
    int32_t tapCount;
    int32_t phase;
};

// One touch as the platform reports it; identity is the platform's touch
// object (never 0), locations are in points of the view, origin top left.
struct PlatformTouch
{
    uintptr_t identity;
    Vector2f location;
    Vector2f previousLocation;
    int phase;
    double timestamp;
    int tapCount;
};

struct AccelerationEvent
{
    float x, y, z;
    float deltaTime;
};

// A began, moved, ended or cancelled event: its changed touches and all
// touches the platform still tracks.
void ProcessTouchEvents(const PlatformTouch* touches, size_t touchCount, const PlatformTouch* allTouches,
                        size_t allTouchCount);
// Closes the input frame (stationary touches, ends deferred from a touch's
// first frame), then runs the input manager's mouse emulation.
void EndTouchFrame();

// Touches of the closed frame, ended ones included.
unsigned GetActiveTouchCount();
// The index-th of those, in slot order; false when index is not below the count.
bool GetTouch(unsigned index, Touch& touch);
// Touches whose phase is neither ended nor canceled, of any frame.
int GetLiveTouchCount();
// (x, screen height - y), the height in pixels from the screen manager.
void MakeScreenPoint(Vector2f& point, float x, float y);

// The screen's scale factor; touch locations are multiplied by it (1 until set).
void SetTouchContentScale(float scale);
float GetTouchContentScale();

// One accelerometer sample, timestamp in seconds. The store holds the
// samples of the input frame of the last sample.
void AddAccelerationSample(float x, float y, float z, double timestamp);
const std::vector<AccelerationEvent>& GetAccelerationEvents();

// The device's orientation (0 unknown, 1 portrait, 2 upside down, 3
// landscape left, 4 landscape right, 5 face up, 6 face down); asking starts
// the platform's orientation notifications.
int GetDeviceOrientation();
// The platform's notification of a turned device.
void SetDeviceOrientation(int orientation);
bool AreOrientationNotificationsOn();

// Player start-up: frame counter 1, empty table and store.
void InitTouchInput();
// Player cleanup: empty table and store, orientation notifications off.
void ShutdownTouchInput();
void ResetTouchTable();
