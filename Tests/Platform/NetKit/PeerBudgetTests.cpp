// What a kit peer holds for its links, one or all together, whatever they
// do, over real ENet on loopback: a link that does not acknowledge what it
// is sent, links that hold packets they never complete, and joined links
// that stay silent while new ones knock on a full peer. Slow readers are kit
// peers that stop servicing their socket; the kit clock is the test's.

#include "Platform/NetKit/EnetSent.h"
#include "Platform/NetKit/NetKit.h"
#include "Tests/Common/LogCapture.h"
#include "Tests/Platform/NetKit/HostileEnet.h"
#include "Tests/Platform/NetKit/NetKitTestSupport.h"

#include <gtest/gtest.h>

#include <time.h>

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

double ThreadSeconds()
{
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return double(now.tv_sec) + double(now.tv_nsec) / 1e9;
}

size_t Received(const Inbox& inbox, uint8_t number)
{
    size_t count = 0;
    for (const auto& packet : inbox.packets)
        count += packet->data[0] == number ? 1 : 0;
    return count;
}

// A link's budget of data sent and not acknowledged holds on average over
// its window of kit time: a reader that falls behind for a moment and
// catches up stays, one that stops reading is dropped once its average
// passes the budget; unreliable data past the budget is never queued.
TEST_F(NetKitPeerBudgetTest, AReaderBehindOnAverageIsDroppedAndOneThatCatchesUpAfterABurstStays)
{
    netkit::LinkLimits limits;
    limits.sentBytesPerLink = 256 << 10;
    limits.sentWindowMs = 1000;
    StartServer(4, limits);
    Client bursty("127.0.0.2"), slow("127.0.0.3");
    ASSERT_TRUE(Link(bursty));
    ASSERT_TRUE(Link(slow, {&bursty}));
    LogCapture log;
    std::vector<uint8_t> call(60 << 10, 200);
    int queuedUnreliable = 0;
    for (int i = 0; i < 16; ++i)
        queuedUnreliable += Sends(call, slow, netkit::kUnreliableSequenced) ? 1 : 0;
    EXPECT_LT(queuedUnreliable, 5);
    EXPECT_TRUE(m_Server->IsConnected(slow.Address())) << "unreliable data alone never drops a link";
    // Both fall behind by more than their budget at once (neither reads);
    // then one catches up and keeps up, a call every 100 ms, the other
    // never reads.
    size_t sent = 0;
    for (; sent < 6; ++sent)
    {
        call[1] = uint8_t(sent);
        ASSERT_TRUE(Sends(call, bursty, netkit::kReliableOrdered)) << "call " << sent;
        Sends(call, slow, netkit::kReliableOrdered);
    }
    for (; sent < 60 && !Lost(slow); ++sent)
    {
        ASSERT_TRUE(PumpUntil([&] { Step({&bursty}); }, [&] { return Received(bursty.inbox, 200) == sent; }));
        KitNowForTests() += 100;
        call[1] = uint8_t(sent);
        ASSERT_TRUE(Sends(call, bursty, netkit::kReliableOrdered)) << "call " << sent;
        Sends(call, slow, netkit::kReliableOrdered);
    }
    ASSERT_TRUE(PumpUntil([&] { Step({&bursty}); }, [&] { return Lost(slow); }));
    EXPECT_FALSE(m_Server->IsConnected(slow.Address()));
    EXPECT_TRUE(m_Server->IsConnected(bursty.Address()));
    EXPECT_TRUE(log.Contains("Dropped the link from " + slow.Address().ToString() + ": it has not acknowledged"));
    EXPECT_TRUE(log.Contains("on average over 1000 ms"));
}

