// Strangers that join each outside server and then stay silent, as many as
// it takes: a full server refuses an honest user until the strangers have
// been silent for the idle time, then serves it in place of one of them;
// the proxy's relays with silent clients give way likewise. The budgets
// come from the command line. Clocks are the test's.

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

// Seconds on the services' own clock, held in a global so that captureless lambdas can read it.
// Both idle tests set it back to 0 before building their service.
double s_IdleNow = 0.0;
// Twelve users at four an address make three addresses, 127.0.1.*, 127.0.2.* and 127.0.3.*. The
// host formula below depends on this number to stay within the range its comment gives.
const int kSlots = 12;

// Fills the service's slots with users from 127.0.1.* to 127.0.3.* (four an
// address) that each send the request, or nothing when it is empty, and
// then stay silent. An honest user from 127.0.0.9 is refused while they
// are fresh and served once they have been silent for the idle time.
template <class Service, class Limits>
void ExpectSilentJoinedUsersToGiveWay(Limits limits, const std::vector<uint8_t>& request, int answer)
{
    // Two clocks run here: the kit's, in milliseconds, and the service's, in seconds. Both stand
    // still while the slots fill, so no user grows stale before the test moves time.
    KitNowForTests() = 1;
    s_IdleNow = 0.0;
    limits.maxConnections = kSlots;
    Service service(netkit::CreateEnetPeer(nettest::KitClockForTests()), [] { return s_IdleNow; }, limits);
    ASSERT_TRUE(service.Start("127.0.0.1", 0));
    std::vector<std::unique_ptr<ServiceUser>> silent;
    std::vector<ServiceUser*> all;
    for (int i = 0; i < kSlots; ++i)
    {
        const std::string host = "127.0." + std::to_string(1 + i / 4) + "." + std::to_string(2 + i % 4);
        silent.emplace_back(new ServiceUser(0, host.c_str()));
        JoinService(service, *silent.back());
        // These plain pointers stay good when the owning vector grows, because each user lives on
        // the heap and just its unique_ptr moves.
        all.push_back(silent.back().get());
        if (request.empty())
            continue;
        ASSERT_TRUE(silent.back()->Send(request));
        ASSERT_TRUE(PumpServiceUntil(service, {silent.back().get()}, [&] { return silent.back()->inbox.Has(answer); }));
    }
    // Handed to the later pumps, which wait on one newcomer, so that the inboxes of the users
    // holding the slots go on being drained meanwhile.
    const auto drainSilent = [&] {
        for (ServiceUser* user : all)
            user->inbox.Drain();
    };
    LogCapture log;
    ServiceUser early(0, "127.0.0.9");
    // Connects directly instead of through JoinService, since the expected outcome is the refusal
    // code and not a finished join.
    ASSERT_TRUE(early.peer->Connect("127.0.0.1", service.GetPort(), ""));
    ASSERT_TRUE(PumpServiceUntil(
        service, {&early}, [&] { return early.inbox.Has(netkit::kNoFreeIncomingConnections); }, drainSilent))
        << "a full server keeps links it heard from lately";

    // Both clocks must move by the same span, in their own units: 5000 ms adds 5000 here and 5.0
    // on the next line. The users' last traffic then lies a full idle time back on either clock.
    KitNowForTests() += limits.guard.idleGiveWayMs;
    s_IdleNow += limits.guard.idleGiveWayMs / 1000.0;
    ServiceUser honest(0, "127.0.0.10");
    JoinService(service, honest, drainSilent);
    if (!request.empty())
    {
        ASSERT_TRUE(honest.Send(request));
        ASSERT_TRUE(PumpServiceUntil(service, {&honest}, [&] { return honest.inbox.Has(answer); }, drainSilent));
    }
    // A join alone would not tell why a slot came free; this line in the log ties it to the
    // silence.
    EXPECT_TRUE(log.Contains("it had sent nothing for a while"));
}

