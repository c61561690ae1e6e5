#include "Tools/DataTool/DataToolClasses.h"

#include "PlatformDependent/iPhonePlayer/RegisterShellClasses.h"
#include "Runtime/Audio/RegisterAudioClasses.h"
#include "Runtime/BaseClasses/ClassRegistry.h"
#include "Runtime/BaseClasses/EngineClassList.h"
#include "Runtime/BaseClasses/EngineInitialization.h"
#include "Runtime/Camera/RegisterCameraClasses.h"
#include "Runtime/Dynamics/RegisterPhysicsClasses.h"
#include "Runtime/Filters/Mesh/RegisterMeshClasses.h"
#include "Runtime/Graphics/RegisterGfxClasses.h"
#include "Runtime/Misc/PlaceholderManagers.h"
#include "Runtime/Misc/RegisterPersistClasses.h"
#include "Runtime/Mono/RegisterScriptingClasses.h"

#include <map>

namespace
{

std::map<int, DataToolBuildForm*>& BuildForms()
{
    static std::map<int, DataToolBuildForm*> s_BuildForms;
    return s_BuildForms;
}

} // namespace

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
    RegisterMeshClasses();
    RegisterDataToolBuildForm(ClassID(Mesh), &ApplyMeshBuildForm);
}

void RegisterDataToolClasses()
{
    BindDataToolClasses();
    RegisterAllClasses();
    BuildClassRegistry();
}

void RegisterDataToolBuildForm(int classID, DataToolBuildForm* apply)
{
    BuildForms()[classID] = apply;
}

DataToolBuildForm* FindDataToolBuildForm(int classID)
{
    auto found = BuildForms().find(classID);
    return found != BuildForms().end() ? found->second : nullptr;
}
