#include "Tests/Tools/HostilePeer/GameServerHost.h"

#include "Runtime/BaseClasses/ClassRegistry.h"
#include "Runtime/BaseClasses/EngineInitialization.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/BaseClasses/MessageHandler.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Runtime/Network/NetworkManager.h"
#include "Runtime/Network/NetworkView.h"
#include "Runtime/Network/RegisterNetworkClasses.h"
#include "Runtime/Network/RemoteCalls.h"
#include "Runtime/Utilities/LogAssert.h"

#include <csignal>
#include <cstdlib>
#include <chrono>
#include <thread>
#include <unistd.h>

namespace hostile
{

namespace
{
volatile std::sig_atomic_t s_Stop = 0;
void OnSignal(int)
{
    s_Stop = 1;
}
} // namespace

int RunGameServerHost(int portPipe, int maxConnections)
{
    std::signal(SIGTERM, &OnSignal);
    RegisterNetworkClasses();
    InitializeEngine();
    InitializeAllClasses();
    InitializeMessageHandlers();
    // Its log lines are the server's own business; the driver judges it
    // from outside (HOSTILE_DEBUG shows them).
    SetConsoleGate([] { return std::getenv("HOSTILE_DEBUG") != nullptr; });
    NetworkManager* manager =
        static_cast<NetworkManager*>(Object::Produce(ClassID(NetworkManager), 0, nullptr, CreateNormal));
    SetManagerPtrInContext(ManagerContext::kNetworkManager, manager);
    manager->Reset();
    manager->AwakeFromLoad(kAwakeFromCreate);
    // One scene view the players' calls ("Hit") are relayed on.
    RegisterScriptRPCName("Hit");
    GameObject* target = CreateGameObject("Target", "Transform", nullptr);
    std::string error;
    NetworkView* view = static_cast<NetworkView*>(AddComponent(*target, ClassID(NetworkView), nullptr, &error));
    if (view == nullptr || !manager->StartServer(maxConnections, "127.0.0.1", 0))
        return 1;
    view->SetViewID(NetworkViewID::Scene(1, 0));
    const uint16_t port = manager->GetOwnAddress().port;
    if (write(portPipe, &port, sizeof(port)) != ssize_t(sizeof(port)))
        return 1;
    close(portPipe);
    while (!s_Stop && getppid() != 1)
    {
        manager->NetworkUpdate();
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return 0;
}

} // namespace hostile
