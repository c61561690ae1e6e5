#pragma once
// Packs or unpacks a sequence of typed values into a kit bit stream: the
// state of one network view. Plain mode writes every value; delta mode
// (given a buffer for the new state) writes a value only when it differs
// from the previous state's (floats: by at least the tolerance), behind one
// flag bit, and keeps every value in force in the new state for the next
// exchange. State buffers hold values in host form in packing order: bool
// and byte 1 byte, int and float 4, a view ID 12, a byte block its 4-byte
// length and its bytes. Reading past the previous state yields zeros, so a
// first delta is taken against all-zero values.
//
// Each operation takes its value by reference: packing reads it, unpacking
// stores into it. A failed read clears IsOk (the value is then unspecified
// and the caller discards the whole state); so does a view ID that has no
// compact form, which writes nothing.

#include "Runtime/Network/NetworkViewID.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace netkit
{
class BitStream;
}
struct Vector3f;
struct Quaternionf;

class StatePacker
{
public:
    // Plain mode.
    StatePacker(netkit::BitStream& stream, bool reading);
    // Delta mode against previous (null or empty: all zeros), into newState.
    StatePacker(netkit::BitStream& stream, bool reading, const uint8_t* previous, size_t previousSize,
                std::vector<uint8_t>& newState);
    StatePacker(const StatePacker&) = delete;
    StatePacker& operator=(const StatePacker&) = delete;

    void PackBool(bool& value);
    void PackByte(uint8_t& value);
    void PackInt(int32_t& value);
    void PackFloat(float& value, float tolerance);
    void PackVector3(Vector3f& value, float tolerance);
    void PackQuaternion(Quaternionf& value, float tolerance);
    void PackViewID(NetworkViewID& value);
    void PackBytes(uint8_t* block, uint32_t length);

    bool IsReading() const { return m_Reading; }
    bool HasChanged() const { return m_Changed; }
    bool IsOk() const { return m_Ok; }

private:
    bool IsDelta() const { return m_NewState != nullptr; }
    // The previous value's bytes (zeros past the end) and the new state's.
    void TakePrevious(void* out, size_t size);
    void Keep(const void* value, size_t size);
    // Reads the "written" flag of a delta value; false when it was not written.
    bool ReadChangeBit();

    netkit::BitStream& m_Stream;
    bool m_Reading;
    const uint8_t* m_Previous = nullptr;
    size_t m_PreviousSize = 0;
    size_t m_ReadPosition = 0;
    std::vector<uint8_t>* m_NewState = nullptr;
    bool m_Changed = false;
    bool m_Ok = true;
};
