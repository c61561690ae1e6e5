#pragma once
// The loop every managed benchmark times: one call of a static method per
// iteration, doing a fixed number of items.

#include <cstdint>

#include <benchmark/benchmark.h>
#include <mono/metadata/object.h>

// A null method (the scripts did not load) ends the run with notLoaded; a
// managed exception ends it as soon as it is thrown.
inline void TimeManagedCalls(benchmark::State& state, MonoMethod* method, void** arguments, int64_t itemsPerCall,
                             const char* notLoaded = "The test scripts did not load")
{
    if (method == nullptr)
    {
        state.SkipWithError(notLoaded);
        return;
    }
    for (auto _ : state)
    {
        MonoObject* exception = nullptr;
        mono_runtime_invoke(method, nullptr, arguments, &exception);
        if (exception != nullptr)
        {
            state.SkipWithError("The managed call threw");
            break;
        }
    }
    state.SetItemsProcessed(state.iterations() * itemsPerCall);
}
