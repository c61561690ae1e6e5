#pragma once
// The network manager (manager context index 15): owns the networking kit
// peer, the table of connected players, the lists of network views and the
// view-ID allocator. Every frame it drains the peer's packets and
// dispatches them by message number; at the send rate it sends the state of
// the network views. Connection events reach scripts as engine messages.
//
// Every packet is a stranger's: a message is accepted only from the systems
// that may send it (state from listed players, client initialisation once
// from our own server while connecting, an initialisation request once per
// unlisted peer on a server), and a malformed one is dropped with one log
// line and counted against its sender by the kit. The error lines a remote
// system causes are bounded per sender and per address, across reconnects;
// what is held back is summed up in one line a minute. One address holds a
// few links at most, and a link must finish the kit's handshake, then ask
// to play, in time; links that have not asked never take every slot.
//
// Nothing in the player starts the peer; the native entry points below
// (StartServer, Connect) do, for tools and tests. Main thread only.

#include "Platform/NetKit/NetKit.h"
#include "Platform/NetKit/ProxyMessages.h"
#include "Platform/NetKit/RelayShare.h"
#include "Runtime/BaseClasses/GameManager.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/Network/NetworkViewID.h"
#include "Runtime/Network/ViewIDAllocator.h"
#include "Runtime/Utilities/LinkedList.h"

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace netkit
{
class BitStream;
class NatPunchthroughClient;
class Peer;
class RemoteBudget;
class RemoteCallTable;
struct Packet;
struct SystemAddress;
struct RemoteCall;
} // namespace netkit

struct MessageIdentifier;
struct Quaternionf;
struct Vector3f;
class ConnectionTester;
class NetworkView;
class PingSocket;
class PingTime;

// A system address as the engine keeps it: IPv4 host order and a port.
struct NetworkAddress
{
    uint32_t host = 0xFFFFFFFFu;
    uint16_t port = 0xFFFF;

    bool operator==(const NetworkAddress& o) const { return host == o.host && port == o.port; }
    bool operator!=(const NetworkAddress& o) const { return !(*this == o); }
    bool IsUnassigned() const { return host == 0xFFFFFFFFu && port == 0xFFFF; }
    std::string ToString() const;
    static NetworkAddress Zero()
    {
        NetworkAddress address;
        address.host = 0;
        address.port = 0;
        return address;
    }
};

netkit::SystemAddress ToKitAddress(const NetworkAddress& address);
NetworkAddress FromKitAddress(const netkit::SystemAddress& kit);

struct PlayerRecord
{
    int playerID = -1;
    int initIndex = 0;
    NetworkAddress address;
    uint32_t receiveGroupMask = 0xFFFFFFFFu;
    uint32_t sendGroupMask = 0xFFFFFFFFu;
    bool disconnecting = false;
    bool proxied = false;
    std::string peerIdText;
    // Its share of what the server relays (clock seconds).
    netkit::RelayShare relayShare;
};

// An asset GUID as the prefab map stores it.
struct NetworkPrefabGUID
{
    DECLARE_SERIALIZE(GUID)
    uint32_t data[4] = {0, 0, 0, 0};
    bool operator<(const NetworkPrefabGUID& o) const
    {
        for (int i = 0; i < 4; ++i)
            if (data[i] != o.data[i])
                return data[i] < o.data[i];
        return false;
    }
};

// A call the server keeps for players that join later.
struct RPCBufferEntry
{
    std::string name;
    NetworkViewID viewID;
    int senderID = -1;
    int group = 0;
    // The whole argument stream, header included.
    std::vector<uint8_t> arguments;
    size_t bitCount = 0;
};

