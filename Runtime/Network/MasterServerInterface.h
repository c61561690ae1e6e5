#pragma once
// The master server interface (manager context index 16): registers this
// system's game server as one row of the master server's host table (the
// table named by the game type) and fetches the hosts of a game type.
// Registration travels over the network manager's peer; queries over an
// own peer with one connection. Only packets from the master server's
// address reach ProcessPacket; its replies are checked before they are
// read (Platform/NetKit/HostTable.h).
//
// No script operation reaches it; the native entry points below are for
// tools and tests. The master server defaults to "localhost" port 23466.
// Main thread only.

#include "Runtime/BaseClasses/GameManager.h"
#include "Runtime/Network/NetworkManager.h"

#include <memory>
#include <string>
#include <vector>

namespace netkit
{
class DatabaseClient;
class Peer;
struct Packet;
} // namespace netkit

struct HostData
{
    bool useNat = false;
    std::string gameType;
    std::string gameName;
    int connectedPlayers = 0;
    int playerLimit = 0;
    std::vector<std::string> IP;
    int port = 0;
    bool passwordProtected = false;
    std::string comment;
    std::string peerIdText;
};

class MasterServerInterface : public GlobalGameManager
{
    DECLARE_OBJECT_CLASS(MasterServerInterface, GlobalGameManager)
    DECLARE_OBJECT_SERIALIZE()

public:
    static const uint16_t kDefaultPort = 23466;
    // Master server messages (first byte).
    enum
    {
        kRowIdentifier = 200,
        kRedirect = 201,
        kText = 202,
    };
    // "OnMasterServerEvent" values.
    enum
    {
        kEmptyGameType = 0,
        kEmptyGameName = 1,
        kServerNotRunning = 2,
        kRegistrationSucceeded = 3,
        kHostListReceived = 4,
    };

    MasterServerInterface(BaseAllocator* allocator, ObjectCreationMode mode);

    // The own peer of every new interface (the ENet peer by default); null
    // restores it.
    typedef std::unique_ptr<netkit::Peer> (*PeerFactory)();
    static void SetPeerFactory(PeerFactory factory);
    // Wall-clock seconds; null restores the real clock.
    typedef double (*Clock)();
    static void SetClock(Clock clock);
    // The internal addresses published with a registration (the device's
    // interfaces by default); null restores them.
    typedef std::vector<std::string> (*AddressSource)();
    static void SetAddressSource(AddressSource source);

    void NetworkUpdate() override;
    void NetworkOnApplicationQuit() override;

    void RegisterHost(const std::string& gameType, const std::string& gameName, const std::string& comment);
    void UnregisterHost();
    void QueryHostList(const std::string& gameType);
    void SendHostUpdate();
    void Disconnect();
    void ProcessPacket(const netkit::Packet& packet);

    // The master server's host (resolved when first needed) and port.
    void SetMasterServerAddress(const std::string& host, uint16_t port);
    bool IsMasterServer(const NetworkAddress& address) const;
    const std::vector<HostData>& GetHostList() const { return m_HostList; }
    void ClearHostList() { m_HostList.clear(); }
    int GetRowIdentifier() const { return m_RowIdentifier; }
    bool IsRegistered() const { return m_Registered; }
    void SetUpdateRate(int seconds) { m_UpdateRate = seconds; }
    void SetDedicatedServer(bool dedicated) { m_DedicatedServer = dedicated; }
    netkit::Peer* GetOwnPeer() { return m_Peer.get(); }

protected:
    ~MasterServerInterface() override;

private:
    bool ResolveAddress();
    bool EnsureConnection();
    // False when nothing changed since the last cells sent.
    bool RebuildCells();
    void RestoreDefaults();
    void ReadHostList(const netkit::Packet& packet);
    void Redirect(const netkit::Packet& packet);
    void LogError(int line, const char* format, ...) __attribute__((format(printf, 3, 4)));
    void LogInfo(int line, const char* format, ...) __attribute__((format(printf, 3, 4)));
    void LogFull(int line, const char* format, ...) __attribute__((format(printf, 3, 4)));

    std::unique_ptr<netkit::Peer> m_Peer;
    std::unique_ptr<netkit::DatabaseClient> m_QueryClient;
    std::unique_ptr<netkit::DatabaseClient> m_RegistrationClient;
    bool m_QueryClientAttached = false;
    netkit::Peer* m_RegistrationPeer = nullptr;
    std::string m_MasterServerHost = "localhost";
    NetworkAddress m_MasterServerAddress;
    std::string m_GameType;
    std::string m_GameName;
    std::string m_Comment;
    int m_RowIdentifier = -1;
    bool m_RegistrationPending = false;
    bool m_QueryPending = false;
    bool m_UpdatePending = false;
    bool m_Registered = false;
    double m_LastUpdateTime = 0.0;
    double m_LastQueryTime = 0.0;
    int m_UpdateRate = 10;
    bool m_DedicatedServer = false;
    // The registration cells last sent.
    struct Cells;
    std::unique_ptr<Cells> m_Cells;
    std::vector<HostData> m_HostList;
};

MasterServerInterface* GetMasterServerInterfacePtr();
