/*
 * Runs a game session over one network peer, as server or as client. Each frame NetworkUpdate
 * drains the peer into ProcessPacket, which notes the sender so that log lines can be charged to
 * it, and DispatchPacket picks a handler by message number; view states go out afterwards at the
 * send rate. A client joins through Connect, OnConnectionAccepted, the server's OnNewClient and
 * its own OnClientInit. m_ConnectingTo, m_ServerAddress and m_AwaitingClientInit let these steps
 * accept just the packet they wait for. ResetState clears the player table and the rest of the
 * session when a server starts and when a session is disconnected.
 */
#include "Runtime/Network/NetworkManager.h"

#include "Platform/NetKit/Handshake.h"
#include "Platform/NetKit/NatPunchthrough.h"
#include "Platform/NetKit/NetKit.h"
#include "Platform/NetKit/RemoteBudget.h"
#include "Platform/NetKit/RemoteCall.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/BaseClasses/MessageIdentifier.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Runtime/Misc/Player.h"
#include "Runtime/Network/ConnectionTester.h"
#include "Runtime/Network/MasterServerInterface.h"
#include "Runtime/Network/NetworkStreams.h"
#include "Runtime/Network/NetworkUtility.h"
#include "Runtime/Network/NetworkView.h"
#include "Runtime/BaseClasses/ObjectSerialize.h"
#include "Runtime/Serialize/TransferUtility.h"
#include "Runtime/Utilities/LogAssert.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdarg>
#include <deque>
#include <thread>

namespace
{

const char* const kLogFile = "Runtime/Network/NetworkManager";
// The most batches one client initialisation may carry.
const int32_t kMaxBatchesPerPlayer = 1024;
// Error lines a sender, and all senders of one address, may cause in a minute.
const int kRemoteLinesPerSender = 16;
// Four senders that use their whole allowance exhaust their address: 4 times 16 is 64. More ports
// on one host therefore do not buy more lines.
const int kRemoteLinesPerHost = 64;
const double kRemoteLineWindowSeconds = 60.0;

std::unique_ptr<netkit::Peer> DefaultPeer()
{
    return netkit::CreateEnetPeer();
}

double RealClock()
{
    // The start is fixed by the first call, so the clock begins near 0. A steady clock never runs
    // backwards, which keeps time-outs and send intervals right when the system time is changed.
    static const auto start = std::chrono::steady_clock::now();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// Shared by all managers. The peer factory also makes the separate peer of each connection test,
// and the ping factory is read when a ping starts, so a replacement applies from the next one.
NetworkManager::PeerFactory s_PeerFactory = &DefaultPeer;
NetworkManager::Clock s_Clock = &RealClock;
NetworkManager::PingSocketFactory s_PingSocketFactory = &CreateIcmpPingSocket;

void LogAt(int mode, int line, const char* format, va_list args)
{
    LogAssertMessageString(VFormat(format, args), 0, kLogFile, line, mode);
}

} // namespace

netkit::SystemAddress ToKitAddress(const NetworkAddress& address)
{
    netkit::SystemAddress kit;
    kit.host = address.host;
    kit.port = address.port;
    return kit;
}

NetworkAddress FromKitAddress(const netkit::SystemAddress& kit)
{
    NetworkAddress address;
    address.host = kit.host;
    address.port = kit.port;
    return address;
}

std::string NetworkAddress::ToString() const
{
    return netkit::AddressToString(ToKitAddress(*this));
}

template <class TransferFunction>
void NetworkPrefabGUID::Transfer(TransferFunction& transfer)
{
    transfer.Transfer(data[0], "data[0]");
    transfer.Transfer(data[1], "data[1]");
    transfer.Transfer(data[2], "data[2]");
    transfer.Transfer(data[3], "data[3]");
}

NetworkManager& GetNetworkManager()
{
    // For code that runs while the manager is known to exist, since the result is dereferenced
    // unchecked. Code that may run earlier or later uses GetNetworkManagerPtr and tests for null.
    return *static_cast<NetworkManager*>(GetManagerFromContext(ManagerContext::kNetworkManager));
}

NetworkManager* GetNetworkManagerPtr()
{
    return static_cast<NetworkManager*>(GetManagerPtrFromContext(ManagerContext::kNetworkManager));
}

bool MayLogAboutRemotePacket()
{
    NetworkManager* manager = GetNetworkManagerPtr();
    // Lets code outside the class share the log budget of the packet being handled. Without a
    // manager nothing is held back.
    return manager == nullptr || manager->AllowsRemoteErrorLine();
}

void NetworkManager::SetPeerFactory(PeerFactory factory)
{
    s_PeerFactory = factory != nullptr ? factory : &DefaultPeer;
}

void NetworkManager::SetClock(Clock clock)
{
    s_Clock = clock != nullptr ? clock : &RealClock;
}

double NetworkManager::ClockSeconds()
{
    return s_Clock();
}

void NetworkManager::SetPingSocketFactory(PingSocketFactory factory)
{
    s_PingSocketFactory = factory != nullptr ? factory : &CreateIcmpPingSocket;
}

// One echo at a time: the queue's records wait (each holding a reference)
// until the worker of the one before has finished.
struct NetworkManager::PingWorker
{
    std::deque<PingTime*> queue;
    std::thread thread;
    // Set before the worker starts and cleared as its last act. False together with a joinable
    // thread therefore means finished but not yet joined.
    std::atomic<bool> running{false};
};

void NetworkManager::QueuePing(PingTime& ping)
{
    // The queue needs its own reference, because the caller may drop the ping before its turn
    // comes. The worker releases it, or the destructor does for pings that never started.
    ping.Retain();
    m_Ping->queue.push_back(&ping);
}

bool NetworkManager::IsPingRunning() const
{
    return m_Ping->running.load();
}

void NetworkManager::StartQueuedPing()
{
    // Called once per frame, so at most one ping starts per frame and none while another is under
    // way.
    if (m_Ping->queue.empty() || m_Ping->running.load())
        return;
    // A finished thread stays joinable, and assigning over a joinable std::thread ends the
    // program. The worker has already cleared its flag, so this join hardly waits.
    if (m_Ping->thread.joinable())
        m_Ping->thread.join();
    PingTime* ping = m_Ping->queue.front();
    m_Ping->queue.pop_front();
    // Set before the thread exists. Set afterwards, it could overwrite the false of a worker that
    // had already finished, and no further ping would start.
    m_Ping->running = true;
    // The worker gets this pointer and a copy of the factory and does not touch the manager
    // itself. The flag lives in m_Ping, so the worker must be joined before m_Ping is destroyed.
    std::atomic<bool>* running = &m_Ping->running;
    PingSocketFactory factory = s_PingSocketFactory;
    // The queue's reference goes to the worker, which releases it.
    m_Ping->thread = std::thread([ping, running, factory] {
        std::unique_ptr<PingSocket> socket(factory());
        RunPing(*ping, *socket);
        running->store(false);
    });
}

void NetworkManager::StopPingWorker()
{
    // The worker ends by itself within its socket's 1 s receive time-out.
    if (m_Ping->thread.joinable())
        m_Ping->thread.join();
}

NetworkManager::NetworkManager(BaseAllocator* allocator, ObjectCreationMode mode)
    : GlobalGameManager(allocator, mode), m_Peer(s_PeerFactory()),
      m_RemoteLines(new netkit::RemoteBudget(kRemoteLinesPerSender, kRemoteLinesPerHost, kRemoteLineWindowSeconds)),
      m_Ping(new PingWorker)
{
    // The factory may return no peer. The manager still works as an object then, and the methods
    // that need a peer test for it.
    if (m_Peer)
    {
        m_Peer->SetOccasionalPing(true);
        ApplyLinkLimits();
        m_Punchthrough.reset(new netkit::NatPunchthroughClient(*m_Peer));
    }
    RegisterBuiltinCalls();
    // Before any session the own player ID is -1. StartServer sets the allocator up again with 0,
    // and OnClientInit replaces it with one for the ID the server assigned.
    m_Allocator.Initialize(ViewIDAllocator::kDefaultBatchSize, m_MinimumViewIDs, 0, -1);
}

NetworkManager::~NetworkManager()
{
    SetUseNat(false);
    // Joined before the queue is released and the members go. The ping being worked on has already
    // left the queue, so the loop below does not release it a second time.
    StopPingWorker();
    for (PingTime* ping : m_Ping->queue)
        ping->Release();
    // Views outlive nothing of ours: unlink them so that their destruction
    // does not touch freed lists.
    while (!m_AllViews.empty())
        m_AllViews.begin()->RemoveFromList();
    // RemoveFromList shortens the list, so the loop takes the first view again until none is left.
    // Stepping an iterator along would leave it on a node just removed.
    while (!m_SendingViews.empty())
        m_SendingViews.begin()->RemoveFromList();
    while (!m_NonSendingViews.empty())
        m_NonSendingViews.begin()->RemoveFromList();
}

template <class TransferFunction>
void NetworkManager::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    // Just the settings are serialized. Players, addresses and the peer's role belong to a running
    // session and are not saved.
    transfer.Transfer(m_DebugLevel, "m_DebugLevel");
    transfer.Transfer(m_Sendrate, "m_Sendrate");
    transfer.Transfer(m_AssetToPrefab, "m_AssetToPrefab");
}

