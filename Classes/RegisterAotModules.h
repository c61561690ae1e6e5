#pragma once
// Start-up registration of the player program: the three start-up switches
// and the native plug-in entry points that managed bindings import from the
// program ("__Internal"). The class list is RegisterEngineClasses.h.

#include <cstddef>

// The just-in-time compiler stands in for ahead-of-time compiled modules, so
// the runtime's AOT-only mode stays off; script methods are still called
// directly through unmanaged thunks; motion updates stay off.
extern bool g_MonoAotOnly;
extern bool g_ScriptDirectCalls;
extern bool g_StartMotionUpdates;

// Sets the switches and registers the 48 plug-in entry points of the
// game-service bridges (Plugins/PluginEntryPoints.h) with the native-symbol
// registry.
void RegisterAotModules();

size_t GetPluginEntryPointCount();
const char* GetPluginEntryPointName(size_t index);
