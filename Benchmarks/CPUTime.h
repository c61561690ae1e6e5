#pragma once
// This thread's CPU time around a piece of work, for benchmarks that time
// work against its baseline step by step in one run: the machine's other
// load falls outside it.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <ctime>

inline double ThreadCPUSeconds()
{
    timespec now;
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return double(now.tv_sec) + double(now.tv_nsec) * 1e-9;
}

// The thread's CPU clock is a system call here: what one reading costs is
// taken off every measure, so that short pieces of work are not inflated.
inline double ClockReadCost()
{
    static const double s_Cost = [] {
        const int reads = 10000;
        const double start = ThreadCPUSeconds();
        for (int i = 0; i < reads; ++i)
            benchmark::DoNotOptimize(ThreadCPUSeconds());
        return (ThreadCPUSeconds() - start) / reads;
    }();
    return s_Cost;
}

template <class Work> double CPUTimeOf(Work work)
{
    const double cost = ClockReadCost();
    const double start = ThreadCPUSeconds();
    work();
    return std::max(0.0, ThreadCPUSeconds() - start - cost);
}

// A row's figures against its baseline in the same run: each side's time per
// iteration (seconds times unitScale) under its name, and their ratio.
inline void SetRatioCounters(benchmark::State& state, double seconds, double baselineSeconds, double unitScale,
                             const char* name, const char* baselineName, const char* ratioName)
{
    const double iterations = double(state.iterations());
    state.counters[name] = seconds * unitScale / iterations;
    state.counters[baselineName] = baselineSeconds * unitScale / iterations;
    state.counters[ratioName] = seconds / baselineSeconds;
}
