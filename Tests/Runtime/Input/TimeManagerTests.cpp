/*
 * Drives the game clock through whole frames on a fake clock and checks which time, delta and
 * number of fixed steps come out. In each frame Update reads the clock and moves the dynamic time;
 * StepFixedTime is then called until it returns false, letting the fixed time catch up. After a
 * reset the first frame stays at time zero and the second takes a set step of 0.02 s, so most
 * tests run past both before they measure. Further tests cover the frame rate wait in Sync, where
 * sleeping moves the same fake clock, and the correction of stored settings on load.
 */
#include "Runtime/Input/TimeManager.h"

#include "Runtime/BaseClasses/ClassRegistry.h"
#include "Runtime/Serialize/MemoryCacher.h"
#include "Runtime/Serialize/SerializeUtility.h"
#include "Tests/Common/LogCapture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace
{
// The maximum allowed timestep of a newly made time manager, in seconds; the stall tests expect
// exactly this cap.
const float kThird = 1.0f / 3.0f;

// A time manager on a clock the test moves by hand. The clock starts far from
// 0 so that game time visibly runs from its own zero.
class TimeManagerTest : public testing::Test
{
protected:
    void SetUp() override
    {
        m_Time = static_cast<TimeManager*>(
            ProduceObject<TimeManager>(&GetKestromDefaultAllocator(), CreateNormal));
        // The advance is added before the value is returned, so two reads in a row differ when
        // m_AdvancePerRead is not 0. The lambda holds the fixture, so the manager must not outlive
        // it.
        m_Time->SetClock(
            [this]()
            {
                ++m_ClockReads;
                m_Now += m_AdvancePerRead;
                return m_Now;
            });
        // Records the length asked for and moves the clock by exactly that, so no test really
        // waits.
        m_Time->SetSleepFunction(
            [this](double seconds)
            {
                m_Sleeps.push_back(seconds);
                if (!m_ClockStuck)
                    m_Now += seconds;
            });
        m_Time->CheckConsistency();
        m_Time->AwakeFromLoad(kAwakeFromCreate);
        // Comes after SetClock, so that zero time is taken from the fake clock's 1000 s.
        m_Time->ResetTime();
    }
    void TearDown() override { DestroySingleObject(m_Time); }

    // Runs the frame's fixed steps to the end and returns their number. Inside a step the current
    // time is the fixed time; after the last one it is the dynamic time again. Both are checked
    // here, so every test that goes through FrameAt checks them too.
    int RunFixedSteps()
    {
        int steps = 0;
        while (m_Time->StepFixedTime())
        {
            EXPECT_TRUE(m_Time->IsInsideFixedStep());
            EXPECT_EQ(m_Time->GetFixedTime(), m_Time->GetCurTime());
            // Ends a run that would not stop by itself. The manager is then still inside a step,
            // so the check after the loop fails and reports it.
            if (++steps > 100000)
                break;
        }
        EXPECT_FALSE(m_Time->IsInsideFixedStep());
        EXPECT_EQ(m_Time->GetDynamicTime(), m_Time->GetCurTime());
        return steps;
    }

    // One frame of the player loop at the given clock time: returns its fixed steps.
    int FrameAt(double now)
    {
        // The clock is set before Update, which measures the frame from it.
        m_Now = now;
        m_Time->Update();
        return RunFixedSteps();
    }

    // The first frame and the reset step are behind; from here time follows the clock.
    void RunPastStart()
    {
        // The clock does not matter to these two frames: the first stays at time 0 with one forced
        // step, the second moves by the set 0.02 s.
        FrameAt(m_Now);
        FrameAt(m_Now + 0.02);
    }

    TimeManager* m_Time = nullptr;
    double m_Now = 1000.0;
    // Seconds added by each read; 0 keeps the clock still between the moves a test makes.
    double m_AdvancePerRead = 0.0;
    // When true, sleeps are recorded but leave the clock where it is.
    bool m_ClockStuck = false;
    // Lets the Sync tests bound how often the clock is polled.
    int m_ClockReads = 0;
    // The seconds asked for in each sleep, in order.
    std::vector<double> m_Sleeps;
};

TEST_F(TimeManagerTest, FirstFrameRunsOneFixedStepAtTimeZero)
{
    m_Now += 5.0; // however long start-up took
    m_Time->Update();
    EXPECT_EQ(1, m_Time->GetFrameCount());
    EXPECT_EQ(0.0, m_Time->GetCurTime());
    // With no earlier frame to measure from, the delta is the set 0.02 s and its inverse 1 / 0.02
    // = 50.
    EXPECT_EQ(0.02f, m_Time->GetDeltaTime());
    EXPECT_EQ(50.0f, m_Time->GetInvDeltaTime());

    // A step is granted although the dynamic time has not moved, so fixed-step code runs once
    // before the first frame goes on.
    ASSERT_TRUE(m_Time->StepFixedTime());
    EXPECT_EQ(0.0, m_Time->GetCurTime()); // the forced step does not advance
    EXPECT_EQ(0.02f, m_Time->GetDeltaTime());
    EXPECT_EQ(50.0f, m_Time->GetInvDeltaTime());
    EXPECT_FALSE(m_Time->StepFixedTime());
    EXPECT_EQ(0.0, m_Time->GetFixedTime());
}

TEST_F(TimeManagerTest, TheFrameAfterAResetTakesOneScaledStep)
{
    FrameAt(m_Now);
    m_Time->SetTimeScale(0.5f);
    FrameAt(m_Now + 7.0); // the clock's jump is not seen
    EXPECT_EQ(2, m_Time->GetFrameCount());
    // 0.5 * 0.02 = 0.01 s. The product is formed in float and then widened, the same way as the
    // result, so exact equality holds.
    EXPECT_EQ(double(0.5f * 0.02f), m_Time->GetCurTime());

    // A pause marks a reset as well.
    double before = m_Time->GetCurTime();
    m_Time->MarkResetPending();
    // The 30 s that passed on the clock are replaced by the one scaled step.
    FrameAt(m_Now + 30.0);
    EXPECT_EQ(before + double(0.5f * 0.02f), m_Time->GetCurTime());
}

TEST_F(TimeManagerTest, AtTimeScaleOneTimeFollowsTheClock)
{
    RunPastStart();
    double start = m_Time->GetCurTime();
    double clockStart = m_Now;
    for (int frame = 1; frame <= 10; ++frame)
    {
        // Each clock time is computed from clockStart, not from the frame before, so the test's
        // own rounding does not add up over the ten frames.
        FrameAt(clockStart + frame * 0.033);
        EXPECT_NEAR(start + frame * 0.033, m_Time->GetCurTime(), 1e-9) << frame;
        EXPECT_FLOAT_EQ(0.033f, m_Time->GetDeltaTime()) << frame;
    }
    EXPECT_NEAR(m_Time->GetDynamicTime(), m_Time->GetFixedTime(), 0.02);
    EXPECT_LE(m_Time->GetFixedTime(), m_Time->GetDynamicTime());
}

TEST_F(TimeManagerTest, FixedStepsCatchUpInWholeSteps)
{
    RunPastStart();
    double fixedBefore = m_Time->GetFixedTime();
    int steps = FrameAt(m_Now + 0.1);
    double dynamicTime = m_Time->GetDynamicTime();
    // A gap of 0.1 s gives 5 steps. The 1e-9 keeps a quotient that rounding left just under a
    // whole number, such as 4.9999999999, from being cut to 4.
    EXPECT_EQ(int(std::floor((dynamicTime - fixedBefore) / 0.02 + 1e-9)), steps);
    EXPECT_LE(m_Time->GetFixedTime(), dynamicTime);
    // Together with the check above: the fixed time never passes the dynamic time and lags it by
    // less than one step.
    EXPECT_GT(m_Time->GetFixedTime() + 0.02, dynamicTime);
}

TEST_F(TimeManagerTest, ALongStallIsCappedAtTheMaximumAllowedTimestep)
{
    RunPastStart();
    double before = m_Time->GetCurTime();
    int steps = FrameAt(m_Now + 2.0);
    EXPECT_EQ(before + double(kThird), m_Time->GetCurTime());
    EXPECT_FLOAT_EQ(kThird, m_Time->GetDeltaTime());
    // One third of a second holds 16.67 steps of 0.02 s, so the count is 16 or 17, depending on
    // the remainder carried in from earlier frames.
    EXPECT_GE(steps, 16);
    EXPECT_LE(steps, 17);

    // Real time goes on from the capped time: the stall is forgotten.
    before = m_Time->GetCurTime();
    FrameAt(m_Now + 0.05);
    EXPECT_NEAR(before + 0.05, m_Time->GetCurTime(), 1e-9);

    // With a time scale the cap is scaled too.
    m_Time->SetTimeScale(2.0f);
    before = m_Time->GetCurTime();
    FrameAt(m_Now + 10.0);
    // The 10 s are cut to a third of a second and then scaled by 2, giving about 0.667 s of game
    // time.
    EXPECT_EQ(before + double(2.0f * kThird), m_Time->GetCurTime());
}

TEST_F(TimeManagerTest, TimeScaleScalesTheElapsedTime)
{
    RunPastStart();
    m_Time->SetTimeScale(0.5f);
    double before = m_Time->GetCurTime();
    FrameAt(m_Now + 0.1);
    EXPECT_NEAR(before + 0.05, m_Time->GetCurTime(), 1e-7);

    m_Time->SetTimeScale(0.0f);
    before = m_Time->GetCurTime();
    FrameAt(m_Now + 0.1);
    EXPECT_EQ(before, m_Time->GetCurTime()); // time stands still
    EXPECT_EQ(0.0f, m_Time->GetDeltaTime());
    // A delta of 0 has no inverse, so 1 stands in for it and no infinity reaches the callers.
    EXPECT_EQ(1.0f, m_Time->GetInvDeltaTime());
}

TEST_F(TimeManagerTest, FramesInOneClockTickStillAdvanceTime)
{
    RunPastStart();
    double before = m_Time->GetCurTime();
    // The clock shows the same time as in the last frame. A smallest delta of 0.00001 s is used,
    // so the delta does not become 0 at a normal time scale.
    FrameAt(m_Now);
    EXPECT_EQ(before + double(0.00001f), m_Time->GetCurTime());
    EXPECT_FLOAT_EQ(0.00001f, m_Time->GetDeltaTime());
}

TEST_F(TimeManagerTest, SmoothedDeltaFollowsTheFrames)
{
    RunPastStart();
    float smoothed = m_Time->GetSmoothDeltaTime();
    FrameAt(m_Now + 0.05);
    // Four fifths of the old value plus one fifth of the new delta: an old value of 0.02 would
    // become 0.016 + 0.01 = 0.026.
    EXPECT_FLOAT_EQ(smoothed * 0.8f + 0.05f * 0.2f, m_Time->GetSmoothDeltaTime());
}

TEST_F(TimeManagerTest, TimeScaleOutOfRangeIsRefusedWithItsMessage)
{
    struct ScaleCase
    {
        float scale;
        bool accepted;
    };
    // The upper limit is exclusive: 99.9 passes and 100 does not. Both infinities and NaN are
    // refused as well.
    const ScaleCase cases[] = {
        {99.9f, true},
        {1.0f, true},
        {0.0f, true},
        {-3.0f, true},
        {100.0f, false},
        {1000.0f, false},
        {std::numeric_limits<float>::infinity(), false},
        {-std::numeric_limits<float>::infinity(), false},
        {std::numeric_limits<float>::quiet_NaN(), false},
    };
    for (const ScaleCase& item : cases)
    {
        // A known value is set before each case, so a refused scale shows as 0.25 still in place.
        // The log is opened after it and so counts only the messages of the call under test.
        m_Time->SetTimeScale(0.25f);
        LogCapture log;
        m_Time->SetTimeScale(item.scale);
        if (item.accepted)
        {
            EXPECT_EQ(item.scale, m_Time->GetTimeScale());
            EXPECT_EQ(0u, log.Size()) << item.scale;
            continue;
        }
        EXPECT_EQ(0.25f, m_Time->GetTimeScale()) << item.scale;
        ASSERT_EQ(1u, log.Size()) << item.scale;
        EXPECT_EQ("Time.timeScale is out of range. Needs to be between 0.01 and 100.",
                  log.Entries()[0].message);
        EXPECT_EQ(LogType_Error, log.Entries()[0].type);
    }
}

// However the dynamic time stopped being finite, the fixed steps end.
TEST_F(TimeManagerTest, FixedStepsEndWhenTheTimeIsNotFinite)
{
    RunPastStart();
    for (double time : {std::numeric_limits<double>::infinity(), std::numeric_limits<double>::quiet_NaN()})
    {
        // A fixed time that adds steps can never reach infinity, and comparisons with NaN are
        // false, so the step function itself has to end the loop.
        m_Time->SetTime(time);
        EXPECT_FALSE(m_Time->StepFixedTime()) << time;
        EXPECT_FALSE(m_Time->IsInsideFixedStep());
    }
}

TEST_F(TimeManagerTest, SettingTimeRestartsTheTimeLine)
{
    RunPastStart();
    m_Time->SetTime(0.0);
    EXPECT_EQ(0.0, m_Time->GetCurTime());
    EXPECT_EQ(0.02f, m_Time->GetDeltaTime()); // not the jump back

    m_Time->SetTime(5.0);
    // SetTime moves game time but leaves no reset pending: the next frame adds the clock's 0.25 s,
    // not the set 0.02 s.
    FrameAt(m_Now + 0.25);
    EXPECT_NEAR(5.25, m_Time->GetCurTime(), 1e-9);
}

TEST_F(TimeManagerTest, LevelLoadTimeAndRealTime)
{
    RunPastStart();
    FrameAt(m_Now + 0.3);
    double loadedAt = m_Time->GetCurTime();
    m_Time->SetLevelLoadTime();
    EXPECT_EQ(0.0, m_Time->GetTimeSinceLevelLoad());
    FrameAt(m_Now + 0.2);
    EXPECT_DOUBLE_EQ(m_Time->GetCurTime() - loadedAt, m_Time->GetTimeSinceLevelLoad());

    m_Time->ResetTime();
    // The real time is read straight from the clock, so it moves without an Update.
    m_Now += 12.5;
    EXPECT_NEAR(12.5, m_Time->GetRealtimeSinceStartup(), 1e-9);
    EXPECT_EQ(0.0, m_Time->GetTimeSinceLevelLoad());
    EXPECT_EQ(0, m_Time->GetFrameCount());
}

TEST_F(TimeManagerTest, FrameCountsAdvanceTogether)
{
    // The first frame and the reset step count like any other. The scene update count stays at 0
    // until it is raised by its own call.
    for (int frame = 1; frame <= 3; ++frame)
        FrameAt(m_Now + 0.02);
    EXPECT_EQ(3, m_Time->GetFrameCount());
    EXPECT_EQ(3, m_Time->GetCacheFrameCount());
    EXPECT_EQ(0, m_Time->GetSceneUpdateCount());
    m_Time->IncreaseSceneUpdateCount();
    EXPECT_EQ(1, m_Time->GetSceneUpdateCount());
    m_Time->ResetTime();
    EXPECT_EQ(0, m_Time->GetFrameCount());
    EXPECT_EQ(0, m_Time->GetCacheFrameCount());
}

TEST_F(TimeManagerTest, IsTheGameClockOnceAwake)
{
    // SetUp has already woken the manager. The cast makes both sides GameClock pointers, so the
    // same base object is compared.
    EXPECT_EQ(static_cast<const GameClock*>(m_Time), GetGameClock());
    RunPastStart();
    FrameAt(m_Now + 0.1);
    EXPECT_EQ(m_Time->GetCurTime(), GetGameClockTime());
    EXPECT_EQ(m_Time->GetFrameCount(), GetGameClockFrameCount());
    TimeManager* time = m_Time;
    // Cleared first, so that TearDown does not destroy the manager a second time.
    m_Time = nullptr;
    DestroySingleObject(time);
    EXPECT_EQ(nullptr, GetGameClock());
}

// Sync ---------------------------------------------------------------------------

TEST_F(TimeManagerTest, SyncReleasesFramesOnAFixedRhythm)
{
    // Sync aims 0.1 ms short of the nominal period: 0.033333 - 0.0001 = 0.033233 s at 30 frames
    // per second.
    const double period = 1.0 / 30.0 - 0.0001;
    m_AdvancePerRead = 1e-6; // the busy wait sees the clock move
    m_Time->Sync(30);        // the first frame sets the phase
    double phase = m_Now;
    EXPECT_TRUE(m_Sleeps.empty());

    // Each is shorter than the period, so every one of these frames has to wait.
    const double workTimes[] = {0.001, 0.02, 0.03, 0.0};
    for (int frame = 1; frame <= 4; ++frame)
    {
        m_Now += workTimes[frame - 1];
        m_Time->Sync(30);
        // Each release is due at a multiple of the period after the phase, not one period after
        // the last release, so small overshoots do not build up.
        EXPECT_NEAR(phase + frame * period, m_Now, 1e-5) << frame;
    }
    ASSERT_EQ(4u, m_Sleeps.size());
    // The sleep covers what the frame's work left of the period: about 0.0332 - 0.001 = 0.0322 s.
    EXPECT_NEAR(period - 0.001, m_Sleeps[0], 1e-5);

    // A frame that took longer than the period is not waited for, and the
    // rhythm starts again from it.
    m_Sleeps.clear();
    m_Now += 0.1;
    double late = m_Now;
    m_Time->Sync(30);
    EXPECT_TRUE(m_Sleeps.empty());
    m_Time->Sync(30);
    // The next release is one period after the late frame; the two periods that were missed are
    // not made up by shorter waits.
    EXPECT_NEAR(late + period, m_Now, 1e-5);
}

TEST_F(TimeManagerTest, SyncWithoutARateNeverWaits)
{
    for (int rate : {0, -1})
    {
        int reads = m_ClockReads;
        m_Time->Sync(rate);
        m_Time->Sync(rate);
        EXPECT_TRUE(m_Sleeps.empty());
        // Each call still reads the clock once, even when there is no rate to keep.
        EXPECT_EQ(reads + 2, m_ClockReads);
    }
}

TEST_F(TimeManagerTest, SyncGivesUpOnAStuckClock)
{
    m_Time->Sync(60);
    m_ClockStuck = true; // neither sleeping nor reading moves it
    m_Time->Sync(60);
    EXPECT_EQ(1u, m_Sleeps.size());
    // After the one sleep the busy wait would never see its time come, so it stops after a limited
    // number of reads. The bound includes the reads made in SetUp and in the first Sync.
    EXPECT_LE(m_ClockReads, 1100);
}

// Settings -------------------------------------------------------------------------

// A time manager whose settings reach it the way loading brings them: through
// its read slot, then the consistency check and the after-load step.
TimeManager* ProduceLoadedTimeManager(float fixedTimestep, float maximumTimestep, float timeScale)
{
    std::vector<UInt8> bytes;
    {
        // The inner scope ends the write cache before the bytes are read back.
        MemoryCacher cache(bytes, 0);
        BinaryWriteTransfer writer;
        writer.GetCacheWriter().InitWrite(cache);
        // The stream holds only the values, so these three writes must keep the order in which
        // TransferRead takes them.
        writer.Transfer(fixedTimestep, "Fixed Timestep");
        writer.Transfer(maximumTimestep, "Maximum Allowed Timestep");
        writer.Transfer(timeScale, "m_TimeScale");
        writer.GetCacheWriter().CompleteWriting();
    }
    TimeManager* time =
        static_cast<TimeManager*>(ProduceObject<TimeManager>(&GetKestromDefaultAllocator(), CreateNormal));
    MemoryCacher cache(bytes, UInt32(bytes.size()));
    BinaryReadTransfer reader;
    reader.GetCacheReader().InitRead(cache, 0, UInt32(bytes.size()));
    time->TransferRead(reader);
    // Three floats of 4 bytes: the read has used up the whole stream.
    EXPECT_EQ(12u, reader.GetCacheReader().End());
    // The settings are corrected before the after-load step, so that step sees usable values.
    time->CheckConsistency();
    time->AwakeFromLoad(kAwakeFromMainThreadLoad);
    return time;
}

TEST(TimeManagerSettings, ConsistencyKeepsTheTimestepsUsable)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct SettingsCase
    {
        float fixedIn, maximumIn, scaleIn;
        float fixedOut, maximumOut, scaleOut;
    };
    // The fixed step is kept within 0.0001 and 10, then the maximum within the fixed step and 10.
    // So a fixed step of 50 becomes 10 and lifts the maximum from a third to 10, and a maximum of
    // 0.1 under a fixed step of 0.5 becomes 0.5. NaN ends at the lower bound for both. A time
    // scale that is out of range or not finite becomes 1, while 0 is kept.
    const SettingsCase cases[] = {
        {0.02f, kThird, 1.0f, 0.02f, kThird, 1.0f},   {0.0f, kThird, 1.0f, 0.0001f, kThird, 1.0f},
        {-1.0f, kThird, 1.0f, 0.0001f, kThird, 1.0f}, {50.0f, kThird, 1.0f, 10.0f, 10.0f, 1.0f},
        {0.5f, 0.1f, 1.0f, 0.5f, 0.5f, 1.0f},         {nan, nan, nan, 0.0001f, 0.0001f, 1.0f},
        {0.02f, kThird, 250.0f, 0.02f, kThird, 1.0f}, {0.02f, kThird, 0.0f, 0.02f, kThird, 0.0f},
        {0.02f, kThird, -std::numeric_limits<float>::infinity(), 0.02f, kThird, 1.0f},
        {0.02f, 1e30f, 1.0f, 0.02f, 10.0f, 1.0f},     {0.02f, std::numeric_limits<float>::infinity(), 1.0f, 0.02f, 10.0f, 1.0f},
        {0.02f, 10.0f, 1.0f, 0.02f, 10.0f, 1.0f},
    };
    for (const SettingsCase& item : cases)
    {
        TimeManager* time = ProduceLoadedTimeManager(item.fixedIn, item.maximumIn, item.scaleIn);
        EXPECT_EQ(item.fixedOut, time->GetFixedDeltaTime()) << item.fixedIn;
        EXPECT_EQ(item.maximumOut, time->GetMaximumDeltaTime()) << item.fixedIn << " " << item.maximumIn;
        EXPECT_EQ(item.scaleOut, time->GetTimeScale()) << item.scaleIn;
        DestroySingleObject(time);
    }
}

