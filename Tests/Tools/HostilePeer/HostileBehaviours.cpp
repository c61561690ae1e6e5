#include "Tests/Tools/HostilePeer/HostileBehaviours.h"

#include "Platform/NetKit/Database.h"
#include "Platform/NetKit/NatPunchthrough.h"
#include "Platform/NetKit/NatTypeDetection.h"
#include "Platform/NetKit/ProxyMessages.h"
#include "Platform/NetKit/RemoteCall.h"
#include "Runtime/Network/NetworkManager.h"
#include "Runtime/Network/NetworkViewID.h"
#include "Tests/Platform/NetKit/HostileEnet.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>

namespace hostile
{

namespace
{

// The scene view the game server host keeps (GameServerHost.cpp).
const NetworkViewID kHostView = NetworkViewID::Scene(1, 0);
// A call big enough that a slow reader falls behind at once.
const size_t kRelayedCallBytes = 30 * 1024;

std::string AddressText(int range, int index)
{
    return "127." + std::to_string(range) + "." + std::to_string(1 + index / 200) + "." +
           std::to_string(2 + index % 200);
}

// Kit-level answers (below the engine's numbers) reach the attacker.
struct AdmitAll : netkit::PeerPlugin
{
    bool Admits(const netkit::SystemAddress&, const uint8_t*, size_t) override { return true; }
};

std::vector<uint8_t> RandomBytes(std::mt19937& random, size_t size)
{
    std::vector<uint8_t> bytes(size);
    for (uint8_t& byte : bytes)
        byte = uint8_t(random());
    return bytes;
}

// A remote call on a view: the view, the mode, then the arguments.
std::vector<uint8_t> ViewCall(const std::string& name, const NetworkViewID& view, int mode,
                              const std::vector<uint8_t>& arguments)
{
    netkit::BitStream stream;
    view.Write(stream);
    stream.WriteBits(uint32_t(mode), 3);
    stream.WriteBytes(arguments.data(), arguments.size());
    return netkit::EncodeRemoteCall(name, stream, false, 0);
}

// A hostile system that passes the kit's handshake.
struct Attacker
{
    std::unique_ptr<netkit::Peer> peer;
    AdmitAll admitAll;
    netkit::SystemAddress server;
    bool linked = false;
    bool asked = false;
    // The run's seconds when it asked.
    double askedAt = 0.0;
    std::string host;
    uint16_t port = 0;
    // Counts of what it heard, by message number.
    std::vector<int> heard = std::vector<int>(256, 0);