class NetworkManager : public GlobalGameManager
{
    DECLARE_OBJECT_CLASS(NetworkManager, GlobalGameManager)
    DECLARE_OBJECT_SERIALIZE()

public:
    enum PeerType
    {
        kDisconnected = 0,
        kServer = 1,
        kClient = 2,
    };
    // Engine message numbers (first byte of a packet, or byte 9 behind a timestamp).
    enum
    {
        kStateUpdate = 127,
        kInitialState = 128,
        kClientInit = 129,
        kRemoveBufferedCalls = 130,
        kRequestClientInit = 131,
        // The proxy's messages (Platform/NetKit/ProxyMessages.h).
        kProxyClientInit = netkit::kProxyClientInit,
        kProxyClientState = netkit::kProxyClientState,
        kProxyRelay = netkit::kProxyRelay,
        kProxyRelayed = netkit::kProxyRelayed,
        kProxyServerInit = netkit::kProxyServerInit,
    };
    static const int kProtocolVersion = 1;
    // Remote call modes (the low two bits); kRPCBuffered asks the server to
    // keep the call for players that join later.
    enum
    {
        kRPCServer = 0,
        kRPCOthers = 1,
        kRPCAll = 2,
        kRPCTarget = 3,
        kRPCBuffered = 4,
    };
    // What one player, and everybody, may leave in the call buffer.
    static constexpr size_t kMaxBufferedCallsPerPlayer = 256;
    static constexpr size_t kMaxBufferedCalls = 4096;
    // In bytes of arguments: a player who joins late is sent the whole
    // buffer, which must fit what the kit holds for one link
    // (netkit::LinkLimits::sentBytesPerLink).
    static constexpr size_t kMaxBufferedBytesPerPlayer = 256 * 1024;
    static constexpr size_t kMaxBufferedBytes = 1024 * 1024;
    // What the server relays of its players' calls (a call's bytes, once
    // whatever its recipients): kRelayBytesPerSecond in all, shared among
    // the players that called in the last second, each with a burst of its
    // share of kRelayBurstBytes. However many players call, a player is
    // sent about that much of the others' calls, which an honest reader
    // keeps up with; a call past its sender's share is neither relayed nor
    // buffered (the server still runs it). What a link carries is bounded
    // by its round trip, not by its reader: ENet keeps at most 64 KB of a
    // link's reliable data in flight, so a link of a 250 ms round trip (or
    // a busy machine's loopback) carries 256 KB a second. More than that,
    // sent on, falls behind by the link's send budget and drops a reader
    // who reads every frame. A burst stays well within that budget.
    static constexpr double kRelayBytesPerSecond = 256.0 * 1024;
    static constexpr double kRelayBurstBytes = 1.5 * 1024 * 1024;
    // The most batches a player may hold, its initial ones included.
    static constexpr uint32_t kMaxHeldBatchesPerPlayer = 64;
    // The most views one network instantiation may name.
    static constexpr int32_t kMaxInstantiatedViews = 256;

    NetworkManager(BaseAllocator* allocator, ObjectCreationMode mode);

    // The peer every new manager gets (the ENet peer by default); tests
    // and the fuzzer install fakes. Null restores the default.
    typedef std::unique_ptr<netkit::Peer> (*PeerFactory)();
    static void SetPeerFactory(PeerFactory factory);
    // Seconds since start-up, for the send rate; null restores the real clock.
    typedef double (*Clock)();
    static void SetClock(Clock clock);
    // The clock's seconds now.
    static double ClockSeconds();
    // The ping worker's socket (ICMP by default); null restores it.
    typedef PingSocket* (*PingSocketFactory)();
    static void SetPingSocketFactory(PingSocketFactory factory);

    void AwakeFromLoad(AwakeFromLoadMode mode) override;
    // The prefab references are the manager's own business: the asset
    // collector does not follow them.
    bool ShouldSkipReferenceTracking() const override { return true; }
    void NetworkUpdate() override;
    void NetworkOnApplicationQuit() override;

