// Remote calls reach scripts: the function is looked up in the scripts of
// the view's game object and invoked with arguments decoded from the call's
// stream by the method's own parameter list. The same decoding serves
// OnNetworkInstantiate.
//
// Every length read from the stream is checked against what remains, and
// arrays are accepted only for byte[] parameters: a hostile call can make a
// method fail to match, never make the engine read past the call.

#include "Runtime/Export/NetworkBindings.h"

#include "Platform/NetKit/NetKit.h"
#include "Platform/NetKit/RemoteCall.h"
#include "Runtime/Math/Quaternion.h"
#include "Runtime/Math/Vector3.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/MonoScript.h"
#include "Runtime/Network/NetworkManager.h"
#include "Runtime/Network/NetworkStreams.h"
#include "Runtime/Network/NetworkView.h"
#include "Runtime/Network/RemoteCalls.h"
#include "Runtime/Network/StatePacker.h"
#include "Runtime/Scripting/ManagedException.h"
#include "Runtime/Scripting/ScriptingInvocation.h"
#include "Runtime/Utilities/LogAssert.h"

#include <mono/metadata/appdomain.h>
#include <mono/metadata/class.h>
#include <mono/metadata/object.h>

#include <array>
#include <deque>

namespace
{

const char* const kLogFile = "Runtime/Network/PackMonoRPC";

// A call comes from a remote system: the lines it causes count against
// that system's log budget.
void RPCError(const std::string& text, Object* context, int line)
{
    // The line number comes from the caller's __LINE__, so each message points at the check that
    // failed and not at this helper. Without a context object the message is logged with instance
    // ID 0.
    if (MayLogAboutRemotePacket())
        LogAssertMessageString(text, context != nullptr ? context->GetInstanceID() : 0, kLogFile, line, kLogModeError);
}

// Decoded values for one invocation, released with it: value-type
// arguments are passed to the runtime by address, so each gets a slot that
// stays put.
class ArgumentBlock
{
public:
    // A request must fit one slot of 4 x 8 = 32 bytes, because DecodeArgument writes straight
    // through the result. A 4-byte int uses up a whole slot as well.
    void* Take(size_t size)
    {
        if (size > sizeof(Slot))
            return nullptr;
        m_Slots.emplace_back();
        return m_Slots.back().data();
    }

private:
    typedef std::array<uint64_t, 4> Slot;
    // A deque, since growing at the end keeps references to earlier elements valid. A vector could
    // move its slots while their addresses already stand in the argument list.
    std::deque<Slot> m_Slots;
};

// One parameter's value from the stream; false for a failed read, and
// outMismatch for a type the call cannot carry.
bool DecodeArgument(MonoType* type, netkit::BitStream& stream, StatePacker& packer, const NetworkMessageInfo& info,
                    const CommonScriptingClasses& common, ArgumentBlock& block, void*& outArgument, bool& outMismatch)
{
    // The return value and outMismatch report different things: an unsupported type sets
    // outMismatch but still returns true, as no read failed. The caller has to test both.
    const int kind = mono_type_get_type(type);
    MonoClass* klass = mono_class_from_mono_type(type);
    switch (kind)
    {
    case MONO_TYPE_BOOLEAN:
    {
        // PackBool works on a C++ bool, so the value is read into a local and then converted to
        // the runtime's own boolean type.
        bool value = false;
        packer.PackBool(value);
        auto* slot = static_cast<MonoBoolean*>(block.Take(sizeof(MonoBoolean)));
        *slot = value;
        outArgument = slot;
        return packer.IsOk();
    }
    case MONO_TYPE_I4:
    {
        auto* slot = static_cast<int32_t*>(block.Take(sizeof(int32_t)));
        *slot = 0;
        packer.PackInt(*slot);
        outArgument = slot;
        return packer.IsOk();
    }
    case MONO_TYPE_R4:
    {
        auto* slot = static_cast<float*>(block.Take(sizeof(float)));
        *slot = 0.0f;
        packer.PackFloat(*slot, 0.0f);
        outArgument = slot;
        return packer.IsOk();
    }
    case MONO_TYPE_STRING:
    {
        // Strings and byte arrays are read from the stream itself, the other values through the
        // packer built on that same stream, so parameters must be decoded strictly in declaration
        // order.
        std::string text;
        bool valid = false;
        if (!netkit::ReadRemoteString(stream, text, valid))
            return false;
        // Text that is not UTF-8 arrives as null; the call still runs.
        outArgument = valid ? mono_string_new_len(mono_domain_get(), text.data(), unsigned(text.size())) : nullptr;
        return true;
    }
    case MONO_TYPE_SZARRAY:
    {
        MonoClass* element = mono_class_get_element_class(klass);
        // The element type is tested before the length is read, so an int[] parameter, for
        // example, is a mismatch and consumes nothing.
        if (element != mono_get_byte_class())
        {
            outMismatch = true;
            return true;
        }
        // The length is compared with the unread data before the array is allocated, so a huge
        // claimed length costs no memory. With 40 unread bits left, 40 / 8 = 5 bytes are
        // available: a length of 5 passes and 6 fails.
        int32_t length = 0;
        if (!ReadIntBE(stream, length) || length < 0 || size_t(length) > stream.GetNumberOfUnreadBits() / 8)
            return false;
        // A length of 0 is valid: the method receives an empty array, not null, and the read below
        // is skipped.
        MonoArray* array = mono_array_new(mono_domain_get(), mono_get_byte_class(), uintptr_t(length));
        if (length > 0 && !stream.ReadBytes(mono_array_addr_with_size(array, 1, 0), size_t(length)))
            return false;
        outArgument = array;
        return true;
    }
    // Structs are told apart by their class below. An enum parameter has this kind too, matches
    // none of those classes and ends as a mismatch.
    case MONO_TYPE_VALUETYPE:
        break;
    default: outMismatch = true; return true;
    }
    if (klass == common.networkMessageInfo)
    {
        // This parameter takes nothing from the stream, so it may stand anywhere in the list: for
        // (int, NetworkMessageInfo, float) the int and the float are read one right after the
        // other.
        auto* slot = static_cast<NetworkMessageInfo*>(block.Take(sizeof(NetworkMessageInfo)));
        *slot = info;
        outArgument = slot;
        return true;
    }
    if (klass == common.networkPlayer)
    {
        // A player travels as a plain int, and the managed struct is filled from the address of
        // that int.
        auto* slot = static_cast<int32_t*>(block.Take(sizeof(int32_t)));
        *slot = 0;
        packer.PackInt(*slot);
        outArgument = slot;
        return packer.IsOk();
    }
    if (klass == common.networkViewID)
    {
        auto* slot = static_cast<NetworkViewID*>(block.Take(sizeof(NetworkViewID)));
        *slot = NetworkViewID();
        packer.PackViewID(*slot);
        outArgument = slot;
        return packer.IsOk();
    }
    if (klass == common.vector3)
    {
        auto* slot = static_cast<Vector3f*>(block.Take(sizeof(Vector3f)));
        *slot = Vector3f(0.0f, 0.0f, 0.0f);
        packer.PackVector3(*slot, 0.0f);
        outArgument = slot;
        return packer.IsOk();
    }
    if (klass == common.quaternion)
    {
        auto* slot = static_cast<Quaternionf*>(block.Take(sizeof(Quaternionf)));
        *slot = Quaternionf(0.0f, 0.0f, 0.0f, 1.0f);
        packer.PackQuaternion(*slot, 0.0f);
        outArgument = slot;
        return packer.IsOk();
    }
    outMismatch = true;
    return true;
}

// 1 found (outMethod set), 0 not in this script, -1 an error that ends the search.
int FindRPCMethod(MonoBehaviour& behaviour, const std::string& function, MonoMethod*& outMethod, Object* context)
{
    MonoScript* script = behaviour.GetScript();
    MonoMethod* method = script != nullptr ? script->FindMethod(function.c_str()) : nullptr;
    // A method of that name without the attribute ends the whole search, even if a later script
    // has a proper one. The same path is taken when there is no manager to supply the attribute
    // class.
    if (method != nullptr)
    {
        MonoManager* manager = GetMonoManagerPtr();
        if (manager != nullptr && MethodHasAttribute(method, manager->GetCommonClasses().rpc))
        {
            outMethod = method;
            return 1;
        }
        RPCError(FormatString("RPC call failed because the function '%s' in '%s' does not have the RPC attribute. You "
                              "need to add the RPC attribute in front of the function declaration",
                              function.c_str(), script->GetScriptClassName().c_str()),
                 context, __LINE__);
        return -1;
    }
    // Having an instance shows that the script did load and merely lacks the function, so the
    // search may go on. Without one, nobody can tell whether the function was meant to be there.
    if (behaviour.GetInstance() != nullptr)
        return 0;
    RPCError(FormatString("RPC call failed because the script couldn't be loaded. The function was '%s'.",
                          function.c_str()),
             context, __LINE__);
    return -1;
}

} // namespace

