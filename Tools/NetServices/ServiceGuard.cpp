#include "Tools/NetServices/ServiceGuard.h"

#include <algorithm>

namespace netservices
{

bool ServiceGuard::TakeToken(uint32_t host, double now)
{
    auto found = m_Hosts.find(host);
    if (found == m_Hosts.end())
    {
        Entry fresh;
        fresh.tokens = m_Limits.bucketSize;
        fresh.lastRefill = now;
        found = m_Hosts.emplace(host, fresh).first;
    }
    Entry& entry = found->second;
    entry.tokens = std::min(m_Limits.bucketSize, entry.tokens + (now - entry.lastRefill) * m_Limits.refillPerSecond);
    entry.lastRefill = now;
    if (entry.tokens < 1.0)
        return false;
    entry.tokens -= 1.0;
    return true;
}

bool ServiceGuard::Abused(uint32_t host)
{
    Entry& entry = m_Hosts[host];
    if (++entry.abuses < m_Limits.abusesBeforeBan)
        return false;
    entry.abuses = 0;
    return true;
}

void ServiceGuard::Sweep(double now)
{
    for (auto it = m_Hosts.begin(); it != m_Hosts.end();)
    {
        const Entry& entry = it->second;
        const double tokens = entry.tokens + (now - entry.lastRefill) * m_Limits.refillPerSecond;
        if (entry.abuses == 0 && tokens >= m_Limits.bucketSize)
            it = m_Hosts.erase(it);
        else
            ++it;
    }
}

} // namespace netservices
