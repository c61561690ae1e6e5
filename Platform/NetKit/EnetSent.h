#pragma once
// What ENet holds of the data a peer sends until the other side has
// acknowledged it: the packet, and for each fragment of it an outgoing
// command, from the packet's creation to ENet's release of it (the packet's
// free callback). Counted per peer slot and for all slots together.
//
// The same bytes sent to several links in a row (a call relayed to every
// player, a broadcast) are held once: each link's packet points at one
// shared copy, which goes with the last of them. A slot is charged the
// whole of what its packets pin; the total counts shared bytes once.
//
// A slot's charge is also kept as an average over a window of kit time (an
// exponential one: what it held t ms ago weighs e^(-t/window)), so that the
// owner can tell a reader that falls behind on average from one that meets
// a burst and catches up. Private to the kit: ENet types stay in
// Platform/NetKit.

#include "Platform/NetKit/NetKit.h"

#include <enet/enet.h>

#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

namespace netkit
{

class EnetSentLedger
{
public:
    // The clock is the peer's kit clock.
    explicit EnetSentLedger(KitClock clock) : m_Clock(std::move(clock)) {}
    // Every packet is released (its host destroyed) before the ledger goes.
    EnetSentLedger(const EnetSentLedger&) = delete;
    EnetSentLedger& operator=(const EnetSentLedger&) = delete;

    // A host of slotCount slots; its packets are all released.
    void Reset(size_t slotCount);
    void SetWindow(uint32_t windowMs) { m_WindowMs = windowMs; }
    // A new link in the slot: its average starts from what it holds now.
    void StartSlot(size_t slot);

    // A packet of the bytes for the slot, whose link has the MTU, charged to
    // it; null when ENet has no memory. It shares its bytes with the packet
    // made last when they are the same bytes and that one is still held.
    ENetPacket* MakePacket(size_t slot, const uint8_t* data, size_t byteCount, enet_uint32 flags, size_t mtu);

    // The outgoing commands ENet makes of a packet of byteCount bytes sent
    // on a link of the MTU.
    static size_t CommandsFor(size_t byteCount, size_t mtu);
    // What a packet of byteCount bytes costs the slot that sends it on a
    // link of the MTU.
    static size_t Cost(size_t byteCount, size_t mtu);
    size_t Held(size_t slot) const { return m_Slots[slot].bytes; }
    // The slot's average charge over the window, now.
    double Average(size_t slot);
    // What all slots hold together, shared bytes once.
    size_t Total() const { return m_Total; }

private:
    struct Slot
    {
        size_t bytes = 0;
        double average = 0.0;
        uint64_t averagedAt = 0;
    };
    struct SharedBytes;
    struct SentPacket;
    static void ENET_CALLBACK Release(ENetPacket* packet);
    // Brings the slot's average to now (what it held since the last change
    // weighs in), before what it holds changes.
    void Settle(Slot& slot);

    KitClock m_Clock;
    uint32_t m_WindowMs = 0;
    std::vector<Slot> m_Slots;
    size_t m_Total = 0;
    // The bytes of the packet made last, while some packet holds them.
    SharedBytes* m_Last = nullptr;
};

} // namespace netkit
