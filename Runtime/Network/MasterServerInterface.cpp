/*
 * Keeps a row about the running game server up to date on a master server and turns the replies to
 * queries into a host list. Both jobs are asynchronous: a call made without a connection starts
 * one, sets a pending flag and returns, and ProcessPacket repeats it from the stored strings once
 * the connection is accepted. NetworkUpdate resends a changed row at the update rate and drains
 * the query peer. Packets for the registration arrive through NetworkManager::DispatchPacket and
 * end in the same ProcessPacket. Registration and queries share the game type and the master
 * server's address, so a redirect moves both.
 */
#include "Runtime/Network/MasterServerInterface.h"

#include "Platform/NetKit/Database.h"
#include "Platform/NetKit/Handshake.h"
#include "Platform/NetKit/HostTable.h"
#include "Platform/NetKit/NetKit.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/BaseClasses/MessageIdentifier.h"
#include "Runtime/BaseClasses/ObjectSerialize.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Runtime/Network/NetworkStreams.h"
#include "Runtime/Network/NetworkUtility.h"
#include "Runtime/Utilities/LogAssert.h"

#include <chrono>
#include <cstdarg>

namespace
{

const char* const kMasterServerLogFile = "Runtime/Network/MasterServerInterface";
// Below this many seconds since the last registration a new one is ignored.
const double kRegistrationInterval = 2.0;
// An idle own peer shuts down this long after the last query request.
const double kIdleQueryPeerSeconds = 20.0;

std::unique_ptr<netkit::Peer> DefaultQueryPeer()
{
    return netkit::CreateEnetPeer();
}

double WallClock()
{
    using namespace std::chrono;
    return duration<double>(system_clock::now().time_since_epoch()).count();
}

std::vector<std::string> DeviceAddresses()
{
    InternalAddressBuffer buffer;
    const int count = GetInternalAddresses(buffer);
    std::vector<std::string> addresses;
    // strnlen stops at the slot size, so an entry that fills its slot without a terminator is not
    // read past its end.
    for (int i = 0; i < count; ++i)
        addresses.emplace_back(buffer[i], strnlen(buffer[i], kInternalAddressSize));
    return addresses;
}

// Shared by all interfaces. The peer factory is read in the constructor, so a new one affects
// interfaces created later; the clock and the address source are read at each use and change at
// once.
MasterServerInterface::PeerFactory s_QueryPeerFactory = &DefaultQueryPeer;
MasterServerInterface::Clock s_QueryClock = &WallClock;
MasterServerInterface::AddressSource s_AddressSource = &DeviceAddresses;

// Listeners tell outcomes apart by the number: enum values for kOnMasterServerEvent, and for a
// failed connection either a kit message number or a negative code from here (-5 registration
// connect, -2 query peer start, -3 query connect).
void SendEvent(const MessageIdentifier& message, int value)
{
    MessageData data(value, kMessageDataInt);
    SendMessageToEveryActiveGameObject(message, data);
}

// The level is the network manager's own. Without a manager it is 0, which silences LogInfo and
// LogFull but not LogError.
int DebugLevel()
{
    NetworkManager* manager = GetNetworkManagerPtr();
    return manager != nullptr ? manager->GetDebugLevel() : 0;
}

} // namespace

// Wraps the row so that the header can do with forward declarations of the netkit types. The
// unique_ptr to it needs the full type when destroyed, so the destructor has to stay in this file.
struct MasterServerInterface::Cells
{
    netkit::DatabaseRow row;
};

MasterServerInterface* GetMasterServerInterfacePtr()
{
    return static_cast<MasterServerInterface*>(GetManagerPtrFromContext(ManagerContext::kMasterServerInterface));
}

void MasterServerInterface::SetPeerFactory(PeerFactory factory)
{
    s_QueryPeerFactory = factory != nullptr ? factory : &DefaultQueryPeer;
}

void MasterServerInterface::SetClock(Clock clock)
{
    s_QueryClock = clock != nullptr ? clock : &WallClock;
}

