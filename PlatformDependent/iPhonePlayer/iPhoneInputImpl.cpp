/*
 * Folds batches of platform touch events into a fixed table of slots that readers sample one input
 * frame at a time. ProcessTouchEvents merges each changed touch into its slot and cancels live
 * slots the platform no longer lists; EndTouchFrame marks idle touches stationary and advances
 * s_Frame. Readers match slots stamped with the frame before s_Frame, so they belong after
 * EndTouchFrame and before the next event batch. Acceleration samples are grouped by the same
 * counter, which InitTouchInput sets up.
 */
#include "PlatformDependent/iPhonePlayer/iPhoneInputImpl.h"

#include "PlatformDependent/iPhonePlayer/ScreenManager.h"
#include "Runtime/Input/InputManager.h"
#include "Runtime/Utilities/LogAssert.h"

// Sections: the table - touch events - end of frame - readers - acceleration
// and orientation - start-up and cleanup.

namespace
{

// ---- The table ------------------------------------------------------------------

struct TouchSlot
{
    Touch touch;
    uintptr_t identity; // 0: free
    unsigned frame;     // input frame of the last update
    float timestamp;
    int deferredEnd;    // 0, or an end that came in the touch's first frame
};

TouchSlot s_Slots[kMaxTouchCount];
unsigned s_Frame = 0;
float s_ContentScale = 1.0f;

std::vector<AccelerationEvent> s_Acceleration;
float s_LastAcceleration[3] = {0.0f, 0.0f, 0.0f};
double s_LastAccelerationTime = -1.0;
unsigned s_LastAccelerationFrame = 0;

int s_DeviceOrientation = 1;
bool s_OrientationNotificationsOn = false;

bool IsFinished(int phase)
{
    return phase == kTouchEnded || phase == kTouchCanceled;
}

bool HoldsLiveTouch(const TouchSlot& slot)
{
    return slot.identity != 0 && !IsFinished(slot.touch.phase);
}

// ---- Touch events ----------------------------------------------------------------

void FreeFinishedSlots()
{
    // A finished slot keeps its identity until its frame has closed, so readers can still find the
    // end; the first event batch after that releases it.
    for (TouchSlot& slot : s_Slots)
        if (slot.frame < s_Frame && (slot.identity == 0 || IsFinished(slot.touch.phase)))
            slot.identity = 0;
}

// A slot that ended in this frame is not reused by its identity: the platform
// may hand the same object to a new touch.
TouchSlot* FindSlot(uintptr_t identity)
{
    // A slot with a deferred end is passed over too, so a new touch with the same identity gets
    // its own slot.
    for (TouchSlot& slot : s_Slots)
        if (slot.identity == identity && slot.deferredEnd == 0 &&
            !(slot.frame == s_Frame && IsFinished(slot.touch.phase)))
            return &slot;
    // The lowest free slot wins, and its index is the finger number. With all 16 taken the caller
    // drops the touch.
    for (TouchSlot& slot : s_Slots)
        if (slot.identity == 0)
        {
            slot.identity = identity;
            return &slot;
        }
    return nullptr;
}

void StartSlotFrame(TouchSlot& slot, int phase)
{
    slot.touch.tapCount = 0;
    slot.touch.deltaPosition = Vector2f(0.0f, 0.0f);
    slot.touch.deltaTime = 0.0f;
    slot.touch.phase = phase;
    slot.deferredEnd = 0;
}

// A began event restarts the record; otherwise the first event of a frame sets the phase, and
// later ones change it only for an end or from stationary to moved. Began followed by moved still
// reads as began.
void UpdatePhase(TouchSlot& slot, const PlatformTouch& touch)
{
    int phase = touch.phase;
    if (phase == kTouchBegan)
    {
        // Makes the elapsed time in UpdateSlot zero, so a reused slot does not count the gap since
        // its previous touch.
        slot.timestamp = static_cast<float>(touch.timestamp);
        StartSlotFrame(slot, kTouchBegan);
    }
    else if (slot.frame < s_Frame)
        StartSlotFrame(slot, phase);
    else if (IsFinished(phase))
    {
        // A touch that began and ended between two frames still reads as
        // began for one frame; its end shows in the next.
        if (slot.touch.phase == kTouchBegan)
            slot.deferredEnd = phase;
        else
            slot.touch.phase = phase;
    }
    else if (phase == kTouchMoved && slot.touch.phase == kTouchStationary)
        slot.touch.phase = kTouchMoved;
}

void UpdateSlot(TouchSlot& slot, const PlatformTouch& touch)
{
    UpdatePhase(slot, touch);

    // With scale 2 and a height of 960, a move from (10, 15) to (10, 20) in points runs from (20,
    // 930) to (20, 920), a delta of (0, -10). Deltas of one frame add up.
    Vector2f position, previous;
    MakeScreenPoint(position, touch.location.x * s_ContentScale, touch.location.y * s_ContentScale);
    MakeScreenPoint(previous, touch.previousLocation.x * s_ContentScale,
                    touch.previousLocation.y * s_ContentScale);
    slot.touch.position = position;
    slot.touch.deltaPosition += position - previous;
    slot.touch.tapCount = touch.tapCount;

    // A last event at 5.00 followed by events at 5.02 and 5.03 in the next frame gives a deltaTime
    // of about 0.03. An event older than the last one adds nothing.
    float elapsed = static_cast<float>(touch.timestamp) - slot.timestamp;
    if (elapsed >= 0.0f)
        slot.touch.deltaTime += elapsed;
    slot.frame = s_Frame;
    slot.timestamp = static_cast<float>(touch.timestamp);
    if (slot.touch.deltaTime < 0.0f)
        slot.touch.deltaTime = 0.0f;
    if (slot.timestamp < 0.0f)
        slot.timestamp = 0.0f;
}

bool ListsTouch(uintptr_t identity, const PlatformTouch* touches, size_t count)
{
    for (size_t i = 0; i < count; ++i)
        if (touches[i].identity == identity)
            return true;
    return false;
}

// An end or cancel the platform never sent would hold a slot for ever.
void CancelStaleTouches(const PlatformTouch* allTouches, size_t allTouchCount)
{
    for (TouchSlot& slot : s_Slots)
    {
        // A deferred end has already arrived, so the platform may no longer list the touch;
        // cancelling it here would overwrite the began phase.
        if (!HoldsLiveTouch(slot) || slot.deferredEnd != 0)
            continue;
        if (!ListsTouch(slot.identity, allTouches, allTouchCount))
        {
            slot.touch.phase = kTouchCanceled;
            ErrorString("Stale touch detected!");
        }
    }
}

} // namespace