IMPLEMENT_OBJECT_SERIALIZE(NetworkManager)

void NetworkManager::AwakeFromLoad(AwakeFromLoadMode mode)
{
    Super::AwakeFromLoad(mode);
    RebuildPrefabMap();
}

// ---- Logging ----------------------------------------------------------------------------------------------

void NetworkManager::LogError(int line, const char* format, ...)
{
    // Lines caused by a remote packet draw on the sender's budget, so a flood of bad packets
    // cannot fill the log. LogInfo and LogFull are gated by the debug level instead.
    if (!AllowsRemoteErrorLine())
        return;
    va_list args;
    va_start(args, format);
    LogAt(kLogModeError, line, format, args);
    va_end(args);
}

void NetworkManager::LogInfo(int line, const char* format, ...)
{
    if (m_DebugLevel < 1)
        return;
    va_list args;
    va_start(args, format);
    LogAt(kLogInfo, line, format, args);
    va_end(args);
}

void NetworkManager::LogFull(int line, const char* format, ...)
{
    if (m_DebugLevel < 2)
        return;
    va_list args;
    va_start(args, format);
    LogAt(kLogInfo, line, format, args);
    va_end(args);
}

bool NetworkManager::AllowsRemoteErrorLine()
{
    // The order matters: Spend charges the budget, so it must not run for errors of our own, which
    // are written without limit.
    return !m_HandlingRemotePacket || m_RemoteLines->Spend(ToKitAddress(m_RemoteSender), s_Clock());
}

void NetworkManager::ReportHeldBackLines(double now)
{
    // Runs from NetworkUpdate after the packets have been handled. No sender is being charged at
    // that point, so the summary of held back lines is not itself held back.
    for (const netkit::RemoteBudget::HeldBack& heldBack : m_RemoteLines->TakeClosed(now))
        LogError(__LINE__, "%s",
                 netkit::HeldBackLine(heldBack, m_RemoteLines->GetWindowSeconds(), "the network manager").c_str());
}

void NetworkManager::DropMalformed(const netkit::Packet& packet, const char* what)
{
    // The content is escaped because it comes from the network. The caller still has to return
    // afterwards: this method logs and reports, but does not stop the handling.
    LogError(__LINE__, "Dropped %s from %s (%zu bytes: %s).", what, packet.sender.ToString().c_str(),
             packet.data.size(), netkit::EscapeRemoteText(packet.data.data(), packet.data.size()).c_str());
    // Reported even if the log line was held back, so the peer's view of a sender does not depend
    // on the log budget.
    if (m_Peer)
        m_Peer->ReportMalformed(packet.sender);
}

// ---- Entry points ---------------------------------------------------------------------------------------

bool NetworkManager::StartServer(int maxConnections, const std::string& bindHost, uint16_t port)
{
    if (!m_Peer || m_Peer->IsActive())
    {
        LogError(__LINE__, "Cannot start a server: the network peer is missing or already running.");
        return false;
    }
    // The start is tried before any state is touched, so a failure leaves the manager as it was.
    if (!m_Peer->Startup(maxConnections, bindHost, port))
    {
        LogError(__LINE__, "Failed to start a server on %s port %u.", bindHost.c_str(), unsigned(port));
        return false;
    }
    // Has to come before the assignments below, since it sets the role to disconnected, the player
    // ID to -1 and the send mask to 0. The server then takes ID 0, and the clients count up from
    // 1.
    ResetState();
    m_PeerType = kServer;
    m_PlayerID = 0;
    m_SendGroupMask = 0xFFFFFFFFu;
    m_Allocator.Initialize(ViewIDAllocator::kDefaultBatchSize, uint32_t(m_MinimumViewIDs), 0, 0);
    LogInfo(__LINE__, "Server started on %s", GetOwnAddress().ToString().c_str());
    return true;
}

