/*
 * Registers the engine's classes by calling one function for each subsystem, so that each library
 * lists its own classes and this one function joins them. It keeps no state and reports no result.
 * InstallProgramHooks stores its address in the player seams, which is how engine start-up reaches
 * it without naming these subsystems itself.
 */
#include "Classes/RegisterEngineClasses.h"

#include "PlatformDependent/iPhonePlayer/RegisterShellClasses.h"
#include "Runtime/Animation/RegisterAnimationClasses.h"
#include "Runtime/Audio/RegisterAudioClasses.h"
#include "Runtime/BaseClasses/EngineClassList.h"
#include "Runtime/BaseClasses/EngineInitialization.h"
#include "Runtime/Camera/RegisterCameraClasses.h"
#include "Runtime/Dynamics/RegisterPhysicsClasses.h"
#include "Runtime/Filters/Mesh/RegisterMeshClasses.h"
#include "Runtime/Filters/Particles/RegisterParticleClasses.h"
#include "Runtime/GUI/RegisterGUIClasses.h"
#include "Runtime/Graphics/RegisterGfxClasses.h"
#include "Runtime/Misc/RegisterPersistClasses.h"
#include "Runtime/Mono/RegisterScriptingClasses.h"
#include "Runtime/Network/RegisterNetworkClasses.h"
#include "Runtime/Shaders/RegisterShaderClasses.h"

// A subsystem whose classes the player links adds its registration here.
void RegisterEngineClasses()
{
    // A class whose subsystem is not called here is not bound by this list, even when its code is
    // linked.
    RegisterGameObjectClasses();
    RegisterPersistClasses();
    RegisterGfxClasses();
    RegisterScriptingClasses();
    RegisterAudioClasses();
    RegisterCameraClasses();
    RegisterPhysicsClasses();
    RegisterShellClasses();
    RegisterMeshClasses();
    RegisterParticleClasses();
    RegisterAnimationClasses();
    RegisterShaderClasses();
    RegisterGUIClasses();
    RegisterNetworkClasses();
}
