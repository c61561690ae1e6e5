#pragma once
// Hostile systems on loopback, made with ENet itself, for the tests of what
// strangers cannot do to a kit peer: a client that opens many connections
// and never answers the kit's challenge, and a server that accepts
// connections and never sends one. Both acknowledge what reaches them (ENet
// does), so only the kit's own deadlines and limits end their links. A
// test's kit clock (KitClockForTests) moves those deadlines.

#include "Platform/NetKit/NetKit.h"

#include <enet/enet.h>

#include <cstdint>
#include <memory>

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

// Accepts connections on 127.0.0.1 and never says a word.
class SilentServer : public EnetHostForTests
{
public:
    SilentServer() : EnetHostForTests("127.0.0.1", 4) {}
};

} // namespace nettest
