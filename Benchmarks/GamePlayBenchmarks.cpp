// One frame of the game's busiest scene through the whole player: the
// application delegate's Repaint (input, player loop, scripts, physics,
// audio, culling and the render loop's device calls), headless, with
// rasterization left out: after start-up the device draws on a GL table
// whose every call does nothing, and the shell's present does nothing.
//
// Each repetition is a fresh player in a child process (the runtime starts
// once per process): it replays the play's recorded input up to the
// busiest stretch of the play (the frame with the most live game objects,
// pinned below), then times the next 300 frames one by one. The figures are
// the mean and the worst frame as ratios of the device's 33.3 ms frame
// (goal: a mean under 1/30, a thirtieth of the budget here on the desktop),
// the managed bytes a frame allocates and the live game objects at the
// pinned frame.
//
//   KESTROM_FIND_BUSIEST_FRAME=<frames> build/Benchmarks/GamePlayBenchmarks
// instead prints, for the first <frames> frames of the replay, the frame
// with the most live game objects: what to pin after the play changes.

#include "Benchmarks/NoopGLDevice.h"
#include "Classes/AppController.h"
#include "Classes/GLView.h"
#include "Classes/PlayerEntryPoints.h"
#include "Classes/RegisterAotModules.h"
#include "Classes/ScriptedPlay.h"
#include "Platform/App/RunLoop.h"
#include "Platform/UserDefaults/UserDefaultsStore.h"
#include "Platform/Input/ScriptedInputSource.h"
#include "PlatformDependent/iPhonePlayer/ShellInputDelegate.h"
#include "PlatformDependent/iPhonePlayer/ShellPlayerHooks.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Tests/Runtime/Mono/ManagedAllocationCount.h"

#include <benchmark/benchmark.h>