TEST(NetServicesIdleLinkTest, SilentJoinedLinksGiveWayToAnHonestUserOnEachFullServer)
{
    // Nobody registers a host in this test, so the expected answer to a query for any table is
    // that there is no such table.
    netkit::DatabaseRequest query;
    query.kind = netkit::kDatabaseQueryTable;
    query.table = "Race";
    {
        SCOPED_TRACE("master server");
        ExpectSilentJoinedUsersToGiveWay<netservices::MasterServer>(
            netservices::MasterServerLimits(), netkit::EncodeDatabaseRequest(query), netkit::kDatabaseNoSuchTable);
    }
    {
        SCOPED_TRACE("facilitator");
        // The empty request makes the helper skip both exchanges, so the answer number 0 is never
        // looked at and a bare join is what gets tested.
        ExpectSilentJoinedUsersToGiveWay<netservices::Facilitator>(netservices::FacilitatorLimits(), {}, 0);
    }
    {
        SCOPED_TRACE("proxy");
        ExpectSilentJoinedUsersToGiveWay<netservices::ProxyServer>(
            netservices::ProxyLimits(), nettest::BigEndianInts(netkit::kProxyServerInit, {1}),
            netkit::kProxyServerInit);
    }
    {
        SCOPED_TRACE("connection tester");
        ExpectSilentJoinedUsersToGiveWay<netservices::ConnectionTesterServer>(
            netservices::ConnectionTesterLimits(), netkit::EncodeNatTypeRequest(40000), netkit::kNatTypeResult);
    }
}

// Counts packets by their first byte, for waits where Has would already be true because of an
// earlier packet. It reads data[0] unchecked, so each packet must hold at least one byte.
size_t Count(const nettest::Inbox& inbox, uint8_t number)
{
    size_t count = 0;
    for (const auto& packet : inbox.packets)
        count += packet->data[0] == number ? 1 : 0;
    return count;
}

// Reads the port from the last two bytes of a seven-byte reply, high byte first: 0x1F and 0x90
// give 8080. Any other length gives 0, which the test takes as a refusal. The reply must already
// be in the inbox, as Find's result is used unchecked.
uint16_t RelayPortOf(const ServiceUser& server)
{
    const std::vector<uint8_t>& reply = server.inbox.Find(netkit::kProxyServerInit)->data;
    return reply.size() == 7 ? uint16_t(reply[5] << 8 | reply[6]) : 0;
}

TEST(NetServicesIdleLinkTest, AProxyRelayWithSilentClientsGivesWayToANewServerWhenFull)
{
    s_IdleNow = 0.0;
    netservices::ProxyLimits limits;
    // Two relays fill the proxy, so the third server to ask needs one of them to give way.
    limits.maxServers = 2;
    netservices::ProxyServer proxy(netkit::CreateEnetPeer(), [] { return s_IdleNow; }, limits);
    ASSERT_TRUE(proxy.Start("127.0.0.1", 0));
    ServiceUser older(0, "127.0.0.2"), newer(0, "127.0.0.3"), clientA(0, "127.0.0.4"), clientB(0, "127.0.0.5");
    const std::vector<uint8_t> serverInit = nettest::BigEndianInts(netkit::kProxyServerInit, {1});
    // Sets up each relay in full before the next: the server asks for it, then its client joins by
    // naming the address the server's peer reports, and the server hears of it through a relayed
    // packet.
    for (auto pair : {std::make_pair(&older, &clientA), std::make_pair(&newer, &clientB)})
    {
        JoinService(proxy, *pair.first);
        ASSERT_TRUE(pair.first->Send(serverInit));
        ASSERT_TRUE(PumpServiceUntil(proxy, {pair.first}, [&] { return pair.first->inbox.Has(netkit::kProxyServerInit); }));
        JoinService(proxy, *pair.second);
        ASSERT_TRUE(pair.second->Send(nettest::ProxyClientInit(pair.first->peer->GetOwnAddress())));
        ASSERT_TRUE(PumpServiceUntil(proxy, {pair.first, pair.second},
                                     [&] { return pair.first->inbox.Has(netkit::kProxyRelayed); }));
        // Spaces out the relays' last use: the older one's is at 0 s, the newer one's at 1 s, and
        // the clock reads 2 s after the loop.
        s_IdleNow += 1.0;
    }
    const auto drain = [&] {
        for (ServiceUser* user : {&older, &newer, &clientA, &clientB})
            user->inbox.Drain();
    };
    LogCapture log;
    ServiceUser early(0, "127.0.0.6"), late(0, "127.0.0.7");
    JoinService(proxy, early, drain);
    // This server can still join; what it is refused is a relay, and the refusal arrives under the
    // same packet number as a grant, told apart by the port.
    ASSERT_TRUE(early.Send(serverInit));
    ASSERT_TRUE(PumpServiceUntil(proxy, {&early}, [&] { return early.inbox.Has(netkit::kProxyServerInit); }, drain));
    EXPECT_EQ(0, RelayPortOf(early)) << "both relays were used lately";

    // The newer relay is used again; the older one has relayed nothing.
    s_IdleNow += limits.guard.idleGiveWayMs / 1000.0;
    // Sent after the clock has moved, so the newer relay counts as just used, while the older
    // one's last use lies the idle time plus two seconds back. Sent before, it would leave both
    // relays idle.
    ASSERT_TRUE(clientB.Send({netkit::kProxyClientState, 200, 1}));
    // The first relayed packet came when the client joined, so the second one is this state
    // message.
    ASSERT_TRUE(PumpServiceUntil(proxy, {&newer, &clientB}, [&] { return Count(newer.inbox, netkit::kProxyRelayed) == 2; }));
    JoinService(proxy, late, drain);
    ASSERT_TRUE(late.Send(serverInit));
    ASSERT_TRUE(PumpServiceUntil(proxy, {&late}, [&] { return late.inbox.Has(netkit::kProxyServerInit); }, drain));
    // A grant carries the proxy's own port, which cannot be mistaken for the 0 of a refusal.
    EXPECT_EQ(proxy.GetPort(), RelayPortOf(late));
    // Giving way closes both ends of the older relay, its server and its client, so the wait needs
    // both notifications.
    ASSERT_TRUE(PumpServiceUntil(proxy, {&older, &clientA}, [&] {
        return older.inbox.Has(netkit::kDisconnectionNotification) && clientA.inbox.Has(netkit::kDisconnectionNotification);
    }));
    EXPECT_TRUE(newer.peer->IsConnected(newer.service));
    // Still two: the new server took the older one's place, and the refused server is not counted
    // although it joined.
    EXPECT_EQ(2u, proxy.GetServerCount());
    EXPECT_TRUE(log.Contains("gave way to a new server"));
}

