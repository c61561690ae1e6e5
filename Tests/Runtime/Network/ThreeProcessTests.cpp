// A server and two clients in three processes over real ENet on loopback.
// The test process builds the scene (a crate whose network view observes its
// rigid body, and a ship prefab listed in the manager's prefab map) and
// starts the server; then it forks the two clients, which inherit the same
// scene, connect and play their roles:
//
//   client A  instantiates a ship, moves it, calls "Hit" on the crate for
//             everybody else (buffered) with the ship's view ID, waits for
//             B's call, destroys its ship and waits for the server to go;
//   client B  waits for the ship (at its moved place), A's call and the
//             crate's body state, calls "Hit" back, and waits for the ship's
//             destruction.
//
// A client's exit code names the step it failed at; every wait is bounded.
// Remote calls are recorded by a stand-in for the scripting host.

#include "PlatformDependent/iPhonePlayer/RegisterShellClasses.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/Dynamics/RegisterPhysicsClasses.h"
#include "Runtime/Dynamics/Rigidbody.h"
#include "Runtime/Filters/Mesh/RegisterMeshClasses.h"
#include "Runtime/Graphics/Transform.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Runtime/Network/NetworkManager.h"
#include "Runtime/Network/NetworkStreams.h"
#include "Runtime/Network/NetworkView.h"
#include "Runtime/Network/RegisterNetworkClasses.h"
#include "Runtime/Network/RemoteCalls.h"
#include "Platform/NetKit/NetKit.h"
#include "Tests/Common/LogCapture.h"
#include "Tests/Runtime/Dynamics/PhysicsWorldTestSupport.h"
#include "Tests/Runtime/Graphics/SceneTestSupport.h"

#include <gtest/gtest.h>

#include <csignal>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <functional>

namespace
{

std::vector<int32_t> s_Hits;

bool RecordHit(GameObject&, const std::string& function, netkit::BitStream& stream, const NetworkMessageInfo&, Object*)
{
    int32_t argument = 0;
    if (function == "Hit" && ReadIntBE(stream, argument))
        s_Hits.push_back(argument);
    return true;
}

bool HeardHit(int32_t argument)
{
    return std::find(s_Hits.begin(), s_Hits.end(), argument) != s_Hits.end();
}

// Every update is a send interval.
double s_Tick = 0.0;
double EverySend()
{
    return s_Tick += 1.0;
}

void BindClasses()
{
    RegisterShellClasses();
    RegisterMeshClasses();
    RegisterPhysicsClasses();
    RegisterNetworkClasses();
}

const int32_t kBAnswer = 2000;
const Vector3f kShipMoved(6.0f, 0.0f, 0.0f);
const Vector3f kCrateAt(0.0f, 10.0f, 0.0f);
const Vector3f kCrateVelocity(1.0f, 2.0f, 3.0f);

class ThreeProcessTest : public SceneTest
{
protected:
    void SetUp() override
    {
        EnsureSceneEngineStarted(&BindClasses);
        SceneTest::SetUp();
        m_World.Install();
        NetworkManager::SetClock(&EverySend);
        m_Manager = static_cast<NetworkManager*>(Object::Produce(ClassID(NetworkManager), 0, nullptr, CreateNormal));
        SetManagerPtrInContext(ManagerContext::kNetworkManager, m_Manager);
        m_Manager->Reset();
        m_Manager->AwakeFromLoad(kAwakeFromCreate);
        m_Manager->SetDebugLevelForTests(2);
        SetNetworkRPCInvoker(&RecordHit, nullptr);
        RegisterScriptRPCName("Hit");
    }

    void TearDown() override
    {
        SetNetworkRPCInvoker(nullptr, nullptr);
        SceneTest::TearDown();
        SetManagerPtrInContext(ManagerContext::kNetworkManager, nullptr);
        DestroySingleObject(m_Manager);
        NetworkManager::SetClock(nullptr);
        m_World.Remove();
    }

    NetworkView& AddView(GameObject& gameObject)
    {
        std::string error;
        auto* view = static_cast<NetworkView*>(AddComponent(gameObject, ClassID(NetworkView), nullptr, &error));
        EXPECT_NE(nullptr, view) << error;
        return *view;
    }

    // Updates until done() or the seconds passed.
    bool Pump(const std::function<bool()>& done, int seconds = 10)
    {
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
        while (!done())
        {
            if (std::chrono::steady_clock::now() > until)
                return false;
            m_Manager->NetworkUpdate();
        }
        return true;
    }

    bool Join(uint16_t port)
    {
        return m_Manager->Connect("127.0.0.1", port, "") == 0 &&
               Pump([&] { return m_Manager->GetPeerType() == NetworkManager::kClient; });
    }

    int RunClientA(uint16_t port, GameObject& prefab, const NetworkViewID& crate)
    {
        if (!Join(port))
            return 10;
        GameObject* ship = m_Manager->NetworkInstantiate(prefab, Vector3f(5.0f, 0.0f, 0.0f), Quaternionf::identity(), 0);
        if (ship == nullptr)
            return 11;
        NetworkView* view = ship->QueryComponent<NetworkView>();
        ship->QueryComponent<Transform>()->SetPosition(kShipMoved);
        netkit::BitStream arguments;
        WriteIntBE(arguments, int32_t(view->GetViewID().id));
        if (!m_Manager->SendRPC(crate, "Hit", NetworkManager::kRPCOthers | NetworkManager::kRPCBuffered, -1, arguments))
            return 12;
        if (!Pump([] { return HeardHit(kBAnswer); }))
            return 13;
        if (!m_Manager->NetworkDestroy(view->GetViewID()))
            return 14;
        if (!Pump([&] { return m_Manager->GetPeerType() == NetworkManager::kDisconnected; }))
            return 15;
        return 0;
    }

