// Cost of dispatching one job through the scheduler: a group of tiny jobs
// submitted and waited for, inline (one processor) and on workers.

#include "Runtime/Threads/JobScheduler.h"
#include <benchmark/benchmark.h>
#include <vector>

namespace
{
void* TinyJob(void* userData)
{
    return static_cast<char*>(userData) + 1;
}
}

static void BM_JobDispatch(benchmark::State& state)
{
    const int processors = static_cast<int>(state.range(0));
    const int jobs = static_cast<int>(state.range(1));
    CreateJobScheduler(processors);
    JobScheduler& scheduler = *GetJobScheduler();
    std::vector<void*> results(jobs);
    for (auto _ : state)
    {
        int group = scheduler.BeginGroup();
        for (int i = 0; i < jobs; ++i)
            scheduler.SubmitJob(group, TinyJob, nullptr, &results[i]);
        scheduler.WaitForGroup(group);
    }
    DestroyJobScheduler();
    state.SetItemsProcessed(state.iterations() * jobs);
}
BENCHMARK(BM_JobDispatch)->ArgNames({"cpus", "jobs"})->Args({1, 64})->Args({2, 64})->Args({4, 64})->Args({4, 1024})->UseRealTime();
