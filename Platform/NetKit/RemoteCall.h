#pragma once
// Named remote calls: the kit's call frame and the table of handlers a
// manager registers by name.
//
//   [27, 64-bit sender time]      optional, as on any engine message
//   11                            the call event
//   name length (1..64), name     letters, digits and '_'
//   32-bit bit count              of the argument data, big-endian
//   argument data                 exactly (bit count + 7) / 8 bytes
//
// All integers are big-endian. A frame that is anything else is malformed:
// the kit drops it before it reaches the manager, and decoding checks it
// again before a handler sees it.
//
// Script strings travel as the kit's string form: a 16-bit big-endian byte
// count (at most kMaxRemoteStringBytes) and the UTF-8 bytes.

#include "Platform/NetKit/NetKit.h"

#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace netkit
{

const size_t kMaxRemoteCallNameBytes = 64;
const size_t kMaxRemoteStringBytes = 4096;

// One decoded call as a handler sees it.
struct RemoteCall
{
    std::string name;
    // Points into the frame; valid for the handler's call only.
    const uint8_t* data = nullptr;
    size_t bitCount = 0;
    SystemAddress sender;
    // The sender's kit time moved to ours; 0 when the frame had none.
    uint64_t timestamp = 0;
};

// True for a name that may travel in a frame.
bool IsValidRemoteCallName(const std::string& name);
// The frame, or empty for an invalid name. Without a timestamp the frame
// starts with 11.
std::vector<uint8_t> EncodeRemoteCall(const std::string& name, const BitStream& arguments, bool withTimestamp,
                                      uint64_t timestamp);
// False, with the reason, for anything that is not exactly one frame.
bool DecodeRemoteCall(const uint8_t* data, size_t size, RemoteCall& out, std::string& outError);

void WriteRemoteString(BitStream& stream, const std::string& text);
// False when truncated or longer than the limit (the stream is then past
// the length only). outValid is false for bytes that are not UTF-8.
bool ReadRemoteString(BitStream& stream, std::string& out, bool& outValid);

class RemoteCallTable
{
public:
    typedef void (*Handler)(const RemoteCall& call, void* context);

    // False for an invalid name; a registered name keeps its first handler.
    bool Register(const std::string& name, Handler handler, void* context);
    bool IsRegistered(const std::string& name) const { return m_Handlers.count(name) != 0; }
    enum Outcome
    {
        kHandled,
        kMalformed,
        kUnregistered,
    };
    // Decodes the frame and calls its handler; the error text unless handled.
    Outcome Handle(const uint8_t* data, size_t size, const SystemAddress& sender, std::string& outError) const;

private:
    struct Entry
    {
        Handler handler;
        void* context;
    };
    std::map<std::string, Entry, std::less<>> m_Handlers;
};

} // namespace netkit
