// Remote calls through a server manager over real ENet on loopback, with
// bare kit clients and a recording stand-in for the scripting host's
// invocation: running, relaying, buffering and removing calls, calls for a
// specific target, instantiation, destruction and view-ID batches, and the
// calls a hostile player may not make.

#include "Platform/NetKit/RemoteCall.h"
#include "Runtime/Math/Quaternion.h"
#include "Runtime/Network/RemoteCalls.h"
#include "Tests/Common/LogCapture.h"
#include "Tests/Runtime/Network/NetworkManagerTestSupport.h"

#include <algorithm>

namespace
{

struct Invocation
{
    std::string function;
    int sender;
    NetworkViewID viewID;
    int32_t argument;
};
std::vector<Invocation> s_Invocations;

bool RecordCall(GameObject&, const std::string& function, netkit::BitStream& stream, const NetworkMessageInfo& info,
                Object*)
{
    int32_t argument = -1;
    ReadIntBE(stream, argument);
    s_Invocations.push_back(Invocation{function, info.sender, info.viewID, argument});
    return true;
}

using nettest::Bytes;

// A script call: header, then one int argument.
std::vector<uint8_t> ScriptCall(const char* function, const NetworkViewID& viewID, int mode, int32_t argument,
                                int target = -1, size_t paddingBytes = 0)
{
    netkit::BitStream stream;
    viewID.Write(stream);
    stream.WriteBits(uint32_t(mode), 3);
    if ((mode & 3) == NetworkManager::kRPCTarget)
    {
        stream.WriteBit(target >= 0);
        if (target >= 0)
            WriteIntBE(stream, target);
    }
    WriteIntBE(stream, argument);
    const std::vector<uint8_t> padding(paddingBytes, 0x5A);
    stream.WriteBytes(padding.data(), padding.size());
    return netkit::EncodeRemoteCall(function, stream, false, 0);
}

std::vector<uint8_t> Call(const char* function, const netkit::BitStream& arguments)
{
    return netkit::EncodeRemoteCall(function, arguments, false, 0);
}

std::vector<uint8_t> Instantiate(const NetworkPrefabGUID& guid, std::initializer_list<NetworkViewID> viewIDs)
{
    netkit::BitStream stream;
    WriteIntBE(stream, 0);
    for (uint32_t word : guid.data)
        WriteIntBE(stream, int32_t(word));
    stream.WriteBits(255, 8);
    for (float value : {1.0f, 2.0f, 3.0f, 0.0f, 0.0f, 0.0f, 1.0f})
        WriteFloatBE(stream, value);
    WriteIntBE(stream, int32_t(viewIDs.size()));
    for (const NetworkViewID& viewID : viewIDs)
        viewID.Write(stream);
    return Call("__RPCNetworkInstantiate", stream);
}

// The names of the calls a bare client received, in order.
std::vector<std::string> CallsReceived(const BareClient& client)
{
    std::vector<std::string> names;
    for (const netkit::Packet* packet : client.Messages(netkit::kRpc))
    {
        netkit::RemoteCall call;
        std::string error;
        if (netkit::DecodeRemoteCall(packet->data.data(), packet->data.size(), call, error))
            names.push_back(call.name);
    }
    return names;
}

class RemoteCallTest : public NetworkManagerTest
{
protected:
    void SetUp() override
    {
        NetworkManagerTest::SetUp();
        s_Invocations.clear();
        SetNetworkRPCInvoker(&RecordCall, nullptr);
        RegisterScriptRPCName("Hit");
    }
    void TearDown() override
    {
        SetNetworkRPCInvoker(nullptr, nullptr);
        NetworkManagerTest::TearDown();
    }

    // A prefab with one network view, listed in the manager's prefab map.
    GameObject& MakeListedPrefab(const char* name, const NetworkPrefabGUID& guid)
    {
        GameObject& prefab = MakeGameObject(name);
        std::string error;
        EXPECT_NE(nullptr, AddComponent(prefab, ClassID(NetworkView), nullptr, &error)) << error;
        Manager().SetAssetToPrefab(guid, &prefab);
        return prefab;
    }

