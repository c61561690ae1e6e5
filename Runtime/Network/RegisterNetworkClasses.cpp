/*
 * Hands three network classes to the engine's class registration; only NetworkView brings its own
 * initialise and cleanup functions, which set up the RPC-name hook.
 */
#include "Runtime/Network/RegisterNetworkClasses.h"

#include "Runtime/BaseClasses/EngineClassList.h"
#include "Runtime/Network/MasterServerInterface.h"
#include "Runtime/Network/NetworkManager.h"
#include "Runtime/Network/NetworkView.h"

void RegisterNetworkClasses()
{
    RegisterClassImplementation<NetworkManager>();
    RegisterClassImplementation<MasterServerInterface>();
    RegisterClassImplementation<NetworkView>(&NetworkView::InitializeClass, &NetworkView::CleanupClass);
}
