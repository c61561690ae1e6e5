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

#include "Benchmarks/FreshProcess.h"
#include "Benchmarks/NoopGLDevice.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Tests/Classes/ReplayedPlayer.h"
#include "Tests/Runtime/Mono/ManagedAllocationCount.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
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

// The device keeps its state cache and makes every call; none reaches a
// driver, and nothing is presented.
void LeaveOutRasterization()
{
    static GLESFunctions s_Noop = MakeNoopGLTable();
    g_GL = &s_Noop;
    GfxDeviceShellServices services = GetGfxDeviceShellServices();
    services.presentFrameWithStats = &DoNothing;
    SetGfxDeviceShellServices(services);
}

// The play on the demo bundle, rasterization left out once it started.
class BusiestPlayPlayer : public ReplayedPlayer
{
public:
    explicit BusiestPlayPlayer(const std::string& userData)
        : ReplayedPlayer(KESTROM_PLAY_BUNDLE_DIR, KESTROM_PLAY_INPUT, userData)
    {
        if (IsStarted())
            LeaveOutRasterization();
    }
};

PlayFigures TimeBusiestStretch(const std::string& userData)
{
    PlayFigures figures;
    BusiestPlayPlayer player(userData);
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
    BusiestPlayPlayer player(userData);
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

void BM_GameBusiestFrame(benchmark::State& state)
{
    for (auto _ : state)
    {
        const PlayFigures figures = InFreshProcess<PlayFigures>(&TimeBusiestStretch);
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
        InFreshProcess<PlayFigures>(
            [count](const std::string& userData)
            {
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
