// The networking kit over real ENet on loopback: the handshake (and its
// frames as hostile input), refusals, the event numbers a remote system can
// never send, and the bit stream's bounds.

#include "Platform/NetKit/Handshake.h"
#include "Platform/NetKit/NetKit.h"
#include "Platform/NetKit/RemoteCall.h"
#include "Tests/Common/LogCapture.h"
#include "Tests/Platform/NetKit/NetKitTestSupport.h"

#include <enet/protocol.h>
#include <gtest/gtest.h>

using nettest::Inbox;
using nettest::PumpUntil;
using nettest::StartPeer;

namespace
{

// Two peers in one process that advance when a test calls Step. Waits therefore go through
// PumpUntil with Step as the step function, which also bounds them in time.
struct Link
{
    std::unique_ptr<netkit::Peer> server = StartPeer(4);
    std::unique_ptr<netkit::Peer> client = StartPeer(0);
    Inbox serverInbox;
    Inbox clientInbox;

    // The inboxes hold raw pointers, so a test that replaces server or client must set the
    // matching inbox's peer again before the next Step.
    Link()
    {
        serverInbox.peer = server.get();
        clientInbox.peer = client.get();
    }
    void Step()
    {
        serverInbox.Drain();
        clientInbox.Drain();
    }
    // True means only that the client's inbox holds a packet, which may be a refusal as well as an
    // acceptance, so callers check which event came. The inbox must be empty beforehand, or the
    // wait ends at once. The server's own event may still be on its way when this returns.
    bool Connect(const std::string& password)
    {
        if (!client->Connect("127.0.0.1", server->GetOwnAddress().port, password))
            return false;
        return PumpUntil([this] { Step(); }, [this] { return clientInbox.packets.size() > 0; });
    }
};

TEST(NetKitBitStream, ReadsNeverPassTheEnd)
{
    netkit::BitStream stream;
    // Three bits first put the two bytes off a byte boundary: 3 + 16 = 19 bits used, stored in 3
    // bytes.
    stream.WriteBits(0x5, 3);
    stream.WriteBytes("\xAB\xCD", 2);
    EXPECT_EQ(19u, stream.GetNumberOfBitsUsed());

    // The reader is given whole bytes, so its end lies at bit 24, not 19, and the padding counts
    // as readable.
    netkit::BitStream reader(stream.GetData(), stream.GetNumberOfBytesUsed());
    uint32_t bits = 0;
    ASSERT_TRUE(reader.ReadBits(bits, 3));
    EXPECT_EQ(5u, bits);
    uint8_t bytes[2] = {};
    ASSERT_TRUE(reader.ReadBytes(bytes, 2));
    EXPECT_EQ(0xAB, bytes[0]);
    EXPECT_EQ(0xCD, bytes[1]);
    // 5 padding bits are left: not a byte, not 8 bits.
    EXPECT_FALSE(reader.ReadBytes(bytes, 1));
    // A refused read must not move the position: after two failures the same 5 bits can still be
    // read, and only then is the stream at its end.
    EXPECT_FALSE(reader.ReadBits(bits, 8));
    EXPECT_TRUE(reader.ReadBits(bits, 5));
    bool bit = false;
    EXPECT_FALSE(reader.ReadBit(bit));
    EXPECT_FALSE(reader.IgnoreBytes(1));
}

TEST(NetKitHandshake, FramesRoundTripAndEveryMalformedFrameIsRefused)
{
    netkit::HandshakeFrame challenge;
    challenge.kind = netkit::kHandshakeChallenge;
    challenge.digest.fill(0x11);
    challenge.time = 0x0102030405060708ull;
    // The 42 bytes are the version, the kind, a 32-byte digest and an 8-byte time. The time starts
    // at offset 34 with its highest byte, so 0x01 stands there and 0x08 at offset 41.
    const std::vector<uint8_t> bytes = netkit::EncodeHandshake(challenge);
    ASSERT_EQ(42u, bytes.size());
    EXPECT_EQ(1, bytes[0]);
    EXPECT_EQ(0x01, bytes[34]);
    EXPECT_EQ(0x08, bytes[41]);

    netkit::HandshakeFrame decoded;
    std::string error;
    ASSERT_TRUE(netkit::DecodeHandshake(bytes.data(), bytes.size(), decoded, error)) << error;
    EXPECT_EQ(challenge.time, decoded.time);
    EXPECT_EQ(challenge.digest, decoded.digest);

    struct Case
    {
        const char* name;
        std::vector<uint8_t> frame;
        const char* error;
    };
    // The altered copies each change one thing in a good frame, so each refusal can be put down to
    // that one change.
    std::vector<uint8_t> longer = bytes;
    longer.push_back(0);
    std::vector<uint8_t> wrongVersion = bytes;
    wrongVersion[0] = 2;
    std::vector<uint8_t> unknownKind = bytes;
    unknownKind[1] = 9;
    // Expected errors are matched as substrings. The last frame has kind 3, for which 10 bytes are
    // expected instead of the challenge's 42: the length check depends on the kind.
    const Case cases[] = {
        {"empty", {}, "truncated"},
        {"one byte", {1}, "truncated"},
        {"cut", std::vector<uint8_t>(bytes.begin(), bytes.end() - 1), "41 bytes, expected 42"},
        {"longer", longer, "43 bytes"},
        {"version", wrongVersion, "unknown version 2"},
        {"kind", unknownKind, "unknown kind 9"},
        {"accept of challenge length", {1, 3, 0, 0, 0, 0, 0, 0, 0, 0, 0}, "11 bytes, expected 10"},
    };
    for (const Case& c : cases)
    {
        std::string why;
        // An empty vector's data() may be null, so the decoder has to look at the size before it
        // reads any byte.
        EXPECT_FALSE(netkit::DecodeHandshake(c.frame.data(), c.frame.size(), decoded, why)) << c.name;
        EXPECT_NE(std::string::npos, why.find(c.error)) << c.name << ": " << why;
    }
}

TEST(NetKitHandshake, AnswerDependsOnPasswordAndNonce)
{
    std::array<uint8_t, netkit::kHandshakeDigestSize> nonce;
    nonce.fill(7);
    // Both sides work out the answer separately, so equal inputs must give equal answers, while
    // one letter's case or a missing password must change it.
    const auto answer = netkit::HandshakeAnswer("secret", nonce);
    EXPECT_TRUE(netkit::HandshakeAnswerMatches(answer, netkit::HandshakeAnswer("secret", nonce)));
    EXPECT_FALSE(netkit::HandshakeAnswerMatches(answer, netkit::HandshakeAnswer("secreT", nonce)));
    EXPECT_FALSE(netkit::HandshakeAnswerMatches(answer, netkit::HandshakeAnswer("", nonce)));
    // One changed nonce byte is enough to void the answer, so an answer given to one challenge
    // does not fit another.
    nonce[0] = 8;
    EXPECT_FALSE(netkit::HandshakeAnswerMatches(answer, netkit::HandshakeAnswer("secret", nonce)));
}

TEST(NetKitHandshake, RemoteTextIsEscapedAndBounded)
{
    // The backslash is escaped as well; otherwise a remote could send the characters \x0A
    // literally and they would read like an escaped newline.
    const uint8_t bytes[] = {'o', 'k', '\n', 0x1B, '\\', 0xFF};
    EXPECT_EQ("ok\\x0A\\x1B\\x5C\\xFF", netkit::EscapeRemoteText(bytes, sizeof(bytes)));
    // The limit of 2 counts the text kept; the dots that mark the cut come on top of it.
    EXPECT_EQ("ok...", netkit::EscapeRemoteText(bytes, sizeof(bytes), 2));
}

TEST(NetKitLoopback, ConnectsWithTheRightPasswordWhichNeverReachesTheLog)
{
    // Declared before the link, so that what the peers log while they start falls within the
    // capture.
    LogCapture log;
    Link link;
    ASSERT_TRUE(link.server && link.client);
    link.server->SetIncomingPassword("hunter2-secret");
    ASSERT_TRUE(link.Connect("hunter2-secret"));
    ASSERT_TRUE(link.clientInbox.Has(netkit::kConnectionAccepted));
    ASSERT_TRUE(PumpUntil([&] { link.Step(); }, [&] { return link.serverInbox.Has(netkit::kNewIncomingConnection); }));

    // The client's packet arrives whole, from the connection's address.
    const uint8_t message[] = {130, 1, 2, 3};
    // The sender of the acceptance event is the address that Send takes for this link.
    const netkit::SystemAddress toServer = link.clientInbox.Find(netkit::kConnectionAccepted)->sender;
    ASSERT_TRUE(link.client->Send(message, sizeof(message), netkit::kHighPriority, netkit::kReliableOrdered, 0, toServer,
                                  false));
    ASSERT_TRUE(PumpUntil([&] { link.Step(); }, [&] { return link.serverInbox.Has(130); }));
    const netkit::Packet& got = *link.serverInbox.Find(130);
    EXPECT_EQ(std::vector<uint8_t>(message, message + 4), got.data);
    // Data and connection event must carry the same sender, since that address is what ties a
    // message to its link.
    EXPECT_EQ(link.serverInbox.Find(netkit::kNewIncomingConnection)->sender, got.sender);

    // Searching for a part of the password also catches a line that holds it cut short.
    for (const LogCapture::Entry& entry : log.Entries())
        EXPECT_EQ(std::string::npos, entry.message.find("hunter2")) << entry.message;
}

TEST(NetKitLoopback, RefusalsArriveAsTheirEvents)
{
    LogCapture log;
    {
        Link wrongPassword;
        wrongPassword.server->SetIncomingPassword("right");
        ASSERT_TRUE(wrongPassword.Connect("wrong"));
        EXPECT_TRUE(wrongPassword.clientInbox.Has(netkit::kInvalidPassword));
        EXPECT_FALSE(wrongPassword.serverInbox.Has(netkit::kNewIncomingConnection));
    }
    {
        Link full;
        full.server = StartPeer(0);
        // The assignment above destroyed the peer this inbox pointed to, so it must be repointed
        // before Connect steps the link.
        full.serverInbox.peer = full.server.get();
        ASSERT_TRUE(full.Connect(""));
        EXPECT_TRUE(full.clientInbox.Has(netkit::kNoFreeIncomingConnections));
    }
    {
        // Nobody listens on the port of a peer that has shut down.
        Link nobody;
        // The port is read while the peer is still bound to it.
        const uint16_t port = nobody.server->GetOwnAddress().port;
        nobody.server->Shutdown(0);
        ASSERT_TRUE(nobody.client->Connect("127.0.0.1", port, ""));
        // With no peer there to answer, the client has to give up by itself, so the wait is 15
        // seconds instead of the default 5.
        ASSERT_TRUE(PumpUntil([&] { nobody.Step(); }, [&] { return !nobody.clientInbox.packets.empty(); }, 15.0));
        EXPECT_TRUE(nobody.clientInbox.Has(netkit::kConnectionAttemptFailed));
    }
}

// What the remote re-sends for a link it closed, when our acknowledgement
// comes late: its disconnect, addressed to the slot the link had (the
// first, for a fresh peer), in the old session.
static std::vector<uint8_t> StaleDisconnectToFirstSlot()
{
    // An ENet header of two bytes, then the disconnect command: channel 0xFF, which stands for the
    // connection itself and not a data channel, sequence number 0, and a 32-bit big-endian value
    // that carries the event number. The session bits share the first field with the peer ID and
    // are zero too.
    const std::vector<uint8_t> bytes = {0x00, 0x00, // peer ID 0, no sent time
                                        ENET_PROTOCOL_COMMAND_DISCONNECT, 0xFF, 0x00, 0x00,
                                        0x00, 0x00, 0x00, netkit::kDisconnectionNotification};
    return bytes;
}

TEST(NetKitLoopback, AReconnectionOutlivesTheOldLinksLateDisconnect)
{
    Link link;
    ASSERT_TRUE(link.Connect(""));
    ASSERT_TRUE(PumpUntil([&] { link.Step(); }, [&] { return link.serverInbox.Has(netkit::kNewIncomingConnection); }));
    // Copied by value, because the packet it comes from is destroyed when the inbox is cleared
    // below.
    const netkit::SystemAddress client = link.serverInbox.Find(netkit::kNewIncomingConnection)->sender;
    link.server->CloseConnection(client, true);
    ASSERT_TRUE(PumpUntil([&] { link.Step(); }, [&] { return link.clientInbox.Has(netkit::kDisconnectionNotification); }));
    // Both inboxes must be empty here: the old link's events would otherwise satisfy the waits for
    // the new one.
    link.clientInbox.packets.clear();
    link.serverInbox.packets.clear();

    // The client reconnects at once; the stale disconnect reaches it first.
    ASSERT_TRUE(link.client->Connect("127.0.0.1", link.server->GetOwnAddress().port, ""));
    const std::vector<uint8_t> stale = StaleDisconnectToFirstSlot();
    // Sent before the next Step, so the server has not yet been pumped to answer the new
    // connection when this datagram goes out.
    ASSERT_TRUE(link.server->SendDatagram(client, stale.data(), stale.size()));
    // Waits for whatever comes first, so a stale disconnect taken for the new link's fails the
    // next check with its event number instead of running into the time limit.
    ASSERT_TRUE(PumpUntil([&] { link.Step(); }, [&] { return !link.clientInbox.packets.empty(); }));
    EXPECT_TRUE(link.clientInbox.Has(netkit::kConnectionAccepted)) << int(link.clientInbox.packets[0]->data[0]);
    EXPECT_TRUE(PumpUntil([&] { link.Step(); }, [&] { return link.serverInbox.Has(netkit::kNewIncomingConnection); }));
}

TEST(NetKitLoopback, RemoteBytesNeverPoseAsKitEventsAndAFloodIsBanned)
{
    LogCapture log;
    Link link;
    ASSERT_TRUE(link.Connect(""));
    ASSERT_TRUE(PumpUntil([&] { link.Step(); }, [&] { return link.serverInbox.Has(netkit::kNewIncomingConnection); }));
    // Dropping the connection event lets the packet count below cover only what the client sends
    // from here on.
    link.serverInbox.packets.clear();
    const netkit::SystemAddress toServer = link.clientInbox.Find(netkit::kConnectionAccepted)->sender;

    // Forged connection events, a timestamped forged disconnect, then an
    // honest engine message behind them on the same ordered channel.
    // A call frame passes only whole: one whose bit count claims more data is dropped.
    std::vector<std::vector<uint8_t>> forged = {{14}, {17}, {19}, {20, 1}, {27, 0, 0, 0, 0, 0, 0, 0, 0, 19},
                                                {11, 1, 'A', 0, 0, 0, 9, 1}};
    // The one whole frame in the list. The call before it claims 9 bits, which need two bytes, but
    // carries one.
    netkit::BitStream arguments;
    arguments.WriteBits(5, 3);
    forged.push_back(netkit::EncodeRemoteCall("Fire", arguments, false, 0));
    for (const auto& bytes : forged)
        ASSERT_TRUE(link.client->Send(bytes.data(), bytes.size(), netkit::kHighPriority, netkit::kReliableOrdered, 0,
                                      toServer, false));
    // Number 27 is followed by eight bytes of time and then the real message number at index 9.
    // The forged frame of the same shape has 19 there and must be dropped, so the number behind a
    // timestamp is checked too.
    const uint8_t honest[] = {27, 0, 0, 0, 0, 0, 0, 0, 5, 127};
    link.client->Send(honest, sizeof(honest), netkit::kHighPriority, netkit::kReliableOrdered, 0, toServer, false);
    // The channel is ordered, so once this last message arrives all the frames before it have been
    // dealt with and the packet count is final.
    ASSERT_TRUE(PumpUntil([&] { link.Step(); }, [&] { return link.serverInbox.Has(27); }));
    ASSERT_EQ(2u, link.serverInbox.packets.size()) << "only the whole call and the engine message pass";
    EXPECT_EQ(netkit::kRpc, link.serverInbox.packets[0]->data[0]);
    EXPECT_EQ(127, link.serverInbox.packets[1]->data[9]);
    EXPECT_TRUE(log.Contains("kit event number"));
    EXPECT_LE(log.Count("Dropped"), 3) << "repeats are not logged one line each";

    // Enough malformed messages drop the link, which hears that it is
    // banned, and ban the address.
    const uint8_t junk[] = {3};
    // Sixteen are enough by themselves, whatever the forged frames above already counted for.
    for (int i = 0; i < 16; ++i)
        link.client->Send(junk, 1, netkit::kHighPriority, netkit::kReliableOrdered, 0, toServer, false);
    ASSERT_TRUE(PumpUntil([&] { link.Step(); }, [&] { return link.clientInbox.Has(netkit::kConnectionBanned); }));
    EXPECT_TRUE(log.Contains("is banned"));
    // Without this the ban event already received would end the next wait. The second attempt
    // shows that the ban outlives the link it was caused on.
    link.clientInbox.packets.clear();
    ASSERT_TRUE(link.client->Connect("127.0.0.1", toServer.port, ""));
    ASSERT_TRUE(PumpUntil([&] { link.Step(); }, [&] { return !link.clientInbox.packets.empty(); }));
    EXPECT_TRUE(link.clientInbox.Has(netkit::kConnectionBanned));
}

TEST(NetKitLoopback, ConnectingTwiceReportsAlreadyConnectedAndShutdownNotifies)
{
    Link link;
    ASSERT_TRUE(link.Connect(""));
    const netkit::SystemAddress toServer = link.clientInbox.Find(netkit::kConnectionAccepted)->sender;
    link.clientInbox.packets.clear();
    // Connect still returns true here; the outcome comes as an event in the client's own inbox,
    // within a single Step. The existing link must survive the attempt.
    ASSERT_TRUE(link.client->Connect("127.0.0.1", toServer.port, ""));
    link.Step();
    EXPECT_TRUE(link.clientInbox.Has(netkit::kAlreadyConnected));
    EXPECT_TRUE(link.client->IsConnected(toServer));

    // The server has to have reported the link before the client shuts down, so that the
    // disconnect that follows ends a link it knows.
    ASSERT_TRUE(PumpUntil([&] { link.Step(); }, [&] { return link.serverInbox.Has(netkit::kNewIncomingConnection); }));
    link.client->Shutdown(200);
    ASSERT_TRUE(PumpUntil([&] { link.Step(); }, [&] { return link.serverInbox.Has(netkit::kDisconnectionNotification); }));
}

} // namespace