bool UnpackAndInvokeRPC(MonoBehaviour& behaviour, MonoMethod* method, netkit::BitStream& stream,
                        const NetworkMessageInfo& info, Object* context)
{
    MonoManager* manager = GetMonoManagerPtr();
    MonoObject* instance = behaviour.GetInstance();
    if (manager == nullptr || instance == nullptr)
        return false;
    const CommonScriptingClasses& common = manager->GetCommonClasses();
    StatePacker packer(stream, true);
    ArgumentBlock block;
    MonoMethodSignature* signature = mono_method_signature(method);
    std::vector<void*> arguments;
    bool readOk = true, mismatch = false;
    // The runtime keeps its place in the parameter list here; it must start as null, and the loop
    // ends when a null type comes back.
    void* iterator = nullptr;
    while (MonoType* type = mono_signature_get_params(signature, &iterator))
    {
        void* argument = nullptr;
        // Every parameter is visited, even after a failure.
        if (readOk && !mismatch)
            readOk = DecodeArgument(type, stream, packer, info, common, block, argument, mismatch);
        else
            DecodeArgument(type, stream, packer, info, common, block, argument, mismatch);
        // Pushed even after a failure, as null where nothing was decoded, so that index i stays
        // parameter i. The list is used only if every parameter succeeded.
        arguments.push_back(argument);
    }
    if (!readOk || mismatch)
    {
        RPCError(FormatString("Failed to invoke arriving RPC method because the parameters didn't match the function "
                              "declaration. '%s' of '%s'.",
                              mono_method_get_name(method), mono_class_get_name(mono_method_get_class(method))),
                 context, __LINE__);
        return false;
    }
    // Taken before the call, since the script may destroy itself in it; the log and the coroutine
    // lookup below use the ID instead of the reference.
    const int instanceID = behaviour.GetInstanceID();
    MonoObject* exception = nullptr;
    MonoObject* result =
        InvokeScriptMethod(method, instance, arguments.empty() ? nullptr : arguments.data(), instanceID, &exception);
    if (exception != nullptr)
    {
        if (MayLogAboutRemotePacket())
            LogManagedException(exception, instanceID, "");
        return false;
    }
    // The call may have destroyed the script: start a coroutine only on a live one.
    if (result != nullptr)
        if (MonoBehaviour* alive = dynamic_instanceID_cast<MonoBehaviour>(instanceID))
            alive->TryCreateAndRunCoroutine(result, method);
    return true;
}