int NetworkManager::Connect(const std::string& host, uint16_t port, const std::string& password)
{
    // A result of 0 says only that a request went out; success or failure arrives later as a
    // packet. -2 stands for trouble with the proxy and -3 for any other local failure.
    if (!m_Peer)
        return -3;
    SetUseNat(false);
    NetworkAddress server;
    if (!netkit::ResolveHost(host, server.host))
    {
        LogError(__LINE__, "Cannot resolve the server address %s.", host.c_str());
        return -3;
    }
    server.port = port;
    if (m_UseProxy && !ResolveProxyAddress())
        return -2;
    // A client of a loopback server (or proxy) binds loopback only; any
    // other is reached from every interface.
    const NetworkAddress first = m_UseProxy ? m_ProxyAddress : server;
    const std::string bindHost = first.host == 0x7F000001u ? "127.0.0.1" : std::string();
    // A peer that is already active is used as it is, as after ConnectInternally, which starts it
    // to send its pings.
    if (!m_Peer->IsActive() && !m_Peer->Startup(0, bindHost, 0))
        return -3;
    m_ConnectPassword = password;
    if (m_UseProxy)
    {
        if (!ConnectPeerTo(m_ProxyAddress, m_ProxyPassword))
        {
            LogError(__LINE__, "Failed to connect to proxy server at %s\n", m_ProxyAddress.ToString().c_str());
            return -2;
        }
        LogInfo(__LINE__, "Sent connect request to proxy at %s\n", m_ProxyAddress.ToString().c_str());
        // With a proxy the game server's address is known now but never dialled, so it is stored
        // at once; DispatchPacket puts it on relayed packets. The acceptance will come from the
        // proxy, hence the next line.
        m_ServerAddress = server;
        m_ConnectingTo = m_ProxyAddress;
    }
    else
    {
        if (!m_Peer->Connect(host, port, password))
        {
            LogError(__LINE__, "Failed to connect. This is caused by an incorrect parameters, internal error or too "
                               "many existing connections.");
            return -3;
        }
        // m_ServerAddress stays unset on a direct connection until OnConnectionAccepted sees the
        // acceptance come from this address.
        m_ConnectingTo = server;
    }
    LogInfo(__LINE__, "Running as client. No player ID set yet.");
    return 0;
}

bool NetworkManager::ConnectInternally(const std::vector<std::string>& addresses, uint16_t port,
                                       const std::string& password)
{
    // Targets on this machine only are pinged from loopback.
    const bool loopback = std::all_of(addresses.begin(), addresses.end(),
                                      [](const std::string& address) { return address == "127.0.0.1"; });
    // An empty list counts as loopback, since all_of is true for an empty range, but then no ping
    // is sent and the method returns false below.
    if (!m_Peer || (!m_Peer->IsActive() && !m_Peer->Startup(0, loopback ? "127.0.0.1" : "", 0)))
        return false;
    bool sent = false;
    // The ping stands left of the || so that it runs for each address. With sent first, the loop
    // would stop pinging after the first success.
    for (const std::string& address : addresses)
        sent = m_Peer->Ping(address, port) || sent;
    if (!sent)
        return false;
    m_ConnectPassword = password;
    // The first pong ends the wait, in OnPong. Without one, NetworkUpdate gives up after 5 seconds
    // and raises the failure event.
    m_InternalConnectPending = true;
    m_InternalConnectStarted = s_Clock();
    return true;
}

bool NetworkManager::StartConnectionTest(const std::string& host, uint16_t port, bool natTypeTest)
{
    NetworkAddress testServer;
    if (!netkit::ResolveHost(host, testServer.host))
    {
        LogError(__LINE__, "Cannot resolve the connection tester's address %s.", host.c_str());
        return false;
    }
    testServer.port = port;
    const ConnectionTester::Phase phase =
        natTypeTest ? ConnectionTester::kNatTypeTest : ConnectionTester::kPublicAddressTest;
    // The test runs on a peer of its own, so it does not disturb a running session. A test still
    // under way is destroyed and replaced.
    m_ConnectionTester.reset(new ConnectionTester(s_PeerFactory(), testServer, phase, s_Clock));
    m_ConnectionTestStatus = m_ConnectionTester->GetStatus();
    return m_ConnectionTestStatus != ConnectionTester::kStatusError;
}

void NetworkManager::OnPong(const netkit::Packet& packet)
{
    LogInfo(__LINE__, "Received pong from %s", packet.sender.ToString().c_str());
    if (!m_InternalConnectPending)
        return;
    // Cleared before connecting, so when several of the pinged addresses answer, the fastest wins
    // and later pongs are just logged.
    m_InternalConnectPending = false;
    std::string host = packet.sender.ToString();
    // Cuts the port from host:port. The port for the connection is the one the pong came from.
    host = host.substr(0, host.rfind(':'));
    Connect(host, packet.sender.port, m_ConnectPassword);
}

void NetworkManager::SetIncomingPassword(const std::string& password)
{
    if (m_Peer)
        m_Peer->SetIncomingPassword(password);
}

void NetworkManager::SetMaxConnectionsPerAddress(int count)
{
    // At least 1, since 0 or less would leave no room for a single connection from an address.
    m_MaxConnectionsPerAddress = count < 1 ? 1 : count;
    ApplyLinkLimits();
}

void NetworkManager::SetHandshakeTimeout(double seconds)
{
    // Infinity, values that are not a number, zero and negatives fall back to the default, so the
    // conversion in ApplyLinkLimits gets a finite, positive number.
    m_HandshakeTimeout = std::isfinite(seconds) && seconds > 0.0 ? seconds : kDefaultHandshakeTimeout;
    ApplyLinkLimits();
}

void NetworkManager::SetLinkBudgets(const netkit::LinkLimits& budgets)
{
    // The fields are copied one by one because the rest of LinkLimits is not taken from the
    // caller: ApplyLinkLimits fills in the links per address and the time-outs from their own
    // settings.
    m_LinkBudgets.sentBytesPerLink = budgets.sentBytesPerLink;
    m_LinkBudgets.sentBytesAllLinks = budgets.sentBytesAllLinks;
    m_LinkBudgets.sentWindowMs = budgets.sentWindowMs;
    m_LinkBudgets.heldBytesPerLink = budgets.heldBytesPerLink;
    m_LinkBudgets.heldBytesAllLinks = budgets.heldBytesAllLinks;
    ApplyLinkLimits();
}

void NetworkManager::ApplyLinkLimits()
{
    if (!m_Peer)
        return;
    // Builds the full set of limits from the three setters' members and hands it over as a whole,
    // so a change to one keeps the others.
    netkit::LinkLimits limits = m_LinkBudgets;
    limits.linksPerAddress = m_MaxConnectionsPerAddress;
    // The cap of an hour keeps the result within 32 bits: 3600 s is 3600000 ms. A double too large
    // for uint32_t would make the conversion undefined. 2.5 s becomes 2500.
    limits.handshakeTimeoutMs = uint32_t(std::min(m_HandshakeTimeout, 3600.0) * 1000.0);
    // A link that then does not ask to play (131) within as long goes too.
    limits.joinTimeoutMs = limits.handshakeTimeoutMs;
    m_Peer->SetLinkLimits(limits);
}

