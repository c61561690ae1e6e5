/*
 * Turns a script message into a packet's archive and back. Writing appends length-prefixed texts
 * to one buffer; reading walks the same sequence through an ArchiveReader and stops with a reason
 * at the first mismatch. Both directions share the class name and the key table, so a change to
 * either changes the format for both. PrefixPacketData adds the type in front, which the
 * unarchiving does not expect to find there.
 */
#include "Plugins/GameKitPacket.h"

#include "Runtime/Utilities/LogAssert.h"
#include "Runtime/Utilities/Word.h"

#include <cstring>

namespace
{

const char kClassName[] = "GameKitPacket";
const char* const kKeys[] = {"gameObject", "methodName", "parameter"};

// Writes the most significant byte first whatever the machine's byte order: 300 becomes 00 00 01
// 2C.
void AppendLength(std::vector<uint8_t>& bytes, uint32_t length)
{
    for (int shift = 24; shift >= 0; shift -= 8)
        bytes.push_back(uint8_t(length >> shift));
}

void AppendText(std::vector<uint8_t>& bytes, const std::string& text)
{
    AppendLength(bytes, uint32_t(text.size()));
    bytes.insert(bytes.end(), text.begin(), text.end());
}

// Reads the archive front to back; every read checks what is left.
class ArchiveReader
{
public:
    ArchiveReader(const uint8_t* bytes, size_t length) : m_Bytes(bytes), m_Left(length) {}

    // On failure outText keeps its old content, but the cursor may already be past the length, so
    // do not read on after a false.
    bool Text(size_t limit, std::string& outText)
    {
        if (m_Left < 4)
            return false;
        uint32_t length = uint32_t(m_Bytes[0]) << 24 | uint32_t(m_Bytes[1]) << 16 | uint32_t(m_Bytes[2]) << 8 |
                          uint32_t(m_Bytes[3]);
        m_Bytes += 4;
        m_Left -= 4;
        // m_Left no longer counts the four length bytes here. Comparing sizes, without first
        // adding to the pointer, keeps a length such as 0xFFFFFFFF from reaching past the end.
        if (length > limit || length > m_Left)
            return false;
        outText.assign(reinterpret_cast<const char*>(m_Bytes), length);
        m_Bytes += length;
        m_Left -= length;
        return true;
    }

    bool IsAtEnd() const { return m_Left == 0; }

private:
    const uint8_t* m_Bytes;
    size_t m_Left;
};

} // namespace

bool IsGameKitPacketText(const std::string& text)
{
    return text.size() <= kGameKitPacketTextLimit && text.find('\0') == std::string::npos && IsValidUTF8(text);
}

std::vector<uint8_t> ArchiveGameKitPacket(const GameKitPacket& packet)
{
    std::vector<uint8_t> bytes;
    bytes.reserve(64 + packet.gameObject.size() + packet.methodName.size() + packet.parameter.size());
    AppendText(bytes, kClassName);
    const std::string* values[] = {&packet.gameObject, &packet.methodName, &packet.parameter};
    for (int i = 0; i < 3; ++i)
    {
        AppendText(bytes, kKeys[i]);
        AppendText(bytes, *values[i]);
    }
    return bytes;
}

bool UnarchiveGameKitPacket(const uint8_t* bytes, size_t length, GameKitPacket& outPacket, std::string& outReason)
{
    ArchiveReader reader(bytes, length);
    std::string name;
    // The limit counts the terminating NUL, 14 for a name of 13 letters, so it is the comparison
    // that demands the exact name.
    if (!reader.Text(sizeof(kClassName), name) || name != kClassName)
    {
        outReason = "its archive is not of the class GameKitPacket";
        return false;
    }
    // Values are read straight into outPacket, so a failure further on leaves it partly filled.
    std::string* values[] = {&outPacket.gameObject, &outPacket.methodName, &outPacket.parameter};
    for (int i = 0; i < 3; ++i)
    {
        std::string key;
        if (!reader.Text(std::strlen(kKeys[i]), key) || key != kKeys[i])
        {
            outReason = FormatString("its archive lacks the key \"%s\"", kKeys[i]);
            return false;
        }
        if (!reader.Text(kGameKitPacketTextLimit, *values[i]) || !IsGameKitPacketText(*values[i]))
        {
            outReason = FormatString("its \"%s\" is not a text of up to %zu bytes of UTF-8", kKeys[i],
                                     kGameKitPacketTextLimit);
            return false;
        }
    }
    if (!reader.IsAtEnd())
    {
        outReason = "bytes follow its archive";
        return false;
    }
    return true;
}

std::vector<uint8_t> PrefixPacketData(const std::vector<uint8_t>& data, uint32_t type)
{
    std::vector<uint8_t> bytes;
    bytes.reserve(data.size() + 4);
    AppendLength(bytes, type);
    bytes.insert(bytes.end(), data.begin(), data.end());
    return bytes;
}
