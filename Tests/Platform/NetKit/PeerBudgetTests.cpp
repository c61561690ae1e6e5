// What a kit peer holds for its links, one or all together, whatever they
// do, over real ENet on loopback: a link that does not acknowledge what it
// is sent, links that hold packets they never complete, and joined links
// that stay silent while new ones knock on a full peer. Slow readers are kit
// peers that stop servicing their socket; the kit clock is the test's.

#include "Platform/NetKit/NetKit.h"
#include "Tests/Common/LogCapture.h"
#include "Tests/Platform/NetKit/HostileEnet.h"
#include "Tests/Platform/NetKit/NetKitTestSupport.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <vector>

using nettest::Inbox;
using nettest::KitNowForTests;
using nettest::PumpUntil;

namespace
{

// A client kit peer on its own loopback address, linked to the server.
struct Client
{
    std::unique_ptr<netkit::Peer> peer;
    Inbox inbox;
    netkit::SystemAddress server;

    explicit Client(const char* host) : peer(nettest::StartPeerOnTestClock(0, netkit::LinkLimits(), host))
    {
        inbox.peer = peer.get();
    }
    netkit::SystemAddress Address() const { return peer->GetOwnAddress(); }
};

class NetKitPeerBudgetTest : public ::testing::Test
{
protected:
    void SetUp() override { KitNowForTests() = 1; }

    void StartServer(int maxIncoming, const netkit::LinkLimits& limits)
    {
        m_Server = nettest::StartPeerOnTestClock(maxIncoming, limits);
        ASSERT_TRUE(m_Server);
        m_Inbox.peer = m_Server.get();
    }

    // Services the server and the clients that read.
    void Step(std::initializer_list<Client*> reading)
    {
        m_Inbox.Drain();
        for (Client* client : reading)
            client->inbox.Drain();
    }

    // Links the client; false when the server refuses it.
    bool Link(Client& client, std::initializer_list<Client*> alsoReading = {})
    {
        if (!client.peer || !client.peer->Connect("127.0.0.1", m_Server->GetOwnAddress().port, ""))
            return false;
        PumpUntil(
            [&] {
                Step({&client});
                for (Client* other : alsoReading)
                    other->inbox.Drain();
            },
            [&] { return client.inbox.Has(netkit::kConnectionAccepted) || client.inbox.Has(netkit::kNoFreeIncomingConnections); });
        if (!client.inbox.Has(netkit::kConnectionAccepted))
            return false;
        client.server = client.inbox.Find(netkit::kConnectionAccepted)->sender;
        return PumpUntil([&] { Step({&client}); }, [&] { return m_Server->IsConnected(client.Address()); });
    }

    bool Sends(const std::vector<uint8_t>& bytes, const Client& to, netkit::Reliability reliability)
    {
        return m_Server->Send(bytes.data(), bytes.size(), netkit::kHighPriority, reliability, 0, to.Address(), false);
    }

    // What the server heard about the client: lost (the kit dropped it).
    bool Lost(const Client& client) const
    {
        for (const auto& packet : m_Inbox.packets)
            if (packet->data[0] == netkit::kConnectionLost && packet->sender == client.Address())
                return true;
        return false;
    }

