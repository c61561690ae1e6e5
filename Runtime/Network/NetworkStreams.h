#pragma once
// Whole values in engine messages travel big-endian (floats as IEEE 754
// single precision, times as the kit's 64-bit millisecond clock); a system
// address travels as its address block (netkit::WriteSystemAddress, found
// by argument lookup). Each read reports whether
// enough bits remained; a failed read leaves the value unchanged.

#include <cstdint>

namespace netkit
{
class BitStream;
struct SystemAddress;
} // namespace netkit
struct Quaternionf;

void WriteIntBE(netkit::BitStream& stream, int32_t value);
bool ReadIntBE(netkit::BitStream& stream, int32_t& value);
void WriteShortBE(netkit::BitStream& stream, int16_t value);
bool ReadShortBE(netkit::BitStream& stream, int16_t& value);
void WriteFloatBE(netkit::BitStream& stream, float value);
bool ReadFloatBE(netkit::BitStream& stream, float& value);
void WriteTimeBE(netkit::BitStream& stream, uint64_t time);
bool ReadTimeBE(netkit::BitStream& stream, uint64_t& time);
// Finite and not all zero: a rotation a received message may set.
bool IsUsableRotation(const Quaternionf& rotation);
