/*
 * Checks the database messages of the kit at two levels: the byte formats on their own, then one
 * exchange between two live peers. The format tests encode a valid value, decode it back, and then
 * damage single bytes or lengths to show that decoding refuses the result. The live test connects
 * a client and a server over loopback, attaches the client plugin, and sends hand-made replies to
 * see which ones reach the client's inbox.
 */
#include "Platform/NetKit/Database.h"
#include "Platform/NetKit/HostTable.h"
#include "Tests/Platform/NetKit/NetKitTestSupport.h"

#include <gtest/gtest.h>

using namespace netkit;

namespace
{

TEST(NetKitDatabase, FramesRoundTripAndEveryMalformedFrameIsRefused)
{
    DatabaseRequest update;
    update.kind = kDatabaseUpdateRow;
    update.table = "Space race";
    update.rowId = 42;
    // The explicit length 2 keeps the leading zero byte, which a plain literal would treat as its
    // end. The cells cover a negative number, multi-byte text, raw bytes and a default cell.
    update.cells = {DatabaseCell::Numeric(-7), DatabaseCell::Text("n\xC3\xA4me"),
                    DatabaseCell::Bytes(std::string("\0\1", 2)), DatabaseCell()};
    const std::vector<uint8_t> frame = EncodeDatabaseRequest(update);
    DatabaseRequest decoded;
    std::string error;
    ASSERT_TRUE(DecodeDatabaseRequest(frame.data(), frame.size(), decoded, error)) << error;
    EXPECT_EQ(update.table, decoded.table);
    EXPECT_EQ(42u, decoded.rowId);
    EXPECT_EQ(update.cells, decoded.cells);

    // The rows differ in width, four cells and one, so a reply has to carry a cell count for each
    // row.
    const std::vector<DatabaseRow> rows{update.cells, {DatabaseCell::Numeric(1)}};
    const std::vector<uint8_t> reply = EncodeDatabaseReply(rows);
    std::vector<DatabaseRow> decodedRows;
    ASSERT_TRUE(DecodeDatabaseReply(reply.data(), reply.size(), decodedRows, error)) << error;
    EXPECT_EQ(rows, decodedRows);

    // What cannot travel is not encoded.
    DatabaseRequest bad = update;
    // An encoder reports refusal by returning an empty vector, and each case below restarts from
    // the valid request so that only one limit is broken at a time.
    bad.table = std::string(65, 'x');
    EXPECT_TRUE(EncodeDatabaseRequest(bad).empty());
    bad = update;
    bad.cells.assign(17, DatabaseCell::Numeric(1));
    EXPECT_TRUE(EncodeDatabaseRequest(bad).empty());
    bad = update;
    bad.cells = {DatabaseCell::Text(std::string(161, 'a'))};
    EXPECT_TRUE(EncodeDatabaseRequest(bad).empty());
    EXPECT_TRUE(EncodeDatabaseReply(std::vector<DatabaseRow>(501)).empty());

    // Each call patches a fresh copy, so the damage of one case cannot leak into another.
    auto with = [&](size_t at, uint8_t value) {
        std::vector<uint8_t> copy = frame;
        copy[at] = value;
        return copy;
    };
    // Offset of the first cell's type byte: three leading bytes with the name length last, the
    // name, a four-byte row id and the cell count. With the ten letters of "Space race" this is 3
    // + 10 + 4 + 1 = 18, so the count sits at 17. A change to the frame layout must be carried
    // over here, or the cases below damage the wrong bytes.
    const size_t firstCell = 3 + update.table.size() + 4 + 1;
    struct Case
    {
        const char* name;
        std::vector<uint8_t> bytes;
    };
    std::vector<uint8_t> trailing = frame;
    trailing.push_back(0);
    const Case cases[] = {
        {"empty", {}},
        {"other version", with(1, 2)},
        {"empty table name", with(2, 0)},
        {"table name past the end", with(2, 200)},
        {"control character in the table", with(3, '\n')},
        {"17 cells", with(firstCell - 1, 17)},
        {"unknown cell type", with(firstCell, 9)},
        {"text cell longer than the limit", with(firstCell + 6, 0xFF)},
        {"bytes left over", trailing},
        {"truncated", std::vector<uint8_t>(frame.begin(), frame.end() - 1)},
        {"a reply is no request", reply},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        EXPECT_FALSE(DecodeDatabaseRequest(c.bytes.data(), c.bytes.size(), decoded, error));
    }
    std::vector<uint8_t> manyRows = reply;
    // Bytes 2 and 3 hold the row count, high byte first: 0x01F5 is 501.
    manyRows[2] = 0x01;
    manyRows[3] = 0xF5; // 501
    std::vector<uint8_t> zeroInText = EncodeDatabaseReply({{DatabaseCell::Text("ab")}});
    // The last byte is the 'b' of the text, so this puts a zero inside a text cell, though a bytes
    // cell may hold one.
    zeroInText.back() = 0;
    for (const std::vector<uint8_t>& bytes : {manyRows, zeroInText, frame})
        EXPECT_FALSE(DecodeDatabaseReply(bytes.data(), bytes.size(), decodedRows, error));
}

TEST(NetKitDatabase, AddressBlocksHoldDottedIPv4EntriesOfSixteenBytes)
{
    std::string block;
    // The second address is the longest dotted form: 15 characters and a terminating zero exactly
    // fill its 16 bytes.
    ASSERT_TRUE(MakeAddressBlock({"10.1.2.3", "255.255.255.255"}, block));
    EXPECT_EQ(32u, block.size());
    std::vector<std::string> addresses;
    EXPECT_TRUE(ReadAddressBlock(block, addresses));
    EXPECT_EQ((std::vector<std::string>{"10.1.2.3", "255.255.255.255"}), addresses);
    // The first empty entry ends the list.
    EXPECT_TRUE(ReadAddressBlock(std::string(16, '\0') + block.substr(0, 16), addresses));
    // The list still held two addresses from the earlier read, so this also shows that reading
    // replaces old contents.
    EXPECT_TRUE(addresses.empty());

    EXPECT_FALSE(MakeAddressBlock({"example.com"}, block));
    EXPECT_FALSE(MakeAddressBlock(std::vector<std::string>(11, "1.2.3.4"), block));
    const std::string pad(16, '\0');
    // In turn: 40 is not a multiple of 16, a stray 'x' follows the terminator, 16 characters leave
    // no room for a terminator, and eleven entries are too many even when all are empty.
    for (const std::string& bad : {std::string(40, '\0'), std::string("1.2.3.4\0x\0\0\0\0\0\0\0\0", 16),
                                   std::string("1.2.3.4.5.6.7.89", 16), std::string(11 * 16, '\0')})
        EXPECT_FALSE(ReadAddressBlock(bad, addresses)) << bad.size();
}

TEST(NetKitDatabase, AReplyIsAdmittedOnlyFromAServerAskedAndOnlyWhole)
{
    std::unique_ptr<Peer> server = nettest::StartPeer(2);
    std::unique_ptr<Peer> client = nettest::StartPeer(0);
    ASSERT_TRUE(server && client);
    DatabaseClient database;
    client->AttachPlugin(&database);
    nettest::Inbox serverInbox{server.get(), {}}, clientInbox{client.get(), {}};
    ASSERT_TRUE(client->Connect("127.0.0.1", server->GetOwnAddress().port, ""));
    // Both ends are drained on every step, since the handshake needs each of them to make
    // progress.
    auto step = [&] {
        serverInbox.Drain();
        clientInbox.Drain();
    };
    ASSERT_TRUE(nettest::PumpUntil(
        step, [&] { return clientInbox.Has(kConnectionAccepted) && serverInbox.Has(kNewIncomingConnection); }));
    const SystemAddress clientAddress = serverInbox.Find(kNewIncomingConnection)->sender;
    const SystemAddress serverAddress = clientInbox.Find(kConnectionAccepted)->sender;
    // Everything goes reliable and ordered on channel 0, so the client gets the messages in the
    // order they were sent.
    auto send = [&](const std::vector<uint8_t>& bytes) {
        server->Send(bytes.data(), bytes.size(), kHighPriority, kReliableOrdered, 0, clientAddress, false);
    };
    const std::vector<uint8_t> reply = EncodeDatabaseReply({{DatabaseCell::Numeric(5)}});
    // Unasked: dropped by the kit.
    send(reply);
    ASSERT_TRUE(database.QueryTable(*client, serverAddress, "T"));
    // Asked, but truncated: dropped; then the whole one passes, once.
    send(std::vector<uint8_t>(reply.begin(), reply.end() - 1));
    send(reply);
    send(reply);
    // A marker sent last: once the client sees it, every earlier reply has already been admitted
    // or dropped, so the count below is final.
    send(std::vector<uint8_t>{kFirstEngineMessage});
    ASSERT_TRUE(nettest::PumpUntil(step, [&] { return clientInbox.Has(kFirstEngineMessage); }));
    int replies = 0;
    for (const auto& packet : clientInbox.packets)
        replies += packet->data == reply ? 1 : 0;
    // Three whole copies were sent but only one question was asked, so one copy gets through.
    EXPECT_EQ(1, replies);
    // The plugin is a local declared after the client and is destroyed first, so it has to be
    // detached while both still exist.
    client->DetachPlugin(&database);
}

} // namespace
