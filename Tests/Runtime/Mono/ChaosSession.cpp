#include "Tests/Runtime/Mono/ChaosSession.h"

#include <gtest/gtest.h>

#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/Graphics/Transform.h"
#include "Runtime/Math/Quaternion.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Runtime/Network/NetworkManager.h"
#include "Runtime/Network/NetworkView.h"
#include "Tests/Platform/NetKit/NetKitTestSupport.h"
#include "Tests/Runtime/Mono/ScriptSceneFixture.h"

namespace
{

// The player joins at a frame of every period and leaves halfway through.
const int kJoinEvery = 12;
const int kJoinAt = 2;
const int kLeaveAt = 8;
// A copy of the prefab is made every so many frames; older ones than the
// last are destroyed over the session first, so few live at once.
const int kInstantiateEvery = 3;
const size_t kCopiesKept = 1;
// How long one wait for the loopback peers may take (a lost packet fails
// the case instead of hanging it).
const double kWaitSeconds = 5.0;
// What the relay server's reply names as the relay port.
const uint16_t kRelayPort = 4000;

std::function<double()> s_Clock;
double SceneClock()
{
    return s_Clock ? s_Clock() : 0.0;
}

NetworkPrefabGUID PrefabGUID()
{
    NetworkPrefabGUID guid;
    guid.data[0] = 119;
    guid.data[3] = 1;
    return guid;
}

void ShutDown(std::unique_ptr<netkit::Peer>& peer)
{
    if (peer)
        peer->Shutdown(0);
    peer.reset();
}

// Packets the bare peers got; what matters is read as it arrives.
std::vector<std::unique_ptr<netkit::Packet>> Drain(netkit::Peer* peer)
{
    std::vector<std::unique_ptr<netkit::Packet>> packets;
    if (peer == nullptr)
        return packets;
    while (std::unique_ptr<netkit::Packet> packet = peer->Receive())
        packets.push_back(std::move(packet));
    return packets;
}

} // namespace

const char* const ChaosSession::kPrefabName = "Networked";

ChaosSession::ChaosSession() = default;

ChaosSession::~ChaosSession()
{
    Remove();
}

bool ChaosSession::Install(std::function<double()> clock)
{
    s_Clock = std::move(clock);
    NetworkManager::SetClock(&SceneClock);
    m_Manager = static_cast<NetworkManager*>(Object::Produce(ClassID(NetworkManager), 0, nullptr, CreateNormal));
    if (m_Manager == nullptr)
    {
        ADD_FAILURE() << "no network manager";
        return false;
    }
    SetManagerPtrInContext(ManagerContext::kNetworkManager, m_Manager);
    m_Manager->Reset();
    m_Manager->AwakeFromLoad(kAwakeFromCreate);
    const bool started = m_Manager->StartServer(4, "127.0.0.1", 0);
    EXPECT_TRUE(started) << "the session's server did not start";
    return started;
}

void ChaosSession::Remove()
{
    if (m_Manager == nullptr)
        return;
    End();
    SetManagerPtrInContext(ManagerContext::kNetworkManager, nullptr);
    DestroySingleObject(m_Manager);
    m_Manager = nullptr;
    NetworkManager::SetClock(nullptr);
    s_Clock = nullptr;
    m_Copies.clear();
}

GameObject* ChaosSession::MakePrefab(ScriptScene& scene)
{
    GameObject* prefab = scene.Child(kPrefabName, nullptr);
    prefab->QueryComponent<Transform>()->SetPosition(Vector3f(0.0f, 0.0f, 30.0f));
    NetworkView* view = static_cast<NetworkView*>(AddComponentAndLogFailure(*prefab, ClassID(NetworkView)));
    if (view != nullptr)
        view->SetStateSynchronization(NetworkView::kSyncOff);
    if (m_Manager != nullptr)
        m_Manager->SetAssetToPrefab(PrefabGUID(), prefab);
    return prefab;
}

bool ChaosSession::Pump(const std::function<bool()>& done)
{
    return nettest::PumpUntil(
        [this] {
            m_Manager->NetworkUpdate();
            DrainPeers();
        },
        done, kWaitSeconds);
}

void ChaosSession::DrainPeers()
{
    for (const std::unique_ptr<netkit::Packet>& packet : Drain(m_Player.get()))
    {
        if (!packet->data.empty() && packet->data[0] == netkit::kConnectionAccepted)
            m_ServerOfPlayer = packet->sender;
    }
    for (const std::unique_ptr<netkit::Packet>& packet : Drain(m_Proxy.get()))
    {
        // The server asks for a relay port; the reply names one.
        if (packet->data.empty() || packet->data[0] != NetworkManager::kProxyServerInit)
            continue;
        std::vector<uint8_t> reply = nettest::BigEndianInts(NetworkManager::kProxyServerInit, {1});
        reply.push_back(uint8_t(kRelayPort >> 8));
        reply.push_back(uint8_t(kRelayPort & 0xFF));
        m_Proxy->Send(reply.data(), reply.size(), netkit::kHighPriority, netkit::kReliableOrdered, 0, packet->sender,
                      false);
    }
}

