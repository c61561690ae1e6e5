// The audio manager's frame update over 200 playing 3D sources, each with
// roll-off, pan-level and spread curves and a low-pass filter driven by its
// own curve, against a plain loop that computes the same distances, gains
// and cutoffs from the same curves: what the components and the kit calls
// cost over the arithmetic the update cannot avoid. Two rows: the sources
// standing still, and every source moved each frame (new positions and
// velocities). Each row times the update and the plain loop in turn, frame
// by frame, in this thread's CPU time, and prints over_plain, their ratio.
//
// The moving row also counts the values a frame sends OpenAL (al_values), and
// a third row moves the sources the same way with those values stopped on
// their way to OpenAL: the difference between the two moving rows is what
// OpenAL's own calls cost, the third row what the engine and the kit cost.

#include <benchmark/benchmark.h>

#include <AL/al.h>
#include <dlfcn.h>

#include <cmath>
#include <cstdlib>
#include <vector>

#include "Runtime/Audio/AudioClip.h"
#include "Runtime/Audio/AudioListener.h"
#include "Runtime/Audio/AudioSource.h"
#include "Benchmarks/CPUTime.h"
#include "PlatformDependent/iPhonePlayer/RegisterShellClasses.h"
#include "Runtime/Audio/RegisterAudioClasses.h"
#include "Runtime/BaseClasses/EngineInitialization.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/BaseClasses/MessageHandler.h"
#include "Runtime/Graphics/Transform.h"
#include "Runtime/Input/TimeManager.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Runtime/Misc/RegisterPersistClasses.h"
#include "Tests/Platform/AudioKit/AudioTestData.h"
#include "Tests/Runtime/Audio/UnlistedAudioClasses.h"

namespace
{

const int kSources = 200;

// Every value a frame's update sets on an OpenAL source goes through
// alSourcef or alSourcefv. This program defines both, and the dynamic linker
// looks in the program before the library: the kit's calls pass here, are
// counted, and go on to OpenAL unless the row stops them.
struct OpenALValueTap
{
    long long values = 0;
    bool stopped = false;

    bool Pass()
    {
        ++values;
        return !stopped;
    }
};
OpenALValueTap g_Tap;

template <class Setter> Setter NextSetter(const char* name)
{
    return reinterpret_cast<Setter>(dlsym(RTLD_NEXT, name));
}

} // namespace

extern "C" void alSourcef(ALuint source, ALenum parameter, ALfloat value)
{
    static const auto next = NextSetter<void (*)(ALuint, ALenum, ALfloat)>("alSourcef");
    if (g_Tap.Pass())
        next(source, parameter, value);
}

extern "C" void alSourcefv(ALuint source, ALenum parameter, const ALfloat* values)
{
    static const auto next = NextSetter<void (*)(ALuint, ALenum, const ALfloat*)>("alSourcefv");
    if (g_Tap.Pass())
        next(source, parameter, values);
}

