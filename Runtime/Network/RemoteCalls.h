#pragma once
// What remote procedure calls need of the scripting host, and what the
// host needs of them. The network layer does not know scripts: the host
// installs the invocation (decoding a call's arguments by the script
// method's parameters) and, through the name hook, tells the layer which
// script methods may be called remotely.
//
// Scripts may be bound on the loading thread, so registered names wait
// under a lock; the manager takes them into its call table on the main
// thread.

#include <cstddef>
#include <string>
#include <vector>

namespace netkit
{
class BitStream;
}
namespace Kestrom
{
class Component;
class GameObject;
} // namespace Kestrom
class Object;
struct NetworkMessageInfo;

// Called by the script method cache for each method carrying the RPC
// attribute, once the network view class has installed it.
typedef void (*RPCNameRegistrationHook)(const char* name);
void SetRPCNameRegistrationHook(RPCNameRegistrationHook hook);
RPCNameRegistrationHook GetRPCNameRegistrationHook();

// The hook the network view class installs: queues the name for the
// manager. The built-in calls' names, and names that cannot travel, are
// refused with a line.
void RegisterScriptRPCName(const char* name);
// The names registered so far from index first on.
void CopyScriptRPCNames(size_t first, std::vector<std::string>& out);

// Calls the function on the game object's scripts with arguments read from
// the stream (its read position just past the call's header). False when a
// lookup error stopped it. context names the view in log lines.
typedef bool (*NetworkRPCInvoker)(Kestrom::GameObject& gameObject, const std::string& function, netkit::BitStream& stream,
                                  const NetworkMessageInfo& info, Object* context);
// Calls OnNetworkInstantiate(info) on the component when it is a script
// that has one: 1 called, 0 nothing to call, -1 a script component without
// a loaded script.
typedef int (*NetworkInstantiateNotifier)(Kestrom::Component& component, const NetworkMessageInfo& info);
void SetNetworkRPCInvoker(NetworkRPCInvoker invoker, NetworkInstantiateNotifier notifier);
NetworkRPCInvoker GetNetworkRPCInvoker();
NetworkInstantiateNotifier GetNetworkInstantiateNotifier();
