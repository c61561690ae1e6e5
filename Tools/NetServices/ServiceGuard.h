#pragma once
// What every outside server keeps per remote address: a token bucket of
// requests and a count of abuses that earns a temporary ban; with them the
// limits of the server's kit peer on one address's links. An address's
// abuses are forgotten once it has abused nothing for a while, and the
// guard keeps a bounded number of addresses, forgetting the one heard from
// longest ago to make room: addresses without end (one refused request
// each) cost it no more. Time is the server's injected clock, in seconds.

#include <cstddef>
#include <cstdint>
#include <list>
#include <map>

namespace netservices
{

struct GuardLimits
{
    // A burst of this many requests, refilled at the rate per second.
    double bucketSize = 20.0;
    double refillPerSecond = 2.0;
    // Abuses (a refused or rate-limited request) before a ban, and its length.
    int abusesBeforeBan = 5;
    uint32_t banMilliseconds = 60000;
    // An address that abused nothing for this long has its abuses forgotten.
    uint32_t abuseMemoryMs = 600000;
    // The most addresses the guard keeps.
    size_t maxHosts = 16384;
    // Links one address may hold (systems behind one NAT share an address),
    // how long a link may take over the kit's handshake, and then to send
    // its first request (0: a link need not send one).
    int linksPerAddress = 16;
    uint32_t handshakeTimeoutMs = 5000;
    uint32_t joinTimeoutMs = 5000;
    // What the server's kit peer holds for its links, per link and for all
    // together: data sent and not acknowledged (a link's on average over
    // the window), and incoming packets not completed (netkit::LinkLimits).
    size_t sentBytesPerLink = 2u << 20;
    size_t sentBytesAllLinks = 32u << 20;
    uint32_t sentWindowMs = 5000;
    size_t heldBytesPerLink = 6u << 20;
    size_t heldBytesAllLinks = 32u << 20;
    // On a full proxy, a relay it has relayed nothing for this long gives
    // way to a new server of a block holding no more relays than its own
    // (the slots of each server are shared between address blocks).
    uint32_t idleGiveWayMs = 30000;
    // Messages the server handles in one turn of its program's loop: the
    // servers of one program share its thread, and a flood at one would
    // otherwise keep the others from being serviced at all. What is left
    // waits for the server's next turn.
    int messagesPerTurn = 256;
};

class ServiceGuard
{
public:
    explicit ServiceGuard(const GuardLimits& limits) : m_Limits(limits) {}

    // Takes one token of the host's bucket; false when it is empty.
    bool TakeToken(uint32_t host, double now);
    // Counts an abuse; true when the host has now earned its ban (the count
    // starts again).
    bool Abused(uint32_t host, double now);
    // Forgets hosts whose bucket is full again and whose abuses are
    // forgotten (or were none).
    void Sweep(double now);
    size_t GetHostCount() const { return m_Hosts.size(); }
    const GuardLimits& GetLimits() const { return m_Limits; }

private:
    struct Entry
    {
        double tokens = 0.0;
        double lastRefill = 0.0;
        int abuses = 0;
        double lastAbuse = 0.0;
        // The host's place in m_HeardOrder.
        std::list<uint32_t>::iterator heard;
    };
    // The host's entry, made (with a full bucket) when new, and moved to
    // the back of the order heard in.
    Entry& Touch(uint32_t host, double now);
    bool AbusesForgotten(const Entry& entry, double now) const;

    GuardLimits m_Limits;
    std::map<uint32_t, Entry> m_Hosts;
    // Hosts, the one heard from longest ago first.
    std::list<uint32_t> m_HeardOrder;
};

} // namespace netservices
