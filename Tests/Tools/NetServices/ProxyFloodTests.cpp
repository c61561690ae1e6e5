// Clients of the proxy's relays flooding it: the servers that share the
// proxy's thread are still served, and the relayed server is not dropped
// for what its clients send it. Clocks are the test's where they matter.

#include "Platform/NetKit/Database.h"
#include "Platform/NetKit/ProxyMessages.h"
#include "Tests/Common/LogCapture.h"
#include "Tests/Platform/NetKit/NetKitTestSupport.h"
#include "Tests/Tools/NetServices/ServiceTestSupport.h"
#include "Tools/NetServices/MasterServer.h"
#include "Tools/NetServices/ProxyServer.h"

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <thread>
#include <vector>

using nettest::JoinService;
using nettest::PumpServiceUntil;
using nettest::ServiceUser;

namespace
{

double s_ProxyFloodNow = 0.0;

// A proxy on 127.0.0.1 relaying for one server, with its clients joined.
struct RelayedProxy
{
    netkit::Peer* peer = nullptr;
    std::unique_ptr<netservices::ProxyServer> proxy;
    ServiceUser server{0, "127.0.0.2"};
    std::vector<std::unique_ptr<ServiceUser>> clients;

    explicit RelayedProxy(const netservices::ProxyLimits& limits)
    {
        s_ProxyFloodNow = 0.0;
        std::unique_ptr<netkit::Peer> kit = netkit::CreateEnetPeer();
        peer = kit.get();
        proxy.reset(new netservices::ProxyServer(std::move(kit), [] { return s_ProxyFloodNow; }, limits));
    }

    // Starts the proxy, relays for the server, and joins clientCount
    // clients from 127.0.0.3 on.
    bool Relay(int clientCount)
    {
        if (!proxy->Start("127.0.0.1", 0))
            return false;
        JoinService(*proxy, server);
        if (!server.Send(nettest::BigEndianInts(netkit::kProxyServerInit, {1})) ||
            !PumpServiceUntil(*proxy, {&server}, [&] { return server.inbox.Has(netkit::kProxyServerInit); }))
            return false;
        for (int i = 0; i < clientCount; ++i)
        {
            const std::string host = "127.0.0." + std::to_string(3 + i);
            clients.emplace_back(new ServiceUser(0, host.c_str()));
            JoinService(*proxy, *clients.back());
            if (!clients.back()->Send(nettest::ProxyClientInit(server.peer->GetOwnAddress())))
                return false;
        }
        return PumpServiceUntil(
            *proxy, {&server}, [&] { return proxy->GetClientCount() == clients.size(); }, [&] { DrainClients(); });
    }

    void DrainClients()
    {
        for (const auto& client : clients)
            client->inbox.Drain();
    }
};

// Hands the proxy's peer a relayed state message of its client each time
// the peer services its socket, as clients sending faster than the proxy
// reads would, until it has handed limit of them.
struct EndlessStateMessages : netkit::PeerPlugin
{
    netkit::Peer* peer = nullptr;
    netkit::SystemAddress client;
    size_t handed = 0;
    size_t limit = 0;

    bool Admits(const netkit::SystemAddress&, const uint8_t*, size_t) override { return false; }
    void OnService(uint64_t) override
    {
        if (handed >= limit)
            return;
        std::unique_ptr<netkit::Packet> packet(new netkit::Packet);
        packet->sender = client;
        packet->data = {netkit::kProxyClientState, 7};
        peer->PostEvent(std::move(packet));
        ++handed;
    }
};

// The program's loop services every server in turn: a client of a relay
// flooding the proxy with tiny messages leaves the master server's honest
// client answered within a few turns, long before the flood ends.
TEST(ProxyFloodTest, AFloodAtTheProxyLeavesTheMasterServerServedInTurn)
{
    netservices::MasterServer master(netkit::CreateEnetPeer(), [] { return s_ProxyFloodNow; });
    ASSERT_TRUE(master.Start("127.0.0.1", 0));
    RelayedProxy relayed{netservices::ProxyLimits()};
    ASSERT_TRUE(relayed.Relay(1));
    ServiceUser honest(0, "127.0.0.9");
    JoinService(master, honest);

    EndlessStateMessages flood;
    flood.peer = relayed.peer;
    flood.client = relayed.clients.front()->peer->GetOwnAddress();
    flood.limit = 50000;
    relayed.peer->AttachPlugin(&flood);
    netkit::DatabaseRequest query;
    query.kind = netkit::kDatabaseQueryTable;
    query.table = "Race";
    ASSERT_TRUE(honest.Send(netkit::EncodeDatabaseRequest(query)));
    const bool answered = PumpServiceUntil(
        master, {&honest, &relayed.server}, [&] { return honest.inbox.Has(netkit::kDatabaseNoSuchTable); },
        [&] { relayed.proxy->Update(); });
    relayed.peer->DetachPlugin(&flood);
    EXPECT_TRUE(answered);
    EXPECT_LT(flood.handed, flood.limit) << "the proxy took the whole flood in one turn";
    EXPECT_GT(flood.handed, 0u);
}

// Two clients of a relay each send its server 64 KB every 40 ms (1.6 MB a
// second each, more than one link carries) for ten seconds, while the
// server reads everything: the proxy relays them their share, the server
// keeps its link, and the clients what the share leaves them.
TEST(ProxyFloodTest, ClientsFloodingTheirServerGetTheirShareAndTheServerKeepsItsLink)
{
    RelayedProxy relayed{netservices::ProxyLimits()};
    ASSERT_TRUE(relayed.Relay(2));
    LogCapture log;
    const std::vector<uint8_t> message = [] {
        std::vector<uint8_t> state(64 * 1024 + 1, 7);
        state[0] = netkit::kProxyClientState;
        return state;
    }();
    const double start = netservices::SteadySeconds();
    const double seconds = 10.0;
    int sent = 0;
    size_t relayedBytes = 0;
    while (netservices::SteadySeconds() - start < seconds)
    {
        s_ProxyFloodNow = netservices::SteadySeconds() - start;
        for (; sent * 0.04 < s_ProxyFloodNow; ++sent)
            for (const auto& client : relayed.clients)
                ASSERT_TRUE(client->Send(message));
        relayed.proxy->Update();
        relayed.DrainClients();
        const size_t before = relayed.server.inbox.packets.size();
        relayed.server.inbox.Drain();
        for (size_t i = before; i < relayed.server.inbox.packets.size(); ++i)
            relayedBytes += relayed.server.inbox.packets[i]->data.size();
        relayed.server.inbox.packets.clear();
        ASSERT_TRUE(relayed.server.peer->IsConnected(relayed.server.service)) << "after " << s_ProxyFloodNow << " s";
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    EXPECT_EQ(2u, relayed.proxy->GetClientCount());
    EXPECT_GT(relayedBytes, 0u);
    // The default share: 256 KB a second with a burst of 1.5 MB.
    EXPECT_LE(double(relayedBytes), 1.5 * 1024 * 1024 + 256.0 * 1024 * (seconds + 1.0));
    EXPECT_TRUE(log.Contains("faster than its share"));
}

} // namespace
