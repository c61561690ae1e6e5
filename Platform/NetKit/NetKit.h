#pragma once
// The networking kit: one peer per network manager over UDP, with reliable
// ordered, reliable and unreliable sequenced delivery, bit streams, a 64-bit
// millisecond clock, named remote calls (RemoteCall.h) and the kit events
// the manager dispatches on (first byte of a received packet, all below
// kFirstEngineMessage).
//
// Every connection passes the kit's handshake before any of its packets
// reach the caller: a challenge answered with an HMAC of the incoming
// password (never the password itself), compared in constant time. Bytes a
// remote system sends can never pose as a kit event: a received packet
// whose message number is below kFirstEngineMessage is dropped by the kit,
// except a call frame (11) that decodes whole.
// The sender of a packet is the connection it came on, never a field of it.
//
// A stranger cannot hold a peer's links: a link that has not finished the
// handshake within its time is dropped (an attempt of ours then fails with
// kConnectionAttemptFailed), an incoming link the owner never marks joined
// goes once its join time is out, one address holds at most a few incoming
// links (LinkLimits), and the slots of a full peer are shared fairly
// between address blocks (a.b.c.*): a new connection takes the slot of a
// link from the block holding the most, whether its links speak or not,
// when that block holds at least two more than the newcomer's (as many
// for links that have not joined, and any connection still being made or
// on its way out), so that a system alone in its block keeps its link
// through any flood from other blocks. Within the block the link on its
// way out goes first, then one still being made, then the oldest that has
// not joined, then the one silent longest. What links hold of packets they
// never complete, and of data they do not acknowledge, is bounded per link
// and for all links together (LinkLimits). A link the kit drops by itself
// (a ban, a deadline, a displacement, a flood) is reported to this side
// like one the other side dropped.
//
// Main thread only: the peer services its socket inside Receive.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace netkit
{

// Kit events (first byte of a received packet).
enum Event : uint8_t
{
    kInternalPing = 1,
    kRpc = 11,
    kConnectionAccepted = 14,
    kConnectionAttemptFailed = 15,
    kAlreadyConnected = 16,
    kNewIncomingConnection = 17,
    kNoFreeIncomingConnections = 18,
    kDisconnectionNotification = 19,
    kConnectionLost = 20,
    kRsaPublicKeyMismatch = 21,
    kConnectionBanned = 22,
    kInvalidPassword = 23,
    kModifiedPacket = 26,
    kTimestamp = 27,
    kPong = 28,
    // The engine's own messages start here.
    kFirstEngineMessage = 127,
};

enum Priority
{
    kHighPriority,
    kLowPriority,
};

enum Reliability
{
    kUnreliableSequenced,
    kReliable,
    kReliableOrdered,
};

// An IPv4 address (host order, a.b.c.d = a << 24 | ...) and a port.
struct SystemAddress
{
    uint32_t host = 0xFFFFFFFFu;
    uint16_t port = 0xFFFF;

    bool operator==(const SystemAddress& o) const { return host == o.host && port == o.port; }
    bool operator!=(const SystemAddress& o) const { return !(*this == o); }
    bool IsUnassigned() const { return host == 0xFFFFFFFFu && port == 0xFFFF; }
    // "a.b.c.d:port".
    std::string ToString() const;
};

const SystemAddress kUnassignedAddress = SystemAddress();

// Bits are written and read most significant first. Every read reports
// whether enough bits remained and never reads past the data.
class BitStream
{
public:
    BitStream() = default;
    // Reads over a copy of the bytes.
    BitStream(const uint8_t* data, size_t byteCount);
    // Reads over a copy of the first bitCount bits of the bytes.
    static BitStream FromBits(const uint8_t* data, size_t bitCount);

    void Reset();
    void ResetReadPointer() { m_ReadBit = 0; }

    void WriteBit(bool bit);
    // The low bitCount bits of value, most significant first (bitCount <= 32).
    void WriteBits(uint32_t value, int bitCount);
    void WriteBytes(const void* data, size_t byteCount);

    bool ReadBit(bool& bit);
    bool ReadBits(uint32_t& value, int bitCount);
    bool ReadBytes(void* data, size_t byteCount);
    // Skips whole bytes; false (and nothing skipped) past the end.
    bool IgnoreBytes(size_t byteCount);
    // Appends the unread bits of source (whose read position moves to its end).
    void WriteUnreadBitsOf(BitStream& source);

    size_t GetNumberOfBitsUsed() const { return m_WriteBit; }
    size_t GetNumberOfBytesUsed() const { return (m_WriteBit + 7) / 8; }
    size_t GetNumberOfUnreadBits() const { return m_WriteBit - m_ReadBit; }
    size_t GetReadOffset() const { return m_ReadBit; }
    const uint8_t* GetData() const { return m_Bytes.data(); }

private:
    std::vector<uint8_t> m_Bytes;
    size_t m_WriteBit = 0;
    size_t m_ReadBit = 0;
};

// A system address as messages carry it, its address block: the complement
// of the four octets in network order, then the port big-endian (48 bits).
void WriteSystemAddress(BitStream& stream, const SystemAddress& address);
// False (and nothing read) when fewer than 48 bits remain.
bool ReadSystemAddress(BitStream& stream, SystemAddress& address);

struct Packet
{
    SystemAddress sender;
    // The kit's identifier of the sender's connection, as text.
    std::string peerId;
    std::vector<uint8_t> data;
};

// A kit plugin (a database client or server, ...) speaks messages below
// kFirstEngineMessage with its remote counterpart. The peer asks its
// attached plugins about each such message from a ready link and passes it
// on only when one admits it; otherwise it is malformed.
class PeerPlugin
{
public:
    virtual ~PeerPlugin() {}
    virtual bool Admits(const SystemAddress& sender, const uint8_t* data, size_t size) = 0;
    // A message from a ready link the plugin takes for itself: it never
    // reaches the caller. Asked before Admits.
    virtual bool Consumes(const SystemAddress& sender, const uint8_t* data, size_t size)
    {
        (void)sender;
        (void)data;
        (void)size;
        return false;
    }
    // A datagram outside any link on the peer's socket; true when it was
    // the plugin's (it then never reaches ENet).
    virtual bool OnDatagram(const SystemAddress& sender, const uint8_t* data, size_t size)
    {
        (void)sender;
        (void)data;
        (void)size;
        return false;
    }
    // Each time the peer services its socket, on the kit clock.
    virtual void OnService(uint64_t now) { (void)now; }
};

// How long a link may take over the handshake, on either side, and how many
// links one remote address may hold (incoming ones are refused past it with
// kNoFreeIncomingConnections); the owner of a peer sets them with its other
// settings.
struct LinkLimits
{
    int linksPerAddress = 4;
    uint32_t handshakeTimeoutMs = 5000;
    // How long an incoming link may take, once its handshake is done, to be
    // marked joined (Peer::MarkJoined); 0: incoming links need not join.
    uint32_t joinTimeoutMs = 0;
    // What the peer holds of data it sent and the other side has not
    // acknowledged, per link on average over sentWindowMs of kit time, and
    // for all links together (bytes sent to several links in a row held
    // once). Unreliable data past a link's budget or the total is not
    // queued. Reliable data drops a link whose average is past its budget
    // (it does not read what it is sent; one that meets a burst and catches
    // up stays) or that would hold four times its budget at once; past the
    // total, links are dropped until it fits, of the address block that
    // holds the most on average the one furthest behind first. sentWindowMs 0: a link's budget holds at every moment.
    size_t sentBytesPerLink = 2u << 20;
    size_t sentBytesAllLinks = 32u << 20;
    uint32_t sentWindowMs = 5000;
    // What the peer holds of incoming data a link has not completed (packets
    // in fragments, whole from their first fragment, and commands ahead of
    // their turn), per link and for all links together; a link found within
    // an eighth of its budget is dropped, and all links found within an
    // eighth of theirs drop links until three quarters are left, the
    // heaviest of the address block that holds the most first. A link's
    // default: the 4 MB of waiting data ENet
    // allows, one 1 MB packet on its way and the bookkeeping.
    size_t heldBytesPerLink = 6u << 20;
    size_t heldBytesAllLinks = 32u << 20;
    // The commands a link may have waiting in its incoming queues (for
    // their turn, or for the other fragments of their packet): ENet files
    // each command that arrives by searching its channel's queue, so a link
    // that sends them out of order costs the queue's length a command. A
    // link found within an eighth of it is dropped. Honest links' commands
    // wait only behind a lost one, a round trip's worth.
    size_t heldCommandsPerLink = 2048;
    // What the peer's socket may hold of datagrams it has not read yet (the
    // kernel gives at most net.core.rmem_max): more than every link's
    // window, so that links that send as fast as they are acknowledged wait
    // in it instead of crowding out an honest system's datagrams while the
    // peer is busy or not run.
    size_t receiveBufferBytes = 4u << 20;
};

// The kit's millisecond clock; tests inject one.
typedef std::function<uint64_t()> KitClock;

// What the manager calls of its peer; the ENet peer implements it, tests
// and the fuzzer a fake.
class Peer
{
public:
    virtual ~Peer() {}

    // Binds host:port (port 0 = any; empty host = every interface). A
    // server passes the number of incoming links it accepts; a client 0.
    virtual bool Startup(int maxIncomingConnections, const std::string& host, uint16_t port) = 0;
    // Before or after Startup; a peer without links (a fake) may ignore it.
    virtual void SetLinkLimits(const LinkLimits& limits) { (void)limits; }
    // False when not sent; the outcome arrives later as an event.
    virtual bool Connect(const std::string& host, uint16_t port, const std::string& password) = 0;
    // Closes every link, waiting up to blockMs for them to be told.
    virtual void Shutdown(uint32_t blockMs) = 0;
    virtual bool IsActive() const = 0;
    virtual int NumberOfConnections() const = 0;
    virtual int GetMaximumIncomingConnections() const = 0;
    virtual void SetIncomingPassword(const std::string& password) = 0;
    // Length 0 = no password.
    virtual std::string GetIncomingPassword() const = 0;
    virtual void DisableSecurity() = 0;

    // False when not queued (unknown address, not active, too large).
    virtual bool Send(const uint8_t* data, size_t byteCount, Priority priority, Reliability reliability,
                      int channel, const SystemAddress& address, bool broadcast) = 0;
    bool Send(const BitStream& stream, Priority priority, Reliability reliability, int channel,
              const SystemAddress& address, bool broadcast)
    {
        return Send(stream.GetData(), stream.GetNumberOfBytesUsed(), priority, reliability, channel, address, broadcast);
    }
    // The next packet or null.
    virtual std::unique_ptr<Packet> Receive() = 0;

    virtual void CloseConnection(const SystemAddress& address, bool notify) = 0;
    virtual bool IsConnected(const SystemAddress& address) const = 0;
    // The bound address; unassigned while not active.
    virtual SystemAddress GetOwnAddress() const = 0;
    // With the option on, the kit keeps each link's clock offset and moves
    // the times of received 27-stamped packets to this system's clock.
    virtual void SetOccasionalPing(bool on) = 0;
    // The manager's account of a malformed message from a peer: enough of
    // them from one sender or one address, counted across reconnects, drop
    // the address's links and ban it for a while.
    virtual void ReportMalformed(const SystemAddress& address) = 0;
    // Drops the sender's link (it sees kConnectionBanned; this side hears
    // kConnectionLost) and refuses new links from its host for the time.
    // The host's other links stay: players behind one NAT share an address.
    virtual void Ban(const SystemAddress& sender, uint32_t milliseconds) = 0;
    // The owner's word that an incoming link has asked to join (a player's
    // initialisation request, a service's first request): it is kept past
    // its join time and gives way only to its block's share.
    virtual void MarkJoined(const SystemAddress& address) { (void)address; }
    // Sends an unconnected ping (Unconnected.h) to host:port. Its pong, from
    // that address with the ping's nonce, arrives as kPong from there:
    // the byte 28 and the 64-bit big-endian round trip in milliseconds.
    // A peer answers pings of any address, a few a second per host.
    // False when not sent.
    virtual bool Ping(const std::string& host, uint16_t port)
    {
        (void)host;
        (void)port;
        return false;
    }
    // The plugin stays the caller's; a peer without plugins (a fake) may
    // ignore these.
    virtual void AttachPlugin(PeerPlugin* plugin) { (void)plugin; }
    virtual void DetachPlugin(PeerPlugin* plugin) { (void)plugin; }
    // For plugins: a datagram outside any link, sent on the peer's socket
    // (false when not sent), and an event the plugin reports through Receive.
    virtual bool SendDatagram(const SystemAddress& to, const uint8_t* data, size_t size)
    {
        (void)to;
        (void)data;
        (void)size;
        return false;
    }
    virtual void PostEvent(std::unique_ptr<Packet> event) { (void)event; }
    virtual uint64_t GetTime() const = 0;
};

// A peer over ENet on the kit clock (steady time since its creation unless
// one is given); null when ENet cannot start.
std::unique_ptr<Peer> CreateEnetPeer(KitClock clock = KitClock());

// The address's text form ("a.b.c.d:port").
std::string AddressToString(const SystemAddress& address);
// Dotted IPv4 text or a host name; false when it does not resolve.
bool ResolveHost(const std::string& host, uint32_t& outHost);

} // namespace netkit
