#pragma once
// What a datagram asks of an ENet host, read before ENet reads it, and what
// one ENet peer holds of incoming data. ENet keeps every packet a peer
// starts until it completes (and a command that arrives ahead of its turn
// until the gap fills), with a fragment bitmap sized by the sender's word:
// nothing bounds what a link that never completes a packet holds but the
// kit, which estimates each datagram's cost to the peer it names, measures
// the peer's queues once the estimates add up and drops a link past its
// bound. Private to the kit: ENet types stay in Platform/NetKit.

#include <enet/enet.h>

#include <cstddef>
#include <cstdint>

namespace netkit
{

struct EnetDatagram
{
    // A connection request (addressed to no peer, first command CONNECT).
    bool connectRequest = false;
    // The peer slot the datagram names, or ENET_PROTOCOL_MAXIMUM_PEER_ID.
    uint16_t peerID = ENET_PROTOCOL_MAXIMUM_PEER_ID;
    // An upper bound of what its data commands may add to the peer's
    // incoming queues, in bytes.
    size_t heldCost = 0;
};

// Reads the header and commands ENet would read; a compressed datagram or
// one cut short is read as far as it goes.
EnetDatagram ReadEnetDatagram(const uint8_t* data, size_t size);

// Bytes the peer holds of incoming data: commands waiting for their turn
// or their other fragments, and packets dispatched but not yet received,
// with ENet's bookkeeping for each.
size_t MeasureHeldIncoming(const ENetPeer& peer);

} // namespace netkit
