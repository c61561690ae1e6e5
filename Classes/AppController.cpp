/*
 * Starts the player, runs its frames at the pace of the chosen source and turns life-cycle events
 * into pause, resume and quit calls. StartKestrom picks the source and already runs up to two
 * frames. RunFrames then waits, serves events and calls Repaint until m_Quit or m_Terminated is
 * set or the frame limit is reached. Accelerometer samples pass through a receiver whose flag
 * tells the watchdog in Repaint whether one has arrived.
 */
#include "Classes/AppController.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <thread>

namespace
{

const double kAccelerometerInterval = 1.0 / 60.0;
const int kAccelerometerWatchdogFrames = 90;
const double kPacingPeriod = 1.0 / 30.0;
// The display link fires on every second refresh of a 60 Hz display.
const double kDisplayLinkPeriod = 2.0 / 60.0;

class SystemFrameClock : public FrameClock
{
public:
    double Now() override
    {
        using namespace std::chrono;
        // The steady clock does not jump when the wall time is set; only differences between its
        // readings mean anything.
        return duration<double>(steady_clock::now().time_since_epoch()).count();
    }
    void Sleep(double seconds) override
    {
        if (seconds > 0.0)
            std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
    }
};

} // namespace

// The accelerometer's delegate: marks that a sample arrived and hands
// everything on to the shell's input.
class AppController::AccelerometerReceiver : public InputDelegate
{
public:
    AccelerometerReceiver(InputDelegate& input, bool& sampleSeen) : m_Input(input), m_SampleSeen(sampleSeen) {}

    void OnTouches(const InputTouch* changed, size_t changedCount, const InputTouch* all, size_t allCount) override
    {
        m_Input.OnTouches(changed, changedCount, all, allCount);
    }
    void OnAcceleration(float x, float y, float z, double timestamp) override
    {
        m_Input.OnAcceleration(x, y, z, timestamp);
        m_SampleSeen = true;
    }
    void OnOrientation(int orientation) override { m_Input.OnOrientation(orientation); }
    bool IsKeyboardShowing() override { return m_Input.IsKeyboardShowing(); }
    void OnKeyboardText(const std::string& text) override { m_Input.OnKeyboardText(text); }
    void OnKeyboardReturn() override { m_Input.OnKeyboardReturn(); }
    void OnLifeCycle(LifeCycleEvent event) override { m_Input.OnLifeCycle(event); }

private:
    InputDelegate& m_Input;
    // Refers to the controller's own flag, so the receiver must not outlive the controller.
    bool& m_SampleSeen;
};

FrameClock& GetSystemFrameClock()
{
    static SystemFrameClock s_Clock;
    return s_Clock;
}

double PacingSleepAfterFrame(double elapsed)
{
    double remaining = kPacingPeriod - elapsed;
    // Frames of 20, 34 and 40 ms leave about 13.3, -0.7 and -6.7 ms, which gives sleeps of 13.3
    // ms, none and 1 ms.
    if (remaining < -0.001)
        return 0.001;
    return remaining > 0.0 ? remaining : 0.0;
}

AppController::AppController(ShellPlayer& player, AccelerometerSimulation& accelerometer, InputDelegate& input)
    : m_Player(player), m_Accelerometer(accelerometer),
      m_Receiver(new AccelerometerReceiver(input, m_AccelerometerSampleSeen))
{
}

AppController::~AppController()
{
    // Detached here because m_Receiver is freed right after this body; the accelerometer must
    // still exist at this point.
    if (m_Accelerometer.HasDelegate())
        m_Accelerometer.SetDelegate(nullptr);
}

InputDelegate& AppController::GetAccelerometerDelegate()
{
    return *m_Receiver;
}

bool AppController::ApplicationDidFinishLaunching(const std::string& systemVersion, bool headless)
{
    // The function handed to the hook captures the arguments by reference, so it must run before
    // the hook returns.
    if (m_LaunchHook)
        return m_LaunchHook([&] { return StartKestrom(systemVersion, headless); });
    std::puts("-> applicationDidFinishLaunching()");
    return StartKestrom(systemVersion, headless);
}

bool AppController::StartKestrom(const std::string& systemVersion, bool headless)
{
    m_SystemIsAtLeast30 = CompareVersionNumbers(systemVersion, "3.0") >= 0;
    m_SystemIsAtLeast31 = CompareVersionNumbers(systemVersion, "3.1") >= 0;
    if (!m_Player.InitializePlayer())
        return false;
    m_Player.QueryRenderingExtensions();
    if (headless)
        m_FrameSource = FrameSource::kBackToBack;
    else
        m_FrameSource = m_SystemIsAtLeast31 ? FrameSource::kDisplayLink : FrameSource::kPacingThread;
    RegisterAccelerometer();
    // The on-screen keyboard makes its views when a script first shows it.
    for (int i = 0; i < 2 && !m_Quit; ++i)
        Repaint();
    // Still true when a start-up frame quit: m_Quit then keeps RunFrames from running another.
    return true;
}

