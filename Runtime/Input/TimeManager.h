#pragma once
// Game time: the time and delta of the current frame, the fixed-timestep clock
// that physics and FixedUpdate run on, the time scale, the frame counters and
// the real time since start-up. The player loop calls Sync, Update and then
// StepFixedTime until it answers false, once per frame.
//
// Three time lines: the dynamic one follows the frames, the fixed one advances
// in whole fixed steps behind it, and the active one is a copy of whichever
// is current (the fixed one while a fixed step runs). Everything that reads
// the game time reads the active copy, so a reader never sees a time line
// switched halfway.

#include "Runtime/BaseClasses/GameClock.h"
#include "Runtime/BaseClasses/GameManager.h"

#include <functional>

class TimeManager : public GlobalGameManager, public GameClock
{
    DECLARE_OBJECT_CLASS(TimeManager, GlobalGameManager)
    DECLARE_OBJECT_SERIALIZE()

public:
    struct TimeRecord
    {
        double m_CurFrameTime;
        double m_LastFrameTime;
        float m_DeltaTime;
        float m_SmoothDeltaTime;
        float m_InvDeltaTime;
    };

    TimeManager(BaseAllocator* allocator, ObjectCreationMode mode);

    void AwakeFromLoad(AwakeFromLoadMode mode) override;
    // Keeps loaded settings usable: the fixed timestep within [0.0001, 10] s,
    // the maximum allowed timestep at least the fixed timestep.
    void CheckConsistency() override;

    // ---- Called by the player loop -------------------------------------------

    // Frame-rate limiter: waits until 1/targetFrameRate - 0.0001 s have passed
    // since the previous frame; 0 or less never waits.
    void Sync(int targetFrameRate);
    // Advances the frame counters and the dynamic time once per frame; a
    // frame never moves time by more than the maximum allowed timestep
    // (scaled), and after a pause by one 0.02 s step (scaled).
    void Update();
    // True for each fixed step due this frame, with the fixed time line made
    // active; false, with the dynamic one made active, once it caught up.
    bool StepFixedTime();
    // After a level has been loaded: the time since level load starts from 0.
    void SetLevelLoadTime();
    // After a pause: the next frame does not see the pause's length.
    void MarkResetPending() { m_ResetPending = true; }

    void ResetTime();
    void SetTime(double time);
    // Values of 100 and above (and NaN) are refused with an error; 0 stops
    // game time, negative values are taken as they are.
    void SetTimeScale(float scale);

    // ---- Readings -------------------------------------------------------------

    double GetCurTime() const override { return m_ActiveTime.m_CurFrameTime; }
    int GetFrameCount() const override { return m_FrameCount; }
    float GetDeltaTime() const override { return m_ActiveTime.m_DeltaTime; }
    float GetSmoothDeltaTime() const { return m_ActiveTime.m_SmoothDeltaTime; }
    float GetInvDeltaTime() const { return m_ActiveTime.m_InvDeltaTime; }
    double GetTimeSinceLevelLoad() const { return m_ActiveTime.m_CurFrameTime + m_LevelLoadOffset; }
    double GetRealtimeSinceStartup() const;
    float GetTimeScale() const { return m_TimeScale; }
    float GetFixedDeltaTime() const { return m_FixedTime.m_DeltaTime; }
    float GetMaximumDeltaTime() const { return m_MaximumTimestep; }
    double GetFixedTime() const { return m_FixedTime.m_CurFrameTime; }
    double GetDynamicTime() const { return m_DynamicTime.m_CurFrameTime; }
    bool IsInsideFixedStep() const override { return m_InsideFixedStep; }
    const TimeRecord& GetActiveTimeRecord() const { return m_ActiveTime; }

    // A stamp for caches, advanced and reset with the frame count.
    int GetCacheFrameCount() const { return m_CacheFrameCount; }
    // The player loop passes it to the scene and advances it each frame.
    int GetSceneUpdateCount() const { return m_SceneUpdateCount; }
    void IncreaseSceneUpdateCount() { ++m_SceneUpdateCount; }

    // ---- Test seams -----------------------------------------------------------

    // Seconds from a monotonic clock; GetTimeSinceStartup by default.
    typedef std::function<double()> ClockFunction;
    void SetClock(ClockFunction clock);
    // Thread::Sleep by default.
    typedef std::function<void(double seconds)> SleepFunction;
    void SetSleepFunction(SleepFunction sleep);

protected:
    ~TimeManager() override;

private:
    double GetClockNow() const { return m_Clock(); }
    // The dynamic time line moves to newTime; its deltas follow.
    void AdvanceDynamicTime(double newTime);

    TimeRecord m_FixedTime; // its delta is the serialized "Fixed Timestep"
    TimeRecord m_DynamicTime;
    TimeRecord m_ActiveTime;

    float m_MaximumTimestep; // "Maximum Allowed Timestep"
    float m_TimeScale;       // "m_TimeScale"

    bool m_FirstFrame;
    bool m_ResetPending;
    bool m_ForceFixedStep;
    bool m_InsideFixedStep;

    int m_FrameCount;
    int m_CacheFrameCount;
    int m_SceneUpdateCount;

    double m_ZeroTimeOffset; // real time minus dynamic time
    double m_StartupTime;
    double m_LevelLoadOffset;
    double m_LastSyncTime;

    ClockFunction m_Clock;
    SleepFunction m_Sleep;
};

// 1/value for values above 0.00001, else 1.
float SafeReciprocal(float value);

TimeManager& GetTimeManager();
TimeManager* GetTimeManagerPtr();
