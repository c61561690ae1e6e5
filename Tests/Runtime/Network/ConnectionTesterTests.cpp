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
        m_TestServer.reset(new netservices::ConnectionTesterServer(netkit::CreateEnetPeer(), [] { return s_Now; }));
        ASSERT_TRUE(m_TestServer->Start("127.0.0.1", 0));
    }
    void StepAll(std::initializer_list<BareClient*> others = {})
    {
        Manager().NetworkUpdate();
        if (m_TestServer)
            m_TestServer->Update();
        for (BareClient* other : others)
            other->inbox.Drain();
    }
    bool AwaitStatus(int status, std::initializer_list<BareClient*> others = {})
    {
        return PumpUntil([&] { StepAll(others); }, [&] { return Manager().GetConnectionTestStatus() == status; }, 10.0);
    }

    std::unique_ptr<netservices::ConnectionTesterServer> m_TestServer;
};

TEST_F(ConnectionTesterTest, ARunningServerIsReachedFromOutsideAndItsNatKeepsThePort)
{
    StartServer();
    StartTestServer();
    ASSERT_TRUE(Manager().StartConnectionTest("127.0.0.1", m_TestServer->GetPort(), false));
    EXPECT_EQ(-1, Manager().GetConnectionTestStatus());
    ASSERT_TRUE(AwaitStatus(ConnectionTester::kStatusPublicAddressReachable));
    // The test server's link is no player, and its going is no event.
    for (int i = 0; i < 20; ++i)
        StepAll();
    EXPECT_TRUE(Manager().GetPlayers().empty());
    EXPECT_EQ(ConnectionTester::kStatusPublicAddressReachable, Manager().GetConnectionTestStatus());

    ASSERT_TRUE(Manager().StartConnectionTest("127.0.0.1", m_TestServer->GetPort(), true));
    ASSERT_TRUE(AwaitStatus(7)); // type 1: the port is kept
}

TEST_F(ConnectionTesterTest, APeerThatTakesNoConnectionGetsTheAnswerWithoutOne)
{
    StartTestServer();
    // A bound client peer: it accepts no incoming links.
    nettest::RawSocket silent;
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
    for (const Case& c : {Case{1, 7}, Case{2, 8}, Case{3, 5}, Case{4, 6}, Case{0, -2}})
    {
        SCOPED_TRACE(int(c.type));
        // A bare kit peer plays the test server.
        BareClient server(2);
        netkit::NatTypeDetectionServer detection;
        server.peer->AttachPlugin(&detection);
        LogCapture log;
        ASSERT_TRUE(Manager().StartConnectionTest("127.0.0.1", server.peer->GetOwnAddress().port, true));
        ASSERT_TRUE(PumpUntil([&] { StepAll({&server}); }, [&] { return server.inbox.Has(netkit::kNatTypeRequest); }));
        server.server = server.inbox.Find(netkit::kNatTypeRequest)->sender;
        ASSERT_TRUE(server.Send({netkit::kNatTypeResult, c.type}));
        ASSERT_TRUE(AwaitStatus(c.status, {&server}));
        EXPECT_EQ(c.status == -2, log.Contains("Connection Tester returned invalid NAT type."));
        server.peer->DetachPlugin(&detection);
    }

    // A test server that never answers: -2 after 10 s, and it stays.
    nettest::RawSocket silent;
    LogCapture log;
    ASSERT_TRUE(Manager().StartConnectionTest("127.0.0.1", silent.port, false));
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

} // namespace