void MasterServerInterface::SetAddressSource(AddressSource source)
{
    s_AddressSource = source != nullptr ? source : &DeviceAddresses;
}

MasterServerInterface::MasterServerInterface(BaseAllocator* allocator, ObjectCreationMode mode)
    : GlobalGameManager(allocator, mode), m_Peer(s_QueryPeerFactory()), m_QueryClient(new netkit::DatabaseClient),
      m_RegistrationClient(new netkit::DatabaseClient), m_Cells(new Cells)
{
    m_MasterServerAddress.port = kDefaultPort;
    // Idle time counts from construction, so a new query peer gets its full 20 seconds.
    // m_LastUpdateTime stays 0, which with seconds since the epoch lets the first registration
    // through the 2 second limit.
    m_LastQueryTime = s_QueryClock();
}

// The peers were given raw pointers to clients owned here. Members die in reverse order of
// declaration, so the query client would go before m_Peer; detaching first keeps the peer from
// calling a destroyed plugin.
MasterServerInterface::~MasterServerInterface()
{
    if (m_RegistrationPeer != nullptr)
    {
        // The network manager's peer may be gone already: detach only while it lives.
        if (NetworkManager* manager = GetNetworkManagerPtr())
            if (&manager->GetPeer() == m_RegistrationPeer)
                m_RegistrationPeer->DetachPlugin(m_RegistrationClient.get());
    }
    if (m_Peer)
        m_Peer->DetachPlugin(m_QueryClient.get());
}

// Nothing beyond the base class is serialized: addresses, rates and registration state start from
// their defaults after a load.
template <class TransferFunction>
void MasterServerInterface::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
}

IMPLEMENT_OBJECT_SERIALIZE(MasterServerInterface)

// ---- Logging ----------------------------------------------------------------------------------------------

void MasterServerInterface::LogError(int line, const char* format, ...)
{
    // Errors have no level check. LogInfo needs debug level 1 and LogFull level 2, and both write
    // with the same kLogInfo mode.
    va_list args;
    va_start(args, format);
    LogAssertMessageString(VFormat(format, args), 0, kMasterServerLogFile, line, kLogModeError);
    va_end(args);
}

void MasterServerInterface::LogInfo(int line, const char* format, ...)
{
    if (DebugLevel() < 1)
        return;
    va_list args;
    va_start(args, format);
    LogAssertMessageString(VFormat(format, args), 0, kMasterServerLogFile, line, kLogInfo);
    va_end(args);
}

void MasterServerInterface::LogFull(int line, const char* format, ...)
{
    if (DebugLevel() < 2)
        return;
    va_list args;
    va_start(args, format);
    LogAssertMessageString(VFormat(format, args), 0, kMasterServerLogFile, line, kLogInfo);
    va_end(args);
}

// ---- Addresses and connections -----------------------------------------------------------------------------

void MasterServerInterface::SetMasterServerAddress(const std::string& host, uint16_t port)
{
    m_MasterServerHost = host;
    // A fresh address drops the host resolved for the previous name, so ResolveAddress looks up
    // the new one when it is next needed.
    m_MasterServerAddress = NetworkAddress();
    m_MasterServerAddress.port = port;
}

bool MasterServerInterface::IsMasterServer(const NetworkAddress& address) const
{
    // 0xFFFFFFFF marks a host that is not resolved yet. Ruling it out first means that no sender
    // counts as the master server before a name has been resolved.
    return address.host != 0xFFFFFFFFu && address == m_MasterServerAddress;
}

bool MasterServerInterface::ResolveAddress()
{
    // A resolved host is kept until the address is set anew, reset or redirected. A failed lookup
    // stores nothing, so the next call tries again.
    if (m_MasterServerAddress.host != 0xFFFFFFFFu)
        return true;
    uint32_t host = 0;
    if (!netkit::ResolveHost(m_MasterServerHost, host))
    {
        LogError(__LINE__, "Cannot resolve master server address, you must be connected to the internet before using "
                           "it or set the address to something accessible to you.");
        return false;
    }
    m_MasterServerAddress.host = host;
    return true;
}

