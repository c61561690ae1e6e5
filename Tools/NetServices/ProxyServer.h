#pragma once
// The relay (proxy) server: game servers that clients cannot reach join it
// and get a relay port (136); clients join it and name their server (132);
// from then on it forwards engine messages between each client and its
// server only. Messages, all integers big-endian:
//
//   server -> proxy  136  version (32 bits)
//   proxy -> server  136  version (32 bits), relay port (16 bits; 0 = full)
//   client -> proxy  132  1, the server's address block, 1 bit: password
//                         follows (32-bit length and bytes), 1 bit: NAT, 1
//   proxy -> server  135  the client's address block, then 131, version 1
//                         and the client's password (32-bit length, bytes)
//   client -> proxy  133  a state message for its server
//                    134  the server's address block, a message for it
//   proxy -> server  135  the client's address block, the message
//   server -> proxy  134  a client's address block, a message for it
//   proxy -> client       the message as it stands
//
// A client's departure reaches its server as a relayed 19; a server's
// departure closes its clients' links, and a relay no client has used for
// a while expires with its server's link. The relays of a full proxy are
// shared between address blocks (a.b.c.*): a new server takes the relay of
// the block holding the most, whatever it relays, when that block holds at
// least two more than the new server's, or as many (its own block too)
// when the relay has relayed nothing for the idle time of its guard
// (GuardLimits::idleGiveWayMs); of the block's relays, the one that relayed nothing for
// longest goes: its server's and clients' links are closed, and a server
// alone in its block keeps its relay through any flood of servers from
// other blocks. The relay port is the proxy's own:
// every server shares its socket, and a client names its server by the
// address the proxy sees the server at. One address holds a few relays at
// most. What a server's clients send it is bounded by a rate shared among
// them (ProxyLimits::clientRelay). The password is never logged.
// Joining (136, 132) takes a token of the address's bucket; refusals count
// as abuse, which earns a temporary ban. Main thread of its program.

#include "Platform/NetKit/NetKit.h"
#include "Platform/NetKit/ProxyMessages.h"
#include "Platform/NetKit/RelayShare.h"
#include "Tools/NetServices/ServiceHost.h"

#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace netservices
{

const uint16_t kProxyServerPort = 10746;

struct ProxyLimits
{
    int maxConnections = 1024;
    size_t maxServers = 64;
    // Relays the servers of one address may hold (a full proxy and an
    // address past this answer with relay port 0).
    size_t relaysPerAddress = 4;
    size_t maxClientsPerServer = 64;
    // A relay that no client has used for this long expires: its server's
    // link is closed (it may ask again), and the relay is free for another.
    double relayIdleSeconds = 60.0;
    // The longest password a client may forward.
    size_t maxPasswordBytes = 256;
    // What the proxy relays to one server of its clients' messages: this
    // rate with a burst, shared among the clients that sent in the last
    // second (netkit::RelayShare); a message past its client's share is not
    // relayed. Clients sending more than the server's link carries would
    // make it fall behind by its send budget, and drop the server with
    // every client of its relay.
    netkit::RelayRate clientRelay{256.0 * 1024, 1.5 * 1024 * 1024};
    GuardLimits guard;
};

class ProxyServer : public ServiceHost
{
public:
    ProxyServer(std::unique_ptr<netkit::Peer> peer, ServiceClock clock, const ProxyLimits& limits = ProxyLimits());

    bool Start(const std::string& bindHost, uint16_t port)
    {
        return ServiceHost::Start(bindHost, port, m_Limits.maxConnections);
    }
    void HandlePacket(const netkit::Packet& packet) override;
    size_t GetServerCount() const { return m_Servers.size(); }
    size_t GetClientCount() const { return m_ClientServer.size(); }

private:
    typedef std::pair<uint32_t, uint16_t> Key;
    static Key KeyOf(const netkit::SystemAddress& address) { return Key(address.host, address.port); }

    void OnServerInit(const netkit::Packet& packet);
    void OnClientInit(const netkit::Packet& packet);
    void OnClientState(const netkit::Packet& packet);
    void OnRelay(const netkit::Packet& packet);
    void OnGone(const netkit::SystemAddress& sender);
    void AfterPackets() override;
    // Whether the client's share holds a message of size bytes for its
    // server; a line when it does not.
    bool WithinShare(const netkit::SystemAddress& client, size_t size);
    // 135, the client's address block, then the bytes, to the client's server.
    void RelayToServer(const netkit::SystemAddress& client, const uint8_t* data, size_t size, bool reliable);
    // A server's or client's first init: not joined yet, and a token left.
    bool AdmitJoin(const netkit::SystemAddress& sender);
    // The relay port for a new server (0 when it gets none), with its line.
    uint16_t GrantRelay(const netkit::SystemAddress& server);
    size_t RelaysOfHost(uint32_t host) const;

    ProxyLimits m_Limits;
    struct Relay
    {
        std::vector<netkit::SystemAddress> clients;
        // Service time since which it has had no client.
        double idleSince = 0.0;
        // Service time it last relayed a message (or was granted).
        double lastUsed = 0.0;
    };
    // Frees a relay of a full proxy for the new server, sharing the relays
    // between address blocks; false when no relay may go.
    bool GiveWayToNewServer(const netkit::SystemAddress& newServer);
    void CloseRelay(std::map<Key, Relay>::iterator relay);
    void Used(const netkit::SystemAddress& server);
    // Closes the links of servers whose relay has been idle too long.
    void ExpireIdleRelays();

    struct RelayedClient
    {
        netkit::SystemAddress server;
        netkit::RelayShare share;
    };
    // Servers and their relays; each client's server and its share.
    std::map<Key, Relay> m_Servers;
    std::map<Key, RelayedClient> m_ClientServer;
};

} // namespace netservices
