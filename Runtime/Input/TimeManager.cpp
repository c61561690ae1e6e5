#include "Runtime/Input/TimeManager.h"

#include "PlatformDependent/iPhonePlayer/iPhoneDeviceInfo.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/BaseClasses/ObjectSerialize.h"
#include "Runtime/Threads/Thread.h"
#include "Runtime/Utilities/LogAssert.h"

#include <cmath>

namespace
{
const float kDefaultFixedTimestep = 0.02f;
const float kDefaultMaximumTimestep = 1.0f / 3.0f;
const float kMinimumFixedTimestep = 0.0001f;
const float kMaximumFixedTimestep = 10.0f;
const float kMaximumTimeScale = 100.0f;
// The largest frame the game clock takes after a stall. It is the only cap on
// the fixed steps one frame walks, so a stored value beyond it (1e30, infinity)
// would let a frame after a long gap walk the whole gap in fixed steps.
const float kMaximumAllowedTimestep = 10.0f;
// The step after a reset (a pause, a fresh start).
const float kResetStep = 0.02f;
// Frames closer together than this still move time by this much, so two
// frames never share one time.
const float kMinimumDeltaTime = 0.00001f;
const float kTimeScaleOneTolerance = 0.000001f;
const float kSmoothingKeep = 0.8f;
const float kSmoothingTake = 0.2f;
// Sync's period is shortened by this much so a frame is never released late
// because of the clock's granularity.
const double kSyncPeriodSlack = 0.0001;
// Sync's busy wait checks every so many reads whether the clock still moves.
const int kStuckClockReadCount = 1000;

// The time settings carry this flag in the type tree.
const TransferMetaFlags kTimeSettingFlag = 2048;

void ClearRecord(TimeManager::TimeRecord& record)
{
    record.m_CurFrameTime = 0.0;
    record.m_LastFrameTime = 0.0;
    record.m_SmoothDeltaTime = 0.0f;
    record.m_InvDeltaTime = 0.0f;
}
} // namespace

// Below the maximum and finite: an infinite scale makes game time infinite,
// then NaN, and the fixed-step loop never ends.
bool IsAcceptedTimeScale(float scale)
{
    return scale < kMaximumTimeScale && std::isfinite(scale);
}

float SafeReciprocal(float value)
{
    return value > kMinimumDeltaTime ? 1.0f / value : 1.0f;
}

TimeManager::TimeManager(BaseAllocator* allocator, ObjectCreationMode mode)
    : GlobalGameManager(allocator, mode), m_MaximumTimestep(kDefaultMaximumTimestep), m_TimeScale(1.0f),
      m_FirstFrame(false), m_ResetPending(false), m_ForceFixedStep(false), m_InsideFixedStep(false),
      m_FrameCount(0), m_CacheFrameCount(0), m_SceneUpdateCount(0), m_ZeroTimeOffset(0.0), m_StartupTime(0.0),
      m_LevelLoadOffset(0.0), m_LastSyncTime(0.0), m_Clock(GetTimeSinceStartup), m_Sleep(Thread::Sleep)
{
    m_FixedTime.m_DeltaTime = kDefaultFixedTimestep;
    ResetTime();
}

TimeManager::~TimeManager()
{
    if (GetGameClock() == this)
        SetGameClock(nullptr);
}

template <class TransferFunction> void TimeManager::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_FixedTime.m_DeltaTime, "Fixed Timestep", kTimeSettingFlag);
    transfer.Transfer(m_MaximumTimestep, "Maximum Allowed Timestep", kTimeSettingFlag);
    transfer.Transfer(m_TimeScale, "m_TimeScale", kTimeSettingFlag);
}

IMPLEMENT_OBJECT_SERIALIZE(TimeManager)

void TimeManager::AwakeFromLoad(AwakeFromLoadMode mode)
{
    Super::AwakeFromLoad(mode);
    m_FixedTime.m_SmoothDeltaTime = m_FixedTime.m_DeltaTime;
    m_FixedTime.m_InvDeltaTime = 1.0f / m_FixedTime.m_DeltaTime;
    SetGameClock(this);
}

void TimeManager::CheckConsistency()
{
    Super::CheckConsistency();
    // Written as "not within" so that NaN from damaged data is clamped too.
    float& fixedTimestep = m_FixedTime.m_DeltaTime;
    if (!(fixedTimestep >= kMinimumFixedTimestep))
        fixedTimestep = kMinimumFixedTimestep;
    if (!(fixedTimestep <= kMaximumFixedTimestep))
        fixedTimestep = kMaximumFixedTimestep;
    if (!(m_MaximumTimestep <= kMaximumAllowedTimestep) && m_MaximumTimestep == m_MaximumTimestep)
    {
        WarningStringObject(FormatString("Maximum Allowed Timestep %g is above %g s; using %g s", m_MaximumTimestep,
                                         kMaximumAllowedTimestep, kMaximumAllowedTimestep),
                            this);
        m_MaximumTimestep = kMaximumAllowedTimestep;
    }
    if (!(m_MaximumTimestep >= fixedTimestep))
        m_MaximumTimestep = fixedTimestep;
    // A time scale SetTimeScale would refuse (NaN, infinities) would stall the
    // fixed-step loop forever; loaded data gets the default instead.
    if (!IsAcceptedTimeScale(m_TimeScale))
        m_TimeScale = 1.0f;
}