// True means the caller may send now. False means either that something failed or that a
// connection has just been requested; in both cases the caller has to return without sending.
bool MasterServerInterface::EnsureConnection()
{
    NetworkManager* manager = GetNetworkManagerPtr();
    if (manager == nullptr || !ResolveAddress())
        return false;
    netkit::Peer& peer = manager->GetPeer();
    const netkit::SystemAddress master = ToKitAddress(m_MasterServerAddress);
    if (peer.IsActive() && peer.IsConnected(master))
        return true;
    if (!peer.Connect(m_MasterServerHost, m_MasterServerAddress.port, std::string()))
    {
        LogError(__LINE__, "Internal error while attempting to connect to master server\n");
        SendEvent(kOnFailedToConnectToMasterServer, -5);
        return false;
    }
    LogInfo(__LINE__, "Attempting to connect to master server at %s:%d", m_MasterServerHost.c_str(),
            int(m_MasterServerAddress.port));
    // Set once the request is out. While it is true, RegisterHost and the timed refresh hold back.
    // This holds for a call from SendHostUpdate too: what follows the acceptance is a RegisterHost
    // with the stored strings.
    m_RegistrationPending = true;
    return false;
}

// ---- Registration -----------------------------------------------------------------------------------------

void MasterServerInterface::RegisterHost(const std::string& gameType, const std::string& gameName,
                                         const std::string& comment)
{
    const double now = s_QueryClock();
    // Calls that come too soon are dropped without an event. With the last row sent at 100.0, a
    // call at 101.5 is ignored and one at 102.0 goes through.
    if (m_RegistrationPending || now - m_LastUpdateTime < kRegistrationInterval)
        return;
    NetworkManager* manager = GetNetworkManagerPtr();
    if (gameType.empty())
    {
        LogError(__LINE__, "Empty game type given during host registration, aborting");
        SendEvent(kOnMasterServerEvent, kEmptyGameType);
        return;
    }
    if (gameName.empty())
    {
        LogError(__LINE__, "Empty game name given during host registration, aborting");
        SendEvent(kOnMasterServerEvent, kEmptyGameName);
        return;
    }
    // An active peer is not enough: the port must be known as well, because it is published in the
    // row for clients to connect to.
    if (manager == nullptr || !manager->GetPeer().IsActive() || manager->GetOwnAddress().port == 0)
    {
        LogError(__LINE__, "It's not possible to register a host until it is running.");
        SendEvent(kOnMasterServerEvent, kServerNotRunning);
        return;
    }
    // Stored before the connection is checked, because ProcessPacket repeats the registration from
    // these members when the connection is accepted later.
    m_GameType = gameType;
    m_GameName = gameName;
    m_Comment = comment;
    m_RegistrationPeer = &manager->GetPeer();
    m_RegistrationPeer->AttachPlugin(m_RegistrationClient.get());
    if (!EnsureConnection())
        return;
    // The result is ignored on purpose of the call: a registration is sent even when the row
    // equals the last one, unlike in SendHostUpdate.
    RebuildCells();
    // This time serves twice: it holds back the next RegisterHost for 2 seconds and starts the
    // refresh period in NetworkUpdate.
    m_LastUpdateTime = s_QueryClock();
    m_RegistrationClient->UpdateRow(*m_RegistrationPeer, ToKitAddress(m_MasterServerAddress), m_GameType,
                                    netkit::kNewRow, m_Cells->row);
    // The indices follow the order in RebuildCells: 0 is NAT use, 1 the name, 2 the players, 3 the
    // limit and 4 the password flag.
    const netkit::DatabaseRow& cells = m_Cells->row;
    LogFull(__LINE__,
            "Sent host registration to master server, registering a %sNAT assisted game as\n \"%s\", %d, %d, %s, "
            "\"%s\"",
            cells[0].number != 0 ? "" : "non-", m_GameName.c_str(), cells[2].number, cells[3].number,
            cells[4].number != 0 ? "password protected" : "not password protected", m_Comment.c_str());
    // True from the moment a row is sent, not when it is confirmed. The confirmation is the
    // kRowIdentifier message, which fills m_RowIdentifier.
    m_Registered = true;
}

