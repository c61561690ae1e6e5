#pragma once
// What the animation tests share: the engine's classes bound and started as the data
// tool's tests start them (messages included), and a clip fixture that makes
// clips through the class registry and wakes them as created.

#include "Runtime/Animation/AnimationClip.h"
#include "Runtime/BaseClasses/GameClock.h"
#include "Tests/Common/MadeObjects.h"

#include <limits>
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

inline const float kInf = std::numeric_limits<float>::infinity();
inline const float kNaN = std::numeric_limits<float>::quiet_NaN();

// The game clock the animations read: a time the test sets, frame 0.
class TestClock : public GameClock
{
public:
    double GetCurTime() const override { return now; }
    int GetFrameCount() const override { return 0; }
    bool IsInsideFixedStep() const override { return fixedStep; }
    double now = 0.0;
    bool fixedStep = false;
};
