#include "Runtime/Mono/ScriptingPlayerHooks.h"

#include "Runtime/Misc/PlayerSeams.h"
#include "Runtime/Misc/PreloadManager.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/MonoRuntime.h"

void InstallScriptingPlayerHooks()
{
    PlayerSeams::Scripting& scripting = GetPlayerSeams().scripting;
    scripting.collectManagedHeap = &CollectManagedHeap;
    scripting.attachLoadingThread = &AttachCurrentThreadToMono;
    scripting.detachLoadingThread = &DetachCurrentThreadFromMono;
    scripting.cleanupRuntime = &CleanupMono;
    SetPreloadDrain(&DrainPreloadManager);
}
