#pragma once
// The hostile peers of the driver: each behaviour runs from many loopback
// addresses (127.<range>.x.y) against one server, for as long as it is
// stepped. Kit peers stand for hostile systems that pass the kit's
// handshake; raw ENet hosts for those that speak ENet's own commands.

#include "Platform/NetKit/NetKit.h"

#include <enet/enet.h>

#include <cstdint>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace hostile
{

enum class ServerKind
{
    kGame,
    kMaster,
    kFacilitator,
    kProxy,
    kTester,
};

// Every server and every behaviour, in the order a run covers them.
const std::vector<std::string>& ServerNames();
const std::vector<std::string>& BehaviourNames();
bool ServerKindOf(const std::string& name, ServerKind& out);

// The request a server takes from a system that joins it (the request that
// marks a link joined), and the message number of its answer.
std::vector<uint8_t> JoinRequest(ServerKind server, uint16_t ownPort);
int JoinAnswer(ServerKind server);

// A "Hit" call for the other players on the game server host's scene view.
std::vector<uint8_t> HostViewCall(const std::vector<uint8_t>& arguments);
// A relay (134) of a message for a system, through the proxy.
std::vector<uint8_t> ProxyRelay(const netkit::SystemAddress& to, const std::vector<uint8_t>& message);

// What one behaviour drives; Step is called every few milliseconds of the
// run with the run's elapsed seconds.
class Behaviour
{
public:
    virtual ~Behaviour() {}
    virtual void Step(double seconds) = 0;
};

struct Target
{
    ServerKind server;
    uint16_t port;
    // The second byte of the attackers' addresses: 127.<range>.x.y.
    int range;
    // Attacking addresses, and links from each.
    int addresses;
    int linksPerAddress;
    // The length of the run in seconds (keep-alive attackers speak a few
    // times within it).
    double seconds;
};

// How much longer than others a behaviour runs: slow readers fall behind
// a little at a time.
double BehaviourLength(const std::string& name);

// Null for an unknown name.
std::unique_ptr<Behaviour> MakeBehaviour(const std::string& name, const Target& target, std::mt19937& random);

} // namespace hostile
