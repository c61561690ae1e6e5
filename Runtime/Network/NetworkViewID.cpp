/*
 * Packs a view identity into the shortest wire form that holds it and unpacks it again. Write asks
 * IsWritable first, so a refused identifier leaves the stream untouched, and then picks a form by
 * the size of the fields. Read takes the header bits one at a time to learn which form follows.
 * Both go through WriteField and ReadField, which must split a value in the same way.
 */
#include "Runtime/Network/NetworkViewID.h"

#include "Platform/NetKit/NetKit.h"
#include "Runtime/Serialize/TransferUtility.h"
#include "Runtime/Utilities/LogAssert.h"

namespace
{

// A field of the compact form as raw bits of the little-endian value.
void WriteField(netkit::BitStream& stream, uint32_t value, int bitCount)
{
    // Whole low bytes go first and the leftover bits last: a 14-bit 0x1234 goes out as 0x34 in 8
    // bits, then 0x12 in 6.
    int shift = 0;
    for (; bitCount - shift >= 8; shift += 8)
        stream.WriteBits((value >> shift) & 0xFF, 8);
    if (bitCount > shift)
        stream.WriteBits((value >> shift) & ((1u << (bitCount - shift)) - 1), bitCount - shift);
}

bool ReadField(netkit::BitStream& stream, uint32_t& value, int bitCount)
{
    value = 0;
    int shift = 0;
    uint32_t part = 0;
    for (; bitCount - shift >= 8; shift += 8)
    {
        if (!stream.ReadBits(part, 8))
            return false;
        value |= part << shift;
    }
    if (bitCount > shift)
    {
        if (!stream.ReadBits(part, bitCount - shift))
            return false;
        value |= part << shift;
    }
    return true;
}

} // namespace

template <class TransferFunction>
void NetworkViewID::Transfer(TransferFunction& transfer)
{
    // The level prefix is not stored, since it depends on how the level was loaded.
    transfer.Transfer(id, "m_ID");
    transfer.Transfer(type, "m_Type");
}

INSTANTIATE_TEMPLATE_TRANSFER(NetworkViewID)

bool NetworkViewID::IsWritable() const
{
    if (type == kScene)
        return id < 16384 && levelPrefix < 32768;
    return id <= kMaxAllocatedID;
}

bool NetworkViewID::Write(netkit::BitStream& stream) const
{
    if (!IsWritable())
        return false;
    if (type == kScene)
    {
        // Both fields must fit for the short form: id 5 under prefix 16 already takes 32 bits.
        if (id < 1024 && levelPrefix < 16)
        {
            stream.WriteBits(0, 2);
            WriteField(stream, levelPrefix, 4);
            WriteField(stream, id, 10);
        }
        else
        {
            stream.WriteBits(4, 3); // 1 0 0
            WriteField(stream, levelPrefix, 15);
            WriteField(stream, id, 14);
        }
    }
    else if (id < 16384)
    {
        stream.WriteBits(1, 2); // 0 1
        WriteField(stream, id, 14);
    }
    else
    {
        stream.WriteBits(5, 3); // 1 0 1
        WriteField(stream, id, 29);
    }
    return true;
}

bool NetworkViewID::Read(netkit::BitStream& stream)
{
    *this = NetworkViewID();
    // The shortest form is 16 bits, so after this check the two short branches cannot run out of
    // bits.
    if (stream.GetNumberOfUnreadBits() < 16)
        return false;
    bool longer = false;
    stream.ReadBit(longer);
    bool allocated = false;
    if (!longer)
    {
        stream.ReadBit(allocated);
        if (allocated)
            return ReadField(stream, id, 14);
        type = kScene;
        return ReadField(stream, levelPrefix, 4) && ReadField(stream, id, 10);
    }
    bool reserved = false;
    stream.ReadBit(reserved);
    // Two header bits are gone by now, so 30 more complete the 32-bit form and 62 the 64-bit one.
    const size_t needed = reserved ? 62 : 30;
    if (stream.GetNumberOfUnreadBits() < needed)
        return false;
    stream.ReadBit(allocated);
    type = allocated ? kAllocated : kScene;
    if (reserved)
        return true;
    if (allocated)
        return ReadField(stream, id, 29);
    return ReadField(stream, levelPrefix, 15) && ReadField(stream, id, 14);
}

std::string NetworkViewID::ToString() const
{
    if (type == kScene)
        return FormatString("SceneID: %u Level Prefix: %u", id, levelPrefix);
    return FormatString("AllocatedID: %d", int(id));
}
