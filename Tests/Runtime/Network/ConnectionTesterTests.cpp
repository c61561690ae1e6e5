/*
 * Runs the manager's connection test against a real test server, a bare kit peer or a socket that
 * does not answer, with everything on loopback. A test starts a server, starts the connection
 * test, then steps the manager, the test server and the bare clients in turn on one thread until
 * the awaited status or message shows up. The test server and the manager's timeout follow the
 * fixture's clock s_Now, so waits are passed by adding to it. The last test turns the roles round:
 * a hand-driven peer claims a port and echoes or withholds the probe, and the server's verdict is
 * checked.
 */
#include "Platform/NetKit/NatTypeDetection.h"
#include "Runtime/Network/ConnectionTester.h"
#include "Tests/Common/LogCapture.h"
#include "Tests/Runtime/Network/NetworkManagerTestSupport.h"
#include "Tools/NetServices/ConnectionTesterServer.h"

namespace
{

class ConnectionTesterTest : public NetworkManagerTest
{
protected:
    void StartTestServer()
    {
        // Port 0 in the Start call lets the system choose, so tests read the port back with
        // GetPort. The server gets no second peer here; the probe test builds its own server with
        // one.
        m_TestServer.reset(new netservices::ConnectionTesterServer(netkit::CreateEnetPeer(), [] { return s_Now; }));
        ASSERT_TRUE(m_TestServer->Start("127.0.0.1", 0));
    }
    void StepAll(std::initializer_list<BareClient*> others = {})
    {
        Manager().NetworkUpdate();
        // Tests in which a bare peer or a raw socket plays the server leave m_TestServer null.
        if (m_TestServer)
            m_TestServer->Update();
        for (BareClient* other : others)
            other->inbox.Drain();
    }
    bool AwaitStatus(int status, std::initializer_list<BareClient*> others = {})
    {
        // Waits for exactly this status. A test that settles on another one fails by running out
        // the limit.
        return PumpUntil([&] { StepAll(others); }, [&] { return Manager().GetConnectionTestStatus() == status; }, 10.0);
    }

    std::unique_ptr<netservices::ConnectionTesterServer> m_TestServer;
};

TEST_F(ConnectionTesterTest, ARunningServerIsReachedFromOutsideAndItsNatKeepsThePort)
{
    StartServer();
    StartTestServer();
    ASSERT_TRUE(Manager().StartConnectionTest("127.0.0.1", m_TestServer->GetPort(), false));
    // Nothing has been pumped since the start, so the status still reads -1, undecided.
    EXPECT_EQ(-1, Manager().GetConnectionTestStatus());
    ASSERT_TRUE(AwaitStatus(ConnectionTester::kStatusPublicAddressReachable));
    // The test server's link is no player, and its going is no event.
    for (int i = 0; i < 20; ++i)
        StepAll();
    EXPECT_TRUE(Manager().GetPlayers().empty());
    EXPECT_EQ(ConnectionTester::kStatusPublicAddressReachable, Manager().GetConnectionTestStatus());

    // The last argument picks the question: false asks whether the port can be reached, true asks
    // for the NAT type. A new test may start once the earlier one has its result.
    ASSERT_TRUE(Manager().StartConnectionTest("127.0.0.1", m_TestServer->GetPort(), true));
    ASSERT_TRUE(AwaitStatus(7)); // type 1: the port is kept
}

TEST_F(ConnectionTesterTest, APeerThatTakesNoConnectionGetsTheAnswerWithoutOne)
{
    StartTestServer();
    // A bound client peer: it accepts no incoming links.
    nettest::RawSocket silent;
    // The raw socket does not reply, so the manager holds a bound peer that is still trying to
    // connect as a client.
    ASSERT_TRUE(Manager().ConnectInternally({"127.0.0.1"}, silent.port, ""));
    ASSERT_TRUE(Manager().StartConnectionTest("127.0.0.1", m_TestServer->GetPort(), false));
    ASSERT_TRUE(AwaitStatus(ConnectionTester::kStatusAnsweredWithoutConnecting));
}

TEST_F(ConnectionTesterTest, NatTypesMapToStatusesAndSilenceTimesOut)
{
    struct Case
    {
        uint8_t type;
        int status;
    };
    // Types 1 and 2 give 7 and 8, while 3 and 4 give 5 and 6, so the status is no plain offset
    // from the type. Type 0 lies outside 1 to 4 and stands for a bad answer.
    for (const Case& c : {Case{1, 7}, Case{2, 8}, Case{3, 5}, Case{4, 6}, Case{0, -2}})
    {
        SCOPED_TRACE(int(c.type));
        // A bare kit peer plays the test server.
        BareClient server(2);
        netkit::NatTypeDetectionServer detection;
        server.peer->AttachPlugin(&detection);
        // A new capture each round, so a line from one case cannot satisfy the next.
        LogCapture log;
        ASSERT_TRUE(Manager().StartConnectionTest("127.0.0.1", server.peer->GetOwnAddress().port, true));
        ASSERT_TRUE(PumpUntil([&] { StepAll({&server}); }, [&] { return server.inbox.Has(netkit::kNatTypeRequest); }));
        // Send goes to the address in the field server. Here the bare peer is the server itself,
        // so the field takes the manager's address from the request.
        server.server = server.inbox.Find(netkit::kNatTypeRequest)->sender;
        ASSERT_TRUE(server.Send({netkit::kNatTypeResult, c.type}));
        ASSERT_TRUE(AwaitStatus(c.status, {&server}));
        // Checks both ways: the line must appear for type 0 and must be absent for types 1 to 4.
        EXPECT_EQ(c.status == -2, log.Contains("Connection Tester returned invalid NAT type."));
        // detection is declared after server and so is destroyed first. Detaching it here keeps
        // the peer from holding a pointer to a dead plugin.
        server.peer->DetachPlugin(&detection);
    }

    // A test server that never answers: -2 after 10 s, and it stays.
    nettest::RawSocket silent;
    LogCapture log;
    ASSERT_TRUE(Manager().StartConnectionTest("127.0.0.1", silent.port, false));
    // 9 s is still inside the limit of 10; the next 2 make 11 and end the test.
    s_Now += 9.0;
    StepAll();
    EXPECT_EQ(-1, Manager().GetConnectionTestStatus());
    s_Now += 2.0;
    StepAll();
    EXPECT_EQ(-2, Manager().GetConnectionTestStatus());
    EXPECT_TRUE(log.Contains("Timeout during connection test"));
    s_Now += 5.0;
    StepAll();
    EXPECT_EQ(-2, Manager().GetConnectionTestStatus());
}

// A bare kit peer asking the test server for its NAT type by hand: it
// names the bound port it likes, and echoes the probe only when told to.
struct NatTypeAsker : netkit::PeerPlugin
{
    // The client is a member, so it exists before the constructor body attaches the plugin and is
    // still alive when the destructor body detaches it.
    BareClient client;
    // The nonce from the probe, which the echo must carry back.
    netkit::NatProbeNonce heard{};
    bool heardProbe = false;

