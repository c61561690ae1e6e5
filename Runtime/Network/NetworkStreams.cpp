/*
 * Turns integers, floats and 64-bit times into fixed-width bit fields and back, each reader taking
 * the fields in the order its writer put them; a final test screens received rotations.
 */
#include "Runtime/Network/NetworkStreams.h"

#include "Runtime/Math/Quaternion.h"

#include <cmath>

#include "Platform/NetKit/NetKit.h"

#include <cstring>

void WriteIntBE(netkit::BitStream& stream, int32_t value)
{
    stream.WriteBits(uint32_t(value), 32);
}

bool ReadIntBE(netkit::BitStream& stream, int32_t& value)
{
    uint32_t bits = 0;
    if (!stream.ReadBits(bits, 32))
        return false;
    value = int32_t(bits);
    return true;
}

void WriteShortBE(netkit::BitStream& stream, int16_t value)
{
    stream.WriteBits(uint16_t(value), 16);
}

bool ReadShortBE(netkit::BitStream& stream, int16_t& value)
{
    uint32_t bits = 0;
    if (!stream.ReadBits(bits, 16))
        return false;
    // Narrowing to 16 bits first restores the sign: 0xFFFF becomes -1, not 65535.
    value = int16_t(uint16_t(bits));
    return true;
}

void WriteFloatBE(netkit::BitStream& stream, float value)
{
    uint32_t bits;
    std::memcpy(&bits, &value, sizeof(bits));
    stream.WriteBits(bits, 32);
}

bool ReadFloatBE(netkit::BitStream& stream, float& value)
{
    uint32_t bits = 0;
    if (!stream.ReadBits(bits, 32))
        return false;
    std::memcpy(&value, &bits, sizeof(value));
    return true;
}

void WriteTimeBE(netkit::BitStream& stream, uint64_t time)
{
    stream.WriteBits(uint32_t(time >> 32), 32);
    stream.WriteBits(uint32_t(time), 32);
}

bool ReadTimeBE(netkit::BitStream& stream, uint64_t& time)
{
    // Testing for both halves up front means a stream with 40 bits left fails before any are
    // consumed.
    if (stream.GetNumberOfUnreadBits() < 64)
        return false;
    uint32_t high = 0, low = 0;
    stream.ReadBits(high, 32);
    stream.ReadBits(low, 32);
    time = (uint64_t(high) << 32) | low;
    return true;
}

bool IsUsableRotation(const Quaternionf& q)
{
    // Negative zero compares equal to 0.0f, so a quaternion of mixed zeros is refused too.
    return std::isfinite(q.x) && std::isfinite(q.y) && std::isfinite(q.z) && std::isfinite(q.w) &&
           (q.x != 0.0f || q.y != 0.0f || q.z != 0.0f || q.w != 0.0f);
}
