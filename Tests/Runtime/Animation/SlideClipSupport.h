#pragma once
// A clip made in a test, as the script tests make theirs: one second long,
// its object's x sliding from 0 to 1, held at its end, with the events given.

#include <initializer_list>

#include "Runtime/Animation/AnimationClip.h"
#include "Tests/Common/MadeObjects.h"

inline AnimationClip* MakeSlideClip(MadeObjects& made, const char* name,
                                    std::initializer_list<AnimationEvent> events = {})
{
    AnimationClip* clip = made.Produce<AnimationClip>();
    clip->SetName(name);
    clip->AwakeFromLoad(kAwakeFromCreate);
    AnimationClip::Vector3Curve position;
    const KeyframeTpl<Vector3f> keys[2] = {KeyframeTpl<Vector3f>(0.0f, Vector3f(0.0f, 0.0f, 0.0f)),
                                           KeyframeTpl<Vector3f>(1.0f, Vector3f(1.0f, 0.0f, 0.0f))};
    position.curve.SetKeys(keys, 2);
    clip->GetPositionCurves().push_back(position);
    for (const AnimationEvent& event : events)
        clip->AddEvent(event);
    clip->SetWrapMode(kWrapModeClampForever);
    clip->ClipWasModified();
    return clip;
}