void NetworkManager::ChangeFacilitator(const NetworkAddress& address)
{
    if (!m_Peer)
        return;
    const netkit::SystemAddress previous = ToKitAddress(m_FacilitatorAddress);
    // Asked before the old link is closed, because afterwards the answer would no longer say
    // whether a new link is wanted.
    const bool wasConnected = !m_FacilitatorAddress.IsUnassigned() && m_Peer->IsConnected(previous);
    if (!m_FacilitatorAddress.IsUnassigned())
        m_Peer->CloseConnection(previous, true);
    // Remembered so that a server's OnDisconnected can ignore the end of the link closed here and
    // does not take it for a lost facilitator or player.
    m_PreviousFacilitatorAddress = m_FacilitatorAddress;
    m_FacilitatorAddress = address;
    if (m_Punchthrough)
        m_Punchthrough->SetFacilitator(ToKitAddress(address));
    // Without an earlier link only the address changes, and a connection is left to whoever needs
    // the facilitator next.
    if (wasConnected)
    {
        std::string host = address.ToString();
        host = host.substr(0, host.rfind(':'));
        if (!m_Peer->Connect(host, address.port, std::string()))
            LogError(__LINE__, "Internal problem connecting to new facilitator address");
    }
}

NetworkViewID NetworkManager::AllocateViewID()
{
    // The server hands itself batches as it needs them.
    if (m_PeerType == kServer && m_Allocator.GetFreeCount() == 0)
    {
        const uint32_t batch = m_Allocator.AllocateBatch(m_PlayerID);
        // A refused batch is not fed in, so the allocation below fails and yields the zero ID. A
        // client gets no batch here; its first ones come with OnClientInit.
        if (batch != ViewIDAllocator::kNoBatch)
            m_Allocator.FeedBatch(batch);
    }
    const NetworkViewID viewID = m_Allocator.AllocateViewID();
    // A zero ID tells the caller that nothing was allocated. It must be checked before it is given
    // to a view.
    if (viewID.IsZero())
        LogError(__LINE__, "No view IDs are left to allocate.");
    return viewID;
}

NetworkAddress NetworkManager::GetOwnAddress() const
{
    // Without a peer the default address comes back, so callers need no check of their own.
    return m_Peer ? FromKitAddress(m_Peer->GetOwnAddress()) : NetworkAddress();
}

uint64_t NetworkManager::GetKitTime() const
{
    return m_Peer ? m_Peer->GetTime() : 0;
}

// ---- Queries --------------------------------------------------------------------------------------------

int NetworkManager::FindPlayerID(const NetworkAddress& address) const
{
    for (const PlayerRecord& player : m_Players)
        if (player.address == address)
            return player.playerID;
    // -1 marks an address that is not a player. The server itself has ID 0, so 0 cannot be used
    // for that.
    return -1;
}

PlayerRecord* NetworkManager::FindPlayer(int playerID)
{
    // The pointer leads into m_Players and holds only until a player is added or removed, which a
    // script event may cause.
    for (PlayerRecord& player : m_Players)
        if (player.playerID == playerID)
            return &player;
    return nullptr;
}

PlayerRecord* NetworkManager::FindPlayer(const NetworkAddress& address)
{
    for (PlayerRecord& player : m_Players)
        if (player.address == address)
            return &player;
    return nullptr;
}

bool NetworkManager::IsReceiveGroupEnabled(const NetworkAddress& address, int group) const
{
    // An address that is not a player has no groups enabled. The & 31 keeps the shift within the
    // 32 bit mask, so group 35 would test bit 3.
    for (const PlayerRecord& player : m_Players)
        if (player.address == address)
            return (player.receiveGroupMask & (1u << (group & 31))) != 0;
    return false;
}

bool NetworkManager::IsSendGroupEnabled(const NetworkAddress& address, int group) const
{
    for (const PlayerRecord& player : m_Players)
        if (player.address == address)
            return (player.sendGroupMask & (1u << (group & 31))) != 0;
    return false;
}

NetworkView* NetworkManager::FindView(const NetworkViewID& viewID)
{
    // Searches the sending and the non-sending list and not m_AllViews, so a view that is in
    // neither is not found.
    for (List<NetworkView>* list : {&m_SendingViews, &m_NonSendingViews})
        for (ListNode<NetworkView>& node : *list)
            if (node->GetViewID() == viewID)
                return node.GetData();
    return nullptr;
}

uint32_t NetworkManager::GetLargestSceneID() const
{
    uint32_t largest = 0;
    // The cast is there to walk the list from a const method; nothing in it is changed. Without
    // scene views the result is 0.
    for (ListNode<NetworkView>& node : const_cast<List<NetworkView>&>(m_AllViews))
        if (node->GetViewID().IsScene() && node->GetViewID().id > largest)
            largest = node->GetViewID().id;
    return largest;
}

bool NetworkManager::Send(const netkit::BitStream& stream, bool reliable, const NetworkAddress& address, bool broadcast)
{
    return SendBytes(stream.GetData(), stream.GetNumberOfBytesUsed(), reliable, address, broadcast);
}

// ---- The frame ------------------------------------------------------------------------------------------

void NetworkManager::NetworkUpdate()
{
    // Placed before the peer check, so pings run even without a network peer.
    StartQueuedPing();
    if (!m_Peer)
        return;
    // Tested again for each packet, since handling one may stop the queue. The packets left over
    // stay with the peer until it runs again.
    while (m_MessageQueueRunning)
    {
        std::unique_ptr<netkit::Packet> packet = m_Peer->Receive();
        if (!packet)
            break;
        ProcessPacket(*packet);
    }
    const double now = s_Clock();
    ReportHeldBackLines(now);
    if (m_InternalConnectPending && now - m_InternalConnectStarted > 5.0)
    {
        m_InternalConnectPending = false;
        LogError(__LINE__, "Unable to connect internally to NAT target(s), no response.");
        SendToEveryone(kOnFailedToConnect, -5);
    }
    // The tester has its own peer, so it is updated before the check that ends the frame for an
    // inactive session peer.
    if (m_ConnectionTester)
        m_ConnectionTestStatus = m_ConnectionTester->Update(*this);
    if (!m_Peer->IsActive())
        return;
    // Rate 0 or less sends nothing, and testing it first avoids the division by zero. At rate 20
    // the interval is 0.05 s: after a send at 10.00 the next one is due once the clock has passed
    // 10.05.
    if (m_Sendrate > 0.0f && 1.0 / m_Sendrate + m_LastSendTime < now && !m_Players.empty())
    {
        SendStates(now);
        m_LastSendTime = now;
    }
}