// The maximum allowed timestep is the only cap on the fixed steps of one
// frame: a huge stored one would have the frame after a day's gap walk the
// whole day in fixed steps (4.3 million at 0.02 s, 86 billion at 0.0001 s
// and time scale 100).
TEST(TimeManagerSettings, AHugeStoredMaximumTimestepIsClampedWithOneWarning)
{
    // Opened before loading, since the warning comes while the settings are being corrected.
    LogCapture log;
    TimeManager* time = ProduceLoadedTimeManager(0.02f, 1e30f, 1.0f);
    EXPECT_EQ(1, log.Count("Maximum Allowed Timestep"));
    double now = 0.0;
    // The clock refers to a local variable, so the manager has to be destroyed before this
    // function returns.
    time->SetClock([&now]() { return now; });
    time->ResetTime();
    time->Update();
    while (time->StepFixedTime())
    {
    }
    time->Update(); // the reset step
    while (time->StepFixedTime())
    {
    }
    now += 86400.0;
    time->Update();
    int steps = 0;
    // The maximum of 10 s allows 10 / 0.02 = 500 steps. The limit of a million only stops the test
    // from running on if the clamp fails.
    while (time->StepFixedTime() && steps < 1000000)
        ++steps;
    EXPECT_NEAR(10.0 / 0.02, steps, 1);
    DestroySingleObject(time);
}

