#pragma once
// MemoryStream: the kit's byte stream in memory, through which cooked mesh
// data travel from the cooking functions to mesh creation. Values are kept
// in the machine's byte order.
//
// A stream made over a caller's buffer reads it without owning it; one made
// without a buffer owns what it allocates. Writing always lands in a buffer
// the stream owns: the first growth of a stream over a caller's buffer
// copies into a buffer of its own and leaves the caller's alone.

#include <cstdint>

namespace physkit
{

class MemoryStream
{
public:
    // data null: an own buffer of size bytes (none for 0).
    explicit MemoryStream(const uint8_t* data = nullptr, uint32_t size = 0);
    ~MemoryStream();
    MemoryStream(const MemoryStream&) = delete;
    MemoryStream& operator=(const MemoryStream&) = delete;

    // A value the buffer cannot supply reads as 0 and leaves the position.
    uint8_t ReadByte();
    uint16_t ReadWord();
    uint32_t ReadDword();
    float ReadFloat();
    double ReadDouble();
    // Reads are bounded by the capacity, not by what was written. False,
    // copying nothing, when the buffer cannot supply length bytes.
    bool ReadBuffer(void* destination, uint32_t length);

    MemoryStream& StoreByte(uint8_t value);
    MemoryStream& StoreWord(uint16_t value);
    MemoryStream& StoreDword(uint32_t value);
    MemoryStream& StoreFloat(float value);
    MemoryStream& StoreDouble(double value);
    // Stores nothing when the stream would outgrow 32 bits.
    MemoryStream& StoreBuffer(const void* source, uint32_t length);

    uint32_t GetReadPosition() const { return m_ReadPosition; }
    uint32_t GetWritePosition() const { return m_WritePosition; }
    uint32_t GetCapacity() const { return m_Capacity; }
    // Bytes a read can still take.
    uint32_t GetReadableBytes() const { return m_Capacity - m_ReadPosition; }
    const uint8_t* GetData() const { return m_Data; }
    bool OwnsData() const { return m_OwnsData; }

private:
    bool Grow(uint32_t length);

    bool m_OwnsData;
    uint32_t m_ReadPosition;
    uint32_t m_WritePosition;
    uint32_t m_Capacity;
    uint8_t* m_Data;
};

} // namespace physkit