bool MasterServerInterface::RebuildCells()
{
    // This accessor dereferences the manager without a check, so the callers come here only after
    // EnsureConnection has returned true, which requires a manager.
    NetworkManager& manager = GetNetworkManager();
    netkit::Peer& peer = manager.GetPeer();
    std::vector<std::string> addresses = s_AddressSource();
    std::string block;
    if (addresses.empty() || !netkit::MakeAddressBlock(addresses, block))
    {
        LogError(__LINE__, "Could not retreive internal IP address. Host registration failed.");
        block.clear();
    }
    // A server that also plays counts itself. With 3 connected players and 8 incoming connections
    // it publishes 4 of 9; a dedicated one publishes 3 of 8.
    const int self = m_DedicatedServer ? 0 : 1;
    const netkit::DatabaseRow cells{
        netkit::DatabaseCell::Numeric(manager.GetUseNat() ? 1 : 0),
        netkit::DatabaseCell::Text(m_GameName),
        netkit::DatabaseCell::Numeric(int32_t(manager.GetPlayers().size()) + self),
        netkit::DatabaseCell::Numeric(peer.GetMaximumIncomingConnections() + self),
        netkit::DatabaseCell::Numeric(peer.GetIncomingPassword().empty() ? 0 : 1),
        netkit::DatabaseCell::Bytes(block),
        netkit::DatabaseCell::Numeric(peer.IsActive() ? peer.GetOwnAddress().port : 0),
        netkit::DatabaseCell::Text(m_Comment)};
    // The stored row stands for what the master server was last sent, so it is replaced only when
    // a cell differs, and the caller is expected to send it then.
    if (cells == m_Cells->row)
        return false;
    m_Cells->row = cells;
    return true;
}

void MasterServerInterface::SendHostUpdate()
{
    if (m_UpdatePending)
    {
        LogInfo(__LINE__, "Still waiting for a master server reponse to another host update, ignoring this update.");
        return;
    }
    // The order matters. RebuildCells stores the new row as sent, so running it without a
    // connection would make the change look delivered and lose it. An unchanged row returns before
    // m_LastUpdateTime moves, so NetworkUpdate compares again on the next frame and sends the next
    // change promptly.
    if (m_RegistrationPeer == nullptr || !EnsureConnection() || !RebuildCells())
        return;
    m_LastUpdateTime = s_QueryClock();
    const netkit::SystemAddress master = ToKitAddress(m_MasterServerAddress);
    // Until the master server has answered with an identifier there is no row to name, so the
    // update goes out as a new row.
    if (m_RowIdentifier < 0)
    {
        m_RegistrationClient->UpdateRow(*m_RegistrationPeer, master, m_GameType, netkit::kNewRow, m_Cells->row);
        LogInfo(__LINE__, "Sent new host update to master server");
    }
    else
    {
        m_RegistrationClient->UpdateRow(*m_RegistrationPeer, master, m_GameType, uint32_t(m_RowIdentifier),
                                        m_Cells->row);
        LogInfo(__LINE__, "Sent host update to master server with identifier %d", m_RowIdentifier);
    }
    m_Registered = true;
}

void MasterServerInterface::UnregisterHost()
{
    if (NetworkManager* manager = GetNetworkManagerPtr())
    {
        netkit::Peer& peer = manager->GetPeer();
        const netkit::SystemAddress master = ToKitAddress(m_MasterServerAddress);
        // A row can be removed only by its identifier and over a live connection. This has to come
        // before the game type is cleared below, since that names the table.
        if (m_RowIdentifier >= 0 && peer.IsConnected(master))
            m_RegistrationClient->RemoveRow(peer, master, m_GameType, uint32_t(m_RowIdentifier));
        if (manager->GetPeerType() == NetworkManager::kServer && m_RegistrationPeer != nullptr)
        {
            m_RegistrationPeer->DetachPlugin(m_RegistrationClient.get());
            m_RegistrationPeer = nullptr;
        }
    }
    // The local registration is forgotten even when nothing could be sent. An identifier of -1
    // makes the next update ask for a new row.
    m_RowIdentifier = -1;
    m_GameType.clear();
    m_GameName.clear();
    m_Comment.clear();
    m_Registered = false;
}

