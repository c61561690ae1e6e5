/*
 * Meters each sender's bytes with an allowance that refills with elapsed time.
 */
#include "Platform/NetKit/RelayShare.h"

#include <algorithm>

namespace netkit
{

bool RelayShare::Take(size_t bytes, double now, int otherSenders, const RelayRate& rate)
{
    // With 3 other senders, a burstBytes of 8000 caps this one at 2000.
    const double burst = rate.burstBytes / (otherSenders + 1);
    const double refill = std::max(0.0, now - m_AskedAt) * ShareOf(rate, otherSenders);
    m_Allowance = m_Allowance < 0.0 ? burst : std::min(burst, m_Allowance + refill);
    m_AskedAt = now;
    if (m_Allowance < double(bytes))
        return false;
    m_Allowance -= double(bytes);
    return true;
}

} // namespace netkit
