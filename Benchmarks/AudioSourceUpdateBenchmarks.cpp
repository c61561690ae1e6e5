// The audio manager's frame update over 200 playing 3D sources, each with
// roll-off, pan-level and spread curves and a low-pass filter driven by its
// own curve, against a plain loop that computes the same distances, gains
// and cutoffs from the same curves: what the components and the kit calls
// cost over the arithmetic the update cannot avoid.

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdlib>
#include <vector>

#include "Runtime/Audio/AudioClip.h"
#include "Runtime/Audio/AudioListener.h"
#include "Runtime/Audio/AudioSource.h"
#include "Runtime/Audio/RegisterAudioClasses.h"
#include "Runtime/BaseClasses/EngineInitialization.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/BaseClasses/MessageHandler.h"
#include "Runtime/Graphics/Transform.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Runtime/Misc/RegisterPersistClasses.h"
#include "Tests/Platform/AudioKit/AudioTestData.h"
#include "Tests/Runtime/Audio/UnlistedAudioClasses.h"

namespace
{

const int kSources = 200;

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
    std::vector<AudioSource*> sources;
};

Scene& MakeScene()
{
    static Scene s_Scene;
    if (s_Scene.manager != nullptr)
        return s_Scene;
    RegisterPersistClasses();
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
    }
    s_Scene.manager->Update();
    // The device closes before OpenAL's own clean-up at exit.
    std::atexit([] { s_Scene.manager->CloseAudioSystem(); });
    return s_Scene;
}

void BM_AudioManagerUpdate200Sources(benchmark::State& state)
{
    Scene& scene = MakeScene();
    int playing = 0;
    for (AudioSource* source : scene.sources)
        playing += source->IsPlaying() ? 1 : 0;
    if (playing != kSources)
        state.SkipWithError("not every source plays");
    for (auto _ : state)
        scene.manager->Update();
    state.SetItemsProcessed(int64_t(state.iterations()) * kSources);
}
BENCHMARK(BM_AudioManagerUpdate200Sources);

float AtDistance(const AnimationCurve& curve, float distance)
{
    const std::pair<float, float> range = curve.GetRange();
    return curve.Evaluate(std::min(std::max(distance, range.first), range.second));
}

// The baseline: the same distances, pan levels, spreads, cutoffs and gains
// from the same curves, written to plain arrays.
void BM_PlainLoop200Sources(benchmark::State& state)
{
    const SourceCurves curves;
    std::vector<Vector3f> positions;
    for (int index = 0; index < kSources; ++index)
        positions.push_back(PositionOf(index));
    const Vector3f listener(0.0f, 0.0f, 0.0f);
    std::vector<float> panLevels(kSources), spreads(kSources), cutoffs(kSources), gains(kSources);
    for (auto _ : state)
    {
        for (int index = 0; index < kSources; ++index)
        {
            const float distance = Magnitude(positions[size_t(index)] - listener);
            panLevels[size_t(index)] = AtDistance(curves.panLevel, distance);
            spreads[size_t(index)] = AtDistance(curves.spread, distance) * 360.0f;
            cutoffs[size_t(index)] = 22000.0f - 21990.0f * AtDistance(curves.lowpass, distance);
            gains[size_t(index)] = std::min(std::max(AtDistance(curves.rolloff, distance), 0.0f), 1.0f);
        }
        benchmark::DoNotOptimize(gains.data());
        benchmark::DoNotOptimize(cutoffs.data());
        benchmark::DoNotOptimize(panLevels.data());
        benchmark::DoNotOptimize(spreads.data());
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * kSources);
}
BENCHMARK(BM_PlainLoop200Sources);

} // namespace
