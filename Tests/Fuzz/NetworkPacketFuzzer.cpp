// Fuzzing of everything that reads a packet from a remote system. The first
// input byte picks the reader, the rest is the packet:
//   0  the kit's handshake frame decoder
//   1  NetworkViewID::Read, repeatedly to the end of the stream
//   2  the state packer unpacking a pose, plain and delta
//   3  the network manager as a server dispatching the packet from a player
//   4  the same from a stranger (a link that never asked to play), which
//      is also the proxy the server joined: its 135 and 136 are taken
//   5  the manager as a client awaiting its initialisation from its server
//   6  the same once initialised, with transform, animation and unsupported views
//   7  the kit's call frame decoder, then the frame's arguments read as
//      strings and view IDs
//   8  the master server interface taking the packet from its master
//      server, once with the manager a registered server and once a client
//   9  the manager as a client punching through to a NAT target, the packet
//      from its facilitator (69, 71) or as a kit event (73, 74)
//  10  the manager as a client joining through the proxy, the packet from
//      the proxy before and after its initialisation (it counts as the
//      server's)
// Modes 3 to 6 take remote calls (frame 11, with a listed prefab to
// instantiate and a registered script function) and 130 too.
// The manager runs over a null kit peer (nettest::NullPeer): nothing touches a socket, and every
// send the manager makes is swallowed.
//
// Built like the other fuzz targets: NetworkPacketFuzzer (libFuzzer, clang
// only) and NetworkPacketFuzzReplay (KESTROM_FUZZ_REPLAY_MAIN), whose smoke
// run over the seeds and seeded mutations is a ctest test; see FuzzReplay.h.

#include <cstdint>
#include <vector>

#include "Platform/NetKit/Database.h"
#include "Platform/NetKit/Handshake.h"
#include "Platform/NetKit/HostTable.h"
#include "Platform/NetKit/NatPunchthrough.h"
#include "Platform/NetKit/NetKit.h"
#include "Platform/NetKit/RemoteCall.h"
#include "Runtime/Animation/Animation.h"
#include "Runtime/Animation/RegisterAnimationClasses.h"
#include "Runtime/BaseClasses/EngineClassList.h"
#include "Runtime/BaseClasses/EngineInitialization.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/BaseClasses/MessageHandler.h"
#include "Runtime/Graphics/Transform.h"
#include "Runtime/Math/Quaternion.h"
#include "Runtime/Math/Vector3.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Runtime/Network/MasterServerInterface.h"
#include "Runtime/Network/NetworkManager.h"
#include "Runtime/Network/NetworkStreams.h"
#include "Runtime/Network/NetworkView.h"
#include "Runtime/Network/RegisterNetworkClasses.h"
#include "Runtime/Network/RemoteCalls.h"
#include "Runtime/Network/StatePacker.h"
#include "Runtime/Threads/Thread.h"
#include "Runtime/Utilities/LogAssert.h"
#include "Tests/Platform/NetKit/NetKitTestSupport.h"

using nettest::BigEndianInts;

namespace
{

std::unique_ptr<netkit::Peer> MakeNullPeer()
{
    return std::unique_ptr<netkit::Peer>(new nettest::NullPeer);
}

netkit::SystemAddress Address(uint16_t port)
{
    netkit::SystemAddress address;
    address.host = 0x7F000001;
    address.port = port;
    return address;
}

const uint16_t kPlayerPort = 2000;
const uint16_t kStrangerPort = 3000;
const uint16_t kServerPort = 4000;

void StartEngine()
{
    static bool s_Started = false;
    if (s_Started)
        return;
    s_Started = true;
    Thread::SetMainThreadID(Thread::GetCurrentThreadID());
    SetConsoleMuted(true);
    RegisterAnimationClasses();
    RegisterNetworkClasses();
    InitializeEngine();
    InitializeAllClasses();
    InitializeMessageHandlers();
    NetworkManager::SetPeerFactory(&MakeNullPeer);
    MasterServerInterface::SetPeerFactory(&MakeNullPeer);
    RegisterScriptRPCName("Hit");
}

NetworkPrefabGUID ShipGUID()
{
    NetworkPrefabGUID guid;
    guid.data[0] = 5;
    return guid;
}

netkit::Packet MakePacket(uint16_t port, std::vector<uint8_t> bytes)
{
    netkit::Packet packet;
    packet.sender = Address(port);
    packet.peerId = "1";
    packet.data = std::move(bytes);
    return packet;
}

// One manager in the context with a few views, made and destroyed per input.
struct World
{
    NetworkManager* manager = nullptr;
    // By instance ID: a destroy call may take them.
    std::vector<int> objects;

