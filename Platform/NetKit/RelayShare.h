#pragma once
// One sender's share of what a relay passes on for its senders (the game
// server's calls for others, the proxy's messages for a relayed server): the
// relay's rate in all, split among the senders that asked in the last
// second, each with a burst of its part of the relay's burst. However many
// send, what the relay passes on stays near its rate, which the link it
// sends on keeps up with; a message past its sender's share is not relayed.
// Time is the owner's clock, in seconds.

#include <cstddef>

namespace netkit
{

struct RelayRate
{
    double bytesPerSecond = 0.0;
    double burstBytes = 0.0;
};

class RelayShare
{
public:
    // Whether the sender asked in the last second: it counts among the
    // senders sharing the rate.
    bool AskedRecently(double now) const { return now - m_AskedAt < 1.0; }
    // Takes bytes of the sender's share, sharing the rate with the other
    // senders that asked recently; false (nothing taken) past its share.
    bool Take(size_t bytes, double now, int otherSenders, const RelayRate& rate);
    // How many senders other than own asked recently; shareOf gives a
    // sender's share, or null for one that has none.
    template <class Senders, class ShareOfSender>
    static int OthersAsking(const Senders& senders, const RelayShare& own, double now, ShareOfSender shareOf)
    {
        int others = 0;
        for (const auto& sender : senders)
        {
            const RelayShare* share = shareOf(sender);
            others += share != nullptr && share != &own && share->AskedRecently(now) ? 1 : 0;
        }
        return others;
    }
    // The rate a sender has while sharing with the others.
    static double ShareOf(const RelayRate& rate, int otherSenders) { return rate.bytesPerSecond / (otherSenders + 1); }

private:
    // Bytes it may still have relayed (negative: a full share).
    double m_Allowance = -1.0;
    double m_AskedAt = -1e9;
};

} // namespace netkit
