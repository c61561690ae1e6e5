// The kit's peer over ENet. Three ENet channels: 0 carries reliable ordered
// and unreliable sequenced data (ENet orders both on one channel), 1 plain
// reliable data, 2 the kit's handshake. A link's data is dropped until its
// handshake completes, and a link whose handshake is not done in time is
// dropped. Disconnect data carries the reason the other side sees: 19 for a
// notified close, 18, 22 or 23 for a refused connection; 0 is what ENet
// reports for a time-out.
//
// What strangers cost is bounded per sender and per address, across
// reconnects: incoming links (LinkLimits, and ENet's own count of peers of
// one address, which also covers connections that never got that far),
// malformed messages (a spent budget drops the sender and bans its
// address) and the log lines they cause (the rest summed up once a minute).
// Across addresses: the slots of a full peer are shared between address
// blocks (NetKit.h), and each ENet slot the kit does not hold a link in is
// freed once the handshake time is out, on the kit clock. What a link holds
// of packets it never completes is charged from each datagram before ENet
// reads it (EnetIntake.h) and bounded, per link and for all links. What the
// peer holds of data sent and not yet acknowledged is counted from each
// packet's creation to its release by ENet (EnetSent.h) and bounded likewise
// in Send: a link that does not read what it is sent cannot grow this side.

#include "Platform/NetKit/EnetIntake.h"
#include "Platform/NetKit/EnetSent.h"
#include "Platform/NetKit/Handshake.h"
#include "Platform/NetKit/NetKit.h"
#include "Platform/NetKit/RemoteBudget.h"
#include "Platform/NetKit/RemoteCall.h"
#include "Platform/NetKit/Unconnected.h"
#include "Runtime/Utilities/LogAssert.h"

#include <arpa/inet.h>
#include <enet/enet.h>
#include <sodium.h>

#include <sys/socket.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <chrono>
#include <cstring>
#include <deque>
#include <iterator>
#include <map>
#include <mutex>

namespace netkit
{

namespace
{

const int kChannelCount = 3;
const int kHandshakeChannel = 2;
const int kSpareOutgoingLinks = 4;
// Malformed messages a sender, and all senders of one address, may send in
// a minute: the next one bans the address.
const int kMalformedPerSender = 15;
const int kMalformedPerHost = 63;
// Log lines a sender, and all senders of one address, may cause in a minute.
const int kLinesPerSender = 3;
const int kLinesPerHost = 12;
const double kBudgetWindowSeconds = 60.0;
const uint64_t kBanMilliseconds = 30000;
// What a link may hold at once of data sent and not acknowledged, in
// multiples of its budget on average: a burst it catches up with.
const size_t kSentBurstFactor = 4;
// ENet's defaults are 32 MB; no engine message comes near these.
const size_t kMaximumPacketSize = 1024 * 1024;
const size_t kMaximumWaitingData = 4 * 1024 * 1024;
// Banned hosts kept before the expired ones are swept.
const size_t kBanSweepSize = 4096;
// A link (or a connection attempt) that hears nothing for 3 to 6 seconds
// is lost: about the kit's 12 attempts 500 ms apart.
const enet_uint32 kTimeoutMinimumMs = 3000;
const enet_uint32 kTimeoutMaximumMs = 6000;
// What ENet reads of its socket in one call, and how many such batches one
// service of the peer reads at most.
const enet_uint32 kEnetReceiveBatch = 256;
const int kMaximumReceiveBatches = 16;
// While ENet holds events read already, the socket is read again (and
// what is queued sent) this often, or twice as long apart as the last
// turn took.
const std::chrono::milliseconds kTurnInterval(1);
// Pings awaiting their pong, and pongs a host may have each second.
const size_t kMaximumOutstandingPings = 64;
const int kPongsPerHostPerSecond = 8;

// The address block (a.b.c.*) of a host: what the slots of a full peer are
// shared between.
uint32_t AddressBlock(uint32_t host)
{
    return host & 0xFFFFFF00u;
}

bool StartEnet()
{
    static std::once_flag once;
    static bool started = false;
    std::call_once(once, [] { started = enet_initialize() == 0 && sodium_init() >= 0; });
    return started;
}

SystemAddress FromEnet(const ENetAddress& address)
{
    SystemAddress result;
    result.host = ntohl(address.host);
    result.port = address.port;
    return result;
}

ENetAddress ToEnet(const SystemAddress& address)
{
    ENetAddress result;
    result.host = htonl(address.host);
    result.port = address.port;
    return result;
}

// ENet's reset clears a peer's flags before it empties its queues, so a
// peer waiting in the host's dispatch queue (it is, from its datagram being
// read to its events being handed out) would stay linked there, and the
// queue would run in a circle once the slot is queued again: the peer leaves
// the dispatch queue first.
void LeaveDispatchQueue(ENetPeer* peer)
{
    if ((peer->flags & ENET_PEER_FLAG_NEEDS_DISPATCH) == 0)
        return;
    enet_list_remove(&peer->dispatchList);
    peer->flags = enet_uint16(peer->flags & ~ENET_PEER_FLAG_NEEDS_DISPATCH);
}

void ResetPeer(ENetPeer* peer)
{
    LeaveDispatchQueue(peer);
    enet_peer_reset(peer);
}

void DisconnectNow(ENetPeer* peer, uint32_t reason)
{
    LeaveDispatchQueue(peer);
    enet_peer_disconnect_now(peer, reason);
}

class EnetPeer;

// ENet's intercept hook has no user data: the peer of each host.
std::mutex s_HostsMutex;
std::map<ENetHost*, EnetPeer*> s_Hosts;

class EnetPeer : public Peer
{
public:
    explicit EnetPeer(KitClock clock) : m_Clock(std::move(clock)), m_Sent([this] { return GetTime(); }) {}
    ~EnetPeer() override { DestroyHost(); }

    bool Startup(int maxIncomingConnections, const std::string& host, uint16_t port) override;
    void SetLinkLimits(const LinkLimits& limits) override;
    // Gives the socket the receive buffer the limits ask for.
    void SetReceiveBuffer();
    bool Connect(const std::string& host, uint16_t port, const std::string& password) override;
    void Shutdown(uint32_t blockMs) override;
    bool IsActive() const override { return m_Host != nullptr; }
    int NumberOfConnections() const override { return int(m_Links.size()); }
    int GetMaximumIncomingConnections() const override { return m_MaxIncoming; }
    void SetIncomingPassword(const std::string& password) override { m_Password = password; }
    std::string GetIncomingPassword() const override { return m_Password; }
    void DisableSecurity() override {}

    bool Send(const uint8_t* data, size_t byteCount, Priority priority, Reliability reliability, int channel,
              const SystemAddress& address, bool broadcast) override;
    std::unique_ptr<Packet> Receive() override;