    // Sends the honest call and pumps until it ran: everything the hostile
    // client sent before it has been handled by then.
    void HonestCallRuns(BareClient& honest, const NetworkViewID& viewID, std::initializer_list<BareClient*> others)
    {
        const auto honestRuns = [] {
            return std::count_if(s_Invocations.begin(), s_Invocations.end(),
                                 [](const Invocation& i) { return i.argument == 99; });
        };
        const auto before = honestRuns();
        ASSERT_TRUE(honest.Send(ScriptCall("Hit", viewID, NetworkManager::kRPCServer, 99)));
        std::vector<BareClient*> all(others);
        all.push_back(&honest);
        ASSERT_TRUE(PumpUntil(
            [&] {
                Manager().NetworkUpdate();
                for (BareClient* client : all)
                    client->inbox.Drain();
            },
            [&] { return honestRuns() > before; }));
    }
};

TEST_F(RemoteCallTest, CallsRunRelayAndBufferAndAJoiningPlayerGetsTheBufferBeforeItIsAnnounced)
{
    StartServer();
    NetworkView& view = MakeView("Target", NetworkViewID::Scene(1, 0));
    BareClient a, b;
    Join(a);
    Join(b);

    ASSERT_TRUE(a.Send(ScriptCall("Hit", view.GetViewID(), NetworkManager::kRPCAll | NetworkManager::kRPCBuffered, 7)));
    ASSERT_TRUE(PumpUntil([&] { Step({&a, &b}); }, [&] { return !b.Messages(netkit::kRpc).empty(); }));
    ASSERT_EQ(1u, s_Invocations.size());
    EXPECT_EQ("Hit", s_Invocations[0].function);
    EXPECT_EQ(1, s_Invocations[0].sender);
    EXPECT_EQ(view.GetViewID(), s_Invocations[0].viewID);
    EXPECT_EQ(7, s_Invocations[0].argument);
    ASSERT_EQ(1u, Manager().GetRPCBuffer().size());
    EXPECT_EQ(1, Manager().GetRPCBuffer()[0].senderID);
    HonestCallRuns(b, view.GetViewID(), {&a});
    EXPECT_TRUE(a.Messages(netkit::kRpc).empty()) << "a relayed call never goes back to its sender";

    // A later player gets the buffered call right after its initialisation.
    BareClient c;
    Join(c);
    ASSERT_TRUE(PumpUntil([&] { Step({&c}); }, [&] { return !c.Messages(netkit::kRpc).empty(); }));
    const auto position = [&](const netkit::Packet* packet) {
        for (size_t i = 0; i < c.inbox.packets.size(); ++i)
            if (c.inbox.packets[i].get() == packet)
                return i;
        return c.inbox.packets.size();
    };
    EXPECT_LT(position(c.Messages(NetworkManager::kClientInit)[0]), position(c.Messages(netkit::kRpc)[0]));

    // 130 removes only the sender's own calls.
    LogCapture log;
    netkit::BitStream removal;
    removal.WriteBits(NetworkManager::kRemoveBufferedCalls, 8);
    WriteIntBE(removal, 2);
    NetworkViewID().Write(removal);
    WriteIntBE(removal, -1);
    ASSERT_TRUE(a.Send(Bytes(removal)));
    HonestCallRuns(b, view.GetViewID(), {&a, &c});
    EXPECT_EQ(1u, Manager().GetRPCBuffer().size());
    EXPECT_TRUE(log.Contains("calls of another player"));

    removal.Reset();
    removal.WriteBits(NetworkManager::kRemoveBufferedCalls, 8);
    WriteIntBE(removal, 1);
    NetworkViewID().Write(removal);
    WriteIntBE(removal, 0);
    ASSERT_TRUE(a.Send(Bytes(removal)));
    HonestCallRuns(b, view.GetViewID(), {&a, &c});
    EXPECT_EQ(1u, Manager().GetRPCBuffer().size()) << "mask 0 removes nothing";
    Manager().RemoveRPCs(-1, NetworkViewID(), 0xFFFFFFFFu);
    EXPECT_TRUE(Manager().GetRPCBuffer().empty());
}

TEST_F(RemoteCallTest, ACallForATargetIsRelayedWithTheFlagClearAndRunsThereLikeAServerCall)
{
    StartServer();
    NetworkView& view = MakeView("Target", NetworkViewID::Scene(1, 0));
    BareClient a, b;
    Join(a);
    Join(b);
    ASSERT_TRUE(a.Send(ScriptCall("Hit", view.GetViewID(), NetworkManager::kRPCTarget, 5, 2)));
    ASSERT_TRUE(PumpUntil([&] { Step({&a, &b}); }, [&] { return !b.Messages(netkit::kRpc).empty(); }));
    EXPECT_TRUE(s_Invocations.empty()) << "the server only relays it";

    const netkit::Packet& packet = *b.Messages(netkit::kRpc)[0];
    netkit::RemoteCall call;
    std::string error;
    ASSERT_TRUE(netkit::DecodeRemoteCall(packet.data.data(), packet.data.size(), call, error)) << error;
    netkit::BitStream stream = netkit::BitStream::FromBits(call.data, call.bitCount);
    NetworkViewID viewID;
    uint32_t mode = 0;
    bool flag = true;
    int32_t argument = 0;
    ASSERT_TRUE(viewID.Read(stream) && stream.ReadBits(mode, 3) && stream.ReadBit(flag) && ReadIntBE(stream, argument));
    EXPECT_EQ(view.GetViewID(), viewID);
    EXPECT_EQ(3u, mode);
    EXPECT_FALSE(flag);
    EXPECT_EQ(5, argument);
    EXPECT_NE(0u, call.timestamp);
}

TEST_F(RemoteCallTest, InstantiationAndDestructionRunOnlyWithTheSendersOwnViews)
{
    StartServer();
    NetworkView& scene = MakeView("Scene", NetworkViewID::Scene(1, 0));
    NetworkPrefabGUID guid;
    guid.data[0] = 0xABCD;
    MakeListedPrefab("Ship", guid);
    BareClient a, b;
    Join(a); // batches 0 and 1: IDs 1..99
    Join(b); // batches 2 and 3

    LogCapture log;
    // Refused before anything is made: b's ID, a repeated ID, a count that does
    // not match the prefab, an unknown asset.
    NetworkPrefabGUID unknown;
    unknown.data[0] = 1;
    for (const std::vector<uint8_t>& hostile :
         {Instantiate(guid, {NetworkViewID::Allocated(120)}), Instantiate(guid, {NetworkViewID::Allocated(3), NetworkViewID::Allocated(3)}),
          Instantiate(guid, {NetworkViewID::Allocated(4), NetworkViewID::Allocated(5)}),
          Instantiate(unknown, {NetworkViewID::Allocated(6)})})
        ASSERT_TRUE(a.Send(hostile));
    HonestCallRuns(b, scene.GetViewID(), {&a});
    EXPECT_TRUE(log.Contains("not the sender's"));
    EXPECT_TRUE(log.Contains("repeated"));
    EXPECT_TRUE(log.Contains("non-matching number of view id's"));
    EXPECT_TRUE(log.Contains("couldn't be found in the project"));
    EXPECT_EQ(nullptr, Manager().FindView(NetworkViewID::Allocated(120)));
    EXPECT_TRUE(Manager().GetRPCBuffer().empty());
    EXPECT_TRUE(CallsReceived(b).empty());

    // An honest instantiation is made, relayed and buffered.
    ASSERT_TRUE(a.Send(Instantiate(guid, {NetworkViewID::Allocated(7)})));
    ASSERT_TRUE(PumpUntil([&] { Step({&a, &b}); }, [&] { return !CallsReceived(b).empty(); }));
    NetworkView* made = Manager().FindView(NetworkViewID::Allocated(7));
    ASSERT_NE(nullptr, made);
    EXPECT_EQ(Vector3f(1.0f, 2.0f, 3.0f), TransformOf(*made).GetPosition());
    EXPECT_EQ(1u, Manager().GetRPCBuffer().size());

    // b may destroy neither a's view nor the scene's; a destroys its own.
    netkit::BitStream id7, id1;
    NetworkViewID::Allocated(7).Write(id7);
    scene.GetViewID().Write(id1);
    ASSERT_TRUE(b.Send(Call("__RPCNetworkDestroy", id7)));
    ASSERT_TRUE(b.Send(Call("__RPCNetworkDestroy", id1)));
    HonestCallRuns(a, scene.GetViewID(), {&b});
    EXPECT_NE(nullptr, Manager().FindView(NetworkViewID::Allocated(7)));
    EXPECT_NE(nullptr, Manager().FindView(scene.GetViewID()));
    EXPECT_TRUE(log.Contains("does not own the view"));

    ASSERT_TRUE(a.Send(Call("__RPCNetworkDestroy", id7)));
    ASSERT_TRUE(PumpUntil([&] { Step({&a, &b}); }, [&] { return CallsReceived(b).size() == 2; }));
    EXPECT_EQ("__RPCNetworkDestroy", CallsReceived(b)[1]);
    EXPECT_EQ(nullptr, Manager().FindView(NetworkViewID::Allocated(7)));
}

// OnNetworkInstantiate as a script that destroys its object at once.
int DestroyOnInstantiate(Component& component, const NetworkMessageInfo&)
{
    if (component.GetGameObject() != nullptr)
        DestroyObjectHighLevel(component.GetGameObject(), true);
    return 1;
}

TEST_F(RemoteCallTest, AnInstantiationWhoseScriptsDestroyItAtOnceStillReachesEveryPlayer)
{
    StartServer();
    NetworkPrefabGUID guid;
    guid.data[0] = 0xF1;
    GameObject& prefab = MakeListedPrefab("Flash", guid);
    SetNetworkRPCInvoker(&RecordCall, &DestroyOnInstantiate);
    BareClient a, b;
    Join(a);
    Join(b);

    // From a player: made and gone here, relayed to the other and buffered.
    ASSERT_TRUE(a.Send(Instantiate(guid, {NetworkViewID::Allocated(7)})));
    ASSERT_TRUE(PumpUntil([&] { Step({&a, &b}); }, [&] { return !CallsReceived(b).empty(); }));
    EXPECT_EQ("__RPCNetworkInstantiate", CallsReceived(b)[0]);
    EXPECT_EQ(nullptr, Manager().FindView(NetworkViewID::Allocated(7)));
    EXPECT_EQ(1u, Manager().GetRPCBuffer().size());

    // The server's own: no copy to hand back, but sent all the same.
    EXPECT_EQ(nullptr, Manager().NetworkInstantiate(prefab, Vector3f(0.0f, 0.0f, 0.0f), Quaternionf::identity(), 0));
    ASSERT_TRUE(PumpUntil([&] { Step({&a, &b}); }, [&] { return CallsReceived(b).size() == 2 && !CallsReceived(a).empty(); }));
    EXPECT_EQ(2u, Manager().GetRPCBuffer().size());
}

TEST_F(RemoteCallTest, HostileCallsAreDroppedWithALineAndTheHonestPlayerIsServed)
{
    StartServer();
    NetworkView& view = MakeView("Target", NetworkViewID::Scene(1, 0));
    BareClient stranger, a, honest;
    Join(stranger, false); // connected, never initialised: not a player
    Join(a);
    Join(honest);

    struct Row
    {
        const char* what;
        BareClient* from;
        std::vector<uint8_t> bytes;
        const char* line;
    };
    netkit::BitStream empty;
    netkit::BitStream noTarget;
    view.GetViewID().Write(noTarget);
    noTarget.WriteBits(3, 3);
    const std::vector<Row> rows = {
        {"a call from a system that is not a player", &stranger, ScriptCall("Hit", view.GetViewID(), 0, 1),
         "may not call here"},
        {"a call with no header", &a, Call("Hit", empty), "the call header is truncated"},
        {"a mode-3 call without its flag", &a, Call("Hit", noTarget), "the target flag is missing"},
        {"a call to an unregistered function", &a, ScriptCall("Nope", view.GetViewID(), 0, 1), "unregistered function"},
        {"a batch reply sent to a server", &a, Call("__RPCReceiveViewIDBatch", empty), "Failed receiving RPC batch"},
    };
    for (const Row& row : rows)
    {
        LogCapture log;
        ASSERT_TRUE(row.from->Send(row.bytes)) << row.what;
        HonestCallRuns(honest, view.GetViewID(), {&a, &stranger});
        EXPECT_TRUE(log.Contains(row.line)) << row.what;
        EXPECT_EQ(99, s_Invocations.back().argument) << row.what;
        EXPECT_TRUE(std::all_of(s_Invocations.begin(), s_Invocations.end(),
                                [](const Invocation& i) { return i.argument == 99; }))
            << row.what << ": nothing hostile ran";
        EXPECT_TRUE(Manager().GetRPCBuffer().empty()) << row.what;
    }

    // Batch requests are capped per player.
    LogCapture log;
    for (uint32_t i = 0; i < NetworkManager::kMaxHeldBatchesPerPlayer; ++i)
        ASSERT_TRUE(a.Send(Call("__RPCRequestViewIDBatch", empty)));
    HonestCallRuns(honest, view.GetViewID(), {&a, &stranger});
    EXPECT_EQ(NetworkManager::kMaxHeldBatchesPerPlayer, Manager().GetViewIDAllocator().CountBatchesOf(1));
    EXPECT_TRUE(log.Contains("the most batches allowed"));

    // Script methods cannot take a built-in call's name.
    RegisterScriptRPCName("__RPCNetworkDestroy");
    EXPECT_TRUE(log.Contains("has the name of a built-in call"));
}

TEST_F(RemoteCallTest, APlayerFillsOnlyItsShareOfTheBufferAndACallBeyondItIsNeitherRunNorRelayed)
{
    StartServer();
    NetworkView& view = MakeView("Target", NetworkViewID::Scene(1, 0));
    BareClient a, b;
    Join(a);
    Join(b);
    LogCapture log;
    const int mode = NetworkManager::kRPCOthers | NetworkManager::kRPCBuffered;
    for (size_t i = 0; i <= NetworkManager::kMaxBufferedCallsPerPlayer; ++i)
        ASSERT_TRUE(a.Send(ScriptCall("Hit", view.GetViewID(), mode, int32_t(i))));
    // The last call is the one refused: a's calls arrive in order.
    ASSERT_TRUE(PumpUntil([&] { Step({&a, &b}); }, [&] { return log.Contains("The RPC buffer is full"); }));
    EXPECT_EQ(NetworkManager::kMaxBufferedCallsPerPlayer, Manager().GetRPCBuffer().size());
    EXPECT_EQ(1, log.Count("The RPC buffer is full for player 1"));
    EXPECT_EQ(NetworkManager::kMaxBufferedCallsPerPlayer, s_Invocations.size()) << "the refused call did not run";
    // b still has room of its own.
    ASSERT_TRUE(b.Send(ScriptCall("Hit", view.GetViewID(), mode, 5)));
    ASSERT_TRUE(PumpUntil([&] { Step({&a, &b}); }, [&] { return s_Invocations.back().argument == 5; }));
    EXPECT_EQ(NetworkManager::kMaxBufferedCallsPerPlayer + 1, Manager().GetRPCBuffer().size());
}

// In bytes too: a player who joins late is sent the whole buffer, which
// must fit what the kit holds for one link.
TEST_F(RemoteCallTest, BigBufferedCallsFillAPlayersShareInBytesAndALateJoinerIsSentTheBuffer)
{
    StartServer();
    NetworkView& view = MakeView("Target", NetworkViewID::Scene(1, 0));
    BareClient a, b;
    Join(a);
    Join(b);
    LogCapture log;
    const int mode = NetworkManager::kRPCOthers | NetworkManager::kRPCBuffered;
    const size_t padding = 60 * 1024;
    const size_t fitting = NetworkManager::kMaxBufferedBytesPerPlayer / (padding + 16);
    for (size_t i = 0; i <= fitting; ++i)
        ASSERT_TRUE(a.Send(ScriptCall("Hit", view.GetViewID(), mode, int32_t(i), -1, padding)));
    ASSERT_TRUE(PumpUntil([&] { Step({&a, &b}); }, [&] { return log.Contains("The RPC buffer is full"); }));
    EXPECT_EQ(fitting, Manager().GetRPCBuffer().size());
    // b has a share of its own.
    for (size_t i = 0; i <= fitting; ++i)
        ASSERT_TRUE(b.Send(ScriptCall("Hit", view.GetViewID(), mode, int32_t(i), -1, padding)));
    ASSERT_TRUE(PumpUntil([&] { Step({&a, &b}); }, [&] { return log.Count("The RPC buffer is full") >= 2; }));
    BareClient late;
    Join(late);
    ASSERT_TRUE(PumpUntil([&] { Step({&a, &b, &late}); },
                          [&] { return CallsReceived(late).size() == Manager().GetRPCBuffer().size(); }));
    EXPECT_TRUE(late.peer->IsConnected(late.server));
}

// The server's peer on the test's kit clock, which moves the window of what
// a player has not acknowledged; the manager's clock (what it relays of a
// player's calls) moves with it.
class RemoteCallOnKitClockTest : public RemoteCallTest
{
protected:
    void SetUp() override
    {
        nettest::KitNowForTests() = 1;
        NetworkManager::SetPeerFactory([] { return netkit::CreateEnetPeer(nettest::KitClockForTests()); });
        RemoteCallTest::SetUp();
    }
    void TearDown() override
    {
        RemoteCallTest::TearDown();
        NetworkManager::SetPeerFactory(nullptr);
    }
    // Players from loopback addresses of their own (an address holds a few).
    void JoinPlayers(std::vector<std::unique_ptr<BareClient>>& players, int count, int firstAddress)
    {
        for (int i = 0; i < count; ++i)
        {
            players.emplace_back(new BareClient(0, ("127.0.0." + std::to_string(firstAddress + i / 4)).c_str()));
            Join(*players.back());
        }
    }
    bool IsPlayer(const BareClient& client)
    {
        const netkit::SystemAddress own = client.peer->GetOwnAddress();
        for (const PlayerRecord& player : Manager().GetPlayers())
            if (player.address.ToString() == own.ToString())
                return true;
        return false;
    }
};

// The game server's peer takes the manager's link budgets: a player who
// does not read (acknowledge) the calls it is sent is dropped once it is
// behind by its budget on average, one who reads is served.
TEST_F(RemoteCallOnKitClockTest, APlayerWhoDoesNotReadWhatItIsSentIsDroppedAtTheManagersBudget)
{
    netkit::LinkLimits budgets;
    budgets.sentBytesPerLink = 256 * 1024;
    budgets.sentWindowMs = 1000;
    Manager().SetLinkBudgets(budgets);
    StartServer();
    NetworkView& view = MakeView("Target", NetworkViewID::Scene(1, 0));
    BareClient honest, slow;
    Join(honest);
    Join(slow);
    netkit::BitStream argument;
    const std::vector<uint8_t> big(60 * 1024, 0x5A);
    argument.WriteBytes(big.data(), big.size());
    for (size_t i = 0; i < 60 && Manager().GetPlayers().size() == 2; ++i)
    {
        nettest::KitNowForTests() += 100;
        s_Now += 0.1;
        Manager().SendRPC(view.GetViewID(), "Hit", NetworkManager::kRPCOthers, -1, argument);
        ASSERT_TRUE(PumpUntil([&] { Step({&honest}); }, [&] { return CallsReceived(honest).size() == i + 1; }));
    }
    ASSERT_TRUE(PumpUntil([&] { Step({&honest}); }, [&] { return Manager().GetPlayers().size() == 1; }));
    EXPECT_TRUE(honest.peer->IsConnected(honest.server));
}

// Four players read every call a fifth makes for the others (30 KB each),
// after falling behind once by more than their budget (2 MB of the
// server's own calls: ENet's start-up, a stall): they keep up for a minute
// at the default budget. A sixth who stops reading is dropped.
TEST_F(RemoteCallOnKitClockTest, PlayersWhoCatchUpKeepUpForAMinuteAndOneWhoStopsReadingIsDropped)
{
    ASSERT_TRUE(Manager().StartServer(8, "127.0.0.1", 0));
    NetworkView& view = MakeView("Target", NetworkViewID::Scene(1, 0));
    std::vector<std::unique_ptr<BareClient>> players;
    JoinPlayers(players, 6, 2);
    BareClient& caller = *players[0];
    BareClient& stopped = *players[5];
    const std::vector<BareClient*> readers{players[1].get(), players[2].get(), players[3].get(), players[4].get()};
    LogCapture log;
    // Calls the readers are sent, and those of them the server ran.
    size_t calls = 0, run = 0;
    const auto call = [&] {
        ASSERT_TRUE(caller.Send(ScriptCall("Hit", view.GetViewID(), NetworkManager::kRPCOthers, int32_t(calls), -1,
                                           30 * 1024)));
        ++calls;
        ++run;
        ASSERT_TRUE(PumpUntil([&] { Step({&caller}); }, [&] { return s_Invocations.size() == run; }));
    };
    // The server's own calls are relayed whatever the players' share.
    const auto serverCall = [&] {
        netkit::BitStream argument;
        const std::vector<uint8_t> bytes(30 * 1024, 0x5A);
        argument.WriteBytes(bytes.data(), bytes.size());
        ASSERT_TRUE(Manager().SendRPC(view.GetViewID(), "Hit", NetworkManager::kRPCOthers, -1, argument));
        ++calls;
    };
    const auto readersKeepUp = [&] {
        ASSERT_TRUE(PumpUntil(
            [&] {
                Step({});
                for (BareClient* reader : readers)
                    reader->inbox.Drain();
            },
            [&] {
                for (BareClient* reader : readers)
                    if (CallsReceived(*reader).size() != calls)
                        return false;
                return true;
            },
            20.0));
    };
    // A second of calls every 16 ms that nobody reads: 2.2 MB behind.
    for (int i = 0; i < 64; ++i)
    {
        nettest::KitNowForTests() += 16;
        s_Now += 0.016;
        serverCall();
        Step({&caller});
    }
    readersKeepUp();
    ASSERT_FALSE(HasFatalFailure());
    // Then a call every 250 ms for a minute, within the caller's share.
    for (int i = 0; i < 240 && !HasFatalFailure(); ++i)
    {
        nettest::KitNowForTests() += 250;
        s_Now += 0.25;
        call();
        readersKeepUp();
    }
    ASSERT_FALSE(HasFatalFailure());
    for (BareClient* reader : readers)
        EXPECT_TRUE(IsPlayer(*reader));
    EXPECT_FALSE(IsPlayer(stopped));
    EXPECT_TRUE(log.Contains("Dropped the link from " + stopped.peer->GetOwnAddress().ToString() +
                             ": it has not acknowledged"));
    EXPECT_EQ(1u, log.Count("Dropped the link from"));
}

// A player who calls for the others faster than its share of what the
// server relays is relayed only within it: its readers are never sent more
// than they keep up with. The server still runs every call.
TEST_F(RemoteCallOnKitClockTest, CallsForOthersPastTheSendersShareAreNotRelayed)
{
    ASSERT_TRUE(Manager().StartServer(8, "127.0.0.1", 0));
    NetworkView& view = MakeView("Target", NetworkViewID::Scene(1, 0));
    std::vector<std::unique_ptr<BareClient>> players;
    JoinPlayers(players, 2, 2);
    LogCapture log;
    // 6 MB in no time: the burst is 4 MB.
    for (int i = 0; i < 60; ++i)
        ASSERT_TRUE(players[0]->Send(ScriptCall("Hit", view.GetViewID(), NetworkManager::kRPCOthers, i, -1, 100 * 1024)));
    ASSERT_TRUE(PumpUntil([&] { Step({players[0].get(), players[1].get()}); }, [&] { return s_Invocations.size() == 60; }));
    const size_t withinBurst = size_t(NetworkManager::kRelayBurstBytes / (100 * 1024 + 20));
    ASSERT_TRUE(PumpUntil([&] { Step({players[1].get()}); },
                          [&] { return CallsReceived(*players[1]).size() == withinBurst; }));
    EXPECT_TRUE(log.Contains("faster than its share"));
    // A second later its share has come back.
    s_Now += 1.0;
    nettest::KitNowForTests() += 1000;
    ASSERT_TRUE(players[0]->Send(ScriptCall("Hit", view.GetViewID(), NetworkManager::kRPCOthers, 60, -1, 100 * 1024)));
    ASSERT_TRUE(PumpUntil([&] { Step({players[0].get(), players[1].get()}); },
                          [&] { return CallsReceived(*players[1]).size() == withinBurst + 1; }));
    EXPECT_TRUE(players[1]->peer->IsConnected(players[1]->server));
}

// One call of a megabyte for forty players: the server holds its bytes
// once, and nobody is dropped.
TEST_F(RemoteCallOnKitClockTest, ACallOfAMegabyteForFortyPlayersDropsNobody)
{
    ASSERT_TRUE(Manager().StartServer(48, "127.0.0.1", 0));
    NetworkView& view = MakeView("Target", NetworkViewID::Scene(1, 0));
    std::vector<std::unique_ptr<BareClient>> players;
    JoinPlayers(players, 40, 2);
    LogCapture log;
    ASSERT_TRUE(players[0]->Send(ScriptCall("Hit", view.GetViewID(), NetworkManager::kRPCOthers, 7, -1, 1000 * 1024)));
    ASSERT_TRUE(PumpUntil(
        [&] {
            Step({});
            for (auto& player : players)
                player->inbox.Drain();
        },
        [&] {
            for (size_t i = 1; i < players.size(); ++i)
                if (CallsReceived(*players[i]).size() != 1)
                    return false;
            return true;
        },
        30.0));
    EXPECT_EQ(40u, Manager().GetPlayers().size());
    EXPECT_FALSE(log.Contains("Dropped the link"));
}

TEST_F(RemoteCallTest, TheBufferedCallsOfPlayersWhoLeftGoWithThemAndLeaveRoomForThoseWhoStay)
{
    StartServer();
    NetworkView& view = MakeView("Target", NetworkViewID::Scene(1, 0));
    const int mode = NetworkManager::kRPCOthers | NetworkManager::kRPCBuffered;
    netkit::BitStream argument;
    WriteIntBE(argument, 42);
    ASSERT_TRUE(Manager().SendRPC(view.GetViewID(), "Hit", mode, -1, argument));
    LogCapture log;
    // Sixteen players from one address each fill their share and leave:
    // together they would fill the whole buffer.
    for (int cycle = 0; cycle < 16; ++cycle)
    {
        BareClient leaving;
        Join(leaving);
        const size_t before = s_Invocations.size();
        for (size_t i = 0; i < NetworkManager::kMaxBufferedCallsPerPlayer; ++i)
            ASSERT_TRUE(leaving.Send(ScriptCall("Hit", view.GetViewID(), mode, int32_t(i))));
        ASSERT_TRUE(PumpUntil([&] { Step({&leaving}); }, [&] {
            return s_Invocations.size() == before + NetworkManager::kMaxBufferedCallsPerPlayer ||
                   log.Contains("The RPC buffer is full");
        }));
        leaving.peer->Shutdown(100);
        ASSERT_TRUE(PumpUntil([&] { Step({}); }, [&] { return Manager().GetPlayers().empty(); })) << cycle;
    }
    EXPECT_FALSE(log.Contains("The RPC buffer is full"));
    ASSERT_EQ(1u, Manager().GetRPCBuffer().size()) << "the server's own call stays";
    EXPECT_EQ(0, Manager().GetRPCBuffer()[0].senderID);

    // An honest player hears only the server's call, and its own is buffered.
    BareClient honest;
    Join(honest);
    ASSERT_TRUE(honest.Send(ScriptCall("Hit", view.GetViewID(), mode, 99)));
    ASSERT_TRUE(PumpUntil([&] { Step({&honest}); }, [&] { return s_Invocations.back().argument == 99; }));
    EXPECT_EQ(2u, Manager().GetRPCBuffer().size());
    EXPECT_EQ(std::vector<std::string>{"Hit"}, CallsReceived(honest));
}

TEST_F(RemoteCallTest, AClientGetsABatchOnlyFromItsServerAfterAskingForIt)
{
    BareClient server(4);
    ASSERT_EQ(0, Manager().Connect("127.0.0.1", server.peer->GetOwnAddress().port, ""));
    ASSERT_TRUE(PumpUntil([&] { Step({&server}); }, [&] { return !server.Messages(NetworkManager::kRequestClientInit).empty(); }));
    const netkit::SystemAddress client = server.Messages(NetworkManager::kRequestClientInit)[0]->sender;
    server.server = client;
    ASSERT_TRUE(server.Send(BigEndianInts(NetworkManager::kClientInit, {1, 0, 1, 50, 1, 0})));
    ASSERT_TRUE(PumpUntil([&] { Step({&server}); }, [&] { return Manager().GetPeerType() == NetworkManager::kClient; }));

    netkit::BitStream batch;
    WriteIntBE(batch, 9);
    LogCapture log;
    ASSERT_TRUE(server.Send(Call("__RPCReceiveViewIDBatch", batch)));
    ASSERT_TRUE(PumpUntil([&] { Step({&server}); }, [&] { return log.Contains("Failed receiving RPC batch index"); }));
    EXPECT_EQ(Manager().GetViewIDAllocator().GetFreeCount(), 49u) << "an unasked batch is not fed";

    ASSERT_TRUE(Manager().RequestViewIDBatch());
    ASSERT_TRUE(PumpUntil([&] { Step({&server}); }, [&] { return !CallsReceived(server).empty(); }));
    EXPECT_EQ("__RPCRequestViewIDBatch", CallsReceived(server)[0]);
    ASSERT_TRUE(server.Send(Call("__RPCReceiveViewIDBatch", batch)));
    ASSERT_TRUE(PumpUntil([&] { Step({&server}); }, [&] { return Manager().GetOutstandingBatchRequests() == 0; }));
    EXPECT_EQ(Manager().GetViewIDAllocator().GetFreeCount(), 99u);
}

} // namespace