void NetworkManager::SendStates(double)
{
    // A script's OnSerializeNetworkView may destroy views: walk a snapshot
    // of references and skip the ones gone since.
    std::vector<PPtr<NetworkView>> views;
    for (ListNode<NetworkView>& node : m_SendingViews)
        views.push_back(PPtr<NetworkView>(node.GetData()));
    const NetworkAddress own = GetOwnAddress();
    for (const PPtr<NetworkView>& reference : views)
    {
        NetworkView* view = reference;
        // The reference gives null for a destroyed view. One that still exists but was taken out
        // of the manager during this loop is caught by the second test.
        if (view == nullptr || !view->IsAddedToManager())
            continue;
        if ((m_SendGroupMask & (1u << view->GetGroup())) == 0)
            continue;
        // A server passes on the state of a view to the players except its owner, who produced it.
        // A client sends just the views it owns, and only to the server.
        if (m_PeerType == kServer)
            view->SendToAllButOwner();
        else if (m_PeerType == kClient && view->GetOwnerAddress() == own)
            view->SendState(m_ServerAddress, false);
    }
}

void NetworkManager::ProcessPacket(const netkit::Packet& packet)
{
    // The lines this packet causes count against its sender.
    const bool wasHandling = m_HandlingRemotePacket;
    // Saved and restored because the method can be entered again: DispatchPacket calls it with a
    // relabelled copy of a packet that came through the proxy.
    const NetworkAddress previousSender = m_RemoteSender;
    m_HandlingRemotePacket = true;
    m_RemoteSender = FromKitAddress(packet.sender);
    DispatchPacket(packet);
    m_HandlingRemotePacket = wasHandling;
    m_RemoteSender = previousSender;
}

void NetworkManager::DispatchPacket(const netkit::Packet& packet)
{
    if (packet.data.empty())
        return;
    // The master server speaks to the registration over this peer.
    MasterServerInterface* master = GetMasterServerInterfacePtr();
    if (master != nullptr && master->IsMasterServer(FromKitAddress(packet.sender)))
    {
        // Handled before anything else, so the master server's packets never reach the game
        // handlers, whose message numbers they might share.
        master->ProcessPacket(packet);
        return;
    }
    int number = packet.data[0];
    // A timestamped packet has the marker byte, 8 bytes of time and then the real number at index
    // 9, so it needs 10 bytes. A shorter one keeps the marker as its number and ends in the
    // default case.
    if (number == netkit::kTimestamp && packet.data.size() > 9)
        number = packet.data[9];
    // A client using the proxy hears its server only through it.
    if (IsClientThroughProxy() && FromKitAddress(packet.sender) == m_ProxyAddress && m_ServerAddress != m_ProxyAddress &&
        (number >= netkit::kFirstEngineMessage || number == netkit::kRpc))
    {
        // The copy carries the server's address, so the handlers' sender checks work the same with
        // and without a proxy. Connection messages are left alone, as they concern the link to the
        // proxy. The test that the two addresses differ keeps this from calling itself forever.
        netkit::Packet fromServer = packet;
        fromServer.sender = ToKitAddress(m_ServerAddress);
        ProcessPacket(fromServer);
        return;
    }
    switch (number)
    {
    case netkit::kInternalPing: break;
    case netkit::kPong: OnPong(packet); break;
    case netkit::kConnectionAccepted: OnConnectionAccepted(packet); break;
    case netkit::kNewIncomingConnection: OnNewIncomingConnection(packet); break;
    case netkit::kDisconnectionNotification:
    case netkit::kConnectionLost: OnDisconnected(packet, number); break;
    case netkit::kConnectionAttemptFailed:
    case netkit::kAlreadyConnected:
    case netkit::kNoFreeIncomingConnections:
    case netkit::kRsaPublicKeyMismatch:
    case netkit::kConnectionBanned:
    case netkit::kInvalidPassword: OnFailure(packet, number); break;
    case netkit::kModifiedPacket: LogError(__LINE__, "A packet has been tampered with in transit."); break;
    case netkit::kNatTargetNotConnected:
    case netkit::kNatTargetConnectionLost:
    case netkit::kPunchthroughFailed:
    case netkit::kPunchthroughSucceeded: OnPunchthroughResult(packet, number); break;
    case kStateUpdate:
    case kInitialState: StateUpdateReceived(packet); break;
    case kClientInit: OnClientInit(packet); break;
    case kRequestClientInit: OnNewClient(packet); break;
    case netkit::kRpc: OnRemoteCall(packet); break;
    case kRemoveBufferedCalls: OnRemoveBufferedCalls(packet); break;
    case kProxyServerInit: OnProxyServerInit(packet); break;
    case kProxyRelayed: OnProxyRelayed(packet); break;
    default:
        LogError(__LINE__, "Unhandled message %d from %s", number, packet.sender.ToString().c_str());
        if (m_Peer)
            m_Peer->ReportMalformed(packet.sender);
        break;
    }
}

void NetworkManager::OnConnectionAccepted(const netkit::Packet& packet)
{
    const NetworkAddress sender = FromKitAddress(packet.sender);
    // The special links are sorted out first: the facilitator, then the proxy of a server. What
    // remains must be the server this client asked for.
    if (!m_FacilitatorAddress.IsUnassigned() && sender == m_FacilitatorAddress)
    {
        OnFacilitatorAccepted(packet);
        return;
    }
    if (m_PeerType == kServer && sender == m_ProxyAddress)
    {
        SendProxyServerInit();
        return;
    }
    if (sender != m_ConnectingTo)
        return; // only the server we asked for
    if (IsClientThroughProxy())
    {
        // m_ServerAddress is not set here, because Connect already stored the game server's
        // address and the sender is merely the proxy.
        SendProxyClientInit();
        LogInfo(__LINE__, "Connected to %s\n", sender.ToString().c_str());
        m_AwaitingClientInit = true;
        return;
    }
    // One byte of message number and the protocol version as a big-endian int, read back in this
    // form by the server's OnNewClient.
    netkit::BitStream stream;
    stream.WriteBits(kRequestClientInit, 8);
    WriteIntBE(stream, kProtocolVersion);
    if (!Send(stream, true, sender, false))
        LogError(__LINE__, "Failed to send client init to server.");
    LogInfo(__LINE__, "Connected to %s\n", sender.ToString().c_str());
    // Together with the flag below this is what OnClientInit checks, so an initialisation from
    // another system, or one not asked for, is dropped.
    m_ServerAddress = sender;
    m_AwaitingClientInit = true;
}

