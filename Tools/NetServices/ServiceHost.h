#pragma once
// What the outside servers share: a kit peer listening for strangers, the
// service clock, the per-address guard (ServiceGuard.h) and one plugin that
// admits the kit-level requests the service speaks. A service handles each
// received packet; refusals are logged with their line and count as abuse,
// which earns the address a ban (the kit refuses it with kConnectionBanned).
// The lines strangers cause are bounded per sender and per address; what is
// held back is summed up in one line per address a minute. A link that
// sends no request the service takes within its join time is dropped, and
// links that have not are displaced by new ones when the service is full.

#include "Platform/NetKit/NetKit.h"
#include "Platform/NetKit/RemoteBudget.h"
#include "Tools/NetServices/ServiceGuard.h"

#include <functional>
#include <memory>
#include <string>

namespace netservices
{

// Seconds of the service clock.
typedef std::function<double()> ServiceClock;
// Seconds since the first call, on the steady clock.
double SteadySeconds();

class ServiceHost
{
public:
    ServiceHost(const char* name, const char* logFile, std::unique_ptr<netkit::Peer> peer, ServiceClock clock,
                const GuardLimits& guard);
    virtual ~ServiceHost();

    bool Start(const std::string& bindHost, uint16_t port, int maxConnections);
    uint16_t GetPort() const;
    // One turn: at most the guard's messagesPerTurn of the peer into
    // HandlePacket (the servers of a program share its thread).
    void Update();
    // One packet as Update dispatches it (the fuzzers feed these).
    virtual void HandlePacket(const netkit::Packet& packet) = 0;

protected:
    // The plugin (a member of the service, or the service itself) is
    // attached from the service's constructor body and detached here.
    void AttachPlugin(netkit::PeerPlugin* plugin);
    virtual void AfterPackets() {}
    void Log(int line, const std::string& message, int mode) const;
    // A line about a remote system, while its budget lasts.
    void LogAbout(const netkit::SystemAddress& sender, int line, const std::string& message, int mode);
    // Logs the refusal with its line and counts the abuse; true when the
    // sender is banned now.
    bool Refuse(const netkit::SystemAddress& sender, int line, const std::string& reason);
    // A message the service does not speak: one line, charged to the sender.
    void DropUnknown(const netkit::Packet& packet, int line);
    bool TakeToken(const netkit::SystemAddress& sender) { return m_Guard.TakeToken(sender.host, m_Clock()); }
    // The sender's link has made a request the service took: the kit keeps
    // it past its join time (GuardLimits::joinTimeoutMs).
    void Joined(const netkit::SystemAddress& sender) { m_Peer->MarkJoined(sender); }
    double Now() const { return m_Clock(); }
    netkit::Peer& GetPeer() { return *m_Peer; }

private:
    const char* m_Name;
    const char* m_LogFile;
    std::unique_ptr<netkit::Peer> m_Peer;
    ServiceClock m_Clock;
    ServiceGuard m_Guard;
    netkit::RemoteBudget m_LineBudget;
    netkit::PeerPlugin* m_Plugin = nullptr;
};

} // namespace netservices
