// Scripts observed by network views: the managed NetworkMessageInfo matches
// the engine's record, a view packs and unpacks a script's state through its
// OnSerializeNetworkView with a stream over the packer, the stream is dead
// after the call, and a script that destroys its object while serializing
// leaves nothing dangling.

#include <gtest/gtest.h>
#include <mono/metadata/class.h>
#include <mono/metadata/loader.h>
#include <mono/metadata/object.h>

#include <algorithm>
#include <functional>

#include "Platform/NetKit/NetKit.h"
#include "Platform/NetKit/RemoteCall.h"
#include "Runtime/Export/RegisterInternalCalls.h"
#include "Runtime/Math/Quaternion.h"
#include "Runtime/Math/Vector3.h"
#include "Runtime/Mono/MonoScript.h"
#include "Runtime/Network/NetworkManager.h"
#include "Runtime/Network/NetworkStreams.h"
#include "Runtime/Network/RemoteCalls.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/Export/NetworkBindings.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Network/NetworkView.h"
#include "Runtime/Network/RegisterNetworkClasses.h"
#include "Runtime/Network/StatePacker.h"
#include "Tests/Common/LogCapture.h"
#include "Tests/Platform/NetKit/NetKitTestSupport.h"
#include "Tests/Runtime/Mono/ScriptComponentTestSupport.h"
#include "Tests/Runtime/Mono/ScriptingTestRuntime.h"

namespace
{

// Drives networking code with real managed scripts attached. State tests build two object, script
// and view sets with MakeSynced, pack one view's state into a bit stream and hand the bytes to the
// other; remote call tests write arguments into a stream and compare the text the target scripts
// record. Outcomes are read from managed fields, recorded calls and captured log lines. The
// counter, the name hook, the peer factory and the manager slot outlive a test, so the tests that
// use them reset or restore them.
int s_DeadStreamCalls = 0;

// The test's own packing call: the system has none for scripts.
void SyncedValue_SerializeFloat(MonoObject* stream, float* value)
{
    // A null stream returns uncounted, so the counter speaks solely of stream objects that still
    // exist but have lost their packer.
    if (stream == nullptr)
        return;
    // The managed stream carries the packer's address in a field found by name on its runtime
    // class, so the name here has to match the managed declaration.
    MonoClassField* field = mono_class_get_field_from_name(mono_object_get_class(stream), "m_Ptr");
    void* pointer = nullptr;
    mono_field_get_value(stream, field, &pointer);
    if (pointer == nullptr)
    {
        // Counting instead of dereferencing lets a test see that a script used its stream after
        // the exchange had ended.
        ++s_DeadStreamCalls;
        return;
    }
    // The script passes its float by reference, so the same call can read the value on the sending
    // side and change it on the receiving side.
    static_cast<StatePacker*>(pointer)->PackFloat(*value, 0.01f);
}

// googletest runs this before the first test, so the network classes are registered by the time a
// fixture adds a NetworkView or produces a NetworkManager by class ID. googletest also owns the
// environment and deletes it.
class NetworkClassesEnvironment : public ::testing::Environment
{
public:
    void SetUp() override { RegisterNetworkClasses(); }
};
::testing::Environment* const s_NetworkClasses = ::testing::AddGlobalTestEnvironment(new NetworkClassesEnvironment);

// Adds the packing call and by-name access to the SyncedValue script's fields, so values can be
// planted and read without running managed code.
class NetworkBindings : public ScriptComponentTest
{
protected:
    void SetUp() override
    {
        ScriptComponentTest::SetUp();
        // Once the runtime runs, before the script's first call.
        static bool s_Registered = false;
        // The flag belongs to the process rather than the fixture object, so the call is
        // registered once even though the derived remote call fixture runs this SetUp too.
        if (!s_Registered)
            AddInternalCall("ScriptingTests.SyncedValue::SerializeFloat",
                            reinterpret_cast<const void*>(&SyncedValue_SerializeFloat));
        s_Registered = true;
    }

    // Borrowed pointers: when the game object is destroyed both dangle, so a test that expects
    // this must save an instance ID beforehand.
    struct Synced
    {
        MonoBehaviour* script;
        NetworkView* view;
    };

