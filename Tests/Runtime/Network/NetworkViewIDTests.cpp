// View identifiers' compact form, the byte-order rules, the address block
// and the state packer's plain and delta modes.

#include "Platform/NetKit/NetKit.h"
#include "Runtime/Math/Quaternion.h"
#include "Runtime/Math/Vector3.h"
#include "Runtime/Network/NetworkStreams.h"
#include "Runtime/Network/NetworkViewID.h"
#include "Runtime/Network/StatePacker.h"
#include "Runtime/Network/ViewIDAllocator.h"
#include "Tests/Common/LogCapture.h"
#include "Tests/Platform/NetKit/NetKitTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>

namespace
{

// Renders the used bits with the highest bit of each byte first: bit 10 is byte 1 under mask 0x20.
// Padding in the last byte is left out.
std::string Bits(const netkit::BitStream& stream)
{
    std::string text;
    for (size_t i = 0; i < stream.GetNumberOfBitsUsed(); ++i)
        text += (stream.GetData()[i / 8] & (0x80 >> (i % 8))) ? '1' : '0';
    return text;
}

using nettest::Bytes;

// A writable form takes 16 or 32 bits. The short ones hold a 10-bit scene number with a 4-bit
// prefix, or a 14-bit allocated number; the long ones hold 14 bits with a 15-bit prefix, or 29
// bits. Hence 16383 is the last short allocated number, prefix 16 forces the long scene form, and
// 536870912 (2^29), scene 16384 (2^14) and prefix 32768 (2^15) fit nowhere.
TEST(NetworkViewID, CompactFormsMatchTheTable)
{
    struct Case
    {
        NetworkViewID id;
        const char* bits; // null: not writable
    };
    // Fields are the little-endian value's bytes from the lowest, then the
    // low remaining bits: 10-bit 1023 = 0xFF then "11"; 4-bit 3 = "0011".
    const Case cases[] = {
        {NetworkViewID::Scene(1023, 3), "00" "0011" "11111111" "11"},
        {NetworkViewID::Scene(0x2A5, 0), "00" "0000" "10100101" "10"},
        {NetworkViewID::Scene(5, 16), "100" "00010000" "0000000" "00000101" "000000"},
        {NetworkViewID::Allocated(16383), "01" "11111111" "111111"},
        {NetworkViewID::Allocated(16384), "101" "00000000" "01000000" "00000000" "00000"},
        {NetworkViewID::Allocated(536870912), nullptr},
        {NetworkViewID::Scene(16384, 0), nullptr},
        {NetworkViewID::Scene(1, 32768), nullptr},
    };
    for (const Case& c : cases)
    {
        netkit::BitStream stream;
        const bool written = c.id.Write(stream);
        if (c.bits == nullptr)
        {
            EXPECT_FALSE(written) << c.id.ToString();
            EXPECT_EQ(0u, stream.GetNumberOfBitsUsed()) << c.id.ToString();
            continue;
        }
        ASSERT_TRUE(written) << c.id.ToString();
        EXPECT_EQ(c.bits, Bits(stream)) << c.id.ToString();
        netkit::BitStream reader(stream.GetData(), stream.GetNumberOfBytesUsed());
        NetworkViewID read;
        ASSERT_TRUE(read.Read(reader)) << c.id.ToString();
        EXPECT_EQ(c.id, read) << read.ToString();
    }
}

TEST(NetworkViewID, ShortAndReservedFormsRead)
{
    netkit::BitStream exact;
    // Fifteen bits are one short of the smallest form. The identifier starts as a nonzero one, so
    // IsZero shows that a failed read clears it.
    exact.WriteBits(0x1234, 15);
    NetworkViewID id = NetworkViewID::Scene(9, 9);
    EXPECT_FALSE(id.Read(exact));
    EXPECT_TRUE(id.IsZero());

    // "1 1" then a type bit, with 62 bits after the first two: a zero ID of that type.
    for (bool allocated : {true, false})
    {
        netkit::BitStream reserved;
        reserved.WriteBits(3, 2);
        reserved.WriteBit(allocated);
        reserved.WriteBits(0, 31);
        reserved.WriteBits(0, 30);
        NetworkViewID read = NetworkViewID::Scene(4, 4);
        ASSERT_TRUE(read.Read(reserved));
        EXPECT_EQ(0u, read.id);
        EXPECT_EQ(0u, read.levelPrefix);
        EXPECT_EQ(allocated ? 0u : 1u, read.type);
        // Only the two lead bits and the type bit are consumed; the 61 bits behind them stay
        // unread.
        EXPECT_EQ(3u, reserved.GetReadOffset());
    }
    // A 32-bit form cut short fails.
    netkit::BitStream cut;
    // 5 is "101", the lead of the long allocated form, which needs 29 more bits and gets 20.
    cut.WriteBits(5, 3);
    cut.WriteBits(0, 20);
    NetworkViewID read;
    EXPECT_FALSE(read.Read(cut));
}

TEST(NetworkViewID, TextForms)
{
    EXPECT_EQ("SceneID: 7 Level Prefix: 2", NetworkViewID::Scene(7, 2).ToString());
    EXPECT_EQ("AllocatedID: 51", NetworkViewID::Allocated(51).ToString());
}

TEST(NetworkStreams, WholeValuesTravelBigEndianAndAddressesAsBlocks)
{
    netkit::BitStream stream;
    WriteIntBE(stream, 1);
    WriteFloatBE(stream, 1.0f);
    WriteShortBE(stream, -2);
    WriteTimeBE(stream, 0x0102030405060708ull);
    netkit::SystemAddress address;
    address.host = (192u << 24) | (168u << 16) | (1u << 8) | 20u;
    address.port = 25000;
    WriteSystemAddress(stream, address);
    // The address block holds the host with each byte inverted, C0 A8 01 14 becoming 3F 57 FE EB,
    // while the port stays plain: 25000 is 0x61A8. The numbers before it go out high byte first,
    // so 1.0f is 3F 80 00 00 and -2 is FF FE.
    const std::vector<uint8_t> expected = {0, 0, 0, 1, 0x3F, 0x80, 0, 0, 0xFF, 0xFE, 1, 2, 3, 4, 5, 6, 7, 8,
                                           0x3F, 0x57, 0xFE, 0xEB, 0x61, 0xA8};
    EXPECT_EQ(expected, Bytes(stream));

    int32_t i = 0;
    float f = 0.0f;
    int16_t s = 0;
    uint64_t t = 0;
    netkit::SystemAddress back;
    ASSERT_TRUE(ReadIntBE(stream, i) && ReadFloatBE(stream, f) && ReadShortBE(stream, s) && ReadTimeBE(stream, t) &&
                ReadSystemAddress(stream, back));
    EXPECT_EQ(1, i);
    EXPECT_EQ(1.0f, f);
    EXPECT_EQ(-2, s);
    EXPECT_EQ(0x0102030405060708ull, t);
    EXPECT_EQ(address, back);
    EXPECT_FALSE(ReadIntBE(stream, i));
    EXPECT_FALSE(ReadSystemAddress(stream, back));

    netkit::BitStream unassigned;
    WriteSystemAddress(unassigned, netkit::kUnassignedAddress);
    // Four zero bytes are the inverted form of an all-ones host, and the port, which is not
    // inverted, shows as FF FF.
    EXPECT_EQ(std::vector<uint8_t>({0, 0, 0, 0, 0xFF, 0xFF}), Bytes(unassigned));
}

TEST(StatePacker, DeltaFirstPackComparesAgainstZeros)
{
    struct Case
    {
        float value;
        float tolerance;
        const char* bits;
    };
    const Case cases[] = {
        {0.0f, 0.01f, "0"},
        {0.5f, 0.01f, "1" "00111111000000000000000000000000"},
        {0.005f, 0.01f, "0"},
    };
    for (const Case& c : cases)
    {
        netkit::BitStream stream;
        std::vector<uint8_t> state;
        // With no previous state the value is compared against 0: 0.005 lies within the 0.01
        // tolerance and sends a lone 0 flag, while 0.5 sends a 1 and then its 32 bits.
        StatePacker packer(stream, false, nullptr, 0, state);
        float value = c.value;
        packer.PackFloat(value, c.tolerance);
        EXPECT_EQ(c.bits, Bits(stream)) << c.value;
        EXPECT_EQ(4u, state.size());
    }
}

// A transform-like record packed the way views pack it.
struct Pose
{
    Vector3f position = Vector3f(1.0f, 2.0f, 3.0f);
    Quaternionf rotation = Quaternionf(0.0f, 0.0f, 0.0f, 1.0f);
    int32_t count = 7;
    bool flag = true;
    uint8_t byte = 9;
    NetworkViewID id = NetworkViewID::Allocated(60);

