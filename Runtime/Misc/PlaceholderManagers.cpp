#include "Runtime/Misc/PlaceholderManagers.h"

#include "Runtime/BaseClasses/EngineClassList.h"

void RegisterPlaceholderManagers()
{
    RegisterClassImplementation<PlaceholderGlobalManager<ClassID(NetworkManager)>>();
    RegisterClassImplementation<PlaceholderGlobalManager<ClassID(MasterServerInterface)>>();
}
