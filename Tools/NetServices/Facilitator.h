#pragma once
// The NAT facilitator: systems behind NAT keep a link to it, and one asks
// it (70) to be introduced to another by its peer identifier, HostPeerId of
// the address the facilitator sees it from. It introduces only two systems
// that are both connected to it (72 to each, with a fresh session nonce);
// an unknown target gets 69, a target it cannot reach any more 71 (see
// Platform/NetKit/NatPunchthrough.h). Every request takes a token of its
// address's bucket; refused and rate-limited requests count as abuse, which
// earns a temporary ban. Main thread of its program.

#include "Platform/NetKit/NetKit.h"
#include "Tools/NetServices/ServiceHost.h"

#include <map>
#include <memory>
#include <string>

namespace netservices
{

struct FacilitatorLimits
{
    // A system behind NAT keeps a silent link here until it is introduced:
    // its links need not send a request.
    FacilitatorLimits() { guard.joinTimeoutMs = 0; }
    int maxConnections = 1024;
    GuardLimits guard;
};

class Facilitator : public ServiceHost, public netkit::PeerPlugin
{
public:
    Facilitator(std::unique_ptr<netkit::Peer> peer, ServiceClock clock,
                const FacilitatorLimits& limits = FacilitatorLimits());

    bool Start(const std::string& bindHost, uint16_t port)
    {
        return ServiceHost::Start(bindHost, port, m_Limits.maxConnections);
    }
    void HandlePacket(const netkit::Packet& packet) override;
    size_t GetConnectedCount() const { return m_Connected.size(); }

    // Requests (70) that decode whole.
    bool Admits(const netkit::SystemAddress& sender, const uint8_t* data, size_t size) override;

private:
    void OnRequest(const netkit::Packet& packet);
    void AfterPackets() override;

    FacilitatorLimits m_Limits;
    // Connected systems by peer identifier.
    std::map<uint64_t, netkit::SystemAddress> m_Connected;
};

} // namespace netservices
