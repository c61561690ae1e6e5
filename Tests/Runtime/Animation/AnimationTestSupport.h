#pragma once
// What the animation tests share: the engine's classes bound and started as the data
// tool's tests start them (messages included), and a clip fixture that makes
// clips through the class registry and wakes them as created.

#include "Runtime/Animation/AnimationClip.h"
#include "Tests/Common/MadeObjects.h"

#include <vector>

class AnimationClipTest : public ObjectMakingTest
{
protected:
    void SetUp() override;

    AnimationClip* MakeClip(const char* name = "Clip");
};

// A float curve over [first, last] with values 0 and 1.
AnimationClip::FloatCurve MakeFloatCurve(const char* attribute, float first, float last);
AnimationEvent MakeEvent(float time, const char* functionName);