namespace
{

Vector3f PositionOf(int index)
{
    const float angle = 0.1f * float(index);
    const float radius = 1.0f + 0.25f * float(index);
    return Vector3f(radius * std::cos(angle), 0.5f * float(index % 7), radius * std::sin(angle));
}

void SetCurve(AnimationCurve& curve, std::initializer_list<Keyframe> keys)
{
    std::vector<Keyframe> array(keys);
    curve.SetKeys(array.data(), array.size());
}

// The curves every source carries.
struct SourceCurves
{
    AnimationCurve rolloff, panLevel, spread, lowpass;
    SourceCurves()
    {
        SetCurve(rolloff, {Keyframe(1.0f, 1.0f), Keyframe(20.0f, 0.4f), Keyframe(60.0f, 0.0f)});
        SetCurve(panLevel, {Keyframe(0.0f, 0.2f), Keyframe(10.0f, 1.0f)});
        SetCurve(spread, {Keyframe(0.0f, 0.5f), Keyframe(30.0f, 0.0f)});
        SetCurve(lowpass, {Keyframe(5.0f, 0.0f), Keyframe(50.0f, 1.0f)});
    }
};

struct Scene
{
    AudioManager* manager = nullptr;
    TimeManager* time = nullptr;
    double clock = 0.0; // a frame of 1/30 s each moving frame
    std::vector<AudioSource*> sources;
    std::vector<Transform*> holders;
};

Scene& MakeScene()
{
    static Scene s_Scene;
    if (s_Scene.manager != nullptr)
        return s_Scene;
    RegisterPersistClasses();
    RegisterShellClasses();
    RegisterAudioClasses();
    RegisterUnlistedAudioClasses();
    InitializeEngine();
    InitializeAllClasses();
    InitializeMessageHandlers();
    AudioManager::SetKitFactory([]() -> std::unique_ptr<AudioKit> {
        AudioKitOptions options;
        options.output = kAudioOutputManual;
        options.channelCount = kSources + 8;
        return CreateAudioKit(options);
    });
    s_Scene.manager = static_cast<AudioManager*>(Object::Produce(ClassID(AudioManager), 0, nullptr, CreateNormal));
    SetManagerPtrInContext(ManagerContext::kAudioManager, s_Scene.manager);
    s_Scene.manager->AwakeFromLoad(kAwakeFromMainThreadLoad);
    // Moving sources get their velocities from the frame's time step.
    s_Scene.time = static_cast<TimeManager*>(Object::Produce(ClassID(TimeManager), 0, nullptr, CreateNormal));
    SetManagerPtrInContext(ManagerContext::kTimeManager, s_Scene.time);
    s_Scene.time->SetClock([] { return s_Scene.clock; });
    s_Scene.time->ResetTime();
    s_Scene.time->Update();
    s_Scene.time->Update();

    AudioClip* clip = static_cast<AudioClip*>(Object::Produce(ClassID(AudioClip), 0, nullptr, CreateNormal));
    clip->m_Type = kAudioTypeWAV;
    clip->SetAudioData(MakeWAV(MakeSine(1, 22050, 22050, 440.0f, 0.5f), 1, 22050, 16));
    clip->LoadSound();

    GameObject* ear = CreateGameObject("Ear", "Transform", "AudioListener", nullptr);
    ear->QueryComponent<Transform>()->SetPosition(Vector3f(0.0f, 0.0f, 0.0f));
    const SourceCurves curves;
    for (int index = 0; index < kSources; ++index)
    {
        GameObject* holder = CreateGameObject("Voice", "Transform", nullptr);
        holder->QueryComponent<Transform>()->SetPosition(PositionOf(index));
        AudioSource* source = static_cast<AudioSource*>(AddComponent(*holder, ClassID(AudioSource), nullptr, nullptr));
        AudioLowPassFilter* filter =
            static_cast<AudioLowPassFilter*>(AddComponent(*holder, ClassID(AudioLowPassFilter), nullptr, nullptr));
        filter->m_LowpassLevelCustomCurve = curves.lowpass;
        source->GetRolloffCurve() = curves.rolloff;
        source->GetPanLevelCurve() = curves.panLevel;
        source->GetSpreadCurve() = curves.spread;
        source->SetRolloffMode(AudioSource::kRolloffCustom);
        source->SetClip(clip);
        source->SetLoop(true);
        source->Play(0);
        s_Scene.sources.push_back(source);
        s_Scene.holders.push_back(holder->QueryComponent<Transform>());
    }
    s_Scene.manager->Update();
    // The device closes before OpenAL's own clean-up at exit.
    std::atexit([] { s_Scene.manager->CloseAudioSystem(); });
    return s_Scene;
}

float AtDistance(const AnimationCurve& curve, float distance)
{
    const std::pair<float, float> range = curve.GetRange();
    return curve.Evaluate(std::min(std::max(distance, range.first), range.second));
}

// The baseline: the same distances, pan levels, spreads, cutoffs and gains
// from the same curves, written to plain arrays.
struct PlainLoop
{
    PlainLoop()
    {
        for (int index = 0; index < kSources; ++index)
            positions.push_back(PositionOf(index));
    }
    void Run()
    {
        const Vector3f listener(0.0f, 0.0f, 0.0f);
        for (size_t index = 0; index < positions.size(); ++index)
        {
            const float distance = Magnitude(positions[index] - listener);
            panLevels[index] = AtDistance(curves.panLevel, distance);
            spreads[index] = AtDistance(curves.spread, distance) * 360.0f;
            cutoffs[index] = 22000.0f - 21990.0f * AtDistance(curves.lowpass, distance);
            gains[index] = std::min(std::max(AtDistance(curves.rolloff, distance), 0.0f), 1.0f);
        }
        benchmark::DoNotOptimize(gains.data());
        benchmark::DoNotOptimize(cutoffs.data());
        benchmark::DoNotOptimize(panLevels.data());
        benchmark::DoNotOptimize(spreads.data());
    }

