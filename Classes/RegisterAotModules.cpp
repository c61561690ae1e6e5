/*
 * Sets the start-up switches and hands two tables of native functions, the plug-ins' and the
 * store's, to the scripting runtime by name. The switches hold their initial values until
 * RegisterAotModules runs; of the three, only g_StartMotionUpdates changes then, from true to
 * false.
 */
#include "Classes/RegisterAotModules.h"

#include "Plugins/PluginEntryPoints.h"
#include "Plugins/StoreBridge.h"
#include "Runtime/Mono/MonoRuntimeAdditions.h"

bool g_MonoAotOnly = false;
bool g_ScriptDirectCalls = true;
bool g_StartMotionUpdates = true;

void RegisterAotModules()
{
    g_MonoAotOnly = false;
    g_ScriptDirectCalls = true;
    g_StartMotionUpdates = false;
    const PluginEntryPoint* table = GetPluginEntryPointTable();
    for (size_t i = 0; i < kPluginEntryPointCount; ++i)
        mono_dl_register_symbol(table[i].name, table[i].function);
    // The store's entries are our own, registered the same way.
    const PluginEntryPoint* store = GetStoreEntryPointTable();
    for (size_t i = 0; i < kStoreEntryPointCount; ++i)
        mono_dl_register_symbol(store[i].name, store[i].function);
}

size_t GetPluginEntryPointCount()
{
    // Counts the plug-in table alone; the store's entries are not included.
    return kPluginEntryPointCount;
}

const char* GetPluginEntryPointName(size_t index)
{
    // An index at or past the count gives null instead of reading beyond the table.
    return index < kPluginEntryPointCount ? GetPluginEntryPointTable()[index].name : nullptr;
}
