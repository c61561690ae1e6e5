#include "Tools/DataTool/DataToolClasses.h"

#include "Classes/RegisterEngineClasses.h"
#include "Runtime/BaseClasses/ClassIDs.h"
#include "Runtime/BaseClasses/ClassRegistry.h"
#include "Runtime/BaseClasses/EngineClassList.h"
#include "Runtime/BaseClasses/EngineInitialization.h"
#include "Runtime/Filters/Mesh/RegisterMeshClasses.h"

#include <map>

namespace
{

std::map<int, DataToolBuildForm*>& BuildForms()
{
    static std::map<int, DataToolBuildForm*> s_BuildForms;
    return s_BuildForms;
}

} // namespace

// The player's class list, so the tool makes every class the player can load.
void BindDataToolClasses()
{
    RegisterEngineClasses();
    RegisterDataToolBuildForm(ClassID(Mesh), &ApplyMeshBuildForm);
    RegisterDataToolBuildForm(ClassID(Font), &ApplyFontBuildForm);
    RegisterDataToolBuildForm(ClassID(Texture2D), &ApplyTextureBuildForm);
    RegisterDataToolBuildForm(ClassID(TextAsset), &ApplyBitmapFontBuildForm);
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
