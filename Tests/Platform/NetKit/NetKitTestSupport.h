#pragma once
// Loopback helpers of the networking tests: kit peers bound to a loopback
// address, port 0, bare UDP sockets, a pump that services them until a condition
// holds (bounded by a wall-clock limit, so a lost packet fails the test
// instead of hanging it), and a null peer for the fuzzers.

#include "Platform/NetKit/NetKit.h"
#include "Platform/NetKit/ProxyMessages.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <functional>
#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

namespace nettest
{

// A kit peer bound to host port 0 (another loopback address, such as
// 127.0.0.2, stands for another system).
inline std::unique_ptr<netkit::Peer> StartPeer(int maxIncoming, const char* host = "127.0.0.1")
{
    std::unique_ptr<netkit::Peer> peer = netkit::CreateEnetPeer();
    if (peer && !peer->Startup(maxIncoming, host, 0))
        peer.reset();
    return peer;
}

// The bytes a stream has written so far.
inline std::vector<uint8_t> Bytes(const netkit::BitStream& stream)
{
    return std::vector<uint8_t>(stream.GetData(), stream.GetData() + stream.GetNumberOfBytesUsed());
}

// A proxy client's init naming the server it wants relayed.
inline std::vector<uint8_t> ProxyClientInit(const netkit::SystemAddress& server)
{
    netkit::BitStream init;
    init.WriteBits(netkit::kProxyClientInit, 8);
    init.WriteBits(1, 32);
    netkit::WriteSystemAddress(init, server);
    init.WriteBit(false);
    init.WriteBit(false);
    init.WriteBits(1, 32);
    return Bytes(init);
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

// A kit peer without a socket, for the fuzzers: every send is swallowed,
// every address counts as connected, nothing arrives. It is active once
// started (or from the start), names itself 127.0.0.1:1000 and its clock
// stands at 5 s.
class NullPeer : public netkit::Peer
{
public:
    explicit NullPeer(bool active = false) : m_Active(active) {}

    bool Startup(int, const std::string&, uint16_t) override
    {
        m_Active = true;
        return true;
    }
    bool Connect(const std::string&, uint16_t, const std::string&) override { return true; }
    void Shutdown(uint32_t) override { m_Active = false; }
    bool IsActive() const override { return m_Active; }
    int NumberOfConnections() const override { return 0; }
    int GetMaximumIncomingConnections() const override { return 8; }
    void SetIncomingPassword(const std::string&) override {}
    std::string GetIncomingPassword() const override { return std::string(); }
    void DisableSecurity() override {}
    bool Send(const uint8_t*, size_t, netkit::Priority, netkit::Reliability, int, const netkit::SystemAddress&,
              bool) override
    {
        return true;
    }
    std::unique_ptr<netkit::Packet> Receive() override { return nullptr; }
    void CloseConnection(const netkit::SystemAddress&, bool) override {}
    bool IsConnected(const netkit::SystemAddress&) const override { return true; }
    netkit::SystemAddress GetOwnAddress() const override
    {
        netkit::SystemAddress own;
        own.host = 0x7F000001;
        own.port = 1000;
        return own;
    }
    void SetOccasionalPing(bool) override {}
    void ReportMalformed(const netkit::SystemAddress&) override {}
    void Ban(const netkit::SystemAddress&, uint32_t) override {}
    uint64_t GetTime() const override { return 5000; }

private:
    bool m_Active;
};

// A bare UDP socket on 127.0.0.1 standing for another system.
struct RawSocket
{
    int fd = socket(AF_INET, SOCK_DGRAM, 0);
    uint16_t port = 0;

    RawSocket()
    {
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address));
        socklen_t length = sizeof(address);
        getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
        port = ntohs(address.sin_port);
        timeval timeout{2, 0};
        setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof(timeout));
    }
    RawSocket(const RawSocket&) = delete;
    RawSocket& operator=(const RawSocket&) = delete;
    ~RawSocket() { close(fd); }
    void SendTo(uint16_t to, const std::vector<uint8_t>& bytes)
    {
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        address.sin_port = htons(to);
        sendto(fd, bytes.data(), bytes.size(), 0, reinterpret_cast<sockaddr*>(&address), sizeof(address));
    }
    std::vector<uint8_t> Receive()
    {
        std::vector<uint8_t> bytes(64);
        const ssize_t got = recv(fd, bytes.data(), bytes.size(), 0);
        bytes.resize(got > 0 ? size_t(got) : 0);
        return bytes;
    }
};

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