    std::unique_ptr<netkit::Peer> m_Server;
    Inbox m_Inbox;
};

size_t Received(const Inbox& inbox, uint8_t number)
{
    size_t count = 0;
    for (const auto& packet : inbox.packets)
        count += packet->data[0] == number ? 1 : 0;
    return count;
}

TEST_F(NetKitPeerBudgetTest, ALinkThatDoesNotAcknowledgeWhatItIsSentIsDroppedAndAReadingOneIsServed)
{
    netkit::LinkLimits limits;
    limits.sentBytesPerLink = 256 << 10;
    StartServer(4, limits);
    Client honest("127.0.0.2"), slow("127.0.0.3");
    ASSERT_TRUE(Link(honest));
    ASSERT_TRUE(Link(slow, {&honest}));
    LogCapture log;
    const std::vector<uint8_t> call(60 << 10, 200);
    // Unreliable data past the budget is not queued; reliable data drops
    // the link. The slow reader never services its socket from here on.
    int queuedUnreliable = 0;
    for (int i = 0; i < 16; ++i)
        queuedUnreliable += Sends(call, slow, netkit::kUnreliableSequenced) ? 1 : 0;
    EXPECT_LT(queuedUnreliable, 5);
    EXPECT_TRUE(m_Server->IsConnected(slow.Address())) << "unreliable data alone never drops a link";
    for (int i = 0; i < 16; ++i)
    {
        EXPECT_TRUE(Sends(call, honest, netkit::kReliableOrdered)) << "call " << i;
        Sends(call, slow, netkit::kReliableOrdered);
        ASSERT_TRUE(PumpUntil([&] { Step({&honest}); }, [&] { return Received(honest.inbox, 200) == size_t(i + 1); }));
    }
    EXPECT_TRUE(Lost(slow));
    EXPECT_FALSE(m_Server->IsConnected(slow.Address()));
    EXPECT_TRUE(m_Server->IsConnected(honest.Address()));
    EXPECT_TRUE(log.Contains("Dropped the link from " + slow.Address().ToString() + ": it has not acknowledged"));
}

TEST_F(NetKitPeerBudgetTest, PastTheBudgetOfAllLinksTheLinksHoldingTheMostAreDropped)
{
    netkit::LinkLimits limits;
    limits.sentBytesAllLinks = 400 << 10;
    StartServer(4, limits);
    Client honest("127.0.0.2"), slowA("127.0.0.3"), slowB("127.0.0.4");
    ASSERT_TRUE(Link(honest));
    ASSERT_TRUE(Link(slowA, {&honest}));
    ASSERT_TRUE(Link(slowB, {&honest, &slowA}));
    LogCapture log;
    const std::vector<uint8_t> call(60 << 10, 200);
    // A holds the most when the total runs out; then B; the honest reader
    // never holds more than a call.
    for (int i = 0; i < 4; ++i)
        Sends(call, slowA, netkit::kReliableOrdered);
    for (int i = 0; i < 8; ++i)
    {
        Sends(call, slowB, netkit::kReliableOrdered);
        EXPECT_TRUE(Sends(call, honest, netkit::kReliableOrdered)) << "call " << i;
        ASSERT_TRUE(PumpUntil([&] { Step({&honest}); }, [&] { return Received(honest.inbox, 200) == size_t(i + 1); }));
    }
    EXPECT_TRUE(Lost(slowA));
    EXPECT_TRUE(Lost(slowB));
    EXPECT_TRUE(m_Server->IsConnected(honest.Address()));
    EXPECT_TRUE(log.Contains("all links have not acknowledged"));
}

TEST_F(NetKitPeerBudgetTest, PastTheBudgetOfAllLinksForUnfinishedPacketsTheHeaviestAreDropped)
{
    netkit::LinkLimits limits;
    limits.heldBytesAllLinks = 4 << 20;
    StartServer(8, limits);
    Client honest("127.0.0.3");
    ASSERT_TRUE(Link(honest));
    // Three links, each below the budget of one link (6 MB), together
    // past the budget of all.
    std::vector<std::unique_ptr<nettest::HeldCommandFlood>> floods;
    for (int i = 0; i < 3; ++i)
    {
        floods.emplace_back(new nettest::HeldCommandFlood);
        ASSERT_TRUE(floods.back()->ConnectTo(m_Server->GetOwnAddress().port));
    }
    auto step = [&] {
        for (auto& flood : floods)
            flood->Service();
        Step({&honest});
    };
    ASSERT_TRUE(PumpUntil(step, [&] { return m_Server->NumberOfConnections() == 4; }));
    LogCapture log;
    // About 2 MB of ENet's bookkeeping for each link.
    for (auto& flood : floods)
        for (int burst = 0; burst < 12000 / nettest::HeldCommandFlood::kPerDatagram; ++burst)
        {
            flood->SendHeldCommands();
            if (burst % 16 == 15)
                step();
        }
    ASSERT_TRUE(PumpUntil(step, [&] { return m_Server->NumberOfConnections() <= 3; }));
    EXPECT_TRUE(m_Server->IsConnected(honest.Address()));
    EXPECT_TRUE(log.Contains("packets all links have not completed"));
}

// A full server: joined links that have sent nothing for the idle time
// give way to a new connection, from the busiest address block (a.b.c.*),
// the one silent longest first; links heard from lately never do.
TEST_F(NetKitPeerBudgetTest, ASilentJoinedLinkOfTheBusiestBlockGivesWayWhenTheServerIsFull)
{
    netkit::LinkLimits limits;
    limits.idleGiveWayMs = 1000;
    StartServer(3, limits);
    Client lone("127.0.0.2"), blockFirst("127.0.1.2"), blockSecond("127.0.1.3");
    ASSERT_TRUE(Link(lone));
    KitNowForTests() = 100;
    ASSERT_TRUE(Link(blockFirst, {&lone}));
    KitNowForTests() = 200;
    ASSERT_TRUE(Link(blockSecond, {&lone, &blockFirst}));

    Client early("127.0.2.2");
    EXPECT_FALSE(Link(early, {&lone, &blockFirst, &blockSecond})) << "no link has been silent long enough";

    // The lone link is the oldest silent one, but its block holds one link.
    KitNowForTests() = 5000;
    LogCapture log;
    Client late("127.0.2.3");
    EXPECT_TRUE(Link(late, {&lone, &blockFirst, &blockSecond}));
    EXPECT_TRUE(m_Server->IsConnected(lone.Address()));
    EXPECT_FALSE(m_Server->IsConnected(blockFirst.Address()));
    EXPECT_TRUE(m_Server->IsConnected(blockSecond.Address()));
    EXPECT_TRUE(log.Contains("it had sent nothing for a while"));

    // A link heard from since is kept: the other silent one goes.
    const std::vector<uint8_t> hello{200, 1};
    lone.peer->Send(hello.data(), hello.size(), netkit::kHighPriority, netkit::kReliableOrdered, 0, lone.server, false);
    ASSERT_TRUE(PumpUntil([&] { Step({&lone, &blockSecond, &late}); }, [&] { return Received(m_Inbox, 200) == 1; }));
    KitNowForTests() = 5500;
    Client last("127.0.2.4");
    EXPECT_TRUE(Link(last, {&lone, &blockSecond, &late}));
    EXPECT_TRUE(m_Server->IsConnected(lone.Address()));
    EXPECT_FALSE(m_Server->IsConnected(blockSecond.Address()));
}

} // namespace
