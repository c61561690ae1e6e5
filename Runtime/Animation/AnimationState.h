#pragma once
// AnimationState: the playback record of one clip inside one Animation
// component: time, speed, weight, fade, wrap mode, layer, blend mode and the
// position in the clip's event list. Not an engine object; the component
// owns its states and advances the enabled ones every frame.
//
// Events reach scripts through FireAnimationEvent, a seam that the animation
// manager fills (SetAnimationEventHandler); until then passed events go
// nowhere. A handler may re-enter the state (SetTime, SetSpeed, Stop) or
// destroy the clip: the state re-reads its fields after every delivery.
//
// Main thread only. Global time is the game clock's.

#include "Runtime/Animation/AnimationClip.h"
#include "Runtime/Utilities/LinkedList.h"

#include <string>
#include <utility>

class Animation;

// (event, the state passing it, the component or null). The event is the
// clip's own; a handler that changes the clip's events must not use it after.
typedef void AnimationEventHandler(AnimationEvent& event, AnimationState& state, Animation* animation);
void SetAnimationEventHandler(AnimationEventHandler* handler);
void FireAnimationEvent(AnimationEvent& event, AnimationState& state, Animation* animation);

// A time in a clip's range under a wrap mode (0 leaves it as it is).
float WrapAnimationTime(float time, std::pair<float, float> range, int wrapMode);

class AnimationState
{
public:
    enum Flags
    {
        kFading = 0x01,
        kEnabled = 0x02,
        kStopWhenFadedOut = 0x04,
        kIsQueuedClone = 0x08,
        kOwnsCurves = 0x10,
        kAutoFadeOutStarted = 0x20,
        kDeleteAtNextUpdate = 0x40,
        kClipHasEvents = 0x80,
    };

    enum EventState
    {
        kEventsNormal = 0,
        kEventsResynchronise = 2,
        kEventsNoneLeft = 4,
        kEventsPaused = 6,
    };

    enum DirtyMask
    {
        kRebuildBindings = 1,
        kResortStates = 2,
    };

    AnimationState();
    ~AnimationState();
    AnimationState(const AnimationState&) = delete;
    AnimationState& operator=(const AnimationState&) = delete;

    // The owner's way to delete a state. A state whose events are being
    // delivered (a handler removed it or destroyed its component) is only
    // detached: clip, curves and script holder let go, and the state frees
    // itself once AdvanceTime unwinds, so no frame below the handler reads
    // freed memory.
    static void Delete(AnimationState* state);

    void Init(const std::string& name, AnimationClip* clip, double globalTime, int wrapMode, bool isClone);

    void SetWrapMode(int wrapMode);
    void SetTime(float time);
    void SetSpeed(float speed);
    void SetEnabled(bool enabled);
    void SetWeight(float weight, bool stopWhenFadedOut = false);
    // The weight alone, a fade in progress going on from it (network state).
    void SetWeightDirect(float weight) { m_Weight = weight; }
    void FadeTo(float target, float length, bool stopWhenFadedOut);
    void Stop();
    // Advances to globalTime and fires the events passed; true when the
    // state stopped. A handler may delete the state (Delete): the caller
    // then finds it gone from its owner's list and must not touch it.
    bool AdvanceTime(double globalTime, Animation* animation);
    void UpdateStopTime();
    bool UpdateFading(float deltaTime);

    // Unique to this state for the process's life: a list that outlives a
    // script callback tells it from a later state made at the same address.
    UInt64 GetSerial() const { return m_Serial; }

    // The component samples a stopped state once more at its last time.
    void BeginFinalSample();
    void EndFinalSample();

    // Curves bound by the component, one slot per bound property; the
    // binding knows each slot's curve type.
    void AllocateCurves(int count);
    void ReleaseCurves();
    void ShareCurvesFrom(const AnimationState& other);
    const void** GetCurves() const { return m_Curves; }

    // The clip-change callback (AnimationClip::SetClipChangeCallback).
    static void OnClipChanged(AnimationClip* clip, AnimationClip::UserList& users);