// ---- Queries ----------------------------------------------------------------------------------------------

void MasterServerInterface::QueryHostList(const std::string& gameType)
{
    // Taken before the early returns, so even an ignored query keeps the query peer alive for
    // another 20 seconds.
    m_LastQueryTime = s_QueryClock();
    // While a connection is being made a further query is ignored, and the game type of the first
    // one stays in place.
    if (m_QueryPending || !m_Peer)
        return;
    if (gameType.empty())
    {
        LogError(__LINE__, "Empty game type given in QueryHostList(), aborting query.");
        return;
    }
    // Kept for two later uses: repeating the query after the connection is accepted, and labelling
    // the hosts that ReadHostList fills in.
    m_GameType = gameType;
    if (!ResolveAddress())
        return;
    const netkit::SystemAddress master = ToKitAddress(m_MasterServerAddress);
    if (m_Peer->IsActive() && m_Peer->IsConnected(master))
    {
        m_QueryClient->QueryTable(*m_Peer, master, m_GameType);
        return;
    }
    if (!m_Peer->IsActive())
    {
        // 0x7F000001 is 127.0.0.1. With a master server on this machine the peer binds loopback
        // alone; otherwise the empty host leaves the interface open. The peer accepts no incoming
        // connections, hence the first 0 below.
        const std::string bindHost = m_MasterServerAddress.host == 0x7F000001u ? "127.0.0.1" : std::string();
        if (!m_Peer->Startup(0, bindHost, 0))
        {
            SendEvent(kOnFailedToConnectToMasterServer, -2);
            return;
        }
    }
    // The plugin stays attached across queries. The flag prevents a second attachment, and
    // Disconnect clears it when it takes the plugin off.
    if (!m_QueryClientAttached)
    {
        m_Peer->AttachPlugin(m_QueryClient.get());
        m_QueryClientAttached = true;
    }
    if (!m_Peer->Connect(m_MasterServerHost, m_MasterServerAddress.port, std::string()))
    {
        // A failure while the peer already holds a connection is only logged; with no connection
        // at all the -3 event goes out too.
        if (m_Peer->NumberOfConnections() >= 1)
            LogError(__LINE__, "Internal error while connecting to master server. Too many connected peers.");
        else
        {
            LogError(__LINE__, "Internal error while attempting to connect to master server.");
            SendEvent(kOnFailedToConnectToMasterServer, -3);
        }
        return;
    }
    // Set last, so that the failures above leave it clear and the next call can try again.
    m_QueryPending = true;
}

void MasterServerInterface::Disconnect()
{
    if (!m_Peer)
        return;
    // The peer object survives and QueryHostList can start it again. The plugin is taken off after
    // the shutdown, so it is still there while the peer closes its connection.
    m_Peer->Shutdown(200);
    m_Peer->DetachPlugin(m_QueryClient.get());
    m_QueryClientAttached = false;
}

// ---- The frame --------------------------------------------------------------------------------------------

void MasterServerInterface::NetworkUpdate()
{
    if (!m_Peer)
        return;
    const double now = s_QueryClock();
    // A rate of 0 or less turns the refresh off. With rate 10 and the last row sent at 100.0, the
    // first frame after 110.0 sends. This runs before the IsActive test because the row travels
    // over the network manager's peer and must go out even while the query peer is down.
    if (m_UpdateRate > 0 && m_Registered && now - m_LastUpdateTime > m_UpdateRate && m_GameName.size() > 1 &&
        !m_RegistrationPending)
        SendHostUpdate();
    if (!m_Peer->IsActive())
        return;
    // The peer is kept while a host is registered or registering, and otherwise shut down once
    // queries have stopped.
    if (!m_Registered && !m_RegistrationPending && now - m_LastQueryTime > kIdleQueryPeerSeconds)
    {
        Disconnect();
        return;
    }
    while (std::unique_ptr<netkit::Packet> packet = m_Peer->Receive())
    {
        // Tested per packet, because a redirect handled in this loop changes the address that
        // later packets are compared with.
        if (IsMasterServer(FromKitAddress(packet->sender)))
            ProcessPacket(*packet);
    }
}

