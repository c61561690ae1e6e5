/*
 * Packs a ping or pong into a fixed 22 bytes and parses it back. Both functions use the same
 * offsets (magic 0, version 4, kind 5, nonce 6, time 14), so they have to change together.
 */
#include "Platform/NetKit/Unconnected.h"

#include "Platform/NetKit/Handshake.h"

#include <cstring>

namespace netkit
{

namespace
{

const uint8_t kMagic[4] = {0xFF, 'K', 'N', 'P'};
const uint8_t kVersion = 1;

} // namespace

std::vector<uint8_t> EncodeUnconnected(const UnconnectedDatagram& datagram)
{
    std::vector<uint8_t> bytes(kUnconnectedSize);
    std::memcpy(bytes.data(), kMagic, sizeof(kMagic));
    bytes[4] = kVersion;
    bytes[5] = datagram.kind;
    std::memcpy(bytes.data() + 6, datagram.nonce.data(), kUnconnectedNonceSize);
    StoreTimeBE(datagram.time, bytes.data() + 6 + kUnconnectedNonceSize);
    return bytes;
}

bool DecodeUnconnected(const uint8_t* data, size_t size, UnconnectedDatagram& out)
{
    // The size is tested first, which keeps the reads after it inside the buffer.
    if (size != kUnconnectedSize || std::memcmp(data, kMagic, sizeof(kMagic)) != 0 || data[4] != kVersion)
        return false;
    if (data[5] != UnconnectedDatagram::kPing && data[5] != UnconnectedDatagram::kPong)
        return false;
    // The cast is reached only for kPing or kPong.
    out.kind = UnconnectedDatagram::Kind(data[5]);
    std::memcpy(out.nonce.data(), data + 6, kUnconnectedNonceSize);
    out.time = LoadTimeBE(data + 6 + kUnconnectedNonceSize);
    return true;
}

} // namespace netkit