bool InvokeRPCOnGameObject(GameObject& gameObject, const std::string& function, netkit::BitStream& stream,
                           const NetworkMessageInfo& info, Object* context)
{
    // Held as a reference that can be tested again later, because a called script may destroy the
    // game object while the loop is still running.
    const PPtr<GameObject> owner(&gameObject);
    // The scripts are gathered before the first call, so one that adds or removes components
    // cannot upset the iteration.
    std::vector<PPtr<MonoBehaviour>> scripts;
    for (int i = 0; i < gameObject.GetComponentCount(); ++i)
        if (gameObject.GetComponentClassIDAtIndex(i) == ClassID(MonoBehaviour))
            scripts.push_back(PPtr<MonoBehaviour>(static_cast<MonoBehaviour*>(gameObject.GetComponentPtrAtIndex(i))));
    // The starting position is kept and copied for each attempt. If the first script reads an int
    // and then fails on its second parameter, the next script still decodes from the first
    // argument.
    const netkit::BitStream start = stream;
    bool found = false;
    for (const PPtr<MonoBehaviour>& reference : scripts)
    {
        // Null when a script called earlier in this loop has destroyed this one.
        MonoBehaviour* behaviour = reference;
        if (behaviour == nullptr)
            continue;
        MonoMethod* method = nullptr;
        const int result = FindRPCMethod(*behaviour, function, method, context);
        if (result == 0)
            continue;
        if (result < 0)
            return false;
        found = true;
        netkit::BitStream arguments = start;
        // Failure covers exceptions as well as mismatched parameters, so a script that throws also
        // passes the call on to the next one.
        if (UnpackAndInvokeRPC(*behaviour, method, arguments, info, context))
            return true;
        if (static_cast<GameObject*>(owner) == nullptr)
            return true; // the failed call destroyed the object
    }
    // Logged only if no script had the function; scripts that had it but failed have reported that
    // themselves. Both cases return true, as false is kept for lookup errors.
    if (!found)
    {
        GameObject* alive = owner;
        RPCError(FormatString("RPC call failed because the function '%s' does not exist in any script attached to'%s'",
                              function.c_str(), alive != nullptr ? alive->GetName() : ""),
                 context, __LINE__);
    }
    return true;
}

int NotifyNetworkInstantiate(Kestrom::Component& component, const NetworkMessageInfo& info)
{
    MonoBehaviour* behaviour = dynamic_pptr_cast<MonoBehaviour>(&component);
    if (behaviour == nullptr)
        return 0;
    if (behaviour->GetInstance() == nullptr)
        return -1;
    MonoMethod* method = behaviour->GetMethodInCache(kScriptOnNetworkInstantiate);
    if (method == nullptr)
        return 0;
    // There are no arguments to send, so the method may take nothing or a NetworkMessageInfo; a
    // parameter that needs data finds none and the call is logged as a mismatch.
    netkit::BitStream none;
    // The result is dropped: 1 means the method exists and was tried, even if its parameters did
    // not match or it threw.
    UnpackAndInvokeRPC(*behaviour, method, none, info, behaviour);
    return 1;
}
