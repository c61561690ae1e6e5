/*
 * Lets the engine's networking run script code through function pointers that are installed only
 * once the managed records have been checked. The layout check withdraws those pointers, compares
 * field offsets and the record size, finds the field holding a stream's native pointer, then
 * installs the state packer and the two RPC entry points. The packer relies on that field: it
 * lends its StatePacker to a new managed stream, calls the script, then clears the field.
 */
#include "Runtime/Export/NetworkBindings.h"

#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/MonoScript.h"
#include "Runtime/Network/NetworkManager.h"
#include "Runtime/Network/NetworkView.h"
#include "Runtime/Network/RemoteCalls.h"
#include "Runtime/Network/StatePacker.h"
#include "Runtime/Scripting/ManagedException.h"
#include "Runtime/Scripting/ScriptingInvocation.h"
#include "Runtime/Scripting/ScriptingUtility.h"
#include "Runtime/Utilities/LogAssert.h"

#include <mono/metadata/appdomain.h>
#include <mono/metadata/class.h>
#include <mono/metadata/object.h>

#include <cstddef>

namespace
{

MonoClassField* s_StreamPointer = nullptr;

} // namespace

bool CheckNetworkScriptLayouts(const CommonScriptingClasses& classes)
{
    // Everything is withdrawn before the first test, so an early return leaves no callback
    // installed and no field handle from an assembly checked earlier.
    SetNetworkScriptPacker(nullptr);
    SetNetworkRPCInvoker(nullptr, nullptr);
    s_StreamPointer = nullptr;
    // Optional classes: an assembly without them has no networked scripts.
    if (classes.networkMessageInfo == nullptr || classes.bitStream == nullptr)
        return false;
    uint32_t alignment = 0;
    // Matching offsets would miss a field added at the end, so the total size must agree too:
    // scripts receive this record by address.
    const bool match =
        IsValueFieldAt(classes.networkMessageInfo, "m_TimeStamp", offsetof(NetworkMessageInfo, timestamp)) &&
        IsValueFieldAt(classes.networkMessageInfo, "m_Sender", offsetof(NetworkMessageInfo, sender)) &&
        IsValueFieldAt(classes.networkMessageInfo, "m_ViewID", offsetof(NetworkMessageInfo, viewID)) &&
        mono_class_value_size(classes.networkMessageInfo, &alignment) == int32_t(sizeof(NetworkMessageInfo));
    s_StreamPointer = mono_class_get_field_from_name(classes.bitStream, "m_Ptr");
    if (!match || s_StreamPointer == nullptr)
    {
        ErrorString("NetworkMessageInfo or BitStream does not match the engine's records: scripts observed by "
                    "network views are not synchronised");
        s_StreamPointer = nullptr;
        return false;
    }
    SetNetworkScriptPacker(&SerializeNetworkViewScript);
    SetNetworkRPCInvoker(&InvokeRPCOnGameObject, &NotifyNetworkInstantiate);
    return true;
}

bool SerializeNetworkViewScript(Kestrom::Component& script, StatePacker& packer, const NetworkMessageInfo& info)
{
    MonoBehaviour* behaviour = dynamic_pptr_cast<MonoBehaviour>(&script);
    MonoManager* manager = GetMonoManagerPtr();
    if (behaviour == nullptr || manager == nullptr || s_StreamPointer == nullptr || !behaviour->IsActive() ||
        !behaviour->GetEnabled())
        return false;
    MonoObject* instance = behaviour->GetInstance();
    MonoMethod* method = behaviour->GetMethodInCache(kScriptOnSerializeNetworkView);
    if (instance == nullptr || method == nullptr)
        return false;

    MonoObject* stream = mono_object_new(mono_domain_get(), manager->GetCommonClasses().bitStream);
    // The runtime copies a value-type field from the address it is given, so it gets the address
    // of this local, not the packer's own.
    void* pointer = &packer;
    mono_field_set_value(stream, s_StreamPointer, &pointer);
    NetworkMessageInfo argument = info;
    void* arguments[] = {stream, &argument};
    // Read before the call, because the script may destroy its own behaviour; afterwards only the
    // ID is used.
    const int instanceID = behaviour->GetInstanceID();
    MonoObject* exception = nullptr;
    InvokeScriptMethod(method, instance, arguments, instanceID, &exception);
    // A stream kept by the script refers to nothing from now on.
    void* none = nullptr;
    mono_field_set_value(stream, s_StreamPointer, &none);
    // Unpacking a received state, the lines count against its sender's budget.
    if (exception != nullptr && MayLogAboutRemotePacket())
        LogManagedException(exception, instanceID, "");
    return true;
}
