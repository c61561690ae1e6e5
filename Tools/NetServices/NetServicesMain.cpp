// kestrom-netservices: the outside servers the engine's networking talks
// to, in one process. Binds "localhost" unless told otherwise. Its log (who
// was refused, why a server could not start) goes to standard output; it
// exits with status 1 when a server cannot start.
//
// Its command line: NetServicesOptions.h.

#include "Platform/NetKit/NetKit.h"
#include "Platform/NetKit/NatPunchthrough.h"
#include "Runtime/Utilities/LogAssert.h"
#include "Tools/NetServices/ConnectionTesterServer.h"
#include "Tools/NetServices/Facilitator.h"
#include "Tools/NetServices/MasterServer.h"
#include "Tools/NetServices/NetServicesOptions.h"
#include "Tools/NetServices/ProxyServer.h"

#include <csignal>
#include <cstdio>
#include <string>
#include <thread>

namespace
{

volatile std::sig_atomic_t s_Stop = 0;

void OnSignal(int)
{
    s_Stop = 1;
}

} // namespace

int main(int argc, char** argv)
{
    netservices::NetServicesOptions options;
    if (!netservices::ParseNetServicesOptions(argc, argv, options))
    {
        std::fprintf(stderr, "usage: %s %s\n", argv[0], netservices::NetServicesUsage());
        return 2;
    }
    if (options.help)
    {
        std::printf("usage: %s %s\n%s", argv[0], netservices::NetServicesUsage(), netservices::NetServicesHelp());
        return 0;
    }
    // The engine's console opens with its player settings; this program has
    // none, and its log is all it shows.
    SetConsoleGate([] { return true; });
    std::signal(SIGINT, &OnSignal);
    std::signal(SIGTERM, &OnSignal);

    netservices::MasterServerLimits masterLimits;
    netservices::ConnectionTesterLimits testerLimits;
    netservices::FacilitatorLimits facilitatorLimits;
    netservices::ProxyLimits proxyLimits;
    for (netservices::GuardLimits* guard :
         {&masterLimits.guard, &testerLimits.guard, &facilitatorLimits.guard, &proxyLimits.guard})
        options.ApplyTo(*guard);
    if (options.maxLinks != 0)
        for (int* maxConnections : {&masterLimits.maxConnections, &testerLimits.maxConnections,
                                    &facilitatorLimits.maxConnections, &proxyLimits.maxConnections})
            *maxConnections = options.maxLinks;
    netservices::MasterServer master(netkit::CreateEnetPeer(), &netservices::SteadySeconds, masterLimits);
    netservices::ConnectionTesterServer tester(netkit::CreateEnetPeer(), &netservices::SteadySeconds, testerLimits,
                                               netkit::CreateEnetPeer());
    netservices::Facilitator facilitator(netkit::CreateEnetPeer(), &netservices::SteadySeconds, facilitatorLimits);
    netservices::ProxyServer proxy(netkit::CreateEnetPeer(), &netservices::SteadySeconds, proxyLimits);
    const std::string& bind = options.bindHost;
    if (!master.Start(bind, options.masterPort) || !tester.Start(bind, options.testerPort) ||
        !facilitator.Start(bind, options.facilitatorPort) || !proxy.Start(bind, options.proxyPort))
        return 1;
    while (!s_Stop)
    {
        master.Update();
        tester.Update();
        facilitator.Update();
        proxy.Update();
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return 0;
}
