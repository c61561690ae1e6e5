/*
 * Counts units per host and per port in windows that open at a host's first unit and close lazily,
 * by the time passed in. Spend charges or refuses a unit, and puts the refusals of an expired
 * window in m_Closed. TakeClosed hands those over together with the windows it finds expired
 * itself, and HeldBackLine words one such entry.
 */
#include "Platform/NetKit/RemoteBudget.h"

#include <cstdio>

namespace netkit
{

RemoteBudget::RemoteBudget(int perSender, int perHost, double windowSeconds)
    : m_PerSender(perSender), m_PerHost(perHost), m_WindowSeconds(windowSeconds)
{
}

bool RemoteBudget::Spend(const SystemAddress& sender, double now)
{
    auto found = m_Hosts.find(sender.host);
    if (found != m_Hosts.end() && now - found->second.start >= m_WindowSeconds)
    {
        // The window closed: its report waits for TakeClosed, a new one starts.
        if (found->second.heldBack > 0)
            m_Closed.push_back(HeldBack{sender.host, found->second.heldBack});
        m_Hosts.erase(found);
        found = m_Hosts.end();
    }
    if (found == m_Hosts.end())
    {
        if (m_Hosts.size() >= kMaxHosts)
        {
            // The first refusal starts the shared window, which TakeClosed later reports as host
            // 0.
            if (m_Others.heldBack++ == 0)
                m_Others.start = now;
            return false;
        }
        found = m_Hosts.emplace(sender.host, Window()).first;
        found->second.start = now;
    }
    Window& window = found->second;
    auto ofSender = window.senders.find(sender.port);
    // Looked up without inserting, so a refused port adds no entry and a window holds no more
    // ports than units spent.
    const int spentBySender = ofSender == window.senders.end() ? 0 : ofSender->second;
    if (window.spent >= m_PerHost || spentBySender >= m_PerSender)
    {
        ++window.heldBack;
        return false;
    }
    ++window.spent;
    ++window.senders[sender.port];
    return true;
}

void RemoteBudget::Forget(uint32_t host)
{
    m_Hosts.erase(host);
}

std::vector<RemoteBudget::HeldBack> RemoteBudget::TakeClosed(double now)
{
    std::vector<HeldBack> closed;
    // Empties m_Closed, so a window is reported once.
    closed.swap(m_Closed);
    for (auto it = m_Hosts.begin(); it != m_Hosts.end();)
    {
        if (now - it->second.start < m_WindowSeconds)
        {
            ++it;
            continue;
        }
        if (it->second.heldBack > 0)
            closed.push_back(HeldBack{it->first, it->second.heldBack});
        it = m_Hosts.erase(it);
    }
    if (m_Others.heldBack > 0 && now - m_Others.start >= m_WindowSeconds)
    {
        closed.push_back(HeldBack{0, m_Others.heldBack});
        m_Others = Window();
    }
    return closed;
}

std::string HeldBackLine(const RemoteBudget::HeldBack& heldBack, double windowSeconds, const char* what)
{
    std::string host = "other hosts";
    if (heldBack.host != 0)
    {
        SystemAddress address;
        address.host = heldBack.host;
        address.port = 0;
        host = address.ToString();
        // Drops the port from the last colon on; with no colon, rfind gives npos and the text
        // stays whole.
        host = host.substr(0, host.rfind(':'));
    }
    char line[256];
    std::snprintf(line, sizeof(line), "Held back %d log lines about %s (%s) in the last %.0f s.", heldBack.count,
                  host.c_str(), what, windowSeconds);
    return line;
}

} // namespace netkit
