// The network manager's side of the relay (proxy) server: a server asks the
// proxy for a relay port (136), takes the messages of proxied clients the
// proxy relays (135, each behind its first sender's address block) and
// sends to proxied players through the proxy (134 and the player's address
// block in front). A client using the proxy joins it, names its server
// (132) and from then on sends its state behind 133 and everything else
// behind 134 and the server's address block; what the proxy sends it counts
// as its server's (see ProcessPacket).
//
// Only the proxy this server joined relays: a 135 or 136 from anybody else
// is dropped, and a relayed message counts only for a player that joined
// through the proxy, so the proxy cannot pose as a direct player.

#include "Platform/NetKit/Handshake.h"
#include "Platform/NetKit/NetKit.h"
#include "Runtime/BaseClasses/MessageIdentifier.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Runtime/Network/NetworkManager.h"
#include "Runtime/Network/NetworkStreams.h"

namespace
{

// Byte 0 is 135, bytes 1-6 the first sender's address block.
const size_t kRelayedNumberAt = 7;
// A timestamped message puts the kTimestamp byte and an 8-byte time before its number, so the
// number moves from byte 7 to 7 + 9 = 16.
const size_t kRelayedTimestampedNumberAt = 16;
const char* const kDefaultProxyHost = "localhost";

// Tells the scripts how the relay request ended: OnProxyServerInit passes -1 when the proxy had no
// port and -2 when it gave one.
void SendServerInitialized(int value)
{
    MessageData data(value, kMessageDataInt);
    SendMessageToEveryActiveGameObject(kOnServerInitialized, data);
}

} // namespace

// The password is kept even when the host does not resolve; the address then stays as it was, so a
// later connect would pair the new password with the old address.
bool NetworkManager::SetProxy(const std::string& host, uint16_t port, const std::string& password)
{
    m_ProxyPassword = password;
    return ResolveProxy(host, port);
}

// An address already set is returned without a new lookup, so a changed host takes effect only
// through SetProxy.
bool NetworkManager::ResolveProxyAddress()
{
    return !m_ProxyAddress.IsUnassigned() || ResolveProxy(kDefaultProxyHost, kProxyPort);
}

// Resolves into a local first, so a failed lookup leaves the previous proxy address in place.
bool NetworkManager::ResolveProxy(const std::string& host, uint16_t port)
{
    NetworkAddress address;
    if (!netkit::ResolveHost(host, address.host))
    {
        LogError(__LINE__, "Cannot resolve proxy address, make sure you are connected to the internet before "
                           "connecting to a server.");
        return false;
    }
    address.port = port;
    m_ProxyAddress = address;
    return true;
}

// Tests for not being a server rather than for being a client, so it also holds in the
// kDisconnected state.
bool NetworkManager::IsClientThroughProxy() const
{
    return m_UseProxy && m_PeerType != kServer && !m_ProxyAddress.IsUnassigned();
}

// Needs a running server with SetUseProxy(true) called first. True means only that the connect was
// started; m_RelayPort is filled later, when the proxy's 136 arrives.
bool NetworkManager::ConnectToProxy()
{
    if (!m_Peer || m_PeerType != kServer || !m_UseProxy || !ResolveProxyAddress())
        return false;
    if (!ConnectPeerTo(m_ProxyAddress, m_ProxyPassword))
    {
        LogError(__LINE__, "Failed to connect to proxy server at %s\n", m_ProxyAddress.ToString().c_str());
        return false;
    }
    return true;
}

void NetworkManager::SendProxyServerInit()
{
    if (!m_UseProxy)
    {
        LogError(__LINE__, "Connected to proxy server but proxy support not enabled.");
        return;
    }
    netkit::BitStream request;
    request.WriteBits(kProxyServerInit, 8);
    WriteIntBE(request, 1);
    if (!m_Peer->Send(request, netkit::kHighPriority, netkit::kReliableOrdered, 0, ToKitAddress(m_ProxyAddress), false))
    {
        LogError(__LINE__, "Failed to send server init to proxy server.");
        return;
    }
    // Set only once the request is queued: OnProxyServerInit accepts a 136 only while this is set,
    // so each request allows one reply.
    m_ProxyInitPending = true;
    LogInfo(__LINE__, "Sending init req. to proxy server at %s", m_ProxyAddress.ToString().c_str());
}