// The relay server's reply raises OnServerInitialized.
void ChaosSession::JoinProxy()
{
    m_ProxyJoined = true;
    m_Proxy = nettest::StartPeer(1);
    ASSERT_TRUE(m_Proxy) << "session: no relay peer";
    m_Manager->SetProxy("127.0.0.1", m_Proxy->GetOwnAddress().port, "");
    m_Manager->SetUseProxy(true);
    ASSERT_TRUE(m_Manager->ConnectToProxy());
    EXPECT_TRUE(Pump([this] { return m_Manager->GetRelayPort() == kRelayPort; }))
        << "session: the relay server's reply did not arrive";
}

void ChaosSession::JoinPlayer()
{
    m_Player = nettest::StartPeer(0);
    ASSERT_TRUE(m_Player) << "session: no player peer";
    m_ServerOfPlayer = netkit::SystemAddress();
    const uint16_t port = m_Manager->GetOwnAddress().port;
    ASSERT_TRUE(m_Player->Connect("127.0.0.1", port, ""));
    ASSERT_TRUE(Pump([this] { return !m_ServerOfPlayer.IsUnassigned(); }))
        << "session: the player could not connect";
    const std::vector<uint8_t> ask = nettest::BigEndianInts(NetworkManager::kRequestClientInit, {1});
    m_Player->Send(ask.data(), ask.size(), netkit::kHighPriority, netkit::kReliableOrdered, 0, m_ServerOfPlayer,
                   false);
    // Its OnPlayerConnected has gone out when the manager lists it.
    EXPECT_TRUE(Pump([this] { return !m_Manager->GetPlayers().empty(); })) << "session: the player did not join";
    m_PlayerJoined = true;
}

void ChaosSession::LeavePlayer()
{
    m_PlayerJoined = false;
    if (!m_Player)
        return;
    m_Player->CloseConnection(m_ServerOfPlayer, true);
    // Its OnPlayerDisconnected has gone out when the manager lists nobody.
    EXPECT_TRUE(Pump([this] { return m_Manager->GetPlayers().empty(); })) << "session: the player did not leave";
    ShutDown(m_Player);
}

void ChaosSession::InstantiatePrefab(ScriptScene& scene)
{
    GameObject* prefab = scene.Named(kPrefabName);
    if (prefab == nullptr)
        return;
    // A script may have destroyed the prefab's view: it is given again.
    if (prefab->QueryComponent<NetworkView>() == nullptr)
    {
        if (NetworkView* view = static_cast<NetworkView*>(AddComponentAndLogFailure(*prefab, ClassID(NetworkView))))
            view->SetStateSynchronization(NetworkView::kSyncOff);
    }
    // Its scripts run OnNetworkInstantiate, and may destroy it at once.
    if (GameObject* copy = m_Manager->NetworkInstantiate(*prefab, Vector3f(0.0f, 2.0f, 30.0f),
                                                         Quaternionf::identity(), 0))
        m_Copies.push_back(copy->GetInstanceID());
}

// Older copies go over the session (Network.Destroy), or plainly when a
// script took their view.
void ChaosSession::DestroyOldCopies(size_t keep)
{
    while (m_Copies.size() > keep)
    {
        GameObject* copy = dynamic_pptr_cast<GameObject>(Object::IDToPointer(m_Copies.front()));
        m_Copies.erase(m_Copies.begin());
        if (copy == nullptr)
            continue;
        NetworkView* view = copy->QueryComponent<NetworkView>();
        if (view == nullptr || !m_Manager->NetworkDestroy(view->GetViewID()))
            DestroyObjectHighLevel(copy);
    }
}

void ChaosSession::Frame(ScriptScene& scene, int frame)
{
    if (m_Manager == nullptr || m_Manager->GetPeerType() != NetworkManager::kServer)
        return;
    if (!m_ProxyJoined)
        JoinProxy();
    if (frame % kJoinEvery == kJoinAt)
        JoinPlayer();
    else if (frame % kJoinEvery == kLeaveAt && m_PlayerJoined)
        LeavePlayer();
    if (frame % kInstantiateEvery == 1)
    {
        DestroyOldCopies(kCopiesKept);
        InstantiatePrefab(scene);
    }
    m_Manager->NetworkUpdate();
    DrainPeers();
}

void ChaosSession::End()
{
    if (m_Manager == nullptr)
        return;
    if (m_PlayerJoined && m_Manager->GetPeerType() == NetworkManager::kServer)
        LeavePlayer();
    DestroyOldCopies(0);
    ShutDown(m_Player);
    ShutDown(m_Proxy);
    // A server's disconnection is sent to the scripts too.
    if (m_Manager->GetPeerType() != NetworkManager::kDisconnected)
        m_Manager->Disconnect(0, true);
    EXPECT_FALSE(m_Manager->GetPeer().IsActive()) << "session: the server's port is still bound";
}
