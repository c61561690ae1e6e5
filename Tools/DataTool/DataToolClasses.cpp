/*
 * Keeps a process-wide table from class ID to function for each kind of optional per-class
 * function, and fills those tables at start-up. Build forms and field completions are different
 * function types, so one class ID can have an entry in both. RegisterDataToolClasses runs the
 * bindings first, then the class list, then the registry build.
 */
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

// One table per kind of per-class function.
template <class Function>
std::map<int, Function*>& ClassFunctions()
{
    // Constructed on first use, so a registration made during static initialisation still finds a
    // live table.
    static std::map<int, Function*> s_Functions;
    return s_Functions;
}

template <class Function>
Function* FindClassFunction(int classID)
{
    // Uses find rather than operator[], which would add a null entry for each class merely asked
    // about.
    auto found = ClassFunctions<Function>().find(classID);
    return found != ClassFunctions<Function>().end() ? found->second : nullptr;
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
    RegisterDataToolFieldsCompletion(ClassID(Mesh), &CompleteMeshFields);
}

void RegisterDataToolClasses()
{
    BindDataToolClasses();
    RegisterAllClasses();
    BuildClassRegistry();
}

void RegisterDataToolBuildForm(int classID, DataToolBuildForm* apply)
{
    // Registering an ID again replaces its earlier function, so the last binding wins.
    ClassFunctions<DataToolBuildForm>()[classID] = apply;
}

DataToolBuildForm* FindDataToolBuildForm(int classID)
{
    return FindClassFunction<DataToolBuildForm>(classID);
}

void RegisterDataToolFieldsCompletion(int classID, DataToolFieldsCompletion* complete)
{
    ClassFunctions<DataToolFieldsCompletion>()[classID] = complete;
}

DataToolFieldsCompletion* FindDataToolFieldsCompletion(int classID)
{
    return FindClassFunction<DataToolFieldsCompletion>(classID);
}
