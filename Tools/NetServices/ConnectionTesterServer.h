#pragma once
// The connection test server. A client's tester connects and asks for
//   107  its NAT type (answered with 108), or
//   253  a connection back to the port it names (32-bit big-endian) on the
//        host it connects from: the server connects there, and closes the
//        link once it is accepted; when the connection back fails the
//        client gets 254.
// It connects back only to the requester's own host, one attempt per
// requester at a time; every request takes a token of its address's
// bucket, and abuse earns a temporary ban. Main thread of its program.

#include "Platform/NetKit/NatTypeDetection.h"
#include "Platform/NetKit/NetKit.h"
#include "Tools/NetServices/ServiceHost.h"

#include <map>
#include <memory>
#include <string>

namespace netservices
{

const uint16_t kConnectionTesterPort = 10737;

enum ConnectionTesterMessage : uint8_t
{
    kConnectionTestRequest = 253,
    kConnectionTestReply = 254,
};

struct ConnectionTesterLimits
{
    int maxConnections = 256;
    GuardLimits guard;
};

class ConnectionTesterServer : public ServiceHost
{
public:
    ConnectionTesterServer(std::unique_ptr<netkit::Peer> peer, ServiceClock clock,
                           const ConnectionTesterLimits& limits = ConnectionTesterLimits());

    bool Start(const std::string& bindHost, uint16_t port)
    {
        return ServiceHost::Start(bindHost, port, m_Limits.maxConnections);
    }
    void HandlePacket(const netkit::Packet& packet) override;

private:
    void OnTestRequest(const netkit::Packet& packet);
    void OnNatTypeRequest(const netkit::Packet& packet);
    void OnConnectBackOutcome(const netkit::SystemAddress& target, bool accepted);
    void SendReply(const netkit::SystemAddress& requester);

    ConnectionTesterLimits m_Limits;
    netkit::NatTypeDetectionServer m_Detection;
    // Connection back (target) to the requester waiting for its outcome.
    std::map<std::pair<uint32_t, uint16_t>, netkit::SystemAddress> m_ConnectingBack;
};

} // namespace netservices