// The fields carry no tags, so the reader must take them in exactly this order. The bit before the
// password says whether a length and bytes follow; with an empty password the NAT bit comes
// directly after it.
void NetworkManager::SendProxyClientInit()
{
    netkit::BitStream init;
    init.WriteBits(kProxyClientInit, 8);
    WriteIntBE(init, 1);
    WriteSystemAddress(init, ToKitAddress(m_ServerAddress));
    init.WriteBit(!m_ConnectPassword.empty());
    if (!m_ConnectPassword.empty())
    {
        WriteIntBE(init, int32_t(m_ConnectPassword.size()));
        init.WriteBytes(m_ConnectPassword.data(), m_ConnectPassword.size());
    }
    init.WriteBit(m_UseNat);
    WriteIntBE(init, 1);
    if (!m_Peer->Send(init, netkit::kHighPriority, netkit::kReliableOrdered, 0, ToKitAddress(m_ProxyAddress), false))
        LogError(__LINE__, "Failed to send client init to server.");
    LogInfo(__LINE__, "Sending init req. to %s, relayed through proxy", m_ServerAddress.ToString().c_str());
}

// The address alone is not enough: the link must also be connected now, so a leftover packet from
// a closed proxy link is refused. A client never passes, as the peer must be a server.
bool NetworkManager::IsFromJoinedProxy(const netkit::Packet& packet) const
{
    return m_UseProxy && m_PeerType == kServer && FromKitAddress(packet.sender) == m_ProxyAddress &&
           m_Peer->IsConnected(packet.sender);
}

void NetworkManager::OnProxyServerInit(const netkit::Packet& packet)
{
    if (!IsFromJoinedProxy(packet) || !m_ProxyInitPending)
    {
        DropMalformed(packet, "a proxy reply from a system that is not the proxy we asked");
        return;
    }
    // One byte of number, four of version and two of port. With the exact length checked here, the
    // reads below cannot run short and their results are not tested.
    if (packet.data.size() != 7)
    {
        DropMalformed(packet, "a proxy reply of the wrong length");
        return;
    }
    m_ProxyInitPending = false;
    netkit::BitStream stream(packet.data.data(), packet.data.size());
    stream.IgnoreBytes(1);
    int32_t version = 0;
    int16_t port = 0;
    ReadIntBE(stream, version);
    ReadShortBE(stream, port);
    LogFull(__LINE__, "Proxy version %d", version);
    if (port == 0)
    {
        LogFull(__LINE__, "Failed to initialize relay service from proxy server. No available ports reported.");
        SendServerInitialized(-1);
        return;
    }
    // The port was read as a signed short, so a high one is negative until cast back: 50000
    // arrives as -15536 and becomes 50000 again.
    m_RelayPort = uint16_t(port);
    LogFull(__LINE__, "Successfully initialized relay service from proxy server. Using port %u.", unsigned(m_RelayPort));
    SendServerInitialized(-2);
}

