#include "Platform/NetKit/EnetSent.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace netkit
{

namespace
{

// ENet's allocations for a packet it sends, and for each outgoing command
// it makes of it: one, or one per fragment when the packet does not fit in
// a datagram of the link's MTU, which the remote chooses (down to 576 bytes).
const size_t kSentPacketOverhead = sizeof(ENetPacket) + 64;
const size_t kSentFragmentOverhead = sizeof(ENetOutgoingCommand) + 32;

size_t Overhead(size_t byteCount, size_t mtu)
{
    return kSentPacketOverhead + EnetSentLedger::CommandsFor(byteCount, mtu) * kSentFragmentOverhead;
}

} // namespace

// One copy of bytes sent, and the packets that point at it.
struct EnetSentLedger::SharedBytes
{
    std::vector<uint8_t> bytes;
    size_t packets = 0;
};

// What a packet's free callback needs: its ledger, slot and bytes.
struct EnetSentLedger::SentPacket
{
    EnetSentLedger* ledger;
    size_t slot;
    SharedBytes* shared;
    // What the packet's commands were charged beyond its bytes.
    size_t overhead;
};

void EnetSentLedger::Reset(size_t slotCount)
{
    m_Slots.assign(slotCount, Slot());
    m_Total = 0;
    m_Last = nullptr;
}

size_t EnetSentLedger::CommandsFor(size_t byteCount, size_t mtu)
{
    // What ENet puts in one fragment: the MTU less the datagram's header and
    // the fragment command's (the checksum, when there is one, takes more:
    // counted as though it were there).
    const size_t headers = sizeof(ENetProtocolHeader) + sizeof(enet_uint32) + sizeof(ENetProtocolSendFragment);
    const size_t fragmentBytes = std::max<size_t>(std::max<size_t>(mtu, ENET_PROTOCOL_MINIMUM_MTU), headers + 1) - headers;
    return byteCount <= fragmentBytes ? 1 : (byteCount + fragmentBytes - 1) / fragmentBytes;
}

size_t EnetSentLedger::Cost(size_t byteCount, size_t mtu)
{
    return byteCount + Overhead(byteCount, mtu);
}

void EnetSentLedger::Settle(Slot& slot)
{
    const uint64_t now = m_Clock();
    if (m_WindowMs == 0)
        slot.average = double(slot.bytes);
    else if (now > slot.averagedAt)
        slot.average = double(slot.bytes) +
                       (slot.average - double(slot.bytes)) * std::exp(-double(now - slot.averagedAt) / m_WindowMs);
    slot.averagedAt = now;
}

void EnetSentLedger::StartSlot(size_t slot)
{
    Slot& held = m_Slots[slot];
    held.average = double(held.bytes);
    held.averagedAt = m_Clock();
}

double EnetSentLedger::Average(size_t slot)
{
    Settle(m_Slots[slot]);
    return m_Slots[slot].average;
}

ENetPacket* EnetSentLedger::MakePacket(size_t slot, const uint8_t* data, size_t byteCount, enet_uint32 flags,
                                       size_t mtu)
{
    SharedBytes* shared = m_Last;
    const bool same = shared != nullptr && shared->bytes.size() == byteCount &&
                      std::memcmp(shared->bytes.data(), data, byteCount) == 0;
    if (!same)
    {
        shared = new SharedBytes;
        shared->bytes.assign(data, data + byteCount);
    }
    ENetPacket* packet = enet_packet_create(shared->bytes.data(), byteCount, flags | ENET_PACKET_FLAG_NO_ALLOCATE);
    if (packet == nullptr)
    {
        if (!same)
            delete shared;
        return nullptr;
    }
    if (!same)
    {
        m_Total += byteCount;
        m_Last = shared;
    }
    ++shared->packets;
    Slot& held = m_Slots[slot];
    Settle(held);
    const size_t overhead = Overhead(byteCount, mtu);
    held.bytes += byteCount + overhead;
    m_Total += overhead;
    packet->userData = new SentPacket{this, slot, shared, overhead};
    packet->freeCallback = &EnetSentLedger::Release;
    return packet;
}

void ENET_CALLBACK EnetSentLedger::Release(ENetPacket* packet)
{
    SentPacket* sent = static_cast<SentPacket*>(packet->userData);
    if (sent == nullptr)
        return;
    packet->userData = nullptr;
    EnetSentLedger& ledger = *sent->ledger;
    const size_t byteCount = packet->dataLength;
    Slot& held = ledger.m_Slots[sent->slot];
    ledger.Settle(held);
    held.bytes -= std::min(byteCount + sent->overhead, held.bytes);
    ledger.m_Total -= std::min(sent->overhead, ledger.m_Total);
    if (--sent->shared->packets == 0)
    {
        ledger.m_Total -= std::min(byteCount, ledger.m_Total);
        if (ledger.m_Last == sent->shared)
            ledger.m_Last = nullptr;
        delete sent->shared;
    }
    delete sent;
}

} // namespace netkit
