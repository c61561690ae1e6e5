// An arriving remote call with (int, float, Vector3) arguments, from the
// kit's call frame (as the manager dispatches a received packet from a
// listed player) to the script method's return, against the baseline of the
// same method called straight through its cached unmanaged thunk with the
// same values.

#include <benchmark/benchmark.h>
#include <mono/metadata/appdomain.h>
#include <mono/metadata/class.h>
#include <mono/metadata/object.h>

#include "Platform/NetKit/NetKit.h"
#include "Platform/NetKit/RemoteCall.h"
#include "Runtime/BaseClasses/EngineInitialization.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/Export/NetworkBindings.h"
#include "Runtime/Math/Vector3.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/MonoScript.h"
#include "Runtime/Network/NetworkManager.h"
#include "Runtime/Network/NetworkStreams.h"
#include "Runtime/Network/NetworkView.h"
#include "Runtime/Network/RegisterNetworkClasses.h"
#include "Runtime/Network/RemoteCalls.h"
#include "Tests/Runtime/Mono/ScriptingTestRuntime.h"

namespace
{

// The runtime's thunks take value-type arguments boxed.
typedef void (*ReceiveThunk)(MonoObject* self, int32_t count, float amount, MonoObject* where, MonoObject** exception);

// A server with one listed player, a view on a game object with the
// receiving script, and the call frame that player sends.
class CallScene
{
public:
    // Both benchmarks share this one scene, built on the first call. A setup that fails is not
    // tried again.
    static CallScene& Get()
    {
        static CallScene s_Scene;
        return s_Scene;
    }

    // Check this before using the other accessors: Manager() and Script() dereference pointers
    // that stay null when the constructor returns early.
    bool IsReady() const { return m_Ready; }
    NetworkManager& Manager() { return *m_Manager; }
    const netkit::Packet& Call() const { return m_Call; }
    MonoBehaviour& Script() { return *m_Script; }
    ReceiveThunk Thunk() const { return m_Thunk; }
    float Last() const
    {
        float last = 0.0f;
        // Static fields belong to a class within a domain, so the read goes through the class's
        // vtable in the current domain.
        mono_field_static_get_value(mono_class_vtable(mono_domain_get(), m_Class), m_LastField, &last);
        return last;
    }

private:
    // Each step that can fail returns early and leaves m_Ready false, which the benchmarks report
    // as an error instead of timing a half-built scene.
    CallScene()
    {
        RegisterNetworkClasses();
        ScriptingTestRuntime& runtime = ScriptingTestRuntime::Get();
        MonoManager& mono = runtime.LoadedManager();
        // The class callbacks: the network view class installs the RPC-name hook.
        InitializeEngineGraphics();
        if (!CheckNetworkScriptLayouts(mono.GetCommonClasses()))
            return;
        m_Manager = static_cast<NetworkManager*>(Object::Produce(ClassID(NetworkManager), 0, nullptr, CreateNormal));
        // The manager is put in the context before it is reset, awakened and started as a server.
        SetManagerPtrInContext(ManagerContext::kNetworkManager, m_Manager);
        m_Manager->Reset();
        m_Manager->AwakeFromLoad(kAwakeFromCreate);
        if (!m_Manager->StartServer(4, "127.0.0.1", 0))
            return;
        // The join and the timed call carry this same sender address, so the call comes from a
        // player the manager has already been told about.
        netkit::SystemAddress player;
        player.host = 0x7F000001;
        player.port = 9;
        netkit::Packet join;
        join.sender = player;
        join.data = {NetworkManager::kRequestClientInit, 0, 0, 0, 1};
        // Handled here, outside any timing, because it must come before the first remote call.
        m_Manager->ProcessPacket(join);

        m_Class = mono_class_from_name(runtime.TestScriptsImage(), "ScriptingTests", "RpcBench");
        if (m_Class == nullptr)
            return;
        m_LastField = mono_class_get_field_from_name(m_Class, "s_Last");
        MonoScript* script = CreateScriptForClass(m_Class);
        GameObject* gameObject = CreateGameObject("Receiver", "Transform", nullptr);
        std::string error;
        m_Script = static_cast<MonoBehaviour*>(AddComponent(*gameObject, ClassID(MonoBehaviour), script, &error));
        auto* view = static_cast<NetworkView*>(AddComponent(*gameObject, ClassID(NetworkView), nullptr, &error));
        if (m_Script == nullptr || view == nullptr)
            return;
        // The ID is set before the packet is built, as the packet copies it from the view.
        view->SetViewID(NetworkViewID::Scene(1, 0));

        netkit::BitStream arguments;
        // The payload order is fixed: the view ID, the call mode in 3 bits, then the arguments in
        // the order of the script method's parameters. The values 3, 0.5 and (1, 2, 4) match those
        // the thunk benchmark passes, so both rows do the same script work.
        view->GetViewID().Write(arguments);
        arguments.WriteBits(NetworkManager::kRPCServer, 3);
        WriteIntBE(arguments, 3);
        WriteFloatBE(arguments, 0.5f);
        for (float value : {1.0f, 2.0f, 4.0f})
            WriteFloatBE(arguments, value);
        m_Call.sender = player;
        m_Call.data = netkit::EncodeRemoteCall("Receive", arguments, true, 1000);
        // The cast isn't checked by the compiler. ReceiveThunk must follow the script method's
        // parameters, with the instance in front and the exception slot at the end.
        m_Thunk = reinterpret_cast<ReceiveThunk>(mono_method_get_unmanaged_thunk(script->FindMethod("Receive")));
        // Reached only when every earlier step has worked. The name must also be registered as a
        // remote call, and the thunk must exist.
        m_Ready = m_Manager->IsRPCRegistered("Receive") && m_Thunk != nullptr;
    }