#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace
{

const double kDeviceFrameSeconds = 1.0 / 30.0;
const int kTimedFrames = 300;
// The replay's busiest frame (KESTROM_FIND_BUSIEST_FRAME finds it again):
// the body riding the drawn line among the most level pieces.
const int kBusiestFrame = 816;

// Enabled before any runtime starts; the children inherit it.
const bool s_AllocationsCounted = EnableManagedAllocationCount();

struct PlayFigures
{
    bool played = false;
    double meanSeconds = 0.0;
    double worstSeconds = 0.0;
    int worstFrame = 0;
    double managedBytesPerFrame = 0.0;
    int liveGameObjects = 0;
};

int CountLiveGameObjects()
{
    std::vector<Object*> found;
    Object::FindObjectsOfType(ClassID(GameObject), &found);
    return static_cast<int>(std::count_if(found.begin(), found.end(), [](Object* object) {
        return static_cast<GameObject*>(object)->IsActive();
    }));
}

void DoNothing() {}

// The play's recorded input; false (said why) when it cannot be read.
bool LoadPlayInput(ScriptedInputSource& script)
{
    std::string error;
    if (script.LoadFile(KESTROM_PLAY_INPUT, error))
        return true;
    std::fprintf(stderr, "the play's input: %s\n", error.c_str());
    return false;
}

// The player of one child process on its own user data, replaying the
// input as the player program does: the script's clock, seed and date, its
// events before each frame, the main run loop's due work.
class ReplayedPlayer
{
public:
    explicit ReplayedPlayer(const std::string& userData)
        : m_Loaded(LoadPlayInput(m_Script)), m_Play(m_Script, userData), m_Device(KESTROM_PLAY_BUNDLE_DIR),
          m_Player(m_Device, m_Play), m_Controller(m_Player, m_Accelerometer, m_Input)
    {
        if (!m_Loaded)
            return;
        setenv("ALSOFT_DRIVERS", "null", 0);
        setenv("XDG_DATA_HOME", userData.c_str(), 1);
        SetPlayerUserDefaultsFolder(userData);
        SetUserDefaultsFolder(userData);
        SetGLViewHeadless(true);
        RegisterAotModules();
        m_Play.Install();
        // A sample before the first frame keeps the accelerometer watchdog quiet.
        m_Controller.GetAccelerometerDelegate().OnAcceleration(0.0f, -1.0f, 0.0f, 0.0);
        m_Started = m_Controller.StartKestrom("4.3", true);
        if (m_Started)
            LeaveOutRasterization();
    }

    bool IsStarted() const { return m_Started; }
    int GetFrame() const { return m_Controller.GetFrameCount(); }

    // The input up to the frame, then the frame; false once the player quit.
    bool PlayFrame()
    {
        GetMainRunLoop().RunDue();
        for (; m_FedFrames <= GetFrame(); ++m_FedFrames)
            m_Script.FeedFrame(m_FedFrames, m_Controller.GetAccelerometerDelegate());
        return m_Controller.Repaint();
    }

private:
    // The device keeps its state cache and makes every call; none reaches a
    // driver, and nothing is presented.
    void LeaveOutRasterization()
    {
        m_Noop = MakeNoopGLTable();
        g_GL = &m_Noop;
        GfxDeviceShellServices services = GetGfxDeviceShellServices();
        services.presentFrameWithStats = &DoNothing;
        SetGfxDeviceShellServices(services);
    }

    ScriptedInputSource m_Script;
    bool m_Loaded;
    ScriptedPlay m_Play;
    DevicePlayer m_Device;
    ScriptedShellPlayer m_Player;
    AccelerometerSimulation m_Accelerometer;
    ShellInputDelegate m_Input;
    AppController m_Controller;
    GLESFunctions m_Noop;
    bool m_Started = false;
    int m_FedFrames = 0;
};

PlayFigures TimeBusiestStretch(const std::string& userData)
{
    PlayFigures figures;
    ReplayedPlayer player(userData);
    if (!player.IsStarted())
        return figures;
    while (player.GetFrame() < kBusiestFrame)
    {
        if (!player.PlayFrame())
            return figures;
    }
    figures.liveGameObjects = CountLiveGameObjects();
    if (s_AllocationsCounted)
        StartManagedAllocationCount();
    double total = 0.0;
    for (int frame = 0; frame < kTimedFrames; ++frame)
    {
        const auto start = std::chrono::steady_clock::now();
        const bool running = player.PlayFrame();
        const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        if (!running)
            return figures;
        total += seconds;
        if (seconds > figures.worstSeconds)
        {
            figures.worstSeconds = seconds;
            figures.worstFrame = player.GetFrame() - 1;
        }
    }
    if (s_AllocationsCounted)
    {
        StopManagedAllocationCount();
        figures.managedBytesPerFrame = double(CountedManagedAllocationBytes()) / kTimedFrames;
    }
    figures.meanSeconds = total / kTimedFrames;
    figures.played = true;
    return figures;
}

void PrintBusiestFrame(const std::string& userData, int frames)
{
    ReplayedPlayer player(userData);
    int busiestFrame = -1;
    int most = -1;
    while (player.IsStarted() && player.GetFrame() < frames && player.PlayFrame())
    {
        const int live = CountLiveGameObjects();
        if (live > most)
        {
            most = live;
            busiestFrame = player.GetFrame();
        }
    }
    std::printf("busiest after %d frames: %d live game objects\n", busiestFrame, most);
}

// Runs work in a child process on fresh user data and hands back what it
// wrote to the pipe; a child that dies answers an unplayed result.
template <class Work> PlayFigures InFreshProcess(Work work)
{
    char pattern[] = "/tmp/kestrom-play-bench-XXXXXX";
    if (mkdtemp(pattern) == nullptr)
        return {};
    const std::string userData = pattern;
    int channel[2];
    if (pipe(channel) != 0)
        return {};
    std::fflush(nullptr);
    const pid_t child = fork();
    if (child == 0)
    {
        close(channel[0]);
        const PlayFigures figures = work(userData);
        const bool written = write(channel[1], &figures, sizeof(figures)) == ssize_t(sizeof(figures));
        std::fflush(nullptr);
        // No teardown: the process ends with the runtime still up.
        _exit(written ? 0 : 1);
    }
    close(channel[1]);
    PlayFigures figures;
    if (child < 0 || read(channel[0], &figures, sizeof(figures)) != ssize_t(sizeof(figures)))
        figures = {};
    close(channel[0]);
    if (child > 0)
        waitpid(child, nullptr, 0);
    std::error_code ignored;
    std::filesystem::remove_all(userData, ignored);
    return figures;
}

void BM_GameBusiestFrame(benchmark::State& state)
{
    for (auto _ : state)
    {
        const PlayFigures figures = InFreshProcess(&TimeBusiestStretch);
        if (!figures.played)
        {
            state.SkipWithError("the play did not reach its busiest stretch and 300 frames more");
            return;
        }
        state.SetIterationTime(figures.meanSeconds);
        state.counters["mean_over_budget"] = figures.meanSeconds / kDeviceFrameSeconds;
        state.counters["worst_over_budget"] = figures.worstSeconds / kDeviceFrameSeconds;
        state.counters["managed_bytes_per_frame"] = figures.managedBytesPerFrame;
        state.counters["live_game_objects"] = figures.liveGameObjects;
        state.counters["worst_frame"] = figures.worstFrame;
    }
}
BENCHMARK(BM_GameBusiestFrame)->Iterations(1)->Repetitions(3)->UseManualTime()->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    if (const char* frames = std::getenv("KESTROM_FIND_BUSIEST_FRAME"))
    {
        const int count = std::atoi(frames);
        InFreshProcess([count](const std::string& userData) {
            PrintBusiestFrame(userData, count);
            return PlayFigures();
        });
        return 0;
    }
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