    // ---- Entry points for tools and tests (no script starts a peer) ----
    // Binds host:port (127.0.0.1 port 0 in tests) and becomes the server,
    // player 0, accepting up to maxConnections incoming links.
    bool StartServer(int maxConnections, const std::string& bindHost, uint16_t port);
    // 0 sent, -3 direct connect failed; the outcome arrives as an event.
    int Connect(const std::string& host, uint16_t port, const std::string& password);
    void SetIncomingPassword(const std::string& password);
    // Links one address may hold on this system's peer (players behind one
    // NAT share an address; more are refused as "no free slots"), and how
    // long a link may take over the kit's handshake before it is dropped (a
    // connect then fails with 15), and then again to ask to play (131). For
    // links made after the call.
    static const int kDefaultMaxConnectionsPerAddress = 4;
    static constexpr double kDefaultHandshakeTimeout = 5.0;
    void SetMaxConnectionsPerAddress(int count);
    void SetHandshakeTimeout(double seconds);
    // What the peer holds for its links, per link and for all together
    // (the budget fields of netkit::LinkLimits, their defaults unless set):
    // data sent and not acknowledged (a link's on average over the window),
    // incoming packets not completed. For links made after the call.
    void SetLinkBudgets(const netkit::LinkLimits& budgets);
    // Pings a NAT target's internal addresses (binding the peer if needed);
    // the first pong connects to its sender with the password. Without one
    // within 5 s the attempt fails with -5. False when nothing was sent.
    bool ConnectInternally(const std::vector<std::string>& addresses, uint16_t port, const std::string& password);
    bool IsInternalConnectPending() const { return m_InternalConnectPending; }
    // Starts a connection test against the test server at host:port: the
    // NAT type (natTypeTest) or whether it can connect back to this peer.
    // The result is the test status, -1 while no test ran.
    bool StartConnectionTest(const std::string& host, uint16_t port, bool natTypeTest);
    int GetConnectionTestStatus() const { return m_ConnectionTestStatus; }
    void SetLevelPrefix(int prefix) { m_LevelPrefix = prefix; }
    int GetLevelPrefix() const { return m_LevelPrefix; }
    void SetMessageQueueRunning(bool running) { m_MessageQueueRunning = running; }
    // The next identifier of this system's batches (the zero ID when none is left).
    NetworkViewID AllocateViewID();
    // Queues an echo measurement; the queue holds its own reference. The
    // update starts the worker on the first queued record when none runs.
    void QueuePing(PingTime& ping);
    bool IsPingRunning() const;

    void Disconnect(uint32_t timeoutMs, bool reset);

    // ---- Sending remote calls (for tools, tests and script bindings) ----
    // Calls function on the scripts of the view's game object: mode as
    // above; target is the player of mode 3. Arguments are the script
    // method's parameters as the invocation reads them. False when nothing
    // could be sent or run.
    bool SendRPC(const NetworkViewID& viewID, const std::string& function, int mode, int target,
                 const netkit::BitStream& arguments);
    // Instantiates the listed prefab here and on every player (buffered for
    // later ones) with view IDs of this system's batches. Null on failure,
    // and when the copy's own scripts destroyed it at once here: the
    // others still make theirs.
    GameObject* NetworkInstantiate(GameObject& prefab, const Vector3f& position, const Quaternionf& rotation,
                                   int group);
    // Destroys the view's game object here and on every player; only the
    // view's owner or the server may.
    bool NetworkDestroy(const NetworkViewID& viewID);
    // A client asks its server for one more batch of view IDs.
    bool RequestViewIDBatch();
    // A client asks its server; a server removes from its buffer the calls
    // of the player (-1 any) for the view (zero any) in the groups of the mask.
    void RemoveRPCs(int playerID, const NetworkViewID& viewID, uint32_t groupMask);
    // The listed prefabs, by asset GUID.
    void SetAssetToPrefab(const NetworkPrefabGUID& guid, GameObject* prefab);
    bool FindPrefabGUID(const GameObject& prefab, NetworkPrefabGUID& outGUID) const;
    const std::vector<RPCBufferEntry>& GetRPCBuffer() const { return m_RPCBuffer; }
    int GetOutstandingBatchRequests() const { return m_OutstandingBatchRequests; }
    // Whether the call table has the function (script names are taken in first).
    bool IsRPCRegistered(const std::string& function);

    // ---- Routing ----
    void RouteRPC(const std::string& function, int mode, const NetworkViewID& viewID, int group, uint64_t timestamp,
                  const NetworkAddress& sender, const netkit::BitStream& arguments);
    // To every player but the excluded one whose send-group mask has the group.
    void RelayRPC(const std::string& function, const netkit::BitStream& arguments, const NetworkAddress& excluded,
                  bool withTimestamp, uint64_t timestamp, int group);
    void RelayRPCToTarget(const std::string& function, const netkit::BitStream& arguments, int targetPlayerID);
    // Whether the server may relay a call of bytes from sender now (its
    // share, kRelayBytesPerSecond); a refusal is logged. The server's own
    // calls always may.
    bool MayRelay(const std::string& function, const NetworkAddress& sender, size_t bytes);
    // False, with a line, when the buffer has no room for the player.
    bool AddToRPCBuffer(const std::string& function, const NetworkViewID& viewID, int senderID, int group,
                        const netkit::BitStream& arguments);
    void SendBufferedRPCs(const PlayerRecord& player);

