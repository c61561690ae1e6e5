/*
 * Runs one test over a peer of its own and boils the outcome down to a status number. The
 * constructor connects to the test server; after that the owner calls Update repeatedly, which
 * checks the time-out and hands waiting packets to OnPacket. The accepted connection sets off the
 * request that fits the phase, and a later packet brings the result. Success of the public address
 * test comes from outside, through ReportPublicAddressSuccess. Outcomes end in Finish, which
 * stores the status and shuts the peer down.
 */
#include "Runtime/Network/ConnectionTester.h"

#include "Platform/NetKit/NatTypeDetection.h"
#include "Platform/NetKit/NetKit.h"
#include "Runtime/Network/NetworkStreams.h"

namespace
{

const double kTestTimeoutSeconds = 10.0;

// The kit's NAT types 1-4 as statuses.
int StatusOfNatType(uint8_t type)
{
    switch (type)
    {
    case 1: return 7;
    case 2: return 8;
    case 3: return 5;
    case 4: return 6;
    }
    // A type outside 1 to 4 becomes -2, which OnPacket logs as invalid.
    return ConnectionTester::kStatusError;
}

} // namespace

ConnectionTester::ConnectionTester(std::unique_ptr<netkit::Peer> peer, const NetworkAddress& testServer, Phase phase,
                                   NetworkManager::Clock clock)
    : m_Peer(std::move(peer)), m_Detection(new netkit::NatTypeDetectionClient), m_TestServer(testServer),
      m_Phase(phase), m_Clock(clock), m_StartTime(clock())
{
    // Cuts the text at its last colon to leave the host; the port is passed to Connect separately.
    const std::string host = testServer.ToString().substr(0, testServer.ToString().rfind(':'));
    const std::string bindHost = host == "127.0.0.1" ? host : std::string();
    // The chain stops at the first failure, so a null peer is never called. The tester then starts
    // out finished, and Update returns -2 without reading packets.
    if (!m_Peer || !m_Peer->Startup(0, bindHost, 0) || !m_Peer->Connect(host, testServer.port, std::string()))
    {
        Finish(kStatusError, 0);
        return;
    }
    m_Peer->AttachPlugin(m_Detection.get());
}

ConnectionTester::~ConnectionTester()
{
    if (m_Peer)
    {
        // Members are destroyed in reverse order, m_Detection before m_Peer, so the plugin is
        // detached first and the peer does not keep a pointer to a destroyed one.
        m_Peer->DetachPlugin(m_Detection.get());
        m_Peer->Shutdown(0);
    }
}

void ConnectionTester::Finish(int status, uint32_t shutdownMs)
{
    m_Status = status;
    // From the next Update on, neither the time-out nor a packet can replace the status.
    m_Phase = kFinished;
    if (m_Peer)
        m_Peer->Shutdown(shutdownMs);
}

void ConnectionTester::ReportPublicAddressSuccess()
{
    Finish(kStatusPublicAddressReachable, 200);
}

int ConnectionTester::Update(NetworkManager& manager)
{
    // With a start at 100 seconds, the test still runs at 110 and fails at the first Update after
    // that.
    if (m_Phase != kFinished && m_Clock() - m_StartTime > kTestTimeoutSeconds)
    {
        manager.LogError(__LINE__, "Timeout during connection test");
        Finish(kStatusError, 0);
        return m_Status;
    }
    if (!m_Peer || !m_Peer->IsActive() || m_Phase == kFinished)
        return m_Status;
    // Asked again each round, because OnPacket may have finished the test and shut the peer down.
    while (m_Peer->IsActive())
    {
        std::unique_ptr<netkit::Packet> packet = m_Peer->Receive();
        if (!packet)
            break;
        OnPacket(manager, *packet);
    }
    return m_Status;
}

void ConnectionTester::OnPacket(NetworkManager& manager, const netkit::Packet& packet)
{
    if (packet.data.empty() || FromKitAddress(packet.sender) != m_TestServer)
        return; // the tester's peer hears only its test server
    const std::string sender = packet.sender.ToString();
    // Compared at the end: a case that moves the status, say from -1 to -2, ends the test, while
    // an accepted connection leaves it alone and the test goes on.
    const int before = m_Status;
    switch (packet.data[0])
    {
    case netkit::kConnectionAccepted:
        if (m_Phase == kNatTypeTest)
        {
            manager.LogInfo(__LINE__, "Starting NAT connection test\n");
            m_Detection->Detect(*m_Peer, packet.sender);
        }
        else if (m_Phase == kPublicAddressTest)
        {
            netkit::BitStream request;
            request.WriteBits(kConnectionTestRequest, 8);
            // The port of the manager's peer, not of this one: that is where the test server is to
            // connect.
            WriteIntBE(request, manager.GetOwnAddress().port);
            m_Peer->Send(request, netkit::kHighPriority, netkit::kReliable, 0, packet.sender, false);
            manager.LogInfo(__LINE__, "Connection Tester requesting test on external IP and port %d",
                            int(manager.GetOwnAddress().port));
        }
        break;
    case netkit::kConnectionAttemptFailed:
        manager.LogInfo(__LINE__, "Connection tester failed to connect to %s", sender.c_str());
        m_Status = kStatusError;
        break;
    case netkit::kNoFreeIncomingConnections:
        manager.LogError(__LINE__, "The facilitator is not accepting new connections, test finished.");
        m_Status = kStatusError;
        break;
    case netkit::kDisconnectionNotification:
    case netkit::kConnectionBanned: m_Status = kStatusError; break;
    case netkit::kConnectionLost:
        manager.LogError(__LINE__, "Connection Tester lost connection with facilitator.");
        m_Status = kStatusError;
        break;
    case netkit::kNatTypeResult:
        m_Status = StatusOfNatType(packet.data[1]);
        if (m_Status == kStatusError)
            manager.LogError(__LINE__, "Connection Tester returned invalid NAT type.");
        break;
    case kConnectionTestReply:
        // Finishes here and returns, since falling through with the status moved from -1 to 3
        // would call Finish again with 0 instead of 200.
        if (m_Phase == kPublicAddressTest)
            Finish(kStatusAnsweredWithoutConnecting, 200);
        return;
    default:
        manager.LogInfo(__LINE__, "ConnectionTester received invalid message type %d from %s", int(packet.data[0]),
                        sender.c_str());
        return;
    }
    // 108 and the failures end the test; its peer goes at once.
    if (m_Status != before || packet.data[0] == netkit::kNatTypeResult)
        Finish(m_Status, 0);
}
