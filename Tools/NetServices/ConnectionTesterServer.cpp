/*
 * Answers two kinds of request from connected clients: what NAT type they seem to have, and
 * whether a port on their host can be reached from outside. Each may stay open across packets, so
 * the server keeps a list of NAT requests waiting for a probe's echo and a map of connections it
 * is opening back to clients. HandlePacket starts and settles them as packets come in, and
 * AfterPackets ends the NAT requests whose time has run out. An entry is removed before its answer
 * goes out, which lets the client ask again.
 */
#include "Tools/NetServices/ConnectionTesterServer.h"

#include "Platform/NetKit/Handshake.h"
#include "Runtime/Utilities/LogAssert.h"

namespace netservices
{

namespace
{

// Host and port as an ordered pair, so that an address can be a map key.
std::pair<uint32_t, uint16_t> Key(const netkit::SystemAddress& address)
{
    return std::make_pair(address.host, address.port);
}

// Requests waiting for their probe's echo, at most.
const size_t kMaxDetections = 256;

} // namespace

ConnectionTesterServer::ConnectionTesterServer(std::unique_ptr<netkit::Peer> peer, ServiceClock clock,
                                               const ConnectionTesterLimits& limits,
                                               std::unique_ptr<netkit::Peer> probePeer)
    : ServiceHost("connection test server", "Tools/NetServices/ConnectionTesterServer", std::move(peer),
                  std::move(clock), limits.guard),
      m_Limits(limits), m_ProbePeer(std::move(probePeer))
{
    // Attached in the body because the base class is built before m_Detection exists.
    AttachPlugin(&m_Detection);
}

bool ConnectionTesterServer::Start(const std::string& bindHost, uint16_t port)
{
    if (!ServiceHost::Start(bindHost, port, m_Limits.maxConnections))
        return false;
    if (m_ProbePeer && !m_ProbePeer->Startup(0, bindHost, 0))
    {
        Log(__LINE__, "The connection test server's probe socket could not start.", kLogModeError);
        return false;
    }
    return true;
}

void ConnectionTesterServer::HandlePacket(const netkit::Packet& packet)
{
    if (packet.data.empty())
        return;
    // Tells the outcome of a connection the server opened from the same events on other links,
    // which are ignored below.
    const bool connectingBack = m_ConnectingBack.count(Key(packet.sender)) != 0;
    switch (packet.data[0])
    {
    case netkit::kConnectionAccepted:
        if (connectingBack)
            OnConnectBackOutcome(packet.sender, true);
        break;
    // Whatever the cause, these mean that the connection back did not come about, so the requester
    // gets the failure reply.
    case netkit::kConnectionAttemptFailed:
    case netkit::kAlreadyConnected:
    case netkit::kNoFreeIncomingConnections:
    case netkit::kConnectionBanned:
    case netkit::kInvalidPassword:
        if (connectingBack)
            OnConnectBackOutcome(packet.sender, false);
        break;
    // Links coming and going change no state here; they are listed so that the default does not
    // treat them as unknown.
    case netkit::kNewIncomingConnection:
    case netkit::kDisconnectionNotification:
    case netkit::kConnectionLost: break;
    case netkit::kNatTypeRequest: OnNatTypeRequest(packet); break;
    case netkit::kNatProbeEcho: OnProbeEcho(packet); break;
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
    Joined(packet.sender);
    Detection detection;
    detection.requester = packet.sender;
    detection.boundPort = boundPort;
    if (!m_ProbePeer)
    {
        // Filtering cannot be told: the datagram counts as heard.
        AnswerNatType(detection, true);
        return;
    }
    // One running request per requester means that an echo can match one entry at most.
    for (const Detection& waiting : m_Detections)
        if (waiting.requester == packet.sender)
        {
            Refuse(packet.sender, __LINE__, "a second NAT type request while one is running");
            return;
        }
    if (m_Detections.size() == kMaxDetections)
    {
        Refuse(packet.sender, __LINE__, "too many NAT type requests at once");
        return;
    }
    // The random nonce ties an echo to this very probe. With the default wait of 2 seconds, a
    // request made at 10.0 counts as unheard from 12.0 on.
    netkit::RandomBytes(detection.nonce.data(), detection.nonce.size());
    detection.deadline = Now() + m_Limits.probeWaitSeconds;
    m_Detections.push_back(detection);
    const std::vector<uint8_t> probe = netkit::EncodeNatProbe(detection.nonce);
    // Sent from the probe peer's port, not the one the client connected to, so it tells whether
    // the client's NAT lets in a port the client has not contacted.
    m_ProbePeer->SendDatagram(packet.sender, probe.data(), probe.size());
}

void ConnectionTesterServer::OnProbeEcho(const netkit::Packet& packet)
{
    netkit::NatProbeNonce nonce;
    if (!netkit::DecodeNatProbeEcho(packet.data.data(), packet.data.size(), nonce))
        return;
    for (auto it = m_Detections.begin(); it != m_Detections.end(); ++it)
    {
        if (it->requester != packet.sender)
            continue;
        const std::string expected(it->nonce.begin(), it->nonce.end());
        // A wrong nonce ends in the refusal below but keeps the entry, so the right echo can still
        // come before the deadline.
        if (!netkit::SecretsMatch(std::string(nonce.begin(), nonce.end()), expected))
            break;
        // Copied first, since erase invalidates the iterator.
        const Detection heard = *it;
        m_Detections.erase(it);
        AnswerNatType(heard, true);
        return;
    }
    // Reached by a wrong nonce, by a sender with nothing waiting, and by an echo that comes after
    // its entry has expired.
    Refuse(packet.sender, __LINE__, "an echo of no probe sent to it");
}

// Answers expired requests as not heard. Erasing moves the next entry into place i, so i advances
// only past entries that are kept.
void ConnectionTesterServer::AfterPackets()
{
    const double now = Now();
    for (size_t i = 0; i < m_Detections.size();)
    {
        if (now < m_Detections[i].deadline)
        {
            ++i;
            continue;
        }
        const Detection unheard = m_Detections[i];
        m_Detections.erase(m_Detections.begin() + i);
        AnswerNatType(unheard, false);
    }
}

// The type is worked out from the address the server sees, the port the client says it bound, and
// whether the probe was heard.
void ConnectionTesterServer::AnswerNatType(const Detection& detection, bool heardProbe)
{
    const uint8_t result[] = {netkit::kNatTypeResult,
                              netkit::ClassifyNat(detection.requester, detection.boundPort, heardProbe)};
    GetPeer().Send(result, sizeof(result), netkit::kHighPriority, netkit::kReliable, 0, detection.requester, false);
}

void ConnectionTesterServer::OnTestRequest(const netkit::Packet& packet)
{
    const std::vector<uint8_t>& d = packet.data;
    // The message byte and four port bytes, highest first: 253, 0, 0, 97, 168 names port 97 * 256
    // + 168 = 25000. Any other length gives 0 and is refused with the bad ports.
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
    Joined(packet.sender);
    netkit::SystemAddress target = packet.sender;
    target.port = uint16_t(port);
    // The target is compared too, because the map holds one requester per target: two clients
    // behind one address could name the same port, and the second would replace the first.
    for (const auto& waiting : m_ConnectingBack)
        if (waiting.second == packet.sender || Key(target) == waiting.first)
        {
            Refuse(packet.sender, __LINE__, "a second test while one is running");
            return;
        }
    // Only the requester's own host: the server is nobody's port scanner.
    std::string host = target.ToString();
    // Cuts the port off at the last colon, so colons within the host survive.
    host = host.substr(0, host.rfind(':'));
    // An attempt that cannot even start is answered as a failure at once, and nothing is recorded.
    if (!GetPeer().Connect(host, target.port, std::string()))
    {
        SendReply(packet.sender);
        return;
    }
    m_ConnectingBack[Key(target)] = packet.sender;
}

// HandlePacket has checked that the target is in the map; otherwise the lookup would insert an
// empty requester. The address is copied out before its entry goes.
void ConnectionTesterServer::OnConnectBackOutcome(const netkit::SystemAddress& target, bool accepted)
{
    const netkit::SystemAddress requester = m_ConnectingBack[Key(target)];
    m_ConnectingBack.erase(Key(target));
    if (accepted)
    {
        // Success sends no reply: the client sees the incoming connection itself, and the link has
        // no further use.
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