    // ---- NAT punch-through and the facilitator ----
    static const uint16_t kFacilitatorPort = 50005;
    bool GetUseNat() const { return m_UseNat; }
    // Attaches (true) or detaches the kit's punch-through client.
    void SetUseNat(bool useNat);
    NetworkAddress GetFacilitatorAddress() const { return m_FacilitatorAddress; }
    // The facilitator, resolved from the default host ("localhost") when unset.
    bool ResolveFacilitatorAddress();
    // A client: NAT on, the target (the server's peer identifier) and the
    // password kept, and its peer connects to the facilitator; once there
    // it asks to be introduced, and a punch-through that succeeds connects
    // to the server. False when nothing was sent.
    bool ConnectThroughNat(uint64_t target, const std::string& password);
    // A server using NAT keeps a link to the facilitator.
    bool ConnectToFacilitator();
    // Closes the link to the current facilitator and moves to the address;
    // connects there when the peer still counts the previous one connected.
    void ChangeFacilitator(const NetworkAddress& address);

    // ---- The relay (proxy) server ----
    static const uint16_t kProxyPort = 10746;
    // The proxy a server relays through, or a client connects through
    // (resolved from host now).
    bool SetProxy(const std::string& host, uint16_t port, const std::string& password);
    // The proxy, resolved from the default host ("localhost") when unset.
    bool ResolveProxyAddress();
    void SetUseProxy(bool useProxy) { m_UseProxy = useProxy; }
    // A server connects its peer to the proxy; the proxy's acceptance asks
    // it for a relay port (136).
    bool ConnectToProxy();
    uint16_t GetRelayPort() const { return m_RelayPort; }
    NetworkAddress GetProxyAddress() const { return m_ProxyAddress; }

    // ---- Queries ----
    int GetPeerType() const { return m_PeerType; }
    int GetPlayerID() const { return m_PlayerID; }
    const std::vector<PlayerRecord>& GetPlayers() const { return m_Players; }
    NetworkAddress GetServerAddress() const { return m_ServerAddress; }
    // This system's bound address (unassigned while the peer is not active).
    NetworkAddress GetOwnAddress() const;
    int FindPlayerID(const NetworkAddress& address) const;
    PlayerRecord* FindPlayer(int playerID);
    PlayerRecord* FindPlayer(const NetworkAddress& address);
    bool IsReceiveGroupEnabled(const NetworkAddress& address, int group) const;
    bool IsSendGroupEnabled(const NetworkAddress& address, int group) const;
    NetworkView* FindView(const NetworkViewID& viewID);
    int GetDebugLevel() const { return m_DebugLevel; }
    void SetDebugLevelForTests(int level) { m_DebugLevel = level; }
    float GetSendRate() const { return m_Sendrate; }
    void SetSendRate(float rate) { m_Sendrate = rate; }
    int GetMinimumViewIDsPerPlayer() const { return m_MinimumViewIDs; }
    void SetMinimumViewIDsPerPlayer(int count) { m_MinimumViewIDs = count; }
    ViewIDAllocator& GetViewIDAllocator() { return m_Allocator; }
    bool IsViewIDMine(const NetworkViewID& viewID) const { return m_Allocator.FindOwner(viewID) == m_PlayerID; }
    int GetInitIndexCount() const { return int(m_UsedInitIndices.size()); }
    netkit::Peer& GetPeer() { return *m_Peer; }
    uint64_t GetKitTime() const;
    // The largest scene identifier among the views, for a new scene ID.
    uint32_t GetLargestSceneID() const;