    // One method both writes and reads, depending on the packer it gets. The order of calls is the
    // layout of the stream and of the state record, so both ends must make the same calls in the
    // same order.
    void Pack(StatePacker& packer)
    {
        packer.PackVector3(position, 0.00001f);
        packer.PackQuaternion(rotation, 0.0001f);
        packer.PackInt(count);
        packer.PackBool(flag);
        packer.PackByte(byte);
        packer.PackViewID(id);
    }
};

TEST(StatePacker, UnchangedDeltaSendsFlagsOnlyAndPlainAlwaysChanges)
{
    Pose sent;
    netkit::BitStream first;
    std::vector<uint8_t> previous;
    StatePacker initial(first, false, nullptr, 0, previous);
    sent.Pack(initial);
    EXPECT_TRUE(initial.HasChanged());
    // This comes to 46 bytes: the identifier takes 12 in the state record, though its compact form
    // in the stream is 16 bits.
    EXPECT_EQ(3u * 4 + 4 * 4 + 4 + 1 + 1 + 12, previous.size());

    netkit::BitStream again;
    std::vector<uint8_t> next;
    StatePacker delta(again, false, previous.data(), previous.size(), next);
    sent.Pack(delta);
    EXPECT_FALSE(delta.HasChanged());
    // One flag per whole value, the bool's own bit.
    EXPECT_EQ(7u + 3 + 1, again.GetNumberOfBitsUsed());
    EXPECT_EQ(previous, next);

    netkit::BitStream plain;
    StatePacker plainPacker(plain, false);
    sent.Pack(plainPacker);
    EXPECT_TRUE(plainPacker.HasChanged());
}

TEST(StatePacker, RotationChangesBelowTheToleranceStay)
{
    Pose pose;
    netkit::BitStream s0;
    std::vector<uint8_t> state;
    StatePacker p0(s0, false, nullptr, 0, state);
    pose.Pack(p0);

    for (float step : {0.00005f, 0.0001f})
    {
        Pose moved = pose;
        // x starts at 0, so the sum is the step itself with no rounding. A change of half the
        // tolerance is held back, and one equal to it is sent.
        moved.rotation.x += step;
        netkit::BitStream stream;
        std::vector<uint8_t> next;
        StatePacker packer(stream, false, state.data(), state.size(), next);
        moved.Pack(packer);
        EXPECT_EQ(step >= 0.0001f, packer.HasChanged()) << step;
    }
}

TEST(StatePacker, DeltaRoundTripKeepsBothSidesInStep)
{
    Pose sender;
    std::vector<uint8_t> sentState, receivedState;
    Pose receiver;
    receiver.position = Vector3f(0, 0, 0);
    for (int round = 0; round < 3; ++round)
    {
        sender.position.y += 1.0f;
        sender.count += round;
        sender.flag = round % 2 == 0;
        netkit::BitStream stream;
        std::vector<uint8_t> next;
        // The packer gets a pointer to the old state while it fills the new one, so the two must
        // be separate vectors. In the first round the old state is empty.
        StatePacker packer(stream, false, sentState.data(), sentState.size(), next);
        sender.Pack(packer);
        sentState = next;

        netkit::BitStream reader(stream.GetData(), stream.GetNumberOfBytesUsed());
        std::vector<uint8_t> received;
        StatePacker unpacker(reader, true, receivedState.data(), receivedState.size(), received);
        receiver.Pack(unpacker);
        ASSERT_TRUE(unpacker.IsOk());
        receivedState = received;
        // The next round rests on equal records: each side compares with its own copy, so values
        // left out of the stream must still be in the receiver's. Over the rounds y goes 3, 4, 5
        // and the count 7, 8, 10.
        EXPECT_EQ(sentState, receivedState) << round;
        EXPECT_EQ(sender.position.y, receiver.position.y);
        EXPECT_EQ(sender.count, receiver.count);
        EXPECT_EQ(sender.flag, receiver.flag);
        EXPECT_EQ(sender.id, receiver.id);
    }
}

TEST(StatePacker, ATruncatedReadAndAnUnwritableIDFail)
{
    Pose pose;
    netkit::BitStream stream;
    StatePacker packer(stream, false);
    pose.Pack(packer);
    // Lengths from nothing to one byte less than the whole are tried. Pack itself returns nothing,
    // so the packer must remember a failure for IsOk.
    for (size_t cut = 0; cut < stream.GetNumberOfBytesUsed(); ++cut)
    {
        netkit::BitStream reader(stream.GetData(), cut);
        StatePacker unpacker(reader, true);
        Pose read;
        read.Pack(unpacker);
        EXPECT_FALSE(unpacker.IsOk()) << cut;
    }

    LogCapture log;
    Pose far;
    far.id = NetworkViewID::Allocated(NetworkViewID::kMaxAllocatedID + 1);
    netkit::BitStream farStream;
    StatePacker farPacker(farStream, false);
    far.Pack(farPacker);
    EXPECT_FALSE(farPacker.IsOk());
    EXPECT_TRUE(log.Contains("has no compact form"));
}

TEST(StatePacker, BytesInPlainModeAndTheirStateRecord)
{
    uint8_t block[3] = {1, 2, 3};
    netkit::BitStream stream;
    // One bit ahead puts the block off a byte boundary, so the test covers bytes that straddle
    // two.
    stream.WriteBit(true);
    std::vector<uint8_t> state;
    StatePacker packer(stream, false, nullptr, 0, state);
    packer.PackBytes(block, 3);
    EXPECT_EQ(1u + 24, stream.GetNumberOfBitsUsed());
    // The state record puts the length first, 3 as four bytes with the low one first; the stream
    // carries the 24 bits alone, so the reader must already know the length.
    EXPECT_EQ(std::vector<uint8_t>({3, 0, 0, 0, 1, 2, 3}), state);

    netkit::BitStream reader(stream.GetData(), stream.GetNumberOfBytesUsed());
    bool bit = false;
    reader.ReadBit(bit);
    uint8_t out[3] = {};
    StatePacker unpacker(reader, true);
    unpacker.PackBytes(out, 3);
    EXPECT_TRUE(unpacker.IsOk());
    EXPECT_EQ(0, std::memcmp(block, out, 3));
    // Of the reader's 32 bits 25 are used, and the 7 padding bits cannot make a byte.
    unpacker.PackBytes(out, 1);
    EXPECT_FALSE(unpacker.IsOk());
}

TEST(ViewIDAllocator, BatchesOwnersAndFreeIdentifiers)
{
    ViewIDAllocator server;
    // Batch n covers identifiers 50n to 50n + 49. The server hands out batches 0, 1 and 2, so 149
    // is in batch 2 and belongs to player 1, while 150 would start batch 3, which has no owner
    // yet.
    server.Initialize(50, 100, 0, 0);
    EXPECT_EQ(0u, server.AllocateBatch(0));
    EXPECT_EQ(1u, server.AllocateBatch(1));
    EXPECT_EQ(2u, server.AllocateBatch(1));
    EXPECT_EQ(1, server.FindOwner(NetworkViewID::Allocated(149)));
    EXPECT_EQ(0, server.FindOwner(NetworkViewID::Allocated(10)));
    EXPECT_EQ(-1, server.FindOwner(NetworkViewID::Allocated(150)));
    EXPECT_EQ(0, server.FindOwner(NetworkViewID::Scene(3, 0)));

    ViewIDAllocator client;
    client.Initialize(50, 100, 0, 4);
    ASSERT_TRUE(client.FeedBatch(0));
    ASSERT_TRUE(client.FeedBatch(3));
    EXPECT_EQ(4, client.FindOwner(NetworkViewID::Allocated(160)));
    // The client was not fed batch 1, which holds 60, so it puts that identifier down to 0, the
    // server.
    EXPECT_EQ(0, client.FindOwner(NetworkViewID::Allocated(60)));
    // Identifier 0 is "no view": the first batch starts at 1.
    EXPECT_EQ(NetworkViewID::Allocated(1), client.AllocateViewID());
    // Batches 0 and 3 give 100 identifiers, less the reserved 0 and the one just taken.
    EXPECT_EQ(98u, client.GetFreeCount());
    EXPECT_FALSE(client.FeedBatch(client.GetMaxBatch() + 1));

    ViewIDAllocator tiny;
    tiny.Initialize(1, 1, 0, 1);
    ASSERT_TRUE(tiny.FeedBatch(0));
    EXPECT_TRUE(tiny.AllocateViewID().IsZero()) << "batch 0 of size 1 holds only the zero identifier";
}

} // namespace