// However short its window, a link never holds more than four times its
// budget at once.
TEST_F(NetKitPeerBudgetTest, ALinkThatWouldHoldFourTimesItsBudgetAtOnceIsDropped)
{
    netkit::LinkLimits limits;
    limits.sentBytesPerLink = 256 << 10;
    StartServer(4, limits);
    Client slow("127.0.0.3");
    ASSERT_TRUE(Link(slow));
    LogCapture log;
    const std::vector<uint8_t> call(60 << 10, 200);
    int queued = 0;
    while (queued < 64 && Sends(call, slow, netkit::kReliableOrdered))
        ++queued;
    // A call and its bookkeeping are about 70 KB: fifteen fit in 1 MB.
    EXPECT_GE(queued, 14);
    EXPECT_LE(queued, 15);
    EXPECT_FALSE(m_Server->IsConnected(slow.Address()));
    EXPECT_TRUE(log.Contains("4 times its budget"));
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
    std::vector<uint8_t> call(60 << 10, 200);
    // A holds the most when the total runs out; then B; the honest reader
    // never holds more than a call. Each call's bytes differ: the same
    // bytes sent to several links in a row are held once.
    for (int i = 0; i < 4; ++i)
    {
        call[1] = uint8_t(i);
        Sends(call, slowA, netkit::kReliableOrdered);
    }
    for (int i = 0; i < 8; ++i)
    {
        KitNowForTests() += 100;
        call[1] = uint8_t(100 + i);
        Sends(call, slowB, netkit::kReliableOrdered);
        call[1] = uint8_t(200 + i);
        EXPECT_TRUE(Sends(call, honest, netkit::kReliableOrdered)) << "call " << i;
        ASSERT_TRUE(PumpUntil([&] { Step({&honest}); }, [&] { return Received(honest.inbox, 200) == size_t(i + 1); }));
    }
    EXPECT_TRUE(Lost(slowA));
    EXPECT_TRUE(Lost(slowB));
    EXPECT_TRUE(m_Server->IsConnected(honest.Address()));
    EXPECT_TRUE(log.Contains("all links have not acknowledged"));
}

// One call for every link is held once: sent to many links, it costs its
// bytes once and each link's bookkeeping, and no reader is dropped.
TEST_F(NetKitPeerBudgetTest, TheSameBytesSentToManyLinksAreHeldOnce)
{
    netkit::LinkLimits limits;
    limits.sentBytesAllLinks = 4 << 20;
    StartServer(8, limits);
    std::vector<std::unique_ptr<Client>> readers;
    std::vector<Client*> reading;
    for (int i = 0; i < 8; ++i)
    {
        readers.emplace_back(new Client(("127.0.0." + std::to_string(2 + i)).c_str()));
        ASSERT_TRUE(Link(*readers.back(), std::initializer_list<Client*>()));
        reading.push_back(readers.back().get());
    }
    LogCapture log;
    // Eight copies would be 8 MB, twice the budget of all links.
    const std::vector<uint8_t> call((1 << 20) - 64, 200);
    for (Client* reader : reading)
        EXPECT_TRUE(Sends(call, *reader, netkit::kReliableOrdered));
    ASSERT_TRUE(PumpUntil(
        [&] {
            m_Inbox.Drain();
            for (Client* reader : reading)
                reader->inbox.Drain();
        },
        [&] {
            for (Client* reader : reading)
                if (Received(reader->inbox, 200) != 1)
                    return false;
            return true;
        },
        20.0));
    EXPECT_FALSE(log.Contains("Dropped the link"));
}

