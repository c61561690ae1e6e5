// What a stranger costs a kit peer, over real ENet on loopback: one address
// holds a few links, an unfinished handshake runs out on either side, a link
// the kit drops is reported to its own side, malformed messages count
// across reconnects, and the log lines strangers cause are bounded. The kit
// clock is the test's; honest peers bind a second loopback address.

#include "Platform/NetKit/NetKit.h"
#include "Platform/NetKit/RemoteBudget.h"
#include "Tests/Common/LogCapture.h"
#include "Tests/Platform/NetKit/HostileEnet.h"
#include "Tests/Platform/NetKit/NetKitTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <unistd.h>

using nettest::Inbox;
using nettest::KitNowForTests;
using nettest::PumpUntil;

namespace
{

netkit::SystemAddress Address(uint32_t host, uint16_t port)
{
    netkit::SystemAddress address;
    address.host = host;
    address.port = port;
    return address;
}

TEST(NetKitRemoteBudget, SpendsPerSenderAndPerHostAndReportsWhatItHeldBack)
{
    netkit::RemoteBudget budget(2, 3, 60.0);
    const netkit::SystemAddress a = Address(0x7F000001, 1000), b = Address(0x7F000001, 1001);
    const netkit::SystemAddress other = Address(0x7F000002, 1000);
    struct Step
    {
        const netkit::SystemAddress* sender;
        double now;
        bool spent;
    };
    const Step steps[] = {
        {&a, 0.0, true},     {&a, 1.0, true},
        {&a, 2.0, false},    // the sender's budget is spent
        {&b, 3.0, true},     // its host's is not
        {&b, 4.0, false},    // now the host's is
        {&other, 5.0, true}, // another host has its own
        {&a, 59.0, false},   // the window runs from the host's first unit
        {&a, 60.0, true},    // a new window
    };
    for (const Step& step : steps)
        EXPECT_EQ(step.spent, budget.Spend(*step.sender, step.now)) << step.now;

    // The closed window's report: three units held back by 127.0.0.1.
    const std::vector<netkit::RemoteBudget::HeldBack> closed = budget.TakeClosed(60.0);
    ASSERT_EQ(1u, closed.size());
    EXPECT_EQ(0x7F000001u, closed[0].host);
    EXPECT_EQ(3, closed[0].count);
    EXPECT_EQ("Held back 3 log lines about 127.0.0.1 (the kit) in the last 60 s.",
              netkit::HeldBackLine(closed[0], 60.0, "the kit"));
    EXPECT_TRUE(budget.TakeClosed(200.0).empty()) << "windows without held-back units report nothing";

    budget.Spend(a, 300.0);
    budget.Spend(a, 300.0);
    EXPECT_FALSE(budget.Spend(a, 300.0));
    budget.Forget(a.host);
    EXPECT_TRUE(budget.Spend(a, 300.0)) << "a forgotten host's budget is whole";
}

TEST(NetKitRemoteBudget, HostsPastTheLimitAreHeldBackTogether)
{
    netkit::RemoteBudget budget(1, 1, 10.0);
    for (uint32_t host = 1; host <= netkit::RemoteBudget::kMaxHosts; ++host)
        ASSERT_TRUE(budget.Spend(Address(host, 1), 0.0));
    EXPECT_FALSE(budget.Spend(Address(0x0A000001, 1), 1.0));
    EXPECT_FALSE(budget.Spend(Address(0x0A000002, 1), 2.0));
    const std::vector<netkit::RemoteBudget::HeldBack> closed = budget.TakeClosed(11.0);
    ASSERT_EQ(1u, closed.size());
    EXPECT_EQ(0u, closed[0].host);
    EXPECT_EQ(2, closed[0].count);
    EXPECT_NE(std::string::npos, netkit::HeldBackLine(closed[0], 10.0, "x").find("about other hosts"));
    EXPECT_TRUE(budget.Spend(Address(0x0A000001, 1), 11.0)) << "the closed windows made room";
}

class NetKitLinkLimitsTest : public ::testing::Test
{
protected:
    void SetUp() override { KitNowForTests() = 1; }
};

TEST_F(NetKitLinkLimitsTest, AFloodFromOneAddressHoldsAFewLinksUntilTheirHandshakesRunOut)
{
    netkit::LinkLimits limits;
    limits.linksPerAddress = 4;
    limits.handshakeTimeoutMs = 5000;
    std::unique_ptr<netkit::Peer> server = nettest::StartPeerOnTestClock(16, limits);
    ASSERT_TRUE(server);
    Inbox serverInbox;
    serverInbox.peer = server.get();
    const uint16_t port = server->GetOwnAddress().port;
    LogCapture log;

    // Forty connections from 127.0.0.1 that never answer the challenge.
    nettest::ConnectFlood flood(40);
    ASSERT_TRUE(flood.IsOpen());
    ASSERT_TRUE(flood.ConnectTo(port));
    ASSERT_TRUE(PumpUntil(
        [&] {
            flood.Service();
            serverInbox.Drain();
        },
        [&] { return flood.GetConnectedCount() >= 4 && server->NumberOfConnections() == 4; }));

    // An honest peer from another address is still served.
    std::unique_ptr<netkit::Peer> honest = nettest::StartPeer(0, "127.0.0.2");
    ASSERT_TRUE(honest);
    Inbox honestInbox;
    honestInbox.peer = honest.get();
    ASSERT_TRUE(honest->Connect("127.0.0.1", port, ""));
    auto step = [&] {
        flood.Service();
        serverInbox.Drain();
        honestInbox.Drain();
    };
    ASSERT_TRUE(PumpUntil(step, [&] { return honestInbox.Has(netkit::kConnectionAccepted); }));
    EXPECT_EQ(5, server->NumberOfConnections());
    EXPECT_EQ(1u, serverInbox.packets.size()) << "only the honest link was ever reported";

    // The flood's handshakes run out; the honest link stays.
    KitNowForTests() += 5000;
    ASSERT_TRUE(PumpUntil(step, [&] { return server->NumberOfConnections() == 1; }));
    EXPECT_TRUE(server->IsConnected(serverInbox.packets[0]->sender));
    // One sender: three lines, and what was held back in one line a minute.
    EXPECT_EQ(3u, log.Size());
    EXPECT_TRUE(log.Contains("Refused a connection from 127.0.0.1"));
    KitNowForTests() += 60000;
    ASSERT_TRUE(PumpUntil(step, [&] { return log.Contains("log lines about 127.0.0.1 (the network kit)"); }));
    EXPECT_EQ(4u, log.Size());
}

TEST_F(NetKitLinkLimitsTest, AnAttemptOnAServerThatNeverChallengesFails)
{
    nettest::SilentServer silent;
    ASSERT_TRUE(silent.IsOpen());
    std::unique_ptr<netkit::Peer> client = nettest::StartPeerOnTestClock(0, netkit::LinkLimits());
    ASSERT_TRUE(client);
    Inbox inbox;
    inbox.peer = client.get();
    ASSERT_TRUE(client->Connect("127.0.0.1", silent.GetPort(), ""));
    auto step = [&] {
        silent.Service();
        inbox.Drain();
    };
    ASSERT_TRUE(PumpUntil(step, [&] { return silent.GetConnectedCount() == 1; }));
    step();
    EXPECT_TRUE(inbox.packets.empty()) << "no event while the handshake may still come";

    KitNowForTests() += netkit::LinkLimits().handshakeTimeoutMs;
    ASSERT_TRUE(PumpUntil(step, [&] { return !inbox.packets.empty(); }));
    EXPECT_TRUE(inbox.Has(netkit::kConnectionAttemptFailed));
    EXPECT_EQ(0, client->NumberOfConnections());
    ASSERT_TRUE(PumpUntil(step, [&] { return silent.GetDisconnectedCount() == 1; })) << "the server is told";
}

TEST_F(NetKitLinkLimitsTest, MalformedMessagesCountAcrossReconnectsAndTheBanIsReportedToBothSides)
{
    LogCapture log;
    std::unique_ptr<netkit::Peer> server = nettest::StartPeerOnTestClock(4, netkit::LinkLimits());
    std::unique_ptr<netkit::Peer> client = nettest::StartPeer(0);
    ASSERT_TRUE(server && client);
    Inbox serverInbox, clientInbox;
    serverInbox.peer = server.get();
    clientInbox.peer = client.get();
    auto step = [&] {
        serverInbox.Drain();
        clientInbox.Drain();
    };
    const uint16_t port = server->GetOwnAddress().port;
    const uint8_t junk[] = {3};
    const uint8_t honest[] = {127};
    netkit::SystemAddress toServer;
    // Ten malformed messages on each of two links of the same sender: the
    // sixteenth bans its address.
    for (int link = 0; link < 2; ++link)
    {
        clientInbox.packets.clear();
        serverInbox.packets.clear();
        ASSERT_TRUE(client->Connect("127.0.0.1", port, ""));
        ASSERT_TRUE(PumpUntil(step, [&] { return clientInbox.Has(netkit::kConnectionAccepted); })) << link;
        toServer = clientInbox.Find(netkit::kConnectionAccepted)->sender;
        ASSERT_TRUE(PumpUntil(step, [&] { return serverInbox.Has(netkit::kNewIncomingConnection); })) << link;
        for (int i = 0; i < 10; ++i)
            client->Send(junk, 1, netkit::kHighPriority, netkit::kReliableOrdered, 0, toServer, false);
        if (link == 1)
            break;
        client->Send(honest, 1, netkit::kHighPriority, netkit::kReliableOrdered, 0, toServer, false);
        ASSERT_TRUE(PumpUntil(step, [&] { return serverInbox.Has(127); }));
        client->CloseConnection(toServer, true);
        ASSERT_TRUE(PumpUntil(step, [&] { return serverInbox.Has(netkit::kDisconnectionNotification); }));
    }
    ASSERT_TRUE(PumpUntil(step, [&] { return clientInbox.Has(netkit::kConnectionBanned); }));
    // The server's side hears the banned link go, as it heard it come.
    ASSERT_TRUE(PumpUntil(step, [&] { return serverInbox.Has(netkit::kConnectionLost); }));
    EXPECT_EQ(0, server->NumberOfConnections());
    EXPECT_EQ(3, log.Count("Dropped a kit event number")) << "three lines for the sender, however it reconnects";
    EXPECT_EQ(1, log.Count("is banned"));
}

// Resident bytes of this process.
size_t ResidentBytes()
{
    long pages = 0, resident = 0;
    FILE* statm = std::fopen("/proc/self/statm", "r");
    if (statm == nullptr)
        return 0;
    const int read = std::fscanf(statm, "%ld %ld", &pages, &resident);
    std::fclose(statm);
    return read == 2 ? size_t(resident) * size_t(sysconf(_SC_PAGESIZE)) : 0;
}

// A server on the test clock and one held-command flood linked to it from
// 127.0.0.2; SendUntilDropped sends the flood's commands in bursts, pumping
// both sides between them, until the server drops the link.
struct HeldCommandLink
{
    HeldCommandLink(const netkit::LinkLimits& limits, bool descending)
        : server(nettest::StartPeerOnTestClock(4, limits)), flood(descending)
    {
        inbox.peer = server.get();
    }
    bool Link()
    {
        return server && flood.ConnectTo(server->GetOwnAddress().port) &&
               PumpUntil([&] { Step(); }, [&] { return flood.IsLinked() && server->NumberOfConnections() == 1; });
    }
    void Step()
    {
        flood.Service();
        inbox.Drain();
    }
    bool SendUntilDropped(int commands, int burstsPerStep)
    {
        for (int burst = 0; burst < commands / nettest::HeldCommandFlood::kPerDatagram; ++burst)
        {
            flood.SendHeldCommands();
            if (burst % burstsPerStep == burstsPerStep - 1)
                Step();
        }
        return PumpUntil([&] { Step(); }, [&] { return server->NumberOfConnections() == 0; });
    }