void MasterServerInterface::NetworkOnApplicationQuit()
{
    Disconnect();
    m_HostList.clear();
    RestoreDefaults();
}

void MasterServerInterface::RestoreDefaults()
{
    // The stored pointer is only compared until it is known to be the living manager's peer, since
    // that peer may have been destroyed already.
    if (m_RegistrationPeer != nullptr)
    {
        if (NetworkManager* manager = GetNetworkManagerPtr())
            if (&manager->GetPeer() == m_RegistrationPeer)
                m_RegistrationPeer->DetachPlugin(m_RegistrationClient.get());
        m_RegistrationPeer = nullptr;
    }
    m_MasterServerAddress = NetworkAddress();
    m_MasterServerAddress.port = kDefaultPort;
    m_GameType.clear();
    m_GameName.clear();
    m_Comment.clear();
    m_RowIdentifier = -1;
    m_RegistrationPending = m_QueryPending = m_UpdatePending = m_Registered = false;
    m_LastUpdateTime = 0.0;
    m_LastQueryTime = s_QueryClock();
    m_UpdateRate = 10;
    m_DedicatedServer = false;
    // With no stored row, the next RebuildCells finds a difference and the new row is sent.
    m_Cells->row.clear();
}

void MasterServerInterface::ProcessPacket(const netkit::Packet& packet)
{
    // Packets come here from the query peer's loop and from NetworkManager::DispatchPacket, and
    // both test the sender with IsMasterServer first. This check protects the read of the first
    // byte, which selects the message.
    if (packet.data.empty())
        return;
    const std::string sender = packet.sender.ToString();
    NetworkManager* manager = GetNetworkManagerPtr();
    const bool server = manager != nullptr && manager->GetPeerType() == NetworkManager::kServer;
    switch (packet.data[0])
    {
    case netkit::kConnectionAccepted:
        LogInfo(__LINE__, "Connected to master server at %s", sender.c_str());
        if (m_RegistrationPending)
        {
            // Cleared first, because RegisterHost returns at once while it is set. The strings are
            // copied so that the arguments do not refer to the members which that call assigns.
            m_RegistrationPending = false;
            const std::string type = m_GameType, name = m_GameName, comment = m_Comment;
            RegisterHost(type, name, comment);
        }
        if (m_QueryPending)
        {
            // The same order as above: QueryHostList ignores calls while the flag is set. The
            // connection now exists, so this time the query itself is sent.
            m_QueryPending = false;
            const std::string type = m_GameType;
            QueryHostList(type);
        }
        if (m_UpdatePending)
        {
            m_UpdatePending = false;
            SendHostUpdate();
        }
        break;
    case netkit::kConnectionAttemptFailed:
        LogError(__LINE__, "Failed to connect to master server at %s", sender.c_str());
        SendEvent(kOnFailedToConnectToMasterServer, netkit::kConnectionAttemptFailed);
        // Clearing m_Registered stops the timed refresh until a row is sent again.
        m_RegistrationPending = m_UpdatePending = m_Registered = false;
        break;
    case netkit::kAlreadyConnected:
        LogError(__LINE__, "Already connected to the master server, the server probably hasn't cleaned up because of "
                           "an abrupt disconnection.");
        SendEvent(kOnFailedToConnectToMasterServer, netkit::kAlreadyConnected);
        m_QueryPending = false;
        break;
    case netkit::kDisconnectionNotification:
        LogInfo(__LINE__, "Disconnected from master server");
        SendEvent(kOnDisconnectedFromMasterServer, netkit::kDisconnectionNotification);
        m_QueryPending = false;
        break;
    case netkit::kConnectionLost:
        if (server)
        {
            LogInfo(__LINE__, "Lost connection to master server, reconnecting and resending host info");
            // A server recovers without telling the scripts. If there is a registration peer,
            // SendHostUpdate goes through EnsureConnection, which starts a new connection when
            // there is none, and the acceptance then registers the host again.
            m_RegistrationPending = m_UpdatePending = m_Registered = false;
            SendHostUpdate();
        }
        else
        {
            LogError(__LINE__, "Connection with master server lost");
            SendEvent(kOnDisconnectedFromMasterServer, netkit::kConnectionLost);
            m_QueryPending = false;
        }
        break;
    case netkit::kConnectionBanned:
        LogError(__LINE__, "Temporarily banned from the master server");
        SendEvent(kOnFailedToConnectToMasterServer, netkit::kConnectionBanned);
        break;
    case netkit::kDatabaseQueryReply: ReadHostList(packet); break;
    case netkit::kDatabaseNoSuchTable: LogError(__LINE__, "Unkown game type"); break;
    case netkit::kDatabaseWrongPassword: LogError(__LINE__, "Incorrect master server password"); break;
    case kRowIdentifier:
    {
        netkit::BitStream stream(packet.data.data(), packet.data.size());
        stream.IgnoreBytes(1);
        int32_t identifier = 0;
        // The message is exactly 5 bytes: the type and a big-endian int. A negative value is
        // refused because m_RowIdentifier uses negative numbers for having no row.
        if (packet.data.size() != 5 || !ReadIntBE(stream, identifier) || identifier < 0)
        {
            LogError(__LINE__, "Dropped a malformed row identifier from master server %s", sender.c_str());
            break;
        }
        LogInfo(__LINE__, "Received identifier %u from master server", unsigned(identifier));
        SendEvent(kOnMasterServerEvent, kRegistrationSucceeded);
        m_RowIdentifier = identifier;
        break;
    }
    case kRedirect: Redirect(packet); break;
    case kText:
    {
        netkit::BitStream stream(packet.data.data(), packet.data.size());
        stream.IgnoreBytes(1);
        int32_t length = 0;
        // The read fails on fewer than 5 bytes, and the tests run in order, so size minus 5 cannot
        // wrap around. A packet of 12 bytes allows a length of up to 7.
        if (!ReadIntBE(stream, length) || length < 0 || size_t(length) > packet.data.size() - 5)
        {
            LogError(__LINE__, "Dropped a malformed message from master server %s", sender.c_str());
            break;
        }
        if (length == 0)
            break;
        const uint8_t* text = packet.data.data() + 5;
        // The text may end early at a zero byte, but the search for it never leaves the announced
        // length. It is escaped before it reaches the log because it comes from the network.
        const size_t size = strnlen(reinterpret_cast<const char*>(text), size_t(length));
        // Shown at every debug level: the master server's word on a refusal.
        LogAssertMessageString(
            FormatString("Message from master server: %s", netkit::EscapeRemoteText(text, size, 512).c_str()), 0,
            kMasterServerLogFile, __LINE__, kLogInfo);
        break;
    }
    default:
        LogError(__LINE__, "Unknown message from master server (%s) %d", sender.c_str(), int(packet.data[0]));
        break;
    }
}