void ProcessTouchEvents(const PlatformTouch* touches, size_t touchCount, const PlatformTouch* allTouches,
                        size_t allTouchCount)
{
    FreeFinishedSlots();
    for (size_t i = 0; i < touchCount; ++i)
    {
        // Zero marks a free slot, so a lookup would match an empty one.
        if (touches[i].identity == 0)
            continue;
        TouchSlot* slot = FindSlot(touches[i].identity);
        if (slot != nullptr)
            UpdateSlot(*slot, touches[i]);
    }
    CancelStaleTouches(allTouches, allTouchCount);
}

// ---- End of frame -------------------------------------------------------------------

void EndTouchFrame()
{
    for (TouchSlot& slot : s_Slots)
    {
        if (slot.frame >= s_Frame || !HoldsLiveTouch(slot))
            continue;
        // For a touch that began and ended in frame 7, closing frame 8 applies the end and stamps
        // the slot 8, so began and ended are read in successive frames.
        if (slot.deferredEnd != 0)
        {
            slot.touch.phase = slot.deferredEnd;
            slot.deferredEnd = 0;
        }
        else
            slot.touch.phase = kTouchStationary;
        slot.touch.deltaPosition = Vector2f(0.0f, 0.0f);
        slot.frame = s_Frame;
    }
    ++s_Frame;
    EmulateMouseWithTouches();
}

