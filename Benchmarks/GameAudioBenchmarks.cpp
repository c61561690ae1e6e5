// A one-shot sound cue as the game plays it (a new object with its own
// source, played, destroyed after the clip's length) against PlayOneShot on
// one live source, 100 a managed loop, over the real audio kit on manual
// output; what they leave is cleared between iterations, off the clock. The
// bytes a cue allocates (the runtime's allocation report) are a counter of
// the cue benchmark.

#include <benchmark/benchmark.h>
#include <mono/metadata/object.h>

#include <cstdlib>
#include <memory>
#include <string>

#include "Platform/AudioKit/AudioKit.h"
#include "Platform/UserDefaults/UserDefaultsStore.h"
#include "Runtime/Audio/AudioClip.h"
#include "Runtime/Audio/AudioManager.h"
#include "Runtime/Audio/RegisterAudioClasses.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/Export/AudioBindings.h"
#include "Runtime/Scripting/ScriptingUtility.h"
#include "Tests/Platform/AudioKit/AudioTestData.h"
#include "Tests/Runtime/Mono/ManagedAllocationCount.h"
#include "Tests/Runtime/Mono/ScriptingTestRuntime.h"

namespace
{

const int kCues = 100;
const int kRate = 22050;

// Enabled before the runtime starts, as Mono requires.
const bool s_AllocationsProfiled = EnableManagedAllocationCount();

// A test script's method; none when it is missing or threw.
MonoObject* Invoke(const char* method, void** arguments, bool& threw)
{
    MonoMethod* found = ScriptingTestRuntime::Get().FindTestMethod("AudioBenchCalls", method);
    MonoObject* exception = nullptr;
    MonoObject* result = found != nullptr ? mono_runtime_invoke(found, nullptr, arguments, &exception) : nullptr;
    threw = found == nullptr || exception != nullptr;
    return result;
}

// The runtime with the audio classes, an audio manager on the real kit's
// manual output, fresh user defaults and a 0.3 s clip; once for the program.
bool PrepareAudio()
{
    static const bool s_Ready = [] {
        RegisterAudioClasses();
        ScriptingTestRuntime& runtime = ScriptingTestRuntime::Get();
        runtime.LoadedManagerForFrames();
        char folder[] = "/tmp/kestrom-game-audio-bench-XXXXXX";
        if (mkdtemp(folder) == nullptr)
            return false;
        SetUserDefaultsFolder(folder);
        AudioManager::SetKitFactory([]() -> std::unique_ptr<AudioKit> {
            AudioKitOptions options;
            options.output = kAudioOutputManual;
            options.sampleRate = kRate;
            return CreateAudioKit(options);
        });
        auto* manager = static_cast<AudioManager*>(Object::Produce(ClassID(AudioManager), 0, nullptr, CreateNormal));
        SetManagerPtrInContext(ManagerContext::kAudioManager, manager);
        manager->AwakeFromLoad(kAwakeFromMainThreadLoad);
        SetScriptAudioCalls(&GetAudioScriptCallTable());
        auto* clip = static_cast<AudioClip*>(Object::Produce(ClassID(AudioClip), 0, nullptr, CreateNormal));
        clip->m_3D = false;
        clip->m_Type = kAudioTypeWAV;
        clip->SetAudioData(MakeWAV(MakeSine(1, kRate, kRate * 3 / 10, 440.0f, 0.5f), 1, kRate, 16));
        if (manager->GetKit() == nullptr || !clip->LoadSound())
            return false;
        void* arguments[] = {ObjectToMonoObject(clip)};
        bool threw = false;
        Invoke("Prepare", arguments, threw);
        return !threw;
    }();
    return s_Ready;
}

void RunCues(benchmark::State& state, const char* method)
{
    // Prepared first: the audio classes join the class list before the runtime starts the engine.
    bool ready = PrepareAudio();
    ScriptingTestRuntime& runtime = ScriptingTestRuntime::Get();
    MonoMethod* loop = ready ? runtime.FindTestMethod("AudioBenchCalls", method) : nullptr;
    MonoMethod* clear = loop != nullptr ? runtime.FindTestMethod("AudioBenchCalls", "Clear") : nullptr;
    if (clear == nullptr)
    {
        state.SkipWithError("The game's audio did not start");
        return;
    }
    int count = kCues;
    void* arguments[] = {&count};
    for (auto _ : state)
    {
        MonoObject* exception = nullptr;
        mono_runtime_invoke(loop, nullptr, arguments, &exception);
        state.PauseTiming();
        mono_runtime_invoke(clear, nullptr, nullptr, &exception);
        state.ResumeTiming();
        if (exception != nullptr)
        {
            state.SkipWithError("The loop threw");
            return;
        }
    }
    state.SetItemsProcessed(state.iterations() * kCues);
}

void BM_OneShotCue(benchmark::State& state)
{
    RunCues(state, "OneShotCues");
    if (state.error_occurred())
        return;
    if (!s_AllocationsProfiled)
        return;
    // Past the warm-up the timed loop gave, a thousand cues counted.
    int count = 1000;
    void* arguments[] = {&count};
    bool threw = false;
    StartManagedAllocationCount();
    Invoke("OneShotCues", arguments, threw);
    StopManagedAllocationCount();
    Invoke("Clear", nullptr, threw);
    state.counters["managed_bytes_per_cue"] = double(CountedManagedAllocationBytes()) / count;
}
BENCHMARK(BM_OneShotCue);

void BM_LiveSourcePlayOneShot(benchmark::State& state)
{
    RunCues(state, "LiveSourceOneShots");
}
BENCHMARK(BM_LiveSourcePlayOneShot);

} // namespace