TEST_F(NetKitPeerBudgetTest, PastTheBudgetOfAllLinksForUnfinishedPacketsTheHeaviestAreDropped)
{
    netkit::LinkLimits limits;
    limits.heldBytesAllLinks = 4 << 20;
    limits.heldCommandsPerLink = size_t(1) << 30;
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

// Past the budget of all links for data sent and not acknowledged, the
// address block that holds the most on average gives way first: a reader
// alone in its block, furthest behind of all links, keeps its link while
// four of another block, each behind by half as much, hold more together.
TEST_F(NetKitPeerBudgetTest, PastTheBudgetOfAllLinksTheBlockFurthestBehindGivesWay)
{
    netkit::LinkLimits limits;
    limits.sentBytesAllLinks = 400 << 10;
    StartServer(8, limits);
    Client lone("127.0.2.2");
    ASSERT_TRUE(Link(lone));
    std::vector<std::unique_ptr<Client>> block;
    for (int i = 0; i < 4; ++i)
    {
        block.emplace_back(new Client(("127.0.1." + std::to_string(2 + i)).c_str()));
        ASSERT_TRUE(Link(*block.back()));
    }
    LogCapture log;
    // Nobody reads: 120 KB behind for the lone reader, 60 KB for each of
    // the block's, for long enough that their averages are what they hold.
    std::vector<uint8_t> call(60 << 10, 200);
    uint8_t tag = 0;
    const auto send = [&](const Client& to) {
        call[1] = ++tag;
        return Sends(call, to, netkit::kReliableOrdered);
    };
    ASSERT_TRUE(send(lone) && send(lone));
    for (auto& client : block)
        ASSERT_TRUE(send(*client));
    KitNowForTests() += 30000;
    EXPECT_TRUE(send(lone)) << "past the total, the block gives way";
    EXPECT_TRUE(m_Server->IsConnected(lone.Address()));
    EXPECT_TRUE(log.Contains("Dropped the link from 127.0.1."));
    EXPECT_FALSE(log.Contains("Dropped the link from 127.0.2.2:"));
}

// Past the budget of all links for unfinished packets, the address block
// that holds the most gives way first: a link alone in its block keeps the
// one large packet it started while four links of another block, each
// holding less, hold more together.
TEST_F(NetKitPeerBudgetTest, PastTheBudgetOfAllLinksForUnfinishedPacketsTheBlockHoldingTheMostGivesWay)
{
    netkit::LinkLimits limits;
    limits.heldBytesAllLinks = 4 << 20;
    StartServer(8, limits);
    const uint16_t port = m_Server->GetOwnAddress().port;
    nettest::StartedPacketFlood lone("127.0.5.2", 1), block("127.0.1.2", 4);
    ASSERT_TRUE(lone.ConnectTo(port));
    ASSERT_TRUE(block.ConnectTo(port));
    const auto step = [&] {
        lone.Service();
        block.Service();
        Step({});
    };
    ASSERT_TRUE(PumpUntil(step, [&] { return lone.GetConnectedCount() == 1 && block.GetConnectedCount() == 4; }));
    LogCapture log;
    // 1 MB alone, then 4 x 768 KB: 4 MB in all, past seven eighths of it.
    lone.StartPackets(1 << 20);
    for (int i = 0; i < 20; ++i)
        step();
    block.StartPackets(768 << 10);
    for (int i = 0; i < 20; ++i)
        step();
    EXPECT_TRUE(log.Contains("packets all links have not completed"));
    EXPECT_GE(log.Count("Dropped the link from 127.0.1.2:"), 1);
    EXPECT_FALSE(log.Contains("Dropped the link from 127.0.5.2:")) << "the lone link holds the largest packet, its "
                                                                      "block the least";
}

// A full server shares its slots between address blocks (a.b.c.*): a
// newcomer takes the slot of a link from the block holding the most, silent
// or speaking, the one silent longest first, when that block would still
// hold as many; a newcomer from the busiest block is refused, and a link
// alone in its block keeps its slot however many knock.
TEST_F(NetKitPeerBudgetTest, AFullServerSharesItsSlotsBetweenAddressBlocks)
{
    StartServer(4, netkit::LinkLimits());
    Client lone("127.0.0.2"), blockFirst("127.0.1.2"), blockSecond("127.0.1.3"), blockThird("127.0.1.4");
    ASSERT_TRUE(Link(lone));
    ASSERT_TRUE(Link(blockFirst, {&lone}));
    ASSERT_TRUE(Link(blockSecond, {&lone, &blockFirst}));
    KitNowForTests() = 100;
    ASSERT_TRUE(Link(blockThird, {&lone, &blockFirst, &blockSecond}));
    const auto speak = [&](Client& client) {
        const std::vector<uint8_t> hello{200, 1};
        const size_t before = Received(m_Inbox, 200);
        client.peer->Send(hello.data(), hello.size(), netkit::kHighPriority, netkit::kReliableOrdered, 0, client.server,
                          false);
        ASSERT_TRUE(PumpUntil([&] { Step({&client}); }, [&] { return Received(m_Inbox, 200) == before + 1; }));
    };
    // The block's links all speak, the first one longest ago.
    KitNowForTests() = 200;
    speak(blockFirst);
    KitNowForTests() = 300;
    speak(blockSecond);
    speak(blockThird);
    speak(lone);

    LogCapture log;
    Client sameBlock("127.0.1.5");
    EXPECT_FALSE(Link(sameBlock, {&lone, &blockFirst, &blockSecond, &blockThird}))
        << "the busiest block's newcomer takes no slot of its own block";
    Client newcomer("127.0.2.2");
    EXPECT_TRUE(Link(newcomer, {&lone, &blockFirst, &blockSecond, &blockThird}));
    EXPECT_FALSE(m_Server->IsConnected(blockFirst.Address()));
    EXPECT_TRUE(m_Server->IsConnected(blockSecond.Address()));
    EXPECT_TRUE(log.Contains("Dropped the link from " + blockFirst.Address().ToString() + " to make room"));

    // The block of two gives way once more; then every block holds one
    // slot and a newcomer is refused. The lone link is never taken.
    Client another("127.0.3.2"), last("127.0.4.2");
    EXPECT_TRUE(Link(another, {&lone, &blockSecond, &blockThird, &newcomer}));
    EXPECT_FALSE(Link(last, {&lone, &blockThird, &newcomer, &another})) << "every block holds one slot";
    for (Client* kept : {&lone, &newcomer, &another})
        EXPECT_TRUE(m_Server->IsConnected(kept->Address()));
}

// ENet walks every link's queue of outgoing commands each time it sends or
// flushes, and a command that waits for a full window is walked again each
// time. A server whose reader's window is full, with 20,000 calls queued
// for it, takes another player's 4,000 calls at about the cost it takes
// them without that queue: it reads its socket and sends in turns, not
// for every event (before, three walks of the queue an event made it cost
// 40 times as much, and a busy server's socket filled).
TEST_F(NetKitPeerBudgetTest, EventsReadAlreadyGoOutWithoutAWalkOfEveryLinksQueueEach)
{
    StartServer(8, netkit::LinkLimits());
    Client reader("127.0.0.3"), talker("127.0.0.4");
    ASSERT_TRUE(Link(reader));
    ASSERT_TRUE(Link(talker));
    const std::vector<uint8_t> call(48, 201);
    // Seconds of the server's processor time to take count calls of the talker.
    const auto takeCalls = [&](size_t count) {
        const size_t before = Received(m_Inbox, 201);
        for (size_t i = 0; i < count; ++i)
            talker.peer->Send(call.data(), call.size(), netkit::kHighPriority, netkit::kReliableOrdered, 0,
                              talker.server, false);
        double seconds = 0.0;
        PumpUntil(
            [&] {
                talker.inbox.Drain();
                const double started = ThreadSeconds();
                m_Inbox.Drain();
                seconds += ThreadSeconds() - started;
            },
            [&] { return Received(m_Inbox, 201) >= before + count; });
        EXPECT_EQ(Received(m_Inbox, 201), before + count);
        return seconds;
    };
    const double alone = takeCalls(4000);
    // The reader stops reading: its window fills and the rest waits.
    const std::vector<uint8_t> queued(48, 200);
    for (int i = 0; i < 20000; ++i)
        ASSERT_TRUE(Sends(queued, reader, netkit::kReliableOrdered));
    const double besideQueue = takeCalls(4000);
    EXPECT_TRUE(m_Server->IsConnected(reader.Address()));
    EXPECT_LT(besideQueue, 10 * alone + 0.15) << "alone " << alone << " s";
}

// The remote chooses the link's MTU when it connects, down to ENet's
// smallest: what the ledger charges for a packet's commands follows the
// commands ENet really queues on that link, fragment by fragment.
TEST(EnetSentLedgerTest, ItCountsEveryCommandEnetQueuesWhateverMtuTheRemoteChose)
{
    ASSERT_EQ(0, enet_initialize());
    for (const enet_uint32 mtu : {enet_uint32(ENET_PROTOCOL_MINIMUM_MTU), enet_uint32(1400),
                                  enet_uint32(ENET_PROTOCOL_MAXIMUM_MTU)})
    {
        ENetAddress address = {};
        enet_address_set_host(&address, "127.0.0.1");
        ENetHost* server = enet_host_create(&address, 1, 2, 0, 0);
        ENetHost* client = enet_host_create(nullptr, 1, 2, 0, 0);
        ASSERT_NE(nullptr, server);
        ASSERT_NE(nullptr, client);
        // A peer takes its host's MTU when it is reset.
        client->mtu = mtu;
        enet_peer_reset(&client->peers[0]);
        address.port = server->address.port;
        ASSERT_NE(nullptr, enet_host_connect(client, &address, 2, 0));
        ENetPeer* linked = nullptr;
        ENetEvent event;
        for (int turn = 0; turn < 400 && (linked == nullptr || linked->state != ENET_PEER_STATE_CONNECTED); ++turn)
        {
            while (enet_host_service(client, &event, 0) > 0)
            {
            }
            while (enet_host_service(server, &event, 5) > 0)
                if (event.type == ENET_EVENT_TYPE_CONNECT)
                    linked = event.peer;
        }
        ASSERT_NE(nullptr, linked) << "mtu " << mtu;
        ASSERT_EQ(mtu, linked->mtu);
        for (const size_t byteCount : {size_t(1), size_t(500), size_t(1400), size_t(65536), size_t(1) << 20})
        {
            const size_t before = enet_list_size(&linked->outgoingCommands);
            std::vector<uint8_t> bytes(byteCount, 7);
            ENetPacket* packet = enet_packet_create(bytes.data(), byteCount, ENET_PACKET_FLAG_RELIABLE);
            ASSERT_EQ(0, enet_peer_send(linked, 0, packet));
            const size_t queued = enet_list_size(&linked->outgoingCommands) - before;
            EXPECT_GE(netkit::EnetSentLedger::CommandsFor(byteCount, linked->mtu), queued)
                << byteCount << " bytes at mtu " << mtu;
            EXPECT_LE(netkit::EnetSentLedger::CommandsFor(byteCount, linked->mtu), queued + queued / 64 + 1)
                << byteCount << " bytes at mtu " << mtu;
        }
        enet_host_destroy(client);
        enet_host_destroy(server);
    }
}

} // namespace
