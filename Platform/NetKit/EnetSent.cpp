#include "Platform/NetKit/EnetSent.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace netkit
{

namespace
{

// ENet's allocations for a packet it sends, and for each of its fragments
// (a fragment carries at most a datagram, about 1.4 KB: counted per KB to
// stay on the safe side).
const size_t kSentPacketOverhead = sizeof(ENetPacket) + 64;
const size_t kSentFragmentOverhead = sizeof(ENetOutgoingCommand) + 32;
const size_t kSentFragmentBytes = 1024;

size_t Overhead(size_t byteCount)
{
    return kSentPacketOverhead + (byteCount / kSentFragmentBytes + 1) * kSentFragmentOverhead;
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
};

void EnetSentLedger::Reset(size_t slotCount)
{
    m_Slots.assign(slotCount, Slot());
    m_Total = 0;
    m_Last = nullptr;
}

size_t EnetSentLedger::Cost(size_t byteCount)
{
    return byteCount + Overhead(byteCount);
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

ENetPacket* EnetSentLedger::MakePacket(size_t slot, const uint8_t* data, size_t byteCount, enet_uint32 flags)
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
    held.bytes += Cost(byteCount);
    m_Total += Overhead(byteCount);
    packet->userData = new SentPacket{this, slot, shared};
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
    held.bytes -= std::min(Cost(byteCount), held.bytes);
    ledger.m_Total -= std::min(Overhead(byteCount), ledger.m_Total);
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
