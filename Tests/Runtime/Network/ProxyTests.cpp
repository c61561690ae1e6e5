/*
 * Puts a network manager behind a proxy, as the game's server and as a client, and checks the
 * messages that pass each way. In the first fixture a bare peer plays the proxy, so a test can
 * hand the manager any bytes, malformed ones included. In the second the project's proxy server
 * runs between the manager and a bare peer that plays the other end of the game. Joining the proxy
 * comes first, and each exchange is pumped until its result shows. A relayed message travels
 * behind one byte and a six-byte address block, so it starts at byte 7.
 */
#include "Platform/NetKit/Handshake.h"
#include "Tests/Common/LogCapture.h"
#include "Tests/Runtime/Network/NetworkManagerTestSupport.h"
#include "Tools/NetServices/ProxyServer.h"

namespace
{

class ProxyTest : public NetworkManagerTest
{
protected:
    // A bare kit peer plays the proxy; the server joins it.
    void JoinProxy(BareClient& proxy)
    {
        ASSERT_TRUE(proxy.peer);
        proxy.peer->SetIncomingPassword("proxy secret");
        ASSERT_TRUE(Manager().SetProxy("127.0.0.1", proxy.peer->GetOwnAddress().port, "proxy secret"));
        Manager().SetUseProxy(true);
        ASSERT_TRUE(Manager().ConnectToProxy());
        ASSERT_TRUE(PumpUntil([&] { Step({&proxy}); },
                              [&] { return !proxy.Messages(NetworkManager::kProxyServerInit).empty(); }));
        // The address under which the proxy sees the server is known only once its message
        // arrives, and the tests' later sends need it.
        proxy.server = proxy.Messages(NetworkManager::kProxyServerInit)[0]->sender;
        EXPECT_EQ(BigEndianInts(136, {1}), proxy.Messages(NetworkManager::kProxyServerInit)[0]->data);
    }

    // 135, the first sender's address block, then the relayed message.
    static std::vector<uint8_t> Relayed(uint16_t firstSenderPort, const std::vector<uint8_t>& message)
    {
        netkit::BitStream stream;
        stream.WriteBits(NetworkManager::kProxyRelayed, 8);
        netkit::SystemAddress firstSender;
        firstSender.host = 0x0A000001;
        firstSender.port = firstSenderPort;
        WriteSystemAddress(stream, firstSender);
        stream.WriteBytes(message.data(), message.size());
        return std::vector<uint8_t>(stream.GetData(), stream.GetData() + stream.GetNumberOfBytesUsed());
    }

    static std::vector<uint8_t> RelayedInit(const std::string& password)
    {
        std::vector<uint8_t> init = BigEndianInts(NetworkManager::kRequestClientInit, {1, int32_t(password.size())});
        init.insert(init.end(), password.begin(), password.end());
        return init;
    }

