/*
 * Keeps a token bucket and an abuse count per host in a map, beside a list ordered by when each
 * host was last heard from. TakeToken and Abused both reach their entry through Touch, which moves
 * the host to the list's back. Sweep drops hosts whose entry holds nothing a new one would lack,
 * so map and list must gain and lose hosts together.
 */
#include "Tools/NetServices/ServiceGuard.h"

#include <algorithm>

namespace netservices
{

ServiceGuard::Entry& ServiceGuard::Touch(uint32_t host, double now)
{
    auto found = m_Hosts.find(host);
    if (found != m_Hosts.end())
    {
        // splice relinks the node in place, so the iterator kept in the entry stays valid.
        m_HeardOrder.splice(m_HeardOrder.end(), m_HeardOrder, found->second.heard);
        return found->second;
    }
    // A maxHosts of 0 sets no bound.
    if (m_Limits.maxHosts != 0 && m_Hosts.size() >= m_Limits.maxHosts)
    {
        // The map goes first: its key is read from the node removed next.
        m_Hosts.erase(m_HeardOrder.front());
        m_HeardOrder.pop_front();
    }
    Entry fresh;
    fresh.tokens = m_Limits.bucketSize;
    fresh.lastRefill = now;
    fresh.heard = m_HeardOrder.insert(m_HeardOrder.end(), host);
    return m_Hosts.emplace(host, fresh).first->second;
}

bool ServiceGuard::AbusesForgotten(const Entry& entry, double now) const
{
    return entry.abuses == 0 || now - entry.lastAbuse >= double(m_Limits.abuseMemoryMs) / 1000.0;
}

bool ServiceGuard::TakeToken(uint32_t host, double now)
{
    Entry& entry = Touch(host, now);
    // By default, 3 tokens left and 4 s passed give min(20, 3 + 4 * 2) = 11.
    entry.tokens = std::min(m_Limits.bucketSize, entry.tokens + (now - entry.lastRefill) * m_Limits.refillPerSecond);
    entry.lastRefill = now;
    if (entry.tokens < 1.0)
        return false;
    entry.tokens -= 1.0;
    return true;
}

bool ServiceGuard::Abused(uint32_t host, double now)
{
    Entry& entry = Touch(host, now);
    // Tested before lastAbuse becomes now, or the age would be zero.
    if (AbusesForgotten(entry, now))
        entry.abuses = 0;
    entry.lastAbuse = now;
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
        if (AbusesForgotten(entry, now) && tokens >= m_Limits.bucketSize)
        {
            m_HeardOrder.erase(entry.heard);
            it = m_Hosts.erase(it);
        }
        else
            ++it;
    }
}

} // namespace netservices