void MasterServerInterface::ReadHostList(const netkit::Packet& packet)
{
    LogInfo(__LINE__, "Incoming host list query response from master server.");
    std::vector<netkit::DatabaseRow> rows;
    std::string error;
    // Cleared before decoding, so a reply that is dropped leaves an empty list and not the hosts
    // of an earlier query.
    m_HostList.clear();
    if (!netkit::DecodeDatabaseReply(packet.data.data(), packet.data.size(), rows, error))
    {
        LogError(__LINE__, "Dropped %s from master server %s", error.c_str(), packet.sender.ToString().c_str());
        return;
    }
    for (const netkit::DatabaseRow& row : rows)
    {
        // The shape test comes first because the others index into the row. A row without a name,
        // addresses, port or peer ID is skipped and the rest of the reply is still used.
        if (!netkit::IsWellFormedHostRow(row) || row[netkit::kHostGameName].bytes.empty() ||
            row[netkit::kHostAddresses].bytes.empty() || row[netkit::kHostPort].number == 0 ||
            row[netkit::kHostPeerId].bytes.empty())
        {
            LogError(__LINE__, "Received malformed data in the host list from the master server\n");
            continue;
        }
        HostData host;
        host.useNat = row[netkit::kHostUseNat].number != 0;
        host.gameType = m_GameType;
        host.gameName = row[netkit::kHostGameName].bytes;
        host.connectedPlayers = row[netkit::kHostConnectedPlayers].number;
        host.playerLimit = row[netkit::kHostPlayerLimit].number;
        const std::string& block = row[netkit::kHostAddresses].bytes;
        // A bad address block is logged, but the host stays in the list with its other fields.
        if (block.size() % netkit::kHostAddressEntryBytes != 0)
            LogError(__LINE__, "Malformed data inside IP information packet. Size was %d", int(block.size()));
        else if (!netkit::ReadAddressBlock(block, host.IP))
            LogError(__LINE__, "Malformed data inside IP information packet: an entry is not dotted IPv4.");
        host.port = row[netkit::kHostPort].number;
        host.passwordProtected = row[netkit::kHostPasswordProtected].number != 0;
        host.comment = row[netkit::kHostComment].bytes;
        host.peerIdText = row[netkit::kHostPeerId].bytes;
        m_HostList.push_back(host);
        // Sent per accepted row: a reply with three usable rows raises it three times, growing the
        // list in between, and a reply without one does not raise it.
        SendEvent(kOnMasterServerEvent, kHostListReceived);
    }
}

