/*
 * Turns global time into a clip's playback time, fires the events passed on the way and moves the
 * blend weight along fades. AdvanceTime is the entry for each update: it steps m_Time, derives
 * m_WrappedTime, lets FireEvents call the handler and ends in UpdateFading, whose true result
 * means the state has just faded out and stopped. m_Time is playback time and m_WrappedTime the
 * position in the clip, so they change together. A handler may change time or speed, drop the clip
 * or delete the state; the result of FireEvents and m_FiringDepth carry that back to the callers.
 */
#include "Runtime/Animation/AnimationState.h"

#include "Runtime/BaseClasses/ScriptingWrapperBackend.h"

#include "Runtime/BaseClasses/GameClock.h"
#include "Runtime/Utilities/LogAssert.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <limits>

namespace
{

AnimationEventHandler* s_EventHandler = nullptr;

int Sign(float value)
{
    if (value == 0.0f)
        return 0;
    return value > 0.0f ? 1 : -1;
}

// fmod keeps the sign of its argument, so cycle -1 gives -1. Testing against 0 instead of 1 counts
// that cycle as odd too.
bool IsOdd(double cycle)
{
    return std::fmod(cycle, 2.0) != 0.0;
}

// Increments before returning, so the first state gets 1. The atomic keeps two threads from
// drawing the same number.
UInt64 NextStateSerial()
{
    static std::atomic<UInt64> s_LastSerial{0};
    return ++s_LastSerial;
}

} // namespace

void SetAnimationEventHandler(AnimationEventHandler* handler)
{
    s_EventHandler = handler;
}

// Without a handler the event is dropped, yet FireEvents still moves past it, so a handler set
// later does not receive it.
void FireAnimationEvent(AnimationEvent& event, AnimationState& state, Animation* animation)
{
    if (s_EventHandler != nullptr)
        s_EventHandler(event, state, animation);
}

AnimationState::AnimationState()
    : m_ScriptHandle(0),
      m_FiringDepth(0),
      m_DeletePending(false),
      m_Curves(nullptr),
      m_Weight(0.0f),
      m_WrappedTime(0.0f),
      m_Time(0.0),
      m_LastGlobalTime(GetGameClockTime()),
      m_Layer(0),
      m_Speed(1.0f),
      m_SyncedSpeed(1.0f),
      m_StopTime(0.0f),
      m_FadeOutLength(0.0f),
      m_FadeTarget(0.0f),
      m_FadeSpeed(0.0f),
      m_Flags(0),
      m_CloneAndEventBits(0),
      m_EventIndex(-1),
      m_DirtyMask(kRebuildBindings | kResortStates),
      m_WrapMode(kWrapModeDefault),
      m_Serial(NextStateSerial()),
      m_BlendMode(0),
      m_SavedWrappedTime(0.0f),
      m_SavedWeight(0.0f),
      m_ClipRange(0.0f, 1.0f),
      m_Clip(nullptr),
      m_ClipNode(this)
{
}

AnimationState::~AnimationState()
{
    Detach();
}

// For a state deleted while its events fire this runs twice, in Delete and again in the
// destructor. The null m_Clip is also how FireEvents learns, after a callback, that it must stop.
void AnimationState::Detach()
{
    ReleaseTrackedReference(m_ScriptHandle);
    m_ClipNode.RemoveFromList();
    ReleaseCurves();
    m_Clip = nullptr;
    SetFlag(kClipHasEvents, false);
}

// While AdvanceTime is on the stack the object must stay in memory. The state then only lets go of
// its clip and curves here, and the outermost AdvanceTime deletes it.
void AnimationState::Delete(AnimationState* state)
{
    if (state == nullptr)
        return;
    if (state->m_FiringDepth == 0)
    {
        delete state;
        return;
    }
    state->Detach();
    state->m_DeletePending = true;
}

void AnimationState::Init(const std::string& name, AnimationClip* clip, double globalTime, int wrapMode, bool isClone)
{
    m_CloneAndEventBits = UInt8((m_CloneAndEventBits & ~1) | (isClone ? 1 : 0));
    m_Clip = clip;
    m_Flags &= UInt8(~kClipHasEvents);
    m_Name = name;
    // With a null clip the range stays as it was, 0 to 1 for a new state.
    if (clip != nullptr)
    {
        m_ClipRange = clip->GetRange();
        clip->GetUsers().push_back(m_ClipNode);
        SetFlag(kClipHasEvents, clip->HasEvents());
    }
    m_EventIndex = -1;
    SetEventState(kEventsResynchronise);
    m_Time = 0.0;
    m_BlendMode = 0;
    m_Layer = 0;
    m_LastGlobalTime = globalTime;
    m_Speed = m_SyncedSpeed = 1.0f;
    // Drops the flags of earlier use except these two: without kOwnsCurves an array still held
    // would never be freed, and kClipHasEvents was set just above.
    m_Flags &= UInt8(kOwnsCurves | kClipHasEvents);
    m_Weight = 0.0f;
    m_FadeOutLength = 0.0f;
    m_WrappedTime = 0.0f;
    // Speed, time and range must be in place by now, because SetWrapMode derives the wrapped time
    // and the stop time from them.
    SetWrapMode(wrapMode);
    SetTime(0.0f);
    m_DirtyMask = kRebuildBindings | kResortStates;
}

