/*
 * Estimates what a raw datagram will make ENet queue, and measures what a peer's queues really
 * hold. One walker steps through the datagram's commands, and each reading function hands it a
 * visitor that says whether to go on. EnetPeer's intercept hook first asks whether the datagram is
 * a connection request, and otherwise adds its command count and byte cost to running charges for
 * the slot. When those charges reach a limit, the two functions that walk ENet's own lists replace
 * them with measured figures.
 */
#include "Platform/NetKit/EnetIntake.h"

#include <algorithm>

namespace netkit
{

namespace
{

// ENet's allocations for one incoming command and its packet.
const size_t kCommandOverhead = sizeof(ENetIncomingCommand) + sizeof(ENetPacket) + 32;

uint16_t LoadU16(const uint8_t* p)
{
    return uint16_t(p[0] << 8 | p[1]);
}

uint32_t LoadU32(const uint8_t* p)
{
    // Each byte is widened before its shift: as a plain int, a first byte of 0x80 or more would be
    // shifted into the sign bit.
    return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3];
}

// One bit per fragment, rounded up to 32-bit words: 33 fragments need (33 + 31) / 32 = 2 words, 8
// bytes. A count above ENet's maximum costs nothing, because ENet refuses such a command.
size_t FragmentBitmapBytes(uint32_t fragmentCount)
{
    return fragmentCount <= ENET_PROTOCOL_MAXIMUM_FRAGMENT_COUNT ? (size_t(fragmentCount) + 31) / 32 * 4 : 0;
}

// The fixed size of each command, as ENet reads it (0: not a command).
size_t CommandSize(uint8_t command)
{
    switch (command)
    {
    case ENET_PROTOCOL_COMMAND_ACKNOWLEDGE: return sizeof(ENetProtocolAcknowledge);
    case ENET_PROTOCOL_COMMAND_CONNECT: return sizeof(ENetProtocolConnect);
    case ENET_PROTOCOL_COMMAND_VERIFY_CONNECT: return sizeof(ENetProtocolVerifyConnect);
    case ENET_PROTOCOL_COMMAND_DISCONNECT: return sizeof(ENetProtocolDisconnect);
    case ENET_PROTOCOL_COMMAND_PING: return sizeof(ENetProtocolPing);
    case ENET_PROTOCOL_COMMAND_SEND_RELIABLE: return sizeof(ENetProtocolSendReliable);
    case ENET_PROTOCOL_COMMAND_SEND_UNRELIABLE: return sizeof(ENetProtocolSendUnreliable);
    case ENET_PROTOCOL_COMMAND_SEND_FRAGMENT:
    case ENET_PROTOCOL_COMMAND_SEND_UNRELIABLE_FRAGMENT: return sizeof(ENetProtocolSendFragment);
    case ENET_PROTOCOL_COMMAND_SEND_UNSEQUENCED: return sizeof(ENetProtocolSendUnsequenced);
    case ENET_PROTOCOL_COMMAND_BANDWIDTH_LIMIT: return sizeof(ENetProtocolBandwidthLimit);
    case ENET_PROTOCOL_COMMAND_THROTTLE_CONFIGURE: return sizeof(ENetProtocolThrottleConfigure);
    default: return 0;
    }
}

// Visits every entry, so its time grows with the queue; callers measure only when the cheap
// charges call for it.
size_t HeldByList(ENetList& list)
{
    size_t held = 0;
    for (ENetListIterator it = enet_list_begin(&list); it != enet_list_end(&list); it = enet_list_next(it))
    {
        // The list node is the first member of ENetIncomingCommand, so a pointer to the node is
        // also a pointer to the command.
        const ENetIncomingCommand& command = *reinterpret_cast<const ENetIncomingCommand*>(it);
        // Only a command for a packet in fragments has a bitmap.
        held += kCommandOverhead + FragmentBitmapBytes(command.fragments != nullptr ? command.fragmentCount : 0);
        if (command.packet != nullptr)
            held += command.packet->dataLength;
    }
    return held;
}

bool IsDataCommand(uint8_t command)
{
    switch (command)
    {
    case ENET_PROTOCOL_COMMAND_SEND_RELIABLE:
    case ENET_PROTOCOL_COMMAND_SEND_UNRELIABLE:
    case ENET_PROTOCOL_COMMAND_SEND_UNSEQUENCED:
    case ENET_PROTOCOL_COMMAND_SEND_FRAGMENT:
    case ENET_PROTOCOL_COMMAND_SEND_UNRELIABLE_FRAGMENT: return true;
    default: return false;
    }
}

// Calls visit(command, body) for each whole command of the datagram, in
// order, with the command's number and its bytes (its data follows them);
// the header's peer slot goes to peerID.
template <class Visit>
void ForEachCommand(const uint8_t* data, size_t size, uint16_t& peerID, Visit visit)
{
    // Returns with peerID as the caller set it, so ReadEnetDatagram keeps its default of no peer.
    if (size < 2)
        return;
    const uint16_t header = LoadU16(data);
    const uint16_t flags = header & ENET_PROTOCOL_HEADER_FLAG_MASK;
    // Flags and session bits share the two bytes with the slot: 0x9003 has the sent-time flag,
    // session 1 and slot 3.
    peerID = header & ~(ENET_PROTOCOL_HEADER_FLAG_MASK | ENET_PROTOCOL_HEADER_SESSION_MASK);
    if ((flags & ENET_PROTOCOL_HEADER_FLAG_COMPRESSED) != 0)
        return; // the kit's hosts have no compressor: ENet drops it
    // The commands start after the two header bytes, or after four when a sent time follows them.
    size_t at = (flags & ENET_PROTOCOL_HEADER_FLAG_SENT_TIME) != 0 ? 4 : 2;
    while (at + sizeof(ENetProtocolCommandHeader) <= size)
    {
        const uint8_t command = data[at] & ENET_PROTOCOL_COMMAND_MASK;
        const size_t commandSize = CommandSize(command);
        // Without a known size the next command cannot be found, so the walk ends. The size test
        // lets visitors read every fixed field of body without checks of their own.
        if (commandSize == 0 || at + commandSize > size)
            return;
        const uint8_t* body = data + at;
        size_t dataLength = 0;
        switch (command)
        {
        // The length follows the 4-byte command header directly here; the other data commands have
        // a 2-byte sequence or group number before it.
        case ENET_PROTOCOL_COMMAND_SEND_RELIABLE: dataLength = LoadU16(body + 4); break;
        case ENET_PROTOCOL_COMMAND_SEND_UNRELIABLE:
        case ENET_PROTOCOL_COMMAND_SEND_UNSEQUENCED:
        case ENET_PROTOCOL_COMMAND_SEND_FRAGMENT:
        case ENET_PROTOCOL_COMMAND_SEND_UNRELIABLE_FRAGMENT: dataLength = LoadU16(body + 6); break;
        default: break;
        }
        if (!visit(command, body))
            return;
        // The data length is the sender's claim and is not checked against size: a command whose
        // data is cut short has been visited already, and the loop condition then ends the walk.
        at += commandSize + dataLength;
    }
}

// The packet a fragment belongs to, as ENet finds it: a reliable one by its
// channel and start, an unreliable one by its channel, reliable sequence
// number and start.
uint64_t FragmentedPacketKey(uint8_t command, const uint8_t* body)
{
    // The parts do not overlap: start in bits 0 to 15, the reliable sequence number in 16 to 31,
    // the channel in 32 to 39, and bit 40 set for unreliable packets. Reliable fragments each have
    // a sequence number of their own, so including it would charge every fragment as a new packet.
    const uint64_t channel = body[1], start = LoadU16(body + 4);
    if (command == ENET_PROTOCOL_COMMAND_SEND_FRAGMENT)
        return channel << 32 | start;
    return uint64_t(1) << 40 | channel << 32 | uint64_t(LoadU16(body + 2)) << 16 | start;
}

} // namespace

