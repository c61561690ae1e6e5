// The frame-end preference save: a store of 10,000 or 100,000 keys, a frame
// that changes 10 of them, and the time the main thread spends handing that
// frame's save to the store's writer (SaveInBackground). The writer's own
// work (the whole store written to disk) runs between frames, untimed. The
// baseline is the same 10 changes copied plainly into a map. Items are the
// changed keys; the cost per changed key stays the same from 10,000 keys to
// 100,000.

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <map>
#include <memory>
#include <string>

#include "Platform/UserDefaults/UserDefaultsStore.h"

namespace
{

const int kChangedKeys = 10;

std::string Key(int i)
{
    return "level." + std::to_string(i) + ".best";
}

void BM_PreferenceFrameEndSave(benchmark::State& state)
{
    const int keys = int(state.range(0));
    char folder[] = "/tmp/kestrom-prefs-XXXXXX";
    if (mkdtemp(folder) == nullptr)
    {
        state.SkipWithError("no scratch folder");
        return;
    }
    const std::string path = std::string(folder) + "/UserDefaults.txt";
    {
        UserDefaultsStore store(path);
        for (int i = 0; i < keys; ++i)
            store.SetInt(Key(i), i);
        store.Save();
        int frame = 0;
        std::string error;
        for (auto _ : state)
        {
            for (int k = 0; k < kChangedKeys; ++k)
                store.SetInt(Key((frame * kChangedKeys + k) * 7919 % keys), frame);
            ++frame;
            const auto start = std::chrono::steady_clock::now();
            store.SaveInBackground(error);
            const auto end = std::chrono::steady_clock::now();
            state.SetIterationTime(std::chrono::duration<double>(end - start).count());
            store.WaitForBackgroundSave();
        }
    }
    std::remove(path.c_str());
    std::remove(folder);
    state.SetItemsProcessed(state.iterations() * kChangedKeys);
}

// The baseline: the frame's changes copied into a map of their own.
void BM_PlainChangeCopy(benchmark::State& state)
{
    const int keys = int(state.range(0));
    std::map<std::string, int> changes;
    int frame = 0;
    for (auto _ : state)
    {
        state.PauseTiming();
        std::map<std::string, int> pending;
        for (int k = 0; k < kChangedKeys; ++k)
            pending[Key((frame * kChangedKeys + k) * 7919 % keys)] = frame;
        ++frame;
        state.ResumeTiming();
        changes = pending;
        benchmark::DoNotOptimize(changes);
    }
    state.SetItemsProcessed(state.iterations() * kChangedKeys);
}

} // namespace

BENCHMARK(BM_PreferenceFrameEndSave)->Arg(10000)->Arg(100000)->UseManualTime()->Iterations(200)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PlainChangeCopy)->Arg(10000)->Arg(100000)->Unit(benchmark::kMicrosecond);