// ---- Readers --------------------------------------------------------------------------

namespace
{
bool InClosedFrame(const TouchSlot& slot)
{
    return slot.identity != 0 && slot.frame + 1 == s_Frame;
}
} // namespace

unsigned GetActiveTouchCount()
{
    unsigned count = 0;
    for (const TouchSlot& slot : s_Slots)
        count += InClosedFrame(slot) ? 1 : 0;
    return count;
}

// Counts index down over matching slots: with slots 0, 2 and 5 in the closed frame, index 1 gives
// slot 2. The index of a finger shifts when a lower slot ends; its fingerId does not.
bool GetTouch(unsigned index, Touch& touch)
{
    for (const TouchSlot& slot : s_Slots)
    {
        if (!InClosedFrame(slot))
            continue;
        if (index == 0)
        {
            touch = slot.touch;
            return true;
        }
        --index;
    }
    return false;
}

int GetLiveTouchCount()
{
    int count = 0;
    for (const TouchSlot& slot : s_Slots)
        count += HoldsLiveTouch(slot) ? 1 : 0;
    return count;
}

void MakeScreenPoint(Vector2f& point, float x, float y)
{
    ScreenManager* screen = GetScreenManagerPtr();
    float height = screen != nullptr ? static_cast<float>(screen->GetHeight()) : 0.0f;
    point = Vector2f(x, height - y);
}

void SetTouchContentScale(float scale)
{
    s_ContentScale = scale;
}

float GetTouchContentScale()
{
    return s_ContentScale;
}

// ---- Acceleration and orientation ---------------------------------------------------

namespace
{
// Leaves s_LastAccelerationTime alone, so the first sample of a new frame still measures from the
// last sample before it.
void ClearAccelerationStore()
{
    s_Acceleration.clear();
    s_LastAcceleration[0] = s_LastAcceleration[1] = s_LastAcceleration[2] = 0.0f;
}
} // namespace

void AddAccelerationSample(float x, float y, float z, double timestamp)
{
    // Clearing waits for a new frame's first sample, so a frame without samples leaves the older
    // ones readable.
    if (s_LastAccelerationFrame != s_Frame)
        ClearAccelerationStore();
    float deltaTime = s_LastAccelerationTime > 0.0 ? static_cast<float>(timestamp - s_LastAccelerationTime) : 0.0f;
    s_Acceleration.push_back(AccelerationEvent{x, y, z, deltaTime});
    s_LastAcceleration[0] = x;
    s_LastAcceleration[1] = y;
    s_LastAcceleration[2] = z;
    s_LastAccelerationTime = timestamp;
    s_LastAccelerationFrame = s_Frame;
}

// Hands out the live store, which the next sample may clear or reallocate; copy what must outlast
// it.
const std::vector<AccelerationEvent>& GetAccelerationEvents()
{
    return s_Acceleration;
}

int GetDeviceOrientation()
{
    s_OrientationNotificationsOn = true;
    return s_DeviceOrientation;
}

void SetDeviceOrientation(int orientation)
{
    s_DeviceOrientation = orientation;
}

bool AreOrientationNotificationsOn()
{
    return s_OrientationNotificationsOn;
}

// ---- Start-up and cleanup -------------------------------------------------------------

void ResetTouchTable()
{
    for (int i = 0; i < kMaxTouchCount; ++i)
    {
        TouchSlot& slot = s_Slots[i];
        slot = TouchSlot();
        slot.touch.fingerId = i;
        slot.touch.phase = kTouchCanceled;
    }
}

void InitTouchInput()
{
    // Reset slots carry frame 0, so starting at 1 makes a touch's first event open a new slot
    // frame even when it is not a began event.
    s_Frame = 1;
    ResetTouchTable();
    ClearAccelerationStore();
    s_LastAccelerationTime = -1.0;
    s_LastAccelerationFrame = 0;
    ResetMouseEmulation();
}

void ShutdownTouchInput()
{
    ResetTouchTable();
    ClearAccelerationStore();
    s_OrientationNotificationsOn = false;
}
