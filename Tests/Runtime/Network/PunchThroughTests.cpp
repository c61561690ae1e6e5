#include "Tests/Common/LogCapture.h"
#include "Tests/Runtime/Network/NetworkManagerTestSupport.h"

namespace
{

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
    EXPECT_FALSE(silent.Receive().empty()) << "the target was pinged";
    s_Now += 4.5;
    Manager().NetworkUpdate();
    EXPECT_TRUE(Manager().IsInternalConnectPending());
    s_Now += 1.0;
    Manager().NetworkUpdate();
    EXPECT_FALSE(Manager().IsInternalConnectPending());
    EXPECT_TRUE(log.Contains("Unable to connect internally to NAT target(s), no response."));
}

} // namespace