// The end itself counts as outside the range. For range 1 to 3 and time 3.5, loop gives 1 + 0.5 =
// 1.5, ping-pong 1 + 1.5 = 2.5, once and clamp forever 3, and the default mode leaves 3.5.
float WrapAnimationTime(float time, std::pair<float, float> range, int wrapMode)
{
    const float start = range.first;
    const float end = range.second;
    if (time < end && time >= start)
        return time;
    switch (wrapMode)
    {
    case kWrapModeLoop: return start + Repeat(time - start, end - start);
    case kWrapModeOnce:
    case kWrapModeClampForever: return time >= end ? end : start;
    case kWrapModePingPong: return start + PingPong(time - start, end - start);
    default: return time;
    }
}

float AnimationState::WrapStateTime(float time) const
{
    return WrapAnimationTime(time, m_ClipRange, m_WrapMode);
}

void AnimationState::SetWrapMode(int wrapMode)
{
    m_WrapMode = wrapMode;
    m_WrappedTime = WrapStateTime(float(m_Time));
    UpdateStopTime();
}

void AnimationState::SetTime(float time)
{
    m_Time = time;
    m_WrappedTime = WrapStateTime(time);
    // The next FireEvents then searches for its event from the new time. During a callback the
    // same mark tells the running FireEvents that its pass is out of date.
    SetEventState(kEventsResynchronise);
}

void AnimationState::SetSpeed(float speed)
{
    if (GetEventState() != kEventsPaused)
    {
        // m_EventIndex names the next event for one direction only, so a change of sign, to or
        // from 0 included, needs a new search. The old speed must still be in m_Speed here.
        if (Sign(m_Speed) != Sign(speed))
            SetEventState(kEventsResynchronise);
    }
    else if (Sign(speed) != 0)
    {
        // Paused on an event: carry on with the next one in the new direction.
        int direction = Sign(speed);
        const float length = m_ClipRange.second - m_ClipRange.first;
        // Odd cycles play the clip the other way. With range 0 to 2 and playback time 3 the cycle
        // is floor(1.5) = 1, so a positive speed runs towards the clip's start and the index goes
        // down.
        if (m_WrapMode == kWrapModePingPong && length > 0.0f &&
            IsOdd(std::floor((m_Time - m_ClipRange.first) / length)))
            direction = -direction;
        m_EventIndex += direction > 0 ? 1 : -1;
        SetEventState(kEventsNormal);
    }
    m_Speed = m_SyncedSpeed = speed;
    UpdateStopTime();
}

void AnimationState::SetEnabled(bool enabled)
{
    // Restarts the clock only on a real change from disabled to enabled, so the time spent
    // disabled does not arrive as one large step.
    if (enabled && !GetEnabled())
        m_LastGlobalTime = GetGameClockTime();
    SetFlag(kEnabled, enabled);
}

void AnimationState::SetWeight(float weight, bool stopWhenFadedOut)
{
    m_Weight = weight;
    SetFlag(kStopWhenFadedOut, stopWhenFadedOut);
    SetFlag(kFading | kAutoFadeOutStarted, false);
}

void AnimationState::FadeTo(float target, float length, bool stopWhenFadedOut)
{
    // Weight per second: from 0.2 to 1 in 0.5 seconds gives 1.6. Very short lengths use a factor
    // of 1000 instead of dividing by nearly zero.
    const float candidate = length > 0.001f ? (target - m_Weight) / length : (target - m_Weight) * 1000.0f;
    // A second fade to the same target never slows a running one down.
    const bool keepRunningSpeed =
        IsFading() && std::fabs(m_FadeTarget - target) < 0.0001f && std::fabs(m_FadeSpeed) > std::fabs(candidate);
    if (!keepRunningSpeed)
        m_FadeSpeed = candidate;
    m_FadeTarget = target;
    SetFlag(kFading, true);
    SetFlag(kStopWhenFadedOut, stopWhenFadedOut);
    SetFlag(kAutoFadeOutStarted, false);
    // With a speed of 0, as when the weight already equals the target, the weight would never pass
    // the target and the fade would never end. At 1000 the next update with time in it finishes
    // it.
    if (std::fabs(m_FadeSpeed) < 0.0001f)
        m_FadeSpeed = 1000.0f;
}

