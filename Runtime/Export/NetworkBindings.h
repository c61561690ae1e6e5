#pragma once
// The script side of network views: the managed NetworkMessageInfo has the
// engine's NetworkMessageInfo layout (checked as the runtime loads, like the
// physics records), and a script observed by a network view packs its state
// in its OnSerializeNetworkView(BitStream[, NetworkMessageInfo]) method,
// through a managed BitStream whose pointer is the engine's state packer for
// the length of the call.

#include <string>

struct CommonScriptingClasses;
struct NetworkMessageInfo;
class MonoBehaviour;
class Object;
class StatePacker;
typedef struct _MonoMethod MonoMethod;
namespace Kestrom
{
class Component;
class GameObject;
} // namespace Kestrom
namespace netkit
{
class BitStream;
}

// Compares the managed NetworkMessageInfo with the engine's record; on a
// match installs the network views' script packer and the remote-call
// invocation, else logs and leaves scripts unsynchronised and uncalled. False on a mismatch or a missing class.
bool CheckNetworkScriptLayouts(const CommonScriptingClasses& classes);

// The packer the network views call: false when the component is not an
// active script with an instance and an OnSerializeNetworkView method.
bool SerializeNetworkViewScript(Kestrom::Component& script, StatePacker& packer, const NetworkMessageInfo& info);

// Remote calls (NetworkRPCBindings.cpp). Calls the function on the first
// script of the game object, in component order, that has it with the RPC
// attribute and runs it; a script whose parameters do not match passes the
// call on to the next. False when a lookup error stopped the search.
bool InvokeRPCOnGameObject(Kestrom::GameObject& gameObject, const std::string& function, netkit::BitStream& stream,
                           const NetworkMessageInfo& info, Object* context);
// Decodes the method's arguments from the stream and runs it; a returned
// enumerator runs as a coroutine. False on a mismatch or an exception (logged).
bool UnpackAndInvokeRPC(MonoBehaviour& behaviour, MonoMethod* method, netkit::BitStream& stream,
                        const NetworkMessageInfo& info, Object* context);
// OnNetworkInstantiate(info) on a script: 1 called, 0 nothing to call, -1 no loaded script.
int NotifyNetworkInstantiate(Kestrom::Component& component, const NetworkMessageInfo& info);