bool ChargedFragments::Charge(uint64_t packet)
{
    if (std::find(m_Packets.begin(), m_Packets.end(), packet) != m_Packets.end())
        return false;
    // Keeps the search above short. A packet forgotten here is charged again at its next fragment,
    // which errs on the high side.
    if (m_Packets.size() == kMaximumRemembered)
        m_Packets.clear();
    m_Packets.push_back(packet);
    return true;
}

EnetDatagram ReadEnetDatagram(const uint8_t* data, size_t size)
{
    EnetDatagram result;
    bool first = true;
    // The walker fills in peerID before it calls the visitor, so the slot can be tested inside.
    // Returning false stops after the first command.
    ForEachCommand(data, size, result.peerID, [&](uint8_t command, const uint8_t*) {
        result.connectRequest = first && command == ENET_PROTOCOL_COMMAND_CONNECT &&
                                result.peerID == ENET_PROTOCOL_MAXIMUM_PEER_ID;
        first = false;
        return false;
    });
    return result;
}

// Changes charged as it counts, so call it once per datagram: a second call would find the
// fragmented packets known and return less.
size_t EnetDatagramHeldCost(const uint8_t* data, size_t size, size_t maximumPacketSize, ChargedFragments& charged)
{
    size_t cost = 0;
    uint16_t peerID = 0;
    ForEachCommand(data, size, peerID, [&](uint8_t command, const uint8_t* body) {
        switch (command)
        {
        case ENET_PROTOCOL_COMMAND_SEND_RELIABLE: cost += kCommandOverhead + LoadU16(body + 4); break;
        case ENET_PROTOCOL_COMMAND_SEND_UNRELIABLE:
        case ENET_PROTOCOL_COMMAND_SEND_UNSEQUENCED: cost += kCommandOverhead + LoadU16(body + 6); break;
        // The fragment count is at byte 8 of the body and the packet's total length at byte 16. A
        // packet of 100000 bytes in 75 fragments costs the overhead, 12 bytes of bitmap and 100000
        // at the first fragment seen, then 0 for the other 74. The total is the sender's claim,
        // hence the cap.
        case ENET_PROTOCOL_COMMAND_SEND_FRAGMENT:
        case ENET_PROTOCOL_COMMAND_SEND_UNRELIABLE_FRAGMENT:
            // ENet allocates the whole packet at the first fragment it
            // hears of; the others are copied into it.
            if (charged.Charge(FragmentedPacketKey(command, body)))
                cost += kCommandOverhead + FragmentBitmapBytes(LoadU32(body + 8)) +
                        std::min<size_t>(LoadU32(body + 16), maximumPacketSize);
            break;
        default: break;
        }
        return true;
    });
    return cost;
}