void NetworkManager::OnNewIncomingConnection(const netkit::Packet& packet)
{
    if (m_ConnectionTester && FromKitAddress(packet.sender) == m_ConnectionTester->GetTestServer())
    {
        // The test server reached us from outside.
        m_ConnectionTester->ReportPublicAddressSuccess();
        m_ConnectionTestStatus = ConnectionTester::kStatusPublicAddressReachable;
        return;
    }
    if (m_PeerType == kServer)
    {
        // A connection alone does not make a player. The record is created in OnNewClient when the
        // other side asks to play.
        LogInfo(__LINE__, "New connection established (%s)", packet.sender.ToString().c_str());
        return;
    }
    // A client or an idle system takes no incoming links, so this one is closed at once with a
    // notification.
    m_Peer->CloseConnection(packet.sender, true);
    LogError(__LINE__, "New incoming connection but not a server.");
}

void NetworkManager::OnFailure(const netkit::Packet& packet, int number)
{
    const std::string sender = packet.sender.ToString();
    switch (number)
    {
    case netkit::kConnectionAttemptFailed:
        LogError(__LINE__, "The connection request to %s failed. Are you sure the server can be connected to?",
                 sender.c_str());
        break;
    case netkit::kAlreadyConnected:
        LogError(__LINE__,
                 "Failed to connect to %s because this system is already connected. This can occur when the network "
                 "connection is disconnected too quickly for the remote system to receive the disconnect "
                 "notification, for example when using Network.Disconnect(0).",
                 sender.c_str());
        break;
    case netkit::kNoFreeIncomingConnections:
        LogError(__LINE__, "The system we attempted to connect to is not accepting new connections.");
        break;
    case netkit::kRsaPublicKeyMismatch:
        LogError(__LINE__, "We preset an RSA public key which does not match what the system we connected to is using.");
        break;
    case netkit::kConnectionBanned: LogError(__LINE__, "We are banned from the system we attempted to connect to."); break;
    case netkit::kInvalidPassword:
        LogError(__LINE__, "The remote system is using a password and has refused our connection because we did not "
                           "set the correct password.");
        break;
    }
    // Failures also arrive for links other than the game server's. Only one from the address being
    // dialled ends the join in progress, while the event below goes out in either case.
    if (FromKitAddress(packet.sender) == m_ConnectingTo)
    {
        m_ConnectingTo = NetworkAddress();
        m_AwaitingClientInit = false;
    }
    SendToEveryone(kOnFailedToConnect, number);
}

void NetworkManager::OnDisconnected(const netkit::Packet& packet, int number)
{
    const NetworkAddress sender = FromKitAddress(packet.sender);
    // ChangeFacilitator closed this link itself, so its end needs no reaction.
    if (m_PeerType == kServer && !m_PreviousFacilitatorAddress.IsUnassigned() && sender == m_PreviousFacilitatorAddress)
        return;
    if (m_ConnectionTester && sender == m_ConnectionTester->GetTestServer())
        return;
    if (m_PeerType == kServer && !m_FacilitatorAddress.IsUnassigned() && sender == m_FacilitatorAddress)
    {
        // A server wants to stay reachable through the facilitator and dials it again. No player
        // is involved, so the handling stops here.
        if (ConnectPeerTo(m_FacilitatorAddress, std::string()))
            LogInfo(__LINE__, "Connection lost to NAT facilitator, reconnecting.\n");
        else
            LogError(__LINE__, "Failed to reconnect to NAT facilitator at %s\n", sender.ToString().c_str());
        return;
    }
    if (!m_ProxyAddress.IsUnassigned() && sender == m_ProxyAddress)
    {
        LogFull(__LINE__, "Lost connection to proxy server at %s", sender.ToString().c_str());
        // A client behind the proxy loses its game server together with the proxy. For a server
        // the loss is just logged.
        if (IsClientThroughProxy())
            LostServer(number);
        return;
    }
    if (m_PeerType == kServer)
    {
        // Done before the player check, so a link whose join failed is forgotten too. Otherwise a
        // new connection from the same address would be refused as a second request.
        m_InitRequested.erase(std::remove(m_InitRequested.begin(), m_InitRequested.end(), sender), m_InitRequested.end());
        if (FindPlayerID(sender) == -1)
            return; // a link that never asked to play
        LogInfo(__LINE__, "A client has disconnected from this server. Player ID %d, IP %s", FindPlayerID(sender),
                sender.ToString().c_str());
        RemovePlayer(sender);
    }
    else if (sender == m_ServerAddress || sender == m_ConnectingTo)
    {
        // Either address counts, because a direct client that has not been accepted yet knows its
        // server only as m_ConnectingTo.
        LogInfo(__LINE__, "The server has disconnected from the client. Most likely the server has shut down.");
        LostServer(number);
    }
}

void NetworkManager::RemovePlayer(const NetworkAddress& address)
{
    for (size_t i = 0; i < m_Players.size(); ++i)
    {
        if (m_Players[i].address != address)
            continue;
        // The record stays in the table during the event, so listeners can still look the player
        // up; the flag marks it as leaving.
        m_Players[i].disconnecting = true;
        const int playerID = m_Players[i].playerID;
        SendToEveryone(kOnPlayerDisconnected, playerID);
        // The delivery may have changed the table: look the record up again.
        for (size_t j = 0; j < m_Players.size(); ++j)
        {
            if (m_Players[j].playerID != playerID)
                continue;
            const int initIndex = m_Players[j].initIndex;
            // Frees the slot for AllocateInitIndex. The range test is needed because the event may
            // have reset the session, which empties this table.
            if (initIndex >= 0 && size_t(initIndex) < m_UsedInitIndices.size())
                m_UsedInitIndices[initIndex] = false;
            m_Players.erase(m_Players.begin() + j);
            break;
        }
        // The calls a player who left buffered are not played to later
        // players, nor do they take the room of those who stay.
        RemoveRPCs(playerID, NetworkViewID(), 0xFFFFFFFFu);
        // Runs when the player is out of the table and the buffered calls are gone.
        ReclaimViewIDBatches();
        // The table has changed under the outer loop, so it must not go on.
        return;
    }
    LogError(__LINE__, "A client which was not in the connected player list disconnected. ???");
}

void NetworkManager::LostServer(int number)
{
    // Read before the role is reset. It tells a lost session from a join that never finished, as
    // the role becomes kClient only in OnClientInit.
    const bool wasConnected = m_PeerType == kClient;
    m_PeerType = kDisconnected;
    m_Players.clear();
    m_AwaitingClientInit = false;
    m_ConnectingTo = NetworkAddress();
    if (wasConnected)
        SendToEveryone(kOnDisconnectedFromServer, number);
    else
        SendToEveryone(kOnFailedToConnect, int(netkit::kConnectionAttemptFailed));
}

