// kestrom-netservices: the outside servers the engine's networking talks
// to, in one process. Binds "localhost" unless told otherwise. Its log (who
// was refused, why a server could not start) goes to standard output; it
// exits with status 1 when a server cannot start.
//
//   kestrom-netservices [--bind HOST] [--master-port PORT] [--facilitator-port PORT]
//                       [--proxy-port PORT] [--tester-port PORT]

#include "Platform/NetKit/NetKit.h"
#include "Platform/NetKit/NatPunchthrough.h"
#include "Runtime/Utilities/LogAssert.h"
#include "Tools/NetServices/ConnectionTesterServer.h"
#include "Tools/NetServices/Facilitator.h"
#include "Tools/NetServices/MasterServer.h"
#include "Tools/NetServices/ProxyServer.h"

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>

namespace
{

volatile std::sig_atomic_t s_Stop = 0;

void OnSignal(int)
{
    s_Stop = 1;
}

bool ParsePort(const char* text, uint16_t& out)
{
    char* end = nullptr;
    const long value = std::strtol(text, &end, 10);
    if (end == text || *end != '\0' || value < 0 || value > 65535)
        return false;
    out = uint16_t(value);
    return true;
}

} // namespace

int main(int argc, char** argv)
{
    std::string bindHost = "localhost";
    uint16_t masterPort = netservices::kMasterServerPort;
    uint16_t testerPort = netservices::kConnectionTesterPort;
    uint16_t facilitatorPort = netkit::kFacilitatorPort;
    uint16_t proxyPort = netservices::kProxyServerPort;
    for (int i = 1; i < argc; ++i)
    {
        const bool hasValue = i + 1 < argc;
        if (std::strcmp(argv[i], "--bind") == 0 && hasValue)
            bindHost = argv[++i];
        else if (std::strcmp(argv[i], "--master-port") == 0 && hasValue && ParsePort(argv[i + 1], masterPort))
            ++i;
        else if (std::strcmp(argv[i], "--tester-port") == 0 && hasValue && ParsePort(argv[i + 1], testerPort))
            ++i;
        else if (std::strcmp(argv[i], "--facilitator-port") == 0 && hasValue &&
                 ParsePort(argv[i + 1], facilitatorPort))
            ++i;
        else if (std::strcmp(argv[i], "--proxy-port") == 0 && hasValue && ParsePort(argv[i + 1], proxyPort))
            ++i;
        else
        {
            std::fprintf(stderr,
                         "usage: %s [--bind HOST] [--master-port PORT] [--facilitator-port PORT] [--proxy-port PORT] "
                         "[--tester-port PORT]\n",
                         argv[0]);
            return 2;
        }
    }
    // The engine's console opens with its player settings; this program has
    // none, and its log is all it shows.
    SetConsoleGate([] { return true; });
    std::signal(SIGINT, &OnSignal);
    std::signal(SIGTERM, &OnSignal);

    netservices::MasterServer master(netkit::CreateEnetPeer(), &netservices::SteadySeconds);
    netservices::ConnectionTesterServer tester(netkit::CreateEnetPeer(), &netservices::SteadySeconds,
                                               netservices::ConnectionTesterLimits(), netkit::CreateEnetPeer());
    netservices::Facilitator facilitator(netkit::CreateEnetPeer(), &netservices::SteadySeconds);
    netservices::ProxyServer proxy(netkit::CreateEnetPeer(), &netservices::SteadySeconds);
    if (!master.Start(bindHost, masterPort) || !tester.Start(bindHost, testerPort) ||
        !facilitator.Start(bindHost, facilitatorPort) || !proxy.Start(bindHost, proxyPort))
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
