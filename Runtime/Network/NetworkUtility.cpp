/*
 * Collects the device's IPv4 addresses into fixed-size text rows, and times one ICMP echo. For the
 * echo, RunPing resets the shared PingTime, copies its address, lets MeasureEcho take a PingSocket
 * from open to close, then stores the result and gives up its reference. The requester can poll
 * the same record meanwhile, because its accessors lock the record's mutex.
 */
#include "Runtime/Network/NetworkUtility.h"

#include "Platform/Device/Device.h"
#include "Runtime/Utilities/LogAssert.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <chrono>
#include <cstring>

int InternalAddressesFromInterfaces(const std::vector<NetworkInterfaceFact>& interfaces, InternalAddressBuffer& buffer)
{
    std::memset(buffer, 0, sizeof(buffer));
    int count = 0;
    for (const NetworkInterfaceFact& facts : interfaces)
    {
        if (!facts.up)
            continue;
        for (const std::string& address : facts.ipv4Addresses)
        {
            // Testing before the copy keeps count a valid row index; an eleventh address ends the
            // search with 10.
            if (count == kMaxInternalAddresses)
                return count;
            if (address == "127.0.0.1" || address.size() >= size_t(kInternalAddressSize))
                continue;
            std::memcpy(buffer[count], address.c_str(), address.size() + 1);
            ++count;
        }
    }
    return count;
}

int GetInternalAddresses(InternalAddressBuffer& buffer)
{
    std::vector<NetworkInterfaceFact> interfaces;
    if (!DeviceListNetworkInterfaces(interfaces))
    {
        // The failure path never reaches the function that zeroes the buffer, so it is done here.
        std::memset(buffer, 0, sizeof(buffer));
        ErrorString("Error getting interface addresses");
        return 0;
    }
    return InternalAddressesFromInterfaces(interfaces, buffer);
}

uint16_t InternetChecksum(const uint8_t* data, size_t size)
{
    uint32_t sum = 0;
    for (size_t i = 0; i + 1 < size; i += 2)
        sum += uint32_t(data[i]) << 8 | data[i + 1];
    // An odd last byte counts as the high half of a word whose low half is 0.
    if (size % 2 != 0)
        sum += uint32_t(data[size - 1]) << 8;
    // One fold can carry again: 0x1FFFF gives 0x10000, which then gives 1.
    while (sum >> 16)
        sum = (sum & 0xFFFF) + (sum >> 16);
    return uint16_t(~sum);
}

void BuildEchoRequest(uint8_t (&request)[kEchoRequestSize])
{
    std::memset(request, 0, sizeof(request));
    request[0] = 8;
    std::memset(request + 8, 'X', kEchoRequestSize - 9);
    // The sum must be taken while bytes 2 and 3 are still 0. Here the words 0x0800, 27 times
    // 0x5858 and 0x5800 add up to 0x9B148, which folds to 0xB151; its complement 0x4EAE is stored
    // as 0x4E, 0xAE.
    const uint16_t checksum = InternetChecksum(request, kEchoRequestSize);
    request[2] = uint8_t(checksum >> 8);
    request[3] = uint8_t(checksum & 0xFF);
}

// ---- PingTime -------------------------------------------------------------------------------------------

PingTime::PingTime(const std::string& ip) : m_IP(ip)
{
}

void PingTime::Retain()
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    ++m_RefCount;
}

void PingTime::Release()
{
    bool last = false;
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        last = --m_RefCount == 0;
    }
    // The delete waits until the lock is gone, since the mutex is a member and must not be
    // destroyed while held.
    if (last)
        delete this;
}

std::string PingTime::GetIP() const
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    return m_IP;
}

int PingTime::GetTime() const
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    return m_Time;
}

bool PingTime::GetIsDone() const
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    return m_Done;
}

void PingTime::Begin()
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    m_Time = -1;
    m_Done = false;
}

void PingTime::Finish(int time)
{
    // Both fields change under one lock, so a requester that sees done then reads this
    // measurement's time.
    std::lock_guard<std::mutex> lock(m_Mutex);
    m_Time = time;
    m_Done = true;
}

// ---- The worker -----------------------------------------------------------------------------------------

