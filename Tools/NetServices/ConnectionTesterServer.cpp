#include "Tools/NetServices/ConnectionTesterServer.h"

namespace netservices
{

namespace
{

std::pair<uint32_t, uint16_t> Key(const netkit::SystemAddress& address)
{
    return std::make_pair(address.host, address.port);
}

} // namespace

ConnectionTesterServer::ConnectionTesterServer(std::unique_ptr<netkit::Peer> peer, ServiceClock clock,
                                               const ConnectionTesterLimits& limits)
    : ServiceHost("connection test server", "Tools/NetServices/ConnectionTesterServer", std::move(peer),
                  std::move(clock), limits.guard),
      m_Limits(limits)
{
    AttachPlugin(&m_Detection);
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
    default: DropUnknown(packet, __LINE__); break;
    }
}

void ConnectionTesterServer::OnNatTypeRequest(const netkit::Packet& packet)
{
    uint16_t boundPort = 0;
    if (!netkit::DecodeNatTypeRequest(packet.data.data(), packet.data.size(), boundPort))
        return;
    if (!TakeToken(packet.sender))
    {
        Refuse(packet.sender, __LINE__, "too many requests");
        return;
    }
    const uint8_t result[] = {netkit::kNatTypeResult, netkit::ClassifyNat(packet.sender, boundPort)};
    GetPeer().Send(result, sizeof(result), netkit::kHighPriority, netkit::kReliable, 0, packet.sender, false);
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
    if (!TakeToken(packet.sender))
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
    if (!GetPeer().Connect(host, target.port, std::string()))
    {
        SendReply(packet.sender);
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
        GetPeer().CloseConnection(target, true);
        return;
    }
    SendReply(requester);
}

void ConnectionTesterServer::SendReply(const netkit::SystemAddress& requester)
{
    const uint8_t reply[] = {kConnectionTestReply};
    GetPeer().Send(reply, 1, netkit::kHighPriority, netkit::kReliable, 0, requester, false);
}

} // namespace netservices