    NatTypeAsker() { client.peer->AttachPlugin(this); }
    ~NatTypeAsker() override { client.peer->DetachPlugin(this); }
    bool Admits(const netkit::SystemAddress&, const uint8_t*, size_t) override { return true; }
    bool OnDatagram(const netkit::SystemAddress&, const uint8_t* data, size_t size) override
    {
        // The result also tells the peer whether this datagram was a probe; other traffic gives
        // false.
        heardProbe = netkit::DecodeNatProbe(data, size, heard);
        return heardProbe;
    }
};

TEST_F(ConnectionTesterTest, TheProbeFromASecondPortTellsFilteringNatsApart)
{
    netservices::ConnectionTesterLimits limits;
    // Must stay below the 2.5 s by which the filtered cases move the clock.
    limits.probeWaitSeconds = 2.0;
    m_TestServer.reset(new netservices::ConnectionTesterServer(netkit::CreateEnetPeer(), [] { return s_Now; }, limits,
                                                               netkit::CreateEnetPeer()));
    ASSERT_TRUE(m_TestServer->Start("127.0.0.1", 0));

    // The engine's tester hears the probe on loopback: no NAT, type 1.
    ASSERT_TRUE(Manager().StartConnectionTest("127.0.0.1", m_TestServer->GetPort(), true));
    // Status 7 needs both halves of type 1: the port was kept and the probe from the second port
    // was heard.
    ASSERT_TRUE(AwaitStatus(7));

    struct Case
    {
        const char* name;
        bool portKept;
        bool echoes;
        uint8_t type;
    };
    // The type is 1 for a kept port or 3 for a translated one, plus 1 if no echo comes back.
    // Translated and filtered gives 3 + 1 = 4.
    const Case cases[] = {
        {"port kept, probe heard", true, true, 1},
        {"port kept, probe filtered", true, false, 2},
        {"port translated, probe heard", false, true, 3},
        {"port translated, probe filtered", false, false, 4},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        NatTypeAsker asker;
        BareClient& client = asker.client;
        ASSERT_TRUE(client.peer->Connect("127.0.0.1", m_TestServer->GetPort(), ""));
        ASSERT_TRUE(PumpUntil([&] { StepAll({&client}); }, [&] { return client.inbox.Has(netkit::kConnectionAccepted); }));
        client.server = client.inbox.Find(netkit::kConnectionAccepted)->sender;
        const uint16_t bound = client.peer->GetOwnAddress().port;
        // Loopback does not translate ports, so translation is faked by the claim: bound to 40000,
        // the client names 40001, and the server sees a port that differs from it.
        ASSERT_TRUE(client.Send(netkit::EncodeNatTypeRequest(c.portKept ? bound : uint16_t(bound + 1))));
        // The filtered cases wait for the probe too. If the clock jumped before the server had
        // sent it, the 2.5 s would pass before its wait had begun.
        ASSERT_TRUE(PumpUntil([&] { StepAll({&client}); }, [&] { return asker.heardProbe; }));
        if (c.echoes)
            ASSERT_TRUE(client.Send(netkit::EncodeNatProbeEcho(asker.heard)));
        else
            s_Now += 2.5; // the server's wait runs out
        ASSERT_TRUE(PumpUntil([&] { StepAll({&client}); }, [&] { return client.inbox.Has(netkit::kNatTypeResult); }));
        // Byte 0 is the message number, byte 1 the type.
        EXPECT_EQ(c.type, client.inbox.Find(netkit::kNatTypeResult)->data[1]);
    }

    // An echo of no probe is refused with its line.
    NatTypeAsker stranger;
    ASSERT_TRUE(stranger.client.peer->Connect("127.0.0.1", m_TestServer->GetPort(), ""));
    ASSERT_TRUE(PumpUntil([&] { StepAll({&stranger.client}); },
                          [&] { return stranger.client.inbox.Has(netkit::kConnectionAccepted); }));
    stranger.client.server = stranger.client.inbox.Find(netkit::kConnectionAccepted)->sender;
    LogCapture log;
    // This client has connected but asked for no NAT type, so the server has no probe open for it.
    ASSERT_TRUE(stranger.client.Send(netkit::EncodeNatProbeEcho(netkit::NatProbeNonce{})));
    ASSERT_TRUE(PumpUntil([&] { StepAll({&stranger.client}); }, [&] { return log.Contains("an echo of no probe"); }));
}

} // namespace