    // Builds one end of an exchange. Two results given the same ID play the same networked object
    // on two peers, within one process.
    Synced MakeSynced(const NetworkViewID& id)
    {
        GameObject* gameObject = nullptr;
        MonoBehaviour* script = AddScript("SyncedValue", &gameObject);
        EXPECT_NE(nullptr, script);
        std::string error;
        NetworkView* view = static_cast<NetworkView*>(AddComponent(*gameObject, ClassID(NetworkView), nullptr, &error));
        EXPECT_NE(nullptr, view) << error;
        // Observing the script, not another component, is what routes the view's state through the
        // script's own serialization method.
        view->SetObserved(script);
        view->SetStateSynchronization(NetworkView::kSyncUnreliable);
        view->SetViewID(id);
        return Synced{script, view};
    }

    // The name must be a field the script's class has, because the result goes straight into
    // Mono's field accessors.
    static MonoClassField* Field(MonoBehaviour& script, const char* name)
    {
        return mono_class_get_field_from_name(mono_object_get_class(script.GetInstance()), name);
    }
    static void SetValue(MonoBehaviour& script, float value)
    {
        // For a value type field Mono takes the address of the value and copies from it, so a
        // local is enough.
        mono_field_set_value(script.GetInstance(), Field(script, "value"), &value);
    }
    static float GetValue(MonoBehaviour& script)
    {
        float value = 0.0f;
        mono_field_get_value(script.GetInstance(), Field(script, "value"), &value);
        return value;
    }
    // Gives the message info as the script noted it: sender, view ID, then timestamp. An info of
    // {2.5, 3, ID 5} reads "3 AllocatedID: 5 2.5".
    static std::string Heard(MonoBehaviour& script)
    {
        MonoString* text = nullptr;
        mono_field_get_value(script.GetInstance(), Field(script, "heard"), &text);
        // The UTF-8 buffer is a fresh allocation that the caller has to release with mono_free,
        // hence the copy into a std::string first.
        char* utf8 = mono_string_to_utf8(text);
        std::string result = utf8;
        mono_free(utf8);
        return result;
    }
};

TEST_F(NetworkBindings, MessageInfoLayoutMatchesTheEngine)
{
    // The size is pinned apart from the layout check, so a field added to the native record fails
    // here even if the managed class was changed along with it.
    EXPECT_EQ(24u, sizeof(NetworkMessageInfo));
    EXPECT_TRUE(CheckNetworkScriptLayouts(ScriptingTestRuntime::Get().LoadedManager().GetCommonClasses()));
}

TEST_F(NetworkBindings, AScriptPacksAndUnpacksItsStateAndTheStreamDiesAfterTheCall)
{
    Synced sender = MakeSynced(NetworkViewID::Allocated(5));
    Synced receiver = MakeSynced(NetworkViewID::Allocated(5));
    // The receiver's field is left alone, so a 42.5 found there later must have come through the
    // stream.
    SetValue(*sender.script, 42.5f);

    netkit::BitStream stream;
    bool ok = false;
    EXPECT_TRUE(sender.view->PackState(stream, nullptr, nullptr, 127, ok));
    ASSERT_TRUE(ok);
    // While packing there is no incoming message, so the script sees -1 for both the sender and
    // the timestamp, but already the view's real ID.
    EXPECT_EQ("-1 AllocatedID: 5 -1", Heard(*sender.script));

    netkit::BitStream reader(stream.GetData(), stream.GetNumberOfBytesUsed());
    // ReceiveState expects a reader that stands at the state itself, so the 10 leading bytes and
    // then the view ID are consumed first.
    reader.IgnoreBytes(10);
    NetworkViewID id;
    ASSERT_TRUE(id.Read(reader));
    // The timestamp and sender are made up here and the ID comes from the stream; all three must
    // show up in the receiver's text.
    NetworkMessageInfo info{2.5, 3, id};
    receiver.view->ReceiveState(reader, info, 127);
    EXPECT_EQ(42.5f, GetValue(*receiver.script));
    EXPECT_EQ("3 AllocatedID: 5 2.5", Heard(*receiver.script));

    s_DeadStreamCalls = 0;
    // The count rises when a script calls with a stream object whose native pointer is null, so
    // exactly 1 shows that the kept stream was cut off from its packer.
    ScriptingTestRuntime::Get().InvokeTestMethod("SyncedValue", "UseKeptStream", nullptr);
    EXPECT_EQ(1, s_DeadStreamCalls);
}

TEST_F(NetworkBindings, AScriptDestroyingItsObjectWhileSerializingEndsTheExchange)
{
    Synced sender = MakeSynced(NetworkViewID::Allocated(6));
    Synced receiver = MakeSynced(NetworkViewID::Allocated(6));
    netkit::BitStream stream;
    bool ok = false;
    sender.view->PackState(stream, nullptr, nullptr, 127, ok);
    ASSERT_TRUE(ok);

    // Taken while the view is alive, since the pointer may not be used after ReceiveState.
    const int viewID = receiver.view->GetInstanceID();
    // Set after packing and on the receiver alone, so the stream is complete and the destruction
    // happens while state is being read.
    bool destroy = true;
    mono_field_set_value(receiver.script->GetInstance(), Field(*receiver.script, "destroyWhileSerializing"), &destroy);
    netkit::BitStream reader(stream.GetData(), stream.GetNumberOfBytesUsed());
    reader.IgnoreBytes(10);
    NetworkViewID id;
    ASSERT_TRUE(id.Read(reader));
    LogCapture log;
    // The object dies inside this call, with the view's own method still on the stack, so the
    // method has to return without relying on its members.
    receiver.view->ReceiveState(reader, NetworkMessageInfo{0.0, 0, id}, 127);
    EXPECT_EQ(nullptr, Object::IDToPointer(viewID));
}

// ---- Remote calls -----------------------------------------------------------------------------

// A game object with RpcTarget then RpcSecond, both with remote-callable methods.
class NetworkRPCInvocation : public NetworkBindings
{
protected:
    void SetUp() override
    {
        NetworkBindings::SetUp();
        // RpcTarget is added first because dispatch goes through the scripts in order; the
        // expected "first match" results depend on this.
        m_First = AddScript("RpcTarget", &m_GameObject);
        std::string error;
        m_Second = static_cast<MonoBehaviour*>(
            AddComponent(*m_GameObject, ClassID(MonoBehaviour), MakeScript("RpcSecond"), &error));
        // A fatal failure in SetUp makes googletest skip the test body, so the tests can use
        // m_Second unchecked.
        ASSERT_NE(nullptr, m_Second) << error;
    }