    // ---- Values ---------------------------------------------------------------
    const std::string& GetName() const { return m_Name; }
    void SetName(const std::string& name) { m_Name = name; }
    const std::string& GetParentName() const { return m_ParentName; }
    void SetParentName(const std::string& name) { m_ParentName = name; }
    AnimationClip* GetClip() const { return m_Clip; }
    std::pair<float, float> GetClipRange() const { return m_ClipRange; }
    float GetLength() const { return m_ClipRange.second; }
    double GetTime() const { return m_Time; }
    float GetWrappedTime() const { return m_WrappedTime; }
    float GetSavedWrappedTime() const { return m_SavedWrappedTime; }
    float GetSpeed() const { return m_Speed; }
    float GetWeight() const { return m_Weight; }
    float GetFadeSpeed() const { return m_FadeSpeed; }
    float GetFadeTarget() const { return m_FadeTarget; }
    float GetStopTime() const { return m_StopTime; }
    float GetFadeOutLength() const { return m_FadeOutLength; }
    void SetFadeOutLength(float length) { m_FadeOutLength = length; }
    int GetWrapMode() const { return m_WrapMode; }
    int GetLayer() const { return m_Layer; }
    void SetLayer(int layer) { m_Layer = layer; }
    int GetBlendMode() const { return m_BlendMode; }
    void SetBlendMode(int mode) { m_BlendMode = mode; }
    int GetEventIndex() const { return m_EventIndex; }
    // One of EventState: bits 1-2 of the clone and event bits.
    int GetEventState() const { return m_CloneAndEventBits & 6; }
    bool IsClone() const { return (m_CloneAndEventBits & 1) != 0; }
    int GetDirtyMask() const { return m_DirtyMask; }
    void ClearDirtyMask() { m_DirtyMask = 0; }
    bool GetEnabled() const { return (m_Flags & kEnabled) != 0; }
    bool IsFading() const { return (m_Flags & kFading) != 0; }
    bool HasFlag(int flag) const { return (m_Flags & flag) != 0; }
    void SetFlag(int flag, bool on) { m_Flags = on ? UInt8(m_Flags | flag) : UInt8(m_Flags & ~flag); }

    // The managed holder's pinned handle (0 while none): scripts reach the
    // state through GetOrCreateTrackedReference, which reads the record's
    // first word.
    UInt32& GetScriptHandle() { return m_ScriptHandle; }

private:
    void Detach();
    bool AdvanceTimeAndFire(double globalTime, Animation* animation);
    void SetEventState(int state) { m_CloneAndEventBits = UInt8((m_CloneAndEventBits & 1) | (state & 6)); }
    float WrapStateTime(float time) const;
    // One pass over the clip's events towards `to`; true when it reached
    // an event beyond `to` (or ran out of events), false when a callback
    // ended processing.
    bool FireEvents(float to, bool forward, float base, double offset, bool reverse, Animation* animation);
    void AdvancePingPong(float step, bool forward, Animation* animation, float& wrapped);

    // First: the tracked-reference word.
    UInt32 m_ScriptHandle;
    // Event deliveries under way, and whether Delete came meanwhile.
    UInt16 m_FiringDepth;
    bool m_DeletePending;
    const void** m_Curves;
    float m_Weight;
    float m_WrappedTime;
    double m_Time;
    double m_LastGlobalTime;
    int m_Layer;
    float m_Speed;
    float m_SyncedSpeed;
    float m_StopTime;
    float m_FadeOutLength;
    float m_FadeTarget;
    float m_FadeSpeed;
    UInt8 m_Flags;
    UInt8 m_CloneAndEventBits;
    int m_EventIndex;
    int m_DirtyMask;
    int m_WrapMode;
    UInt64 m_Serial;
    int m_BlendMode;
    float m_SavedWrappedTime;
    float m_SavedWeight;
    std::pair<float, float> m_ClipRange;
    AnimationClip* m_Clip;
    ListNode<AnimationState> m_ClipNode;
    std::string m_Name;
    std::string m_ParentName;
};
