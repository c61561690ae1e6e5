#pragma once
// Hostile systems on loopback, made with ENet itself, for the tests of what
// strangers cannot do to a kit peer: a client that opens many connections
// and never answers the kit's challenge, floods of half-open connections
// and of silent links from many addresses, and a server that accepts
// connections and never sends one. Both acknowledge what reaches them (ENet
// does), so only the kit's own deadlines and limits end their links. A
// test's kit clock (KitClockForTests) moves those deadlines.

#include "Platform/NetKit/NetKit.h"
#include "Tests/Platform/NetKit/NetKitTestSupport.h"

#include <enet/enet.h>

#include <cstdint>
#include <cstring>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace nettest
{

// Milliseconds of the kit clock that test peers made with it read.
inline uint64_t& KitNowForTests()
{
    static uint64_t s_Now = 1;
    return s_Now;
}

inline netkit::KitClock KitClockForTests()
{
    return [] { return KitNowForTests(); };
}

// A kit peer on the test kit clock, bound to host:0.
inline std::unique_ptr<netkit::Peer> StartPeerOnTestClock(int maxIncoming, const netkit::LinkLimits& limits,
                                                          const char* host = "127.0.0.1")
{
    std::unique_ptr<netkit::Peer> peer = netkit::CreateEnetPeer(KitClockForTests());
    if (peer)
        peer->SetLinkLimits(limits);
    if (peer && !peer->Startup(maxIncoming, host, 0))
        peer.reset();
    return peer;
}

class EnetHostForTests
{
public:
    EnetHostForTests(const char* bindHost, size_t peerCount)
    {
        enet_initialize();
        ENetAddress address;
        enet_address_set_host_ip(&address, bindHost);
        address.port = 0;
        m_Host = enet_host_create(&address, peerCount, 3, 0, 0);
        if (m_Host != nullptr)
        {
            ENetAddress bound = address;
            enet_socket_get_address(m_Host->socket, &bound);
            m_Port = bound.port;
        }
    }
    ~EnetHostForTests()
    {
        if (m_Host != nullptr)
            enet_host_destroy(m_Host);
    }
    EnetHostForTests(const EnetHostForTests&) = delete;
    EnetHostForTests& operator=(const EnetHostForTests&) = delete;

    bool IsOpen() const { return m_Host != nullptr; }
    uint16_t GetPort() const { return m_Port; }
    // Services the host: what arrives is acknowledged and dropped; connections
    // made and lost are counted.
    void Service()
    {
        ENetEvent event;
        while (m_Host != nullptr && enet_host_service(m_Host, &event, 0) > 0)
        {
            if (event.type == ENET_EVENT_TYPE_CONNECT)
                ++m_Connected;
            else if (event.type == ENET_EVENT_TYPE_DISCONNECT)
                ++m_Disconnected;
            else if (event.type == ENET_EVENT_TYPE_RECEIVE)
                enet_packet_destroy(event.packet);
        }
    }
    // Sends what is queued (a connection request) without ever hearing the
    // answer: a host that is never serviced leaves its connections half-open.
    void Flush()
    {
        if (m_Host != nullptr)
            enet_host_flush(m_Host);
    }
    // Connections made so far, and those the other side ended.
    int GetConnectedCount() const { return m_Connected; }
    int GetDisconnectedCount() const { return m_Disconnected; }

protected:
    ENetHost* m_Host = nullptr;
    uint16_t m_Port = 0;
    int m_Connected = 0;
    int m_Disconnected = 0;
};

// Opens connections to a server and never answers its challenge.
class ConnectFlood : public EnetHostForTests
{
public:
    explicit ConnectFlood(size_t connections, const char* bindHost = "127.0.0.1")
        : EnetHostForTests(bindHost, connections), m_Connections(connections)
    {
    }
    // Starts every connection to 127.0.0.1:port; false when ENet had no slot.
    bool ConnectTo(uint16_t port)
    {
        ENetAddress server;
        enet_address_set_host_ip(&server, "127.0.0.1");
        server.port = port;
        for (size_t i = 0; i < m_Connections; ++i)
            if (m_Host == nullptr || enet_host_connect(m_Host, &server, 3, 0) == nullptr)
                return false;
        return true;
    }

private:
    size_t m_Connections;
};

// Half-open connections from several loopback addresses (127.0.0.<first>
// onwards, perAddress each): each request is sent once and never answered.
class HalfOpenFlood
{
public:
    HalfOpenFlood(int addresses, size_t perAddress, int first = 2)
    {
        for (int i = 0; i < addresses; ++i)
            m_Hosts.emplace_back(new ConnectFlood(perAddress, ("127.0.0." + std::to_string(first + i)).c_str()));
    }
    bool ConnectTo(uint16_t port)
    {
        for (auto& host : m_Hosts)
        {
            if (!host->IsOpen() || !host->ConnectTo(port))
                return false;
            host->Flush();
        }
        return true;
    }

private:
    std::vector<std::unique_ptr<ConnectFlood>> m_Hosts;
};

// Kit peers on several loopback addresses (127.0.0.<first> onwards,
// perAddress each) that finish the handshake and never say a word.
class SilentFlood
{
public:
    SilentFlood(int addresses, int perAddress, int first = 2)
    {
        for (int i = 0; i < addresses; ++i)
            for (int j = 0; j < perAddress; ++j)
                m_Peers.push_back(StartPeer(0, ("127.0.0." + std::to_string(first + i)).c_str()));
    }
    bool ConnectTo(uint16_t port)
    {
        for (auto& peer : m_Peers)
            if (!peer || !peer->Connect("127.0.0.1", port, ""))
                return false;
        return true;
    }
    // Takes what the peers heard; true once each heard how its connect went.
    bool Service()
    {
        int answered = 0;
        for (size_t i = 0; i < m_Peers.size(); ++i)
        {
            while (std::unique_ptr<netkit::Packet> packet = m_Peers[i]->Receive())
                m_Answered.insert(i);
            answered += m_Answered.count(i) != 0 ? 1 : 0;
        }
        return answered == int(m_Peers.size());
    }
    // Links the flood still holds.
    int GetLinkCount() const
    {
        int links = 0;
        for (const auto& peer : m_Peers)
            links += peer->NumberOfConnections();
        return links;
    }

private:
    std::vector<std::unique_ptr<netkit::Peer>> m_Peers;
    std::set<size_t> m_Answered;
};

// Appends a command and its one byte of data to a datagram at; the next at.
template <class Command>
size_t AppendOneByteCommand(uint8_t* datagram, size_t at, const Command& command)
{
    std::memcpy(datagram + at, &command, sizeof(command));
    datagram[at + sizeof(command)] = 0x5A;
    return at + sizeof(command) + 1;
}

// Sends size bytes of a datagram straight on an ENet socket.
inline void SendRawDatagram(ENetSocket socket, const ENetAddress& to, uint8_t* data, size_t size)
{
    ENetBuffer buffer;
    buffer.data = data;
    buffer.dataLength = size;
    enet_socket_send(socket, &to, &buffer, 1);
}

// Connects to a server on 127.0.0.1 with ENet and then, straight on its
// socket, sends one-byte commands ahead of their turn: unreliable commands
// on channel 0 of a reliable sequence number that never comes (1 is never
// sent), which ENet keeps, each with its bookkeeping, until it does.
class HeldCommandFlood : public EnetHostForTests
{
public:
    // Descending: each command is older than the one before it, so ENet
    // files it by searching the whole queue.
    explicit HeldCommandFlood(bool descending = false) : EnetHostForTests("127.0.0.2", 1), m_Descending(descending)
    {
        if (descending)
            m_Unreliable = 0xFFFF;
    }
    bool ConnectTo(uint16_t port)
    {
        enet_address_set_host_ip(&m_Server, "127.0.0.1");
        m_Server.port = port;
        m_Peer = m_Host != nullptr ? enet_host_connect(m_Host, &m_Server, 3, 0) : nullptr;
        return m_Peer != nullptr;
    }
    bool IsLinked() const { return m_Peer != nullptr && m_Peer->state == ENET_PEER_STATE_CONNECTED; }
    // One datagram of kPerDatagram commands.
    static const int kPerDatagram = 128;
    void SendHeldCommands()
    {
        const size_t commandSize = sizeof(ENetProtocolSendUnreliable) + 1;
        uint8_t datagram[2 + kPerDatagram * commandSize];
        const uint16_t header =
            uint16_t(m_Peer->outgoingPeerID | m_Peer->outgoingSessionID << ENET_PROTOCOL_HEADER_SESSION_SHIFT);
        datagram[0] = uint8_t(header >> 8);
        datagram[1] = uint8_t(header);
        size_t at = 2;
        for (int i = 0; i < kPerDatagram; ++i)
        {
            ENetProtocolSendUnreliable command{};
            command.header.command = ENET_PROTOCOL_COMMAND_SEND_UNRELIABLE;
            command.header.channelID = 0;
            command.header.reliableSequenceNumber = ENET_HOST_TO_NET_16(m_Reliable);
            command.unreliableSequenceNumber = ENET_HOST_TO_NET_16(m_Unreliable);
            command.dataLength = ENET_HOST_TO_NET_16(1);
            if (m_Descending)
                --m_Unreliable;
            else if (++m_Unreliable == 0)
                ++m_Reliable;
            at = AppendOneByteCommand(datagram, at, command);
        }
        SendRawDatagram(m_Host->socket, m_Server, datagram, at);
    }

private:
    ENetAddress m_Server{};
    ENetPeer* m_Peer = nullptr;
    bool m_Descending = false;
    uint16_t m_Reliable = 2;
    uint16_t m_Unreliable = 1;
};

// A datagram for an ENet peer of one-byte unreliable fragments of the
// packet numbered start (totalLength bytes, a fragment for each 4 KB page,
// each on its own page), from fragment first on, as many as fit in 1400
// bytes (at most count); sent on the host's socket. The fragments it held.
inline uint32_t SendPageFragments(ENetHost& host, const ENetPeer& peer, uint16_t start, uint32_t totalLength,
                                  uint32_t first, uint32_t count)
{
    const uint32_t pages = totalLength / 4096;
    uint8_t datagram[1400];
    const uint16_t header = uint16_t(peer.outgoingPeerID | peer.outgoingSessionID << ENET_PROTOCOL_HEADER_SESSION_SHIFT);
    datagram[0] = uint8_t(header >> 8);
    datagram[1] = uint8_t(header);
    size_t at = 2;
    uint32_t page = first;
    for (; page < pages && page < first + count && at + sizeof(ENetProtocolSendFragment) + 1 <= sizeof(datagram);
         ++page)
    {
        ENetProtocolSendFragment command{};
        command.header.command = ENET_PROTOCOL_COMMAND_SEND_UNRELIABLE_FRAGMENT;
        command.startSequenceNumber = ENET_HOST_TO_NET_16(start);
        command.dataLength = ENET_HOST_TO_NET_16(1);
        command.fragmentCount = ENET_HOST_TO_NET_32(pages);
        command.fragmentNumber = ENET_HOST_TO_NET_32(page);
        command.totalLength = ENET_HOST_TO_NET_32(totalLength);
        command.fragmentOffset = ENET_HOST_TO_NET_32(page * 4096);
        at = AppendOneByteCommand(datagram, at, command);
    }
    SendRawDatagram(host.socket, peer.address, datagram, at);
    return page - first;
}

// Links from one loopback address to a server on 127.0.0.1, made with
// ENet, that start packets in fragments and never complete them: for each
// packet, its first fragment, of one byte, naming the packet's whole
// length. ENet allocates the whole packet at the first fragment it hears of.
class StartedPacketFlood : public EnetHostForTests
{
public:
    StartedPacketFlood(const char* bindHost, size_t links) : EnetHostForTests(bindHost, links), m_Links(links) {}
    bool ConnectTo(uint16_t port)
    {
        ENetAddress server;
        enet_address_set_host_ip(&server, "127.0.0.1");
        server.port = port;
        for (size_t i = 0; i < m_Links; ++i)
            if (m_Host == nullptr || enet_host_connect(m_Host, &server, 3, 0) == nullptr)
                return false;
        return true;
    }
    // One new packet of totalLength bytes on every connected link.
    void StartPackets(uint32_t totalLength)
    {
        ++m_Start;
        for (size_t i = 0; m_Host != nullptr && i < m_Host->peerCount; ++i)
            if (m_Host->peers[i].state == ENET_PEER_STATE_CONNECTED)
                SendPageFragments(*m_Host, m_Host->peers[i], m_Start, totalLength, 0, 1);
    }

private:
    size_t m_Links;
    uint16_t m_Start = 0;
};

// Accepts connections on 127.0.0.1 and never says a word.
class SilentServer : public EnetHostForTests
{
public:
    SilentServer() : EnetHostForTests("127.0.0.1", 4) {}
};

} // namespace nettest