void AnimationState::Stop()
{
    // Must be tested before kEnabled is cleared: a queued clone that was not enabled is not marked
    // for deletion.
    if (GetEnabled() && HasFlag(kIsQueuedClone))
        SetFlag(kDeleteAtNextUpdate, true);
    SetFlag(kEnabled, false);
    SetTime(0.0f);
    SetFlag(kFading | kStopWhenFadedOut, false);
}

// Depends on speed, wrap mode and range, so SetSpeed and SetWrapMode call it after storing their
// values. The infinities stand for modes that have no stop time.
void AnimationState::UpdateStopTime()
{
    const bool forward = m_Speed >= 0.0f;
    if (m_WrapMode == kWrapModeDefault || m_WrapMode == kWrapModeOnce)
        m_StopTime = forward ? m_ClipRange.second : m_ClipRange.first;
    else
        m_StopTime = forward ? std::numeric_limits<float>::infinity() : -std::numeric_limits<float>::infinity();
}

bool AnimationState::UpdateFading(float deltaTime)
{
    if (!HasFlag(kAutoFadeOutStarted) && (m_WrapMode == kWrapModeDefault || m_WrapMode == kWrapModeOnce))
    {
        // With a stop time of 2 and a fade length of 0.5, forward play starts its fade once m_Time
        // passes 1.5.
        const bool nearStop =
            m_Speed >= 0.0f ? m_Time > m_StopTime - m_FadeOutLength : m_Time < m_StopTime + m_FadeOutLength;
        if (nearStop)
        {
            FadeTo(0.0f, m_FadeOutLength, true);
            // Has to follow FadeTo, which clears this flag. Without it each update would start the
            // fade again.
            SetFlag(kAutoFadeOutStarted, true);
        }
    }
    if (IsFading())
    {
        m_Weight += deltaTime * m_FadeSpeed;
        if ((m_FadeSpeed > 0.0f && m_Weight > m_FadeTarget) || (m_FadeSpeed <= 0.0f && m_Weight < m_FadeTarget))
        {
            m_Weight = m_FadeTarget;
            SetFlag(kFading | kAutoFadeOutStarted, false);
            if (HasFlag(kStopWhenFadedOut))
            {
                // Stop rewinds the time to 0, so the last clip position is kept first for
                // BeginFinalSample.
                m_SavedWrappedTime = m_WrappedTime;
                Stop();
                return true;
            }
        }
    }
    return false;
}

// ---- Advancing and events ------------------------------------------------------------------

bool AnimationState::FireEvents(float to, bool forward, float base, double offset, bool reverse, Animation* animation)
{
    if (m_Clip == nullptr)
        return true;
    const float startWrapped = m_WrappedTime;
    const int startSign = Sign(m_SyncedSpeed);

    if (GetEventState() == kEventsResynchronise)
    {
        // Relies on events in ascending time and includes one exactly at the current time. With
        // events at 0.5 and 1.0 and the clip at 0.7, forward finds index 1 and backward index 0.
        const AnimationClip::Events& events = m_Clip->GetEvents();
        int found = -1;
        if (forward)
        {
            for (int i = 0; i < int(events.size()) && found < 0; ++i)
                if (events[i].time >= m_WrappedTime)
                    found = i;
        }
        else
        {
            for (int i = int(events.size()) - 1; i >= 0 && found < 0; --i)
                if (events[i].time <= m_WrappedTime)
                    found = i;
        }
        if (found >= 0)
        {
            m_EventIndex = found;
            SetEventState(kEventsNormal);
        }
        else
        {
            SetEventState(kEventsNoneLeft);
        }
    }
    // Nothing left in this direction, or paused on an event: nothing fires.
    if (GetEventState() != kEventsNormal)
        return true;

    for (;;)
    {
        // Re-read on every turn: a callback may have added events or destroyed the clip.
        AnimationClip::Events& events = m_Clip->GetEvents();
        if (m_EventIndex < 0 || m_EventIndex >= int(events.size()))
            return true;
        const float eventTime = events[m_EventIndex].time;
        // An event exactly at to still fires in this pass; the index then moves past it, so the
        // next pass does not fire it again.
        if (forward ? eventTime > to : eventTime < to)
            return true;
        FireAnimationEvent(events[m_EventIndex], *this, animation);
        if (m_Clip == nullptr)
            return false;
        if (GetEventState() == kEventsResynchronise)
        {
            // The callback set the time (its time stays in force) or turned
            // the speed round (play continues from this event, backwards).
            if (Sign(m_SyncedSpeed) == startSign || m_WrappedTime != startWrapped)
                return false;
            m_WrappedTime = eventTime;
            // Puts playback time back to the moment of the event, undoing the rest of the step
            // that AdvanceTimeAndFire had already added.
            m_Time = double(eventTime - base) * (reverse ? -1.0 : 1.0) + offset;
            if (m_SyncedSpeed == 0.0f)
            {
                SetEventState(kEventsPaused);
                return false;
            }
            m_EventIndex += forward ? -1 : 1;
            SetEventState(kEventsNormal);
            return false;
        }
        m_EventIndex += forward ? 1 : -1;
    }
}

