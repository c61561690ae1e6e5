/*
 * Turns a named call into a flat frame and back, and dispatches received frames to registered
 * handlers. EncodeRemoteCall and DecodeRemoteCall mirror each other field by field, so a layout
 * change has to be made in both. Handle decodes, looks up the name and runs the handler before it
 * returns, while the frame RemoteCall::data points into is still there. The string helpers work on
 * the argument stream, not on the frame.
 */
#include "Platform/NetKit/RemoteCall.h"

#include "Platform/NetKit/Handshake.h"
#include "Runtime/Utilities/Word.h"

namespace netkit
{

namespace
{

// The kTimestamp byte and 8 bytes of time.
const size_t kTimestampBytes = 9;

bool IsNameCharacter(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
}

uint32_t LoadIntBE(const uint8_t* in)
{
    // Widened before the shift: as a plain int, a top byte of 128 or more would reach the sign
    // bit.
    return uint32_t(in[0]) << 24 | uint32_t(in[1]) << 16 | uint32_t(in[2]) << 8 | uint32_t(in[3]);
}

} // namespace

bool IsValidRemoteCallName(const std::string& name)
{
    if (name.empty() || name.size() > kMaxRemoteCallNameBytes)
        return false;
    for (char c : name)
        if (!IsNameCharacter(c))
            return false;
    return true;
}

std::vector<uint8_t> EncodeRemoteCall(const std::string& name, const BitStream& arguments, bool withTimestamp,
                                      uint64_t timestamp)
{
    std::vector<uint8_t> frame;
    if (!IsValidRemoteCallName(name))
        return frame;
    if (withTimestamp)
    {
        frame.resize(kTimestampBytes);
        frame[0] = kTimestamp;
        StoreTimeBE(timestamp, frame.data() + 1);
    }
    frame.push_back(kRpc);
    frame.push_back(uint8_t(name.size()));
    frame.insert(frame.end(), name.begin(), name.end());
    const uint32_t bits = uint32_t(arguments.GetNumberOfBitsUsed());
    // Most significant byte first: 300 bits go out as 0, 0, 1, 44.
    for (int shift = 24; shift >= 0; shift -= 8)
        frame.push_back(uint8_t(bits >> shift));
    frame.insert(frame.end(), arguments.GetData(), arguments.GetData() + arguments.GetNumberOfBytesUsed());
    return frame;
}

bool DecodeRemoteCall(const uint8_t* data, size_t size, RemoteCall& out, std::string& outError)
{
    size_t at = 0;
    out.timestamp = 0;
    // Strictly greater, so at least one byte follows the timestamp.
    if (size > kTimestampBytes && data[0] == kTimestamp)
    {
        out.timestamp = LoadTimeBE(data + 1);
        at = kTimestampBytes;
    }
    if (size < at + 2 || data[at] != kRpc)
    {
        outError = "not a call frame";
        return false;
    }
    const size_t nameLength = data[at + 1];
    at += 2;
    if (nameLength == 0 || nameLength > kMaxRemoteCallNameBytes || size < at + nameLength + 4)
    {
        outError = "a call frame with a truncated or oversized name";
        return false;
    }
    std::string name(reinterpret_cast<const char*>(data + at), nameLength);
    if (!IsValidRemoteCallName(name))
    {
        outError = "a call frame with an invalid name";
        return false;
    }
    at += nameLength;
    const size_t bits = LoadIntBE(data + at);
    at += 4;
    // 13 bits need (13 + 7) / 8 = 2 bytes; a frame with 1 or 3 left is refused.
    if ((bits + 7) / 8 != size - at)
    {
        outError = "a call frame whose argument length does not match its bit count";
        return false;
    }
    // Set only after the last check; a refused frame may still have changed out.timestamp.
    out.name = std::move(name);
    out.data = data + at;
    out.bitCount = bits;
    return true;
}

void WriteRemoteString(BitStream& stream, const std::string& text)
{
    // Cut to the limit, since ReadRemoteString refuses a greater length.
    const size_t length = text.size() < kMaxRemoteStringBytes ? text.size() : kMaxRemoteStringBytes;
    stream.WriteBits(uint32_t(length), 16);
    stream.WriteBytes(text.data(), length);
}

bool ReadRemoteString(BitStream& stream, std::string& out, bool& outValid)
{
    outValid = false;
    uint32_t length = 0;
    if (!stream.ReadBits(length, 16) || length > kMaxRemoteStringBytes || length * 8 > stream.GetNumberOfUnreadBits())
        return false;
    out.resize(length);
    if (length != 0 && !stream.ReadBytes(&out[0], length))
        return false;
    // Bad UTF-8 still returns true: the bytes are consumed, and the caller can read the next
    // argument.
    outValid = IsValidUTF8(out);
    return true;
}

bool RemoteCallTable::Register(const std::string& name, Handler handler, void* context)
{
    if (!IsValidRemoteCallName(name) || handler == nullptr)
        return false;
    // emplace leaves an existing entry alone, and the result is true all the same.
    m_Handlers.emplace(name, Entry{handler, context});
    return true;
}

RemoteCallTable::Outcome RemoteCallTable::Handle(const uint8_t* data, size_t size, const SystemAddress& sender,
                                                 std::string& outError) const
{
    RemoteCall call;
    if (!DecodeRemoteCall(data, size, call, outError))
        return kMalformed;
    auto found = m_Handlers.find(call.name);
    if (found == m_Handlers.end())
    {
        outError = "a call to the unregistered function '" + call.name + "'";
        return kUnregistered;
    }
    call.sender = sender;
    found->second.handler(call, found->second.context);
    return kHandled;
}

} // namespace netkit