    void Settle(std::initializer_list<BareClient*> clients)
    {
        for (int i = 0; i < 30; ++i)
            Step(clients);
    }
};

TEST_F(ProxyTest, TheProxysReplySetsTheRelayPortOnlyWhenItNamesOne)
{
    StartServer();
    Manager().SetDebugLevelForTests(2);
    for (uint16_t port : {uint16_t(0), uint16_t(4000)})
    {
        SCOPED_TRACE(port);
        BareClient proxy(2);
        JoinProxy(proxy);
        // The capture starts after the join, so only lines logged from the replies onwards can
        // satisfy the waits.
        LogCapture log;
        std::vector<uint8_t> reply = BigEndianInts(136, {7});
        // The port is sent high byte first: 4000 is 0x0FA0, so the bytes are 0F and A0.
        reply.push_back(uint8_t(port >> 8));
        reply.push_back(uint8_t(port));
        ASSERT_TRUE(proxy.Send(reply));
        const char* line = port == 0 ? "No available ports reported" : "Using port 4000";
        ASSERT_TRUE(PumpUntil([&] { Step({&proxy}); }, [&] { return log.Contains(line); }));
        EXPECT_EQ(port == 0 ? 0 : 4000, Manager().GetRelayPort());
        // Unasked, it is dropped.
        ASSERT_TRUE(proxy.Send(reply));
        ASSERT_TRUE(PumpUntil([&] { Step({&proxy}); }, [&] { return log.Contains("not the proxy we asked"); }));
    }
}

TEST_F(ProxyTest, AProxiedClientJoinsWithThePasswordAndIsServedThroughTheProxy)
{
    StartServer();
    BareClient proxy(2), direct;
    JoinProxy(proxy);
    Join(direct);
    ASSERT_EQ(1u, Manager().GetPlayers().size());
    // Set only now so that the direct client could join without a password.
    Manager().SetIncomingPassword("game secret");
    // A copy, because the player list changes before the last check uses it.
    const NetworkAddress directAddress = Manager().GetPlayers()[0].address;
    LogCapture log;

    ASSERT_TRUE(proxy.Send(Relayed(5000, RelayedInit("wrong"))));
    ASSERT_TRUE(PumpUntil([&] { Step({&proxy, &direct}); }, [&] { return log.Contains("wrong password"); }));
    EXPECT_FALSE(log.Contains("game secret")) << "the password never reaches the log";
    EXPECT_EQ(1u, Manager().GetPlayers().size());

    ASSERT_TRUE(proxy.Send(Relayed(5000, RelayedInit("game secret"))));
    ASSERT_TRUE(PumpUntil([&] { Step({&proxy, &direct}); }, [&] { return Manager().GetPlayers().size() == 2; }));
    // This refers into the player list, so it may be read only while both players are still there;
    // its last use is to build the final relay.
    const PlayerRecord& proxied = Manager().GetPlayers()[1];
    EXPECT_TRUE(proxied.proxied);
    // Its 129 goes to the proxy behind 134 and the player's address block.
    ASSERT_TRUE(PumpUntil([&] { Step({&proxy, &direct}); },
                          [&] { return !proxy.Messages(NetworkManager::kProxyRelay).empty(); }));
    const std::vector<uint8_t>& relay = proxy.Messages(NetworkManager::kProxyRelay)[0]->data;
    // Bytes 1 to 6 are the player's address block and byte 7 is the inner message's identifier, so
    // the size must be checked before either is read.
    ASSERT_GT(relay.size(), 8u);
    netkit::BitStream block(relay.data() + 1, 6);
    netkit::SystemAddress to;
    ASSERT_TRUE(ReadSystemAddress(block, to));
    EXPECT_EQ(ToKitAddress(proxied.address), to);
    EXPECT_EQ(NetworkManager::kClientInit, relay[7]);

    // Hostile relays, each dropped with its line and nothing changed.
    std::vector<uint8_t> disconnectDirect = Relayed(0, {netkit::kDisconnectionNotification});
    netkit::BitStream directBlock;
    WriteSystemAddress(directBlock, ToKitAddress(directAddress));
    // Relayed writes its own fixed host, so the direct player's real address is copied over bytes
    // 1 to 6. The message is then well formed and only the sender it claims is wrong.
    std::copy(directBlock.GetData(), directBlock.GetData() + 6, disconnectDirect.begin() + 1);
    struct Case
    {
        const char* name;
        BareClient* from;
        std::vector<uint8_t> bytes;
        const char* line;
    };
    // Relayed(1, {}) makes 1 + 6 bytes, one under the eight needed, and the timestamp row has four
    // bytes where eight must follow the 27.
    const Case cases[] = {
        {"a 135 from a direct client", &direct, Relayed(proxied.address.port, {19}), "not the proxy we joined"},
        {"a 136 from a direct client", &direct, BigEndianInts(136, {1, 0}), "not the proxy we asked"},
        {"the proxy posing as a direct player", &proxy, disconnectDirect, "did not join through the proxy"},
        {"shorter than 8 bytes", &proxy, Relayed(1, {}), "a truncated relayed message"},
        {"a timestamp without its number", &proxy, Relayed(proxied.address.port, {27, 0, 0, 0, 5}),
         "a truncated relayed message"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Two rows expect the same line; without the clear the second of them would pass on the
        // first one's text.
        log.Clear();
        ASSERT_TRUE(c.from->Send(c.bytes));
        ASSERT_TRUE(PumpUntil([&] { Step({&proxy, &direct}); }, [&] { return log.Contains(c.line); }));
        EXPECT_EQ(2u, Manager().GetPlayers().size());
    }

    // A relayed message behind a timestamp is dispatched by byte 16.
    ASSERT_TRUE(proxy.Send(Relayed(proxied.address.port, {27, 0, 0, 0, 0, 0, 0, 0, 9, 19})));
    ASSERT_TRUE(PumpUntil([&] { Step({&proxy, &direct}); }, [&] { return Manager().GetPlayers().size() == 1; }));
    EXPECT_EQ(directAddress, Manager().GetPlayers()[0].address);
}

// The project's proxy server on loopback between the manager and a bare peer.
class ProxyServerTest : public NetworkManagerTest
{
protected:
    ProxyServerTest() : proxy(std::unique_ptr<netkit::Peer>(netkit::CreateEnetPeer()), [] { return s_Now; }), bare(4) {}

    void SetUp() override
    {
        NetworkManagerTest::SetUp();
        // Port 0 asks the system for a free port, so the real one can be read only after the
        // start.
        ASSERT_TRUE(proxy.Start("127.0.0.1", 0));
        proxyAddress.host = 0x7F000001;
        proxyAddress.port = proxy.GetPort();
        bare.server = proxyAddress;
    }

    // One pass steps the peers and then the proxy, so a message that crosses the proxy is
    // delivered in a later pass.
    void Pump() { Step({&bare}), proxy.Update(); }

    void BareJoinsProxy()
    {
        ASSERT_TRUE(bare.peer->Connect("127.0.0.1", proxyAddress.port, ""));
        ASSERT_TRUE(PumpUntil([&] { Pump(); }, [&] { return bare.inbox.Has(netkit::kConnectionAccepted); }));
    }

    // 134, the address block, the message.
    static std::vector<uint8_t> RelayTo(const netkit::SystemAddress& to, const std::vector<uint8_t>& message)
    {
        netkit::BitStream stream;
        stream.WriteBits(NetworkManager::kProxyRelay, 8);
        WriteSystemAddress(stream, to);
        stream.WriteBytes(message.data(), message.size());
        return std::vector<uint8_t>(stream.GetData(), stream.GetData() + stream.GetNumberOfBytesUsed());
    }

    netservices::ProxyServer proxy;
    netkit::SystemAddress proxyAddress;
    BareClient bare;
};

TEST_F(ProxyServerTest, AServerGetsARelayAndAProxiedClientJoinsItAndLeaves)
{
    StartServer();
    Manager().SetDebugLevelForTests(2);
    Manager().SetIncomingPassword("game secret");
    LogCapture log;
    ASSERT_TRUE(Manager().SetProxy("127.0.0.1", proxyAddress.port, ""));
    Manager().SetUseProxy(true);
    ASSERT_TRUE(Manager().ConnectToProxy());
    ASSERT_TRUE(PumpUntil([&] { Pump(); }, [&] { return Manager().GetRelayPort() != 0; }));
    EXPECT_EQ(proxyAddress.port, Manager().GetRelayPort());
    EXPECT_TRUE(log.Contains("Successfully initialized relay service"));

    // The bare peer joins the proxy as a client and names the server (132).
    BareJoinsProxy();
    // After the single bit ahead of the password's length, the fields no longer start on byte
    // boundaries, so the message is built in a bit stream. The 11 is the length of the password
    // that follows it.
    netkit::BitStream init;
    init.WriteBits(NetworkManager::kProxyClientInit, 8);
    init.WriteBits(1, 32);
    WriteSystemAddress(init, ToKitAddress(Manager().GetOwnAddress()));
    init.WriteBit(true);
    init.WriteBits(11, 32);
    init.WriteBytes("game secret", 11);
    init.WriteBit(false);
    init.WriteBits(1, 32);
    ASSERT_TRUE(bare.Send(std::vector<uint8_t>(init.GetData(), init.GetData() + init.GetNumberOfBytesUsed())));
    ASSERT_TRUE(PumpUntil([&] { Pump(); }, [&] { return !bare.Messages(NetworkManager::kClientInit).empty(); }));
    ASSERT_EQ(1u, Manager().GetPlayers().size());
    EXPECT_TRUE(Manager().GetPlayers()[0].proxied);
    // The player is recorded under its own address and not the proxy's, so that answers can name
    // it in the relay header.
    EXPECT_EQ(ToKitAddress(Manager().GetPlayers()[0].address), bare.peer->GetOwnAddress());
    EXPECT_EQ(1, ReadInit(*bare.Messages(NetworkManager::kClientInit)[0])[2]) << "player 1, through the proxy";

    // Its departure reaches the server as a relayed 19.
    bare.peer->CloseConnection(proxyAddress, true);
    ASSERT_TRUE(PumpUntil([&] { Pump(); }, [&] { return Manager().GetPlayers().empty(); }));
    EXPECT_TRUE(log.Contains("A proxied client has disconnected from this server"));
}

TEST_F(ProxyServerTest, AClientJoinsItsServerThroughTheProxyAndCallsIt)
{
    // The bare peer is the game server behind the proxy.
    BareJoinsProxy();
    // The bare peer registers as a server and waits for the answer before the client asks for it
    // by address.
    ASSERT_TRUE(bare.Send(BigEndianInts(NetworkManager::kProxyServerInit, {1})));
    ASSERT_TRUE(PumpUntil([&] { Pump(); }, [&] { return !bare.Messages(NetworkManager::kProxyServerInit).empty(); }));
    ASSERT_TRUE(Manager().SetProxy("127.0.0.1", proxyAddress.port, ""));
    Manager().SetUseProxy(true);
    // The address is the game server's, not the proxy's; with the proxy in use the join still goes
    // through it. The 0 means the attempt started.
    ASSERT_EQ(0, Manager().Connect("127.0.0.1", bare.peer->GetOwnAddress().port, "pw"));

    // The server hears the client's 131 with its password, behind 135 and the client's block.
    ASSERT_TRUE(PumpUntil([&] { Pump(); }, [&] { return !bare.Messages(NetworkManager::kProxyRelayed).empty(); }));
    const std::vector<uint8_t>& relayed = bare.Messages(NetworkManager::kProxyRelayed)[0]->data;
    netkit::BitStream block(relayed.data() + 1, 6);
    netkit::SystemAddress client;
    ASSERT_TRUE(ReadSystemAddress(block, client));
    std::vector<uint8_t> expected = BigEndianInts(NetworkManager::kRequestClientInit, {1, 2});
    expected.push_back('p');
    expected.push_back('w');
    EXPECT_EQ(expected, std::vector<uint8_t>(relayed.begin() + 7, relayed.end()));

    // The server answers through the proxy; the client takes it as its server's.
    ASSERT_TRUE(bare.Send(RelayTo(client, BigEndianInts(NetworkManager::kClientInit, {1, 0, 1, 50, 1, 0}))));
    ASSERT_TRUE(PumpUntil([&] { Pump(); }, [&] { return Manager().GetPeerType() == NetworkManager::kClient; }));
    EXPECT_EQ(1, Manager().GetPlayerID());

    // A call to the server goes through the proxy.
    ASSERT_TRUE(Manager().RequestViewIDBatch());
    // The join request was the first relayed message, so the call is the second, at index 1.
    ASSERT_TRUE(PumpUntil([&] { Pump(); }, [&] { return bare.Messages(NetworkManager::kProxyRelayed).size() == 2; }));
    EXPECT_EQ(netkit::kRpc, bare.Messages(NetworkManager::kProxyRelayed)[1]->data[7]);

    // The proxy relays only between a server and its own clients.
    LogCapture log;
    netkit::SystemAddress stranger = client;
    stranger.port = uint16_t(client.port + 1);
    ASSERT_TRUE(bare.Send(RelayTo(stranger, {NetworkManager::kClientInit})));
    ASSERT_TRUE(bare.Send({NetworkManager::kProxyRelay, 1, 2}));
    // The short relay is sent second, so once its line appears the relay to the unknown address
    // has been dealt with too, and its line can be checked without more pumping.
    ASSERT_TRUE(PumpUntil([&] { Pump(); }, [&] { return log.Contains("a truncated relay"); }));
    EXPECT_TRUE(log.Contains("a relay to a system that is not its client"));
}

} // namespace
