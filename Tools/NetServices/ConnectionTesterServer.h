#pragma once
// The connection test server. A client's tester connects and asks for
//   107  its NAT type (answered with 108): the port it sees against the
//        one the client bound and, with a probe peer, whether the client
//        hears a probe sent from the probe peer's port (109 echoes it;
//        see Platform/NetKit/NatTypeDetection.h), or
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
#include <vector>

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
    // How long a NAT type request waits for the probe's echo.
    double probeWaitSeconds = 2.0;
    GuardLimits guard;
};

class ConnectionTesterServer : public ServiceHost
{
public:
    // Without a probe peer the server tells only whether the port is kept
    // (types 1 and 3).
    ConnectionTesterServer(std::unique_ptr<netkit::Peer> peer, ServiceClock clock,
                           const ConnectionTesterLimits& limits = ConnectionTesterLimits(),
                           std::unique_ptr<netkit::Peer> probePeer = nullptr);

    // Binds the probe peer to another port of the same host.
    bool Start(const std::string& bindHost, uint16_t port);
    void HandlePacket(const netkit::Packet& packet) override;

private:
    struct Detection
    {
        netkit::SystemAddress requester;
        uint16_t boundPort = 0;
        netkit::NatProbeNonce nonce{};
        double deadline = 0.0;
    };
    void OnTestRequest(const netkit::Packet& packet);
    void OnNatTypeRequest(const netkit::Packet& packet);
    void OnProbeEcho(const netkit::Packet& packet);
    void AnswerNatType(const Detection& detection, bool heardProbe);
    void AfterPackets() override;
    void OnConnectBackOutcome(const netkit::SystemAddress& target, bool accepted);
    void SendReply(const netkit::SystemAddress& requester);

    ConnectionTesterLimits m_Limits;
    netkit::NatTypeDetectionServer m_Detection;
    std::unique_ptr<netkit::Peer> m_ProbePeer;
    std::vector<Detection> m_Detections;
    // Connection back (target) to the requester waiting for its outcome.
    std::map<std::pair<uint32_t, uint16_t>, netkit::SystemAddress> m_ConnectingBack;
};

} // namespace netservices
