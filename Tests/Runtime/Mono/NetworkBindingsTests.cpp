// Scripts observed by network views: the managed NetworkMessageInfo matches
// the engine's record, a view packs and unpacks a script's state through its
// OnSerializeNetworkView with a stream over the packer, the stream is dead
// after the call, and a script that destroys its object while serializing
// leaves nothing dangling.

#include <gtest/gtest.h>
#include <mono/metadata/class.h>
#include <mono/metadata/loader.h>
#include <mono/metadata/object.h>

#include "Platform/NetKit/NetKit.h"
#include "Runtime/Export/NetworkBindings.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Network/NetworkView.h"
#include "Runtime/Network/RegisterNetworkClasses.h"
#include "Runtime/Network/StatePacker.h"
#include "Tests/Common/LogCapture.h"
#include "Tests/Runtime/Mono/ScriptComponentTestSupport.h"
#include "Tests/Runtime/Mono/ScriptingTestRuntime.h"

namespace
{

int s_DeadStreamCalls = 0;

// The test's own packing call: the system has none for scripts.
void SyncedValue_SerializeFloat(MonoObject* stream, float* value)
{
    if (stream == nullptr)
        return;
    MonoClassField* field = mono_class_get_field_from_name(mono_object_get_class(stream), "m_Ptr");
    void* pointer = nullptr;
    mono_field_get_value(stream, field, &pointer);
    if (pointer == nullptr)
    {
        ++s_DeadStreamCalls;
        return;
    }
    static_cast<StatePacker*>(pointer)->PackFloat(*value, 0.01f);
}

class NetworkClassesEnvironment : public ::testing::Environment
{
public:
    void SetUp() override { RegisterNetworkClasses(); }
};
::testing::Environment* const s_NetworkClasses = ::testing::AddGlobalTestEnvironment(new NetworkClassesEnvironment);

class NetworkBindings : public ScriptComponentTest
{
protected:
    void SetUp() override
    {
        ScriptComponentTest::SetUp();
        // Once the runtime runs, before the script's first call.
        static bool s_Registered = false;
        if (!s_Registered)
            mono_add_internal_call("ScriptingTests.SyncedValue::SerializeFloat",
                                   reinterpret_cast<const void*>(&SyncedValue_SerializeFloat));
        s_Registered = true;
    }

    struct Synced
    {
        MonoBehaviour* script;
        NetworkView* view;
    };

    Synced MakeSynced(const NetworkViewID& id)
    {
        GameObject* gameObject = nullptr;
        MonoBehaviour* script = AddScript("SyncedValue", &gameObject);
        EXPECT_NE(nullptr, script);
        std::string error;
        NetworkView* view = static_cast<NetworkView*>(AddComponent(*gameObject, ClassID(NetworkView), nullptr, &error));
        EXPECT_NE(nullptr, view) << error;
        view->SetObserved(script);
        view->SetStateSynchronization(NetworkView::kSyncUnreliable);
        view->SetViewID(id);
        return Synced{script, view};
    }

    static MonoClassField* Field(MonoBehaviour& script, const char* name)
    {
        return mono_class_get_field_from_name(mono_object_get_class(script.GetInstance()), name);
    }
    static void SetValue(MonoBehaviour& script, float value)
    {
        mono_field_set_value(script.GetInstance(), Field(script, "value"), &value);
    }
    static float GetValue(MonoBehaviour& script)
    {
        float value = 0.0f;
        mono_field_get_value(script.GetInstance(), Field(script, "value"), &value);
        return value;
    }
    static std::string Heard(MonoBehaviour& script)
    {
        MonoString* text = nullptr;
        mono_field_get_value(script.GetInstance(), Field(script, "heard"), &text);
        char* utf8 = mono_string_to_utf8(text);
        std::string result = utf8;
        mono_free(utf8);
        return result;
    }
};

TEST_F(NetworkBindings, MessageInfoLayoutMatchesTheEngine)
{
    EXPECT_EQ(24u, sizeof(NetworkMessageInfo));
    EXPECT_TRUE(CheckNetworkScriptLayouts(ScriptingTestRuntime::Get().LoadedManager().GetCommonClasses()));
}

TEST_F(NetworkBindings, AScriptPacksAndUnpacksItsStateAndTheStreamDiesAfterTheCall)
{
    Synced sender = MakeSynced(NetworkViewID::Allocated(5));
    Synced receiver = MakeSynced(NetworkViewID::Allocated(5));
    SetValue(*sender.script, 42.5f);

    netkit::BitStream stream;
    bool ok = false;
    EXPECT_TRUE(sender.view->PackState(stream, nullptr, nullptr, 127, ok));
    ASSERT_TRUE(ok);
    EXPECT_EQ("-1 AllocatedID: 5 -1", Heard(*sender.script));

    netkit::BitStream reader(stream.GetData(), stream.GetNumberOfBytesUsed());
    reader.IgnoreBytes(10);
    NetworkViewID id;
    ASSERT_TRUE(id.Read(reader));
    NetworkMessageInfo info{2.5, 3, id};
    receiver.view->ReceiveState(reader, info, 127);
    EXPECT_EQ(42.5f, GetValue(*receiver.script));
    EXPECT_EQ("3 AllocatedID: 5 2.5", Heard(*receiver.script));

    s_DeadStreamCalls = 0;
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

    const int viewID = receiver.view->GetInstanceID();
    bool destroy = true;
    mono_field_set_value(receiver.script->GetInstance(), Field(*receiver.script, "destroyWhileSerializing"), &destroy);
    netkit::BitStream reader(stream.GetData(), stream.GetNumberOfBytesUsed());
    reader.IgnoreBytes(10);
    NetworkViewID id;
    ASSERT_TRUE(id.Read(reader));
    LogCapture log;
    receiver.view->ReceiveState(reader, NetworkMessageInfo{0.0, 0, id}, 127);
    EXPECT_EQ(nullptr, Object::IDToPointer(viewID));
}

} // namespace