int NetworkManager::AllocateInitIndex()
{
    // The index selects a player's slot in the per-view state. The lowest free one is used again:
    // with 0 and 2 taken the result is 1, with 0 to 2 taken it is 3.
    for (size_t i = 0; i < m_UsedInitIndices.size(); ++i)
    {
        if (m_UsedInitIndices[i])
            continue;
        m_UsedInitIndices[i] = true;
        for (ListNode<NetworkView>& node : m_AllViews)
        {
            // A reused slot still holds what was noted for the player before. Without this reset
            // the newcomer would count as having the initial state and would not be sent it.
            node->SetInitialStateSent(int(i), false);
            node->SetScope(int(i), true);
        }
        return int(i);
    }
    // No slot is free, so the table grows. Nobody has used this index in the session, and just the
    // scope has to be switched on.
    m_UsedInitIndices.push_back(true);
    const int index = int(m_UsedInitIndices.size() - 1);
    for (ListNode<NetworkView>& node : m_AllViews)
        node->SetScope(index, true);
    return index;
}

void NetworkManager::OnNewClient(const netkit::Packet& packet, bool proxied)
{
    const NetworkAddress sender = FromKitAddress(packet.sender);
    if (m_PeerType != kServer)
    {
        DropMalformed(packet, "a client initialisation request, and this system is not a server,");
        return;
    }
    // The player table alone is not enough: an address whose join failed further down is not in
    // it, but has already had its one request.
    if (FindPlayerID(sender) != -1 ||
        std::find(m_InitRequested.begin(), m_InitRequested.end(), sender) != m_InitRequested.end())
    {
        DropMalformed(packet, "a second client initialisation request");
        return;
    }
    netkit::BitStream stream(packet.data.data(), packet.data.size());
    stream.IgnoreBytes(1);
    int32_t version = 0;
    if (!ReadIntBE(stream, version))
    {
        DropMalformed(packet, "a truncated client initialisation request");
        return;
    }
    // Noted before anything is allocated, so one link cannot use up player IDs or batches by
    // asking repeatedly. OnDisconnected removes the entry.
    m_InitRequested.push_back(sender);
    LogFull(__LINE__, "Network protocol version %d connected", version);

    PlayerRecord player;
    // IDs count up and are not reused within a session, so a late reference to a player who left
    // cannot mean someone else.
    player.playerID = ++m_LastPlayerID;
    player.initIndex = AllocateInitIndex();
    player.address = sender;
    player.peerIdText = packet.peerId;
    player.proxied = proxied;

    const int batchSize = int(m_Allocator.GetBatchSize());
    const int minimum = m_MinimumViewIDs < 1 ? 1 : m_MinimumViewIDs;
    // Rounds up to whole batches. With batches of 50, a minimum of 100 gives 99 / 50 + 1 = 2 and
    // 101 gives 3. The minimum is at least 1, so there is at least one batch.
    const int batchCount = (minimum - 1) / batchSize + 1;
    std::vector<uint32_t> batches;
    for (int i = 0; i < batchCount; ++i)
    {
        const uint32_t batch = m_Allocator.AllocateBatch(player.playerID);
        if (batch == ViewIDAllocator::kNoBatch)
        {
            LogError(__LINE__, "No view ID batches are left for player %d.", player.playerID);
            // The player is not in the table yet, so RemovePlayer will not free the index later;
            // it has to be given back here.
            m_UsedInitIndices[player.initIndex] = false;
            m_Peer->CloseConnection(packet.sender, true);
            return;
        }
        batches.push_back(batch);
    }
    m_Players.push_back(player);
    // A joined link is exempt from the join time-out set in ApplyLinkLimits. A proxied client has
    // no link of its own to this peer, so there is nothing to mark.
    if (!proxied)
        m_Peer->MarkJoined(packet.sender);

    // OnClientInit reads the fields in this order: version, server ID, the client's own ID, batch
    // size, batch count and then the batches. A change here needs the same change there.
    netkit::BitStream reply;
    reply.WriteBits(kClientInit, 8);
    WriteIntBE(reply, kProtocolVersion);
    WriteIntBE(reply, m_PlayerID);
    WriteIntBE(reply, player.playerID);
    WriteIntBE(reply, batchSize);
    WriteIntBE(reply, int32_t(batches.size()));
    for (uint32_t batch : batches)
        WriteIntBE(reply, int32_t(batch));
    LogFull(__LINE__, "Allocated %d batches of size %d for player %d", batchCount, batchSize, player.playerID);
    if (Send(reply, true, sender, false))
        LogInfo(__LINE__, "Sent initalization to player %d", player.playerID);
    else
        LogError(__LINE__, "Failed to send initialization message to new client");
    // Sent after the initialisation, since the client handles calls as coming from its server only
    // once that message has put the server in its player table. The event comes last, when the
    // join is complete.
    SendBufferedRPCs(player);
    SendToEveryone(kOnPlayerConnected, player.playerID);
}

void NetworkManager::OnClientInit(const netkit::Packet& packet)
{
    const NetworkAddress sender = FromKitAddress(packet.sender);
    // The flag is set in OnConnectionAccepted and cleared below, so a repeated initialisation
    // during a session cannot replace the player ID or the view IDs.
    if (!m_AwaitingClientInit || sender != m_ServerAddress)
    {
        DropMalformed(packet, "a client initialisation that was not awaited");
        return;
    }
    netkit::BitStream stream(packet.data.data(), packet.data.size());
    stream.IgnoreBytes(1);
    int32_t version = 0, serverID = 0, ownID = 0, batchSize = 0, batchCount = 0;
    if (!ReadIntBE(stream, version) || !ReadIntBE(stream, serverID) || !ReadIntBE(stream, ownID) ||
        !ReadIntBE(stream, batchSize) || !ReadIntBE(stream, batchCount))
    {
        DropMalformed(packet, "a truncated client initialisation");
        return;
    }
    // Checked before use because the values come from the network. The count limit bounds the loop
    // below, and an own ID of 0 is refused because that one belongs to the server.
    if (batchSize < 1 || uint32_t(batchSize) > NetworkViewID::kMaxAllocatedID || batchCount < 0 ||
        batchCount > kMaxBatchesPerPlayer || ownID < 1 || serverID < 0)
    {
        DropMalformed(packet, "a client initialisation with batch size, count or player out of range");
        return;
    }
    // The batches go into a local allocator that replaces the member only when the last one has
    // been accepted. A bad message thus changes nothing, and the client keeps waiting.
    ViewIDAllocator allocator;
    allocator.Initialize(uint32_t(batchSize), uint32_t(m_MinimumViewIDs), serverID, ownID);
    for (int32_t i = 0; i < batchCount; ++i)
    {
        int32_t batch = 0;
        if (!ReadIntBE(stream, batch) || batch < 0 || !allocator.FeedBatch(uint32_t(batch)))
        {
            DropMalformed(packet, "a client initialisation with a truncated or out-of-range batch");
            return;
        }
    }
    m_Allocator = allocator;
    m_PlayerID = ownID;
    m_AwaitingClientInit = false;
    PlayerRecord server;
    server.playerID = serverID;
    // A client has this one record, so it takes index 0 directly and does not go through
    // AllocateInitIndex.
    server.initIndex = 0;
    server.address = sender;
    server.peerIdText = packet.peerId;
    m_Players.push_back(server);
    // Set before the event, so listeners already find a connected client.
    m_PeerType = kClient;
    m_SendGroupMask = 0xFFFFFFFFu;
    SendToEveryone(kOnConnectedToServer);
    LogInfo(__LINE__, "Set player ID to %d\n", ownID);
}