namespace
{

const char* const kUtilityFile = "Runtime/Network/NetworkUtility";

void SystemError(const char* message)
{
    // errno is read here, so callers log before they call Close, which may overwrite it.
    LogAssertMessageString(FormatString("%s: %s", message, std::strerror(errno)), 0, kUtilityFile, __LINE__,
                           kLogModeError);
}

// The measurement; -1 when none was made.
int MeasureEcho(const std::string& ip, PingSocket& socket)
{
    if (!socket.Open())
    {
        SystemError("Ping: Error creating socket");
        return -1;
    }
    // Without a limit, a lost reply would block the worker in Receive.
    if (!socket.SetReceiveTimeout(1000))
    {
        SystemError("Ping: Error setting socket options");
        socket.Close();
        return -1;
    }
    if (!socket.Connect(ip))
    {
        SystemError("Ping: Error during connect");
        socket.Close();
        return -1;
    }
    uint8_t request[kEchoRequestSize];
    BuildEchoRequest(request);
    // The clock starts after the packet is built, so only sending and waiting are timed.
    const uint64_t start = socket.Now();
    // The size is cast to signed long so that an error's -1 compares as less than 64; a partial
    // send also counts as failed.
    if (socket.Send(request, sizeof(request)) < long(sizeof(request)))
    {
        SystemError("Ping: Error sending ICMP packet");
        socket.Close();
        return -1;
    }
    uint8_t reply[kEchoRequestSize];
    const long received = socket.Receive(reply, sizeof(reply));
    int time = -1;
    if (received < 0)
        SystemError("Ping: Error receiving ICMP packet response. Possibly a timeout.");
    else if (received == 0)
        PrintfConsole("Ping: Nothing to receive\n");
    else
        time = int(socket.Now() - start);
    if (!socket.Close())
        SystemError("Ping: Error closing socket");
    return time;
}

class IcmpPingSocket : public PingSocket
{
public:
    ~IcmpPingSocket() override
    {
        if (m_Socket >= 0)
            ::close(m_Socket);
    }
    bool Open() override
    {
        m_Socket = ::socket(AF_INET, SOCK_DGRAM, IPPROTO_ICMP);
        return m_Socket >= 0;
    }
    bool SetReceiveTimeout(int milliseconds) override
    {
        // Splits into seconds and microseconds: 1500 ms becomes 1 s and 500000 us.
        timeval timeout = {milliseconds / 1000, (milliseconds % 1000) * 1000};
        return setsockopt(m_Socket, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof(timeout)) == 0;
    }
    bool Connect(const std::string& ip) override
    {
        sockaddr_in address = {};
        address.sin_family = AF_INET;
        // Only dotted IPv4 text converts; a host name fails here.
        if (inet_pton(AF_INET, ip.c_str(), &address.sin_addr) != 1)
            return false;
        return ::connect(m_Socket, reinterpret_cast<sockaddr*>(&address), sizeof(address)) == 0;
    }
    long Send(const uint8_t* data, size_t size) override { return long(::send(m_Socket, data, size, 0)); }
    long Receive(uint8_t* data, size_t size) override { return long(::recv(m_Socket, data, size, 0)); }
    bool Close() override
    {
        const int socket = m_Socket;
        // The member is cleared before closing, so the destructor does not close the same
        // descriptor again, even if this close fails.
        m_Socket = -1;
        return ::close(socket) == 0;
    }
    uint64_t Now() override
    {
        using namespace std::chrono;
        return uint64_t(duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
    }

private:
    int m_Socket = -1;
};

} // namespace

PingSocket* CreateIcmpPingSocket()
{
    // The caller owns the new socket.
    return new IcmpPingSocket;
}

void RunPing(PingTime& ping, PingSocket& socket)
{
    ping.Begin();
    {
        const std::string ip = ping.GetIP();
        int time = -1;
        if (ip.empty())
            LogAssertMessageString("No IP present in PingTime structure.", 0, kUtilityFile, __LINE__, kLogModeError);
        else
            time = MeasureEcho(ip, socket);
        ping.Finish(time);
    }
    // This comes last because it may delete ping; the inner block has already ended every use of
    // it.
    ping.Release();
}