    World()
    {
        manager = static_cast<NetworkManager*>(Object::Produce(ClassID(NetworkManager), 0, nullptr, CreateNormal));
        SetManagerPtrInContext(ManagerContext::kNetworkManager, manager);
        manager->Reset();
        manager->AwakeFromLoad(kAwakeFromCreate);
    }
    ~World()
    {
        // A destroy call may have taken some, an instantiation added others:
        // everything with a view goes, by reference.
        std::vector<int> remaining = objects;
        for (ListNode<NetworkView>& node : manager->GetAllViews())
            if (GameObject* object = node->GetGameObject())
                remaining.push_back(object->GetInstanceID());
        for (int instanceID : remaining)
            if (GameObject* object = dynamic_instanceID_cast<GameObject>(instanceID))
                DestroyGameObjectHierarchy(*object);
        SetManagerPtrInContext(ManagerContext::kNetworkManager, nullptr);
        DestroySingleObject(manager);
    }

    NetworkView* AddView(const NetworkViewID& id, int sync, const char* observed)
    {
        GameObject* object = CreateGameObject("view", "Transform", nullptr);
        objects.push_back(object->GetInstanceID());
        NetworkView* view = static_cast<NetworkView*>(AddComponent(*object, ClassID(NetworkView), nullptr, nullptr));
        if (view == nullptr)
            return nullptr;
        if (observed != nullptr)
        {
            Component* component = AddComponentByName(*object, observed, nullptr);
            view->SetObserved(component);
        }
        view->SetStateSynchronization(sync);
        view->SetViewID(id);
        return view;
    }

