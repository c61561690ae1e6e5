// The NAT facilitator and the proxy server on loopback against bare kit
// peers: what each relays or introduces, and each refusal with its line.

#include "Platform/NetKit/HostTable.h"
#include "Platform/NetKit/NatPunchthrough.h"
#include "Platform/NetKit/ProxyMessages.h"
#include "Tests/Common/LogCapture.h"
#include "Tests/Platform/NetKit/NetKitTestSupport.h"
#include "Tests/Tools/NetServices/ServiceTestSupport.h"
#include "Tools/NetServices/Facilitator.h"
#include "Tools/NetServices/ProxyServer.h"

#include <gtest/gtest.h>

using nettest::Inbox;
using nettest::JoinService;
using nettest::PumpServiceUntil;
using nettest::PumpUntil;
using nettest::ServiceUser;

namespace
{

// Runs a facilitator and a proxy server in-process and checks them from outside, by the packets
// that reach bare peers' inboxes and the lines each service logs. A test starts a service, joins
// its users, sends one message, then pumps service and users together until the awaited packet or
// line appears. Both services read their time from this shared variable, so it moves only when a
// test moves it, and each test sets it back to zero before its service starts.
double s_RelayServicesNow = 0.0;

TEST(FacilitatorTest, IntroducesTwoConnectedSystemsAndRefusesTheRest)
{
    s_RelayServicesNow = 0.0;
    netservices::FacilitatorLimits limits;
    // The clock stands still for this whole test, so the refill adds nothing. Of the eight
    // requests sent in a burst below, a bucket of 4 leaves at least four refused, enough to pass
    // the 3 abuses that earn the ban.
    limits.guard.bucketSize = 4;
    limits.guard.refillPerSecond = 1;
    limits.guard.abusesBeforeBan = 3;
    netservices::Facilitator facilitator(netkit::CreateEnetPeer(), [] { return s_RelayServicesNow; }, limits);
    ASSERT_TRUE(facilitator.Start("127.0.0.1", 0));
    ServiceUser a, b;
    JoinService(facilitator, a);
    JoinService(facilitator, b);

    // Both hear the introduction: the other's address, who initiated, one nonce.
    ASSERT_TRUE(a.Send(netkit::EncodePunchthroughRequest(b.Id())));
    ASSERT_TRUE(PumpServiceUntil(facilitator, {&a, &b}, [&] {
        return a.inbox.Has(netkit::kPunchthroughIntroduction) && b.inbox.Has(netkit::kPunchthroughIntroduction);
    }));
    netkit::PunchthroughIntroduction toA, toB;
    // Find's result is used unchecked here because the pump above succeeds only once both inboxes
    // hold the introduction.
    const std::vector<uint8_t>& forA = a.inbox.Find(netkit::kPunchthroughIntroduction)->data;
    const std::vector<uint8_t>& forB = b.inbox.Find(netkit::kPunchthroughIntroduction)->data;
    ASSERT_TRUE(netkit::DecodeIntroduction(forA.data(), forA.size(), toA));
    ASSERT_TRUE(netkit::DecodeIntroduction(forB.data(), forB.size(), toB));
    // Nothing translates addresses on loopback, so the address each peer knows for itself is the
    // one the other must be told.
    EXPECT_EQ(b.peer->GetOwnAddress(), toA.other);
    EXPECT_EQ(a.peer->GetOwnAddress(), toB.other);
    EXPECT_TRUE(toA.initiator);
    EXPECT_FALSE(toB.initiator);
    // Both sides must hold the same nonce, though each got its own packet.
    EXPECT_EQ(toA.nonce, toB.nonce);

    // A target nobody connected gets 69.
    ASSERT_TRUE(a.Send(netkit::EncodePunchthroughRequest(b.Id() + 1)));
    ASSERT_TRUE(PumpServiceUntil(facilitator, {&a, &b}, [&] { return a.inbox.Has(netkit::kNatTargetNotConnected); }));
    // Starts at zero, so the match below shows that decoding filled it in with the id that was
    // asked for.
    uint64_t target = 0;
    const std::vector<uint8_t>& notConnected = a.inbox.Find(netkit::kNatTargetNotConnected)->data;
    ASSERT_TRUE(netkit::DecodeNatTargetReply(notConnected.data(), notConnected.size(), target));
    EXPECT_EQ(b.Id() + 1, target);

    // Asking for itself is refused; flooding empties the bucket; abuse earns a ban.
    LogCapture log;
    ASSERT_TRUE(b.Send(netkit::EncodePunchthroughRequest(b.Id())));
    ASSERT_TRUE(PumpServiceUntil(facilitator, {&a, &b}, [&] { return log.Contains("an introduction to itself"); }));
    for (int i = 0; i < 8; ++i)
        b.Send(netkit::EncodePunchthroughRequest(a.Id()));
    ASSERT_TRUE(PumpServiceUntil(facilitator, {&a, &b}, [&] { return b.inbox.Has(netkit::kConnectionBanned); }));
    EXPECT_TRUE(log.Contains("too many requests"));
    EXPECT_TRUE(log.Contains("Banned"));
    // The ban drops the sender; the other system on its address (both are
    // 127.0.0.1) stays, and the address makes no new link while it lasts.
    ASSERT_TRUE(PumpServiceUntil(facilitator, {&a, &b}, [&] { return facilitator.GetConnectedCount() == 1; }));
    EXPECT_TRUE(a.peer->IsConnected(a.service));
    ServiceUser c;
    // JoinService would fail here, since it waits for an acceptance. Connect only begins the
    // attempt, so it succeeds and the refusal arrives later as a packet.
    ASSERT_TRUE(c.peer->Connect("127.0.0.1", facilitator.GetPort(), ""));
    ASSERT_TRUE(PumpServiceUntil(facilitator, {&a, &c}, [&] { return c.inbox.Has(netkit::kConnectionBanned); }));
    EXPECT_EQ(1u, facilitator.GetConnectedCount());
}

TEST(ProxyServerLimitsTest, EachRefusalHasItsLineAndTheJoinedPairIsStillRelayed)
{
    s_RelayServicesNow = 0.0;
    netservices::ProxyLimits limits;
    // One server and one client fill the proxy, so a second of either meets the limit.
    limits.maxServers = 1;
    limits.maxClientsPerServer = 1;
    limits.maxPasswordBytes = 8;
    limits.guard.abusesBeforeBan = 100;
    netservices::ProxyServer proxy(netkit::CreateEnetPeer(), [] { return s_RelayServicesNow; }, limits);
    ASSERT_TRUE(proxy.Start("127.0.0.1", 0));
    ServiceUser server, secondServer, client, secondClient, stranger;
    for (ServiceUser* user : {&server, &secondServer, &client, &secondClient, &stranger})
        JoinService(proxy, *user);
    std::initializer_list<ServiceUser*> everybody = {&server, &secondServer, &client, &secondClient, &stranger};

    const std::vector<uint8_t> serverInit = nettest::BigEndianInts(netkit::kProxyServerInit, {1});
    ASSERT_TRUE(server.Send(serverInit));
    ASSERT_TRUE(secondServer.Send(serverInit));
    ASSERT_TRUE(PumpServiceUntil(proxy, everybody, [&] {
        return server.inbox.Has(netkit::kProxyServerInit) && secondServer.inbox.Has(netkit::kProxyServerInit);
    }));
    EXPECT_EQ(7u, server.inbox.Find(netkit::kProxyServerInit)->data.size());
    // The port is the last two of the seven bytes, high byte first: 0x1F then 0x90 would read as
    // 8080.
    EXPECT_EQ(proxy.GetPort(), uint16_t(server.inbox.Find(netkit::kProxyServerInit)->data[5] << 8 |
                                        server.inbox.Find(netkit::kProxyServerInit)->data[6]));
    const std::vector<uint8_t>& full = secondServer.inbox.Find(netkit::kProxyServerInit)->data;
    EXPECT_EQ(0, full[5] | full[6]) << "the proxy is full: port 0";

    // Builds a client init bit by bit, because the single-bit flags keep the fields from being a
    // plain list of bytes. With cut set, the final 32-bit field is left out and the message ends
    // too early.
    auto clientInit = [&](const netkit::SystemAddress& to, const std::string& password, bool cut) {
        netkit::BitStream init;
        init.WriteBits(netkit::kProxyClientInit, 8);
        init.WriteBits(1, 32);
        WriteSystemAddress(init, to);
        init.WriteBit(true);
        init.WriteBits(uint32_t(password.size()), 32);
        init.WriteBytes(password.data(), password.size());
        init.WriteBit(false);
        if (!cut)
            init.WriteBits(1, 32);
        return std::vector<uint8_t>(init.GetData(), init.GetData() + init.GetNumberOfBytesUsed());
    };
    // This client takes the server's only place before the cases run; the second init and the full
    // server both depend on it.
    ASSERT_TRUE(client.Send(clientInit(server.peer->GetOwnAddress(), "pw", false)));
    ASSERT_TRUE(PumpServiceUntil(proxy, everybody, [&] { return proxy.GetClientCount() == 1; }));

    struct Case
    {
        const char* name;
        ServiceUser* from;
        std::vector<uint8_t> bytes;
        const char* line;
    };
    // Order matters: the stranger sends five of these, and the one that closes its link must be
    // its last. The password case sends nine characters against a limit of 8.
    const Case cases[] = {
        {"a truncated client init", &stranger, clientInit(server.peer->GetOwnAddress(), "pw", true),
         "a malformed client init"},
        {"a password over the limit", &stranger, clientInit(server.peer->GetOwnAddress(), "123456789", false),
         "a malformed client init"},
        {"a state message from a stranger", &stranger, {netkit::kProxyClientState, 127}, "no relayed client"},
        {"a client relaying to another system", &client,
         [&] {
             // The stranger is connected to the proxy but is not this client's server, so the
             // refusal concerns the pairing and not an unknown address.
             netkit::BitStream relay;
             relay.WriteBits(netkit::kProxyRelay, 8);
             WriteSystemAddress(relay, stranger.peer->GetOwnAddress());
             relay.WriteBits(127, 8);
             return std::vector<uint8_t>(relay.GetData(), relay.GetData() + relay.GetNumberOfBytesUsed());
         }(),
         "other than its server"},
        {"a second client init", &client, clientInit(server.peer->GetOwnAddress(), "", false), "a second init"},
        {"a server init of the wrong length", &stranger, {netkit::kProxyServerInit, 1}, "of the wrong length"},
        // These two close the asker's link.
        {"a server not relayed here", &stranger, clientInit(stranger.peer->GetOwnAddress(), "", false),
         "not relayed here"},
        {"a server with no room left", &secondClient, clientInit(server.peer->GetOwnAddress(), "", false),
         "no room left"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // A fresh capture for each case: two cases expect the same malformed line, and a shared
        // log would let the first one's line satisfy the second.
        LogCapture log;
        s_RelayServicesNow += 10.0; // the bucket refills
        ASSERT_TRUE(c.from->Send(c.bytes));
        ASSERT_TRUE(PumpServiceUntil(proxy, everybody, [&] { return log.Contains(c.line); }));
        // Holds after every case: a refusal neither adds a client nor costs the joined one its
        // place, even when that client sent the bad message.
        EXPECT_EQ(1u, proxy.GetClientCount());
    }

    // The joined pair is still relayed: the client's state reaches its server.
    ASSERT_TRUE(client.Send({netkit::kProxyClientState, 127, 5}));
    // The relayed packet is longer than the three bytes sent: its own number, six more bytes, then
    // the client's 127 at index 7 and 5 at index 8, nine in all. Every packet is scanned, as the
    // server's inbox also holds earlier ones.
    ASSERT_TRUE(PumpServiceUntil(proxy, everybody, [&] {
        for (const auto& packet : server.inbox.packets)
            if (packet->data.size() == 9 && packet->data[0] == netkit::kProxyRelayed && packet->data[7] == 127)
                return true;
        return false;
    }));
}

} // namespace
