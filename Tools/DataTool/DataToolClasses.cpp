#include "Tools/DataTool/DataToolClasses.h"

#include "PlatformDependent/iPhonePlayer/RegisterShellClasses.h"
#include "Runtime/Audio/RegisterAudioClasses.h"
#include "Runtime/BaseClasses/ClassRegistry.h"
#include "Runtime/BaseClasses/EngineClassList.h"
#include "Runtime/BaseClasses/EngineInitialization.h"
#include "Runtime/Camera/RegisterCameraClasses.h"
#include "Runtime/Dynamics/RegisterPhysicsClasses.h"
#include "Runtime/Graphics/RegisterGfxClasses.h"
#include "Runtime/Misc/PlaceholderManagers.h"
#include "Runtime/Misc/RegisterPersistClasses.h"
#include "Runtime/Mono/RegisterScriptingClasses.h"

// A subsystem whose classes sources may describe adds its registration
// function here and its library to the tool's link list.
void BindDataToolClasses()
{
    RegisterGameObjectClasses();
    RegisterPersistClasses();
    RegisterGfxClasses();
    RegisterScriptingClasses();
    RegisterAudioClasses();
    RegisterCameraClasses();
    RegisterPhysicsClasses();
    RegisterShellClasses();
    RegisterPlaceholderManagers();
}

void RegisterDataToolClasses()
{
    BindDataToolClasses();
    RegisterAllClasses();
    BuildClassRegistry();
}
