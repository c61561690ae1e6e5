// Fuzzing of reading and playing an animation clip. Each input is one
// clip's stored form, plain or with compressed rotation curves: it is read
// as from a file and woken, its range taken, every curve evaluated at
// sampled and non-finite times (the float curves under every wrap code),
// states of every wrap mode advanced across its events with a handler that
// re-enters them, and the clip written back.
//
// Built like the other fuzz targets: AnimationClipFuzzer (libFuzzer, clang
// only) and AnimationClipFuzzReplay (KESTROM_FUZZ_REPLAY_MAIN), whose smoke
// run over the seeds and seeded mutations is a ctest test; see FuzzReplay.h.

#include <cstdint>
#include <limits>
#include <vector>

#include "Runtime/Animation/AnimationClip.h"
#include "Runtime/Animation/AnimationState.h"
#include "Runtime/Animation/RegisterAnimationClasses.h"
#include "Runtime/BaseClasses/ClassRegistry.h"
#include "Runtime/BaseClasses/EngineClassList.h"
#include "Runtime/Serialize/TransferUtility.h"
#include "Runtime/Threads/Thread.h"
#include "Runtime/Utilities/LogAssert.h"

namespace
{

const float kInf = std::numeric_limits<float>::infinity();

void StartAnimationClasses()
{
    static bool s_Started = false;
    if (s_Started)
        return;
    s_Started = true;
    Thread::SetMainThreadID(Thread::GetCurrentThreadID());
    SetConsoleMuted(true);
    RegisterAnimationClasses();
    RegisterAllClasses();
    BuildClassRegistry();
    AnimationClip::SetClipChangeCallback(&AnimationState::OnClipChanged);
}

// Times around and far beyond the range, and the non-finite ones.
std::vector<float> SampleTimes(std::pair<float, float> range)
{
    std::vector<float> times = {kInf, -kInf, std::numeric_limits<float>::quiet_NaN(), 0.0f, -1e30f, 1e30f};
    const float length = range.second - range.first;
    for (int i = -8; i <= 24; ++i)
        times.push_back(range.first + length * float(i) * 0.125f);
    return times;
}

float s_Checksum = 0.0f;

template <class Curves>
void EvaluateAll(Curves& curves, const std::vector<float>& times)
{
    for (auto& entry : curves)
    {
        for (float time : times)
        {
            const auto value = entry.curve.EvaluateClamp(time);
            s_Checksum += reinterpret_cast<const float*>(&value)[0];
        }
    }
}

void EvaluateFloatCurves(AnimationClip::FloatCurves& curves, const std::vector<float>& times)
{
    for (AnimationClip::FloatCurve& entry : curves)
    {
        for (int mode : {int(kWrapModeClampForever), int(kWrapModeLoop), int(kWrapModePingPong)})
        {
            AnimationCurve curve = entry.curve;
            curve.SetPreInfinity(mode);
            curve.SetPostInfinity(mode == kWrapModeLoop ? kWrapModePingPong : mode);
            for (float time : times)
                s_Checksum += curve.Evaluate(time);
        }
    }
}

// The event's int parameter picks what the handler does to the state.
void ReenteringHandler(AnimationEvent& event, AnimationState& state, Animation*)
{
    switch (event.intParameter & 3)
    {
    case 1: state.SetTime(event.floatParameter); break;
    case 2: state.SetSpeed(-state.GetSpeed()); break;
    case 3: state.Stop(); break;
    default: break;
    }
}

void PlayStates(AnimationClip& clip)
{
    SetAnimationEventHandler(&ReenteringHandler);
    for (int mode : {int(kWrapModeDefault), int(kWrapModeOnce), int(kWrapModeLoop), int(kWrapModePingPong), int(kWrapModeClampForever),
                     clip.GetWrapMode()})
    {
        AnimationState state;
        state.Init("fuzz", &clip, 0.0, mode, false);
        state.SetEnabled(true);
        state.FadeTo(1.0f, 0.1f, false);
        const std::pair<float, float> range = clip.GetRange();
        const double step = double(range.second - range.first) * 0.37 + 0.01;
        for (int i = 1; i <= 16; ++i)
        {
            if (i == 9)
                state.SetSpeed(-1.5f);
            state.AdvanceTime(step * i, nullptr);
        }
    }
    SetAnimationEventHandler(nullptr);
}

AnimationClip* NewClip()
{
    return static_cast<AnimationClip*>(Object::Produce(ClassID(AnimationClip), 0, nullptr, CreateNormal));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    StartAnimationClasses();
    AnimationClip* clip = NewClip();
    ReadObjectFromVector(*clip, std::vector<UInt8>(data, data + size), kReadWriteFromSerializedFile);
    clip->AwakeFromLoad(kAwakeFromMainThreadLoad);
    const std::vector<float> times = SampleTimes(clip->GetRange());
    EvaluateAll(clip->GetRotationCurves(), times);
    EvaluateAll(clip->GetPositionCurves(), times);
    EvaluateAll(clip->GetScaleCurves(), times);
    EvaluateAll(clip->GetFloatCurves(), times);
    EvaluateFloatCurves(clip->GetFloatCurves(), times);
    PlayStates(*clip);
    std::vector<UInt8> written;
    WriteObjectToVector(*clip, written, kReadWriteFromSerializedFile);
    DestroySingleObject(clip);
    return 0;
}

#if KESTROM_FUZZ_REPLAY_MAIN

#include "Tests/Fuzz/FuzzReplay.h"

namespace
{

template <class T>
KeyframeTpl<T> Key(float time, const T& value, const T& slope)
{
    KeyframeTpl<T> key(time, value);
    key.inSlope = key.outSlope = slope;
    return key;
}

// A clip with every kind of curve and reentering events, stored plainly and
// compressed, with two rotation curves (one with a negative time).
std::vector<FuzzInput> MakeSeeds()
{
    StartAnimationClasses();
    AnimationClip* clip = NewClip();
    clip->SetName("Seed");
    for (int c = 0; c < 2; ++c)
    {
        AnimationClip::QuaternionCurve rotation;
        rotation.path = c == 0 ? "Root" : "Root/Arm";
        for (int i = 0; i < 4; ++i)
            rotation.curve.AddKey(Key(float(i) * 0.3f - float(c) * 0.2f, Quaternionf(0.5f, -0.5f, 0.5f, 0.5f),
                                      Quaternionf(0.1f * float(i), 0, kInf * float(i == 2), 0)));
        clip->GetRotationCurves().push_back(rotation);
    }
    AnimationClip::Vector3Curve position;
    position.path = "Root";
    position.curve.AddKey(Key(0.0f, Vector3f(0, 1, 2), Vector3f(1, 0, 0)));
    position.curve.AddKey(Key(1.0f, Vector3f(3, 1, 2), Vector3f(1, kInf, 0)));
    clip->GetPositionCurves().push_back(position);
    clip->GetScaleCurves().push_back(position);
    AnimationClip::FloatCurve property;
    property.attribute = "m_Intensity";
    property.classID = 108;
    property.curve.AddKey(Key(0.0f, 0.0f, 1.0f));
    property.curve.AddKey(Key(0.5f, 2.0f, 0.0f));
    property.curve.AddKey(Key(1.2f, 1.0f, -1.0f));
    clip->GetFloatCurves().push_back(property);
    for (int i = 0; i < 4; ++i)
    {
        AnimationEvent event;
        event.time = 0.25f * float(i);
        event.functionName = "Event";
        event.intParameter = i;
        event.floatParameter = 0.4f;
        clip->AddEvent(event);
    }
    clip->SetWrapMode(kWrapModePingPong);

    std::vector<FuzzInput> seeds;
    for (bool compressed : {false, true})
    {
        clip->SetCompressed(compressed);
        std::vector<UInt8> bytes;
        WriteObjectToVector(*clip, bytes, kReadWriteFromSerializedFile);
        seeds.push_back(bytes);
    }
    DestroySingleObject(clip);
    return seeds;
}

} // namespace

int main(int argc, char** argv)
{
    FuzzTarget target = {&LLVMFuzzerTestOneInput, &MakeSeeds, 1500, 20261213};
    return RunFuzzReplay(target, argc, argv);
}

#endif
