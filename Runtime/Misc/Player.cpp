#include "Runtime/Misc/Player.h"

#include "Runtime/Misc/KestromWebStream.h"

#include "Runtime/BaseClasses/ClassRegistry.h"
#include "Runtime/BaseClasses/EngineInitialization.h"
#include "Runtime/BaseClasses/GameManager.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/BaseClasses/MessageIdentifier.h"
#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/Misc/GUIManager.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Runtime/Misc/PlayerLoop.h"
#include "Runtime/Misc/PlayerLoopSeams.h"
#include "Runtime/Misc/PlayerSeams.h"
#include "Runtime/Misc/PlayerSettings.h"
#include "Runtime/Misc/PreloadManager.h"
#include "Runtime/Misc/QualitySettings.h"
#include "Runtime/Misc/ResourceManager.h"
#include "Runtime/Misc/SaveAndLoadHelper.h"
#include "Runtime/Serialize/PersistentManager.h"
#include "Runtime/Threads/JobScheduler.h"
#include "Runtime/Utilities/File.h"
#include "Runtime/Utilities/LogAssert.h"
#include "Runtime/Utilities/PathNameUtility.h"

#include <atomic>
#include <limits>
#include <memory>

namespace
{

std::unique_ptr<PathNamePersistentManager> s_PersistentManager;
// Kept, never freed, while a loading thread abandoned at quit may still use it.
// Volatile: a pointer only ever written could be dropped, and the leak
// checker would then count what it keeps as lost.
PathNamePersistentManager* volatile s_AbandonedPersistentManager = nullptr;
// The quit flag while no input manager keeps it.
bool s_QuitRequested = false;
// The status a script's exit asked for; kNoExitRequested until one does.
const long long kNoExitRequested = std::numeric_limits<long long>::min();
std::atomic<long long> s_ExitStatusRequested{kNoExitRequested};

const int kPreloadedManagers[] = {ManagerContext::kPlayerSettings, ManagerContext::kInputManager,
                                  ManagerContext::kBuildSettings, ManagerContext::kRenderManager,
                                  ManagerContext::kQualitySettings};

void SetQuitRequested(bool requested)
{
    PlayerSeams::Shell& shell = GetPlayerSeams().shell;
    if (shell.setQuitRequested != nullptr)
        shell.setQuitRequested(requested);
    else
        s_QuitRequested = requested;
}

} // namespace

bool IsQuitRequested()
{
    if (IsExitRequestedByScript())
        return true;
    PlayerSeams::Shell& shell = GetPlayerSeams().shell;
    return shell.isQuitRequested != nullptr ? shell.isQuitRequested() : s_QuitRequested;
}

bool RequestExitFromScript(int status)
{
    long long none = kNoExitRequested;
    return s_ExitStatusRequested.compare_exchange_strong(none, status);
}

bool IsExitRequestedByScript()
{
    return s_ExitStatusRequested.load() != kNoExitRequested;
}

int GetExitStatusRequestedByScript(int otherwise)
{
    const long long status = s_ExitStatusRequested.load();
    return status != kNoExitRequested ? static_cast<int>(status) : otherwise;
}

namespace
{

// The rest of the engine's start-up without graphics: services of the
// subsystems above the core.
void InitializeEngineServices()
{
    PlayerSeams& seams = GetPlayerSeams();
    CallHook(seams.rendering.createRenderTextureManager);
    CallHook(seams.shell.createScreenManager);
    InitializeGUIManager();
    CallHook(seams.rendering.initializeGUIClipState);
}

// The core's graphics stage with the shader language before the class
// callbacks and the builtin resources and default shaders after them; once.
void InitializeEngineGraphicsOnce()
{
    static bool s_Initialized = false;
    if (s_Initialized)
        return;
    s_Initialized = true;
    CallHook(GetPlayerSeams().rendering.initializeShaders);
    InitializeEngineGraphics();
    GetBuiltinResourceManager().InitializeResources();
    CallHook(GetPlayerSeams().rendering.initializeDefaultShaders);
}

int GetVSyncCount(Object& qualitySettings)
{
    return static_cast<QualitySettings&>(qualitySettings).GetCurrent().vSyncCount;
}

bool GetRunInBackground(Object& playerSettings)
{
    return static_cast<PlayerSettings&>(playerSettings).runInBackground;
}

void SetRunInBackgroundField(Object& playerSettings, bool runInBackground)
{
    static_cast<PlayerSettings&>(playerSettings).runInBackground = runInBackground;
}

void UpdatePreloading()
{
    GetPreloadManager().UpdatePreloading();
}

} // namespace

void InstallPlayerHooks()
{
    PlayerLoopSeams& seams = GetPlayerLoopSeams();
    seams.settings.getVSyncCount = &GetVSyncCount;
    seams.settings.getRunInBackground = &GetRunInBackground;
    seams.settings.setRunInBackground = &SetRunInBackgroundField;
    seams.loading.updatePreloading = &UpdatePreloading;
    seams.loading.updateCompressedStreams = &UpdateCompressedStreams;
}

std::string PreloadGlobalManagers(const char* path)
{
    PersistentManager& persistentManager = GetPersistentManager();
    for (int index : kPreloadedManagers)
    {
        Object* manager = PPtr<Object>::FromInstanceID(persistentManager.GetInstanceIDFromPathAndFileID(path, index + 1));
        // A manager of another class never enters the slot: everything that
        // reads the slot casts to the slot's class.
        if (manager == nullptr || !manager->IsDerivedFrom(GetManagerContext().m_ManagerClassIDs[index]))
        {
            SetManagerPtrInContext(index, nullptr);
            return FormatString("Could not preload global game manager #%i", index);
        }
        SetManagerPtrInContext(index, manager);
    }
    return std::string();
}

