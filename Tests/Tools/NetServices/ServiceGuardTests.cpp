// The outside servers' per-address guard: abuses earn a ban only while
// remembered, and the addresses it keeps stay bounded whatever the number
// of addresses that abuse it once.

#include "Tools/NetServices/ServiceGuard.h"

#include <gtest/gtest.h>

namespace
{

netservices::GuardLimits Limits()
{
    netservices::GuardLimits limits;
    limits.abusesBeforeBan = 5;
    limits.abuseMemoryMs = 60000;
    limits.maxHosts = 1000;
    return limits;
}

// Abuses the host count times at now; true when the last one banned it.
bool AbuseTimes(netservices::ServiceGuard& guard, uint32_t host, int count, double now)
{
    bool banned = false;
    for (int i = 0; i < count; ++i)
        banned = guard.Abused(host, now);
    return banned;
}

TEST(ServiceGuardTest, AbusesAreForgottenAfterAQuietWhileAndTheHostWithThem)
{
    netservices::ServiceGuard guard(Limits());
    const uint32_t host = 0x7F000002;
    EXPECT_FALSE(AbuseTimes(guard, host, 4, 0.0));
    guard.Sweep(59.0);
    EXPECT_EQ(1u, guard.GetHostCount()) << "remembered within the while";
    EXPECT_TRUE(guard.Abused(host, 59.0)) << "the fifth abuse within the while bans";

    EXPECT_FALSE(AbuseTimes(guard, host, 4, 100.0));
    EXPECT_FALSE(AbuseTimes(guard, host, 4, 160.0)) << "the four before were forgotten";
    guard.Sweep(220.0);
    EXPECT_EQ(0u, guard.GetHostCount());
}

TEST(ServiceGuardTest, AddressesWithoutEndKeepTheGuardAtItsBoundAndTheLatestRemembered)
{
    netservices::ServiceGuard guard(Limits());
    const uint32_t regular = 0x7F000002;
    EXPECT_FALSE(AbuseTimes(guard, regular, 4, 0.0));
    for (uint32_t i = 0; i < 100000; ++i)
    {
        const double now = 1.0 + i * 0.0001;
        guard.Abused(0x0A000000 + i, now);
        if (i % 500 == 0)
        {
            // Heard from now and then, it is never the oldest.
            guard.TakeToken(regular, now);
            guard.Sweep(now);
        }
        ASSERT_LE(guard.GetHostCount(), 1000u);
    }
    EXPECT_TRUE(guard.Abused(regular, 11.0)) << "its abuses were kept";
    EXPECT_FALSE(AbuseTimes(guard, 0x0A000000, 4, 11.0)) << "the oldest was forgotten";
}

} // namespace
