// The network manager's side of NAT punch-through: a client connects to the
// facilitator, asks it to be introduced to its NAT target (the server's
// peer identifier), and the kit's punch-through client (attached while NAT
// is on) probes the target from this peer's socket. Its results arrive as
// kit events: 74 success (the initiator then connects), 73 failure; the
// facilitator answers 69 for a target it does not know and 71 for one it
// lost. A server using NAT keeps a link to the facilitator and is
// introduced by it.
//
// The events are the kit's own: a remote system cannot send them (the kit
// drops message numbers below 127 that no plugin admits, and the
// punch-through client admits 69 and 71 only from its facilitator, for a
// target it asked for). Their sizes are still checked here.

#include "Platform/NetKit/NatPunchthrough.h"
#include "Platform/NetKit/NetKit.h"
#include "Runtime/BaseClasses/MessageIdentifier.h"
#include "Runtime/Network/NetworkManager.h"

namespace
{

const char* const kDefaultFacilitatorHost = "localhost";
const uint32_t kLoopbackHost = 0x7F000001u;

std::string HostText(const NetworkAddress& address)
{
    std::string host = address.ToString();
    return host.substr(0, host.rfind(':'));
}

} // namespace

void NetworkManager::SetUseNat(bool useNat)
{
    if (useNat == m_UseNat)
        return;
    m_UseNat = useNat;
    if (!m_Peer || !m_Punchthrough)
        return;
    if (useNat)
        m_Peer->AttachPlugin(m_Punchthrough.get());
    else
        m_Peer->DetachPlugin(m_Punchthrough.get());
}

bool NetworkManager::ResolveFacilitatorAddress()
{
    if (m_FacilitatorAddress.IsUnassigned())
    {
        NetworkAddress address;
        if (!netkit::ResolveHost(kDefaultFacilitatorHost, address.host))
        {
            LogError(__LINE__, "Cannot resolve facilitator address, make sure you are connected to the internet "
                               "before attempting operations which require access to the facilitator (like "
                               "connection testing) or set the address to something accessible to you.");
            return false;
        }
        address.port = kFacilitatorPort;
        m_FacilitatorAddress = address;
    }
    if (m_Punchthrough)
        m_Punchthrough->SetFacilitator(ToKitAddress(m_FacilitatorAddress));
    return true;
}

bool NetworkManager::ConnectPeerTo(const NetworkAddress& address, const std::string& password)
{
    return m_Peer && m_Peer->Connect(HostText(address), address.port, password);
}

bool NetworkManager::ConnectThroughNat(uint64_t target, const std::string& password)
{
    if (!m_Peer || !ResolveFacilitatorAddress())
        return false;
    const bool loopback = m_FacilitatorAddress.host == kLoopbackHost;
    if (!m_Peer->IsActive() && !m_Peer->Startup(0, loopback ? "127.0.0.1" : "", 0))
        return false;
    SetUseNat(true);
    m_NatTarget = target;
    m_ConnectPassword = password;
    if (m_Peer->IsConnected(ToKitAddress(m_FacilitatorAddress)))
    {
        netkit::Packet accepted;
        accepted.sender = ToKitAddress(m_FacilitatorAddress);
        OnFacilitatorAccepted(accepted);
        return true;
    }
    if (!ConnectPeerTo(m_FacilitatorAddress, std::string()))
    {
        LogError(__LINE__, "Failed to connect to NAT facilitator at %s", m_FacilitatorAddress.ToString().c_str());
        return false;
    }
    return true;
}

bool NetworkManager::ConnectToFacilitator()
{
    if (!m_Peer || m_PeerType != kServer || !ResolveFacilitatorAddress())
        return false;
    SetUseNat(true);
    if (!ConnectPeerTo(m_FacilitatorAddress, std::string()))
    {
        LogError(__LINE__, "Failed to connect to NAT facilitator at %s", m_FacilitatorAddress.ToString().c_str());
        return false;
    }
    return true;
}

void NetworkManager::OnFacilitatorAccepted(const netkit::Packet& packet)
{
    LogInfo(__LINE__, "Connected to facilitator at %s\n", packet.sender.ToString().c_str());
    if (m_PeerType == kServer || !m_UseNat)
        return;
    LogInfo(__LINE__, "Doing NAT punch through to %s using %s\n", std::to_string(m_NatTarget).c_str(),
            m_FacilitatorAddress.ToString().c_str());
    m_Punchthrough->SetFacilitator(ToKitAddress(m_FacilitatorAddress));
    if (!m_Punchthrough->Connect(m_NatTarget))
        LogError(__LINE__, "Failed to send the NAT punch through request to %s",
                 m_FacilitatorAddress.ToString().c_str());
}

void NetworkManager::OnPunchthroughResult(const netkit::Packet& packet, int number)
{
    const std::vector<uint8_t>& data = packet.data;
    const NetworkAddress sender = FromKitAddress(packet.sender);
    if (number == netkit::kNatTargetNotConnected || number == netkit::kNatTargetConnectionLost)
    {
        uint64_t target = 0;
        if (sender != m_FacilitatorAddress || !netkit::DecodeNatTargetReply(data.data(), data.size(), target))
        {
            DropMalformed(packet, "a NAT target reply that is not our facilitator's");
            return;
        }
        if (number == netkit::kNatTargetNotConnected)
            LogError(__LINE__, "NAT target %s not connected to NAT facilitator %s\n", std::to_string(target).c_str(),
                     m_FacilitatorAddress.ToString().c_str());
        else
            LogError(__LINE__, "Connection to target %s lost\n", std::to_string(target).c_str());
        SendToEveryone(kOnFailedToConnect, number);
        return;
    }
    if (data.size() != 2 || (number == netkit::kPunchthroughSucceeded && data[1] > 1))
    {
        DropMalformed(packet, "a NAT punch through result of the wrong size");
        return;
    }
    if (number == netkit::kPunchthroughFailed)
    {
        if (data[1] & 0x80)
        {
            LogError(__LINE__, "Initiating NAT punchthrough attempt to target %s failed\n", packet.peerId.c_str());
            SendToEveryone(kOnFailedToConnect, number);
        }
        else
        {
            LogError(__LINE__, "Receiving NAT punchthrough attempt from target %s failed\n", packet.peerId.c_str());
        }
        return;
    }
    if (data[1] != 1)
    {
        LogInfo(__LINE__, "Successfully accepted NAT punchthrough connection from %s\n",
                packet.sender.ToString().c_str());
        return;
    }
    LogInfo(__LINE__, "Successfully performed NAT punchthrough to %s\n", packet.sender.ToString().c_str());
    m_ServerAddress = sender;
    m_ConnectingTo = sender;
    if (!ConnectPeerTo(sender, m_ConnectPassword))
        LogError(__LINE__, "Failed to connect. This is caused by an incorrect parameters, internal error or too many "
                           "existing connections.");
}
