/*
 * Relays messages between game servers and the clients that reach them through this proxy. A
 * server's init gives it an entry in m_Servers, a client's init one in m_ClientServer that names
 * its server; OnRelay and OnClientState then pass messages between the two. Both maps are keyed by
 * address and must change together: a client listed in a relay has its own entry, and the server
 * it names is in m_Servers. Relays end in OnGone, CloseRelay or ExpireIdleRelays.
 */
#include "Tools/NetServices/ProxyServer.h"

#include "Runtime/Utilities/LogAssert.h"

#include <algorithm>

namespace netservices
{

namespace
{

// 134 and an address block before the relayed message.
const size_t kRelayHeaderSize = 7;

// The address block (a.b.c.*) of a host: what the relays are shared between.
uint32_t RelayBlock(uint32_t host)
{
    return host & 0xFFFFFF00u;
}

std::vector<uint8_t> Bytes(const netkit::BitStream& stream)
{
    return std::vector<uint8_t>(stream.GetData(), stream.GetData() + stream.GetNumberOfBytesUsed());
}

} // namespace

ProxyServer::ProxyServer(std::unique_ptr<netkit::Peer> peer, ServiceClock clock, const ProxyLimits& limits)
    : ServiceHost("proxy server", "Tools/NetServices/ProxyServer", std::move(peer), std::move(clock), limits.guard),
      m_Limits(limits)
{
}

void ProxyServer::HandlePacket(const netkit::Packet& packet)
{
    if (packet.data.empty())
        return;
    switch (packet.data[0])
    {
    case netkit::kNewIncomingConnection: break;
    case netkit::kDisconnectionNotification:
    case netkit::kConnectionLost:
    case netkit::kConnectionBanned: OnGone(packet.sender); break;
    case netkit::kProxyServerInit: OnServerInit(packet); break;
    case netkit::kProxyClientInit: OnClientInit(packet); break;
    case netkit::kProxyClientState: OnClientState(packet); break;
    case netkit::kProxyRelay: OnRelay(packet); break;
    default: DropUnknown(packet, __LINE__); break;
    }
}

// Both inits pass here before anything is granted. A system found in either map has its role
// already, so it cannot become server and client at once, or either one twice. A server that got
// no relay is in neither map and may ask again for another token.
bool ProxyServer::AdmitJoin(const netkit::SystemAddress& sender)
{
    if (m_Servers.count(KeyOf(sender)) != 0 || m_ClientServer.count(KeyOf(sender)) != 0)
        Refuse(sender, __LINE__, "a second init");
    else if (!TakeToken(sender))
        Refuse(sender, __LINE__, "too many requests");
    else
    {
        Joined(sender);
        return true;
    }
    return false;
}

void ProxyServer::OnServerInit(const netkit::Packet& packet)
{
    if (packet.data.size() != 5)
    {
        Refuse(packet.sender, __LINE__, "a server init of the wrong length");
        return;
    }
    if (!AdmitJoin(packet.sender))
        return;
    // Port 0 in the reply tells the server that it got no relay; otherwise it is the proxy's own
    // port, the same for all relays.
    const uint16_t relayPort = GrantRelay(packet.sender);
    netkit::BitStream reply;
    reply.WriteBits(netkit::kProxyServerInit, 8);
    reply.WriteBits(netkit::kProxyVersion, 32);
    reply.WriteBits(relayPort, 16);
    GetPeer().Send(reply, netkit::kHighPriority, netkit::kReliableOrdered, 0, packet.sender, false);
}

uint16_t ProxyServer::GrantRelay(const netkit::SystemAddress& server)
{
    const std::string who = server.ToString();
    if (m_Servers.size() >= m_Limits.maxServers && !GiveWayToNewServer(server))
    {
        LogAbout(server, __LINE__, "No relay for " + who + ": the proxy is full.", kLogModeError);
        return 0;
    }
    if (RelaysOfHost(server.host) >= m_Limits.relaysPerAddress)
    {
        LogAbout(server, __LINE__,
                 "No relay for " + who + ": its address holds " + std::to_string(m_Limits.relaysPerAddress) +
                     " relays already.",
                 kLogModeError);
        return 0;
    }
    // The first use of the key creates the entry. Both times start now: idleSince counts the time
    // without clients for ExpireIdleRelays, lastUsed the time without traffic for
    // GiveWayToNewServer.
    m_Servers[KeyOf(server)].idleSince = Now();
    m_Servers[KeyOf(server)].lastUsed = Now();
    LogAbout(server, __LINE__, "Relaying for the server " + who + ".", kLogInfo);
    return GetPort();
}

// Picks a relay to close on a full proxy, evening out the address blocks. An idle relay may go
// when its block holds at least as many as the new server's, a busy one only when it holds two
// more. With 1 relay in the new server's block, a busy relay may go from a block of 3, leaving 2
// and 2, but not from a block of 2, which would only swap the counts.
bool ProxyServer::GiveWayToNewServer(const netkit::SystemAddress& newServer)
{
    std::map<uint32_t, size_t> perBlock;
    for (const auto& entry : m_Servers)
        ++perBlock[RelayBlock(entry.first.first)];
    const size_t newBlock = perBlock[RelayBlock(newServer.host)];
    const double idleSeconds = double(m_Limits.guard.idleGiveWayMs) / 1000.0;
    auto victim = m_Servers.end();
    for (auto it = m_Servers.begin(); it != m_Servers.end(); ++it)
    {
        const size_t count = perBlock[RelayBlock(it->first.first)];
        const bool idle = m_Limits.guard.idleGiveWayMs != 0 && Now() - it->second.lastUsed >= idleSeconds;
        if (count < newBlock + (idle ? 0 : 2))
            continue;
        const size_t victimCount = victim != m_Servers.end() ? perBlock[RelayBlock(victim->first.first)] : 0;
        // Of the relays that may go, one from the fullest block is taken, and among equal counts
        // the one unused the longest.
        if (victim == m_Servers.end() || count > victimCount ||
            (count == victimCount && it->second.lastUsed < victim->second.lastUsed))
            victim = it;
    }
    if (victim == m_Servers.end())
        return false;
    netkit::SystemAddress server;
    server.host = victim->first.first;
    server.port = victim->first.second;
    LogAbout(server, __LINE__,
             "The relay of " + server.ToString() + " gave way to " + newServer.ToString() + ": its address block holds " +
                 std::to_string(perBlock[RelayBlock(server.host)]) + " relays, and it relayed nothing for " +
                 std::to_string(int(Now() - victim->second.lastUsed)) + " s.",
             kLogInfo);
    CloseRelay(victim);
    return true;
}

// The clients' entries go first, since the loop reads their addresses from the relay; the iterator
// is invalid once the relay is erased. A later event for one of these links finds no entry in
// OnGone and does nothing.
void ProxyServer::CloseRelay(std::map<Key, Relay>::iterator relay)
{
    netkit::SystemAddress server;
    server.host = relay->first.first;
    server.port = relay->first.second;
    for (const netkit::SystemAddress& client : relay->second.clients)
    {
        m_ClientServer.erase(KeyOf(client));
        GetPeer().CloseConnection(client, true);
    }
    GetPeer().CloseConnection(server, true);
    m_Servers.erase(relay);
}

void ProxyServer::Used(const netkit::SystemAddress& server)
{
    auto relay = m_Servers.find(KeyOf(server));
    if (relay != m_Servers.end())
        relay->second.lastUsed = Now();
}

size_t ProxyServer::RelaysOfHost(uint32_t host) const
{
    size_t count = 0;
    for (const auto& entry : m_Servers)
        count += entry.first.first == host ? 1 : 0;
    return count;
}

void ProxyServer::OnClientInit(const netkit::Packet& packet)
{
    netkit::BitStream stream(packet.data.data(), packet.data.size());
    stream.IgnoreBytes(1);
    uint32_t one = 0, passwordLength = 0, last = 0;
    netkit::SystemAddress server;
    bool hasPassword = false, useNat = false;
    std::string password;
    bool whole = stream.ReadBits(one, 32) && ReadSystemAddress(stream, server) && stream.ReadBit(hasPassword);
    if (whole && hasPassword)
    {
        // The length is held against the limit and the unread bits before the resize, so the
        // string is never made larger than the data that is there.
        whole = stream.ReadBits(passwordLength, 32) && passwordLength <= m_Limits.maxPasswordBytes &&
                passwordLength * 8 <= stream.GetNumberOfUnreadBits();
        if (whole)
        {
            password.resize(passwordLength);
            stream.ReadBytes(&password[0], password.size());
        }
    }
    // useNat and last are read only to prove the packet whole. The single bits push its end off a
    // byte boundary: without a password 8 + 32 + 48 + 1 + 1 + 32 = 122 bits fill 16 bytes and
    // leave 6 unread. Eight or more unread bits mean surplus data.
    whole = whole && stream.ReadBit(useNat) && stream.ReadBits(last, 32) && stream.GetNumberOfUnreadBits() < 8;
    if (!whole)
    {
        Refuse(packet.sender, __LINE__, "a malformed client init");
        return;
    }
    if (!AdmitJoin(packet.sender))
        return;
    auto found = m_Servers.find(KeyOf(server));
    if (found == m_Servers.end() || found->second.clients.size() >= m_Limits.maxClientsPerServer)
    {
        Refuse(packet.sender, __LINE__,
               found == m_Servers.end() ? "a client init for a server that is not relayed here"
                                        : "a client init for a server with no room left");
        GetPeer().CloseConnection(packet.sender, true);
        return;
    }
    found->second.clients.push_back(packet.sender);
    // Has to be set before RelayToServer, which finds the server through this entry.
    m_ClientServer[KeyOf(packet.sender)].server = server;
    netkit::BitStream init;
    init.WriteBits(netkit::kRelayedRequestClientInit, 8);
    init.WriteBits(netkit::kProxyVersion, 32);
    init.WriteBits(uint32_t(password.size()), 32);
    init.WriteBytes(password.data(), password.size());
    const std::vector<uint8_t> bytes = Bytes(init);
    RelayToServer(packet.sender, bytes.data(), bytes.size(), true);
    LogAbout(packet.sender, __LINE__, "Relaying " + packet.sender.ToString() + " to " + server.ToString() + ".",
             kLogInfo);
}

void ProxyServer::OnClientState(const netkit::Packet& packet)
{
    // The message byte is stripped before relaying, so a packet needs at least 2 bytes. The entry
    // must exist before WithinShare is called, because operator[] there would create an empty one.
    if (m_ClientServer.count(KeyOf(packet.sender)) == 0 || packet.data.size() < 2)
    {
        Refuse(packet.sender, __LINE__, "a state message from a system that is no relayed client");
        return;
    }
    if (WithinShare(packet.sender, packet.data.size() - 1))
        RelayToServer(packet.sender, packet.data.data() + 1, packet.data.size() - 1, true);
}

// The address in the header says where the message goes. From a client it has to be its own
// server, which receives the message under the client's address; from a server it has to be one of
// its clients, which receives the bare message. Only the way from client to server is held to a
// share.
void ProxyServer::OnRelay(const netkit::Packet& packet)
{
    netkit::BitStream stream(packet.data.data(), packet.data.size());
    stream.IgnoreBytes(1);
    netkit::SystemAddress to;
    if (packet.data.size() <= kRelayHeaderSize || !ReadSystemAddress(stream, to))
    {
        Refuse(packet.sender, __LINE__, "a truncated relay");
        return;
    }
    const uint8_t* message = packet.data.data() + kRelayHeaderSize;
    const size_t size = packet.data.size() - kRelayHeaderSize;
    auto client = m_ClientServer.find(KeyOf(packet.sender));
    if (client != m_ClientServer.end())
    {
        if (client->second.server != to)
        {
            Refuse(packet.sender, __LINE__, "a relay to a system other than its server");
            return;
        }
        if (WithinShare(packet.sender, size))
            RelayToServer(packet.sender, message, size, true);
        return;
    }
    auto server = m_Servers.find(KeyOf(packet.sender));
    if (server == m_Servers.end() ||
        std::find(server->second.clients.begin(), server->second.clients.end(), to) == server->second.clients.end())
    {
        Refuse(packet.sender, __LINE__, "a relay to a system that is not its client");
        return;
    }
    Used(packet.sender);
    GetPeer().Send(message, size, netkit::kHighPriority, netkit::kReliableOrdered, 0, to, false);
}

// Asks the client's share for the message plus 7 bytes of header; the number of other clients of
// the same server asking at the time goes into the decision. A message over the share is dropped
// and logged, but Refuse is not called and the link stays.
bool ProxyServer::WithinShare(const netkit::SystemAddress& client, size_t size)
{
    RelayedClient& relayed = m_ClientServer[KeyOf(client)];
    const double now = Now();
    int others = 0;
    const auto relay = m_Servers.find(KeyOf(relayed.server));
    if (relay != m_Servers.end())
        others = netkit::RelayShare::OthersAsking(relay->second.clients, relayed.share, now,
                                                  [this](const netkit::SystemAddress& other) {
                                                      const auto found = m_ClientServer.find(KeyOf(other));
                                                      return found == m_ClientServer.end() ? nullptr
                                                                                           : &found->second.share;
                                                  });
    if (relayed.share.Take(kRelayHeaderSize + size, now, others, m_Limits.clientRelay))
        return true;
    LogAbout(client, __LINE__,
             "Did not relay a message of " + client.ToString() + " to " + relayed.server.ToString() +
                 ": the client sends faster than its share of " +
                 std::to_string(int(netkit::RelayShare::ShareOf(m_Limits.clientRelay, others))) + " bytes a second.",
             kLogModeError);
    return false;
}

// Wraps the message as kProxyRelayed with the client's address, by which the server can tell its
// clients apart and address its answers. The client must still be in m_ClientServer.
void ProxyServer::RelayToServer(const netkit::SystemAddress& client, const uint8_t* data, size_t size, bool reliable)
{
    netkit::BitStream relayed;
    relayed.WriteBits(netkit::kProxyRelayed, 8);
    WriteSystemAddress(relayed, client);
    relayed.WriteBytes(data, size);
    const netkit::SystemAddress server = m_ClientServer[KeyOf(client)].server;
    Used(server);
    GetPeer().Send(relayed, netkit::kHighPriority, reliable ? netkit::kReliableOrdered : netkit::kUnreliableSequenced, 0,
                   server, false);
}

void ProxyServer::AfterPackets()
{
    // Links the kit dropped without an event (a ban) go too.
    std::vector<netkit::SystemAddress> gone;
    // Addresses are gathered first because OnGone erases from the map and the lists walked here. A
    // server comes before its clients: OnGone drops their entries along with it, and their own
    // turn then finds nothing.
    for (const auto& server : m_Servers)
    {
        netkit::SystemAddress address;
        address.host = server.first.first;
        address.port = server.first.second;
        if (!GetPeer().IsConnected(address))
            gone.push_back(address);
        for (const netkit::SystemAddress& client : server.second.clients)
            if (!GetPeer().IsConnected(client))
                gone.push_back(client);
    }
    for (const netkit::SystemAddress& address : gone)
        OnGone(address);
    ExpireIdleRelays();
}

void ProxyServer::ExpireIdleRelays()
{
    const double now = Now();
    for (auto it = m_Servers.begin(); it != m_Servers.end();)
    {
        // idleSince is current only while the relay has no clients, so the list is checked first.
        // An empty list also means that no entries in m_ClientServer depend on the relay, and it
        // can be erased alone.
        if (!it->second.clients.empty() || now - it->second.idleSince < m_Limits.relayIdleSeconds)
        {
            ++it;
            continue;
        }
        netkit::SystemAddress server;
        server.host = it->first.first;
        server.port = it->first.second;
        LogAbout(server, __LINE__,
                 "The relay of " + server.ToString() + " expired: no client used it for " +
                     std::to_string(int(m_Limits.relayIdleSeconds)) + " s.",
                 kLogInfo);
        GetPeer().CloseConnection(server, true);
        it = m_Servers.erase(it);
    }
}

void ProxyServer::OnGone(const netkit::SystemAddress& sender)
{
    auto client = m_ClientServer.find(KeyOf(sender));
    if (client != m_ClientServer.end())
    {
        // The server is told of the loss by a relayed disconnection, which has to be sent while
        // the client's entry still names the server; the entry is therefore erased last. A relay
        // left without clients starts its idle time here.
        const uint8_t disconnected = netkit::kDisconnectionNotification;
        RelayToServer(sender, &disconnected, 1, true);
        Relay& relay = m_Servers[KeyOf(client->second.server)];
        relay.clients.erase(std::remove(relay.clients.begin(), relay.clients.end(), sender), relay.clients.end());
        if (relay.clients.empty())
            relay.idleSince = Now();
        m_ClientServer.erase(client);
        return;
    }
    auto server = m_Servers.find(KeyOf(sender));
    if (server == m_Servers.end())
        return;
    // Clients cannot outlive their server's relay: their entries would name a server that is no
    // longer in m_Servers.
    for (const netkit::SystemAddress& gone : server->second.clients)
    {
        m_ClientServer.erase(KeyOf(gone));
        GetPeer().CloseConnection(gone, true);
    }
    m_Servers.erase(server);
}

} // namespace netservices