    Attacker(const std::string& bindHost, uint16_t serverPort) : host(bindHost), port(serverPort) { Restart(); }
    ~Attacker()
    {
        if (peer)
            peer->DetachPlugin(&admitAll);
    }
    // A fresh peer (a new port) connecting to the server.
    void Restart()
    {
        if (peer)
        {
            peer->DetachPlugin(&admitAll);
            peer->Shutdown(0);
        }
        linked = asked = false;
        peer = netkit::CreateEnetPeer();
        if (!peer || !peer->Startup(0, host, 0))
        {
            peer.reset();
            return;
        }
        peer->AttachPlugin(&admitAll);
        peer->Connect("127.0.0.1", port, "");
    }
    // Services the socket: what arrived is counted.
    void Drain()
    {
        if (!peer)
            return;
        while (std::unique_ptr<netkit::Packet> packet = peer->Receive())
        {
            if (packet->data.empty())
                continue;
            const uint8_t number = packet->data[0];
            ++heard[number];
            if (number == netkit::kConnectionAccepted)
            {
                linked = true;
                server = packet->sender;
            }
            else if (number == netkit::kConnectionLost || number == netkit::kDisconnectionNotification ||
                     number == netkit::kConnectionBanned || number == netkit::kConnectionAttemptFailed ||
                     number == netkit::kNoFreeIncomingConnections)
            {
                linked = false;
            }
        }
    }
    bool Send(const std::vector<uint8_t>& bytes, netkit::Reliability reliability = netkit::kReliableOrdered)
    {
        return linked && peer && !bytes.empty() &&
               peer->Send(bytes.data(), bytes.size(), netkit::kHighPriority, reliability, 0, server, false);
    }
};

// A group of attackers over the target's addresses, each stepped by the
// behaviour's own rule.
class KitBehaviour : public Behaviour
{
public:
    KitBehaviour(const Target& target, std::mt19937& random) : m_Target(target), m_Random(random)
    {
        for (int a = 0; a < target.addresses; ++a)
            for (int l = 0; l < target.linksPerAddress; ++l)
                m_Attackers.emplace_back(new Attacker(AddressText(target.range, a), target.port));
    }

protected:
    // Every interval seconds of the run (0: every step); true on such a step.
    bool Every(double seconds, double interval, double& last)
    {
        if (seconds - last < interval)
            return false;
        last = seconds;
        return true;
    }
    // Attackers dropped by the server come back after a second.
    void Rejoin(double seconds)
    {
        if (!Every(seconds, 1.0, m_LastRejoin))
            return;
        for (auto& attacker : m_Attackers)
            if (!attacker->linked && attacker->heard[netkit::kConnectionAccepted] > 0)
                attacker->Restart();
    }
    void AskToJoin(Attacker& attacker)
    {
        if (attacker.linked && !attacker.asked)
            attacker.asked = attacker.Send(JoinRequest(m_Target.server, attacker.peer->GetOwnAddress().port));
    }

