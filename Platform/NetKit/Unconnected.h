#pragma once
// The kit's unconnected datagrams, sent outside any link on a peer's own
// socket: a ping and the pong that answers it. Fixed length, versioned:
//
//   0xFF 'K' 'N' 'P', version, kind (1 ping, 2 pong), 8-byte nonce,
//   64-bit big-endian sender time (the sender's kit clock, milliseconds)
//
// A pong carries the nonce of the ping it answers; a peer counts a pong
// only from an address it pinged, with that ping's nonce. A datagram of any
// other length or magic is not the kit's and goes on to ENet.

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace netkit
{

const size_t kUnconnectedSize = 22;
const size_t kUnconnectedNonceSize = 8;

struct UnconnectedDatagram
{
    enum Kind : uint8_t
    {
        kPing = 1,
        kPong = 2,
    };
    Kind kind = kPing;
    std::array<uint8_t, kUnconnectedNonceSize> nonce{};
    uint64_t time = 0;
};

std::vector<uint8_t> EncodeUnconnected(const UnconnectedDatagram& datagram);
// False for anything that is not exactly one datagram of this version.
bool DecodeUnconnected(const uint8_t* data, size_t size, UnconnectedDatagram& out);

} // namespace netkit