    void CloseConnection(const SystemAddress& address, bool notify) override;
    bool IsConnected(const SystemAddress& address) const override;
    SystemAddress GetOwnAddress() const override { return m_OwnAddress; }
    void SetOccasionalPing(bool on) override { m_ClockSync = on; }
    void MarkJoined(const SystemAddress& address) override;
    void ReportMalformed(const SystemAddress& address) override;
    void Ban(const SystemAddress& sender, uint32_t milliseconds) override;
    bool Ping(const std::string& host, uint16_t port) override;
    void AttachPlugin(PeerPlugin* plugin) override;
    void DetachPlugin(PeerPlugin* plugin) override;
    bool SendDatagram(const SystemAddress& to, const uint8_t* data, size_t size) override;
    void PostEvent(std::unique_ptr<Packet> event) override { m_Pending.push_back(std::move(event)); }
    uint64_t GetTime() const override
    {
        using namespace std::chrono;
        if (m_Clock)
            return m_Clock();
        return uint64_t(duration_cast<milliseconds>(steady_clock::now() - m_Epoch).count());
    }

private:
    struct Link
    {
        SystemAddress address;
        bool outgoing = false;
        bool ready = false;
        // Closed by us with notification: on its way out.
        bool closing = false;
        // The kit time by which the handshake must be done.
        uint64_t handshakeDeadline = 0;
        // An incoming link: joined (the owner's word), or the kit time by
        // which it must be; and when it came.
        bool joined = false;
        uint64_t joinDeadline = 0;
        uint64_t since = 0;
        // The kit time of the last data heard from it.
        uint64_t lastHeard = 0;
        std::array<uint8_t, kHandshakeDigestSize> nonce{};
        std::string password;
        // Remote clock minus this clock, in milliseconds.
        int64_t clockOffset = 0;
    };

    void DestroyHost();
    // Hands out an event ENet has read already, else takes a turn first.
    void Service();
    // Reads the socket, sweeps the deadlines and sends what is queued.
    void ServiceTurn();
    // Dispatches ENet's events until one is pending here; false when none is.
    bool DispatchEvents();
    void OnConnect(ENetPeer* peer);
    void OnReceive(ENetPeer* peer, int channel, ENetPacket* packet);
    void OnDisconnect(ENetPeer* peer, uint32_t data);
    void OnHandshake(ENetPeer* peer, Link& link, const uint8_t* data, size_t size);
    void OnData(ENetPeer* peer, Link& link, uint8_t* data, size_t size);
    // Counts a malformed message against its sender and address, with a log
    // line while the sender's line budget lasts; a spent budget bans the
    // address. The sender is a copy: the ban forgets the link it came from.
    void Malformed(SystemAddress sender, const char* what, const uint8_t* data, size_t size, bool logLine);
    // A line about a remote system, while its budget lasts.
    void LogAbout(const SystemAddress& sender, const std::string& line);
    void ExpireHandshakes();
    // Slots ENet holds without a kit link (connections still being made,
    // links refused or dropped on their way out) are freed once the
    // handshake time is out.
    void ExpireUnheldSlots();
    // A connection request from the address: when ENet has no free slot,
    // one is made (the request is never one already being served).
    void OnConnectRequest(const SystemAddress& sender);
    // Frees a slot for a newcomer on a full peer, sharing the slots between
    // address blocks (NetKit.h): the slot of a link on its way out first,
    // then of the block holding the most, as long as it holds at least as
    // many as the newcomer's (a joined link's block, two more): a
    // connection still being made, then the oldest link that has not
    // joined, then the link silent longest. For a connection request ENet has no free slot
    // for (atRequest), any slot but a joined link's; else, when the kit's
    // count is full, a kit link's. False when no slot may be taken.
    bool Displace(const SystemAddress& newcomer, bool atRequest, ENetPeer* except);
    // Charges what a datagram may add to the slot it names; false (and the
    // link dropped) when the slot holds about what a link may, or holds the
    // most when all links together hold about what they may.
    bool ChargeHeld(uint16_t peerID, const SystemAddress& sender, const uint8_t* data, size_t size);
    // Charges the datagram's data commands to the slot; false (and the link
    // dropped) when the slot has about as many waiting as a link may.
    bool ChargeCommands(uint16_t peerID, const uint8_t* data, size_t size);
    // What the slot holds, measured (its charges start again from it).
    size_t MeasureSlot(size_t index);
    // A slot freed, or about to be given to a new link.
    void ClearSlotCharges(size_t index);
    // Measures what every slot holds; when all together, with the cost of
    // the datagram for the slot at index, hold within an eighth of their
    // budget, drops the slots that hold the most until three quarters of it
    // are left (so that the next measure is far off). False when the slot
    // at index is dropped.
    bool ShedHeldIncoming(size_t index, size_t cost);
    size_t HeldTotal() const;
    // The slot to shed first of those weight(slot) finds holding something
    // (above 0): the heaviest of the address block that holds the most in
    // all, so that a link alone in its block gives way only after every
    // block that holds more, however its links share it out. peerCount
    // when none holds anything.
    template <class Weight>
    size_t FirstToShed(Weight weight) const;
    // Drops the link (or the connection still being made) in a slot that
    // holds too much of what it sent.
    void DropHeavySlot(size_t index, const std::string& why);
    // Whether a packet of cost bytes may be queued for the link, dropping
    // the link (reliable data past its own budget) or the links that hold
    // the most (reliable data past the total) to keep both budgets.
    bool MakeSendRoom(ENetPeer* peer, size_t cost, bool reliable);
    void QueueSend(ENetPeer* peer, const uint8_t* data, size_t byteCount, Reliability reliability, bool& queued);
    void ReportHeldBackLines();
    // Closes a link at once (the other side hears the reason) and tells this
    // side it went: a ready link as lost, an attempt of ours as failed; an
    // incoming link that never became ready was never reported.
    void DropLink(ENetPeer* peer, uint32_t reason);
    int LinksOfHost(uint32_t host) const;
    double Seconds() const { return double(GetTime()) / 1000.0; }
    void SendHandshake(ENetPeer* peer, const HandshakeFrame& frame);
    void QueueEvent(uint8_t event, const SystemAddress& sender, ENetPeer* peer);
    bool IsBanned(uint32_t host);
    bool PluginAdmits(const SystemAddress& sender, const uint8_t* data, size_t size) const;
    bool PluginConsumes(const SystemAddress& sender, const uint8_t* data, size_t size) const;
    // ENet's hook for raw datagrams: the kit's unconnected ones end here.
    static int ENET_CALLBACK Intercept(ENetHost* host, ENetEvent* event);
    bool OnUnconnected(const SystemAddress& sender, const uint8_t* data, size_t size);
    void SendUnconnected(const SystemAddress& to, const UnconnectedDatagram& datagram);
    int IncomingCount() const;
    size_t SlotIndex(const ENetPeer* peer) const { return size_t(peer - m_Host->peers); }
    ENetPeer* FindPeer(const SystemAddress& address) const;
    ENetPeer* ConnectInFreshSlot(const SystemAddress& target);
    void ForgetLink(ENetPeer* peer);