    Target m_Target;
    std::mt19937& m_Random;
    std::vector<std::unique_ptr<Attacker>> m_Attackers;
    double m_LastRejoin = 0.0;
};

// Links that pass the handshake and never say a word.
class Silent : public KitBehaviour
{
public:
    using KitBehaviour::KitBehaviour;
    void Step(double seconds) override
    {
        for (auto& attacker : m_Attackers)
            attacker->Drain();
        Rejoin(seconds);
    }
};

// Links that ask to join once and then stay silent.
class JoinedSilent : public KitBehaviour
{
public:
    using KitBehaviour::KitBehaviour;
    void Step(double seconds) override
    {
        for (auto& attacker : m_Attackers)
        {
            attacker->Drain();
            AskToJoin(*attacker);
        }
        Rejoin(seconds);
    }
};

// Joined links that keep asking for answers within their allowance and
// service their socket (acknowledge) once a second, often enough for
// their links to live (a link silent for 3 to 6 s is lost, and what it held
// goes with it), far too seldom to keep up; talkers make
// the server send them big messages: relayed calls on the game server
// (four talkers: one link carries no more than ENet's window a round trip,
// little on a busy machine), relayed messages on the proxy (one).
class SlowReader : public KitBehaviour
{
public:
    SlowReader(const Target& target, std::mt19937& random)
        // The talker has a block of its own (127.<range>.2.2): a server
        // full of its readers shares a slot with it.
        : KitBehaviour(target, random), m_Talker(AddressText(target.range, 200), target.port)
    {
        for (int i = 1; i < (target.server == ServerKind::kGame ? kGameTalkers : 0); ++i)
            m_OtherTalkers.emplace_back(new Attacker(AddressText(target.range, 200 + i), target.port));
    }
    void Step(double seconds) override
    {
        m_Talker.Drain();
        AskToJoin(m_Talker);
        for (auto& talker : m_OtherTalkers)
        {
            talker->Drain();
            AskToJoin(*talker);
        }
        const bool read = Every(seconds, 1.0, m_LastRead);
        const bool ask = Every(seconds, 0.5, m_LastAsk);
        for (auto& attacker : m_Attackers)
        {
            // Quick until it has asked, then a reader once a second.
            if (read || !attacker->asked || seconds - attacker->askedAt < 0.5)
                attacker->Drain();
            if (!attacker->linked)
                continue;
            if (m_Target.server == ServerKind::kProxy)
                AskForRelay(*attacker, seconds);
            else if (ask || !attacker->asked)
                attacker->asked = attacker->Send(JoinRequest(m_Target.server, attacker->peer->GetOwnAddress().port));
        }
        // Calls the game server relays to every reader, 60 a second from each
        // talker (2 MB a second); messages the proxy relays to one, 200 a
        // second.
        if (Every(seconds, m_Target.server == ServerKind::kGame ? 0.016 : 0.005, m_LastTalk))
            Talk(seconds);
    }

private:
    void AskForRelay(Attacker& attacker, double seconds)
    {
        if (attacker.asked || !m_Talker.asked)
            return;
        attacker.asked = attacker.Send(nettest::ProxyClientInit(m_Talker.peer->GetOwnAddress()));
        attacker.askedAt = seconds;
    }
    void Talk(double seconds)
    {
        const std::vector<uint8_t> payload(kRelayedCallBytes, 0x5A);
        if (m_Target.server == ServerKind::kGame)
        {
            const std::vector<uint8_t> call = ViewCall("Hit", kHostView, NetworkManager::kRPCOthers, payload);
            m_Talker.Send(call);
            for (auto& talker : m_OtherTalkers)
                talker->Send(call);
        }
        if (m_Target.server != ServerKind::kProxy)
            return;
        // One reader a turn: the talker's own link has its budget too.
        for (size_t tries = 0; tries < m_Attackers.size(); ++tries)
        {
            Attacker* attacker = m_Attackers[m_NextReader++ % m_Attackers.size()].get();
            // The proxy has taken its init by then.
            if (!attacker->asked || seconds - attacker->askedAt < 1.0)
                continue;
            netkit::BitStream relay;
            relay.WriteBits(netkit::kProxyRelay, 8);
            WriteSystemAddress(relay, attacker->peer->GetOwnAddress());
            relay.WriteBits(200, 8);
            relay.WriteBytes(payload.data(), payload.size());
            m_Talker.Send(nettest::Bytes(relay));
            return;
        }
    }

public:
    ~SlowReader() override
    {
        if (std::getenv("HOSTILE_DEBUG") == nullptr)
            return;
        int linked = 0, asked = 0;
        for (auto& attacker : m_Attackers)
        {
            linked += attacker->linked ? 1 : 0;
            asked += attacker->asked ? 1 : 0;
        }
        std::fprintf(stderr, "slow readers linked %d asked %d; talker linked %d asked %d heard 136:%d 129:%d\n", linked,
                     asked, int(m_Talker.linked), int(m_Talker.asked), m_Talker.heard[136], m_Talker.heard[129]);
    }

private:
    // The talkers of the game server's readers (127.<range>.2.2 onwards).
    static const int kGameTalkers = 4;
    Attacker m_Talker;
    std::vector<std::unique_ptr<Attacker>> m_OtherTalkers;
    double m_LastRead = 0.0, m_LastAsk = 0.0, m_LastTalk = 0.0;
    size_t m_NextReader = 0;
};

// Joined links that send what fill calls for, every step: floods of join
// requests, oversize messages, malformed bytes, registration and query
// spam, remote calls and state for views that are not theirs.
class Sender : public KitBehaviour
{
public:
    typedef std::function<std::vector<uint8_t>(Sender&, Attacker&)> Fill;
    Sender(const Target& target, std::mt19937& random, double interval, Fill fill)
        : KitBehaviour(target, random), m_Interval(interval), m_Fill(std::move(fill))
    {
    }
    void Step(double seconds) override
    {
        const bool send = Every(seconds, m_Interval, m_LastSend);
        for (auto& attacker : m_Attackers)
        {
            attacker->Drain();
            AskToJoin(*attacker);
            if (send && attacker->linked)
                attacker->Send(m_Fill(*this, *attacker));
        }
        Rejoin(seconds);
    }
    std::mt19937& Random() { return m_Random; }
    ServerKind Server() const { return m_Target.server; }

private:
    double m_Interval;
    Fill m_Fill;
    double m_LastSend = 0.0;
};

// Links that come and go as fast as the server lets them.
class ReconnectStorm : public KitBehaviour
{
public:
    using KitBehaviour::KitBehaviour;
    void Step(double seconds) override
    {
        (void)seconds;
        for (auto& attacker : m_Attackers)
        {
            attacker->Drain();
            AskToJoin(*attacker);
            if (attacker->asked || attacker->heard[netkit::kNoFreeIncomingConnections] > 0 ||
                attacker->heard[netkit::kConnectionAttemptFailed] > 0)
            {
                attacker->heard.assign(256, 0);
                attacker->Restart();
            }
        }
    }
};

// Raw ENet hosts: connection requests never answered, or links that send
// commands ahead of their turn or first fragments of packets never
// completed.
class RawEnet : public Behaviour
{
public:
    enum Kind
    {
        kHalfOpen,
        kAheadOfTurn,
        kFragments,
        // First fragments of packets of the largest size, a byte a page.
        kLargeFragments,
    };
    RawEnet(const Target& target, Kind kind) : m_Target(target), m_Kind(kind) { Open(); }
    ~RawEnet() override { Close(); }
    void Step(double seconds) override
    {
        if (m_Kind == kHalfOpen)
        {
            // New ports every second: each request is sent once, never answered.
            if (seconds - m_LastOpen >= 1.0)
            {
                m_LastOpen = seconds;
                Close();
                Open();
            }
            return;
        }
        for (Host& host : m_Hosts)
        {
            ENetEvent event;
            while (enet_host_service(host.host, &event, 0) > 0)
                if (event.type == ENET_EVENT_TYPE_RECEIVE)
                    enet_packet_destroy(event.packet);
            // A datagram a link every 10 ms (what a server reads of a flood
            // is bounded by its processor, not by the kit); a packet of the
            // largest size, a few datagrams and a page fault a page, every
            // 200 ms.
            const bool large = m_Kind == kLargeFragments;
            if (seconds - m_LastSent < (large ? 0.2 : 0.01))
                continue;
            for (ENetPeer* peer : host.peers)
                if (peer->state == ENET_PEER_STATE_CONNECTED)
                    large ? StartLargePacket(host, *peer) : SendHeld(host, *peer);
        }
        if (seconds - m_LastSent >= (m_Kind == kLargeFragments ? 0.2 : 0.01))
            m_LastSent = seconds;
    }

private:
    struct Host
    {
        ENetHost* host = nullptr;
        std::vector<ENetPeer*> peers;
        uint16_t sequence = 2;
    };
    void Open()
    {
        ENetAddress server;
        enet_address_set_host_ip(&server, "127.0.0.1");
        server.port = m_Target.port;
        for (int a = 0; a < m_Target.addresses; ++a)
        {
            ENetAddress bind;
            enet_address_set_host_ip(&bind, AddressText(m_Target.range, a).c_str());
            bind.port = 0;
            Host host;
            host.host = enet_host_create(&bind, size_t(m_Target.linksPerAddress), 3, 0, 0);
            if (host.host == nullptr)
                continue;
            for (int l = 0; l < m_Target.linksPerAddress; ++l)
                if (ENetPeer* peer = enet_host_connect(host.host, &server, 3, 0))
                    host.peers.push_back(peer);
            enet_host_flush(host.host);
            m_Hosts.push_back(host);
        }
    }
    void Close()
    {
        for (Host& host : m_Hosts)
            enet_host_destroy(host.host);
        m_Hosts.clear();
    }
    // One datagram of commands the server must keep: unreliable commands of
    // a reliable sequence number that never comes, or first fragments.
    void SendHeld(Host& host, ENetPeer& peer)
    {
        uint8_t datagram[1400];
        const uint16_t header = uint16_t(peer.outgoingPeerID | peer.outgoingSessionID << ENET_PROTOCOL_HEADER_SESSION_SHIFT);
        datagram[0] = uint8_t(header >> 8);
        datagram[1] = uint8_t(header);
        size_t at = 2;
        if (m_Kind == kAheadOfTurn)
        {
            while (at + sizeof(ENetProtocolSendUnreliable) + 1 <= sizeof(datagram))
            {
                ENetProtocolSendUnreliable command{};
                command.header.command = ENET_PROTOCOL_COMMAND_SEND_UNRELIABLE;
                command.header.reliableSequenceNumber = ENET_HOST_TO_NET_16(uint16_t(peer.outgoingReliableSequenceNumber + 2));
                command.unreliableSequenceNumber = ENET_HOST_TO_NET_16(++host.sequence);
                command.dataLength = ENET_HOST_TO_NET_16(1);
                std::memcpy(datagram + at, &command, sizeof(command));
                at += sizeof(command);
                datagram[at++] = 0x5A;
            }
        }
        else
        {
            const uint16_t dataLength = 64;
            while (at + sizeof(ENetProtocolSendFragment) + dataLength <= sizeof(datagram))
            {
                ENetProtocolSendFragment command{};
                command.header.command = ENET_PROTOCOL_COMMAND_SEND_UNRELIABLE_FRAGMENT;
                command.header.reliableSequenceNumber = ENET_HOST_TO_NET_16(peer.outgoingReliableSequenceNumber);
                command.startSequenceNumber = ENET_HOST_TO_NET_16(++host.sequence);
                command.dataLength = ENET_HOST_TO_NET_16(dataLength);
                command.fragmentCount = ENET_HOST_TO_NET_32(1000);
                command.fragmentNumber = 0;
                command.totalLength = ENET_HOST_TO_NET_32(1000 * dataLength);
                command.fragmentOffset = 0;
                std::memcpy(datagram + at, &command, sizeof(command));
                at += sizeof(command);
                std::memset(datagram + at, 0x5A, dataLength);
                at += dataLength;
            }
        }
        ENetBuffer buffer;
        buffer.data = datagram;
        buffer.dataLength = at;
        enet_socket_send(host.host->socket, &peer.address, &buffer, 1);
    }