void AnimationState::AdvancePingPong(float step, bool forward, Animation* animation, float& wrapped)
{
    const float start = m_ClipRange.first;
    const float end = m_ClipRange.second;
    const float length = end - start;
    wrapped = start + PingPong(float(m_Time - start), length);
    if (!HasFlag(kClipHasEvents))
        return;

    const double previousTime = m_Time - step;
    const double previousCycle = length > 0.0f ? std::floor((previousTime - start) / length) : 0.0;
    const double cycle = length > 0.0f ? std::floor((m_Time - start) / length) : 0.0;
    // The direction clip time runs in now.
    const bool clipForward = forward != IsOdd(cycle);
    const int eventCount = int(m_Clip != nullptr ? m_Clip->GetEvents().size() : 0);

    if (cycle == previousCycle)
    {
        FireEvents(wrapped, clipForward, start, m_Time - (wrapped - start), false, animation);
    }
    else if (clipForward)
    {
        // Turned at the start: up to the start backwards, then forwards to
        // the new time. Both passes measure playback time from the moment of
        // the turn; the second runs the other way round through the clip, so
        // a callback there that reverses the speed lands on the playback time
        // at which that event was passed after the turn.
        const double turn = forward ? m_Time - (wrapped - start) : m_Time + (wrapped - start);
        if (FireEvents(start, false, start, turn, forward, animation))
        {
            const AnimationClip::Events& events = m_Clip->GetEvents();
            // The first pass ran up to and including the start, so an event lying exactly there is
            // skipped to keep it from firing twice.
            m_EventIndex = eventCount > 0 && events.front().time == start ? 1 : 0;
            SetEventState(kEventsNormal);
            FireEvents(wrapped, true, start, turn, !forward, animation);
        }
    }
    else
    {
        // Turned at the end: the mirror image.
        const double turn = forward ? m_Time - (end - wrapped) : m_Time + (end - wrapped);
        if (FireEvents(end, true, end, turn, !forward, animation))
        {
            const AnimationClip::Events& events = m_Clip->GetEvents();
            // With a single event lying at the end this gives -1, which FireEvents takes as
            // nothing left to fire.
            m_EventIndex = eventCount > 0 && events.back().time == end ? eventCount - 2 : eventCount - 1;
            SetEventState(kEventsNormal);
            FireEvents(wrapped, false, end, turn, forward, animation);
        }
    }
}

// The depth counter covers nested calls, so only the outermost one deletes the state. After that
// no member may be touched, and the false it returns does not promise that the state still exists.
bool AnimationState::AdvanceTime(double globalTime, Animation* animation)
{
    ++m_FiringDepth;
    const bool stopped = AdvanceTimeAndFire(globalTime, animation);
    if (--m_FiringDepth == 0 && m_DeletePending)
    {
        delete this;
        return false;
    }
    return stopped;
}

