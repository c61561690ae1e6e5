#include "Runtime/Mono/ScriptingPlayerHooks.h"

#include "Runtime/Misc/PlayerSeams.h"
#include "Runtime/Misc/PreloadManager.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/MonoRuntime.h"

namespace
{

// A script component without game object that the asset collector is about
// to unload: a scriptable object hears OnDisable first. Without an instance
// there is nobody to tell. An instance that is no longer alive afterwards
// means its script destroyed the component from OnDisable, so the collector
// must not delete it again.
bool NotifyScriptUnload(Object& script)
{
    MonoBehaviour& behaviour = static_cast<MonoBehaviour&>(script);
    if (behaviour.GetInstance() == nullptr)
        return true;
    return behaviour.DisableScriptableObject();
}

// The managed heap collected the component's wrapper: a fresh instance
// replaces it before the component is read from its file again.
void RebuildScriptInstance(Object& script)
{
    static_cast<MonoBehaviour&>(script).RebuildMonoInstance(nullptr);
}

} // namespace

void InstallScriptingPlayerHooks()
{
    PlayerSeams::Scripting& scripting = GetPlayerSeams().scripting;
    scripting.collectManagedHeap = &CollectManagedHeap;
    scripting.attachLoadingThread = &AttachCurrentThreadToMono;
    scripting.detachLoadingThread = &DetachCurrentThreadFromMono;
    scripting.closeRuntimeToOtherThreads = [] { CloseRuntimeToOtherThreads(); };
    scripting.cleanupRuntime = &CleanupMono;
    scripting.notifyScriptUnload = &NotifyScriptUnload;
    scripting.rebuildScriptInstance = &RebuildScriptInstance;
    SetPreloadDrain(&DrainPreloadManager);
}
