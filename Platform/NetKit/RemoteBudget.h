#pragma once
// What a remote system may cost its receiver in one window of time, kept per
// sender (address and port) and per host (address), so that reconnecting
// from the same or from a fresh port starts nothing anew. The kit counts
// malformed messages with one (a spent budget earns a ban); the receivers
// of strangers' packets (the kit, the network manager, the outside servers)
// bound the log lines those packets cause with another, and sum up what
// they held back in one line per host when its window closes.
//
// Memory is bounded: a sender is entered only while its host has budget
// left, and past kMaxHosts hosts in open windows everything is held back
// under "other hosts". Time is the owner's clock, in seconds; the owner's
// thread only.

#include "Platform/NetKit/NetKit.h"

#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace netkit
{

class RemoteBudget
{
public:
    // perSender units a sender and perHost units all senders of a host may
    // spend in a window of windowSeconds, counted from the host's first unit.
    RemoteBudget(int perSender, int perHost, double windowSeconds);

    // Spends one unit of the sender's and its host's budget: false, and the
    // unit counted as held back, when either is spent for this window.
    bool Spend(const SystemAddress& sender, double now);
    // Forgets the host's window (its budget is whole again).
    void Forget(uint32_t host);

    struct HeldBack
    {
        uint32_t host = 0; // 0: hosts past the limit, together
        int count = 0;
    };
    // The windows that have closed with units held back, oldest first; every
    // closed window is forgotten.
    std::vector<HeldBack> TakeClosed(double now);
    double GetWindowSeconds() const { return m_WindowSeconds; }

    static const size_t kMaxHosts = 4096;

private:
    struct Window
    {
        double start = 0.0;
        int spent = 0;
        int heldBack = 0;
        std::map<uint16_t, int> senders;
    };

    int m_PerSender;
    int m_PerHost;
    double m_WindowSeconds;
    std::map<uint32_t, Window> m_Hosts;
    Window m_Others;
    // Windows that closed with units held back, waiting for TakeClosed.
    std::vector<HeldBack> m_Closed;
};

// "Held back <count> log lines about <host> (<what>) in the last <window> s."
std::string HeldBackLine(const RemoteBudget::HeldBack& heldBack, double windowSeconds, const char* what);

} // namespace netkit
