#pragma once
// The application delegate: starts the engine, drives one frame per display
// refresh (or back to back headless), routes the application's life-cycle
// events to the player and keeps the accelerometer registered. One frame of
// the whole system is one Repaint.
//
// It reaches the player only through ShellPlayer (the shell's player entry
// points), time only through FrameClock, and the platform's events only
// through the serveEvents callback, so tests drive it with fakes. Main thread.

#include "Platform/Input/PlatformInput.h"
#include "Runtime/Utilities/Word.h"

#include <functional>
#include <memory>
#include <string>

// The player entry points the delegate calls.
class ShellPlayer
{
public:
    virtual ~ShellPlayer() = default;
    // False when the player cannot start (it printed why).
    virtual bool InitializePlayer() = 0;
    // The framebuffer discard and multisampling extensions, read once the
    // rendering device exists.
    virtual void QueryRenderingExtensions() = 0;
    // Touches and motion of the frame, unless paused.
    virtual void UpdateDeviceInput() = 0;
    // One player-loop step unless paused; true when the step left a quit
    // request, after the player has been cleaned up.
    virtual bool StepPlayerLoop() = 0;
    virtual void ApplyPendingOrientation() = 0;
    // Deep pause (true) or running (false); flushes the preferences.
    virtual void PausePlayer(bool pause) = 0;
    virtual void QuitPlayer() = 0;
};

class FrameClock
{
public:
    virtual ~FrameClock() = default;
    virtual double Now() = 0; // seconds
    virtual void Sleep(double seconds) = 0;
};

// The clock of the process: a monotonic clock and a real sleep.
FrameClock& GetSystemFrameClock();

// The pacing thread's sleep after a frame that took elapsed seconds of its
// 1/30 s: the rest of the period; 1 ms once the frame overran by more than
// 1 ms; nothing when it overran by up to 1 ms.
double PacingSleepAfterFrame(double elapsed);

enum class FrameSource
{
    kDisplayLink, // OS 3.1 and later: every second refresh of a 60 Hz display
    kPacingThread, // before 3.1: a 1/30 s period measured around each frame
    kBackToBack, // headless: no display, frames as fast as they run
};

class AppController
{
public:
    AppController(ShellPlayer& player, AccelerometerSimulation& accelerometer, InputDelegate& input);
    ~AppController();

    // A launch hook takes the launch handler's place: it gets StartKestrom
    // to run when it has done its own work, and its answer is the launch's.
    typedef std::function<bool(const std::function<bool()>& startKestrom)> LaunchHook;
    void SetLaunchHook(LaunchHook hook) { m_LaunchHook = std::move(hook); }

    // The launch handler: prints its line and runs StartKestrom; with a
    // launch hook, only the hook runs.
    bool ApplicationDidFinishLaunching(const std::string& systemVersion, bool headless);
    // The start-up sequence: version flags, player, extensions, frame source,
    // accelerometer, and two frames. False when the player cannot start.
    bool StartKestrom(const std::string& systemVersion, bool headless);

    // One frame: device input, player step, orientation, accelerometer
    // watchdog. False once a quit request ended the player in the step.
    bool Repaint();

    // Runs frames from the chosen source until a quit or maxFrames frames
    // (counting the two of the start-up; negative: no limit). serveEvents
    // runs before each frame with the frame's number. Returns the frames run.
    int RunFrames(FrameClock& clock, int maxFrames, const std::function<void(int frame)>& serveEvents);

    void HandleLifeCycle(LifeCycleEvent event);
    void ApplicationWillResignActive();
    void ApplicationDidBecomeActive();
    void ApplicationWillTerminate();
    void ApplicationDidReceiveMemoryWarning();
    void ApplicationWillEnterForeground();
    void ApplicationDidEnterBackground();

    void RegisterAccelerometer();
    // Where the accelerometer's samples arrive; forwards to the input.
    InputDelegate& GetAccelerometerDelegate();

    FrameSource GetFrameSource() const { return m_FrameSource; }
    bool IsSystemAtLeast30() const { return m_SystemIsAtLeast30; }
    bool IsSystemAtLeast31() const { return m_SystemIsAtLeast31; }
    bool HasQuit() const { return m_Quit; }
    bool IsTerminated() const { return m_Terminated; }
    int GetFrameCount() const { return m_FrameCount; }

    class AccelerometerReceiver;

private:
    void AccelerometerWatchdog();

    ShellPlayer& m_Player;
    AccelerometerSimulation& m_Accelerometer;
    std::unique_ptr<AccelerometerReceiver> m_Receiver;
    FrameSource m_FrameSource = FrameSource::kBackToBack;
    bool m_SystemIsAtLeast30 = false;
    bool m_SystemIsAtLeast31 = false;
    bool m_PausedByResignActive = false;
    bool m_AccelerometerSampleSeen = false;
    int m_AccelerometerWatchdogCounter = 0;
    bool m_Quit = false;
    LaunchHook m_LaunchHook;
    bool m_Terminated = false;
    int m_FrameCount = 0;
};
