// The kit's memory stream.

#include "Platform/PhysicsKit/MemoryStream.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace physkit
{

namespace
{
// Small writes grow the buffer by this much; larger ones by twice their length.
const uint32_t kGrowthStep = 4096;
} // namespace

MemoryStream::MemoryStream(const uint8_t* data, uint32_t size)
    : m_OwnsData(data == nullptr), m_ReadPosition(0), m_WritePosition(0), m_Capacity(size), m_Data(nullptr)
{
    if (data != nullptr)
        m_Data = const_cast<uint8_t*>(data);
    else if (size > 0)
        m_Data = static_cast<uint8_t*>(std::malloc(size));
    if (m_Data == nullptr)
        m_Capacity = 0;
}

MemoryStream::~MemoryStream()
{
    if (m_OwnsData)
        std::free(m_Data);
}

bool MemoryStream::ReadBuffer(void* destination, uint32_t length)
{
    // Written as a difference: position + length can wrap in 32 bits.
    if (length > m_Capacity - m_ReadPosition)
        return false;
    if (length > 0)
        std::memcpy(destination, m_Data + m_ReadPosition, length);
    m_ReadPosition += length;
    return true;
}

namespace
{
template <class T>
T ReadValue(MemoryStream& stream)
{
    T value = 0;
    stream.ReadBuffer(&value, sizeof(T));
    return value;
}
} // namespace

uint8_t MemoryStream::ReadByte()
{
    return ReadValue<uint8_t>(*this);
}

uint16_t MemoryStream::ReadWord()
{
    return ReadValue<uint16_t>(*this);
}

uint32_t MemoryStream::ReadDword()
{
    return ReadValue<uint32_t>(*this);
}

float MemoryStream::ReadFloat()
{
    return ReadValue<float>(*this);
}

double MemoryStream::ReadDouble()
{
    return ReadValue<double>(*this);
}

bool MemoryStream::Grow(uint32_t length)
{
    const uint64_t least = uint64_t(m_Capacity) + (length <= kGrowthStep ? kGrowthStep : 2ull * length);
    // Doubling keeps a cooked mesh's many small writes linear in its bytes:
    // a fixed step copied the square of them (a 400,000-triangle mesh's
    // 19 MB, some 20 GB copied).
    uint64_t capacity = std::max<uint64_t>(least, 2ull * m_Capacity);
    if (capacity > UINT32_MAX)
        capacity = least;
    if (capacity > UINT32_MAX)
        return false;
    uint8_t* data = static_cast<uint8_t*>(std::malloc(size_t(capacity)));
    if (data == nullptr)
        return false;
    if (m_WritePosition > 0)
        std::memcpy(data, m_Data, m_WritePosition);
    // A caller's buffer stays the caller's.
    if (m_OwnsData)
        std::free(m_Data);
    m_Data = data;
    m_Capacity = uint32_t(capacity);
    m_OwnsData = true;
    return true;
}

MemoryStream& MemoryStream::StoreBuffer(const void* source, uint32_t length)
{
    // An exactly fitting write grows too; so does the first write over a caller's buffer.
    if ((!m_OwnsData || length >= m_Capacity - m_WritePosition) && !Grow(length))
        return *this;
    if (length > 0)
        std::memcpy(m_Data + m_WritePosition, source, length);
    m_WritePosition += length;
    return *this;
}

MemoryStream& MemoryStream::StoreByte(uint8_t value)
{
    return StoreBuffer(&value, sizeof(value));
}

MemoryStream& MemoryStream::StoreWord(uint16_t value)
{
    return StoreBuffer(&value, sizeof(value));
}

MemoryStream& MemoryStream::StoreDword(uint32_t value)
{
    return StoreBuffer(&value, sizeof(value));
}

MemoryStream& MemoryStream::StoreFloat(float value)
{
    return StoreBuffer(&value, sizeof(value));
}

MemoryStream& MemoryStream::StoreDouble(double value)
{
    return StoreBuffer(&value, sizeof(value));
}

} // namespace physkit
