/*
 * Registers the animation clip, component and manager classes, passing the component's class-level
 * setup and cleanup functions along so the registry holds them too.
 */
#include "Runtime/Animation/RegisterAnimationClasses.h"

#include "Runtime/Animation/Animation.h"
#include "Runtime/Animation/AnimationClip.h"
#include "Runtime/Animation/AnimationManager.h"
#include "Runtime/BaseClasses/EngineClassList.h"

void RegisterAnimationClasses()
{
    RegisterClassImplementation<AnimationClip>();
    RegisterClassImplementation<Animation>(&Animation::InitializeClass, &Animation::CleanupClass);
    RegisterClassImplementation<AnimationManager>();
}
