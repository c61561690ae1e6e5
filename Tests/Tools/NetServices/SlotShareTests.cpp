// The slots of each full outside server are shared between address blocks
// (a.b.c.*), whatever the links send: a newcomer from another block takes
// the slot of the busiest block's link, silent or speaking, and a system
// alone in its block keeps its slot through a flood from another block (a
// NAT'd host idle on the facilitator, waiting to be introduced) or is
// served among links that speak every few seconds (the master server). The
// proxy's relays are shared the same way. The budgets come from the
// command line. Clocks are the test's.

#include "Platform/NetKit/Database.h"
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

#include <memory>
#include <string>
#include <vector>

using nettest::JoinService;
using nettest::KitNowForTests;
using nettest::PumpServiceUntil;
using nettest::ServiceUser;

namespace
{

double s_ShareNow = 0.0;

// Users of a service from one loopback address each, a.b.c.2 onwards.
typedef std::vector<std::unique_ptr<ServiceUser>> Users;

std::string Host(int block, int index)
{
    return "127.0." + std::to_string(block) + "." + std::to_string(2 + index);
}

// The service with the given slots on 127.0.0.1, its peer on the test's
// kit clock; both clocks at their start.
template <class Service, class Limits>
std::unique_ptr<Service> StartShared(Limits limits, int slots)
{
    KitNowForTests() = 1;
    s_ShareNow = 0.0;
    limits.maxConnections = slots;
    std::unique_ptr<Service> service(
        new Service(netkit::CreateEnetPeer(nettest::KitClockForTests()), [] { return s_ShareNow; }, limits));
    if (!service->Start("127.0.0.1", 0))
        service.reset();
    return service;
}

void DrainAll(const Users& users)
{
    for (const auto& user : users)
        user->inbox.Drain();
}

// Joins a user from host and has it send the request (when there is one)
// until the answer comes; false when the service refused the link.
template <class Service>
bool JoinAndAsk(Service& service, Users& users, const std::string& host, const std::vector<uint8_t>& request,
                int answer, const Users& others)
{
    users.emplace_back(new ServiceUser(0, host.c_str()));
    ServiceUser& user = *users.back();
    const auto drainOthers = [&] { DrainAll(others); };
    if (!user.peer->Connect("127.0.0.1", service.GetPort(), ""))
        return false;
    if (!PumpServiceUntil(
            service, {&user},
            [&] {
                return user.inbox.Has(netkit::kConnectionAccepted) || user.inbox.Has(netkit::kNoFreeIncomingConnections);
            },
            drainOthers) ||
        !user.inbox.Has(netkit::kConnectionAccepted))
        return false;
    user.service = user.inbox.Find(netkit::kConnectionAccepted)->sender;
    if (request.empty())
        return user.peer->IsConnected(user.service);
    const size_t before = user.inbox.packets.size();
    return user.Send(request) &&
           PumpServiceUntil(
               service, {&user},
               [&] {
                   for (size_t i = before; i < user.inbox.packets.size(); ++i)
                       if (user.inbox.packets[i]->data[0] == answer ||
                           user.inbox.packets[i]->data[0] == netkit::kConnectionLost ||
                           user.inbox.packets[i]->data[0] == netkit::kNoFreeIncomingConnections)
                           return true;
                   return false;
               },
               drainOthers) &&
           user.inbox.Has(answer) && user.peer->IsConnected(user.service);
}

// Fills the service's twelve slots with users from block 1 (three
// addresses, four each) that each send the request: none is silent for
// long. A newcomer of their block is refused; one from another block is
// served at once, in place of the block's link silent longest.
template <class Service, class Limits>
void ExpectANewcomerOfAnotherBlockServed(Limits limits, const std::vector<uint8_t>& request, int answer)
{
    const int slots = 12;
    const std::unique_ptr<Service> started = StartShared<Service>(limits, slots);
    ASSERT_TRUE(started);
    Service& service = *started;
    Users block, newcomers;
    for (int i = 0; i < slots; ++i)
    {
        KitNowForTests() += 10;
        ASSERT_TRUE(JoinAndAsk(service, block, "127.0.1." + std::to_string(2 + i / 4), request, answer, block))
            << "user " << i;
    }
    LogCapture log;
    EXPECT_FALSE(JoinAndAsk(service, newcomers, "127.0.1.9", request, answer, block))
        << "the busiest block takes no slot of its own";
    EXPECT_TRUE(JoinAndAsk(service, newcomers, "127.0.0.10", request, answer, block));
    EXPECT_TRUE(log.Contains("Dropped the link from " + block.front()->peer->GetOwnAddress().ToString() +
                             " to make room"));
}

TEST(NetServicesSlotShareTest, EachFullServerServesANewcomerFromAnotherBlockInPlaceOfTheBusiestBlocksLink)
{
    netkit::DatabaseRequest query;
    query.kind = netkit::kDatabaseQueryTable;
    query.table = "Race";
    {
        SCOPED_TRACE("master server");
        ExpectANewcomerOfAnotherBlockServed<netservices::MasterServer>(
            netservices::MasterServerLimits(), netkit::EncodeDatabaseRequest(query), netkit::kDatabaseNoSuchTable);
    }
    {
        SCOPED_TRACE("facilitator");
        ExpectANewcomerOfAnotherBlockServed<netservices::Facilitator>(netservices::FacilitatorLimits(), {}, 0);
    }
    {
        SCOPED_TRACE("proxy");
        ExpectANewcomerOfAnotherBlockServed<netservices::ProxyServer>(
            netservices::ProxyLimits(), nettest::BigEndianInts(netkit::kProxyServerInit, {1}),
            netkit::kProxyServerInit);
    }
    {
        SCOPED_TRACE("connection tester");
        ExpectANewcomerOfAnotherBlockServed<netservices::ConnectionTesterServer>(
            netservices::ConnectionTesterLimits(), netkit::EncodeNatTypeRequest(40000), netkit::kNatTypeResult);
    }
}

// NAT'd hosts, one per block, join the facilitator and wait silently to be
// introduced, longer than any idle time; then links from one block flood
// it, each asking once and falling silent, and keep knocking. Every host
// keeps its link.
TEST(NetServicesSlotShareTest, HonestIdleHostsAloneInTheirBlocksKeepTheFacilitatorThroughAFloodFromOneBlock)
{
    const std::unique_ptr<netservices::Facilitator> started =
        StartShared<netservices::Facilitator>(netservices::FacilitatorLimits(), 24);
    ASSERT_TRUE(started);
    netservices::Facilitator& facilitator = *started;
    Users hosts, flood;
    for (int i = 0; i < 8; ++i)
        ASSERT_TRUE(JoinAndAsk(facilitator, hosts, Host(1 + i, 0), {}, 0, hosts)) << "host " << i;
    KitNowForTests() += 35000;
    s_ShareNow += 35.0;
    LogCapture log;
    // 16 free slots, 40 links from block 9 (16 an address at most).
    const std::vector<uint8_t> request = netkit::EncodePunchthroughRequest(12345);
    int joined = 0;
    for (int i = 0; i < 40; ++i)
    {
        KitNowForTests() += 10;
        joined += JoinAndAsk(facilitator, flood, Host(9, i / 16), request, netkit::kNatTargetNotConnected, hosts) ? 1 : 0;
    }
    EXPECT_EQ(16, joined);
    ASSERT_TRUE(PumpServiceUntil(facilitator, {}, [&] { return true; }, [&] {
        DrainAll(hosts);
        DrainAll(flood);
    }));
    for (const auto& host : hosts)
    {
        EXPECT_TRUE(host->peer->IsConnected(host->service)) << host->peer->GetOwnAddress().ToString();
        EXPECT_FALSE(log.Contains("Dropped the link from " + host->peer->GetOwnAddress().ToString()));
    }
    // And a host that asks is introduced to another.
    ASSERT_TRUE(hosts[0]->Send(netkit::EncodePunchthroughRequest(hosts[1]->Id())));
    ASSERT_TRUE(PumpServiceUntil(facilitator, {hosts[0].get(), hosts[1].get()},
                                 [&] { return hosts[0]->inbox.Has(netkit::kPunchthroughIntroduction); }));
}

// Links from one block hold every slot of the master server and each asks
// again every 15 s, within every allowance: an honest client from another
// block is served among them, each time it comes.
TEST(NetServicesSlotShareTest, AnHonestClientIsServedByAMasterServerFullOfKeepAliveLinksFromOneBlock)
{
    const int slots = 24;
    const std::unique_ptr<netservices::MasterServer> started =
        StartShared<netservices::MasterServer>(netservices::MasterServerLimits(), slots);
    ASSERT_TRUE(started);
    netservices::MasterServer& master = *started;
    netkit::DatabaseRequest query;
    query.kind = netkit::kDatabaseQueryTable;
    query.table = "Race";
    const std::vector<uint8_t> request = netkit::EncodeDatabaseRequest(query);
    Users keepAlive, honest;
    for (int i = 0; i < slots; ++i)
        ASSERT_TRUE(JoinAndAsk(master, keepAlive, Host(9, i / 12), request, netkit::kDatabaseNoSuchTable, keepAlive));
    for (int round = 0; round < 3; ++round)
    {
        KitNowForTests() += 15000;
        s_ShareNow += 15.0;
        // The flood's links still held ask again, and those dropped come back.
        for (auto& user : keepAlive)
        {
            if (user->peer->IsConnected(user->service))
                ASSERT_TRUE(user->Send(request));
            else
            {
                const std::string host = user->peer->GetOwnAddress().ToString();
                user.reset(new ServiceUser(0, host.substr(0, host.rfind(':')).c_str()));
                user->peer->Connect("127.0.0.1", master.GetPort(), "");
            }
        }
        ASSERT_TRUE(PumpServiceUntil(master, {}, [&] { return true; }, [&] { DrainAll(keepAlive); }));
        EXPECT_TRUE(JoinAndAsk(master, honest, Host(0, 20 + round), request, netkit::kDatabaseNoSuchTable, keepAlive))
            << "round " << round;
    }
}

size_t Count(const nettest::Inbox& inbox, uint8_t number)
{
    size_t count = 0;
    for (const auto& packet : inbox.packets)
        count += packet->data[0] == number ? 1 : 0;
    return count;
}

uint16_t RelayPortOf(const ServiceUser& server)
{
    const std::vector<uint8_t>& reply = server.inbox.Find(netkit::kProxyServerInit)->data;
    return reply.size() == 7 ? uint16_t(reply[5] << 8 | reply[6]) : 0;
}

TEST(NetServicesSlotShareTest, AFullProxysRelaysAreSharedBetweenBlocksAndAnIdleOneGivesWayWithinItsBlock)
{
    s_ShareNow = 0.0;
    netservices::ProxyLimits limits;
    limits.maxServers = 2;
    netservices::ProxyServer proxy(netkit::CreateEnetPeer(), [] { return s_ShareNow; }, limits);
    ASSERT_TRUE(proxy.Start("127.0.0.1", 0));
    ServiceUser older(0, "127.0.0.2"), newer(0, "127.0.0.3"), clientA(0, "127.0.0.4"), clientB(0, "127.0.0.5");
    const std::vector<uint8_t> serverInit = nettest::BigEndianInts(netkit::kProxyServerInit, {1});
    for (auto pair : {std::make_pair(&older, &clientA), std::make_pair(&newer, &clientB)})
    {
        JoinService(proxy, *pair.first);
        ASSERT_TRUE(pair.first->Send(serverInit));
        ASSERT_TRUE(PumpServiceUntil(proxy, {pair.first}, [&] { return pair.first->inbox.Has(netkit::kProxyServerInit); }));
        JoinService(proxy, *pair.second);
        ASSERT_TRUE(pair.second->Send(nettest::ProxyClientInit(pair.first->peer->GetOwnAddress())));
        ASSERT_TRUE(PumpServiceUntil(proxy, {pair.first, pair.second},
                                     [&] { return pair.first->inbox.Has(netkit::kProxyRelayed); }));
        s_ShareNow += 1.0;
    }
    const auto drain = [&] {
        for (ServiceUser* user : {&older, &newer, &clientA, &clientB})
            user->inbox.Drain();
    };
    LogCapture log;
    ServiceUser early(0, "127.0.0.6"), late(0, "127.0.0.7");
    JoinService(proxy, early, drain);
    ASSERT_TRUE(early.Send(serverInit));
    ASSERT_TRUE(PumpServiceUntil(proxy, {&early}, [&] { return early.inbox.Has(netkit::kProxyServerInit); }, drain));
    EXPECT_EQ(0, RelayPortOf(early)) << "both relays were used lately";

    // The newer relay is used again; the older one has relayed nothing.
    s_ShareNow += limits.guard.idleGiveWayMs / 1000.0;
    ASSERT_TRUE(clientB.Send({netkit::kProxyClientState, 200, 1}));
    ASSERT_TRUE(PumpServiceUntil(proxy, {&newer, &clientB}, [&] { return Count(newer.inbox, netkit::kProxyRelayed) == 2; }));
    JoinService(proxy, late, drain);
    ASSERT_TRUE(late.Send(serverInit));
    ASSERT_TRUE(PumpServiceUntil(proxy, {&late}, [&] { return late.inbox.Has(netkit::kProxyServerInit); }, drain));
    EXPECT_EQ(proxy.GetPort(), RelayPortOf(late));
    ASSERT_TRUE(PumpServiceUntil(proxy, {&older, &clientA}, [&] {
        return older.inbox.Has(netkit::kDisconnectionNotification) && clientA.inbox.Has(netkit::kDisconnectionNotification);
    }));
    EXPECT_TRUE(newer.peer->IsConnected(newer.service));
    EXPECT_EQ(2u, proxy.GetServerCount());
    EXPECT_TRUE(log.Contains("The relay of " + older.peer->GetOwnAddress().ToString() + " gave way"));

    // A server of another block takes a relay of the block holding both,
    // used lately or not; then each block holds one and the next is refused.
    ServiceUser otherBlock(0, "127.0.5.2"), third(0, "127.0.6.2");
    for (ServiceUser* server : {&otherBlock, &third})
    {
        JoinService(proxy, *server, drain);
        ASSERT_TRUE(server->Send(serverInit));
        ASSERT_TRUE(
            PumpServiceUntil(proxy, {server}, [&] { return server->inbox.Has(netkit::kProxyServerInit); }, drain));
    }
    EXPECT_EQ(proxy.GetPort(), RelayPortOf(otherBlock));
    EXPECT_EQ(0, RelayPortOf(third));
    EXPECT_EQ(2u, proxy.GetServerCount());
}

TEST(NetServicesProgramTest, TheCommandLineSetsTheBudgetsOfEachServer)
{
    struct Case
    {
        std::vector<const char*> arguments;
        bool parses;
        size_t sentPerLink;
        uint32_t idleMs;
    };
    const netservices::GuardLimits defaults;
    const Case cases[] = {
        {{}, true, defaults.sentBytesPerLink, defaults.idleGiveWayMs},
        {{"--sent-per-link", "512K", "--idle-seconds", "5"}, true, 512 << 10, 5000},
        {{"--sent-per-link", "3M", "--held-all-links", "100000"}, true, 3 << 20, defaults.idleGiveWayMs},
        {{"--sent-per-link", "1K"}, false, 0, 0},
        {{"--sent-all-links", "5000M"}, false, 0, 0},
        {{"--held-per-link", "M"}, false, 0, 0},
        {{"--idle-seconds", "0"}, false, 0, 0},
        {{"--help", "--idle-seconds"}, false, 0, 0},
        {{"--sent-window-seconds", "3601"}, false, 0, 0},
    };
    for (const Case& c : cases)
    {
        std::vector<const char*> argv{"kestrom-netservices"};
        argv.insert(argv.end(), c.arguments.begin(), c.arguments.end());
        netservices::NetServicesOptions options;
        SCOPED_TRACE(c.arguments.empty() ? "no arguments" : c.arguments[0] + std::string(" ") + c.arguments[1]);
        ASSERT_EQ(c.parses, netservices::ParseNetServicesOptions(int(argv.size()), argv.data(), options));
        if (!c.parses)
            continue;
        netservices::GuardLimits guard;
        options.ApplyTo(guard);
        EXPECT_EQ(c.sentPerLink, guard.sentBytesPerLink);
        EXPECT_EQ(c.idleMs, guard.idleGiveWayMs);
    }
    const char* window[] = {"kestrom-netservices", "--sent-window-seconds", "2"};
    netservices::NetServicesOptions windowed;
    ASSERT_TRUE(netservices::ParseNetServicesOptions(3, window, windowed));
    netservices::GuardLimits guard;
    windowed.ApplyTo(guard);
    EXPECT_EQ(2000u, guard.sentWindowMs);
    const char* help[] = {"kestrom-netservices", "--help"};
    netservices::NetServicesOptions options;
    ASSERT_TRUE(netservices::ParseNetServicesOptions(2, help, options));
    EXPECT_TRUE(options.help);
}

} // namespace