    const SourceCurves curves;
    std::vector<Vector3f> positions;
    std::vector<float> panLevels = std::vector<float>(kSources), spreads = std::vector<float>(kSources),
                       cutoffs = std::vector<float>(kSources), gains = std::vector<float>(kSources);
};

enum class Motion
{
    kStill,
    kMoving,
    kMovingOpenALStopped,
};

// Moving: each frame every source (and the plain loop's position) steps
// along a small circle of its own, untimed.
void UpdateAgainstPlainLoop(benchmark::State& state, Motion motion)
{
    Scene& scene = MakeScene();
    int playing = 0;
    for (AudioSource* source : scene.sources)
        playing += source->IsPlaying() ? 1 : 0;
    if (playing != kSources)
        state.SkipWithError("not every source plays");
    PlainLoop plain;
    double updateSeconds = 0.0, plainSeconds = 0.0;
    const bool moving = motion != Motion::kStill;
    const long long valuesBefore = g_Tap.values;
    g_Tap.stopped = motion == Motion::kMovingOpenALStopped;
    int frame = 0;
    for (auto _ : state)
    {
        if (moving)
        {
            ++frame;
            for (int index = 0; index < kSources; ++index)
            {
                const float angle = 0.05f * float(frame + index);
                const Vector3f at = PositionOf(index) + Vector3f(0.3f * std::cos(angle), 0.0f, 0.3f * std::sin(angle));
                scene.holders[size_t(index)]->SetPosition(at);
                plain.positions[size_t(index)] = at;
            }
            scene.clock += 1.0 / 30.0;
            scene.time->Update();
        }
        const double update = CPUTimeOf([&] { scene.manager->Update(); });
        plainSeconds += CPUTimeOf([&] { plain.Run(); });
        updateSeconds += update;
        state.SetIterationTime(update);
    }
    g_Tap.stopped = false;
    SetRatioCounters(state, updateSeconds, plainSeconds, 1e6, "update_us", "plain_us", "over_plain");
    state.counters["al_values"] = double(g_Tap.values - valuesBefore) / double(state.iterations());
    state.SetItemsProcessed(int64_t(state.iterations()) * kSources);
}

void BM_AudioManagerUpdate200StillSources(benchmark::State& state)
{
    UpdateAgainstPlainLoop(state, Motion::kStill);
}
BENCHMARK(BM_AudioManagerUpdate200StillSources)->UseManualTime()->MinTime(1.0);

void BM_AudioManagerUpdate200MovingSources(benchmark::State& state)
{
    UpdateAgainstPlainLoop(state, Motion::kMoving);
}
BENCHMARK(BM_AudioManagerUpdate200MovingSources)->UseManualTime()->MinTime(1.0);

void BM_AudioManagerUpdate200MovingSourcesOpenALValuesStopped(benchmark::State& state)
{
    UpdateAgainstPlainLoop(state, Motion::kMovingOpenALStopped);
}
BENCHMARK(BM_AudioManagerUpdate200MovingSourcesOpenALValuesStopped)->UseManualTime()->MinTime(1.0);

} // namespace
