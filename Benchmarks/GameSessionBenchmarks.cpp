// A long session through the whole player, rendered: the game played by
// taps from its title to a first run, then eleven more runs, each started
// with the results' "Again" button (Tests/Managed/Game/Play/long-session.jsonl)
// on the script's clock, headless on Mesa's llvmpipe as kestrom-player plays
// it under --input.
//
// The session must play what it names: a run that has not ended by its
// results shot (a tap of the script landing mid-flight) fails the program
// (status 1), and each run's end frame is printed, to re-time the script by.
//
// Figures, per repetition (a fresh player in a child process): the
// process's resident memory after each run (MB), run 12's over run 2's
// (goal: within 5%), and the frame time's median, 99th percentile and worst
// over every frame of the session as ratios of the device's 33.3 ms frame
// budget (the baseline: a ratio of 1 is a frame that uses the budget whole).
//
//   build/Benchmarks/GameSessionBenchmarks

#include "Benchmarks/FreshProcess.h"
#include "Tests/Classes/ReplayedPlayer.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

namespace
{

const double kDeviceFrameSeconds = 1.0 / 30.0;
const int kRuns = 12;
const double kMegabyte = 1024.0 * 1024.0;

struct SessionFigures
{
    bool played = false;
    int runsEnded = 0;
    double residentMBAfterRun[kRuns] = {};
    double medianSeconds = 0.0;
    double p99Seconds = 0.0;
    double worstSeconds = 0.0;
    int worstFrame = 0;
    int frames = 0;
};

// The value below which that share of the sorted times lies (nearest rank).
double Percentile(const std::vector<double>& sorted, double share)
{
    const size_t rank = size_t(share * double(sorted.size() - 1) + 0.5);
    return sorted[std::min(rank, sorted.size() - 1)];
}

SessionFigures PlayLongSession(const std::string& userData)
{
    SessionFigures figures;
    ReplayedPlayer player(KESTROM_PLAY_BUNDLE_DIR, KESTROM_SESSION_INPUT, userData);
    SessionReadings readings;
    const bool played = player.IsStarted() && PlaySession(player, kRuns, readings);
    std::fprintf(stderr, "runs ended at frames:");
    for (int frame : readings.runEndFrames)
        std::fprintf(stderr, " %d", frame);
    std::fprintf(stderr, "\n");
    if (!played || readings.frameSeconds.empty())
        return figures;
    for (int run = 0; run < kRuns; ++run)
        figures.residentMBAfterRun[run] = double(readings.residentAfterRun[size_t(run)]) / kMegabyte;
    const std::vector<double>& times = readings.frameSeconds;
    const auto worst = std::max_element(times.begin(), times.end());
    figures.worstSeconds = *worst;
    // The first frame timed is the one after the start-up's two.
    figures.worstFrame = int(worst - times.begin()) + 2;
    std::vector<double> sorted = times;
    std::sort(sorted.begin(), sorted.end());
    figures.medianSeconds = Percentile(sorted, 0.5);
    figures.p99Seconds = Percentile(sorted, 0.99);
    figures.frames = int(times.size());
    figures.runsEnded = readings.runsEnded;
    figures.played = true;
    return figures;
}

// Set when a repetition did not play its twelve runs: the program fails.
bool s_SessionFailed = false;

void BM_GameLongSession(benchmark::State& state)
{
    for (auto _ : state)
    {
        const SessionFigures figures = InFreshProcess<SessionFigures>(&PlayLongSession);
        if (!figures.played || figures.runsEnded < kRuns)
        {
            s_SessionFailed = true;
            state.SkipWithError("the session did not play its twelve runs to their ends");
            return;
        }
        for (int run = 0; run < kRuns; ++run)
        {
            char name[32];
            std::snprintf(name, sizeof(name), "rss_mb_after_run_%02d", run + 1);
            state.counters[name] = figures.residentMBAfterRun[run];
        }
        state.counters["rss_run12_over_run2"] =
            figures.residentMBAfterRun[kRuns - 1] / figures.residentMBAfterRun[1];
        state.counters["runs_ended"] = figures.runsEnded;
        state.counters["frames"] = figures.frames;
        state.counters["median_over_budget"] = figures.medianSeconds / kDeviceFrameSeconds;
        state.counters["p99_over_budget"] = figures.p99Seconds / kDeviceFrameSeconds;
        state.counters["worst_over_budget"] = figures.worstSeconds / kDeviceFrameSeconds;
        state.counters["worst_frame"] = figures.worstFrame;
        state.SetIterationTime(figures.medianSeconds);
    }
}
BENCHMARK(BM_GameLongSession)->Iterations(1)->Repetitions(1)->UseManualTime()->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return s_SessionFailed ? 1 : 0;
}
