#include "Runtime/Misc/PlaceholderManagers.h"

#include "Runtime/BaseClasses/EngineClassList.h"

void RegisterPlaceholderManagers()
{
    RegisterClassImplementation<PlaceholderGlobalManager<ClassID(MasterServerInterface)>>();
}
