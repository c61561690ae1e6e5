#pragma once
// The command line of kestrom-netservices:
//
//   kestrom-netservices [--bind HOST] [--master-port PORT] [--facilitator-port PORT]
//                       [--proxy-port PORT] [--tester-port PORT] [--max-links N] [--links-per-address N]
//                       [--sent-per-link SIZE] [--sent-all-links SIZE] [--sent-window-seconds N]
//                       [--held-per-link SIZE] [--held-all-links SIZE] [--idle-seconds N]
//                       [--help]
//
// --max-links sets the incoming links each server takes (its own default
// unless given: 1024, the connection tester 256); --links-per-address the
// links one address may hold on each (16 by default): systems behind one
// NAT, or on one LAN, share an address.
// The budgets of each server (SIZE in bytes, or with a suffix K or M):
// what it holds of data sent to its links and not acknowledged, per link
// on average over --sent-window-seconds (2M over 5 s) and for all links
// (32M), and of incoming packets its links have not completed, per link
// (6M) and for all links (32M); a link past its own budget, or holding the
// most when all are past theirs, is dropped. On a full proxy a relay it has
// relayed nothing for --idle-seconds (30) gives way to a new server of a
// block holding no more relays.

#include "Platform/NetKit/NatPunchthrough.h"
#include "Tools/NetServices/ConnectionTesterServer.h"
#include "Tools/NetServices/MasterServer.h"
#include "Tools/NetServices/ProxyServer.h"

#include <cstddef>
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
    // 0: each server's own default.
    int maxLinks = 0;
    int linksPerAddress = GuardLimits().linksPerAddress;
    size_t sentBytesPerLink = GuardLimits().sentBytesPerLink;
    size_t sentBytesAllLinks = GuardLimits().sentBytesAllLinks;
    uint32_t sentWindowMs = GuardLimits().sentWindowMs;
    size_t heldBytesPerLink = GuardLimits().heldBytesPerLink;
    size_t heldBytesAllLinks = GuardLimits().heldBytesAllLinks;
    uint32_t idleGiveWayMs = GuardLimits().idleGiveWayMs;
    // Asked with --help (alone).
    bool help = false;

    // The per-server settings the command line chose.
    void ApplyTo(GuardLimits& guard) const;
};

// False on an unknown option, a missing value or one out of range (a port
// above 65535, a link count below 1 or above 65535, a size below 64K or
// above 4096M, idle seconds below 1 or above 86400, window seconds above
// 3600).
bool ParseNetServicesOptions(int argc, const char* const* argv, NetServicesOptions& out);
const char* NetServicesUsage();
// The options and their defaults, for --help.
const char* NetServicesHelp();

} // namespace netservices
