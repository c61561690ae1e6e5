/*
 * Tests two ways for a network manager to reach a peer behind address translation: pinging its
 * internal addresses and joining the first that answers, and punching through with a facilitator's
 * help. In the second the facilitator runs on loopback, linked to the manager and to a bare peer;
 * it introduces the two, and their probes end in success or failure. Peers and facilitator are
 * pumped together until the expected message or log line appears. The ping time-out is reached by
 * moving a shared clock, and the last test hands result packets straight to the manager.
 */
#include "Platform/NetKit/HostTable.h"
#include "Platform/NetKit/NatPunchthrough.h"
#include "Tests/Common/LogCapture.h"
#include "Tests/Runtime/Network/NetworkManagerTestSupport.h"
#include "Tools/NetServices/Facilitator.h"

namespace
{

// The alias gives these tests their own suite name on the same fixture.
typedef NetworkManagerTest InternalConnectTest;

TEST_F(InternalConnectTest, TheFirstPongConnectsToItsSender)
{
    BareClient server(4);
    ASSERT_TRUE(server.peer);
    ASSERT_TRUE(Manager().ConnectInternally({"127.0.0.1"}, server.peer->GetOwnAddress().port, ""));
    EXPECT_TRUE(Manager().IsInternalConnectPending());
    ASSERT_TRUE(PumpUntil([&] { Step({&server}); }, [&] { return server.inbox.Has(netkit::kNewIncomingConnection); }));
    EXPECT_FALSE(Manager().IsInternalConnectPending());
    // The connection goes on as a direct one: the client asks to be initialised.
    ASSERT_TRUE(PumpUntil([&] { Step({&server}); },
                          [&] { return !server.Messages(NetworkManager::kRequestClientInit).empty(); }));
}

TEST_F(InternalConnectTest, WithoutAPongTheAttemptFailsWithMinusFiveAfterFiveSeconds)
{
    nettest::RawSocket silent;
    LogCapture log;
    ASSERT_TRUE(Manager().ConnectInternally({"127.0.0.1"}, silent.port, ""));
    // Reading the ping proves that it was sent, so the later failure comes from silence and not
    // from a ping that never left.
    EXPECT_FALSE(silent.Receive().empty()) << "the target was pinged";
    // The clock is moved by hand: 4.5 s is short of the limit, and one more second makes 5.5, past
    // it.
    s_Now += 4.5;
    Manager().NetworkUpdate();
    EXPECT_TRUE(Manager().IsInternalConnectPending());
    s_Now += 1.0;
    Manager().NetworkUpdate();
    EXPECT_FALSE(Manager().IsInternalConnectPending());
    EXPECT_TRUE(log.Contains("Unable to connect internally to NAT target(s), no response."));
}

// The manager and a bare kit peer both linked to a facilitator on loopback;
// the bare peer answers probes only when its punch-through client is on.
class PunchThroughTest : public NetworkManagerTest
{
protected:
    PunchThroughTest()
        : facilitator(std::unique_ptr<netkit::Peer>(netkit::CreateEnetPeer()), [] { return s_Now; }), other(4),
          otherPunch(*other.peer)
    {
    }

    void SetUp() override
    {
        NetworkManagerTest::SetUp();
        ASSERT_TRUE(facilitator.Start("127.0.0.1", 0));
        facilitatorAddress.host = 0x7F000001;
        facilitatorAddress.port = facilitator.GetPort();
        // The system picks the port at the start, so the manager can be told the address only now.
        Manager().ChangeFacilitator(FromKitAddress(facilitatorAddress));
        Manager().SetDebugLevelForTests(1);
    }

    void TearDown() override
    {
        // The plugin is declared after the peer and so destroyed before it; it must be detached
        // first, or the peer could be left with a dangling pointer.
        other.peer->DetachPlugin(&otherPunch);
        NetworkManagerTest::TearDown();
    }

    void Pump() { Step({&other}), facilitator.Update(); }

    // The bare peer joins the facilitator, answering probes or not.
    void LinkOther(bool answersProbes)
    {
        if (answersProbes)
        {
            other.peer->AttachPlugin(&otherPunch);
            otherPunch.SetFacilitator(facilitatorAddress);
        }
        ASSERT_TRUE(other.peer->Connect("127.0.0.1", facilitatorAddress.port, ""));
        ASSERT_TRUE(PumpUntil([&] { Pump(); }, [&] { return other.inbox.Has(netkit::kConnectionAccepted); }));
    }