TEST(TimeManagerSettings, AZeroFixedTimestepRunsAtTheMinimumStep)
{
    TimeManager* time = ProduceLoadedTimeManager(0.0f, kThird, 1.0f);
    double now = 0.0;
    time->SetClock([&now]() { return now; });
    time->ResetTime();
    time->Update();
    EXPECT_TRUE(time->StepFixedTime()); // the forced first step
    EXPECT_FALSE(time->StepFixedTime());
    time->Update(); // the reset step: 0.02 s
    int steps = 0;
    while (time->StepFixedTime() && steps < 1000)
    {
        ++steps;
        EXPECT_EQ(0.0001f, time->GetDeltaTime());
        // The inverse is not cut at this smallest step: 0.0001 lies above the 0.00001 at which
        // SafeReciprocal starts returning 1.
        EXPECT_EQ(1.0f / 0.0001f, time->GetInvDeltaTime());
    }
    EXPECT_NEAR(200, steps, 1); // 0.02 s in steps of 0.0001 s
    DestroySingleObject(time);
}

TEST(TimeManagerSettings, TypeTreeNamesTheThreeSettings)
{
    TimeManager* time =
        static_cast<TimeManager*>(ProduceObject<TimeManager>(&GetKestromDefaultAllocator(), CreateNormal));
    TypeTree root;
    TypeTreeTransfer transfer(root, 0, nullptr, 0);
    time->TransferTypeTree(transfer);
    EXPECT_EQ("Base", root.fieldName);
    EXPECT_EQ("TimeManager", root.typeName);
    const char* const names[] = {"Fixed Timestep", "Maximum Allowed Timestep", "m_TimeScale"};
    // Asserted, not just expected, because the loop indexes names once per child and has no check
    // of its own.
    ASSERT_EQ(3u, root.children.size());
    int index = 0;
    for (const TypeTree& child : root.children)
    {
        EXPECT_EQ(names[index], child.fieldName);
        EXPECT_EQ("float", child.typeName);
        EXPECT_EQ(4, child.byteSize);
        EXPECT_EQ(2048u, child.metaFlags);
        ++index;
    }
    // The root's size is the sum of its children: 3 * 4 = 12 bytes, the same 12 that loading
    // reads.
    EXPECT_EQ(12, root.byteSize);
    DestroySingleObject(time);
}

TEST(SafeReciprocal, GuardsTinyValues)
{
    EXPECT_EQ(50.0f, SafeReciprocal(0.02f));
    // 0.00001 itself is still guarded, and the last case, just above it, is the first to be
    // divided. Negative values also give 1, so -2 does not become -0.5.
    EXPECT_EQ(1.0f, SafeReciprocal(0.00001f));
    EXPECT_EQ(1.0f, SafeReciprocal(0.0f));
    EXPECT_EQ(1.0f, SafeReciprocal(-2.0f));
    EXPECT_FLOAT_EQ(1.0f / 0.0000101f, SafeReciprocal(0.0000101f));
}
} // namespace