    // Invokes the function with the arguments written by write; the calls the scripts recorded.
    template <class Write>
    std::string Call(const char* function, Write write)
    {
        netkit::BitStream stream;
        write(stream);
        // The same message info goes with each call, which is why Hit's record ends in "3
        // AllocatedID: 9 2.5".
        InvokeRPCOnGameObject(*m_GameObject, function, stream, NetworkMessageInfo{2.5, 3, NetworkViewID::Allocated(9)},
                              nullptr);
        return TakeCalls();
    }

    MonoBehaviour* m_First = nullptr;
    MonoBehaviour* m_Second = nullptr;
    // Dangles once a script has destroyed its own object, as DestroySelf does.
    GameObject* m_GameObject = nullptr;
};

// The argument writer for functions called with an empty stream.
void Nothing(netkit::BitStream&)
{
}

TEST_F(NetworkRPCInvocation, ArgumentsDecodeByTheMethodsParametersAndTheFirstMatchingScriptRuns)
{
    const auto intAndFloat = [](netkit::BitStream& s) {
        WriteIntBE(s, 7);
        WriteFloatBE(s, 1.5f);
    };
    const auto oneInt = [](netkit::BitStream& s) { WriteIntBE(s, 4); };
    // One call and its outcome. An empty calls text means that no script method recorded a run,
    // and line is matched as part of a log entry.
    struct Row
    {
        const char* function;
        std::function<void(netkit::BitStream&)> write;
        const char* calls;
        const char* line; // an expected log line, or null
    };
    const std::vector<Row> rows = {
        // 64 bits read; the message info takes none.
        {"Hit", intAndFloat, "RpcTarget.Hit 7 1.5 3 AllocatedID: 9 2.5", nullptr},
        {"Hit", [](netkit::BitStream& s) { WriteIntBE(s, 7); }, "",
         "parameters didn't match the function declaration. 'Hit' of 'RpcTarget'"},
        // A double parameter never runs: the second script's Twice does.
        {"Twice", oneInt, "RpcSecond.Twice 4", "'Twice' of 'RpcTarget'"},
        {"Shared", oneInt, "RpcTarget.Shared 4", nullptr},
        // No attribute in the first script stops the search.
        {"Plain", oneInt, "", "'Plain' in 'RpcTarget' does not have the RPC attribute"},
        {"Missing", oneInt, "", "the function 'Missing' does not exist in any script attached to'"},
        {"Say", [](netkit::BitStream& s) { netkit::WriteRemoteString(s, "h\xC3\xA9llo"); }, "RpcTarget.Say h\xC3\xA9llo",
         nullptr},
        // Text that is not UTF-8 arrives as null and the call runs.
        {"Say", [](netkit::BitStream& s) { netkit::WriteRemoteString(s, "\xFF\xFE"); }, "RpcTarget.Say null", nullptr},
        {"Say", [](netkit::BitStream& s) { s.WriteBits(5000, 16); }, "", "'Say' of 'RpcTarget'"},
        // Arrays only for byte[], and never longer than what remains.
        {"Ints", [](netkit::BitStream& s) { WriteIntBE(s, 0); }, "", "'Ints' of 'RpcTarget'"},
        {"Move",
         [](netkit::BitStream& s) {
             // A vector (1, 2, 3) and then the identity rotation (0, 0, 0, 1), sent as seven
             // floats in a row.
             for (float v : {1.0f, 2.0f, 3.0f, 0.0f, 0.0f, 0.0f, 1.0f})
                 WriteFloatBE(s, v);
             // The byte count goes ahead of the bytes. The script reports this array as "3:200",
             // its length and last element.
             WriteIntBE(s, 3);
             const uint8_t data[] = {1, 2, 200};
             s.WriteBytes(data, 3);
             NetworkViewID::Scene(4, 1).Write(s);
             WriteIntBE(s, 6);
             s.WriteBit(true);
         },
         "RpcTarget.Move 1 1 3:200 SceneID: 4 Level Prefix: 1 6 True", nullptr},
        {"Move",
         [](netkit::BitStream& s) {
             for (float v : {1.0f, 2.0f, 3.0f, 0.0f, 0.0f, 0.0f, 1.0f})
                 WriteFloatBE(s, v);
             WriteIntBE(s, 1000000);
         },
         "", "'Move' of 'RpcTarget'"},
        {"Throw", Nothing, "", "thrown in an RPC"},
    };
    for (const Row& row : rows)
    {
        // A capture per row keeps a line logged by an earlier row from satisfying a later one.
        LogCapture log;
        EXPECT_EQ(row.calls, Call(row.function, row.write)) << row.function;
        if (row.line != nullptr)
        {
            EXPECT_TRUE(log.Contains(row.line)) << row.function << ": " << row.line;
        }
    }
}

TEST_F(NetworkRPCInvocation, ARemoteSystemsCallsOfAMissingFunctionGiveABoundedNumberOfLines)
{
    // A server on a peer without a socket, with one player at 127.0.0.2.
    NetworkManager::SetPeerFactory([] { return std::unique_ptr<netkit::Peer>(new nettest::NullPeer); });
    // May be null, and is put back unchanged at the end.
    NetworkManager* previous = GetNetworkManagerPtr();
    NetworkManager* manager =
        static_cast<NetworkManager*>(Object::Produce(ClassID(NetworkManager), 0, nullptr, CreateNormal));
    SetManagerPtrInContext(ManagerContext::kNetworkManager, manager);
    manager->Reset();
    manager->AwakeFromLoad(kAwakeFromCreate);
    ASSERT_TRUE(manager->StartServer(8, "127.0.0.1", 0));
    netkit::Packet join;
    join.sender.host = 0x7F000002;
    join.sender.port = 5000;
    // This request turns the sender into a player. The remote calls below reuse its address, so
    // they come from a known system.
    join.data = nettest::BigEndianInts(NetworkManager::kRequestClientInit, {1});
    manager->ProcessPacket(join);
    ASSERT_EQ(1u, manager->GetPlayers().size());
    std::string error;
    NetworkView* view = static_cast<NetworkView*>(AddComponent(*m_GameObject, ClassID(NetworkView), nullptr, &error));
    ASSERT_NE(nullptr, view) << error;
    view->SetViewID(NetworkViewID::Scene(3, 0));
    // No script has this function, but its name is registered, so the call gets as far as the
    // search through the object's scripts and fails there.
    RegisterScriptRPCName("Missing");

    netkit::BitStream arguments;
    // The payload order is the view ID, the mode in 3 bits, then the function's own arguments.
    view->GetViewID().Write(arguments);
    arguments.WriteBits(NetworkManager::kRPCServer, 3);
    WriteIntBE(arguments, 4);
    netkit::Packet call;
    call.sender = join.sender;
    call.data = netkit::EncodeRemoteCall("Missing", arguments, false, 0);
    LogCapture log;
    // The packet is encoded once and replayed, so the 2000 failures are identical and come from
    // one system.
    for (int i = 0; i < 2000; ++i)
        manager->ProcessPacket(call);
    EXPECT_EQ(16, log.Count("does not exist in any script"));
    // The total equals the matching count, so the limit is not announced by a line of its own.
    EXPECT_EQ(16u, log.Size());

    // The slot is switched back before the manager is destroyed, so the context does not point at
    // a dead object.
    SetManagerPtrInContext(ManagerContext::kNetworkManager, previous);
    DestroySingleObject(manager);
    NetworkManager::SetPeerFactory(nullptr);
}

TEST_F(NetworkRPCInvocation, AReturnedEnumeratorRunsAsACoroutineAndADestroyedObjectEndsTheCall)
{
    // The routine's first part runs within the call, so its record is there at once; the rest
    // waits on the script.
    EXPECT_EQ("RpcTarget.Routine 1", Call("Routine", Nothing));
    EXPECT_FALSE(m_First->GetActiveCoroutines().empty()) << "the routine waits as a coroutine";

    const int gameObjectID = m_GameObject->GetInstanceID();
    LogCapture log;
    Call("DestroySelf", Nothing);
    EXPECT_EQ(nullptr, Object::IDToPointer(gameObjectID));
    // Losing the object in the middle of a call counts as a normal end, so neither an error nor an
    // exception is logged.
    EXPECT_EQ(0, log.CountOfType(LogType_Error) + log.CountOfType(LogType_Exception));
}

TEST_F(NetworkRPCInvocation, OnNetworkInstantiateGetsTheMessageInfo)
{
    const NetworkMessageInfo info{1.0, 5, NetworkViewID()};
    EXPECT_EQ(1, NotifyNetworkInstantiate(*m_First, info));
    EXPECT_EQ("RpcTarget.OnNetworkInstantiate 5", TakeCalls());
    // The second script sits on the same game object, yet 0 comes back: the notification concerns
    // the given component alone.
    EXPECT_EQ(0, NotifyNetworkInstantiate(*m_Second, info));
}

// At file level because the hook is a plain function pointer and cannot carry a capture.
std::vector<std::string> s_HookedNames;
void RecordName(const char* name)
{
    s_HookedNames.push_back(name);
}

TEST_F(NetworkRPCInvocation, TheMethodCacheHandsTheHookTheNamesWithTheRPCAttribute)
{
    const RPCNameRegistrationHook installed = GetRPCNameRegistrationHook();
    SetRPCNameRegistrationHook(&RecordName);
    s_HookedNames.clear();
    // Making the script builds its method cache, which is when names reach the hook, so the hook
    // has to be installed first.
    MakeScript("RpcSecond");
    SetRPCNameRegistrationHook(installed);
    // Sorted because the order in which the cache visits methods is not part of what is tested.
    std::sort(s_HookedNames.begin(), s_HookedNames.end());
    // Plain is listed because RpcSecond's version has the attribute, unlike the one in RpcTarget.
    EXPECT_EQ((std::vector<std::string>{"Plain", "Shared", "Twice"}), s_HookedNames);
}

} // namespace