void NetworkManager::OnProxyRelayed(const netkit::Packet& packet)
{
    if (!IsFromJoinedProxy(packet))
    {
        DropMalformed(packet, "a relayed message from a system that is not the proxy we joined");
        return;
    }
    const std::vector<uint8_t>& data = packet.data;
    size_t numberAt = kRelayedNumberAt;
    if (data.size() > kRelayedNumberAt && data[kRelayedNumberAt] == netkit::kTimestamp)
        numberAt = kRelayedTimestampedNumberAt;
    // Covers both layouts: a plain message needs at least 8 bytes, a timestamped one 17. It also
    // guarantees the 7 bytes that the address block is read from below.
    if (data.size() <= numberAt)
    {
        DropMalformed(packet, "a truncated relayed message");
        return;
    }
    netkit::BitStream header(data.data(), kRelayedNumberAt);
    header.IgnoreBytes(1);
    netkit::SystemAddress firstSender;
    ReadSystemAddress(header, firstSender);
    // Rebuilt to look as if the client had sent it directly: its address is the sender and the 7
    // leading bytes are gone, so the number is back at byte 0 or 9, where the ordinary handlers
    // look. The peer identifier remains that of the proxy's link.
    netkit::Packet relayed;
    relayed.sender = firstSender;
    relayed.peerId = packet.peerId;
    relayed.data.assign(data.begin() + kRelayedNumberAt, data.end());

    const NetworkAddress from = FromKitAddress(firstSender);
    const PlayerRecord* player = FindPlayer(from);
    const bool proxiedPlayer = player != nullptr && player->proxied;
    const int number = data[numberAt];
    // Handled before the proxied-player test below, because a client asking to join is not in the
    // player table yet.
    if (number == kRequestClientInit)
    {
        // The proxy forwards the password its client gave with the 131.
        netkit::BitStream stream(relayed.data.data(), relayed.data.size());
        stream.IgnoreBytes(1);
        int32_t version = 0, length = 0;
        std::string password;
        // The length is the remote system's claim, so it is held against the unread bits before
        // the string is resized: a length of 12 needs 96 bits left.
        if (!ReadIntBE(stream, version) || !ReadIntBE(stream, length) || length < 0 ||
            size_t(length) * 8 > stream.GetNumberOfUnreadBits())
        {
            DropMalformed(packet, "a relayed client initialisation request without its password");
            return;
        }
        password.resize(size_t(length));
        stream.ReadBytes(&password[0], password.size());
        // The client's own link ends at the proxy, so its password is compared here with the one
        // this peer demands of direct links.
        if (!netkit::SecretsMatch(password, m_Peer->GetIncomingPassword()))
        {
            LogError(__LINE__, "Refused the proxied client %s: wrong password.", from.ToString().c_str());
            return;
        }
        LogFull(__LINE__, "Proxy version %d", version);
        OnNewClient(relayed, true);
        return;
    }
    if (!proxiedPlayer)
    {
        DropMalformed(packet, "a relayed message for a system that did not join through the proxy");
        return;
    }
    switch (number)
    {
    case netkit::kRpc: OnRemoteCall(relayed); break;
    case netkit::kDisconnectionNotification:
        // Logged before the removal, since player points at the record that RemovePlayer takes
        // out; from is a copy and stays valid.
        LogInfo(__LINE__, "A proxied client has disconnected from this server. Player ID %d, IP %s", player->playerID,
                from.ToString().c_str());
        RemovePlayer(from);
        break;
    case kStateUpdate:
    case kInitialState:
        LogFull(__LINE__, "State update from client %s, through proxy", from.ToString().c_str());
        StateUpdateReceived(relayed);
        break;
    default:
        LogError(__LINE__, "Unhandled relayed message %d from %s", number, from.ToString().c_str());
        // Charged to the proxy's link, packet.sender, because the relayed client has no link of
        // its own on this peer.
        m_Peer->ReportMalformed(packet.sender);
        break;
    }
}

// For a broadcast, address is the one system left out; otherwise it is the recipient. The result
// is true when at least one send was queued, so a broadcast can return true although some players
// were missed.
bool NetworkManager::SendBytes(const uint8_t* data, size_t size, bool reliable, const NetworkAddress& address,
                               bool broadcast)
{
    if (!m_Peer)
        return false;
    const netkit::Reliability reliability = reliable ? netkit::kReliableOrdered : netkit::kUnreliableSequenced;
    if (IsClientThroughProxy() && !broadcast && address == m_ServerAddress)
    {
        // State behind 133; anything else behind 134 and the server's block.
        const size_t numberAt = size > 9 && data[0] == netkit::kTimestamp ? 9 : 0;
        const bool state = size > numberAt && (data[numberAt] == kStateUpdate || data[numberAt] == kInitialState);
        netkit::BitStream relay;
        relay.WriteBits(state ? kProxyClientState : kProxyRelay, 8);
        // A 133 carries no address: the proxy learned the server from the 132 that
        // SendProxyClientInit sent.
        if (!state)
            WriteSystemAddress(relay, ToKitAddress(m_ServerAddress));
        relay.WriteBytes(data, size);
        return m_Peer->Send(relay, netkit::kHighPriority, reliability, 0, ToKitAddress(m_ProxyAddress), false);
    }
    const PlayerRecord* target = broadcast ? nullptr : FindPlayer(address);
    bool sent = false;
    // A proxied player has no direct link, so a message for it alone skips this send and goes out
    // in the loop below.
    if (target == nullptr || !target->proxied)
        sent = m_Peer->Send(data, size, netkit::kHighPriority, reliability, 0, ToKitAddress(address), broadcast);
    // The peer's broadcast cannot reach proxied players, so each gets its own copy with its own
    // address block. Broadcasting with proxied A excluded, and B and C also proxied, puts two
    // messages on the proxy link.
    for (const PlayerRecord& player : m_Players)
    {
        if (!player.proxied || (broadcast ? player.address == address : player.address != address))
            continue;
        netkit::BitStream relay;
        relay.WriteBits(kProxyRelay, 8);
        WriteSystemAddress(relay, ToKitAddress(player.address));
        relay.WriteBytes(data, size);
        // The send stands left of the || on purpose: the other way round, one success would
        // short-circuit the sends to the remaining players.
        sent = m_Peer->Send(relay, netkit::kHighPriority, reliability, 0, ToKitAddress(m_ProxyAddress), false) || sent;
    }
    return sent;
}
