#pragma once
// Loopback helpers of the networking tests: kit peers bound to 127.0.0.1
// port 0, and a pump that services them until a condition holds (bounded by
// a wall-clock limit, so a lost packet fails the test instead of hanging it).

#include "Platform/NetKit/NetKit.h"

#include <chrono>
#include <functional>
#include <initializer_list>
#include <memory>
#include <vector>

namespace nettest
{

inline std::unique_ptr<netkit::Peer> StartPeer(int maxIncoming)
{
    std::unique_ptr<netkit::Peer> peer = netkit::CreateEnetPeer();
    if (peer && !peer->Startup(maxIncoming, "127.0.0.1", 0))
        peer.reset();
    return peer;
}

// Calls step until done() or the limit passes; true when done.
inline bool PumpUntil(const std::function<void()>& step, const std::function<bool()>& done, double seconds = 5.0)
{
    const auto until = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (!done())
    {
        if (std::chrono::steady_clock::now() > until)
            return false;
        step();
    }
    return true;
}

// An engine message of whole values: the number, then each value as a
// 32-bit big-endian integer.
inline std::vector<uint8_t> BigEndianInts(uint8_t first, std::initializer_list<int32_t> values)
{
    netkit::BitStream stream;
    stream.WriteBits(first, 8);
    for (int32_t v : values)
        stream.WriteBits(uint32_t(v), 32);
    return std::vector<uint8_t>(stream.GetData(), stream.GetData() + stream.GetNumberOfBytesUsed());
}

// Receives everything a peer has now into its inbox.
struct Inbox
{
    netkit::Peer* peer = nullptr;
    std::vector<std::unique_ptr<netkit::Packet>> packets;

    void Drain()
    {
        while (std::unique_ptr<netkit::Packet> packet = peer->Receive())
            packets.push_back(std::move(packet));
    }
    // The first packet whose message number (first byte) is number, or null.
    const netkit::Packet* Find(int number) const
    {
        for (const auto& packet : packets)
            if (!packet->data.empty() && packet->data[0] == number)
                return packet.get();
        return nullptr;
    }
    bool Has(int number) const { return Find(number) != nullptr; }
};

} // namespace nettest