TEST(NetKitRemoteCall, FramesRoundTripAndEveryMalformedFrameIsRefused)
{
    netkit::BitStream arguments;
    // The value fills all 13 bits, its top bit included, and takes two bytes with 3 bits of
    // padding. The frame must therefore carry the bit count, as the byte count alone would give
    // 16.
    arguments.WriteBits(0x1ABC, 13);
    const std::vector<uint8_t> frame = netkit::EncodeRemoteCall("Move_2", arguments, true, 0x0102030405060708ull);
    netkit::RemoteCall call;
    std::string error;
    ASSERT_TRUE(netkit::DecodeRemoteCall(frame.data(), frame.size(), call, error)) << error;
    EXPECT_EQ("Move_2", call.name);
    EXPECT_EQ(13u, call.bitCount);
    EXPECT_EQ(0x0102030405060708ull, call.timestamp);
    netkit::BitStream read = netkit::BitStream::FromBits(call.data, call.bitCount);
    uint32_t value = 0;
    ASSERT_TRUE(read.ReadBits(value, 13));
    EXPECT_EQ(0x1ABCu, value);

    // The encoder refuses a name by returning an empty frame, so a caller has to check for that
    // before sending.
    EXPECT_TRUE(netkit::EncodeRemoteCall("bad name", arguments, false, 0).empty());
    EXPECT_TRUE(netkit::EncodeRemoteCall(std::string(65, 'a'), arguments, false, 0).empty());
    // A frame is the number 11, the name's length, the name, a 32-bit big-endian bit count and
    // just the bytes those bits need. The huge count comes with no data: rounded up to bytes in 32
    // bits, 0xFFFFFFFF + 7 wraps to 6, which makes 0 bytes and would seem to fit. The last frame
    // is whole except for its first byte.
    const std::vector<std::vector<uint8_t>> malformed = {
        {},
        {11},
        {11, 0, 0, 0, 0, 0},                // empty name
        {11, 65, 'a'},                      // name longer than the limit
        {11, 2, 'a', '!', 0, 0, 0, 0},      // a character a name cannot have
        {11, 1, 'a', 0, 0, 0, 16, 1},       // fewer bytes than the bit count
        {11, 1, 'a', 0, 0, 0, 1, 1, 2},     // more bytes than the bit count
        {11, 1, 'a', 0xFF, 0xFF, 0xFF, 0xFF}, // a huge bit count
        {127, 1, 'a', 0, 0, 0, 0},
    };
    for (const std::vector<uint8_t>& bytes : malformed)
        EXPECT_FALSE(netkit::DecodeRemoteCall(bytes.data(), bytes.size(), call, error)) << bytes.size();

    // Strings: at most the limit, UTF-8 checked, never read past the stream.
    netkit::BitStream strings;
    netkit::WriteRemoteString(strings, "ok");
    // An overlong encoding of the zero character, which UTF-8 forbids.
    netkit::WriteRemoteString(strings, "\xC0\x80");
    // A bare length prefix with no text behind it.
    strings.WriteBits(4097, 16);
    std::string text;
    bool valid = false;
    EXPECT_TRUE(netkit::ReadRemoteString(strings, text, valid) && valid && text == "ok");
    // Bad UTF-8 clears only the valid flag: the read succeeds and moves past the string, so the
    // stream stays in step. A false return, as for the length 4097 next, means the string could
    // not be read at all.
    EXPECT_TRUE(netkit::ReadRemoteString(strings, text, valid) && !valid);
    EXPECT_FALSE(netkit::ReadRemoteString(strings, text, valid));
}