void NetworkManager::StateUpdateReceived(const netkit::Packet& packet)
{
    const NetworkAddress sender = FromKitAddress(packet.sender);
    const int senderID = FindPlayerID(sender);
    if (senderID == -1)
    {
        DropMalformed(packet, "a state message from a system that is not a player");
        return;
    }
    netkit::BitStream stream(packet.data.data(), packet.data.size());
    uint32_t number = 0;
    stream.ReadBits(number, 8);
    // Stays -1 for a message without a time.
    double timestamp = -1.0;
    if (number == netkit::kTimestamp)
    {
        uint64_t time = 0;
        ReadTimeBE(stream, time);
        // Milliseconds become seconds: 12500 gives 12.5. The time and the number behind it are
        // present, because DispatchPacket looks past the marker only in packets of more than 9
        // bytes.
        timestamp = double(time) / 1000.0;
        stream.ReadBits(number, 8);
    }
    NetworkViewID viewID;
    if (!viewID.Read(stream))
    {
        DropMalformed(packet, "a state message without a view ID");
        return;
    }
    NetworkView* view = FindView(viewID);
    // The view may simply have been destroyed here while the update was on its way, so this is
    // logged but not reported against the sender.
    if (view == nullptr)
    {
        LogError(__LINE__, "Received state update for view id' %s' but the NetworkView doesn't exist",
                 viewID.ToString().c_str());
        return;
    }
    if (!IsReceiveGroupEnabled(sender, view->GetGroup()))
    {
        LogInfo(__LINE__, "Received state update for view '%s' and ignored it because the channel %d is disabled.\n",
                viewID.ToString().c_str(), view->GetGroup());
        return;
    }
    if (m_PeerType == kClient)
    {
        // On a client the zero address marks a view owned by someone else. Any other owner is this
        // client, whose own state must not be overwritten from outside.
        if (view->GetOwnerAddress() != NetworkAddress::Zero())
        {
            LogError(__LINE__, "State update for an object this players owns has been received. Packet was ignored.");
            return;
        }
        if (sender != m_ServerAddress)
        {
            LogError(__LINE__, "State update was received from someone else than the server. Packet was ignored. "
                               "Sender was %s",
                     sender.ToString().c_str());
            return;
        }
    }
    else if (view->GetOwnerAddress() != sender)
    {
        // The server takes a view's state only from its owner.
        LogError(__LINE__, "State update for view %s from %s, which does not own it. Packet was ignored.",
                 viewID.ToString().c_str(), sender.ToString().c_str());
        // A client that follows the protocol sends only views it owns, so unlike an unknown view
        // this is reported to the peer.
        m_Peer->ReportMalformed(packet.sender);
        return;
    }
    NetworkMessageInfo info;
    info.timestamp = timestamp;
    info.sender = senderID;
    info.viewID = viewID;
    // The stream now stands just behind the view ID, and the view reads its state from there. The
    // number tells an initial state from an update.
    view->ReceiveState(stream, info, int(number));
}

// ---- Events to scripts ----------------------------------------------------------------------------------

void NetworkManager::SendToEveryone(const MessageIdentifier& message, int argument)
{
    MessageData data(argument, kMessageDataInt);
    SendMessageToEveryActiveGameObject(message, data);
}

void NetworkManager::SendToEveryone(const MessageIdentifier& message)
{
    MessageData none;
    SendMessageToEveryActiveGameObject(message, none);
}

// ---- Disconnection --------------------------------------------------------------------------------------

void NetworkManager::Disconnect(uint32_t timeoutMs, bool reset)
{
    // The shutdown comes first, with the time-out in milliseconds, so the event finds the link
    // already closed.
    if (m_Peer)
        m_Peer->Shutdown(timeoutMs);
    // Has to run before ResetState, which clears the role tested here. A server gets this event as
    // well, but a system that never joined does not.
    if (m_PeerType == kServer || m_PeerType == kClient)
        SendToEveryone(kOnDisconnectedFromServer, int(netkit::kDisconnectionNotification));
    if (reset && m_Peer)
    {
        // Only a full reset drops the security and the password. Without it they stay in place for
        // the next server started on this peer.
        m_Peer->DisableSecurity();
        m_Peer->SetIncomingPassword(std::string());
    }
    ResetState();
}

void NetworkManager::ResetState()
{
    // Returns to the state before any session. Settings such as the send rate, the proxy and the
    // facilitator are left alone.
    m_Players.clear();
    m_InitRequested.clear();
    m_PeerType = kDisconnected;
    // A queue stopped during the last session would otherwise keep the next one from receiving
    // anything.
    m_MessageQueueRunning = true;
    m_SendGroupMask = 0;
    m_LevelPrefix = 0;
    m_ServerAddress = NetworkAddress();
    m_ConnectingTo = NetworkAddress();
    m_AwaitingClientInit = false;
    m_ConnectPassword.clear();
    m_InternalConnectPending = false;
    m_ProxyInitPending = false;
    m_PlayerID = -1;
    // Server and clients agree on this start: the first client of a session becomes player 1.
    m_LastPlayerID = 0;
    m_LastSendTime = -1.0;
    m_UsedInitIndices.clear();
    m_RPCBuffer.clear();
    m_OutstandingBatchRequests = 0;
    // Views outlive the session, and what they note per player belongs to indices that have just
    // been given up. The next session hands the same indices to other players.
    for (ListNode<NetworkView>& node : m_AllViews)
        node->ForgetPlayers();
}

void NetworkManager::NetworkOnApplicationQuit()
{
    // A cancelled quit leaves networking as it is.
    if (!IsQuitRequested())
        return;
    // Ends the session with 100 ms for the shutdown and drops the password too. The settings below
    // are put back as well because ResetState does not touch them.
    Disconnect(100, true);
    m_MinimumViewIDs = ViewIDAllocator::kDefaultMinimumFree;
    SetUseNat(false);
    m_FacilitatorAddress = m_PreviousFacilitatorAddress = NetworkAddress();
    m_ProxyAddress = NetworkAddress();
    m_UseProxy = false;
    m_ProxyPassword.clear();
    // Destroys the tester along with its own peer, and a status of -1 then stands for no test.
    m_ConnectionTester.reset();
    m_ConnectionTestStatus = -1;
    // May hold up the quit for about a second when a ping is still waiting for its echo.
    StopPingWorker();
}
