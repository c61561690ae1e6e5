/*
 * Starts the engine for the animation fixture and builds the small clips, curves and events that
 * its tests take as input.
 */
#include "Tests/Runtime/Animation/AnimationTestSupport.h"

#include "Tests/Tools/DataTool/DataToolTestSupport.h"

// This program has no doubles of its own.
void BindDataToolTestDoubles() {}

void AnimationClipTest::SetUp()
{
    EnsureDataToolEngineStarted();
}

AnimationClip* AnimationClipTest::MakeClip(const char* name)
{
    AnimationClip* clip = Make<AnimationClip>();
    clip->SetName(name);
    clip->AwakeFromLoad(kAwakeFromCreate);
    return clip;
}

AnimationClip::FloatCurve MakeFloatCurve(const char* attribute, float first, float last)
{
    AnimationClip::FloatCurve entry;
    entry.attribute = attribute;
    // Keyframe takes the time first and the value second, so first = 2 and last = 5 give the keys
    // (2, 0) and (5, 1).
    const Keyframe keys[2] = {Keyframe(first, 0.0f), Keyframe(last, 1.0f)};
    entry.curve.SetKeys(keys, 2);
    return entry;
}

AnimationEvent MakeEvent(float time, const char* functionName)
{
    AnimationEvent event;
    event.time = time;
    event.functionName = functionName;
    return event;
}
