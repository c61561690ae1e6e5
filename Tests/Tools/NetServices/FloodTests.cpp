// The outside servers against hostile clients on loopback: a connect flood
// from one address (127.0.0.1) that never finishes the kit's handshake
// leaves an honest user from another address (127.0.0.2) served by each
// server until the flood's handshakes run out; one address cannot take all
// the proxy's relays, nor hide the master server's later hosts behind a
// flood of rows; the program says why it cannot start. The clocks of the
// services and of their kit peers are the test's.

#include "Platform/NetKit/Database.h"
#include "Platform/NetKit/HostTable.h"
#include "Platform/NetKit/NatPunchthrough.h"
#include "Platform/NetKit/NatTypeDetection.h"
#include "Platform/NetKit/ProxyMessages.h"
#include "Tests/Common/LogCapture.h"
#include "Tests/Platform/NetKit/HostileEnet.h"
#include "Tests/Platform/NetKit/NetKitTestSupport.h"
#include "Tests/Tools/NetServices/ServiceTestSupport.h"
#include "Tools/NetServices/ConnectionTesterServer.h"
#include "Tools/NetServices/Facilitator.h"
#include "Tools/NetServices/MasterServer.h"
#include "Tools/NetServices/NetServicesOptions.h"
#include "Tools/NetServices/ProxyServer.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <set>
#include <sys/wait.h>
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
// The sanitizers' allocator answers this (GCC ships no header of it).
extern "C" size_t __sanitizer_get_current_allocated_bytes();
#else
#include <malloc.h>
#endif

using nettest::JoinService;
using nettest::KitNowForTests;
using nettest::PumpServiceUntil;
using nettest::ServiceUser;