// Unlike the byte cost, this counts every fragment, since each one makes ENet search a queue.
size_t EnetDatagramDataCommands(const uint8_t* data, size_t size)
{
    size_t commands = 0;
    uint16_t peerID = 0;
    ForEachCommand(data, size, peerID, [&](uint8_t command, const uint8_t*) {
        commands += IsDataCommand(command) ? 1 : 0;
        return true;
    });
    return commands;
}

size_t CountWaitingCommands(const ENetPeer& constPeer)
{
    // ENet's list walkers take the lists by pointer; nothing is changed.
    ENetPeer& peer = const_cast<ENetPeer&>(constPeer);
    size_t waiting = 0;
    // A slot without a connection may have no channel array, hence the null test.
    for (size_t i = 0; i < peer.channelCount && peer.channels != nullptr; ++i)
        waiting += enet_list_size(&peer.channels[i].incomingReliableCommands) +
                   enet_list_size(&peer.channels[i].incomingUnreliableCommands);
    return waiting;
}

size_t MeasureHeldIncoming(const ENetPeer& constPeer)
{
    // ENet's list walkers take the lists by pointer; nothing is changed.
    ENetPeer& peer = const_cast<ENetPeer&>(constPeer);
    // Dispatched packets have left the channel queues but still occupy memory until they are
    // received, so they count here and not in CountWaitingCommands.
    size_t held = HeldByList(peer.dispatchedCommands);
    for (size_t i = 0; i < peer.channelCount && peer.channels != nullptr; ++i)
    {
        held += HeldByList(peer.channels[i].incomingReliableCommands);
        held += HeldByList(peer.channels[i].incomingUnreliableCommands);
    }
    return held;
}

} // namespace netkit