void MasterServerInterface::Redirect(const netkit::Packet& packet)
{
    netkit::BitStream stream(packet.data.data(), packet.data.size());
    stream.IgnoreBytes(1);
    netkit::SystemAddress master, facilitator;
    // 13 bytes are the type byte and two addresses of 6 bytes, 4 for the host and 2 for the port.
    if (packet.data.size() != 13 || !ReadSystemAddress(stream, master) || !ReadSystemAddress(stream, facilitator))
    {
        LogError(__LINE__, "Dropped a malformed redirect from master server %s", packet.sender.ToString().c_str());
        return;
    }
    NetworkManager* manager = GetNetworkManagerPtr();
    if (manager != nullptr)
        manager->ChangeFacilitator(FromKitAddress(facilitator));
    // Kept because the connection to close further down is the one to the old master server, and
    // the member is overwritten next.
    const NetworkAddress previous = m_MasterServerAddress;
    m_MasterServerAddress = FromKitAddress(master);
    m_MasterServerHost = netkit::AddressToString(master);
    m_MasterServerHost = m_MasterServerHost.substr(0, m_MasterServerHost.rfind(':'));
    m_RegistrationPending = m_UpdatePending = m_Registered = false;
    const std::string masterText = m_MasterServerAddress.ToString();
    const std::string facilitatorText = FromKitAddress(facilitator).ToString();
    if (manager != nullptr && manager->GetPeerType() == NetworkManager::kServer)
    {
        manager->GetPeer().CloseConnection(ToKitAddress(previous), true);
        LogInfo(__LINE__, "Redirecting master server host updates to %s", masterText.c_str());
        LogInfo(__LINE__, "Changing facilitator location to %s", facilitatorText.c_str());
        // The new address has no connection yet, so this call starts one and the registration
        // follows when it is accepted.
        SendHostUpdate();
    }
    else
    {
        LogInfo(__LINE__, "Redirecting master server host list queries to %s", masterText.c_str());
        LogInfo(__LINE__, "Changing facilitator location to %s", facilitatorText.c_str());
        // The query peer is shut down to drop its link to the old master server. The repeated
        // query then starts it again and connects to the new one.
        Disconnect();
        const std::string type = m_GameType;
        QueryHostList(type);
    }
}
