/*
 * Introduces two clients connected to it, so that they can open a direct path to each other
 * through their NATs. It keeps a map from peer id to address, filled and emptied by connection
 * events and swept in AfterPackets. A request names the id of its target; if that peer is still
 * connected, both sides get the other's address and a shared nonce, the target first. Otherwise
 * the requester is told why there is no introduction.
 */
#include "Tools/NetServices/Facilitator.h"

#include "Platform/NetKit/HostTable.h"
#include "Platform/NetKit/NatPunchthrough.h"
#include "Runtime/Utilities/LogAssert.h"

#include <iterator>

namespace netservices
{

Facilitator::Facilitator(std::unique_ptr<netkit::Peer> peer, ServiceClock clock, const FacilitatorLimits& limits)
    : ServiceHost("NAT facilitator", "Tools/NetServices/Facilitator", std::move(peer), std::move(clock), limits.guard),
      m_Limits(limits)
{
    AttachPlugin(this);
}

// Only tests that the data decodes as an introduction request; the target is thrown away here and
// decoded again in OnRequest.
bool Facilitator::Admits(const netkit::SystemAddress&, const uint8_t* data, size_t size)
{
    uint64_t target = 0;
    return netkit::DecodePunchthroughRequest(data, size, target);
}

void Facilitator::HandlePacket(const netkit::Packet& packet)
{
    if (packet.data.empty())
        return;
    switch (packet.data[0])
    {
    // A newcomer with an id already in the map replaces the old address.
    case netkit::kNewIncomingConnection: m_Connected[netkit::HostPeerId(packet.sender)] = packet.sender; break;
    case netkit::kDisconnectionNotification:
    case netkit::kConnectionLost:
    case netkit::kConnectionBanned: m_Connected.erase(netkit::HostPeerId(packet.sender)); break;
    case netkit::kPunchthroughRequest: OnRequest(packet); break;
    default: DropUnknown(packet, __LINE__); break;
    }
}

// Erase returns the next iterator, so the walk can go on while entries are removed.
void Facilitator::AfterPackets()
{
    // Links the kit dropped without an event (a ban) go too.
    for (auto it = m_Connected.begin(); it != m_Connected.end();)
        it = GetPeer().IsConnected(it->second) ? std::next(it) : m_Connected.erase(it);
}

void Facilitator::OnRequest(const netkit::Packet& packet)
{
    uint64_t target = 0;
    if (!netkit::DecodePunchthroughRequest(packet.data.data(), packet.data.size(), target))
    {
        Refuse(packet.sender, __LINE__, "a malformed introduction request");
        return;
    }
    // The token is taken before the target is looked at, so requests for oneself or for an absent
    // peer cost one too.
    if (!TakeToken(packet.sender))
    {
        Refuse(packet.sender, __LINE__, "too many requests");
        return;
    }
    const uint64_t requester = netkit::HostPeerId(packet.sender);
    if (target == requester)
    {
        Refuse(packet.sender, __LINE__, "an introduction to itself");
        return;
    }
    auto found = m_Connected.find(target);
    netkit::Peer& peer = GetPeer();
    // The map can still hold a link that has dropped since the last sweep, so the peer is asked as
    // well. The reply carries the target's id, which tells the requester which request failed.
    if (found == m_Connected.end() || !peer.IsConnected(found->second))
    {
        const std::vector<uint8_t> reply = netkit::EncodeNatTargetReply(netkit::kNatTargetNotConnected, target);
        peer.Send(reply.data(), reply.size(), netkit::kHighPriority, netkit::kReliable, 0, packet.sender, false);
        return;
    }
    // The target is told first: if that send fails, the requester hears that the connection was
    // lost and is not sent towards a peer that knows nothing of it.
    netkit::PunchthroughIntroduction toTarget;
    toTarget.other = packet.sender;
    toTarget.initiator = false;
    toTarget.nonce = netkit::RandomPunchthroughNonce();
    const std::vector<uint8_t> targetFrame = netkit::EncodeIntroduction(toTarget);
    if (!peer.Send(targetFrame.data(), targetFrame.size(), netkit::kHighPriority, netkit::kReliable, 0, found->second,
                   false))
    {
        const std::vector<uint8_t> reply = netkit::EncodeNatTargetReply(netkit::kNatTargetConnectionLost, target);
        peer.Send(reply.data(), reply.size(), netkit::kHighPriority, netkit::kReliable, 0, packet.sender, false);
        return;
    }
    // The copy keeps the nonce, so both sides hold the same one; only the address and the role
    // change. When A asks for B, B gets A's address with initiator false, and A gets B's with
    // initiator true.
    netkit::PunchthroughIntroduction toRequester = toTarget;
    toRequester.other = found->second;
    toRequester.initiator = true;
    const std::vector<uint8_t> requesterFrame = netkit::EncodeIntroduction(toRequester);
    peer.Send(requesterFrame.data(), requesterFrame.size(), netkit::kHighPriority, netkit::kReliable, 0,
              packet.sender, false);
    LogAbout(packet.sender, __LINE__, "Introduced " + packet.sender.ToString() + " to " + found->second.ToString() + ".",
             kLogInfo);
}

} // namespace netservices
