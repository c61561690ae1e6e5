/*
 * Holds what the scripting host and the network layer exchange: a list of remotely callable script
 * method names and three function pointers set from outside. A name is filtered by
 * RegisterScriptRPCName and waits in the list for CopyScriptRPCNames to copy it out. The pointers
 * start null and the getters return them as they are, so a caller must expect null until the
 * setters have run.
 */
#include "Runtime/Network/RemoteCalls.h"

#include "Platform/NetKit/RemoteCall.h"
#include "Runtime/Utilities/LogAssert.h"

#include <mutex>

namespace
{

std::mutex s_NamesMutex;
std::vector<std::string> s_ScriptNames;
RPCNameRegistrationHook s_Hook = nullptr;
NetworkRPCInvoker s_Invoker = nullptr;
NetworkInstantiateNotifier s_Notifier = nullptr;

const char* const kBuiltinCallNames[] = {"__RPCNetworkInstantiate", "__RPCReceiveViewIDBatch",
                                         "__RPCRequestViewIDBatch", "__RPCNetworkDestroy"};

} // namespace

void SetRPCNameRegistrationHook(RPCNameRegistrationHook hook)
{
    s_Hook = hook;
}

RPCNameRegistrationHook GetRPCNameRegistrationHook()
{
    return s_Hook;
}

void RegisterScriptRPCName(const char* name)
{
    // A null name becomes an empty one and goes through the same checks.
    const std::string text = name != nullptr ? name : "";
    for (const char* builtin : kBuiltinCallNames)
    {
        // A script method must not answer calls meant for the engine.
        if (text == builtin)
        {
            ErrorString(FormatString("The RPC method '%s' has the name of a built-in call and is not registered.",
                                     text.c_str()));
            return;
        }
    }
    if (!netkit::IsValidRemoteCallName(text))
    {
        ErrorString(FormatString("The RPC method '%s' has a name that cannot be called remotely (at most %zu letters, "
                                 "digits or '_').",
                                 text.c_str(), netkit::kMaxRemoteCallNameBytes));
        return;
    }
    std::lock_guard<std::mutex> lock(s_NamesMutex);
    // Several scripts may declare a method of the same name; one entry serves them all.
    for (const std::string& known : s_ScriptNames)
        if (known == text)
            return;
    s_ScriptNames.push_back(text);
}

void CopyScriptRPCNames(size_t first, std::vector<std::string>& out)
{
    // Names are only appended, so a caller that already took 3 passes 3 as first and gets just the
    // newer ones. They are added to out, which is not cleared.
    std::lock_guard<std::mutex> lock(s_NamesMutex);
    for (size_t i = first; i < s_ScriptNames.size(); ++i)
        out.push_back(s_ScriptNames[i]);
}

void SetNetworkRPCInvoker(NetworkRPCInvoker invoker, NetworkInstantiateNotifier notifier)
{
    s_Invoker = invoker;
    s_Notifier = notifier;
}

NetworkRPCInvoker GetNetworkRPCInvoker()
{
    return s_Invoker;
}

NetworkInstantiateNotifier GetNetworkInstantiateNotifier()
{
    return s_Notifier;
}
