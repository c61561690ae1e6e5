// The network manager and network views over real ENet on loopback: the
// manager as a server against bare kit clients (and as a client against a
// bare kit server), with the hostile messages a stranger can send. Clocks
// are injected; the pump is bounded by a wall-clock limit.

#include "Platform/NetKit/NetKit.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Runtime/Misc/PlayerSeams.h"
#include "Runtime/Network/NetworkManager.h"
#include "Runtime/Network/NetworkStreams.h"
#include "Runtime/Network/NetworkUtility.h"
#include "Runtime/Network/NetworkView.h"
#include "Runtime/Network/RegisterNetworkClasses.h"
#include "Runtime/Network/StatePacker.h"
#include "Tests/Common/LogCapture.h"
#include "Tests/Runtime/Network/NetworkManagerTestSupport.h"
#include "Tests/Platform/NetKit/NetKitTestSupport.h"
#include "Tests/Runtime/Graphics/SceneTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace
{


// Three clients join in turn, to show which numbers are handed out afresh (player IDs, batches)
// and which come back after a player leaves (init indices).
TEST_F(NetworkManagerTest, ServerInitialisesClientsWithIDsBatchesAndReusedInitIndices)
{
    StartServer();
    BareClient first, second;
    Join(first);
    // ReadInit skips the message number, so the vector starts at the version and its index 2 is
    // the player ID.
    std::vector<int32_t> init = ReadInit(*first.Messages(NetworkManager::kClientInit)[0]);
    // version 1, server 0, player 1, batch size 50, 2 batches (100 IDs).
    EXPECT_EQ(std::vector<int32_t>({1, 0, 1, 50, 2, 0, 1}), init);
    ASSERT_EQ(1u, Manager().GetPlayers().size());
    EXPECT_EQ(0, Manager().GetPlayers()[0].initIndex);
    // With 50 IDs in a batch, 99 is the last ID of batch 1, the second batch given to player 1.
    EXPECT_EQ(1, Manager().GetViewIDAllocator().FindOwner(NetworkViewID::Allocated(99)));

    // 101 IDs no longer fit in two batches of 50, so the next player gets three. Batches 0 and 1
    // are taken, which leaves 2, 3 and 4.
    Manager().SetMinimumViewIDsPerPlayer(101);
    Join(second);
    init = ReadInit(*second.Messages(NetworkManager::kClientInit)[0]);
    EXPECT_EQ(std::vector<int32_t>({1, 0, 2, 50, 3, 2, 3, 4}), init);
    EXPECT_EQ(1, Manager().GetPlayers()[1].initIndex);

    // The first leaves; the next client gets its init index back.
    first.peer->Shutdown(100);
    // The step list is empty because the first client's peer is shut down and its inbox must not
    // be drained any more.
    ASSERT_TRUE(PumpUntil([&] { Step({}); }, [&] { return Manager().GetPlayers().size() == 1; }));
    BareClient third;
    Join(third);
    // The player ID goes on to 3 although player 1 has left. Only the init index 0 is used again.
    EXPECT_EQ(3, ReadInit(*third.Messages(NetworkManager::kClientInit)[0])[2]);
    EXPECT_EQ(0, Manager().FindPlayer(3)->initIndex);
}

TEST_F(NetworkManagerTest, StateGoesOutAtTheSendRateAsInitialThenDeltas)
{
    StartServer();
    NetworkView& view = MakeView("scene", NetworkViewID::Scene(1, 0));
    TransformOf(view).SetLocalPosition(Vector3f(1.0f, 2.0f, 3.0f));

    // No player: nothing is sent and the last send time does not move.
    s_Now = 10.0;
    Manager().NetworkUpdate();
    BareClient client;
    Join(client);
    // The clock stands still while pumping. Had the update without players counted as a send at
    // 10.0, the next one would be due only at about 10.067 and this wait would run into its limit.
    s_Now = 10.01;
    Step({&client});
    ASSERT_TRUE(PumpUntil([&] { Step({&client}); }, [&] { return !client.Messages(NetworkManager::kInitialState).empty(); }));

    // Within 1/15 s nothing more; after it, an unchanged reliable view sends nothing.
    s_Now = 10.05;
    Step({&client});
    // 10.09 is past 10.01 + 1/15 (about 10.077), so a send is due, but the view has not changed.
    // That round still starts a new interval: the move made next is held back at 10.12 and goes
    // out once about 10.157 has passed, here at 10.2.
    s_Now = 10.09;
    Step({&client});
    TransformOf(view).SetLocalPosition(Vector3f(1.0f, 5.0f, 3.0f));
    s_Now = 10.12;
    Step({&client});
    EXPECT_TRUE(client.Messages(NetworkManager::kStateUpdate).empty());
    s_Now = 10.2;
    ASSERT_TRUE(PumpUntil([&] { Step({&client}); }, [&] { return !client.Messages(NetworkManager::kStateUpdate).empty(); }));
    // The initial state is not repeated for a player who already has it, and the move makes
    // exactly one update.
    EXPECT_EQ(1u, client.Messages(NetworkManager::kInitialState).size());
    EXPECT_EQ(1u, client.Messages(NetworkManager::kStateUpdate).size());

    // The delta carries only y: header (10 bytes), a 16-bit view ID, then
    // ten flag bits with one 32-bit value.
    const netkit::Packet& update = *client.Messages(NetworkManager::kStateUpdate)[0];
    // The header is the timestamp number, eight bytes of time and the message number. The ten
    // flags stand for three position, four rotation and three scale values. 42 bits round up to 6
    // bytes, so the message has 18.
    EXPECT_EQ(10u + 2 + (10 + 32 + 7) / 8, update.data.size());
}

// Each refused state carries a position of its own, so a wrongly accepted one would show in the
// transform it reached.
TEST_F(NetworkManagerTest, AServerTakesStateOnlyFromTheViewsOwner)
{
    StartServer();
    BareClient owner, other;
    Join(owner);
    Join(other);
    NetworkView& scene = MakeView("scene", NetworkViewID::Scene(1, 0), NetworkView::kSyncUnreliable);
    // Batch 0 is the first player's.
    NetworkView& owned = MakeView("owned", NetworkViewID::Allocated(7), NetworkView::kSyncUnreliable);
    ASSERT_EQ(owner.inbox.Find(netkit::kConnectionAccepted) != nullptr, true);
    // The view finds its owner through the ID: 7 lies in batch 0, which went to player 1, the
    // first to join.
    EXPECT_EQ(Manager().FindPlayer(1)->address, owned.GetOwnerAddress());

    LogCapture log;
    const Quaternionf identity(0.0f, 0.0f, 0.0f, 1.0f);
    // Another player's view, a scene view, and the owner's honest state.
    ASSERT_TRUE(other.Send(TransformState(127, owned.GetViewID(), Vector3f(9, 9, 9), identity, false)));
    ASSERT_TRUE(owner.Send(TransformState(127, scene.GetViewID(), Vector3f(8, 8, 8), identity, false)));
    ASSERT_TRUE(owner.Send(TransformState(127, owned.GetViewID(), Vector3f(4, 5, 6), identity, false)));
    // The owner's two messages arrive in the order they were sent. Once (4, 5, 6) shows, its
    // attempt on the scene view has been dealt with too, and the check on the scene's position
    // means something.
    ASSERT_TRUE(PumpUntil([&] { Step({&owner, &other}); },
                          [&] { return TransformOf(owned).GetLocalPosition() == Vector3f(4, 5, 6); }));
    EXPECT_EQ(Vector3f(0, 0, 0), TransformOf(scene).GetLocalPosition());
    // One line for each refused state: the other client's on the owned view and the owner's on the
    // scene view.
    EXPECT_EQ(2, log.Count("which does not own it"));

    // The server relays the owner's view to the other client only.
    s_Now = 20.0;
    // The clock has jumped far past the send interval, so a round is due at once. Two messages are
    // awaited because there are two views to send.
    ASSERT_TRUE(PumpUntil([&] { Step({&owner, &other}); }, [&] { return other.Messages(128).size() >= 2; }));
    for (const netkit::Packet* packet : owner.Messages(128))
    {
        netkit::BitStream stream(packet->data.data(), packet->data.size());
        // Skips timestamp number, time and message number (1 + 8 + 1 bytes) to reach the view ID.
        stream.IgnoreBytes(10);
        NetworkViewID id;
        ASSERT_TRUE(id.Read(stream));
        EXPECT_NE(owned.GetViewID(), id) << "the owner's own view does not go back to it";
    }
}

// Each case is sent alone and must leave one log line and an unmoved view. The same server then
// has to accept a good state from the honest client.
TEST_F(NetworkManagerTest, HostileMessagesAreDroppedWithALineAndTheHonestClientIsServed)
{
    StartServer();
    NetworkView& owned = MakeView("owned", NetworkViewID::Allocated(7), NetworkView::kSyncUnreliable);
    BareClient honest, hostile;
    Join(honest);
    // Connected but without asking for initialisation, so the server has a connection here and no
    // player.
    Join(hostile, false);
    owned.SetViewID(owned.GetViewID()); // the owner is known now
    // No case carries the position (1, 1, 1), so a state that was applied by mistake would be
    // seen.
    TransformOf(owned).SetLocalPosition(Vector3f(1, 1, 1));

    const Quaternionf identity(0.0f, 0.0f, 0.0f, 1.0f);
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Case
    {
        const char* name;
        BareClient* from;
        std::vector<uint8_t> bytes;
        const char* line;
    };
    // The order of the joins matters to the cases: "131 twice" counts on the honest client's
    // request in Join, and "state before joining" on the other never having made one.
    const Case cases[] = {
        // NAT results are the kit's own events: a remote system cannot pose as them.
        {"69 posing as the facilitator", &hostile, {69, 0, 0, 0, 0, 0, 0, 0, 5}, "kit event number from a remote"},
        {"74 posing as a punch-through", &hostile, {74, 1}, "kit event number from a remote"},
        {"state before joining", &hostile, TransformState(127, owned.GetViewID(), Vector3f(9, 9, 9), identity, false),
         "not a player"},
        {"truncated 131", &hostile, {131, 0, 0}, "truncated client initialisation request"},
        {"129 to a server", &honest, BigEndianInts(129, {1, 0, 1, 50, 1, 0}), "was not awaited"},
        {"131 twice", &honest, BigEndianInts(131, {1}), "second client initialisation request"},
        {"truncated view ID", &honest, {27, 0, 0, 0, 0, 0, 0, 0, 1, 127, 0x40}, "without a view ID"},
        {"NaN position", &honest, TransformState(127, owned.GetViewID(), Vector3f(nan, 0, 0), identity, false),
         "unusable values"},
        {"zero rotation", &honest,
         TransformState(127, owned.GetViewID(), Vector3f(2, 2, 2), Quaternionf(0, 0, 0, 0), false), "unusable values"},
        {"cut state", &honest,
         [&] {
             // The scale is written last, so the cut falls there while position and rotation stay
             // whole. The unmoved view shows that the state is dropped as a whole and not applied
             // up to the cut.
             auto bytes = TransformState(127, owned.GetViewID(), Vector3f(2, 2, 2), identity, false);
             bytes.resize(bytes.size() - 3);
             return bytes;
         }(),
         "unusable values"},
        {"unknown message", &honest, {200, 1, 2}, "Unhandled message 200"},
        // A server is not the proxy: a client's proxy messages to it are strangers'.
        {"132 to a server", &honest, {132, 0, 0, 0, 1}, "Unhandled message 132"},
        {"133 to a server", &honest, {133, 127}, "Unhandled message 133"},
        {"134 to a server", &honest, {134, 0, 0, 0, 0, 0, 0, 129}, "Unhandled message 134"},
    };
    for (const Case& c : cases)
    {
        // A new capture for each case, since several cases expect the same text and an earlier
        // line would satisfy the wait at once.
        LogCapture log;
        ASSERT_TRUE(c.from->Send(c.bytes)) << c.name;
        ASSERT_TRUE(PumpUntil([&] { Step({&honest, &hostile}); }, [&] { return log.Contains(c.line); })) << c.name;
        EXPECT_EQ(1, log.Count(c.line)) << c.name;
        EXPECT_EQ(Vector3f(1, 1, 1), TransformOf(owned).GetLocalPosition()) << c.name;
    }
    // The wrong one asked 129 of a server: it remains no player's.
    EXPECT_EQ(1u, Manager().GetPlayers().size());
    // The honest client is still served.
    LogCapture log;
    ASSERT_TRUE(honest.Send(TransformState(127, owned.GetViewID(), Vector3f(3, 3, 3), identity, false)));
    ASSERT_TRUE(PumpUntil([&] { Step({&honest, &hostile}); },
                          [&] { return TransformOf(owned).GetLocalPosition() == Vector3f(3, 3, 3); }));
}

// The roles are swapped: the manager is the client and a bare peer plays its server, so the test
// can write every 129 by hand.
TEST_F(NetworkManagerTest, AClientTakesOnlyAWellFormedInitialisationFromItsServer)
{
    BareClient server(4);
    ASSERT_TRUE(server.peer);
    Manager().SetDebugLevelForTests(1);
    ASSERT_EQ(0, Manager().Connect("127.0.0.1", server.peer->GetOwnAddress().port, ""));
    ASSERT_TRUE(PumpUntil([&] { Step({&server}); }, [&] { return server.inbox.Has(NetworkManager::kRequestClientInit); }));
    // The peer learns the manager's address from its first request. Send needs it from here on.
    server.server = server.inbox.Find(NetworkManager::kRequestClientInit)->sender;
    EXPECT_EQ(std::vector<uint8_t>({131, 0, 0, 0, 1}), server.inbox.Find(131)->data);

    struct Case
    {
        const char* name;
        std::vector<uint8_t> bytes;
    };
    // The values are version, server ID, player ID, batch size, batch count and then the batches.
    // "truncated" announces two batches and carries one. In "batch out of range" the first ID
    // would be 50 times 2^30, far beyond 32 bits.
    const Case hostile[] = {
        {"batch size 0", BigEndianInts(129, {1, 0, 5, 0, 1, 0})},
        {"negative count", BigEndianInts(129, {1, 0, 5, 50, -1})},
        {"huge count", BigEndianInts(129, {1, 0, 5, 50, 1 << 30})},
        {"batch out of range", BigEndianInts(129, {1, 0, 5, 50, 1, 1 << 30})},
        {"truncated", BigEndianInts(129, {1, 0, 5, 50, 2, 0})},
    };
    for (const Case& c : hostile)
    {
        LogCapture log;
        ASSERT_TRUE(server.Send(c.bytes)) << c.name;
        ASSERT_TRUE(PumpUntil([&] { Step({&server}); }, [&] { return log.Contains("Dropped"); })) << c.name;
        // A dropped 129 changes neither the peer type nor the player ID, and it does not end the
        // wait for a good one: the message after the loop is accepted on the same connection.
        EXPECT_EQ(NetworkManager::kDisconnected, Manager().GetPeerType()) << c.name;
        EXPECT_EQ(-1, Manager().GetPlayerID()) << c.name;
    }

    LogCapture log;
    ASSERT_TRUE(server.Send(BigEndianInts(129, {1, 0, 5, 50, 2, 4, 9})));
    ASSERT_TRUE(PumpUntil([&] { Step({&server}); }, [&] { return Manager().GetPeerType() == NetworkManager::kClient; }));
    EXPECT_EQ(5, Manager().GetPlayerID());
    EXPECT_TRUE(log.Contains("Set player ID to 5"));
    // Batch 4 of size 50 starts at 4 * 50 = 200, the first ID given out. Batch 9 covers 450 to
    // 499, so 499 is the last ID this client owns.
    EXPECT_EQ(NetworkViewID::Allocated(200), Manager().AllocateViewID());
    EXPECT_TRUE(Manager().IsViewIDMine(NetworkViewID::Allocated(499)));

    // A second 129 is not awaited any more.
    ASSERT_TRUE(server.Send(BigEndianInts(129, {1, 0, 6, 50, 1, 0})));
    ASSERT_TRUE(PumpUntil([&] { Step({&server}); }, [&] { return log.Contains("was not awaited"); }));
    EXPECT_EQ(5, Manager().GetPlayerID());

    // A client ignores state for the views it owns.
    NetworkView& mine = MakeView("mine", NetworkViewID::Allocated(201), NetworkView::kSyncUnreliable);
    ASSERT_TRUE(server.Send(TransformState(127, mine.GetViewID(), Vector3f(7, 7, 7), Quaternionf(0, 0, 0, 1), false)));
    ASSERT_TRUE(PumpUntil([&] { Step({&server}); }, [&] { return log.Contains("this players owns"); }));
    EXPECT_EQ(Vector3f(0, 0, 0), TransformOf(mine).GetLocalPosition());

    // The server going away is a lost server: the client is disconnected.
    server.peer->Shutdown(100);
    ASSERT_TRUE(PumpUntil([&] { Step({}); }, [&] { return Manager().GetPeerType() == NetworkManager::kDisconnected; }));
    EXPECT_TRUE(Manager().GetPlayers().empty());
}

TEST_F(NetworkManagerTest, WrongPasswordFailsWithoutThePasswordInTheLog)
{
    StartServer();
    Manager().SetIncomingPassword("opensesame-42");
    LogCapture log;
    BareClient client;
    // Connects by hand because Join waits for an accepted connection, which must not come here.
    ASSERT_TRUE(client.peer->Connect("127.0.0.1", Manager().GetOwnAddress().port, "guess-1"));
    ASSERT_TRUE(PumpUntil([&] { Step({&client}); }, [&] { return client.inbox.Has(netkit::kInvalidPassword); }));
    EXPECT_TRUE(Manager().GetPlayers().empty());
    // Looks for the distinctive part of the server's password, so a line with only a piece of it
    // would fail too. The client's guess must not appear either.
    for (const LogCapture::Entry& entry : log.Entries())
    {
        EXPECT_EQ(std::string::npos, entry.message.find("opensesame")) << entry.message;
        EXPECT_EQ(std::string::npos, entry.message.find("guess-1")) << entry.message;
    }
}

bool s_QuitRequested = false;

TEST_F(NetworkManagerTest, OnlyARealQuitDisconnects)
{
    StartServer();
    // A reference into the shared seams, while the next line takes a copy. The copy is put back at
    // the end, or later tests in this process would keep the lambda. The checks between are
    // EXPECTs, which do not leave the test early, so the restore is reached.
    PlayerSeams::Shell& shell = GetPlayerSeams().shell;
    const PlayerSeams::Shell saved = shell;
    shell.isQuitRequested = [] { return s_QuitRequested; };
    s_QuitRequested = false;
    Manager().NetworkOnApplicationQuit();
    EXPECT_EQ(NetworkManager::kServer, Manager().GetPeerType()) << "a cancelled quit leaves the server running";
    EXPECT_TRUE(Manager().GetPeer().IsActive());
    s_QuitRequested = true;
    Manager().NetworkOnApplicationQuit();
    EXPECT_EQ(NetworkManager::kDisconnected, Manager().GetPeerType());
    EXPECT_FALSE(Manager().GetPeer().IsActive());
    shell = saved;
}

// Answers at once, 7 ms after sending.
struct AnsweringSocket : PingSocket
{
    // Time moves only in Receive. A ping that reads the clock before sending and after the answer
    // therefore measures exactly 7, however slow the machine is.
    uint64_t clock = 0;
    bool Open() override { return true; }
    bool SetReceiveTimeout(int) override { return true; }
    bool Connect(const std::string&) override { return true; }
    long Send(const uint8_t*, size_t size) override { return long(size); }
    long Receive(uint8_t*, size_t size) override
    {
        clock += 7;
        return long(size);
    }
    bool Close() override { return true; }
    uint64_t Now() override { return clock; }
};

TEST_F(NetworkManagerTest, QueuedPingsRunOneAtATimeOnTheWorker)
{
    NetworkManager::SetPingSocketFactory([]() -> PingSocket* { return new AnsweringSocket; });
    PingTime* first = new PingTime("10.0.0.1");
    PingTime* second = new PingTime("10.0.0.2");
    Manager().QueuePing(*first);
    Manager().QueuePing(*second);
    Manager().NetworkUpdate();
    // The step is empty on purpose: without another NetworkUpdate the second ping cannot be
    // started, so finding it unfinished does not depend on timing.
    ASSERT_TRUE(PumpUntil([] {}, [&] { return first->GetIsDone(); }));
    EXPECT_EQ(7, first->GetTime());
    EXPECT_FALSE(second->GetIsDone()) << "the second starts with a later update";
    // Now the updates go on, and one of them starts the second ping after the first is done.
    ASSERT_TRUE(PumpUntil([&] { Manager().NetworkUpdate(); }, [&] { return second->GetIsDone(); }));
    EXPECT_EQ(7, second->GetTime());
    first->Release();
    second->Release();
    // The factory is static and would otherwise outlive this test.
    NetworkManager::SetPingSocketFactory(nullptr);
}

} // namespace
