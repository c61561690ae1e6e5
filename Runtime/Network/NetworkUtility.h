#pragma once
// Two operating-system services of the networking: this device's internal
// IPv4 addresses (published with a host registration), and an ICMP echo
// ("ping") measured on a worker thread the network manager owns.
//
// A PingTime is shared by the requester and the worker, reference counted
// and guarded by its own mutex. Every path of the worker ends with the
// record done (time -1 when nothing was measured) and exactly one release.
// The worker reaches the socket through PingSocket, so that tests drive it
// without the privilege an ICMP socket needs.

#include <cstddef>
#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

struct NetworkInterfaceFact;

const int kMaxInternalAddresses = 10;
const int kInternalAddressSize = 16;
typedef char InternalAddressBuffer[kMaxInternalAddresses][kInternalAddressSize];

// Up interfaces' IPv4 addresses as dotted text, "127.0.0.1" not counted,
// at most 10; the buffer is zeroed first. Returns the count.
int InternalAddressesFromInterfaces(const std::vector<NetworkInterfaceFact>& interfaces,
                                    InternalAddressBuffer& buffer);
// The same from the device's interface list; 0 (logged) when it cannot be read.
int GetInternalAddresses(InternalAddressBuffer& buffer);

const size_t kEchoRequestSize = 64;
// Type 8, code 0, the RFC 1071 checksum, identifier and sequence 0, then
// "X" up to the last byte, which is 0.
void BuildEchoRequest(uint8_t (&request)[kEchoRequestSize]);
uint16_t InternetChecksum(const uint8_t* data, size_t size);

class PingTime
{
public:
    // One reference, the requester's.
    explicit PingTime(const std::string& ip);
    PingTime(const PingTime&) = delete;
    PingTime& operator=(const PingTime&) = delete;

    void Retain();
    // The last release deletes the record.
    void Release();

    std::string GetIP() const;
    int GetTime() const;
    bool GetIsDone() const;
    // Time -1, not done: a measurement runs.
    void Begin();
    void Finish(int time);

private:
    ~PingTime() = default;

    mutable std::mutex m_Mutex;
    int m_RefCount = 1;
    int m_Time = -1;
    bool m_Done = false;
    std::string m_IP;
};

// What the worker does with a socket; the real one opens an ICMP datagram socket.
class PingSocket
{
public:
    virtual ~PingSocket() {}
    virtual bool Open() = 0;
    virtual bool SetReceiveTimeout(int milliseconds) = 0;
    virtual bool Connect(const std::string& ip) = 0;
    // Bytes sent or received; -1 on an error (a receive time-out included).
    virtual long Send(const uint8_t* data, size_t size) = 0;
    virtual long Receive(uint8_t* data, size_t size) = 0;
    virtual bool Close() = 0;
    // Milliseconds of a monotonic clock.
    virtual uint64_t Now() = 0;
};

PingSocket* CreateIcmpPingSocket();

// The worker's body: measures one echo and releases the worker's reference,
// which the caller took for it.
void RunPing(PingTime& ping, PingSocket& socket);