    int RunClientB(uint16_t port, Rigidbody& crateBody, const NetworkViewID& crate)
    {
        if (!Join(port))
            return 20;
        NetworkViewID shipID;
        const bool seen = Pump([&] {
            for (int32_t hit : s_Hits)
                shipID = NetworkViewID::Allocated(uint32_t(hit));
            NetworkView* ship = s_Hits.empty() ? nullptr : m_Manager->FindView(shipID);
            return ship != nullptr && ship->GetGameObject()->QueryComponent<Transform>()->GetPosition() == kShipMoved &&
                   crateBody.GetPosition() == kCrateAt && crateBody.GetVelocity() == kCrateVelocity;
        });
        if (!seen)
            return 21;
        netkit::BitStream arguments;
        WriteIntBE(arguments, kBAnswer);
        if (!m_Manager->SendRPC(crate, "Hit", NetworkManager::kRPCOthers, -1, arguments))
            return 22;
        if (!Pump([&] { return m_Manager->FindView(shipID) == nullptr; }))
            return 23;
        return 0;
    }

    NetworkManager* m_Manager = nullptr;

private:
    PhysicsWorldForTest m_World;
};

// A client process, forked before the server starts so that it shares no
// socket with it; it reads the server's port from its pipe. A failing
// client prints its log lines for the test's output.
struct Client
{
    pid_t pid = -1;
    int portPipe = -1;
    int status = -1;

    Client(const char* name, const std::function<int(uint16_t)>& role)
    {
        int fds[2];
        if (pipe(fds) != 0)
            return;
        pid = fork();
        if (pid != 0)
        {
            close(fds[0]);
            portPipe = fds[1];
            return;
        }
        close(fds[1]);
        pollfd wait{fds[0], POLLIN, 0};
        uint16_t port = 0;
        if (poll(&wait, 1, 10000) != 1 || read(fds[0], &port, sizeof(port)) != sizeof(port))
            _exit(1);
        LogCapture log;
        const int result = role(port);
        if (result != 0)
            for (const LogCapture::Entry& entry : log.Entries())
                fprintf(stderr, "%s: %s\n", name, entry.message.c_str());
        _exit(result);
    }
    ~Client()
    {
        if (portPipe >= 0)
            close(portPipe);
        if (pid > 0 && status == -1)
        {
            kill(pid, SIGKILL);
            waitpid(pid, nullptr, 0);
        }
    }
    bool Start(uint16_t port) { return write(portPipe, &port, sizeof(port)) == sizeof(port); }
    bool Exited()
    {
        if (status == -1 && waitpid(pid, &status, WNOHANG) != pid)
            status = -1;
        return status != -1;
    }
    bool Succeeded() const { return WIFEXITED(status) && WEXITSTATUS(status) == 0; }
};

TEST_F(ThreeProcessTest, ClientsInstantiateCallSynchroniseAndDestroyThroughTheServer)
{
    GameObject& crate = MakeGameObject("Crate");
    Rigidbody& body = *static_cast<Rigidbody*>(PhysicsWorldForTest::AddOrFail(crate, ClassID(Rigidbody)));
    body.SetUseGravity(false);
    NetworkView& crateView = AddView(crate);
    crateView.SetObserved(&body);
    crateView.SetStateSynchronization(NetworkView::kSyncUnreliable);
    crateView.SetViewID(NetworkViewID::Scene(1, 0));

    GameObject& prefab = MakeGameObject("Ship");
    AddView(prefab);
    prefab.Deactivate(kNormalDeactivate);
    NetworkPrefabGUID guid;
    guid.data[3] = 77;
    m_Manager->SetAssetToPrefab(guid, &prefab);

    const NetworkViewID crateID = crateView.GetViewID();
    Client a("client A", [&](uint16_t port) { return RunClientA(port, prefab, crateID); });
    Client b("client B", [&](uint16_t port) { return RunClientB(port, body, crateID); });
    ASSERT_GT(a.pid, 0);
    ASSERT_GT(b.pid, 0);

    // The server's own state for the crate differs from the clients' copies.
    body.SetPosition(kCrateAt);
    body.SetVelocity(kCrateVelocity);
    ASSERT_TRUE(m_Manager->StartServer(4, "127.0.0.1", 0));
    ASSERT_TRUE(a.Start(m_Manager->GetOwnAddress().port));
    ASSERT_TRUE(b.Start(m_Manager->GetOwnAddress().port));

    const bool finished = Pump([&] {
        // Once B is done the server goes, which releases A.
        if (b.Exited() && m_Manager->GetPeerType() == NetworkManager::kServer)
            m_Manager->Disconnect(200, false);
        return a.Exited() && b.Exited();
    }, 60);
    ASSERT_TRUE(finished);
    EXPECT_TRUE(a.Succeeded()) << "client A failed at step " << WEXITSTATUS(a.status);
    EXPECT_TRUE(b.Succeeded()) << "client B failed at step " << WEXITSTATUS(b.status);
    EXPECT_TRUE(HeardHit(kBAnswer)) << "the server runs calls for all others too";
    // The server made A's ship and destroyed it again.
    if (!s_Hits.empty())
    {
        EXPECT_EQ(nullptr, m_Manager->FindView(NetworkViewID::Allocated(uint32_t(s_Hits.front()))));
    }
}

} // namespace