bool PlayerInitEngineNoGraphics(const std::string& dataFolder, const std::string& applicationFolder)
{
    if (!IsFileCreated(AppendPathName(dataFolder, "mainData")))
    {
        PrintfConsoleAlways("No mainData file was found, quitting player!\n");
        return false;
    }
    PlayerSeams& seams = GetPlayerSeams();
    CallHook(seams.shell.prepareFolders, applicationFolder);
    s_PersistentManager.reset(new PathNamePersistentManager(2));
    SetBasePath(dataFolder);
    s_PersistentManager->SetPathRemap(kBuiltinResourcesPath,
                                      AppendPathName(applicationFolder, "Data/kestrom default resources"));

    InitializeEngine(seams.registerEngineClasses);
    InitializeEngineServices();
    InstallPlayerHooks();

    std::string problem = PreloadGlobalManagers("mainData");
    if (!problem.empty())
    {
        PrintfConsoleAlways("PlayerInitEngineNoGraphics settings: %s\n", problem.c_str());
        return false;
    }
    return true;
}

bool PlayerInitEngineGraphics()
{
    InitializeEngineGraphicsOnce();
    std::string problem = PlayerLoadGlobalManagers("mainData");
    if (!problem.empty())
    {
        PrintfConsoleAlways("PlayerInitEngineGraphics: %s\n", problem.c_str());
        return false;
    }
    CallHook(GetPlayerSeams().rendering.createSharedRendererTransform);
    return true;
}

void PlayerLoadFirstLevel()
{
    PlayerLevelState& state = GetPlayerLevelState();
    state.loadedLevel = 0;
    state.dontDestroyOnLoad.clear();
    ResetManagerContextFromLoaded(std::vector<SInt32>());

    PreloadLevelOperation* operation = CreateLevelLoadOperation("mainData", "sharedassets0.assets", 0, kLoadMainData,
                                                                true);
    GetPreloadManager().WaitForAllAsyncOperationsToComplete();
    operation->Release();

    Object* timeManager = GetManagerPtrFromContext(ManagerContext::kTimeManager);
    if (timeManager != nullptr)
        CallHook(GetPlayerSeams().shell.resetTime, *timeManager);
}

bool NotifyPlayerQuit(bool forceQuit)
{
    if (GetPlayerSettingsPtr() == nullptr)
        return true;
    SetQuitRequested(true);
    MessageData none;
    SendMessageToEveryActiveGameObject(kOnApplicationQuit, none);
    if (!forceQuit && !IsQuitRequested())
        return false;

    for (int index : {ManagerContext::kNetworkManager, ManagerContext::kMasterServerInterface})
    {
        if (GameManager* manager = static_cast<GameManager*>(GetManagerPtrFromContext(index)))
            manager->NetworkOnApplicationQuit();
    }
    CallHook(GetPlayerSeams().shell.releaseCursorForQuit);
    if (PreloadManager* preloadManager = GetPreloadManagerPtr())
        preloadManager->StopLoadingThread();
    return true;
}

namespace
{

// The engine left standing at the quit keeps its audio output mixing on its
// own threads: they end before the process's end, whose clean-up of the
// audio library they would otherwise meet mid-render.
void StopAudioOutputLeftStanding()
{
    void (*stopOutput)(Object&) = GetPlayerLoopSeams().audio.stopOutput;
    Object* audioManager = GetManagerPtrFromContext(ManagerContext::kAudioManager);
    if (stopOutput != nullptr && audioManager != nullptr)
        stopOutput(*audioManager);
}

} // namespace

bool PlayerCleanup(bool cleanupEverything, bool forceQuit)
{
    SetPlayerPause(kPlayerDeepPause);
    if (!NotifyPlayerQuit(forceQuit))
    {
        SetPlayerPause(kPlayerRunning);
        return false;
    }
    PlayerSeams& seams = GetPlayerSeams();
    // Script threads read what the teardown frees and changes (the entries
    // they may call run on any thread): they end before any of it goes.
    if (cleanupEverything)
        CallHook(seams.scripting.closeRuntimeToOtherThreads);
    // A loading thread left in script code that never returned may still
    // return into the objects it reads, the persistent manager and the
    // scripting runtime: they are left to the process's end, not freed
    // under it.
    const PreloadManager* preloadManager = GetPreloadManagerPtr();
    const bool loadingThreadAbandoned = preloadManager != nullptr && preloadManager->HasAbandonedLoadingThread();
    DestroyPreloadManager();
    CallHook(seams.shell.savePreferences);
    if (cleanupEverything && !loadingThreadAbandoned)
    {
        CleanupEngine();
        CallHook(seams.scripting.cleanupRuntime);
    }
    CallHook(seams.shell.inputShutdown);
    if (loadingThreadAbandoned)
    {
        StopAudioOutputLeftStanding();
        s_AbandonedPersistentManager = s_PersistentManager.release();
    }
    s_PersistentManager.reset();
    return true;
}

void CleanupEngine()
{
    PlayerSeams& seams = GetPlayerSeams();
    CallHook(seams.rendering.flushTextMeshes);
    CleanupAllObjects();
    CleanupMessageIdentifiers();
    CleanupAllClasses();
    CallHook(seams.rendering.cleanupShaders);
    CallHook(seams.rendering.deleteRenderTextureManager);
    CleanupGUIManager();
    DestroyJobScheduler();
    CallHook(seams.rendering.cleanupGUIClipState);
    CallHook(seams.shell.destroyScreenManager);
    CleanupLogListeners();
}
