/*
 * Checks the kit's unconnected ping and pong datagrams at two levels. The first test encodes and
 * decodes one in memory, then damages the bytes and expects the decoder to refuse them. The second
 * runs real peers on loopback, and then plays the remote side by hand with raw sockets, so it can
 * send pongs that a kit peer would not. Peers make progress only while their inboxes are drained,
 * so each wait pumps every peer it depends on.
 */
#include "Platform/NetKit/Handshake.h"
#include "Platform/NetKit/Unconnected.h"
#include "Tests/Platform/NetKit/NetKitTestSupport.h"

#include <gtest/gtest.h>

using namespace netkit;

namespace
{

TEST(NetKitUnconnected, DatagramsRoundTripAndAnythingElseIsNotTheKits)
{
    UnconnectedDatagram pong;
    pong.kind = UnconnectedDatagram::kPong;
    pong.nonce = {1, 2, 3, 4, 5, 6, 7, 8};
    pong.time = 0x0102030405060708ull;
    const std::vector<uint8_t> bytes = EncodeUnconnected(pong);
    UnconnectedDatagram decoded;
    ASSERT_TRUE(DecodeUnconnected(bytes.data(), bytes.size(), decoded));
    EXPECT_EQ(pong.nonce, decoded.nonce);
    EXPECT_EQ(pong.time, decoded.time);
    for (size_t at : {0, 3, 4, 5})
    {
        std::vector<uint8_t> other = bytes;
        // Flipping one bit guarantees that the byte differs from the encoded one, whatever its
        // value was.
        other[at] ^= 0x40;
        EXPECT_FALSE(DecodeUnconnected(other.data(), other.size(), decoded)) << at;
    }
    EXPECT_FALSE(DecodeUnconnected(bytes.data(), bytes.size() - 1, decoded));
}

TEST(NetKitUnconnected, APongCountsOnlyFromTheAddressPingedWithItsNonceAndOnce)
{
    std::unique_ptr<Peer> peer = nettest::StartPeer(0);
    std::unique_ptr<Peer> answering = nettest::StartPeer(0);
    ASSERT_TRUE(peer && answering);
    nettest::Inbox inbox{peer.get(), {}}, answeringInbox{answering.get(), {}};

    // A kit peer answers a ping by itself.
    ASSERT_TRUE(peer->Ping("127.0.0.1", answering->GetOwnAddress().port));
    // The answering peer is drained too, since it has to read the ping before it can reply.
    ASSERT_TRUE(nettest::PumpUntil([&] { answeringInbox.Drain(); inbox.Drain(); }, [&] { return inbox.Has(kPong); }));
    EXPECT_EQ(answering->GetOwnAddress(), inbox.Find(kPong)->sender);
    EXPECT_EQ(9u, inbox.Find(kPong)->data.size());
    EXPECT_TRUE(answeringInbox.packets.empty()) << "pings never reach the caller";
    // Emptied so that the count and the indices checked at the end cover only the raw socket part
    // and the closing ping.
    inbox.packets.clear();

    // A system that learns the nonce of a ping to it.
    nettest::RawSocket pinged, stranger;
    ASSERT_TRUE(peer->Ping("127.0.0.1", pinged.port));
    inbox.Drain();
    const std::vector<uint8_t> ping = pinged.Receive();
    UnconnectedDatagram datagram;
    ASSERT_TRUE(DecodeUnconnected(ping.data(), ping.size(), datagram));
    ASSERT_EQ(UnconnectedDatagram::kPing, datagram.kind);
    const uint16_t to = peer->GetOwnAddress().port;

    // Copying the ping keeps its nonce and time, so only the kind differs from what was received.
    UnconnectedDatagram pong = datagram;
    pong.kind = UnconnectedDatagram::kPong;
    UnconnectedDatagram wrongNonce = pong;
    wrongNonce.nonce[0] ^= 1;
    pinged.SendTo(to, EncodeUnconnected(wrongNonce));
    stranger.SendTo(to, EncodeUnconnected(pong)); // right nonce, unpinged address
    pinged.SendTo(to, EncodeUnconnected(pong));
    pinged.SendTo(to, EncodeUnconnected(pong)); // a replay
    ASSERT_TRUE(nettest::PumpUntil([&] { inbox.Drain(); }, [&] { return inbox.Has(kPong); }));
    // One more ping's pong marks the end of what the kit received.
    ASSERT_TRUE(peer->Ping("127.0.0.1", answering->GetOwnAddress().port));
    ASSERT_TRUE(nettest::PumpUntil([&] { answeringInbox.Drain(); inbox.Drain(); },
                                   [&] { return inbox.packets.size() >= 2; }));
    // A stranger's pong or a replay that counted would make this three or more.
    ASSERT_EQ(2u, inbox.packets.size());
    EXPECT_EQ(pinged.port, inbox.packets[0]->sender.port);
    EXPECT_EQ(answering->GetOwnAddress().port, inbox.packets[1]->sender.port);
}

} // namespace
