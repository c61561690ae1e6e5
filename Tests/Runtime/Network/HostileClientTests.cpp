// The network manager against hostile systems on loopback: a connect flood
// from one address leaves an honest player from another (127.0.0.2)
// served; a server that never challenges ends the connect with the failure
// event; a player the kit bans leaves the player list and scripts hear it;
// a connected player's floods give a bounded number of log lines, also
// across reconnects; the view-ID batches of players who left are reused.
// The manager's clock and its kit peer's clock are the test's.

#include "Runtime/Network/NetworkManager.h"
#include "Tests/Common/LogCapture.h"
#include "Tests/Platform/NetKit/HostileEnet.h"
#include "Tests/Runtime/Network/NetworkManagerTestSupport.h"

#include <gtest/gtest.h>

using nettest::KitNowForTests;

namespace
{

class HostileClientTest : public NetworkManagerTest
{
protected:
    void SetUp() override
    {
        KitNowForTests() = 1;
        NetworkManager::SetPeerFactory([] { return netkit::CreateEnetPeer(nettest::KitClockForTests()); });
        NetworkManagerTest::SetUp();
    }
    void TearDown() override
    {
        NetworkManagerTest::TearDown();
        NetworkManager::SetPeerFactory(nullptr);
    }
};

TEST_F(HostileClientTest, AConnectFloodFromOneAddressLeavesAnHonestPlayerServed)
{
    StartServer(); // 8 connections
    LogCapture log;
    nettest::ConnectFlood flood(16);
    ASSERT_TRUE(flood.ConnectTo(Manager().GetOwnAddress().port));
    auto step = [&] {
        Manager().NetworkUpdate();
        flood.Service();
    };
    const int perAddress = NetworkManager::kDefaultMaxConnectionsPerAddress;
    ASSERT_TRUE(PumpUntil(step, [&] { return flood.GetConnectedCount() >= perAddress; }));

    BareClient honest(0, "127.0.0.2");
    Join(honest);
    ASSERT_EQ(1u, Manager().GetPlayers().size());
    EXPECT_EQ(0x7F000002u, Manager().GetPlayers()[0].address.host);

    // The flood's links run out with their handshakes; the player stays.
    KitNowForTests() += uint64_t(NetworkManager::kDefaultHandshakeTimeout * 1000.0);
    ASSERT_TRUE(PumpUntil(step, [&] { return flood.GetDisconnectedCount() >= perAddress; }));
    Step({&honest});
    EXPECT_EQ(1u, Manager().GetPlayers().size());
    EXPECT_LE(log.Size(), 4u) << "the flood is one sender: a few lines";
}

TEST_F(HostileClientTest, PlayersJoinThroughADistributedSilentFloodWhoseLinksThenRunOut)
{
    StartServer(); // 8 connections
    LogCapture log;
    // Two addresses hold every slot with links that never ask to play.
    nettest::SilentFlood flood(2, NetworkManager::kDefaultMaxConnectionsPerAddress);
    ASSERT_TRUE(flood.ConnectTo(Manager().GetOwnAddress().port));
    ASSERT_TRUE(PumpUntil([&] { Manager().NetworkUpdate(); }, [&] { return flood.Service(); }));
    ASSERT_EQ(8, Manager().GetPeer().NumberOfConnections());

    BareClient first(0, "127.0.0.9"), second(0, "127.0.0.10");
    Join(first);
    Join(second);
    ASSERT_EQ(2u, Manager().GetPlayers().size());

    // Links that never asked to play go once their time is out; the players stay.
    KitNowForTests() += uint64_t(NetworkManager::kDefaultHandshakeTimeout * 1000.0);
    ASSERT_TRUE(PumpUntil(
        [&] {
            Step({&first, &second});
            flood.Service();
        },
        [&] { return flood.GetLinkCount() == 0; }));
    EXPECT_EQ(2, Manager().GetPeer().NumberOfConnections());
    EXPECT_EQ(2u, Manager().GetPlayers().size());
    EXPECT_TRUE(log.Contains("to make room for one from"));
    EXPECT_TRUE(log.Contains("did not ask to join"));
}

TEST_F(HostileClientTest, APlayerJoinsThroughAFloodOfHalfOpenConnections)
{
    StartServer();
    // Connection requests from two addresses, never answered: more than
    // the server's slots.
    nettest::HalfOpenFlood flood(2, 8);
    ASSERT_TRUE(flood.ConnectTo(Manager().GetOwnAddress().port));
    for (int i = 0; i < 4; ++i)
        Manager().NetworkUpdate();
    BareClient honest(0, "127.0.0.9");
    Join(honest);
    EXPECT_EQ(1u, Manager().GetPlayers().size());
}

TEST_F(HostileClientTest, ABanDropsThePlayerWhoEarnedItAndKeepsTheOtherBehindItsAddress)
{
    StartServer();
    ListenToEvents();
    BareClient honest, hostile; // both on 127.0.0.1
    Join(honest);
    Join(hostile);
    LogCapture log;
    for (int i = 0; i < 16; ++i)
        ASSERT_TRUE(hostile.Send({200, 1}));
    ASSERT_TRUE(PumpUntil([&] { Step({&honest, &hostile}); }, [&] { return Manager().GetPlayers().size() == 1; }));
    EXPECT_EQ(FromKitAddress(honest.peer->GetOwnAddress()), Manager().GetPlayers()[0].address);
    EXPECT_TRUE(Heard("OnPlayerDisconnected 2"));
    ASSERT_TRUE(
        PumpUntil([&] { Step({&honest, &hostile}); }, [&] { return hostile.inbox.Has(netkit::kConnectionBanned); }));

    // While the ban lasts the address makes no new link; the player stays.
    BareClient another;
    ASSERT_TRUE(another.peer->Connect("127.0.0.1", Manager().GetOwnAddress().port, ""));
    ASSERT_TRUE(PumpUntil([&] { Step({&honest, &another}); },
                          [&] { return another.inbox.Has(netkit::kConnectionBanned); }));
    EXPECT_TRUE(honest.peer->IsConnected(honest.server));
    EXPECT_EQ(1u, Manager().GetPlayers().size());
}

TEST_F(HostileClientTest, TheLinksOneAddressMayHoldAreASetting)
{
    // Five players behind one NAT share an address.
    Manager().SetMaxConnectionsPerAddress(5);
    StartServer();
    std::vector<std::unique_ptr<BareClient>> players;
    for (int i = 0; i < 5; ++i)
    {
        players.emplace_back(new BareClient);
        Join(*players.back());
    }
    EXPECT_EQ(5u, Manager().GetPlayers().size());
    BareClient sixth;
    ASSERT_TRUE(sixth.peer->Connect("127.0.0.1", Manager().GetOwnAddress().port, ""));
    ASSERT_TRUE(PumpUntil([&] { Step({&sixth}); },
                          [&] { return sixth.inbox.Has(netkit::kNoFreeIncomingConnections); }));
}

TEST_F(HostileClientTest, AServerThatNeverChallengesEndsTheConnectWithTheFailureEvent)
{
    ListenToEvents();
    nettest::SilentServer silent;
    ASSERT_TRUE(silent.IsOpen());
    LogCapture log;
    ASSERT_EQ(0, Manager().Connect("127.0.0.1", silent.GetPort(), ""));
    auto step = [&] {
        Manager().NetworkUpdate();
        silent.Service();
    };
    ASSERT_TRUE(PumpUntil(step, [&] { return silent.GetConnectedCount() == 1; }));
    step();
    EXPECT_TRUE(NetworkEventRecorder::Heard().empty());

    KitNowForTests() += uint64_t(NetworkManager::kDefaultHandshakeTimeout * 1000.0);
    ASSERT_TRUE(PumpUntil(step, [&] { return !NetworkEventRecorder::Heard().empty(); }));
    EXPECT_EQ(std::vector<std::string>{"OnFailedToConnect 15"}, NetworkEventRecorder::Heard());
    EXPECT_TRUE(log.Contains("The connection request to 127.0.0.1:" + std::to_string(silent.GetPort()) + " failed"));
    EXPECT_EQ(NetworkManager::kDisconnected, Manager().GetPeerType());
}

TEST_F(HostileClientTest, APlayerTheKitBansLeavesThePlayerListAndScriptsHearIt)
{
    StartServer();
    ListenToEvents();
    BareClient player;
    Join(player);
    ASSERT_TRUE(Heard("OnPlayerConnected 1"));
    LogCapture log;
    // Messages no system speaks: the sixteenth bans the player's address.
    for (int i = 0; i < 16; ++i)
        ASSERT_TRUE(player.Send({200, 1}));
    ASSERT_TRUE(PumpUntil([&] { Step({&player}); }, [&] { return Manager().GetPlayers().empty(); }));
    EXPECT_TRUE(Heard("OnPlayerDisconnected 1"));
    EXPECT_TRUE(log.Contains("is banned"));
    ASSERT_TRUE(PumpUntil([&] { Step({&player}); }, [&] { return player.inbox.Has(netkit::kConnectionBanned); }));
}

TEST_F(HostileClientTest, APlayersStatesForAMissingViewGiveABoundedNumberOfLines)
{
    StartServer();
    BareClient player;
    Join(player);
    // Batch 0 is the player's: view 7 is its own, view 8 exists nowhere.
    NetworkView& owned = MakeView("owned", NetworkViewID::Allocated(7), NetworkView::kSyncUnreliable);
    const Quaternionf identity(0.0f, 0.0f, 0.0f, 1.0f);
    LogCapture log;
    const std::vector<uint8_t> missing =
        TransformState(127, NetworkViewID::Allocated(8), Vector3f(1, 1, 1), identity, false);
    for (int i = 0; i < 2000; ++i)
        ASSERT_TRUE(player.Send(missing));
    ASSERT_TRUE(player.Send(TransformState(127, owned.GetViewID(), Vector3f(4, 5, 6), identity, false)));
    ASSERT_TRUE(PumpUntil([&] { Step({&player}); },
                          [&] { return TransformOf(owned).GetLocalPosition() == Vector3f(4, 5, 6); }));
    EXPECT_EQ(16, log.Count("but the NetworkView doesn't exist"));
    EXPECT_EQ(16u, log.Size());

    // What was held back is summed up once the minute is over.
    s_Now += 60.0;
    Step({&player});
    EXPECT_EQ(1, log.Count("Held back 1984 log lines about 127.0.0.1 (the network manager)"));
    EXPECT_EQ(1u, Manager().GetPlayers().size()) << "an unknown view is no fault of the player's";
}

TEST_F(HostileClientTest, UnknownMessagesOverManyReconnectsGiveABoundedNumberOfLines)
{
    StartServer();
    LogCapture log;
    int banned = 0;
    // Forty connections one after another, each from a fresh port, each
    // sending fifteen messages no system speaks.
    for (int round = 0; round < 40; ++round)
    {
        BareClient stranger;
        ASSERT_TRUE(stranger.peer->Connect("127.0.0.1", Manager().GetOwnAddress().port, ""));
        ASSERT_TRUE(PumpUntil([&] { Step({&stranger}); }, [&] {
            return stranger.inbox.Has(netkit::kConnectionAccepted) || stranger.inbox.Has(netkit::kConnectionBanned);
        }));
        if (stranger.inbox.Has(netkit::kConnectionBanned))
        {
            ++banned;
            continue;
        }
        stranger.server = stranger.inbox.Find(netkit::kConnectionAccepted)->sender;
        for (int i = 0; i < 15; ++i)
            ASSERT_TRUE(stranger.Send({201}));
        // Every message has its line until the address is banned.
        const int lines = std::min(15 * (round + 1), 64);
        ASSERT_TRUE(PumpUntil([&] { Step({&stranger}); }, [&] {
            return log.Count("Unhandled message 201") >= lines || stranger.inbox.Has(netkit::kConnectionBanned);
        }));
        stranger.peer->Shutdown(100);
        ASSERT_TRUE(PumpUntil([&] { Step({}); }, [&] { return Manager().GetPeer().NumberOfConnections() == 0; }));
    }
    // The address is banned once its senders together sent 64; what they
    // logged stays within the address's budget.
    EXPECT_EQ(35, banned);
    EXPECT_EQ(64, log.Count("Unhandled message 201"));
    EXPECT_LE(log.Size(), 66u);
}

TEST_F(HostileClientTest, TheViewIDBatchesOfAPlayerWhoLeftAreReusedUnlessInUse)
{
    StartServer();
    BareClient first, second;
    Join(first);
    EXPECT_EQ(std::vector<int32_t>({1, 0, 1, 50, 2, 0, 1}), ReadInit(*first.Messages(NetworkManager::kClientInit)[0]));
    // A view of the first player's second batch outlives the player.
    MakeView("left behind", NetworkViewID::Allocated(60), NetworkView::kSyncUnreliable);
    first.peer->Shutdown(100);
    ASSERT_TRUE(PumpUntil([&] { Step({}); }, [&] { return Manager().GetPlayers().empty(); }));

    Join(second);
    // Batch 0 comes back; batch 1 is in use, so a new one follows.
    EXPECT_EQ(std::vector<int32_t>({1, 0, 2, 50, 2, 0, 2}), ReadInit(*second.Messages(NetworkManager::kClientInit)[0]));
    EXPECT_EQ(2, Manager().GetViewIDAllocator().FindOwner(NetworkViewID::Allocated(10)));
    EXPECT_EQ(1, Manager().GetViewIDAllocator().FindOwner(NetworkViewID::Allocated(60)));
}

} // namespace