    bool m_Ready = false;
    NetworkManager* m_Manager = nullptr;
    MonoBehaviour* m_Script = nullptr;
    MonoClass* m_Class = nullptr;
    MonoClassField* m_LastField = nullptr;
    netkit::Packet m_Call;
    ReceiveThunk m_Thunk = nullptr;
};

// Times ProcessPacket on the one packet encoded during setup, so the cost of encoding is left out.
void BM_ArrivingCallFromFrameToReturn(benchmark::State& state)
{
    CallScene& scene = CallScene::Get();
    if (!scene.IsReady())
    {
        state.SkipWithError("The call scene could not be made");
        return;
    }
    for (auto _ : state)
        scene.Manager().ProcessPacket(scene.Call());
    // Read once after the loop, so the check adds nothing to the timing. 7.5 is the value the
    // script leaves in s_Last for these arguments.
    if (scene.Last() != 7.5f)
        state.SkipWithError("The call did not arrive with its arguments");
}
BENCHMARK(BM_ArrivingCallFromFrameToReturn);

void BM_DirectCallThroughTheCachedThunk(benchmark::State& state)
{
    CallScene& scene = CallScene::Get();
    if (!scene.IsReady())
    {
        state.SkipWithError("The call scene could not be made");
        return;
    }
    MonoObject* instance = scene.Script().GetInstance();
    const ReceiveThunk thunk = scene.Thunk();
    // Boxed once: the baseline pays for no allocation.
    Vector3f where(1.0f, 2.0f, 4.0f);
    MonoObject* boxed = mono_value_box(mono_domain_get(), GetMonoManager()->GetCommonClasses().vector3, &where);
    // The pinned handle keeps the boxed vector alive and in place while native code holds its bare
    // pointer. It is freed after the last call.
    const uint32_t pin = mono_gchandle_new(boxed, true);
    for (auto _ : state)
    {
        // Cleared for each call, since the thunk reports a thrown exception through this slot.
        MonoObject* exception = nullptr;
        thunk(instance, 3, 0.5f, boxed, &exception);
    }
    mono_gchandle_free(pin);
    if (scene.Last() != 7.5f)
        state.SkipWithError("The thunk did not pass the arguments");
}
BENCHMARK(BM_DirectCallThroughTheCachedThunk);

} // namespace