bool AnimationState::AdvanceTimeAndFire(double globalTime, Animation* animation)
{
    const float deltaTime = float(globalTime - m_LastGlobalTime);
    m_LastGlobalTime = globalTime;
    const float step = deltaTime * m_SyncedSpeed;
    // With no step the time and events stay put, but the fade below still runs, so a state at
    // speed 0 can fade out.
    if (step != 0.0f)
    {
        const float startWrapped = m_WrappedTime;
        m_Time += step;
        const float unwrapped = startWrapped + step;
        const bool forward = m_SyncedSpeed >= 0.0f;
        const float start = m_ClipRange.first;
        const float end = m_ClipRange.second;
        const float length = end - start;
        const bool events = HasFlag(kClipHasEvents);
        float wrapped = unwrapped;

        switch (m_WrapMode)
        {
        case kWrapModeLoop:
            // The loop wraps in double precision: playback time grows without bound.
            wrapped = start + float(RepeatDouble(m_Time - start, length));
            if (unwrapped >= end)
            {
                // For range 0 to 2 and a step from 1.9 to 2.3, wrapped is 0.3 and offset 0. An
                // event at 1.95 maps to playback time 1.95 in the first pass; the second adds the
                // length, so one at 0.1 maps to 2.1.
                const double offset = m_Time - (wrapped - start) - length;
                if (events && FireEvents(end, forward, start, offset, false, animation))
                {
                    m_EventIndex = 0;
                    SetEventState(kEventsNormal);
                    FireEvents(wrapped, forward, start, offset + length, false, animation);
                }
            }
            else if (unwrapped < start)
            {
                // The same going backwards: from 2.1 to 1.7 over range 0 to 2, wrapped is 1.7 and
                // offset 2.0, so an event at 0.05 was passed at 2.05.
                const double offset = m_Time + (end - wrapped);
                if (events && FireEvents(start, forward, start, offset, false, animation))
                {
                    m_EventIndex = int(m_Clip->GetEvents().size()) - 1;
                    SetEventState(kEventsNormal);
                    FireEvents(wrapped, forward, start, offset - length, false, animation);
                }
            }
            else
            {
                // The branch was chosen on the single-precision sum. Close to the end the
                // double-precision result may already have wrapped, which would jump to the start
                // without the two event passes.
                wrapped = unwrapped;
                if (events)
                    FireEvents(unwrapped, forward, start, m_Time - (unwrapped - start), false, animation);
            }
            break;
        case kWrapModeOnce:
        case kWrapModeClampForever:
            wrapped = float(std::clamp(m_Time, double(start), double(end)));
            // The target is the unclamped time, so an event at the very end fires even when the
            // step overshoots it. Base and offset are equal because playback time and clip time
            // are the same here.
            if (events)
                FireEvents(float(m_Time), forward, start, start, false, animation);
            break;
        case kWrapModeDefault:
            if (events)
                FireEvents(unwrapped, forward, start, start, false, animation);
            break;
        case kWrapModePingPong:
            AdvancePingPong(step, forward, animation, wrapped);
            break;
        default:
            ErrorString("Unknown wrapMode");
            break;
        }
        // A callback that moved the time keeps its time.
        if (m_WrappedTime == startWrapped)
            m_WrappedTime = wrapped;
    }
    return UpdateFading(deltaTime);
}

// ---- Final sample, curves and clip changes ---------------------------------------------------

void AnimationState::BeginFinalSample()
{
    std::swap(m_WrappedTime, m_SavedWrappedTime);
    m_SavedWeight = m_Weight;
    m_Weight = 0.0001001f;
    SetFlag(kEnabled, true);
}

void AnimationState::EndFinalSample()
{
    std::swap(m_WrappedTime, m_SavedWrappedTime);
    m_Weight = m_SavedWeight;
    SetFlag(kEnabled, false);
}

void AnimationState::AllocateCurves(int count)
{
    ReleaseCurves();
    // The empty parentheses set every entry to null.
    m_Curves = new const void*[size_t(count)]();
    SetFlag(kOwnsCurves, true);
}

// Frees only an array this state allocated, never what its entries point to; a borrowed array is
// just forgotten.
void AnimationState::ReleaseCurves()
{
    if (HasFlag(kOwnsCurves))
        delete[] m_Curves;
    m_Curves = nullptr;
    SetFlag(kOwnsCurves, false);
}

// Borrows the array: kOwnsCurves stays clear after the release, so other must keep its array for
// as long as this state uses it.
void AnimationState::ShareCurvesFrom(const AnimationState& other)
{
    ReleaseCurves();
    m_Curves = other.m_Curves;
}

// A null clip cuts the users loose and leaves their ranges as they were. Either way their bindings
// are marked for rebuilding.
void AnimationState::OnClipChanged(AnimationClip* clip, AnimationClip::UserList& users)
{
    const std::pair<float, float> range = clip != nullptr ? clip->GetRange() : std::make_pair(0.0f, 1.0f);
    for (AnimationClip::UserList::iterator it = users.begin(); it != users.end(); ++it)
    {
        AnimationState& state = *it->GetData();
        if (clip != nullptr)
        {
            state.m_ClipRange = range;
            state.SetFlag(kClipHasEvents, clip->HasEvents());
        }
        else
        {
            state.m_Clip = nullptr;
            state.SetFlag(kClipHasEvents, false);
        }
        state.m_DirtyMask |= kRebuildBindings;
    }
    // Emptied only after the walk, since unlinking nodes inside the loop would break the iterator.
    if (clip == nullptr)
        users.clear();
}
