#include "Tools/NetServices/ConnectionTesterServer.h"

#include "Runtime/Utilities/LogAssert.h"

namespace netservices
{

namespace
{

const char* const kLogFile = "Tools/NetServices/ConnectionTesterServer";

void LogLine(int line, const std::string& message, int mode = kLogInfo)
{
    LogAssertMessageString(message, 0, kLogFile, line, mode);
}

std::pair<uint32_t, uint16_t> Key(const netkit::SystemAddress& address)
{
    return std::make_pair(address.host, address.port);
}

} // namespace

ConnectionTesterServer::ConnectionTesterServer(std::unique_ptr<netkit::Peer> peer, ServiceClock clock,
                                               const ConnectionTesterLimits& limits)
    : m_Peer(std::move(peer)), m_Clock(std::move(clock)), m_Limits(limits), m_Guard(limits.guard)
{
    if (m_Peer)
        m_Peer->AttachPlugin(&m_Detection);
}

ConnectionTesterServer::~ConnectionTesterServer()
{
    if (m_Peer)
    {
        m_Peer->DetachPlugin(&m_Detection);
        m_Peer->Shutdown(0);
    }
}

bool ConnectionTesterServer::Start(const std::string& bindHost, uint16_t port)
{
    if (!m_Peer || !m_Peer->Startup(m_Limits.maxConnections, bindHost, port))
    {
        LogLine(__LINE__, "The connection test server could not start.", kLogModeError);
        return false;
    }
    LogLine(__LINE__, "Connection test server listening on " + m_Peer->GetOwnAddress().ToString());
    return true;
}

uint16_t ConnectionTesterServer::GetPort() const
{
    return m_Peer ? m_Peer->GetOwnAddress().port : 0;
}

void ConnectionTesterServer::Update()
{
    if (!m_Peer)
        return;
    while (std::unique_ptr<netkit::Packet> packet = m_Peer->Receive())
        HandlePacket(*packet);
    m_Guard.Sweep(m_Clock());
}

void ConnectionTesterServer::HandlePacket(const netkit::Packet& packet)
{
    if (packet.data.empty())
        return;
    const bool connectingBack = m_ConnectingBack.count(Key(packet.sender)) != 0;
    switch (packet.data[0])
    {
    case netkit::kConnectionAccepted:
        if (connectingBack)
            OnConnectBackOutcome(packet.sender, true);
        break;
    case netkit::kConnectionAttemptFailed:
    case netkit::kAlreadyConnected:
    case netkit::kNoFreeIncomingConnections:
    case netkit::kConnectionBanned:
    case netkit::kInvalidPassword:
        if (connectingBack)
            OnConnectBackOutcome(packet.sender, false);
        break;
    case netkit::kNewIncomingConnection:
    case netkit::kDisconnectionNotification:
    case netkit::kConnectionLost: break;
    case netkit::kNatTypeRequest: OnNatTypeRequest(packet); break;
    case kConnectionTestRequest: OnTestRequest(packet); break;
    default:
        LogLine(__LINE__,
                "Dropped message " + std::to_string(packet.data[0]) + " from " + packet.sender.ToString() + ".",
                kLogModeError);
        m_Peer->ReportMalformed(packet.sender);
        break;
    }
}

void ConnectionTesterServer::OnNatTypeRequest(const netkit::Packet& packet)
{
    uint16_t boundPort = 0;
    if (!netkit::DecodeNatTypeRequest(packet.data.data(), packet.data.size(), boundPort))
        return;
    if (!m_Guard.TakeToken(packet.sender.host, m_Clock()))
    {
        Refuse(packet.sender, __LINE__, "too many requests");
        return;
    }
    const uint8_t result[] = {netkit::kNatTypeResult, netkit::ClassifyNat(packet.sender, boundPort)};
    m_Peer->Send(result, sizeof(result), netkit::kHighPriority, netkit::kReliable, 0, packet.sender, false);
}

void ConnectionTesterServer::OnTestRequest(const netkit::Packet& packet)
{
    const std::vector<uint8_t>& d = packet.data;
    const uint32_t port = d.size() == 5 ? uint32_t(d[1]) << 24 | d[2] << 16 | d[3] << 8 | d[4] : 0;
    if (port == 0 || port > 65535)
    {
        Refuse(packet.sender, __LINE__, "a test request without a port");
        return;
    }
    if (!m_Guard.TakeToken(packet.sender.host, m_Clock()))
    {
        Refuse(packet.sender, __LINE__, "too many requests");
        return;
    }
    netkit::SystemAddress target = packet.sender;
    target.port = uint16_t(port);
    for (const auto& waiting : m_ConnectingBack)
        if (waiting.second == packet.sender || Key(target) == waiting.first)
        {
            Refuse(packet.sender, __LINE__, "a second test while one is running");
            return;
        }
    // Only the requester's own host: the server is nobody's port scanner.
    std::string host = target.ToString();
    host = host.substr(0, host.rfind(':'));
    if (!m_Peer->Connect(host, target.port, std::string()))
    {
        const uint8_t reply[] = {kConnectionTestReply};
        m_Peer->Send(reply, 1, netkit::kHighPriority, netkit::kReliable, 0, packet.sender, false);
        return;
    }
    m_ConnectingBack[Key(target)] = packet.sender;
}

void ConnectionTesterServer::OnConnectBackOutcome(const netkit::SystemAddress& target, bool accepted)
{
    const netkit::SystemAddress requester = m_ConnectingBack[Key(target)];
    m_ConnectingBack.erase(Key(target));
    if (accepted)
    {
        m_Peer->CloseConnection(target, true);
        return;
    }
    const uint8_t reply[] = {kConnectionTestReply};
    m_Peer->Send(reply, 1, netkit::kHighPriority, netkit::kReliable, 0, requester, false);
}

void ConnectionTesterServer::Refuse(const netkit::SystemAddress& sender, int line, const std::string& reason)
{
    LogLine(line, "Refused a request from " + sender.ToString() + ": " + reason + ".", kLogModeError);
    if (m_Guard.Abused(sender.host))
    {
        LogLine(__LINE__, "Banned " + sender.ToString() + ".", kLogModeError);
        m_Peer->Ban(sender.host, m_Limits.guard.banMilliseconds);
    }
}

} // namespace netservices