    // The identifier comes from the peer's address, so a test can name its target without asking
    // the facilitator.
    uint64_t OtherId() const { return netkit::HostPeerId(other.peer->GetOwnAddress()); }

    netservices::Facilitator facilitator;
    netkit::SystemAddress facilitatorAddress;
    BareClient other;
    // Declared after the peer it refers to, because members are built in order of declaration.
    netkit::NatPunchthroughClient otherPunch;
};

TEST_F(PunchThroughTest, AClientPunchesThroughToItsTargetAndJoinsIt)
{
    LinkOther(true);
    LogCapture log;
    ASSERT_TRUE(Manager().ConnectThroughNat(OtherId(), ""));
    EXPECT_TRUE(Manager().GetUseNat());
    // The target hears the probes (74, not initiated) and the client connects and asks to play.
    ASSERT_TRUE(PumpUntil([&] { Pump(); },
                          [&] { return !other.Messages(NetworkManager::kRequestClientInit).empty(); }));
    const netkit::Packet* success = other.inbox.Find(netkit::kPunchthroughSucceeded);
    ASSERT_NE(nullptr, success);
    // The second byte is 0 on the side that was the target and 1 on the side that asked, as the
    // next test shows.
    EXPECT_EQ(std::vector<uint8_t>({74, 0}), success->data);
    EXPECT_TRUE(log.Contains("Connected to facilitator at"));
    EXPECT_TRUE(log.Contains("Doing NAT punch through to " + std::to_string(OtherId())));
    EXPECT_TRUE(log.Contains("Successfully performed NAT punchthrough to"));
    EXPECT_EQ(FromKitAddress(other.peer->GetOwnAddress()), Manager().GetServerAddress());
}

TEST_F(PunchThroughTest, AServerIsIntroducedAndAcceptsThePunchThrough)
{
    LinkOther(true);
    StartServer();
    LogCapture log;
    ASSERT_TRUE(Manager().ConnectToFacilitator());
    // The facilitator can introduce the two only when both are linked, so the request below must
    // wait for the count of 2.
    ASSERT_TRUE(PumpUntil([&] { Pump(); }, [&] { return facilitator.GetConnectedCount() == 2; }));
    ASSERT_TRUE(otherPunch.Connect(netkit::HostPeerId(ToKitAddress(Manager().GetOwnAddress()))));
    ASSERT_TRUE(PumpUntil([&] { Pump(); }, [&] { return log.Contains("Successfully accepted NAT punchthrough"); }));
    // Each side reports its own success, and neither is sure to be first, so the two are waited
    // for separately.
    ASSERT_TRUE(PumpUntil([&] { Pump(); }, [&] { return other.inbox.Has(netkit::kPunchthroughSucceeded); }));
    EXPECT_EQ(std::vector<uint8_t>({74, 1}), other.inbox.Find(netkit::kPunchthroughSucceeded)->data);
}

TEST_F(PunchThroughTest, AServerReconnectsWhenItsFacilitatorDropsIt)
{
    StartServer();
    // A bare kit peer plays the facilitator.
    BareClient bareFacilitator(4);
    netkit::SystemAddress address = bareFacilitator.peer->GetOwnAddress();
    Manager().ChangeFacilitator(FromKitAddress(address));
    ASSERT_TRUE(Manager().ConnectToFacilitator());
    // Both ends see the link before it is dropped.
    ASSERT_TRUE(PumpUntil([&] { Step({&bareFacilitator}); }, [&] {
        return bareFacilitator.inbox.Has(netkit::kNewIncomingConnection) && Manager().GetPeer().IsConnected(address);
    }));
    LogCapture log;
    // Copied, because Find points into the inbox that the next line clears.
    const netkit::SystemAddress server = bareFacilitator.inbox.Find(netkit::kNewIncomingConnection)->sender;
    // Without this the old connection notice would satisfy the wait below before any reconnection.
    bareFacilitator.inbox.packets.clear();
    bareFacilitator.peer->CloseConnection(server, true);
    ASSERT_TRUE(PumpUntil([&] { Step({&bareFacilitator}); },
                          [&] { return bareFacilitator.inbox.Has(netkit::kNewIncomingConnection); }));
    EXPECT_TRUE(log.Contains("Connection lost to NAT facilitator, reconnecting."));
    EXPECT_TRUE(Manager().GetPlayers().empty()) << "the facilitator is no player";
}

TEST_F(PunchThroughTest, UnansweredProbesFailTheInitiatorAndAnUnknownTargetGets69)
{
    // The bare peer never answers: the client's round of probes runs out.
    LinkOther(false);
    LogCapture log;
    ASSERT_TRUE(Manager().ConnectThroughNat(OtherId(), ""));
    ASSERT_TRUE(PumpUntil([&] { Pump(); }, [&] { return log.Contains("Initiating NAT punchthrough attempt to target"); }));
    EXPECT_TRUE(log.Contains(std::to_string(OtherId()) + " failed"));
    // Still the default address: a failed punch-through must not leave a server to join.
    EXPECT_EQ(NetworkAddress(), Manager().GetServerAddress());

    // A target the facilitator does not know.
    ASSERT_TRUE(Manager().ConnectThroughNat(OtherId() + 1, ""));
    ASSERT_TRUE(PumpUntil([&] { Pump(); }, [&] { return log.Contains("not connected to NAT facilitator"); }));
    EXPECT_TRUE(log.Contains("NAT target " + std::to_string(OtherId() + 1)));
}

TEST_F(PunchThroughTest, ATargetWhoseInitiatorIsSilentReportsTheFailedAttempt)
{
    LinkOther(false);
    StartServer();
    LogCapture log;
    ASSERT_TRUE(Manager().ConnectToFacilitator());
    ASSERT_TRUE(PumpUntil([&] { Pump(); }, [&] { return facilitator.GetConnectedCount() == 2; }));
    // The bare peer asks by hand; it has no client to probe back.
    const std::vector<uint8_t> request =
        netkit::EncodePunchthroughRequest(netkit::HostPeerId(ToKitAddress(Manager().GetOwnAddress())));
    // LinkOther connects without setting this address, and Send needs it.
    other.server = facilitatorAddress;
    ASSERT_TRUE(other.Send(request));
    ASSERT_TRUE(PumpUntil([&] { Pump(); }, [&] { return log.Contains("Receiving NAT punchthrough attempt from target"); }));
}

TEST_F(PunchThroughTest, ResultsOfTheWrongSizeOrSenderAreDropped)
{
    netkit::SystemAddress stranger;
    stranger.host = 0x7F000001;
    stranger.port = 9;
    struct Case
    {
        const char* name;
        netkit::SystemAddress sender;
        std::vector<uint8_t> bytes;
        const char* line;
    };
    // Well formed, so the first row is refused for its sender alone.
    const std::vector<uint8_t> notConnected = netkit::EncodeNatTargetReply(netkit::kNatTargetNotConnected, 5);
    // A 69 or 71 is one byte and an eight-byte identifier: the short row has four bytes in all and
    // the long one ten. A 74 carries one more byte, 0 or 1.
    const Case cases[] = {
        {"a 69 from a stranger", stranger, notConnected, "not our facilitator's"},
        {"a short 69", facilitatorAddress, {69, 0, 0, 0}, "not our facilitator's"},
        {"a long 71", facilitatorAddress, {71, 0, 0, 0, 0, 0, 0, 0, 5, 1}, "not our facilitator's"},
        {"a short 74", stranger, {74}, "of the wrong size"},
        {"a 74 with a bad flag", stranger, {74, 2}, "of the wrong size"},
        {"a long 73", stranger, {73, 0x80, 0}, "of the wrong size"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // A fresh capture for each row, since several rows expect the same line.
        LogCapture log;
        netkit::Packet packet;
        packet.sender = c.sender;
        packet.data = c.bytes;
        // Handed over directly, so the sender can be any address without a real peer behind it.
        Manager().ProcessPacket(packet);
        EXPECT_TRUE(log.Contains(c.line));
        EXPECT_EQ(NetworkAddress(), Manager().GetServerAddress());
    }
}

} // namespace