    KitClock m_Clock;
    // What the peer holds of data sent and not acknowledged, per slot.
    EnetSentLedger m_Sent;
    ENetHost* m_Host = nullptr;
    SystemAddress m_OwnAddress;
    int m_MaxIncoming = 0;
    LinkLimits m_LinkLimits;
    RemoteBudget m_MalformedBudget{kMalformedPerSender, kMalformedPerHost, kBudgetWindowSeconds};
    RemoteBudget m_LineBudget{kLinesPerSender, kLinesPerHost, kBudgetWindowSeconds};
    std::string m_Password;
    bool m_ClockSync = false;
    std::map<ENetPeer*, Link> m_Links;
    // The address each freed ENet slot last linked to.
    std::map<ENetPeer*, SystemAddress> m_SlotLastAddress;
    // Per ENet slot: the connection it was last seen with and since when
    // (kit time; 0 = free), and the estimate of what it holds.
    std::vector<uint32_t> m_SlotConnectID;
    std::vector<uint64_t> m_SlotSeen;
    std::vector<size_t> m_SlotHeld;
    // Per ENet slot, the estimate of the commands waiting in its queues.
    std::vector<size_t> m_SlotCommands;
    // Per ENet slot, the packets in fragments charged whole since the
    // slot's queues were last measured.
    std::vector<ChargedFragments> m_SlotFragments;
    // The kit time of the last sweep of the deadlines.
    uint64_t m_LastSweep = 0;
    // When the next turn is due while ENet holds events read already.
    std::chrono::steady_clock::time_point m_NextTurn;
    std::vector<PeerPlugin*> m_Plugins;
    struct SentPing
    {
        SystemAddress address;
        std::array<uint8_t, kUnconnectedNonceSize> nonce;
        uint64_t sentAt;
    };
    std::deque<SentPing> m_Pings;
    // Per host: the second of the last pong and the pongs sent in it.
    std::map<uint32_t, std::pair<uint64_t, int>> m_PongBudget;
    std::map<uint32_t, uint64_t> m_BannedUntil;
    std::deque<std::unique_ptr<Packet>> m_Pending;
    // The kit's time starts at 1 ms: a call frame's timestamp of 0 means it
    // carries none, so a call stamped in the peer's first millisecond would
    // otherwise travel on unstamped.
    std::chrono::steady_clock::time_point m_Epoch = std::chrono::steady_clock::now() - std::chrono::milliseconds(1);
};

bool EnetPeer::Startup(int maxIncomingConnections, const std::string& host, uint16_t port)
{
    if (m_Host != nullptr)
        return false;
    if (!StartEnet())
    {
        ErrorString("The network kit could not start ENet.");
        return false;
    }
    ENetAddress bind;
    bind.host = ENET_HOST_ANY;
    bind.port = port;
    if (!host.empty())
    {
        uint32_t resolved = 0;
        if (!ResolveHost(host, resolved))
        {
            ErrorString(FormatString("The network kit cannot bind to unknown host %s.", host.c_str()));
            return false;
        }
        bind.host = htonl(resolved);
    }
    m_MaxIncoming = maxIncomingConnections < 0 ? 0 : maxIncomingConnections;
    m_Host = enet_host_create(&bind, size_t(m_MaxIncoming + kSpareOutgoingLinks), kChannelCount, 0, 0);
    if (m_Host == nullptr)
    {
        const int error = errno;
        ErrorString(FormatString("The network kit could not bind %s port %u: %s.",
                                 host.empty() ? "every interface on" : host.c_str(), unsigned(port),
                                 error != 0 ? std::strerror(error) : "no socket"));
        return false;
    }
    SetLinkLimits(m_LinkLimits);
    m_Host->maximumPacketSize = kMaximumPacketSize;
    m_Host->maximumWaitingData = kMaximumWaitingData;
    m_Host->intercept = &EnetPeer::Intercept;
    m_SlotConnectID.assign(m_Host->peerCount, 0);
    m_SlotSeen.assign(m_Host->peerCount, 0);
    m_SlotHeld.assign(m_Host->peerCount, 0);
    m_SlotCommands.assign(m_Host->peerCount, 0);
    m_SlotFragments.assign(m_Host->peerCount, ChargedFragments());
    m_Sent.Reset(m_Host->peerCount);
    {
        std::lock_guard<std::mutex> lock(s_HostsMutex);
        s_Hosts[m_Host] = this;
    }
    ENetAddress bound = bind;
    enet_socket_get_address(m_Host->socket, &bound);
    m_OwnAddress = FromEnet(bound);
    return true;
}

void EnetPeer::SetLinkLimits(const LinkLimits& limits)
{
    m_LinkLimits = limits;
    if (m_LinkLimits.linksPerAddress < 1)
        m_LinkLimits.linksPerAddress = 1;
    m_Sent.SetWindow(m_LinkLimits.sentWindowMs);
    // ENet counts every peer of an address, also connections still being
    // made (and ours to it): a few above the kit's limit, so that the kit
    // can refuse an honest extra link with its reason while a flood of
    // half-made connections stops at ENet.
    if (m_Host != nullptr)
    {
        m_Host->duplicatePeers = size_t(m_LinkLimits.linksPerAddress + kSpareOutgoingLinks);
        SetReceiveBuffer();
    }
}

void EnetPeer::SetReceiveBuffer()
{
    const int asked = int(std::min<size_t>(m_LinkLimits.receiveBufferBytes, size_t(INT_MAX / 2)));
    enet_socket_set_option(m_Host->socket, ENET_SOCKOPT_RCVBUF, asked);
    // The kernel reports twice what it gives (its bookkeeping).
    int given = 0;
    socklen_t length = sizeof(given);
    if (getsockopt(m_Host->socket, SOL_SOCKET, SO_RCVBUF, &given, &length) != 0 || given / 2 >= asked)
        return;
    static std::once_flag once;
    std::call_once(once, [&] {
        LogString(FormatString("The network kit's sockets get %d KB to receive into of the %d KB asked "
                               "(net.core.rmem_max): while a peer is busy, a flood may crowd out honest datagrams.",
                               given / 2 / 1024, asked / 1024));
    });
}

void EnetPeer::DestroyHost()
{
    if (m_Host == nullptr)
        return;
    // A destroyed peer closes its links: each is told at once.
    for (auto& entry : m_Links)
        DisconnectNow(entry.first, kDisconnectionNotification);
    {
        std::lock_guard<std::mutex> lock(s_HostsMutex);
        s_Hosts.erase(m_Host);
    }
    enet_host_destroy(m_Host);
    m_Pings.clear();
    m_PongBudget.clear();
    m_Host = nullptr;
    m_Links.clear();
    m_SlotLastAddress.clear();
    m_OwnAddress = kUnassignedAddress;
}

bool EnetPeer::Connect(const std::string& host, uint16_t port, const std::string& password)
{
    if (m_Host == nullptr)
        return false;
    SystemAddress target;
    if (!ResolveHost(host, target.host))
        return false;
    target.port = port;
    if (ENetPeer* existing = FindPeer(target))
    {
        QueueEvent(kAlreadyConnected, target, existing);
        return true;
    }
    ENetPeer* peer = ConnectInFreshSlot(target);
    if (peer == nullptr)
        return false;
    enet_peer_timeout(peer, 0, kTimeoutMinimumMs, kTimeoutMaximumMs);
    m_Sent.StartSlot(SlotIndex(peer));
    Link& link = m_Links[peer];
    link.address = target;
    link.outgoing = true;
    link.password = password;
    link.handshakeDeadline = GetTime() + m_LinkLimits.handshakeTimeoutMs;
    return true;
}

void EnetPeer::Shutdown(uint32_t blockMs)
{
    if (m_Host == nullptr)
        return;
    for (auto& entry : m_Links)
        enet_peer_disconnect(entry.first, kDisconnectionNotification);
    const uint64_t until = GetTime() + blockMs;
    ENetEvent event;
    while (!m_Links.empty() && GetTime() < until)
    {
        const int got = enet_host_service(m_Host, &event, 1);
        if (got < 0)
            break;
        if (got == 0)
            continue;
        if (event.type == ENET_EVENT_TYPE_RECEIVE)
            enet_packet_destroy(event.packet);
        else if (event.type == ENET_EVENT_TYPE_DISCONNECT)
            m_Links.erase(event.peer);
    }
    m_Pending.clear();
    DestroyHost();
}

// ENet gives a new connection the lowest free slot, and the remote's
// datagrams name the slot. While a connection is still being made ENet
// checks no session, so if the slot last linked the same address, the
// remote's retransmissions for that old link (its disconnect, re-sent
// when our acknowledgement came late) end the new attempt. A slot that
// last linked the target is passed over while another is free; the
// passed-over attempts have sent nothing yet and are simply reset.
ENetPeer* EnetPeer::ConnectInFreshSlot(const SystemAddress& target)
{
    const ENetAddress address = ToEnet(target);
    std::vector<ENetPeer*> passedOver;
    ENetPeer* peer = enet_host_connect(m_Host, &address, kChannelCount, 0);
    while (peer != nullptr)
    {
        auto last = m_SlotLastAddress.find(peer);
        if (last == m_SlotLastAddress.end() || last->second != target)
            break;
        passedOver.push_back(peer);
        peer = enet_host_connect(m_Host, &address, kChannelCount, 0);
    }
    if (peer == nullptr && !passedOver.empty())
    {
        peer = passedOver.back(); // every free slot last linked the target
        passedOver.pop_back();
    }
    for (ENetPeer* unused : passedOver)
        ResetPeer(unused);
    return peer;
}

void EnetPeer::ForgetLink(ENetPeer* peer)
{
    auto found = m_Links.find(peer);
    if (found == m_Links.end())
        return;
    m_SlotLastAddress[peer] = found->second.address;
    m_Links.erase(found);
}

int EnetPeer::LinksOfHost(uint32_t host) const
{
    int count = 0;
    for (const auto& entry : m_Links)
        count += entry.second.address.host == host ? 1 : 0;
    return count;
}

int EnetPeer::IncomingCount() const
{
    int count = 0;
    for (const auto& entry : m_Links)
        count += entry.second.outgoing ? 0 : 1;
    return count;
}

ENetPeer* EnetPeer::FindPeer(const SystemAddress& address) const
{
    for (const auto& entry : m_Links)
        if (entry.second.address == address)
            return entry.first;
    return nullptr;
}

bool EnetPeer::IsBanned(uint32_t host)
{
    auto found = m_BannedUntil.find(host);
    if (found == m_BannedUntil.end())
        return false;
    if (found->second > GetTime())
        return true;
    m_BannedUntil.erase(found);
    return false;
}

bool EnetPeer::Send(const uint8_t* data, size_t byteCount, Priority, Reliability reliability, int channel,
                    const SystemAddress& address, bool broadcast)
{
    if (m_Host == nullptr || byteCount == 0 || byteCount > kMaximumPacketSize)
        return false;
    (void)channel;
    // Making room may drop links: the targets are chosen first.
    std::vector<ENetPeer*> targets;
    for (const auto& entry : m_Links)
    {
        const Link& link = entry.second;
        if (link.ready && (broadcast ? link.address != address : link.address == address))
            targets.push_back(entry.first);
    }
    bool queued = false;
    for (ENetPeer* peer : targets)
        if (m_Links.count(peer) != 0 && MakeSendRoom(peer, EnetSentLedger::Cost(byteCount, peer->mtu), reliability != kUnreliableSequenced))
            QueueSend(peer, data, byteCount, reliability, queued);
    return queued;
}

void EnetPeer::QueueSend(ENetPeer* peer, const uint8_t* data, size_t byteCount, Reliability reliability,
                         bool& queued)
{
    // Plain reliable data has its own channel so that it never waits behind
    // the ordered stream; priorities do not reorder.
    const enet_uint8 enetChannel = reliability == kReliable ? 1 : 0;
    const enet_uint32 flags = reliability == kUnreliableSequenced ? 0 : ENET_PACKET_FLAG_RELIABLE;
    ENetPacket* packet = m_Sent.MakePacket(SlotIndex(peer), data, byteCount, flags, peer->mtu);
    if (packet == nullptr)
        return;
    if (enet_peer_send(peer, enetChannel, packet) == 0)
        queued = true;
    else
        enet_packet_destroy(packet);
}

bool EnetPeer::MakeSendRoom(ENetPeer* peer, size_t cost, bool reliable)
{
    const size_t index = SlotIndex(peer);
    const size_t budget = m_LinkLimits.sentBytesPerLink, held = m_Sent.Held(index);
    if (!reliable)
        return held + cost <= budget && m_Sent.Total() + cost <= m_LinkLimits.sentBytesAllLinks;
    const bool windowed = m_LinkLimits.sentWindowMs != 0;
    const double average = m_Sent.Average(index);
    if (windowed ? average > double(budget) : held + cost > budget)
    {
        DropHeavySlot(index, FormatString("it has not acknowledged %.0f bytes sent to it on average over %u ms (its "
                                          "budget is %zu bytes)",
                                          windowed ? average : double(held), unsigned(m_LinkLimits.sentWindowMs),
                                          budget));
        return false;
    }
    if (held + cost > budget * kSentBurstFactor)
    {
        DropHeavySlot(index, FormatString("it would hold %zu bytes sent to it and not acknowledged, %zu times its "
                                          "budget of %zu bytes",
                                          held + cost, kSentBurstFactor, budget));
        return false;
    }
    while (m_Sent.Total() + cost > m_LinkLimits.sentBytesAllLinks)
    {
        // Every slot: a link on its way out holds what it was sent too. Of
        // the block furthest behind, the link furthest behind on average
        // goes first, not one in a burst (a slot that holds something
        // weighs a byte at least).
        size_t furthest = FirstToShed(
            [this](size_t i) { return m_Sent.Held(i) != 0 ? m_Sent.Average(i) + 1.0 : 0.0; });
        if (furthest == m_Host->peerCount)
            furthest = index;
        DropHeavySlot(furthest,
                      FormatString("of the address block that holds the most of the %zu bytes all links have "
                                   "not acknowledged, it holds the most on average (their budget is %zu bytes)",
                                   m_Sent.Total(), m_LinkLimits.sentBytesAllLinks));
        if (furthest == index)
            return false;
    }
    return true;
}

void EnetPeer::DropHeavySlot(size_t index, const std::string& why)
{
    ENetPeer* peer = &m_Host->peers[index];
    const SystemAddress address = FromEnet(peer->address);
    LogAbout(address, FormatString("Dropped the link from %s: %s.", address.ToString().c_str(), why.c_str()));
    ClearSlotCharges(index);
    if (m_Links.count(peer) != 0)
        DropLink(peer, kDisconnectionNotification);
    else
        ResetPeer(peer);
}

std::unique_ptr<Packet> EnetPeer::Receive()
{
    if (m_Pending.empty())
        Service();
    if (m_Pending.empty())
        return nullptr;
    std::unique_ptr<Packet> packet = std::move(m_Pending.front());
    m_Pending.pop_front();
    return packet;
}

void EnetPeer::Service()
{
    if (m_Host == nullptr)
        return;
    // Events ENet has read already go out one by one without a turn while
    // one is not due: a turn walks every link's outgoing queue (ENet's
    // sending and flush do), and a turn per event made a server that is
    // sent many calls while its readers' windows are full spend its time
    // walking those queues, leaving its socket to fill.
    if (std::chrono::steady_clock::now() < m_NextTurn && DispatchEvents())
        return;
    ServiceTurn();
    DispatchEvents();
}

void EnetPeer::ServiceTurn()
{
    const std::chrono::steady_clock::time_point started = std::chrono::steady_clock::now();
    // ENet reads at most kEnetReceiveBatch datagrams a call: under a flood
    // the rest (an honest system's among them) would wait in the socket, and
    // be lost once it fills. Read on while whole batches come, within a
    // bound; their events wait in ENet's dispatch queue, where the links
    // take turns, one event each.
    for (int batch = 0; batch < kMaximumReceiveBatches; ++batch)
    {
        const enet_uint32 received = m_Host->totalReceivedPackets;
        if (enet_host_service(m_Host, nullptr, 0) < 0 || m_Host->totalReceivedPackets - received < kEnetReceiveBatch)
            break;
    }
    // The deadlines are swept once per tick of the kit clock.
    const uint64_t now = GetTime();
    if (now != m_LastSweep)
    {
        m_LastSweep = now;
        ExpireHandshakes();
        ExpireUnheldSlots();
        ReportHeldBackLines();
    }
    for (size_t i = 0; i < m_Plugins.size(); ++i)
        m_Plugins[i]->OnService(now);
    enet_host_flush(m_Host);
    const std::chrono::steady_clock::time_point ended = std::chrono::steady_clock::now();
    m_NextTurn = ended + std::max<std::chrono::steady_clock::duration>(kTurnInterval, 2 * (ended - started));
}

bool EnetPeer::DispatchEvents()
{
    ENetEvent event;
    while (m_Pending.empty() && enet_host_check_events(m_Host, &event) > 0)
    {
        switch (event.type)
        {
        case ENET_EVENT_TYPE_CONNECT: OnConnect(event.peer); break;
        case ENET_EVENT_TYPE_RECEIVE:
            OnReceive(event.peer, event.channelID, event.packet);
            enet_packet_destroy(event.packet);
            break;
        case ENET_EVENT_TYPE_DISCONNECT: OnDisconnect(event.peer, event.data); break;
        case ENET_EVENT_TYPE_NONE: break;
        }
    }
    return !m_Pending.empty();
}

void EnetPeer::OnConnect(ENetPeer* peer)
{
    auto found = m_Links.find(peer);
    if (found != m_Links.end())
        return; // our own connection: the server's challenge comes next
    const SystemAddress address = FromEnet(peer->address);
    if (IsBanned(address.host))
    {
        enet_peer_disconnect(peer, kConnectionBanned);
        return;
    }
    if (LinksOfHost(address.host) >= m_LinkLimits.linksPerAddress)
    {
        LogAbout(address, FormatString("Refused a connection from %s: its address holds %d links already.",
                                       address.ToString().c_str(), m_LinkLimits.linksPerAddress));
        enet_peer_disconnect(peer, kNoFreeIncomingConnections);
        return;
    }
    if (IncomingCount() >= m_MaxIncoming && !Displace(address, false, peer))
    {
        enet_peer_disconnect(peer, kNoFreeIncomingConnections);
        return;
    }
    enet_peer_timeout(peer, 0, kTimeoutMinimumMs, kTimeoutMaximumMs);
    m_Sent.StartSlot(SlotIndex(peer));
    Link& link = m_Links[peer];
    link.address = address;
    link.since = GetTime();
    link.lastHeard = link.since;
    link.handshakeDeadline = GetTime() + m_LinkLimits.handshakeTimeoutMs;
    RandomNonce(link.nonce);
    HandshakeFrame challenge;
    challenge.kind = kHandshakeChallenge;
    challenge.digest = link.nonce;
    challenge.time = GetTime();
    SendHandshake(peer, challenge);
}

void EnetPeer::OnReceive(ENetPeer* peer, int channel, ENetPacket* packet)
{
    auto found = m_Links.find(peer);
    if (found == m_Links.end())
        return; // refused, on its way out
    Link& link = found->second;
    if (channel == kHandshakeChannel)
        OnHandshake(peer, link, packet->data, packet->dataLength);
    else if (!link.ready)
        Malformed(link.address, "data before the handshake", packet->data, packet->dataLength, true);
    else
        OnData(peer, link, packet->data, packet->dataLength);
}

void EnetPeer::OnHandshake(ENetPeer* peer, Link& link, const uint8_t* data, size_t size)
{
    HandshakeFrame frame;
    std::string error;
    if (!DecodeHandshake(data, size, frame, error))
    {
        Malformed(link.address, error.c_str(), data, size, true);
        return;
    }
    const int64_t halfRoundTrip = int64_t(peer->roundTripTime / 2);
    if (link.outgoing && !link.ready && frame.kind == kHandshakeChallenge)
    {
        HandshakeFrame response;
        response.kind = kHandshakeResponse;
        response.digest = HandshakeAnswer(link.password, frame.digest);
        response.time = GetTime();
        SendHandshake(peer, response);
        sodium_memzero(&link.password[0], link.password.size());
        link.password.clear();
    }
    else if (link.outgoing && !link.ready && frame.kind == kHandshakeAccept)
    {
        link.ready = true;
        link.clockOffset = int64_t(frame.time) + halfRoundTrip - int64_t(GetTime());
        QueueEvent(kConnectionAccepted, link.address, peer);
    }
    else if (!link.outgoing && !link.ready && frame.kind == kHandshakeResponse)
    {
        if (!HandshakeAnswerMatches(frame.digest, HandshakeAnswer(m_Password, link.nonce)))
        {
            LogAbout(link.address,
                     FormatString("Refused a connection from %s: wrong password.", link.address.ToString().c_str()));
            link.closing = true;
            enet_peer_disconnect(peer, kInvalidPassword);
            return;
        }
        link.ready = true;
        link.clockOffset = int64_t(frame.time) + halfRoundTrip - int64_t(GetTime());
        link.joined = m_LinkLimits.joinTimeoutMs == 0;
        link.joinDeadline = GetTime() + m_LinkLimits.joinTimeoutMs;
        HandshakeFrame accept;
        accept.kind = kHandshakeAccept;
        accept.time = GetTime();
        SendHandshake(peer, accept);
        QueueEvent(kNewIncomingConnection, link.address, peer);
    }
    else
    {
        Malformed(link.address, "handshake frame out of turn", data, size, true);
    }
}

void EnetPeer::OnData(ENetPeer* peer, Link& link, uint8_t* data, size_t size)
{
    link.lastHeard = GetTime();
    // The message number is the first byte, or byte 9 behind a timestamp.
    size_t numberAt = 0;
    if (size > 9 && data[0] == kTimestamp)
        numberAt = 9;
    if (size == 0)
        return;
    if (data[numberAt] == kRpc)
    {
        // The one kit event a remote system sends: a call, whole and well formed.
        RemoteCall call;
        std::string error;
        if (!DecodeRemoteCall(data, size, call, error))
        {
            Malformed(link.address, error.c_str(), data, size, true);
            return;
        }
    }
    else if (data[numberAt] < kFirstEngineMessage && PluginConsumes(link.address, data, size))
    {
        return;
    }
    else if (data[numberAt] < kFirstEngineMessage && !PluginAdmits(link.address, data, size))
    {
        Malformed(link.address, "a kit event number from a remote system", data, size, true);
        return;
    }
    if (numberAt == 9 && m_ClockSync)
        StoreTimeBE(uint64_t(int64_t(LoadTimeBE(data + 1)) - link.clockOffset), data + 1);
    std::unique_ptr<Packet> packet(new Packet);
    packet->sender = link.address;
    packet->peerId = std::to_string(peer->connectID);
    packet->data.assign(data, data + size);
    m_Pending.push_back(std::move(packet));
}

void EnetPeer::OnDisconnect(ENetPeer* peer, uint32_t data)
{
    auto found = m_Links.find(peer);
    if (found == m_Links.end())
        return;
    const Link link = found->second;
    ForgetLink(peer);
    if (link.ready)
    {
        const uint8_t event = data == 0 ? kConnectionLost
                              : data == kConnectionBanned ? kConnectionBanned
                                                          : kDisconnectionNotification;
        QueueEvent(event, link.address, peer);
    }
    else if (link.outgoing)
    {
        const bool refusal = data == kNoFreeIncomingConnections || data == kConnectionBanned || data == kInvalidPassword;
        QueueEvent(refusal ? uint8_t(data) : uint8_t(kConnectionAttemptFailed), link.address, peer);
    }
}

void EnetPeer::Malformed(SystemAddress sender, const char* what, const uint8_t* data, size_t size,
                         bool logLine)
{
    if (logLine)
        LogAbout(sender, FormatString("Dropped %s from %s (%zu bytes: %s).", what, sender.ToString().c_str(), size,
                                      EscapeRemoteText(data, size).c_str()));
    if (m_MalformedBudget.Spend(sender, Seconds()))
        return;
    ErrorString(FormatString("Dropped %s after too many malformed messages; its address is banned for %u s.",
                             sender.ToString().c_str(), unsigned(kBanMilliseconds / 1000)));
    Ban(sender, uint32_t(kBanMilliseconds));
}

void EnetPeer::ReportMalformed(const SystemAddress& address)
{
    // The owner has logged its own line.
    Malformed(address, "a malformed message", nullptr, 0, false);
}

void EnetPeer::LogAbout(const SystemAddress& sender, const std::string& line)
{
    if (m_LineBudget.Spend(sender, Seconds()))
        ErrorString(line);
}

void EnetPeer::ReportHeldBackLines()
{
    for (const RemoteBudget::HeldBack& heldBack : m_LineBudget.TakeClosed(Seconds()))
        ErrorString(HeldBackLine(heldBack, m_LineBudget.GetWindowSeconds(), "the network kit"));
}

void EnetPeer::ExpireHandshakes()
{
    const uint64_t now = GetTime();
    std::vector<ENetPeer*> late;
    for (const auto& entry : m_Links)
    {
        const Link& link = entry.second;
        const bool lateHandshake = !link.ready && now >= link.handshakeDeadline;
        const bool lateJoin = link.ready && !link.outgoing && !link.joined && now >= link.joinDeadline;
        if (!link.closing && (lateHandshake || lateJoin))
            late.push_back(entry.first);
    }
    for (ENetPeer* peer : late)
    {
        const Link& link = m_Links[peer];
        if (link.ready)
            LogAbout(link.address, FormatString("Dropped the link from %s: it did not ask to join within %u ms.",
                                                link.address.ToString().c_str(), unsigned(m_LinkLimits.joinTimeoutMs)));
        else if (!link.outgoing)
            LogAbout(link.address, FormatString("Dropped the link from %s: its handshake took longer than %u ms.",
                                                link.address.ToString().c_str(),
                                                unsigned(m_LinkLimits.handshakeTimeoutMs)));
        DropLink(peer, kDisconnectionNotification);
    }
}

void EnetPeer::ExpireUnheldSlots()
{
    const uint64_t now = GetTime();
    for (size_t i = 0; i < m_Host->peerCount; ++i)
    {
        ENetPeer* peer = &m_Host->peers[i];
        if (peer->state == ENET_PEER_STATE_DISCONNECTED)
        {
            m_SlotSeen[i] = 0;
            ClearSlotCharges(i);
            continue;
        }
        if (m_SlotSeen[i] == 0 || m_SlotConnectID[i] != peer->connectID)
        {
            m_SlotSeen[i] = now;
            m_SlotConnectID[i] = peer->connectID;
            continue;
        }
        if (now - m_SlotSeen[i] >= m_LinkLimits.handshakeTimeoutMs && m_Links.count(peer) == 0)
            ResetPeer(peer);
    }
}

void EnetPeer::OnConnectRequest(const SystemAddress& sender)
{
    const ENetAddress address = ToEnet(sender);
    size_t ofHost = 0;
    bool free = false, served = false;
    for (size_t i = 0; i < m_Host->peerCount; ++i)
    {
        const ENetPeer& peer = m_Host->peers[i];
        if (peer.state == ENET_PEER_STATE_DISCONNECTED)
        {
            // ENet may give this slot to the request: nothing charged to a
            // link before is the new one's.
            ClearSlotCharges(i);
            free = true;
            continue;
        }
        if (peer.address.host != address.host)
            continue;
        // A request being served, or a link of the same system on its way out.
        served = served || peer.address.port == address.port;
        ofHost += peer.state != ENET_PEER_STATE_CONNECTING ? 1 : 0;
    }
    // ENet refuses an address past its count whatever is free.
    if (!free && !served && ofHost < m_Host->duplicatePeers && !IsBanned(sender.host))
        Displace(sender, true, nullptr);
}

bool EnetPeer::Displace(const SystemAddress& newcomer, bool atRequest, ENetPeer* except)
{
    struct Candidate
    {
        ENetPeer* peer;
        uint32_t block;
        // 0 on its way out, 1 still being made, 2 a kit link that has not
        // joined, 3 a joined link.
        int rank;
        // When it came (rank 2) or was last heard from (rank 3).
        uint64_t since;
    };
    const uint64_t now = GetTime();
    std::vector<Candidate> candidates;
    // The slots each block holds: every incoming link and every slot ENet
    // holds without a kit link.
    std::map<uint32_t, int> perBlock;
    for (size_t i = 0; i < m_Host->peerCount; ++i)
    {
        ENetPeer* peer = &m_Host->peers[i];
        if (peer == except || peer->state == ENET_PEER_STATE_DISCONNECTED)
            continue;
        Candidate candidate{peer, AddressBlock(ntohl(peer->address.host)), 0, m_SlotSeen[i] != 0 ? m_SlotSeen[i] : now};
        auto link = m_Links.find(peer);
        if (link != m_Links.end())
        {
            const Link& held = link->second;
            if (held.outgoing)
                continue;
            candidate.rank = held.closing ? 0 : held.joined ? 3 : 2;
            candidate.since = held.joined ? held.lastHeard : held.since;
        }
        else
            candidate.rank = peer->state >= ENET_PEER_STATE_DISCONNECT_LATER ? 0 : 1;
        ++perBlock[candidate.block];
        // A request (its address not proven yet) never takes a joined
        // link's slot; the kit's own count only a kit link's.
        if (atRequest ? candidate.rank != 3 : link != m_Links.end())
            candidates.push_back(candidate);
    }
    // Of two slots, the one on its way out goes first, then the one of the
    // block holding more, the one still being made, that has not joined,
    // that came or was heard from longest ago.
    const auto GoesBefore = [](const Candidate& a, int aCount, const Candidate& b, int bCount) {
        if ((a.rank == 0) != (b.rank == 0))
            return a.rank == 0;
        if (aCount != bCount)
            return aCount > bCount;
        if (a.rank != b.rank)
            return a.rank < b.rank;
        return a.since < b.since;
    };
    // A newcomer takes a joined link's slot only from a block that would
    // still hold more than its own, a slot that has not joined from a block
    // holding at least as many as its own (its own block's too).
    const int newcomerBlock = perBlock[AddressBlock(newcomer.host)];
    const Candidate* victim = nullptr;
    for (const Candidate& candidate : candidates)
    {
        const int count = perBlock[candidate.block];
        const bool eligible = candidate.rank <= 1 || count >= newcomerBlock + (candidate.rank == 2 ? 0 : 2);
        if (!eligible)
            continue;
        if (victim == nullptr || GoesBefore(candidate, count, *victim, perBlock[victim->block]))
            victim = &candidate;
    }
    if (victim == nullptr)
        return false;
    ENetPeer* peer = victim->peer;
    ClearSlotCharges(SlotIndex(peer));
    auto link = m_Links.find(peer);
    if (link == m_Links.end())
    {
        ResetPeer(peer);
        return true;
    }
    if (!link->second.closing)
        LogAbout(link->second.address,
                 FormatString("Dropped the link from %s to make room for one from %s: its address block holds %d "
                              "links.",
                              link->second.address.ToString().c_str(), newcomer.ToString().c_str(),
                              perBlock[victim->block]));
    DropLink(peer, kNoFreeIncomingConnections);
    return true;
}

bool EnetPeer::ChargeHeld(uint16_t peerID, const SystemAddress& sender, const uint8_t* data, size_t size)
{
    if (peerID >= m_Host->peerCount)
        return true;
    ENetPeer* peer = &m_Host->peers[peerID];
    if (peer->state == ENET_PEER_STATE_DISCONNECTED || FromEnet(peer->address) != sender)
        return true; // not the slot's system: ENet drops it
    if (!ChargeCommands(peerID, data, size))
        return false;
    const size_t cost = EnetDatagramHeldCost(data, size, kMaximumPacketSize, m_SlotFragments[peerID]);
    if (cost == 0)
        return true;
    size_t& held = m_SlotHeld[peerID];
    held += cost;
    if (held >= m_LinkLimits.heldBytesPerLink)
    {
        // The charges count every command as new: measure what is held.
        // Within an eighth of the budget the link goes too, so that a link
        // costs a walk of its queues once per eighth of its budget at most.
        held = MeasureSlot(peerID) + cost;
        if (held >= m_LinkLimits.heldBytesPerLink / 8 * 7)
        {
            DropHeavySlot(peerID, FormatString("it holds %zu bytes of packets it has not completed (its budget is "
                                               "%zu bytes)",
                                               held, m_LinkLimits.heldBytesPerLink));
            return false;
        }
    }
    if (HeldTotal() < m_LinkLimits.heldBytesAllLinks)
        return true;
    m_SlotHeld[peerID] -= cost;
    const bool kept = ShedHeldIncoming(peerID, cost);
    if (kept)
        m_SlotHeld[peerID] += cost;
    return kept;
}

bool EnetPeer::ChargeCommands(uint16_t peerID, const uint8_t* data, size_t size)
{
    const size_t arriving = EnetDatagramDataCommands(data, size);
    size_t& waiting = m_SlotCommands[peerID];
    waiting += arriving;
    if (waiting < m_LinkLimits.heldCommandsPerLink)
        return true;
    // The charges count every command as one more waiting: count them, and
    // drop a link within an eighth of its budget (a count of the queues
    // then comes once per eighth of it at most).
    waiting = CountWaitingCommands(m_Host->peers[peerID]) + arriving;
    if (waiting < m_LinkLimits.heldCommandsPerLink / 8 * 7)
        return true;
    DropHeavySlot(peerID, FormatString("it holds %zu commands waiting for their turn or their other fragments, which "
                                       "each command it sends searches (its budget is %zu)",
                                       waiting, m_LinkLimits.heldCommandsPerLink));
    return false;
}

void EnetPeer::ClearSlotCharges(size_t index)
{
    m_SlotHeld[index] = 0;
    m_SlotCommands[index] = 0;
    m_SlotFragments[index].Forget();
}

size_t EnetPeer::MeasureSlot(size_t index)
{
    const ENetPeer& peer = m_Host->peers[index];
    m_SlotFragments[index].Forget();
    m_SlotHeld[index] = peer.state == ENET_PEER_STATE_DISCONNECTED ? 0 : MeasureHeldIncoming(peer);
    return m_SlotHeld[index];
}

size_t EnetPeer::HeldTotal() const
{
    size_t total = 0;
    for (size_t held : m_SlotHeld)
        total += held;
    return total;
}

bool EnetPeer::ShedHeldIncoming(size_t index, size_t cost)
{
    for (size_t i = 0; i < m_Host->peerCount; ++i)
        MeasureSlot(i);
    const size_t all = HeldTotal() + cost;
    if (all < m_LinkLimits.heldBytesAllLinks / 8 * 7)
        return true;
    m_SlotHeld[index] += cost;
    bool kept = true;
    while (HeldTotal() > m_LinkLimits.heldBytesAllLinks / 4 * 3)
    {
        const size_t heaviest = FirstToShed([this](size_t i) { return double(m_SlotHeld[i]); });
        if (heaviest == m_Host->peerCount)
            break;
        DropHeavySlot(heaviest, FormatString("of the address block that holds the most of the %zu bytes of packets "
                                             "all links have not completed, it holds the most (their budget is %zu "
                                             "bytes)",
                                             all, m_LinkLimits.heldBytesAllLinks));
        kept = kept && heaviest != index;
    }
    if (kept)
        m_SlotHeld[index] -= cost;
    return kept;
}

template <class Weight>
size_t EnetPeer::FirstToShed(Weight weight) const
{
    std::map<uint32_t, double> perBlock;
    for (size_t i = 0; i < m_Host->peerCount; ++i)
        perBlock[AddressBlock(ntohl(m_Host->peers[i].address.host))] += weight(i);
    size_t first = m_Host->peerCount;
    double firstBlock = 0.0, firstWeight = 0.0;
    for (size_t i = 0; i < m_Host->peerCount; ++i)
    {
        const double own = weight(i), block = perBlock[AddressBlock(ntohl(m_Host->peers[i].address.host))];
        if (own > 0.0 && (block > firstBlock || (block == firstBlock && own > firstWeight)))
        {
            first = i;
            firstBlock = block;
            firstWeight = own;
        }
    }
    return first;
}

void EnetPeer::MarkJoined(const SystemAddress& address)
{
    for (auto& entry : m_Links)
        if (entry.second.address == address && !entry.second.outgoing)
            entry.second.joined = true;
}

void EnetPeer::DropLink(ENetPeer* peer, uint32_t reason)
{
    const Link link = m_Links[peer];
    DisconnectNow(peer, reason);
    // No disconnect event follows a disconnect_now on this side.
    ForgetLink(peer);
    if (link.closing)
        return;
    if (link.ready)
        QueueEvent(kConnectionLost, link.address, peer);
    else if (link.outgoing)
        QueueEvent(kConnectionAttemptFailed, link.address, peer);
}

void EnetPeer::Ban(const SystemAddress& sender, uint32_t milliseconds)
{
    const uint64_t now = GetTime();
    if (m_BannedUntil.size() >= kBanSweepSize)
        for (auto it = m_BannedUntil.begin(); it != m_BannedUntil.end();)
            it = it->second > now ? std::next(it) : m_BannedUntil.erase(it);
    m_BannedUntil[sender.host] = now + milliseconds;
    m_MalformedBudget.Forget(sender.host);
    if (ENetPeer* peer = FindPeer(sender))
        DropLink(peer, kConnectionBanned);
}

bool EnetPeer::Ping(const std::string& host, uint16_t port)
{
    SystemAddress target;
    if (m_Host == nullptr || !ResolveHost(host, target.host))
        return false;
    target.port = port;
    SentPing sent;
    sent.address = target;
    randombytes_buf(sent.nonce.data(), sent.nonce.size());
    sent.sentAt = GetTime();
    if (m_Pings.size() == kMaximumOutstandingPings)
        m_Pings.pop_front();
    m_Pings.push_back(sent);
    UnconnectedDatagram ping;
    ping.kind = UnconnectedDatagram::kPing;
    ping.nonce = sent.nonce;
    ping.time = sent.sentAt;
    SendUnconnected(target, ping);
    return true;
}

void EnetPeer::SendUnconnected(const SystemAddress& to, const UnconnectedDatagram& datagram)
{
    const std::vector<uint8_t> bytes = EncodeUnconnected(datagram);
    SendDatagram(to, bytes.data(), bytes.size());
}

int ENET_CALLBACK EnetPeer::Intercept(ENetHost* host, ENetEvent*)
{
    EnetPeer* peer = nullptr;
    {
        std::lock_guard<std::mutex> lock(s_HostsMutex);
        auto found = s_Hosts.find(host);
        if (found != s_Hosts.end())
            peer = found->second;
    }
    if (peer == nullptr)
        return 0;
    const SystemAddress sender = FromEnet(host->receivedAddress);
    if (peer->OnUnconnected(sender, host->receivedData, host->receivedDataLength))
        return 1;
    const EnetDatagram datagram = ReadEnetDatagram(host->receivedData, host->receivedDataLength);
    if (datagram.connectRequest)
        peer->OnConnectRequest(sender);
    else if (!peer->ChargeHeld(datagram.peerID, sender, host->receivedData, host->receivedDataLength))
        return 1;
    return 0;
}

bool EnetPeer::OnUnconnected(const SystemAddress& sender, const uint8_t* data, size_t size)
{
    UnconnectedDatagram datagram;
    if (!DecodeUnconnected(data, size, datagram))
    {
        for (size_t i = 0; i < m_Plugins.size(); ++i)
            if (m_Plugins[i]->OnDatagram(sender, data, size))
                return true;
        return false;
    }
    const uint64_t now = GetTime();
    if (datagram.kind == UnconnectedDatagram::kPing)
    {
        // A pong is no larger than its ping, and a host gets only a few.
        if (m_PongBudget.size() > 4096)
            m_PongBudget.clear();
        std::pair<uint64_t, int>& budget = m_PongBudget[sender.host];
        if (budget.first != now / 1000)
            budget = std::make_pair(now / 1000, 0);
        if (++budget.second > kPongsPerHostPerSecond)
            return true;
        UnconnectedDatagram pong = datagram;
        pong.kind = UnconnectedDatagram::kPong;
        pong.time = now;
        SendUnconnected(sender, pong);
        return true;
    }
    for (auto it = m_Pings.begin(); it != m_Pings.end(); ++it)
    {
        if (it->address != sender || sodium_memcmp(it->nonce.data(), datagram.nonce.data(), it->nonce.size()) != 0)
            continue;
        std::unique_ptr<Packet> packet(new Packet);
        packet->sender = sender;
        packet->data.resize(9);
        packet->data[0] = kPong;
        StoreTimeBE(now - it->sentAt, packet->data.data() + 1);
        m_Pending.push_back(std::move(packet));
        m_Pings.erase(it);
        return true;
    }
    return true; // a pong nobody here asked for
}

void EnetPeer::AttachPlugin(PeerPlugin* plugin)
{
    if (std::find(m_Plugins.begin(), m_Plugins.end(), plugin) == m_Plugins.end())
        m_Plugins.push_back(plugin);
}

void EnetPeer::DetachPlugin(PeerPlugin* plugin)
{
    m_Plugins.erase(std::remove(m_Plugins.begin(), m_Plugins.end(), plugin), m_Plugins.end());
}

bool EnetPeer::PluginAdmits(const SystemAddress& sender, const uint8_t* data, size_t size) const
{
    for (PeerPlugin* plugin : m_Plugins)
        if (plugin->Admits(sender, data, size))
            return true;
    return false;
}

bool EnetPeer::PluginConsumes(const SystemAddress& sender, const uint8_t* data, size_t size) const
{
    for (PeerPlugin* plugin : m_Plugins)
        if (plugin->Consumes(sender, data, size))
            return true;
    return false;
}

bool EnetPeer::SendDatagram(const SystemAddress& to, const uint8_t* data, size_t size)
{
    if (m_Host == nullptr || size == 0)
        return false;
    ENetBuffer buffer;
    buffer.data = const_cast<uint8_t*>(data);
    buffer.dataLength = size;
    const ENetAddress address = ToEnet(to);
    return enet_socket_send(m_Host->socket, &address, &buffer, 1) == int(size);
}

void EnetPeer::SendHandshake(ENetPeer* peer, const HandshakeFrame& frame)
{
    const std::vector<uint8_t> bytes = EncodeHandshake(frame);
    ENetPacket* packet = enet_packet_create(bytes.data(), bytes.size(), ENET_PACKET_FLAG_RELIABLE);
    if (packet != nullptr && enet_peer_send(peer, kHandshakeChannel, packet) != 0)
        enet_packet_destroy(packet);
}

void EnetPeer::QueueEvent(uint8_t event, const SystemAddress& sender, ENetPeer* peer)
{
    std::unique_ptr<Packet> packet(new Packet);
    packet->sender = sender;
    packet->peerId = std::to_string(peer->connectID);
    packet->data.push_back(event);
    m_Pending.push_back(std::move(packet));
}

bool EnetPeer::IsConnected(const SystemAddress& address) const
{
    for (const auto& entry : m_Links)
        if (entry.second.address == address)
            return entry.second.ready;
    return false;
}

void EnetPeer::CloseConnection(const SystemAddress& address, bool notify)
{
    ENetPeer* peer = FindPeer(address);
    if (peer == nullptr)
        return;
    if (notify)
    {
        enet_peer_disconnect(peer, kDisconnectionNotification);
        m_Links[peer].ready = false;
        m_Links[peer].outgoing = false;
        m_Links[peer].closing = true;
    }
    else
    {
        ResetPeer(peer);
        ForgetLink(peer);
    }
}

} // namespace

std::unique_ptr<Peer> CreateEnetPeer(KitClock clock)
{
    if (!StartEnet())
        return nullptr;
    return std::unique_ptr<Peer>(new EnetPeer(std::move(clock)));
}

} // namespace netkit