    // One packet of 1 MB started with a one-byte fragment on each of its
    // 4 KB pages, never completed.
    void StartLargePacket(Host& host, ENetPeer& peer)
    {
        const uint32_t totalLength = 1 << 20;
        const uint16_t start = ++host.sequence;
        for (uint32_t page = 0; page < totalLength / 4096;)
            page += nettest::SendPageFragments(*host.host, peer, start, totalLength, page, totalLength / 4096);
    }

    Target m_Target;
    Kind m_Kind;
    std::vector<Host> m_Hosts;
    double m_LastOpen = 0.0, m_LastSent = -1.0;
};

// Joined links that ask again every few seconds, within every allowance:
// no link is ever silent for long. Those dropped come back.
class KeepAlive : public KitBehaviour
{
public:
    using KitBehaviour::KitBehaviour;
    void Step(double seconds) override
    {
        // 15 s between requests in a long run, a few times in a short one.
        const bool again = Every(seconds, std::min(15.0, m_Target.seconds / 4.0), m_LastAgain);
        for (auto& attacker : m_Attackers)
        {
            attacker->Drain();
            if (again)
                attacker->asked = false;
            AskToJoin(*attacker);
        }
        Rejoin(seconds);
    }

private:
    double m_LastAgain = 0.0;
};

// Links of one block that each ask once and fall silent, more than the
// server has slots for: those refused knock again twice a second.
class BlockFlood : public KitBehaviour
{
public:
    using KitBehaviour::KitBehaviour;
    void Step(double seconds) override
    {
        const bool knock = Every(seconds, 0.5, m_LastKnock);
        for (auto& attacker : m_Attackers)
        {
            attacker->Drain();
            AskToJoin(*attacker);
            if (knock && !attacker->linked)
            {
                attacker->heard.assign(256, 0);
                attacker->Restart();
            }
        }
    }

private:
    double m_LastKnock = 0.0;
};

// The cells of a host registration at the text limits: a 160-byte name and
// comment, ten internal addresses.
netkit::DatabaseRow LargestRegistration(uint32_t port)
{
    using netkit::DatabaseCell;
    std::string addresses;
    for (int i = 0; i < 10; ++i)
    {
        std::string entry = "10.0.0." + std::to_string(i + 1);
        entry.resize(16, '\0');
        addresses += entry;
    }
    return netkit::DatabaseRow{DatabaseCell::Numeric(0),
                               DatabaseCell::Text(std::string(netkit::kMaxCellBytes, 'n')),
                               DatabaseCell::Numeric(1),
                               DatabaseCell::Numeric(8),
                               DatabaseCell::Numeric(0),
                               DatabaseCell::Bytes(addresses),
                               DatabaseCell::Numeric(int32_t(1 + port % 65535)),
                               DatabaseCell::Text(std::string(netkit::kMaxCellBytes, 'c'))};
}

// The master server's table full of the largest rows its links may
// register, and queries of it ten times a second whose large answers they
// read once a second. Another server gets join requests as fast.
class LargeTable : public KitBehaviour
{
public:
    using KitBehaviour::KitBehaviour;
    void Step(double seconds) override
    {
        const bool read = Every(seconds, 1.0, m_LastRead);
        const bool ask = Every(seconds, 0.1, m_LastAsk);
        for (auto& attacker : m_Attackers)
        {
            if (read || !attacker->asked)
                attacker->Drain();
            if (!attacker->linked)
                continue;
            if (m_Target.server != ServerKind::kMaster)
            {
                attacker->Send(JoinRequest(m_Target.server, attacker->peer->GetOwnAddress().port));
                continue;
            }
            netkit::DatabaseRequest request;
            request.table = "Race";
            if (!attacker->asked)
            {
                request.kind = netkit::kDatabaseUpdateRow;
                request.rowId = netkit::kNewRow;
                request.cells = LargestRegistration(attacker->peer->GetOwnAddress().port);
                attacker->asked = attacker->Send(netkit::EncodeDatabaseRequest(request));
            }
            else if (ask)
            {
                request.kind = netkit::kDatabaseQueryTable;
                attacker->Send(netkit::EncodeDatabaseRequest(request));
            }
        }
        Rejoin(seconds);
    }

private:
    double m_LastRead = 0.0, m_LastAsk = 0.0;
};

// Requests each server takes, with their text at its limit: the master
// server's rows of the largest cells in tables of the longest names, the
// game server's buffered calls with the longest script strings, the
// proxy's server inits, the facilitator's and the test server's requests.
std::vector<uint8_t> TextAtTheLimit(Sender& sender, Attacker& attacker)
{
    std::mt19937& random = sender.Random();
    switch (sender.Server())
    {
    case ServerKind::kMaster:
    {
        netkit::DatabaseRequest request;
        request.table = std::string(netkit::kMaxTableNameBytes - 2, 'T') + std::to_string(random() % 64 + 10);
        request.kind = random() % 2 == 0 ? netkit::kDatabaseQueryTable : netkit::kDatabaseUpdateRow;
        if (request.kind == netkit::kDatabaseUpdateRow)
        {
            request.rowId = netkit::kNewRow;
            request.cells = LargestRegistration(attacker.peer->GetOwnAddress().port);
        }
        return netkit::EncodeDatabaseRequest(request);
    }
    case ServerKind::kGame:
    {
        // A script string: a 16-bit length (at most 4096) and its bytes.
        netkit::BitStream arguments;
        arguments.WriteBits(4096, 16);
        const std::string text(4096, 'x');
        arguments.WriteBytes(text.data(), text.size());
        return ViewCall("Hit", kHostView, NetworkManager::kRPCOthers | NetworkManager::kRPCBuffered, nettest::Bytes(arguments));
    }
    default: return JoinRequest(sender.Server(), attacker.peer->GetOwnAddress().port);
    }
}

std::vector<uint8_t> Spam(Sender& sender, Attacker& attacker)
{
    std::mt19937& random = sender.Random();
    switch (sender.Server())
    {
    case ServerKind::kMaster:
    {
        netkit::DatabaseRequest request;
        request.table = "T" + std::to_string(random() % 64);
        request.kind = random() % 2 == 0 ? netkit::kDatabaseQueryTable : netkit::kDatabaseUpdateRow;
        if (request.kind == netkit::kDatabaseUpdateRow)
        {
            request.rowId = netkit::kNewRow;
            request.cells = {netkit::DatabaseCell::Text(std::string(200, 'r')), netkit::DatabaseCell::Numeric(1)};
        }
        return netkit::EncodeDatabaseRequest(request);
    }
    case ServerKind::kFacilitator: return netkit::EncodePunchthroughRequest(uint64_t(random()) << 32 | random());
    case ServerKind::kTester: return netkit::EncodeNatTypeRequest(uint16_t(random()));
    case ServerKind::kProxy:
    {
        netkit::SystemAddress server;
        server.host = 0x7F000000u | (random() & 0xFFFFFF);
        server.port = uint16_t(random());
        return nettest::ProxyClientInit(server);
    }
    case ServerKind::kGame: break;
    }
    (void)attacker;
    return JoinRequest(ServerKind::kGame, 0);
}

std::vector<uint8_t> RpcAbuse(Sender& sender, Attacker&)
{
    std::mt19937& random = sender.Random();
    const std::vector<uint8_t> arguments = RandomBytes(random, 1 + random() % 8192);
    switch (random() % 3)
    {
    case 0:
        return ViewCall("Hit", kHostView, NetworkManager::kRPCAll | NetworkManager::kRPCBuffered, arguments);
    case 1:
        return ViewCall("N" + std::to_string(random() % 1000), NetworkViewID::Allocated(random() % 5000),
                        int(random() % 8), arguments);
    default:
    {
        // State for a view that is not the sender's.
        netkit::BitStream state;
        state.WriteBits(NetworkManager::kStateUpdate, 8);
        NetworkViewID::Allocated(random() % 5000).Write(state);
        state.WriteBytes(arguments.data(), std::min<size_t>(arguments.size(), 512));
        return nettest::Bytes(state);
    }
    }
}

} // namespace

const std::vector<std::string>& ServerNames()
{
    static const std::vector<std::string> names{"game", "master", "facilitator", "proxy", "tester"};
    return names;
}

const std::vector<std::string>& BehaviourNames()
{
    static const std::vector<std::string> names{
        "silent",    "half-open",       "joined-silent", "slow-reader", "ahead-of-turn", "fragments",
        "flood",     "oversize",        "malformed",     "reconnect-storm", "spam",     "rpc-abuse",
        "keep-alive", "block-flood",    "large-table",   "text-limit",  "large-fragments"};
    return names;
}

bool ServerKindOf(const std::string& name, ServerKind& out)
{
    const std::vector<std::string>& names = ServerNames();
    for (size_t i = 0; i < names.size(); ++i)
        if (names[i] == name)
        {
            out = ServerKind(i);
            return true;
        }
    return false;
}

std::vector<uint8_t> JoinRequest(ServerKind server, uint16_t ownPort)
{
    netkit::BitStream stream;
    switch (server)
    {
    case ServerKind::kGame:
        stream.WriteBits(NetworkManager::kRequestClientInit, 8);
        stream.WriteBits(1, 32);
        return nettest::Bytes(stream);
    case ServerKind::kMaster:
    {
        netkit::DatabaseRequest query;
        query.kind = netkit::kDatabaseQueryTable;
        query.table = "Race";
        return netkit::EncodeDatabaseRequest(query);
    }
    case ServerKind::kFacilitator: return netkit::EncodePunchthroughRequest(12345);
    case ServerKind::kProxy:
        stream.WriteBits(netkit::kProxyServerInit, 8);
        stream.WriteBits(netkit::kProxyVersion, 32);
        return nettest::Bytes(stream);
    case ServerKind::kTester: return netkit::EncodeNatTypeRequest(ownPort);
    }
    return {};
}

int JoinAnswer(ServerKind server)
{
    switch (server)
    {
    case ServerKind::kGame: return NetworkManager::kClientInit;
    case ServerKind::kMaster: return netkit::kDatabaseNoSuchTable;
    case ServerKind::kFacilitator: return netkit::kNatTargetNotConnected;
    case ServerKind::kProxy: return netkit::kProxyServerInit;
    case ServerKind::kTester: return netkit::kNatTypeResult;
    }
    return -1;
}

double BehaviourLength(const std::string& name)
{
    return name == "slow-reader" ? 6.0 : 1.0;
}

std::vector<uint8_t> HostViewCall(const std::vector<uint8_t>& arguments)
{
    return ViewCall("Hit", kHostView, NetworkManager::kRPCOthers, arguments);
}

std::vector<uint8_t> ProxyRelay(const netkit::SystemAddress& to, const std::vector<uint8_t>& message)
{
    netkit::BitStream relay;
    relay.WriteBits(netkit::kProxyRelay, 8);
    netkit::WriteSystemAddress(relay, to);
    relay.WriteBytes(message.data(), message.size());
    return nettest::Bytes(relay);
}

std::unique_ptr<Behaviour> MakeBehaviour(const std::string& name, const Target& target, std::mt19937& random)
{
    typedef std::unique_ptr<Behaviour> Made;
    if (name == "silent")
        return Made(new Silent(target, random));
    if (name == "half-open")
        return Made(new RawEnet(target, RawEnet::kHalfOpen));
    if (name == "joined-silent")
        return Made(new JoinedSilent(target, random));
    if (name == "slow-reader")
        return Made(new SlowReader(target, random));
    if (name == "ahead-of-turn")
        return Made(new RawEnet(target, RawEnet::kAheadOfTurn));
    if (name == "fragments")
        return Made(new RawEnet(target, RawEnet::kFragments));
    if (name == "flood")
        return Made(new Sender(target, random, 0.0, [](Sender& s, Attacker& a) {
            return JoinRequest(s.Server(), a.peer->GetOwnAddress().port);
        }));
    if (name == "oversize")
        return Made(new Sender(target, random, 0.05, [](Sender&, Attacker&) {
            std::vector<uint8_t> big(1024 * 1024 - 16, 0x5A);
            big[0] = 200;
            return big;
        }));
    if (name == "malformed")
        return Made(new Sender(target, random, 0.0, [](Sender& s, Attacker&) {
            return RandomBytes(s.Random(), 1 + s.Random()() % 600);
        }));
    if (name == "reconnect-storm")
        return Made(new ReconnectStorm(target, random));
    if (name == "spam")
        return Made(new Sender(target, random, 0.0, &Spam));
    if (name == "rpc-abuse")
        return Made(new Sender(target, random, 0.0, &RpcAbuse));
    if (name == "keep-alive")
        return Made(new KeepAlive(target, random));
    if (name == "block-flood")
        return Made(new BlockFlood(target, random));
    if (name == "large-table")
        return Made(new LargeTable(target, random));
    if (name == "text-limit")
        return Made(new Sender(target, random, 0.01, &TextAtTheLimit));
    if (name == "large-fragments")
        return Made(new RawEnet(target, RawEnet::kLargeFragments));
    return nullptr;
}

} // namespace hostile
