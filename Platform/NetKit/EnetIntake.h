#pragma once
// What a datagram asks of an ENet host, read before ENet reads it, and what
// one ENet peer holds of incoming data. ENet keeps every packet a peer
// starts until it completes (and a command that arrives ahead of its turn
// until the gap fills), with a fragment bitmap sized by the sender's word:
// nothing bounds what a link that never completes a packet holds but the
// kit, which charges each datagram's cost to the peer it names, measures
// the peer's queues once the charges add up and drops a link past its
// bound. The charge is what ENet allocates: the first fragment of a packet
// costs the packet's whole length (ENet allocates all of it then, and each
// fragment that follows touches its own pages of it), the fragments after
// it nothing more. Private to the kit: ENet types stay in Platform/NetKit.

#include <enet/enet.h>

#include <cstddef>
#include <cstdint>
#include <vector>

namespace netkit
{

struct EnetDatagram
{
    // A connection request (addressed to no peer, first command CONNECT).
    bool connectRequest = false;
    // The peer slot the datagram names, or ENET_PROTOCOL_MAXIMUM_PEER_ID.
    uint16_t peerID = ENET_PROTOCOL_MAXIMUM_PEER_ID;
};

// The packets in fragments a peer slot has been charged whole since its
// queues were last measured (then they are forgotten: a packet charged
// again is charged too much, never too little).
class ChargedFragments
{
public:
    // True when the packet is new here (it is remembered from now on).
    bool Charge(uint64_t packet);
    void Forget() { m_Packets.clear(); }

private:
    // A few are plenty for an honest link; past them all are forgotten.
    static const size_t kMaximumRemembered = 256;
    std::vector<uint64_t> m_Packets;
};

// Reads the header ENet would read; a compressed datagram or one cut short
// is read as far as it goes.
EnetDatagram ReadEnetDatagram(const uint8_t* data, size_t size);

// An upper bound of what the datagram's data commands may add to the
// incoming queues of the peer it names, in bytes: each command with its
// packet and ENet's bookkeeping, a packet in fragments at most
// maximumPacketSize long. The packets it starts are remembered in charged.
size_t EnetDatagramHeldCost(const uint8_t* data, size_t size, size_t maximumPacketSize, ChargedFragments& charged);

// The data commands of the datagram (each one ENet queues, or files with
// the packet it belongs to, searching the queue of its channel from the end).
size_t EnetDatagramDataCommands(const uint8_t* data, size_t size);

// The commands waiting in the peer's channel queues for their turn or their
// other fragments: what a data command that arrives may search.
size_t CountWaitingCommands(const ENetPeer& peer);

// Bytes the peer holds of incoming data: commands waiting for their turn
// or their other fragments, and packets dispatched but not yet received,
// with ENet's bookkeeping for each.
size_t MeasureHeldIncoming(const ENetPeer& peer);

} // namespace netkit