namespace
{

double s_FloodNow = 0.0;

// The service with 24 connections on 127.0.0.1, on a peer that reads the
// test's kit clock, both clocks at their start; null when it did not start.
template <class Service, class Limits>
std::unique_ptr<Service> StartOnTestClocks(Limits limits)
{
    KitNowForTests() = 1;
    s_FloodNow = 0.0;
    limits.maxConnections = 24;
    std::unique_ptr<Service> service(
        new Service(netkit::CreateEnetPeer(nettest::KitClockForTests()), [] { return s_FloodNow; }, limits));
    if (!service->Start("127.0.0.1", 0))
        service.reset();
    return service;
}

// Starts the service on a peer that reads the test's kit clock, floods it
// from 127.0.0.1 with twice the connections it takes, and has an honest
// user from 127.0.0.2 send the request: the answer numbered answer comes.
template <class Service, class Limits>
void ExpectTheHonestUserServedThroughAFlood(Limits limits, const std::vector<uint8_t>& request, int answer)
{
    const std::unique_ptr<Service> started = StartOnTestClocks<Service>(limits);
    ASSERT_TRUE(started);
    Service& service = *started;
    LogCapture log;
    nettest::ConnectFlood flood(48);
    ASSERT_TRUE(flood.ConnectTo(service.GetPort()));
    const std::function<void()> serviceFlood = [&] { flood.Service(); };
    const int linksPerAddress = limits.guard.linksPerAddress;
    ASSERT_TRUE(PumpServiceUntil(
        service, {}, [&] { return flood.GetConnectedCount() >= linksPerAddress; }, serviceFlood));

    ServiceUser honest(0, "127.0.0.2");
    JoinService(service, honest, serviceFlood);
    ASSERT_TRUE(honest.Send(request));
    ASSERT_TRUE(PumpServiceUntil(service, {&honest}, [&] { return honest.inbox.Has(answer); }, serviceFlood));

    // The flood's links run out with their handshakes; the honest one stays.
    KitNowForTests() += limits.guard.handshakeTimeoutMs;
    ASSERT_TRUE(PumpServiceUntil(
        service, {&honest}, [&] { return flood.GetDisconnectedCount() >= linksPerAddress; }, serviceFlood));
    EXPECT_TRUE(honest.peer->IsConnected(honest.service));
    EXPECT_LE(log.Size(), 8u) << "the flood is one sender: a few lines";
}

TEST(NetServicesFloodTest, AConnectFloodFromOneAddressLeavesAnHonestUserServedByEachServer)
{
    {
        SCOPED_TRACE("master server");
        netkit::DatabaseRequest query;
        query.kind = netkit::kDatabaseQueryTable;
        query.table = "Race";
        ExpectTheHonestUserServedThroughAFlood<netservices::MasterServer>(
            netservices::MasterServerLimits(), netkit::EncodeDatabaseRequest(query), netkit::kDatabaseNoSuchTable);
    }
    {
        SCOPED_TRACE("facilitator");
        ExpectTheHonestUserServedThroughAFlood<netservices::Facilitator>(
            netservices::FacilitatorLimits(), netkit::EncodePunchthroughRequest(12345), netkit::kNatTargetNotConnected);
    }
    {
        SCOPED_TRACE("proxy");
        ExpectTheHonestUserServedThroughAFlood<netservices::ProxyServer>(
            netservices::ProxyLimits(), nettest::BigEndianInts(netkit::kProxyServerInit, {1}),
            netkit::kProxyServerInit);
    }
    {
        SCOPED_TRACE("connection tester");
        ExpectTheHonestUserServedThroughAFlood<netservices::ConnectionTesterServer>(
            netservices::ConnectionTesterLimits(), netkit::EncodeNatTypeRequest(40000), netkit::kNatTypeResult);
    }
}

enum class FloodKind
{
    kSilent,
    kHalfOpen,
};

// Starts the service with 24 connections on a peer that reads the test's
// kit clock and floods it from 127.0.0.2 and 127.0.0.3: links that finish
// the handshake and never send a request, as many as it takes, or more
// connection requests than it has room for, never answered. An honest user from 127.0.0.9 then
// joins and sends the request: the answer numbered answer comes. The
// silent links go once their join time is out.
template <class Service, class Limits>
void ExpectTheHonestUserServedThroughADistributedFlood(Limits limits, const std::vector<uint8_t>& request, int answer,
                                                       FloodKind kind)
{
    const std::unique_ptr<Service> started = StartOnTestClocks<Service>(limits);
    ASSERT_TRUE(started);
    Service& service = *started;
    LogCapture log;
    // Silent links take every slot the service has; connection requests
    // more than ENet's slots.
    const int perAddress = limits.guard.linksPerAddress;
    nettest::SilentFlood silent(kind == FloodKind::kSilent ? 2 : 0, 12);
    nettest::HalfOpenFlood halfOpen(kind == FloodKind::kHalfOpen ? 2 : 0, size_t(perAddress + 4));
    ASSERT_TRUE(silent.ConnectTo(service.GetPort()));
    ASSERT_TRUE(halfOpen.ConnectTo(service.GetPort()));
    const std::function<void()> serviceFlood = [&] { silent.Service(); };
    ASSERT_TRUE(PumpServiceUntil(service, {}, [&] { return silent.Service(); }));
    for (int i = 0; i < 4; ++i)
        service.Update();

    ServiceUser honest(0, "127.0.0.9");
    JoinService(service, honest, serviceFlood);
    ASSERT_TRUE(honest.Send(request));
    ASSERT_TRUE(PumpServiceUntil(service, {&honest}, [&] { return honest.inbox.Has(answer); }, serviceFlood));
    if (kind != FloodKind::kSilent)
        return;
    EXPECT_TRUE(log.Contains("to make room for one from"));
    KitNowForTests() += limits.guard.joinTimeoutMs;
    ASSERT_TRUE(PumpServiceUntil(service, {&honest}, [&] { return silent.GetLinkCount() == 0; }, serviceFlood));
    EXPECT_TRUE(honest.peer->IsConnected(honest.service));
    EXPECT_TRUE(log.Contains("did not ask to join"));
}

TEST(NetServicesFloodTest, FloodsFromManyAddressesLeaveAnHonestUserServedByEachServer)
{
    netkit::DatabaseRequest query;
    query.kind = netkit::kDatabaseQueryTable;
    query.table = "Race";
    const std::vector<uint8_t> serverInit = nettest::BigEndianInts(netkit::kProxyServerInit, {1});
    for (FloodKind kind : {FloodKind::kSilent, FloodKind::kHalfOpen})
    {
        SCOPED_TRACE(kind == FloodKind::kSilent ? "silent links" : "half-open connections");
        {
            SCOPED_TRACE("master server");
            ExpectTheHonestUserServedThroughADistributedFlood<netservices::MasterServer>(
                netservices::MasterServerLimits(), netkit::EncodeDatabaseRequest(query), netkit::kDatabaseNoSuchTable,
                kind);
        }
        {
            SCOPED_TRACE("proxy");
            ExpectTheHonestUserServedThroughADistributedFlood<netservices::ProxyServer>(
                netservices::ProxyLimits(), serverInit, netkit::kProxyServerInit, kind);
        }
        {
            SCOPED_TRACE("connection tester");
            ExpectTheHonestUserServedThroughADistributedFlood<netservices::ConnectionTesterServer>(
                netservices::ConnectionTesterLimits(), netkit::EncodeNatTypeRequest(40000), netkit::kNatTypeResult,
                kind);
        }
    }
    // The facilitator's links wait silently by design: it is spared only
    // the half-open connections.
    SCOPED_TRACE("facilitator");
    ExpectTheHonestUserServedThroughADistributedFlood<netservices::Facilitator>(
        netservices::FacilitatorLimits(), netkit::EncodePunchthroughRequest(12345), netkit::kNatTargetNotConnected,
        FloodKind::kHalfOpen);
}

TEST(NetServicesFloodTest, AProxyRelayNoClientUsesExpiresAndIsFreeForAnotherServer)
{
    s_FloodNow = 0.0;
    netservices::ProxyLimits limits;
    limits.maxServers = 2;
    // Expiry alone: a full proxy's idle relays would give way sooner.
    limits.guard.idleGiveWayMs = 0;
    netservices::ProxyServer proxy(netkit::CreateEnetPeer(), [] { return s_FloodNow; }, limits);
    ASSERT_TRUE(proxy.Start("127.0.0.1", 0));
    LogCapture log;
    ServiceUser idle(0, "127.0.0.2"), used(0, "127.0.0.3"), client(0, "127.0.0.4"), late(0, "127.0.0.5");
    const std::vector<uint8_t> serverInit = nettest::BigEndianInts(netkit::kProxyServerInit, {1});
    for (ServiceUser* server : {&idle, &used})
    {
        JoinService(proxy, *server);
        ASSERT_TRUE(server->Send(serverInit));
        ASSERT_TRUE(PumpServiceUntil(proxy, {server}, [&] { return server->inbox.Has(netkit::kProxyServerInit); }));
    }
    // A client uses the second relay.
    JoinService(proxy, client);
    netkit::BitStream clientInit;
    clientInit.WriteBits(netkit::kProxyClientInit, 8);
    clientInit.WriteBits(1, 32);
    WriteSystemAddress(clientInit, used.peer->GetOwnAddress());
    clientInit.WriteBit(false);
    clientInit.WriteBit(false);
    clientInit.WriteBits(1, 32);
    ASSERT_TRUE(client.Send(nettest::Bytes(clientInit)));
    ASSERT_TRUE(PumpServiceUntil(proxy, {&used, &client}, [&] { return proxy.GetClientCount() == 1; }));

    // The proxy is full until the unused relay has been idle long enough.
    JoinService(proxy, late);
    s_FloodNow = limits.relayIdleSeconds - 1.0;
    ASSERT_TRUE(late.Send(serverInit));
    ASSERT_TRUE(PumpServiceUntil(proxy, {&late}, [&] { return late.inbox.Has(netkit::kProxyServerInit); }));
    EXPECT_EQ(7u, late.inbox.Find(netkit::kProxyServerInit)->data.size());
    EXPECT_EQ(0, late.inbox.Find(netkit::kProxyServerInit)->data[5] | late.inbox.Find(netkit::kProxyServerInit)->data[6]);

    s_FloodNow = limits.relayIdleSeconds + 1.0;
    ASSERT_TRUE(PumpServiceUntil(proxy, {&idle, &used}, [&] { return idle.inbox.Has(netkit::kDisconnectionNotification); }));
    EXPECT_EQ(1u, proxy.GetServerCount()) << "the relay in use stays";
    EXPECT_TRUE(log.Contains("expired"));
    ServiceUser again(0, "127.0.0.6");
    JoinService(proxy, again);
    ASSERT_TRUE(again.Send(serverInit));
    ASSERT_TRUE(PumpServiceUntil(proxy, {&again}, [&] { return again.inbox.Has(netkit::kProxyServerInit); }));
    const std::vector<uint8_t>& reply = again.inbox.Find(netkit::kProxyServerInit)->data;
    EXPECT_EQ(proxy.GetPort(), reply[5] << 8 | reply[6]);
}

// Bytes the process has allocated now (whether touched or not).
size_t AllocatedBytes()
{
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    return __sanitizer_get_current_allocated_bytes();
#else
    const struct mallinfo2 info = mallinfo2();
    return info.uordblks + info.hblkhd;
#endif
}

// 64 links from four addresses of one block each start four 1 MB packets
// and never complete them: 4 MB a link, within its budget, and 256 MB in
// all. The facilitator charges each packet whole at its first fragment and
// holds about the budget of all its links (32 MB), shedding the links that
// hold the most.
TEST(NetServicesFloodTest, TheFacilitatorHoldsAboutItsBudgetOfPacketsItsLinksStartAndNeverComplete)
{
    KitNowForTests() = 1;
    netservices::Facilitator facilitator(netkit::CreateEnetPeer(nettest::KitClockForTests()), [] { return 0.0; });
    ASSERT_TRUE(facilitator.Start("127.0.0.1", 0));
    std::vector<std::unique_ptr<nettest::StartedPacketFlood>> floods;
    for (int i = 0; i < 4; ++i)
    {
        floods.emplace_back(new nettest::StartedPacketFlood(("127.0.3." + std::to_string(2 + i)).c_str(), 16));
        ASSERT_TRUE(floods.back()->ConnectTo(facilitator.GetPort()));
    }
    const auto serviceFloods = [&] {
        for (auto& flood : floods)
            flood->Service();
    };
    ASSERT_TRUE(PumpServiceUntil(facilitator, {},
                                 [&] {
                                     int linked = 0;
                                     for (auto& flood : floods)
                                         linked += flood->GetConnectedCount();
                                     return linked == 64;
                                 },
                                 serviceFloods));
    LogCapture log;
    const size_t idle = AllocatedBytes();
    size_t peak = idle;
    for (int packet = 0; packet < 4; ++packet)
        for (auto& flood : floods)
        {
            flood->StartPackets(1 << 20);
            for (int i = 0; i < 4; ++i)
                facilitator.Update();
            peak = std::max(peak, AllocatedBytes());
        }
    EXPECT_LT(peak - idle, size_t(64) << 20) << "it held " << ((peak - idle) >> 20) << " MB";
    EXPECT_TRUE(log.Contains("packets all links have not completed"));
}

TEST(NetServicesFloodTest, OneAddressHoldsAFewRelaysOfTheProxy)
{
    s_FloodNow = 0.0;
    netservices::ProxyLimits limits;
    limits.maxServers = 6;
    limits.relaysPerAddress = 4;
    netservices::ProxyServer proxy(netkit::CreateEnetPeer(), [] { return s_FloodNow; }, limits);
    ASSERT_TRUE(proxy.Start("127.0.0.1", 0));
    LogCapture log;
    std::vector<std::unique_ptr<ServiceUser>> hostile;
    for (int i = 0; i < 6; ++i)
    {
        hostile.emplace_back(new ServiceUser);
        JoinService(proxy, *hostile.back());
        ASSERT_TRUE(hostile.back()->Send(nettest::BigEndianInts(netkit::kProxyServerInit, {1})));
    }
    ServiceUser honest(0, "127.0.0.2");
    JoinService(proxy, honest);
    auto relayPortOf = [](ServiceUser& user) {
        const std::vector<uint8_t>& reply = user.inbox.Find(netkit::kProxyServerInit)->data;
        return reply.size() == 7 ? reply[5] << 8 | reply[6] : -1;
    };
    auto everyoneAnswered = [&] {
        for (const auto& user : hostile)
            if (!user->inbox.Has(netkit::kProxyServerInit))
                return false;
        return true;
    };
    ASSERT_TRUE(PumpServiceUntil(proxy, {}, everyoneAnswered, [&] {
        for (const auto& user : hostile)
            user->inbox.Drain();
    }));
    int relayed = 0;
    for (const auto& user : hostile)
        relayed += relayPortOf(*user) != 0 ? 1 : 0;
    EXPECT_EQ(4, relayed);
    EXPECT_EQ(2, log.Count("its address holds 4 relays already"));

    ASSERT_TRUE(honest.Send(nettest::BigEndianInts(netkit::kProxyServerInit, {1})));
    ASSERT_TRUE(PumpServiceUntil(proxy, {&honest}, [&] { return honest.inbox.Has(netkit::kProxyServerInit); }));
    EXPECT_EQ(proxy.GetPort(), relayPortOf(honest)) << "the honest server gets the relay left";
}

// A kit peer that keeps what it is asked to send, for a service fed
// packets directly.
struct RecordingPeer : nettest::NullPeer
{
    std::vector<std::vector<uint8_t>> sent;
    bool Send(const uint8_t* data, size_t size, netkit::Priority, netkit::Reliability, int,
              const netkit::SystemAddress&, bool) override
    {
        sent.emplace_back(data, data + size);
        return true;
    }
};

netkit::Packet RequestFrom(uint32_t host, uint16_t port, const netkit::DatabaseRequest& request)
{
    netkit::Packet packet;
    packet.sender.host = host;
    packet.sender.port = port;
    packet.data = netkit::EncodeDatabaseRequest(request);
    return packet;
}

netkit::DatabaseRequest RegistrationRequest(const std::string& name)
{
    netkit::DatabaseRequest request;
    request.kind = netkit::kDatabaseUpdateRow;
    request.table = "Race";
    request.rowId = netkit::kNewRow;
    request.cells = nettest::Registration(name);
    return request;
}

// The game names of the master server's answer to one query of "Race".
std::set<std::string> ListedNames(netservices::MasterServer& master, RecordingPeer& peer)
{
    netkit::DatabaseRequest query;
    query.kind = netkit::kDatabaseQueryTable;
    query.table = "Race";
    master.HandlePacket(RequestFrom(0x7F0A0001, 9, query));
    std::vector<netkit::DatabaseRow> rows;
    std::string error;
    EXPECT_TRUE(netkit::DecodeDatabaseReply(peer.sent.back().data(), peer.sent.back().size(), rows, error)) << error;
    EXPECT_LE(rows.size(), netkit::kMaxReplyRows);
    std::set<std::string> names;
    for (const netkit::DatabaseRow& row : rows)
        names.insert(row[netkit::kHostGameName].bytes);
    return names;
}

TEST(NetServicesFloodTest, TheMasterServerListsAnHonestHostRegisteredAfterAFloodOfRows)
{
    RecordingPeer* peer = new RecordingPeer;
    netservices::MasterServer master(std::unique_ptr<netkit::Peer>(peer), [] { return 0.0; });
    LogCapture log;
    // 126 addresses (127.0.0.1 to 127.0.0.126) register 4 hosts each, the
    // most one address may; then an honest host registers.
    for (uint32_t host = 1; host <= 126; ++host)
        for (uint16_t port = 1; port <= 4; ++port)
            master.HandlePacket(RequestFrom(0x7F000000 + host, port, RegistrationRequest("flood")));
    master.HandlePacket(RequestFrom(0x7F010001, 1, RegistrationRequest("honest")));
    ASSERT_EQ(505u, master.GetRowCount("Race"));
    EXPECT_EQ(1u, ListedNames(master, *peer).count("honest"));

    // Past 500 addresses an answer leaves some out, but queries in a row
    // page through them all: the last host is listed by the second.
    for (uint32_t host = 1; host <= 600; ++host)
        master.HandlePacket(RequestFrom(0x7F100000 + host, 1, RegistrationRequest("wide " + std::to_string(host))));
    master.HandlePacket(RequestFrom(0x7F200001, 1, RegistrationRequest("late")));
    std::set<std::string> listed = ListedNames(master, *peer);
    const std::set<std::string> second = ListedNames(master, *peer);
    listed.insert(second.begin(), second.end());
    EXPECT_EQ(1u, listed.count("late"));
    EXPECT_EQ(1u, listed.count("honest"));
    EXPECT_EQ(1u, listed.count("wide 1"));
    EXPECT_EQ(1u, listed.count("wide 600"));
}

TEST(NetServicesFloodTest, TwoQueriesListEveryRowOfAFewHundredAddressesThatOneAnswerCannotHold)
{
    RecordingPeer* peer = new RecordingPeer;
    netservices::MasterServer master(std::unique_ptr<netkit::Peer>(peer), [] { return 0.0; });
    // 130 addresses register 4 hosts each: 520 rows, 20 more than an answer holds.
    for (uint32_t host = 1; host <= 130; ++host)
        for (uint16_t port = 1; port <= 4; ++port)
            master.HandlePacket(RequestFrom(0x7F000000 + host, port,
                                            RegistrationRequest(std::to_string(host) + ":" + std::to_string(port))));
    ASSERT_EQ(520u, master.GetRowCount("Race"));
    std::set<std::string> listed = ListedNames(master, *peer);
    EXPECT_EQ(netkit::kMaxReplyRows, listed.size());
    const std::set<std::string> second = ListedNames(master, *peer);
    listed.insert(second.begin(), second.end());
    EXPECT_EQ(520u, listed.size());
}

TEST(NetServicesProgramTest, TheCommandLineSetsThePortsAndTheLinksOneAddressMayHold)
{
    struct Case
    {
        std::vector<const char*> arguments;
        bool parses;
        int linksPerAddress;
        uint16_t masterPort;
    };
    const Case cases[] = {
        {{}, true, 16, netservices::kMasterServerPort},
        {{"--links-per-address", "40", "--master-port", "0"}, true, 40, 0},
        {{"--links-per-address", "0"}, false, 0, 0},
        {{"--links-per-address", "12x"}, false, 0, 0},
        {{"--links-per-address"}, false, 0, 0},
        {{"--master-port", "65536"}, false, 0, 0},
        {{"--links", "4"}, false, 0, 0},
    };
    for (const Case& c : cases)
    {
        std::vector<const char*> argv{"kestrom-netservices"};
        argv.insert(argv.end(), c.arguments.begin(), c.arguments.end());
        netservices::NetServicesOptions options;
        const bool parses = netservices::ParseNetServicesOptions(int(argv.size()), argv.data(), options);
        SCOPED_TRACE(c.arguments.empty() ? "no arguments" : c.arguments[0]);
        EXPECT_EQ(c.parses, parses);
        if (!parses || !c.parses)
            continue;
        EXPECT_EQ(c.linksPerAddress, options.linksPerAddress);
        EXPECT_EQ(c.masterPort, options.masterPort);
    }
}

TEST(NetServicesProgramTest, ATakenPortEndsItWithTheReason)
{
    nettest::RawSocket taken;
    ASSERT_NE(0, taken.port);
    const std::string command = std::string("timeout 20 ") + KESTROM_NETSERVICES_PROGRAM +
                                " --bind 127.0.0.1 --master-port " + std::to_string(taken.port) +
                                " --facilitator-port 0 --proxy-port 0 --tester-port 0 2>&1";
    FILE* program = popen(command.c_str(), "r");
    ASSERT_NE(nullptr, program);
    std::string output;
    char buffer[512];
    while (size_t got = fread(buffer, 1, sizeof(buffer), program))
        output.append(buffer, got);
    const int status = pclose(program);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(1, WEXITSTATUS(status)) << output;
    EXPECT_NE(std::string::npos, output.find("Address already in use")) << output;
    EXPECT_NE(std::string::npos,
              output.find("The master server could not start on 127.0.0.1 port " + std::to_string(taken.port)))
        << output;
}

} // namespace
