// The animation step of 100 characters through AnimationManager::Update:
// each a chain of 20 bones with a rotation and a position curve per bone in
// two clips, the second cross-fading in and out, so every frame blends two
// states. The baseline is a plain loop that evaluates the same curves at the
// same times, blends them with the same weights and writes the same local
// poses: what the states, the binding and the transform writes cost over the
// sampling and blending nobody can skip.
//
// The characters carry no skinned renderer: the skin pass runs after this
// step and is measured by the mesh benchmarks.

#include <benchmark/benchmark.h>

#include <cmath>
#include <string>
#include <vector>

#include "Runtime/Animation/Animation.h"
#include "Runtime/Animation/AnimationClip.h"
#include "Runtime/Animation/AnimationManager.h"
#include "Runtime/Animation/RegisterAnimationClasses.h"
#include "Runtime/BaseClasses/ClassRegistry.h"
#include "Runtime/BaseClasses/EngineInitialization.h"
#include "Runtime/BaseClasses/GameClock.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/BaseClasses/MessageHandler.h"
#include "Runtime/Graphics/Transform.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Runtime/Misc/RegisterPersistClasses.h"

namespace
{

const int kCharacters = 100;
const int kBones = 20;
const int kKeys = 16;
const float kClipLength = 1.5f;
const double kFrame = 1.0 / 30.0;

class BenchmarkClock : public GameClock
{
public:
    double GetCurTime() const override { return now; }
    int GetFrameCount() const override { return 0; }
    double now = 0.0;
};

BenchmarkClock s_Clock;

// The path of bone `index` below the root: "b0/b1/.../b<index>".
std::string BonePath(int index)
{
    std::string path;
    for (int i = 0; i <= index; ++i)
        path += (i == 0 ? "b" : "/b") + std::to_string(i);
    return path;
}

AnimationClip* MakeClip(const char* name, float phase)
{
    AnimationClip* clip = static_cast<AnimationClip*>(Object::Produce(ClassID(AnimationClip), 0, nullptr, CreateNormal));
    clip->SetName(name);
    clip->AwakeFromLoad(kAwakeFromCreate);
    for (int bone = 0; bone < kBones; ++bone)
    {
        AnimationClip::QuaternionCurve rotation;
        AnimationClip::Vector3Curve position;
        rotation.path = position.path = BonePath(bone);
        std::vector<KeyframeTpl<Quaternionf>> rotationKeys;
        std::vector<KeyframeTpl<Vector3f>> positionKeys;
        for (int k = 0; k < kKeys; ++k)
        {
            const float time = kClipLength * float(k) / float(kKeys - 1);
            const float half = 0.2f * std::sin(phase + 0.4f * float(k) + 0.3f * float(bone));
            rotationKeys.emplace_back(time, Quaternionf(0.0f, 0.0f, std::sin(half), std::cos(half)));
            positionKeys.emplace_back(time, Vector3f(0.0f, 1.0f + 0.05f * std::cos(phase + float(k)), 0.0f));
        }
        rotation.curve.SetKeys(rotationKeys.data(), rotationKeys.size());
        position.curve.SetKeys(positionKeys.data(), positionKeys.size());
        clip->GetRotationCurves().push_back(rotation);
        clip->GetPositionCurves().push_back(position);
    }
    clip->SetWrapMode(kWrapModeLoop);
    clip->ClipWasModified();
    return clip;
}

struct Crowd
{
    AnimationManager* manager = nullptr;
    AnimationClip* walk = nullptr;
    AnimationClip* run = nullptr;
    std::vector<Animation*> animations;
    std::vector<std::vector<Transform*>> bones;
};

Crowd& MakeCrowd()
{
    static Crowd s_Crowd;
    if (s_Crowd.manager != nullptr)
        return s_Crowd;
    RegisterPersistClasses();
    RegisterAnimationClasses();
    InitializeEngine();
    InitializeAllClasses();
    InitializeMessageHandlers();
    SetGameClock(&s_Clock);
    s_Crowd.manager = static_cast<AnimationManager*>(Object::Produce(ClassID(AnimationManager), 0, nullptr, CreateNormal));
    SetManagerPtrInContext(ManagerContext::kAnimationManager, s_Crowd.manager);
    s_Crowd.walk = MakeClip("walk", 0.0f);
    s_Crowd.run = MakeClip("run", 1.0f);
    for (int c = 0; c < kCharacters; ++c)
    {
        GameObject* root = CreateGameObject("Character", "Transform", nullptr);
        Transform* parent = root->QueryComponent<Transform>();
        std::vector<Transform*> chain;
        for (int bone = 0; bone < kBones; ++bone)
        {
            GameObject* node = CreateGameObject(("b" + std::to_string(bone)).c_str(), "Transform", nullptr);
            Transform* transform = node->QueryComponent<Transform>();
            transform->SetParent(parent);
            chain.push_back(transform);
            parent = transform;
        }
        Animation* animation = static_cast<Animation*>(AddComponent(*root, ClassID(Animation), nullptr, nullptr));
        std::vector<PPtr<AnimationClip>> clips = {s_Crowd.walk, s_Crowd.run};
        animation->SetClips(clips);
        animation->Play("walk", 0);
        animation->AddToManager();
        s_Crowd.animations.push_back(animation);
        s_Crowd.bones.push_back(chain);
    }
    return s_Crowd;
}

// Every half second the other clip fades in over a quarter second.
void CrossFadeEveryHalfSecond(Crowd& crowd, int frame)
{
    if (frame % 15 != 0)
        return;
    const char* next = (frame / 15) % 2 == 0 ? "run" : "walk";
    for (Animation* animation : crowd.animations)
        animation->CrossFade(next, 0.25f, 0);
}

void BM_AnimationManagerUpdate100Characters(benchmark::State& state)
{
    Crowd& crowd = MakeCrowd();
    if (crowd.animations.size() != size_t(kCharacters) ||
        crowd.manager->GetFrameList().size() != size_t(kCharacters))
        state.SkipWithError("not every character animates");
    int frame = 0;
    for (auto _ : state)
    {
        CrossFadeEveryHalfSecond(crowd, frame++);
        s_Clock.now += kFrame;
        crowd.manager->Update();
    }
    benchmark::DoNotOptimize(crowd.bones[0][kBones - 1]->GetLocalPosition());
    state.SetItemsProcessed(int64_t(state.iterations()) * kCharacters);
}
BENCHMARK(BM_AnimationManagerUpdate100Characters)->Unit(benchmark::kMicrosecond);

// The baseline: the same two clips evaluated at the same looping times,
// blended with linearly fading weights (rotations by normalised lerp after
// aligning signs, positions by weighted sum), written straight into the
// same transforms' local poses.
void BM_PlainLoop100Characters(benchmark::State& state)
{
    Crowd& crowd = MakeCrowd();
    double time = 0.0;
    float runWeight = 0.0f;
    float runTarget = 0.0f;
    int frame = 0;
    const float fadeStep = float(kFrame) / 0.25f;
    for (auto _ : state)
    {
        if (frame % 15 == 0)
            runTarget = (frame / 15) % 2 == 0 ? 1.0f : 0.0f;
        ++frame;
        time += kFrame;
        runWeight = runTarget > runWeight ? std::min(runTarget, runWeight + fadeStep)
                                          : std::max(runTarget, runWeight - fadeStep);
        const float walkWeight = 1.0f - runWeight;
        const float t = float(std::fmod(time, double(kClipLength)));
        for (int c = 0; c < kCharacters; ++c)
        {
            for (int bone = 0; bone < kBones; ++bone)
            {
                const Quaternionf a = crowd.walk->GetRotationCurves()[bone].curve.EvaluateClamp(t);
                Quaternionf b = crowd.run->GetRotationCurves()[bone].curve.EvaluateClamp(t);
                if (Dot(a, b) < 0.0f)
                    b = Quaternionf(-b.x, -b.y, -b.z, -b.w);
                Quaternionf blended(a.x * walkWeight + b.x * runWeight, a.y * walkWeight + b.y * runWeight,
                                    a.z * walkWeight + b.z * runWeight, a.w * walkWeight + b.w * runWeight);
                const Vector3f position = crowd.walk->GetPositionCurves()[bone].curve.EvaluateClamp(t) * walkWeight +
                                          crowd.run->GetPositionCurves()[bone].curve.EvaluateClamp(t) * runWeight;
                Transform& transform = *crowd.bones[c][bone];
                *transform.GetLocalRotationAddress() = NormalizeSafe(blended);
                *transform.GetLocalPositionAddress() = position;
            }
        }
    }
    benchmark::DoNotOptimize(crowd.bones[0][kBones - 1]->GetLocalPosition());
    state.SetItemsProcessed(int64_t(state.iterations()) * kCharacters);
}
BENCHMARK(BM_PlainLoop100Characters)->Unit(benchmark::kMicrosecond);

} // namespace
