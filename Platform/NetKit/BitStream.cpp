/*
 * Packs values into a byte vector bit by bit, highest bit first, and reads them back in the same
 * order; helpers at the end print, resolve and transmit IPv4 addresses. Writers add bits with OR,
 * so they rely on two rules: m_Bytes has just the bytes m_WriteBit needs, and the unused low bits
 * of the last byte are zero. Reads check the length first and, when it falls short, return false
 * without moving m_ReadBit.
 */
#include "Platform/NetKit/NetKit.h"

#include <arpa/inet.h>
#include <netdb.h>

#include <cstring>

namespace netkit
{

BitStream::BitStream(const uint8_t* data, size_t byteCount) : m_Bytes(data, data + byteCount), m_WriteBit(byteCount * 8)
{
}

BitStream BitStream::FromBits(const uint8_t* data, size_t bitCount)
{
    BitStream stream(data, (bitCount + 7) / 8);
    stream.m_WriteBit = bitCount;
    // Bits past the count are clear, so later writes add to them cleanly.
    if (bitCount % 8 != 0)
        stream.m_Bytes.back() &= uint8_t(0xFF00u >> (bitCount % 8));
    return stream;
}

// Consumes source while copying: 70 unread bits go as 32, 32 and 6. source must be another stream,
// since a stream copied to itself gains unread bits as fast as it reads them.
void BitStream::WriteUnreadBitsOf(BitStream& source)
{
    uint32_t bits = 0;
    while (source.GetNumberOfUnreadBits() >= 32 && source.ReadBits(bits, 32))
        WriteBits(bits, 32);
    const int rest = int(source.GetNumberOfUnreadBits());
    if (rest > 0 && source.ReadBits(bits, rest))
        WriteBits(bits, rest);
}

void BitStream::Reset()
{
    m_Bytes.clear();
    m_WriteBit = 0;
    m_ReadBit = 0;
}

void BitStream::WriteBit(bool bit)
{
    if (m_WriteBit % 8 == 0)
        m_Bytes.push_back(0);
    if (bit)
        m_Bytes[m_WriteBit / 8] |= uint8_t(0x80u >> (m_WriteBit % 8));
    ++m_WriteBit;
}

// Writes the low bitCount bits of value, at most 32. With 3 bits of the current byte used, the
// 10-bit value 1010101011 first fills the 5 free bits with 10101, then starts a new byte with
// 01011, shifted left by 3.
void BitStream::WriteBits(uint32_t value, int bitCount)
{
    // As many bits at a time as the current byte has room for.
    while (bitCount > 0)
    {
        const int used = int(m_WriteBit % 8);
        if (used == 0)
            m_Bytes.push_back(0);
        const int room = 8 - used;
        const int take = bitCount < room ? bitCount : room;
        const uint32_t bits = (value >> (bitCount - take)) & ((1u << take) - 1);
        m_Bytes.back() |= uint8_t(bits << (room - take));
        m_WriteBit += size_t(take);
        bitCount -= take;
    }
}

void BitStream::WriteBytes(const void* data, size_t byteCount)
{
    const uint8_t* bytes = static_cast<const uint8_t*>(data);
    if (m_WriteBit % 8 == 0)
    {
        m_Bytes.insert(m_Bytes.end(), bytes, bytes + byteCount);
        m_WriteBit += byteCount * 8;
        return;
    }
    for (size_t i = 0; i < byteCount; ++i)
        WriteBits(bytes[i], 8);
}

bool BitStream::ReadBit(bool& bit)
{
    if (m_ReadBit >= m_WriteBit)
        return false;
    bit = (m_Bytes[m_ReadBit / 8] & (0x80u >> (m_ReadBit % 8))) != 0;
    ++m_ReadBit;
    return true;
}

bool BitStream::ReadBits(uint32_t& value, int bitCount)
{
    // A failed read leaves value alone; a bitCount of 0 succeeds and sets it to 0.
    if (bitCount < 0 || bitCount > 32 || GetNumberOfUnreadBits() < size_t(bitCount))
        return false;
    uint32_t result = 0;
    while (bitCount > 0)
    {
        const int room = 8 - int(m_ReadBit % 8);
        const int take = bitCount < room ? bitCount : room;
        const uint32_t bits = (uint32_t(m_Bytes[m_ReadBit / 8]) >> (room - take)) & ((1u << take) - 1);
        result = (result << take) | bits;
        m_ReadBit += size_t(take);
        bitCount -= take;
    }
    value = result;
    return true;
}

bool BitStream::ReadBytes(void* data, size_t byteCount)
{
    // Dividing the unread bits, rather than multiplying byteCount by 8, cannot overflow on a huge
    // count.
    if (GetNumberOfUnreadBits() / 8 < byteCount)
        return false;
    uint8_t* out = static_cast<uint8_t*>(data);
    if (m_ReadBit % 8 == 0)
    {
        if (byteCount != 0)
            std::memcpy(out, m_Bytes.data() + m_ReadBit / 8, byteCount);
        m_ReadBit += byteCount * 8;
        return true;
    }
    for (size_t i = 0; i < byteCount; ++i)
    {
        uint32_t byte = 0;
        ReadBits(byte, 8);
        out[i] = uint8_t(byte);
    }
    return true;
}

bool BitStream::IgnoreBytes(size_t byteCount)
{
    if (GetNumberOfUnreadBits() / 8 < byteCount)
        return false;
    m_ReadBit += byteCount * 8;
    return true;
}

std::string SystemAddress::ToString() const
{
    return AddressToString(*this);
}

// host is in host byte order, with the first octet in its highest byte.
std::string AddressToString(const SystemAddress& address)
{
    char text[32];
    std::snprintf(text, sizeof(text), "%u.%u.%u.%u:%u", (address.host >> 24) & 0xFF, (address.host >> 16) & 0xFF,
                  (address.host >> 8) & 0xFF, address.host & 0xFF, address.port);
    return text;
}

bool ResolveHost(const std::string& host, uint32_t& outHost)
{
    in_addr parsed;
    // A numeric address is converted directly; other text goes to getaddrinfo, which may block
    // while it looks the name up.
    if (inet_pton(AF_INET, host.c_str(), &parsed) == 1)
    {
        outHost = ntohl(parsed.s_addr);
        return true;
    }
    addrinfo hints = {};
    hints.ai_family = AF_INET;
    addrinfo* found = nullptr;
    if (getaddrinfo(host.c_str(), nullptr, &hints, &found) != 0 || found == nullptr)
        return false;
    // The AF_INET hint makes this cast valid. The first result is used.
    outHost = ntohl(reinterpret_cast<sockaddr_in*>(found->ai_addr)->sin_addr.s_addr);
    freeaddrinfo(found);
    return true;
}

void WriteSystemAddress(BitStream& stream, const SystemAddress& address)
{
    // The host travels with its bits inverted, and ReadSystemAddress inverts it back, so the two
    // change together.
    stream.WriteBits(~address.host, 32);
    stream.WriteBits(address.port, 16);
}

bool ReadSystemAddress(BitStream& stream, SystemAddress& address)
{
    // Checked for both fields at once (32 + 16 bits), so a short stream leaves address untouched
    // and the two reads cannot fail.
    if (stream.GetNumberOfUnreadBits() < 48)
        return false;
    uint32_t host = 0, port = 0;
    stream.ReadBits(host, 32);
    stream.ReadBits(port, 16);
    address.host = ~host;
    address.port = uint16_t(port);
    return true;
}

} // namespace netkit
