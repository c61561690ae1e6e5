/*
 * Runs a network service around one peer. Start hands the guard's limits to the peer and opens the
 * port; each Update then passes received packets to the derived HandlePacket, runs AfterPackets,
 * sweeps the guard and logs summaries of held-back lines. Handlers call back into Refuse, LogAbout
 * and DropUnknown, which share the line budget. Without a peer, Start fails and Update does
 * nothing.
 */
#include "Tools/NetServices/ServiceHost.h"

#include "Runtime/Utilities/LogAssert.h"

#include <chrono>

namespace netservices
{

namespace
{
// Lines a sender, and all senders of one address, may cause in a minute.
const int kLinesPerSender = 8;
// Four senders at 8 lines each use up their address's 32 for the window.
const int kLinesPerHost = 32;
const double kLineWindowSeconds = 60.0;
} // namespace

double SteadySeconds()
{
    static const auto start = std::chrono::steady_clock::now();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

ServiceHost::ServiceHost(const char* name, const char* logFile, std::unique_ptr<netkit::Peer> peer,
                         ServiceClock clock, const GuardLimits& guard)
    : m_Name(name), m_LogFile(logFile), m_Peer(std::move(peer)), m_Clock(std::move(clock)), m_Guard(guard),
      m_LineBudget(kLinesPerSender, kLinesPerHost, kLineWindowSeconds)
{
}

void ServiceHost::AttachPlugin(netkit::PeerPlugin* plugin)
{
    // Only one plugin is remembered for the destructor to detach, so a service attaches at most
    // one.
    m_Plugin = plugin;
    if (m_Peer)
        m_Peer->AttachPlugin(plugin);
}

ServiceHost::~ServiceHost()
{
    if (!m_Peer)
        return;
    if (m_Plugin)
        m_Peer->DetachPlugin(m_Plugin);
    m_Peer->Shutdown(0);
}

bool ServiceHost::Start(const std::string& bindHost, uint16_t port, int maxConnections)
{
    if (m_Peer)
    {
        const GuardLimits& guard = m_Guard.GetLimits();
        // Set before Startup, so the limits hold from the first link.
        netkit::LinkLimits links;
        links.linksPerAddress = guard.linksPerAddress;
        links.handshakeTimeoutMs = guard.handshakeTimeoutMs;
        links.joinTimeoutMs = guard.joinTimeoutMs;
        links.sentBytesPerLink = guard.sentBytesPerLink;
        links.sentBytesAllLinks = guard.sentBytesAllLinks;
        links.sentWindowMs = guard.sentWindowMs;
        links.heldBytesPerLink = guard.heldBytesPerLink;
        links.heldBytesAllLinks = guard.heldBytesAllLinks;
        m_Peer->SetLinkLimits(links);
    }
    if (!m_Peer || !m_Peer->Startup(maxConnections, bindHost, port))
    {
        Log(__LINE__,
            std::string("The ") + m_Name + " could not start on " + (bindHost.empty() ? "every interface" : bindHost) +
                " port " + std::to_string(port) + (m_Peer ? "." : ": the network kit is missing."),
            kLogModeError);
        return false;
    }
    Log(__LINE__, std::string(m_Name) + " listening on " + m_Peer->GetOwnAddress().ToString(), kLogInfo);
    return true;
}

uint16_t ServiceHost::GetPort() const
{
    return m_Peer ? m_Peer->GetOwnAddress().port : 0;
}

void ServiceHost::Update()
{
    if (!m_Peer)
        return;
    for (int handled = 0; handled < m_Guard.GetLimits().messagesPerTurn; ++handled)
    {
        // The packet is freed at the end of each pass, so a handler must copy whatever it keeps.
        const std::unique_ptr<netkit::Packet> packet = m_Peer->Receive();
        if (!packet)
            break;
        HandlePacket(*packet);
    }
    // Runs each turn, even when no packet came, so timed work such as expiry can live here.
    AfterPackets();
    const double now = m_Clock();
    m_Guard.Sweep(now);
    // Written with Log, not LogAbout, so a summary does not spend the budget it reports on.
    for (const netkit::RemoteBudget::HeldBack& heldBack : m_LineBudget.TakeClosed(now))
        Log(__LINE__, netkit::HeldBackLine(heldBack, m_LineBudget.GetWindowSeconds(), m_Name), kLogModeError);
}

void ServiceHost::Log(int line, const std::string& message, int mode) const
{
    LogAssertMessageString(message, 0, m_LogFile, line, mode);
}

void ServiceHost::LogAbout(const netkit::SystemAddress& sender, int line, const std::string& message, int mode)
{
    if (m_LineBudget.Spend(sender, m_Clock()))
        Log(line, message, mode);
}

bool ServiceHost::Refuse(const netkit::SystemAddress& sender, int line, const std::string& reason)
{
    // The budget may hold this line back, but the abuse below is counted regardless. By default
    // the fifth refusal earns the ban.
    LogAbout(sender, line, "Refused a request from " + sender.ToString() + ": " + reason + ".", kLogModeError);
    if (!m_Guard.Abused(sender.host, m_Clock()))
        return false;
    const uint32_t banMs = m_Guard.GetLimits().banMilliseconds;
    // Whole seconds: 60000 ms logs as 60, and a fraction is cut from the line but not from the
    // ban.
    Log(__LINE__, "Banned " + sender.ToString() + " for " + std::to_string(banMs / 1000) + " s.", kLogModeError);
    m_Peer->Ban(sender, banMs);
    return true;
}

void ServiceHost::DropUnknown(const netkit::Packet& packet, int line)
{
    // Reads the first byte, so the packet must not be empty.
    LogAbout(packet.sender, line,
             "Dropped message " + std::to_string(packet.data[0]) + " from " + packet.sender.ToString() + ".",
             kLogModeError);
    // Reported to the peer; the guard's abuse count is untouched here.
    m_Peer->ReportMalformed(packet.sender);
}

} // namespace netservices