    // Views of every kind; received states run through each.
    void AddViews()
    {
        AddView(NetworkViewID::Scene(1, 0), NetworkView::kSyncReliableDelta, nullptr);
        AddView(NetworkViewID::Allocated(7), NetworkView::kSyncUnreliable, nullptr);
        AddView(NetworkViewID::Allocated(8), NetworkView::kSyncReliableDelta, "Animation");
        AddView(NetworkViewID::Allocated(9), NetworkView::kSyncUnreliable, "Animation");
        AddView(NetworkViewID::Allocated(10), NetworkView::kSyncReliableDelta, nullptr);
        // Observing itself: a kind that cannot be synchronised.
        NetworkView* self = AddView(NetworkViewID::Allocated(11), NetworkView::kSyncUnreliable, nullptr);
        if (self != nullptr)
            self->SetObserved(self);
        // A listed prefab with one view, for network instantiation.
        NetworkView* ship = AddView(NetworkViewID(), NetworkView::kSyncReliableDelta, nullptr);
        if (ship != nullptr)
            manager->SetAssetToPrefab(ShipGUID(), ship->GetGameObject());
    }
};

void FuzzManager(int mode, const std::vector<uint8_t>& packet)
{
    World world;
    NetworkManager& manager = *world.manager;
    if (mode == 3 || mode == 4)
    {
        manager.StartServer(8, "127.0.0.1", 0);
        manager.SetProxy("127.0.0.1", kStrangerPort, "");
        manager.SetUseProxy(true);
        manager.ProcessPacket(MakePacket(kStrangerPort, {netkit::kConnectionAccepted}));
        manager.ProcessPacket(MakePacket(kPlayerPort, BigEndianInts(131, {1})));
        world.AddViews();
        const uint16_t from = mode == 3 ? kPlayerPort : kStrangerPort;
        manager.ProcessPacket(MakePacket(from, packet));
        // A reliable view's delta follows an initial state.
        std::vector<uint8_t> again = packet;
        if (again.size() > 9 && again[0] == netkit::kTimestamp)
            again[9] = 127;
        manager.ProcessPacket(MakePacket(from, again));
        manager.NetworkUpdate();
        return;
    }
    if (mode == 9)
    {
        netkit::SystemAddress facilitator = Address(kStrangerPort);
        manager.ChangeFacilitator(FromKitAddress(facilitator));
        manager.ConnectThroughNat(netkit::HostPeerId(Address(kServerPort)), "");
        manager.ProcessPacket(MakePacket(kStrangerPort, {netkit::kConnectionAccepted}));
        manager.ProcessPacket(MakePacket(kStrangerPort, packet));
        manager.ProcessPacket(MakePacket(kServerPort, packet));
        manager.NetworkUpdate();
        return;
    }
    if (mode == 10)
    {
        manager.SetProxy("127.0.0.1", kStrangerPort, "");
        manager.SetUseProxy(true);
        manager.Connect("127.0.0.1", kServerPort, "pw");
        manager.ProcessPacket(MakePacket(kStrangerPort, {netkit::kConnectionAccepted}));
        manager.ProcessPacket(MakePacket(kStrangerPort, packet));
        manager.ProcessPacket(MakePacket(kStrangerPort, BigEndianInts(129, {1, 0, 2, 50, 2, 2, 3})));
        world.AddViews();
        manager.ProcessPacket(MakePacket(kStrangerPort, packet));
        manager.NetworkUpdate();
        return;
    }
    manager.Connect("127.0.0.1", kServerPort, "");
    manager.ProcessPacket(MakePacket(kServerPort, {netkit::kConnectionAccepted}));
    if (mode == 6)
    {
        manager.ProcessPacket(MakePacket(kServerPort, BigEndianInts(129, {1, 0, 2, 50, 2, 2, 3})));
        world.AddViews();
    }
    manager.ProcessPacket(MakePacket(kServerPort, packet));
    manager.NetworkUpdate();
}

std::vector<std::string> FuzzAddresses()
{
    return {"10.0.0.5"};
}

void FuzzMasterServerInterface(const std::vector<uint8_t>& packet)
{
    MasterServerInterface::SetAddressSource(&FuzzAddresses);
    for (bool server : {true, false})
    {
        World world;
        MasterServerInterface* master = static_cast<MasterServerInterface*>(
            Object::Produce(ClassID(MasterServerInterface), 0, nullptr, CreateNormal));
        SetManagerPtrInContext(ManagerContext::kMasterServerInterface, master);
        master->SetMasterServerAddress("127.0.0.1", kServerPort);
        if (server)
        {
            world.manager->StartServer(8, "127.0.0.1", 0);
            master->RegisterHost("Race", "Fast", "");
        }
        else
        {
            master->QueryHostList("Race");
        }
        master->ProcessPacket(MakePacket(kServerPort, {netkit::kConnectionAccepted}));
        master->ProcessPacket(MakePacket(kServerPort, packet));
        SetManagerPtrInContext(ManagerContext::kMasterServerInterface, nullptr);
        DestroySingleObject(master);
    }
}

void FuzzPacker(const std::vector<uint8_t>& bytes)
{
    for (bool delta : {false, true})
    {
        netkit::BitStream stream(bytes.data(), bytes.size());
        std::vector<uint8_t> previous(bytes.begin(), bytes.begin() + std::min<size_t>(bytes.size(), 20));
        std::vector<uint8_t> next;
        StatePacker plain(stream, true);
        StatePacker withDelta(stream, true, previous.data(), previous.size(), next);
        StatePacker& packer = delta ? withDelta : plain;
        Vector3f v;
        Quaternionf q;
        int32_t i = 0;
        bool b = false;
        uint8_t byte = 0;
        NetworkViewID id;
        uint8_t block[8];
        packer.PackVector3(v, 0.01f);
        packer.PackQuaternion(q, 0.01f);
        packer.PackInt(i);
        packer.PackBool(b);
        packer.PackByte(byte);
        packer.PackViewID(id);
        if (!delta)
            packer.PackBytes(block, sizeof(block));
    }
}

void FuzzCallFrame(const std::vector<uint8_t>& bytes)
{
    netkit::RemoteCall call;
    std::string error;
    if (!netkit::DecodeRemoteCall(bytes.data(), bytes.size(), call, error))
        return;
    netkit::BitStream stream = netkit::BitStream::FromBits(call.data, call.bitCount);
    std::string text;
    bool valid = false;
    NetworkViewID id;
    while (netkit::ReadRemoteString(stream, text, valid) && id.Read(stream))
    {
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    StartEngine();
    const int mode = data[0] % 11;
    const std::vector<uint8_t> packet(data + 1, data + size);
    switch (mode)
    {
    case 0:
    {
        netkit::HandshakeFrame frame;
        std::string error;
        netkit::DecodeHandshake(packet.data(), packet.size(), frame, error);
        break;
    }
    case 1:
    {
        netkit::BitStream stream(packet.data(), packet.size());
        NetworkViewID id;
        while (id.Read(stream))
        {
        }
        break;
    }
    case 2: FuzzPacker(packet); break;
    case 7: FuzzCallFrame(packet); break;
    case 8: FuzzMasterServerInterface(packet); break;
    default: FuzzManager(mode, packet); break;
    }
    return 0;
}

#ifdef KESTROM_FUZZ_REPLAY_MAIN

#include "Tests/Fuzz/FuzzReplay.h"

namespace
{

std::vector<FuzzInput> WithMode(uint8_t mode, std::vector<uint8_t> packet)
{
    packet.insert(packet.begin(), mode);
    return {packet};
}

std::vector<uint8_t> State(int number, const NetworkViewID& id, int floats)
{
    netkit::BitStream stream;
    stream.WriteBits(netkit::kTimestamp, 8);
    WriteTimeBE(stream, 77);
    stream.WriteBits(uint32_t(number), 8);
    id.Write(stream);
    for (int i = 0; i < floats; ++i)
    {
        stream.WriteBit(true);
        WriteFloatBE(stream, float(i) * 0.5f + (i == 6 ? 1.0f : 0.0f));
    }
    return std::vector<uint8_t>(stream.GetData(), stream.GetData() + stream.GetNumberOfBytesUsed());
}

// A script call, an instantiation of the listed prefab, a destruction and a
// batch request, as a player would send them.
std::vector<std::vector<uint8_t>> Calls()
{
    netkit::BitStream script;
    NetworkViewID::Scene(1, 0).Write(script);
    script.WriteBits(6, 3);
    netkit::WriteRemoteString(script, "hello");
    netkit::BitStream instantiate;
    WriteIntBE(instantiate, 0);
    for (uint32_t word : ShipGUID().data)
        WriteIntBE(instantiate, int32_t(word));
    instantiate.WriteBits(255, 8);
    for (float value : {1.0f, 2.0f, 3.0f, 0.0f, 0.0f, 0.0f, 1.0f})
        WriteFloatBE(instantiate, value);
    WriteIntBE(instantiate, 1);
    NetworkViewID::Allocated(3).Write(instantiate);
    netkit::BitStream destroy;
    NetworkViewID::Allocated(7).Write(destroy);
    return {netkit::EncodeRemoteCall("Hit", script, true, 5), netkit::EncodeRemoteCall("__RPCNetworkInstantiate", instantiate, false, 0),
            netkit::EncodeRemoteCall("__RPCNetworkDestroy", destroy, false, 0),
            netkit::EncodeRemoteCall("__RPCRequestViewIDBatch", netkit::BitStream(), false, 0)};
}

std::vector<FuzzInput> MakeSeeds()
{
    std::vector<FuzzInput> seeds;
    auto add = [&](uint8_t mode, std::vector<uint8_t> packet) {
        for (FuzzInput& input : WithMode(mode, std::move(packet)))
            seeds.push_back(input);
    };
    netkit::HandshakeFrame frame;
    frame.kind = netkit::kHandshakeResponse;
    add(0, netkit::EncodeHandshake(frame));
    frame.kind = netkit::kHandshakeAccept;
    add(0, netkit::EncodeHandshake(frame));

    netkit::BitStream ids;
    NetworkViewID::Scene(1023, 3).Write(ids);
    NetworkViewID::Scene(5, 16).Write(ids);
    NetworkViewID::Allocated(16384).Write(ids);
    add(1, std::vector<uint8_t>(ids.GetData(), ids.GetData() + ids.GetNumberOfBytesUsed()));
    add(2, State(127, NetworkViewID::Allocated(7), 14));

    for (uint8_t mode : {3, 4})
    {
        add(mode, State(128, NetworkViewID::Scene(1, 0), 10));
        add(mode, State(128, NetworkViewID::Allocated(7), 10));
        add(mode, State(128, NetworkViewID::Allocated(8), 0));
        add(mode, State(127, NetworkViewID::Allocated(9), 0));
        add(mode, State(128, NetworkViewID::Allocated(11), 3));
        add(mode, BigEndianInts(131, {1}));
        add(mode, BigEndianInts(129, {1, 0, 1, 50, 1, 0}));
        add(mode, {130});
    }
    for (uint8_t mode : {3, 4, 6})
        for (const std::vector<uint8_t>& call : Calls())
            add(mode, call);
    add(3, BigEndianInts(130, {1, 0, -1}));
    add(7, Calls()[0]);
    add(5, BigEndianInts(129, {1, 0, 2, 50, 2, 2, 3}));
    add(5, BigEndianInts(129, {1, 0, 2, 0, 1, 0}));
    add(5, {netkit::kConnectionLost});
    add(6, State(128, NetworkViewID::Scene(1, 0), 10));
    add(6, State(128, NetworkViewID::Allocated(8), 0));
    add(6, {netkit::kDisconnectionNotification});
    // The proxy: a relayed 131 with its password, then a relayed call and
    // state of that proxied player (135 behind 10.0.0.1:5000), and a reply.
    const std::vector<uint8_t> proxied = {135, 0xF5, 0xFF, 0xFF, 0xFE, 0x13, 0x88};
    auto relayed = [&](std::vector<uint8_t> message) {
        message.insert(message.begin(), proxied.begin(), proxied.end());
        return message;
    };
    add(4, relayed(BigEndianInts(131, {1, 0})));
    add(4, relayed(Calls()[0]));
    add(4, relayed(State(128, NetworkViewID::Allocated(7), 10)));
    add(4, relayed({19}));
    add(4, {136, 0, 0, 0, 1, 0x0F, 0xA0});
    // NAT punch-through results and the proxied client's traffic.
    for (const std::vector<uint8_t>& result :
         {netkit::EncodeNatTargetReply(netkit::kNatTargetNotConnected, netkit::HostPeerId(Address(kServerPort))),
          netkit::EncodeNatTargetReply(netkit::kNatTargetConnectionLost, 5), std::vector<uint8_t>{73, 0x80},
          std::vector<uint8_t>{73, 0}, std::vector<uint8_t>{74, 1}, std::vector<uint8_t>{74, 0}})
        add(9, result);
    add(10, BigEndianInts(129, {1, 0, 2, 50, 2, 2, 3}));
    add(10, State(128, NetworkViewID::Scene(1, 0), 10));
    add(10, Calls()[0]);
    add(10, {netkit::kDisconnectionNotification});
    add(8, BigEndianInts(200, {7}));
    add(8, BigEndianInts(202, {3, 0x41424300}));
    add(8, {netkit::kConnectionLost});
    std::vector<uint8_t> redirect = BigEndianInts(201, {0x7FFFFFFE, 0x7FFFFFFE});
    redirect.resize(13);
    add(8, redirect);
    add(8, {netkit::kDatabaseQueryReply, netkit::kDatabaseVersion, 0, 1, 13, 1, 0, 0, 0, 1, 2, 0, 1, '1', 1, 0, 0, 0, 2,
            1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 2, 0, 1, 'G', 1, 0, 0, 0, 1, 1, 0, 0, 0, 4, 1, 0, 0, 0, 0, 3, 0, 0, 1, 0, 0,
            0, 9, 2, 0, 0, 2, 0, 1, '7'});
    return seeds;
}

} // namespace

int main(int argc, char** argv)
{
    FuzzTarget target = {&LLVMFuzzerTestOneInput, &MakeSeeds, 200, 20261214};
    return RunFuzzReplay(target, argc, argv);
}

#endif
