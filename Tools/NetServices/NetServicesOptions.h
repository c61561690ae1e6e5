#pragma once
// The command line of kestrom-netservices:
//
//   kestrom-netservices [--bind HOST] [--master-port PORT] [--facilitator-port PORT]
//                       [--proxy-port PORT] [--tester-port PORT] [--links-per-address N]
//
// --links-per-address sets the links one address may hold on each server
// (16 by default): systems behind one NAT, or on one LAN, share an address.

#include "Platform/NetKit/NatPunchthrough.h"
#include "Tools/NetServices/ConnectionTesterServer.h"
#include "Tools/NetServices/MasterServer.h"
#include "Tools/NetServices/ProxyServer.h"

#include <cstdint>
#include <string>

namespace netservices
{

struct NetServicesOptions
{
    std::string bindHost = "localhost";
    uint16_t masterPort = kMasterServerPort;
    uint16_t facilitatorPort = netkit::kFacilitatorPort;
    uint16_t proxyPort = kProxyServerPort;
    uint16_t testerPort = kConnectionTesterPort;
    int linksPerAddress = GuardLimits().linksPerAddress;
};

// False on an unknown option, a missing value or one out of range (a port
// above 65535, a link count below 1 or above 65535).
bool ParseNetServicesOptions(int argc, const char* const* argv, NetServicesOptions& out);
const char* NetServicesUsage();

} // namespace netservices