    // ---- The views' side ----
    void AddToAllViews(ListNode<NetworkView>& node) { m_AllViews.push_back(node); }
    void AddToSendingViews(ListNode<NetworkView>& node) { m_SendingViews.push_back(node); }
    void AddToNonSendingViews(ListNode<NetworkView>& node) { m_NonSendingViews.push_back(node); }
    List<NetworkView>& GetSendingViews() { return m_SendingViews; }
    List<NetworkView>& GetAllViews() { return m_AllViews; }
    // Sends a built engine message; false when the kit did not queue it.
    bool Send(const netkit::BitStream& stream, bool reliable, const NetworkAddress& address, bool broadcast);

    // One packet as the update dispatches it (the fuzzer feeds these).
    void ProcessPacket(const netkit::Packet& packet);

    void LogError(int line, const char* format, ...) __attribute__((format(printf, 3, 4)));
    void LogInfo(int line, const char* format, ...) __attribute__((format(printf, 3, 4)));
    void LogFull(int line, const char* format, ...) __attribute__((format(printf, 3, 4)));
    // A malformed message: one escaped log line, and the sender is charged.
    void DropMalformed(const netkit::Packet& packet, const char* what);
    // Whether an error line may be written now: always, except while a
    // remote system's packet is handled and its line budget is spent (the
    // line is then counted for the summary).
    bool AllowsRemoteErrorLine();

protected:
    ~NetworkManager() override;

private:
    void ResetState();
    void ApplyLinkLimits();
    void DispatchPacket(const netkit::Packet& packet);
    void ReportHeldBackLines(double now);
    void SendStates(double now);
    void OnConnectionAccepted(const netkit::Packet& packet);
    void OnNewIncomingConnection(const netkit::Packet& packet);
    void OnDisconnected(const netkit::Packet& packet, int number);
    void OnFailure(const netkit::Packet& packet, int number);
    void OnPong(const netkit::Packet& packet);
    // NAT punch-through results (69, 71, 73, 74).
    void OnPunchthroughResult(const netkit::Packet& packet, int number);
    void OnFacilitatorAccepted(const netkit::Packet& packet);
    bool ConnectPeerTo(const NetworkAddress& address, const std::string& password);
    // The proxy's messages (NetworkProxy.cpp).
    bool IsFromJoinedProxy(const netkit::Packet& packet) const;
    void OnProxyServerInit(const netkit::Packet& packet);
    void OnProxyRelayed(const netkit::Packet& packet);
    void SendProxyServerInit();
    void SendProxyClientInit();
    bool ResolveProxy(const std::string& host, uint16_t port);
    bool IsClientThroughProxy() const;
    // Sends bytes to a system, through the proxy (134) to a proxied player.
    // Reliable is reliable ordered, else unreliable sequenced.
    bool SendBytes(const uint8_t* data, size_t size, bool reliable, const NetworkAddress& address, bool broadcast);
    void OnNewClient(const netkit::Packet& packet, bool proxied = false);
    void OnClientInit(const netkit::Packet& packet);
    void StateUpdateReceived(const netkit::Packet& packet);
    void RemovePlayer(const NetworkAddress& address);
    void LostServer(int number);
    int AllocateInitIndex();
    void SendToEveryone(const MessageIdentifier& message, int argument);
    void SendToEveryone(const MessageIdentifier& message);
    void StartQueuedPing();
    void StopPingWorker();

    // Remote calls (NetworkRPC.cpp).
    void RegisterBuiltinCalls();
    void TakeScriptRPCNames();
    void OnRemoteCall(const netkit::Packet& packet);
    void OnRemoveBufferedCalls(const netkit::Packet& packet);
    static void ScriptRPCHandler(const netkit::RemoteCall& call, void* context);
    static void InstantiateHandler(const netkit::RemoteCall& call, void* context);
    static void DestroyHandler(const netkit::RemoteCall& call, void* context);
    static void RequestBatchHandler(const netkit::RemoteCall& call, void* context);
    static void ReceiveBatchHandler(const netkit::RemoteCall& call, void* context);
    void ReceiveScriptCall(const netkit::RemoteCall& call);
    void ReceiveInstantiate(const netkit::RemoteCall& call);
    void ReceiveDestroy(const netkit::RemoteCall& call);
    void ReceiveBatchRequest(const netkit::RemoteCall& call);
    void ReceiveBatch(const netkit::RemoteCall& call);
    // The batches of players who left and that nothing uses go back to the pool.
    void ReclaimViewIDBatches();
    // Checks and performs an instantiation payload; false when refused. The
    // copy's root goes to outRoot: its own scripts may have destroyed it by
    // the return, which does not undo the instantiation for the others.
    bool InstantiateReceived(netkit::BitStream& payload, int senderID, uint64_t timestamp, PPtr<GameObject>& outRoot);
    void InvokeLocally(NetworkView& view, const std::string& function, netkit::BitStream& stream, int senderID,
                       uint64_t timestamp);
    bool SendCall(const std::string& function, const netkit::BitStream& arguments, const PlayerRecord& player,
                  bool withTimestamp, uint64_t timestamp);
    void RebuildPrefabMap();
    void RefuseCall(const netkit::RemoteCall& call, const char* why);