void TimeManager::ResetTime()
{
    ClearRecord(m_FixedTime);
    m_FixedTime.m_InvDeltaTime = 1.0f / m_FixedTime.m_DeltaTime;
    ClearRecord(m_DynamicTime);
    if (IsWorldPlaying())
    {
        m_DynamicTime.m_DeltaTime = kResetStep;
        m_DynamicTime.m_InvDeltaTime = 1.0f / kResetStep;
    }
    else
    {
        m_DynamicTime.m_DeltaTime = 0.0f;
        m_DynamicTime.m_InvDeltaTime = 0.0f;
    }
    m_ActiveTime = m_DynamicTime;

    m_FrameCount = 0;
    m_CacheFrameCount = 0;
    m_FirstFrame = true;
    m_ResetPending = true;
    m_ForceFixedStep = true;

    m_LevelLoadOffset = 0.0;
    m_ZeroTimeOffset = m_StartupTime = GetClockNow();
}

void TimeManager::AdvanceDynamicTime(double newTime)
{
    m_DynamicTime.m_LastFrameTime = m_DynamicTime.m_CurFrameTime;
    m_DynamicTime.m_CurFrameTime = newTime;
    m_DynamicTime.m_DeltaTime = float(newTime - m_DynamicTime.m_LastFrameTime);
    // A time line started over at 0 takes one regular step.
    if (newTime == 0.0)
        m_DynamicTime.m_DeltaTime = kResetStep;
    m_DynamicTime.m_InvDeltaTime = SafeReciprocal(m_DynamicTime.m_DeltaTime);
    if (m_DynamicTime.m_SmoothDeltaTime == 0.0f)
        m_DynamicTime.m_SmoothDeltaTime = m_DynamicTime.m_DeltaTime;
    else
        m_DynamicTime.m_SmoothDeltaTime =
            m_DynamicTime.m_SmoothDeltaTime * kSmoothingKeep + m_DynamicTime.m_DeltaTime * kSmoothingTake;
    m_ActiveTime = m_DynamicTime;
}

void TimeManager::SetTime(double time)
{
    AdvanceDynamicTime(time);
    // Real time goes on from the time set.
    m_ZeroTimeOffset = GetClockNow() - m_DynamicTime.m_CurFrameTime;
}

void TimeManager::SetTimeScale(float scale)
{
    if (IsAcceptedTimeScale(scale))
    {
        m_TimeScale = scale;
        return;
    }
    ErrorString("Time.timeScale is out of range. Needs to be between 0.01 and 100.");
}

void TimeManager::Update()
{
    ++m_FrameCount;
    ++m_CacheFrameCount;

    if (m_FirstFrame)
    {
        m_FirstFrame = false;
        return;
    }
    double current = m_DynamicTime.m_CurFrameTime;
    if (m_ResetPending)
    {
        m_ResetPending = false;
        SetTime(current + m_TimeScale * kResetStep);
        return;
    }

    double realTime = GetClockNow() - m_ZeroTimeOffset;
    double elapsed = realTime - current;
    if (elapsed > m_MaximumTimestep)
        SetTime(current + m_TimeScale * m_MaximumTimestep);
    else if (elapsed < kMinimumDeltaTime)
        SetTime(current + kMinimumDeltaTime);
    else if (std::fabs(m_TimeScale - 1.0f) < kTimeScaleOneTolerance)
        AdvanceDynamicTime(realTime); // real time is followed as it is: the offset stays
    else
        SetTime(current + m_TimeScale * float(elapsed));
}

bool TimeManager::StepFixedTime()
{
    double next = m_FixedTime.m_CurFrameTime + m_FixedTime.m_DeltaTime;
    // A time that is not finite is never caught up with in whole steps.
    bool caughtUp = next > m_DynamicTime.m_CurFrameTime || !std::isfinite(m_DynamicTime.m_CurFrameTime);
    if (caughtUp && !m_ForceFixedStep)
    {
        m_ActiveTime = m_DynamicTime;
        m_InsideFixedStep = false;
        return false;
    }
    m_FixedTime.m_LastFrameTime = m_FixedTime.m_CurFrameTime;
    // The step forced after a reset runs at the reset time itself.
    if (!m_ForceFixedStep)
        m_FixedTime.m_CurFrameTime = next;
    m_ActiveTime = m_FixedTime;
    m_ForceFixedStep = false;
    m_InsideFixedStep = true;
    return true;
}

void TimeManager::Sync(int targetFrameRate)
{
    double now = GetClockNow();
    if (targetFrameRate > 0)
    {
        double period = 1.0 / targetFrameRate - kSyncPeriodSlack;
        double elapsed = now - m_LastSyncTime;
        if (elapsed < period)
        {
            m_Sleep(period - elapsed);
            double lastCheckedTime = now;
            for (int reads = 1;; ++reads)
            {
                double time = GetClockNow();
                if (time - m_LastSyncTime >= period)
                    break;
                if (reads % kStuckClockReadCount != 0)
                    continue;
                if (time == lastCheckedTime)
                    break;
                lastCheckedTime = time;
            }
            // Advancing by the period, not to the clock, keeps the rhythm's phase.
            m_LastSyncTime += period;
            return;
        }
    }
    m_LastSyncTime = now;
}

void TimeManager::SetLevelLoadTime()
{
    m_LevelLoadOffset = -m_DynamicTime.m_CurFrameTime;
}

double TimeManager::GetRealtimeSinceStartup() const
{
    return GetClockNow() - m_StartupTime;
}

void TimeManager::SetClock(ClockFunction clock)
{
    m_Clock = std::move(clock);
}

void TimeManager::SetSleepFunction(SleepFunction sleep)
{
    m_Sleep = std::move(sleep);
}

TimeManager& GetTimeManager()
{
    return *GetTimeManagerPtr();
}

TimeManager* GetTimeManagerPtr()
{
    return static_cast<TimeManager*>(GetManagerPtrFromContext(ManagerContext::kTimeManager));
}
