#include "Runtime/Animation/RegisterAnimationClasses.h"

#include "Runtime/Animation/AnimationClip.h"
#include "Runtime/BaseClasses/EngineClassList.h"

void RegisterAnimationClasses()
{
    RegisterClassImplementation<AnimationClip>();
}
