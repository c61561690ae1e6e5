#pragma once
// The connection tester: finds out, with a test server's help, what kind of
// NAT this system sits behind (phase 1) or whether the test server can
// connect to the network manager's peer from outside (phase 2). It has its
// own kit peer, which hears only the test server.
//
// Statuses: -2 error or time-out, -1 undetermined, 2 public address
// reachable, 3 the test server answered without connecting back, 5-8 the
// NAT types 3, 4, 1 and 2. Main thread only.

#include "Runtime/Network/NetworkManager.h"

#include <memory>

namespace netkit
{
class NatTypeDetectionClient;
class Peer;
} // namespace netkit

class ConnectionTester
{
public:
    enum Phase
    {
        kFinished = 0,
        kNatTypeTest = 1,
        kPublicAddressTest = 2,
    };
    enum
    {
        kConnectionTestRequest = 253,
        kConnectionTestReply = 254,
    };
    static constexpr int kStatusError = -2;
    static constexpr int kStatusUndetermined = -1;
    static constexpr int kStatusPublicAddressReachable = 2;
    static constexpr int kStatusAnsweredWithoutConnecting = 3;

    // Starts the peer and connects it to the test server; the status is -2
    // when that fails.
    ConnectionTester(std::unique_ptr<netkit::Peer> peer, const NetworkAddress& testServer, Phase phase,
                     NetworkManager::Clock clock);
    ~ConnectionTester();

    // The status after this frame's packets (see the statuses above).
    int Update(NetworkManager& manager);
    // The test server connected back to the manager's peer.
    void ReportPublicAddressSuccess();
    const NetworkAddress& GetTestServer() const { return m_TestServer; }
    int GetStatus() const { return m_Status; }

private:
    void Finish(int status, uint32_t shutdownMs);
    void OnPacket(NetworkManager& manager, const netkit::Packet& packet);

    std::unique_ptr<netkit::Peer> m_Peer;
    std::unique_ptr<netkit::NatTypeDetectionClient> m_Detection;
    NetworkAddress m_TestServer;
    Phase m_Phase;
    int m_Status = kStatusUndetermined;
    NetworkManager::Clock m_Clock;
    double m_StartTime;
};