    // Stored.
    int m_DebugLevel = 0;
    float m_Sendrate = 15.0f;
    std::map<NetworkPrefabGUID, PPtr<GameObject>> m_AssetToPrefab;

    std::unique_ptr<netkit::Peer> m_Peer;
    int m_MaxConnectionsPerAddress = kDefaultMaxConnectionsPerAddress;
    double m_HandshakeTimeout = kDefaultHandshakeTimeout;
    netkit::LinkLimits m_LinkBudgets;
    // The error lines of remote systems, and the sender of the packet being handled.
    std::unique_ptr<netkit::RemoteBudget> m_RemoteLines;
    bool m_HandlingRemotePacket = false;
    NetworkAddress m_RemoteSender;
    bool m_MessageQueueRunning = true;
    int m_PeerType = kDisconnected;
    int m_PlayerID = -1;
    int m_LastPlayerID = 0;
    int m_MinimumViewIDs = ViewIDAllocator::kDefaultMinimumFree;
    int m_LevelPrefix = 0;
    double m_LastSendTime = -1.0;
    uint32_t m_SendGroupMask = 0;
    NetworkAddress m_ServerAddress;
    // While a client connects: the server it connects to, whose 129 it awaits.
    NetworkAddress m_ConnectingTo;
    bool m_AwaitingClientInit = false;
    std::string m_ConnectPassword;
    bool m_UseNat = false;
    uint64_t m_NatTarget = 0;
    std::unique_ptr<netkit::NatPunchthroughClient> m_Punchthrough;
    bool m_InternalConnectPending = false;
    bool m_UseProxy = false;
    NetworkAddress m_ProxyAddress;
    std::string m_ProxyPassword;
    uint16_t m_RelayPort = 0;
    bool m_ProxyInitPending = false;
    std::unique_ptr<ConnectionTester> m_ConnectionTester;
    int m_ConnectionTestStatus = -1;
    double m_InternalConnectStarted = 0.0;
    NetworkAddress m_FacilitatorAddress;
    NetworkAddress m_PreviousFacilitatorAddress;
    std::vector<PlayerRecord> m_Players;
    // Peers (by address) that already asked for initialisation.
    std::vector<NetworkAddress> m_InitRequested;
    std::vector<bool> m_UsedInitIndices;
    List<NetworkView> m_SendingViews;
    List<NetworkView> m_NonSendingViews;
    List<NetworkView> m_AllViews;
    ViewIDAllocator m_Allocator;
    std::unique_ptr<netkit::RemoteCallTable> m_Calls;
    size_t m_ScriptNamesTaken = 0;
    std::vector<RPCBufferEntry> m_RPCBuffer;
    int m_OutstandingBatchRequests = 0;
    // Prefab instance ID to asset GUID, rebuilt from m_AssetToPrefab.
    std::map<int, NetworkPrefabGUID> m_PrefabToAsset;
    struct PingWorker;
    std::unique_ptr<PingWorker> m_Ping;
};

NetworkManager& GetNetworkManager();
NetworkManager* GetNetworkManagerPtr();

// Whether an error line about what a remote system sent may be written now
// (the manager's AllowsRemoteErrorLine; always without a manager): the
// lines a received state or call causes in the views and the scripting
// host count against its sender's budget.
bool MayLogAboutRemotePacket();