TEST(NetServicesProgramTest, TheCommandLineSetsTheBudgetsOfEachServer)
{
    struct Case
    {
        std::vector<const char*> arguments;
        bool parses;
        // This and idleMs are compared just for rows that parse; rejected rows fill them with 0.
        size_t sentPerLink;
        uint32_t idleMs;
    };
    const netservices::GuardLimits defaults;
    // K and M are powers of two: 512K is 512 << 10 = 524288 bytes and 3M is 3145728, while 5
    // seconds become 5000 ms. An option that is not given must leave its default, as the first row
    // checks for both fields.
    const Case cases[] = {
        {{}, true, defaults.sentBytesPerLink, defaults.idleGiveWayMs},
        {{"--sent-per-link", "512K", "--idle-seconds", "5"}, true, 512 << 10, 5000},
        {{"--sent-per-link", "3M", "--held-all-links", "100000"}, true, 3 << 20, defaults.idleGiveWayMs},
        {{"--sent-per-link", "1K"}, false, 0, 0},
        {{"--sent-all-links", "5000M"}, false, 0, 0},
        {{"--held-per-link", "M"}, false, 0, 0},
        {{"--idle-seconds", "0"}, false, 0, 0},
        {{"--help", "--idle-seconds"}, false, 0, 0},
    };
    for (const Case& c : cases)
    {
        // The program's name takes the first place, as in main, so the row's arguments start at
        // index 1.
        std::vector<const char*> argv{"kestrom-netservices"};
        argv.insert(argv.end(), c.arguments.begin(), c.arguments.end());
        netservices::NetServicesOptions options;
        // The label reads two arguments, so a row must have none or at least two.
        SCOPED_TRACE(c.arguments.empty() ? "no arguments" : c.arguments[0] + std::string(" ") + c.arguments[1]);
        ASSERT_EQ(c.parses, netservices::ParseNetServicesOptions(int(argv.size()), argv.data(), options));
        if (!c.parses)
            continue;
        // Starts from the defaults, so ApplyTo shows both what it overwrites and what it leaves
        // alone.
        netservices::GuardLimits guard;
        options.ApplyTo(guard);
        EXPECT_EQ(c.sentPerLink, guard.sentBytesPerLink);
        EXPECT_EQ(c.idleMs, guard.idleGiveWayMs);
    }
    const char* help[] = {"kestrom-netservices", "--help"};
    netservices::NetServicesOptions options;
    // Help by itself parses, whereas the table's last row shows that it does not excuse an option
    // that lacks its value.
    ASSERT_TRUE(netservices::ParseNetServicesOptions(2, help, options));
    EXPECT_TRUE(options.help);
}

} // namespace
