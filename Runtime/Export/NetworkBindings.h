#pragma once
// The script side of network views: the managed NetworkMessageInfo has the
// engine's NetworkMessageInfo layout (checked as the runtime loads, like the
// physics records), and a script observed by a network view packs its state
// in its OnSerializeNetworkView(BitStream[, NetworkMessageInfo]) method,
// through a managed BitStream whose pointer is the engine's state packer for
// the length of the call.

struct CommonScriptingClasses;
struct NetworkMessageInfo;
class StatePacker;
namespace Kestrom
{
class Component;
}

// Compares the managed NetworkMessageInfo with the engine's record; on a
// match installs the network views' script packer, else logs and leaves
// scripts unsynchronised. False on a mismatch or a missing class.
bool CheckNetworkScriptLayouts(const CommonScriptingClasses& classes);

// The packer the network views call: false when the component is not an
// active script with an instance and an OnSerializeNetworkView method.
bool SerializeNetworkViewScript(Kestrom::Component& script, StatePacker& packer, const NetworkMessageInfo& info);