    std::unique_ptr<netkit::Peer> server;
    Inbox inbox;
    nettest::HeldCommandFlood flood;
};

TEST_F(NetKitLinkLimitsTest, ALinkThatHoldsCommandsThatNeverComeDueIsDroppedBeforeItHoldsMuch)
{
    // The budget of bytes, not of commands waiting: those come in order.
    netkit::LinkLimits limits;
    limits.heldCommandsPerLink = size_t(1) << 30;
    HeldCommandLink link(limits, false);
    ASSERT_TRUE(link.Link());
    LogCapture log;
    const size_t before = ResidentBytes();
    // 300,000 one-byte commands: ENet's bookkeeping of them comes to more
    // than 60 MB, for 2.7 MB sent.
    ASSERT_TRUE(link.SendUntilDropped(300000, 16));
    const size_t grown = ResidentBytes() - std::min(before, ResidentBytes());
    EXPECT_LT(grown, size_t(32) << 20) << "the link held " << (grown >> 20) << " MB";
    EXPECT_TRUE(log.Contains("Dropped the link from 127.0.0.2"));
    EXPECT_TRUE(log.Contains("packets it has not completed"));
}

// A link whose commands arrive each older than the one before makes ENet
// search all it holds waiting for every one it files: it is dropped at its
// budget of commands waiting (2,048 by default), long before its bytes
// would count (6 MB, some 37,000 such commands, 700 million steps of
// searching for the one link).
TEST_F(NetKitLinkLimitsTest, ALinkWhoseCommandsEachSearchAllItHoldsIsDroppedAtItsBudgetOfWaitingCommands)
{
    HeldCommandLink link(netkit::LinkLimits(), true);
    ASSERT_TRUE(link.Link());
    LogCapture log;
    ASSERT_TRUE(link.SendUntilDropped(8192, 4));
    EXPECT_TRUE(log.Contains("commands waiting for their turn"));
    EXPECT_FALSE(log.Contains("packets it has not completed"));
}

} // namespace