void AppController::RegisterAccelerometer()
{
    m_Accelerometer.SetDelegate(nullptr);
    m_Accelerometer.SetUpdateInterval(kAccelerometerInterval);
    m_Accelerometer.SetDelegate(m_Receiver.get());
}

bool AppController::Repaint()
{
    if (m_Quit)
        return false;
    ++m_FrameCount;
    m_Player.UpdateDeviceInput();
    if (m_Player.StepPlayerLoop())
    {
        // The player is already cleaned up here, so orientation and watchdog are skipped; the
        // frame has been counted.
        m_Quit = true;
        return false;
    }
    m_Player.ApplyPendingOrientation();
    AccelerometerWatchdog();
    return true;
}

// Registers the accelerometer again while no sample has arrived or the delegate is gone. The
// counter starts at 0, so the first such frame registers at once, sets it to 90 and leaves 89; the
// next try comes 90 such frames later. The sample flag is never cleared, so after the first sample
// only a lost delegate matters.
void AppController::AccelerometerWatchdog()
{
    if (m_AccelerometerSampleSeen && m_Accelerometer.HasDelegate())
        return;
    if (m_AccelerometerWatchdogCounter <= 0)
    {
        std::puts("-> force accelerometer registration");
        RegisterAccelerometer();
        m_AccelerometerWatchdogCounter = kAccelerometerWatchdogFrames;
    }
    --m_AccelerometerWatchdogCounter;
}

int AppController::RunFrames(FrameClock& clock, int maxFrames, const std::function<void(int frame)>& serveEvents)
{
    double nextTick = clock.Now();
    while (!m_Quit && !m_Terminated && (maxFrames < 0 || m_FrameCount < maxFrames))
    {
        const double frameStart = clock.Now();
        if (m_FrameSource == FrameSource::kDisplayLink)
        {
            if (nextTick > frameStart)
                clock.Sleep(nextTick - frameStart);
            // The tick advances from the schedule, not from the time of waking, so sleep errors do
            // not add up. After a 50 ms frame begun at 0, the tick at 33.3 ms is past and its
            // frame starts without a sleep; the next is due at 66.7 ms.
            nextTick += kDisplayLinkPeriod;
        }
        // Pending events are served before the frame that is due.
        if (serveEvents)
            serveEvents(m_FrameCount);
        // Serving the events may have quit the player, which must not be stepped after that.
        if (m_Terminated)
            break;
        Repaint();
        // Measured from before the events were served, so their time counts towards the period
        // too.
        if (m_FrameSource == FrameSource::kPacingThread)
            clock.Sleep(PacingSleepAfterFrame(clock.Now() - frameStart));
    }
    return m_FrameCount;
}

void AppController::HandleLifeCycle(LifeCycleEvent event)
{
    switch (event)
    {
    case LifeCycleEvent::kWillResignActive:
        ApplicationWillResignActive();
        break;
    case LifeCycleEvent::kDidBecomeActive:
        ApplicationDidBecomeActive();
        break;
    case LifeCycleEvent::kWillTerminate:
        ApplicationWillTerminate();
        break;
    case LifeCycleEvent::kDidReceiveMemoryWarning:
        ApplicationDidReceiveMemoryWarning();
        break;
    case LifeCycleEvent::kWillEnterForeground:
        ApplicationWillEnterForeground();
        break;
    case LifeCycleEvent::kDidEnterBackground:
        ApplicationDidEnterBackground();
        break;
    }
}

void AppController::ApplicationWillResignActive()
{
    std::puts("-> applicationDidResignActive()");
    m_Player.PausePlayer(true);
    m_PausedByResignActive = true;
}

void AppController::ApplicationDidBecomeActive()
{
    std::puts("-> applicationDidBecomeActive()");
    // Becoming active without an earlier resign leaves the player alone.
    if (m_PausedByResignActive)
        m_Player.PausePlayer(false);
    m_PausedByResignActive = false;
}

void AppController::ApplicationWillTerminate()
{
    std::puts("-> applicationWillTerminate()");
    // A quit during a step has already cleaned up the player, and an earlier terminate has called
    // QuitPlayer, so neither is followed by a second quit.
    if (m_Terminated || m_Quit)
        return;
    m_Player.QuitPlayer();
    m_Terminated = true;
}

void AppController::ApplicationDidReceiveMemoryWarning()
{
    std::puts("WARNING -> applicationDidReceiveMemoryWarning()");
}

void AppController::ApplicationWillEnterForeground()
{
    std::puts("-> applicationWillEnterForeground()");
}

void AppController::ApplicationDidEnterBackground()
{
    std::puts("-> applicationDidEnterBackground()");
}
