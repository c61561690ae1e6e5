#pragma once
// The network manager tests' fixture: the manager (as a server or client)
// over real ENet on loopback against bare kit peers, with an injected clock,
// and what scripts hear of it (NetworkEventRecorder).

#include "Platform/NetKit/NetKit.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Runtime/Network/NetworkManager.h"
#include "Runtime/Network/NetworkStreams.h"
#include "Runtime/Network/NetworkView.h"
#include "Runtime/Network/RegisterNetworkClasses.h"
#include "Runtime/Network/StatePacker.h"
#include "Tests/Platform/NetKit/NetKitTestSupport.h"
#include "Tests/Runtime/Graphics/SceneTestSupport.h"
#include "Tests/Runtime/Network/NetworkEventRecorder.h"

#include <gtest/gtest.h>

#include <algorithm>

using nettest::BigEndianInts;
using nettest::Inbox;
using nettest::PumpUntil;
using nettest::StartPeer;

namespace
{

double s_Now = 0.0;
double TestClock()
{
    return s_Now;
}

// A kit peer standing for a remote player (or server).
struct BareClient
{
    std::unique_ptr<netkit::Peer> peer;
    Inbox inbox;
    netkit::SystemAddress server;

    // Bound to host (another loopback address stands for another system).
    explicit BareClient(int maxIncoming = 0, const char* host = "127.0.0.1") : peer(StartPeer(maxIncoming, host))
    {
        inbox.peer = peer.get();
    }
    bool Send(const std::vector<uint8_t>& bytes)
    {
        return peer->Send(bytes.data(), bytes.size(), netkit::kHighPriority, netkit::kReliableOrdered, 0, server, false);
    }
    // The engine messages received so far with this number (behind a timestamp or not).
    std::vector<const netkit::Packet*> Messages(int number) const
    {
        std::vector<const netkit::Packet*> found;
        for (const auto& packet : inbox.packets)
        {
            const auto& d = packet->data;
            const int n = d.size() > 9 && d[0] == netkit::kTimestamp ? d[9] : d[0];
            if (n == number)
                found.push_back(packet.get());
        }
        return found;
    }
};

// A state message for a transform view: header, view ID and the plain
// (unreliable) or first-delta (reliable) values.
inline std::vector<uint8_t> TransformState(int number, const NetworkViewID& id, Vector3f position, Quaternionf rotation,
                                           bool delta)
{
    netkit::BitStream stream;
    stream.WriteBits(netkit::kTimestamp, 8);
    WriteTimeBE(stream, 1234);
    stream.WriteBits(uint32_t(number), 8);
    id.Write(stream);
    Vector3f scale(1.0f, 1.0f, 1.0f);
    std::vector<uint8_t> state;
    std::unique_ptr<StatePacker> packer(delta ? new StatePacker(stream, false, nullptr, 0, state)
                                              : new StatePacker(stream, false));
    packer->PackVector3(position, 0.00001f);
    packer->PackQuaternion(rotation, 0.0001f);
    packer->PackVector3(scale, 0.00001f);
    return std::vector<uint8_t>(stream.GetData(), stream.GetData() + stream.GetNumberOfBytesUsed());
}

class NetworkManagerTest : public SceneTest
{
protected:
    void SetUp() override
    {
        EnsureSceneEngineStarted(&BindNetworkTestClasses);
        SceneTest::SetUp();
        s_Now = 0.0;
        NetworkManager::SetClock(&TestClock);
        m_Manager = static_cast<NetworkManager*>(Object::Produce(ClassID(NetworkManager), 0, nullptr, CreateNormal));
        SetManagerPtrInContext(ManagerContext::kNetworkManager, m_Manager);
        m_Manager->Reset();
        m_Manager->AwakeFromLoad(kAwakeFromCreate);
    }

    void TearDown() override
    {
        SceneTest::TearDown();
        SetManagerPtrInContext(ManagerContext::kNetworkManager, nullptr);
        DestroySingleObject(m_Manager);
        NetworkManager::SetClock(nullptr);
    }

    NetworkManager& Manager() { return *m_Manager; }

    // A game object whose recorder hears the manager's events from now on.
    void ListenToEvents()
    {
        std::string error;
        ASSERT_NE(nullptr, AddComponent(MakeGameObject("listener"), ClassID(NetworkEventRecorder), nullptr, &error))
            << error;
        NetworkEventRecorder::Heard().clear();
    }
    static bool Heard(const std::string& event)
    {
        const std::vector<std::string>& heard = NetworkEventRecorder::Heard();
        return std::find(heard.begin(), heard.end(), event) != heard.end();
    }

    void StartServer()
    {
        ASSERT_TRUE(Manager().StartServer(8, "127.0.0.1", 0));
        ASSERT_EQ(NetworkManager::kServer, Manager().GetPeerType());
    }

    void Step(std::initializer_list<BareClient*> clients)
    {
        Manager().NetworkUpdate();
        for (BareClient* client : clients)
            client->inbox.Drain();
    }

    // Connects and, with requestInit, asks for initialisation and waits for 129.
    void Join(BareClient& client, bool requestInit = true)
    {
        ASSERT_TRUE(client.peer);
        ASSERT_TRUE(client.peer->Connect("127.0.0.1", Manager().GetOwnAddress().port, ""));
        ASSERT_TRUE(PumpUntil([&] { Step({&client}); }, [&] { return client.inbox.Has(netkit::kConnectionAccepted); }));
        client.server = client.inbox.Find(netkit::kConnectionAccepted)->sender;
        if (!requestInit)
            return;
        ASSERT_TRUE(client.Send(BigEndianInts(NetworkManager::kRequestClientInit, {1})));
        ASSERT_TRUE(PumpUntil([&] { Step({&client}); }, [&] { return !client.Messages(NetworkManager::kClientInit).empty(); }));
    }

    // Reads a 129: version, server ID, player ID, batch size, batches.
    static std::vector<int32_t> ReadInit(const netkit::Packet& packet)
    {
        netkit::BitStream stream(packet.data.data(), packet.data.size());
        stream.IgnoreBytes(1);
        std::vector<int32_t> values;
        int32_t v = 0;
        while (ReadIntBE(stream, v))
            values.push_back(v);
        return values;
    }

    NetworkView& MakeView(const char* name, const NetworkViewID& id, int sync = NetworkView::kSyncReliableDelta)
    {
        GameObject& gameObject = MakeGameObject(name);
        std::string error;
        NetworkView* view = static_cast<NetworkView*>(AddComponent(gameObject, ClassID(NetworkView), nullptr, &error));
        EXPECT_NE(nullptr, view) << error;
        view->SetStateSynchronization(sync);
        view->SetViewID(id);
        return *view;
    }

    static Transform& TransformOf(NetworkView& view) { return *view.GetGameObject()->QueryComponent<Transform>(); }

private:
    NetworkManager* m_Manager = nullptr;
};
} // namespace
