#include "Runtime/Misc/PreloadManager.h"

#include "Runtime/BaseClasses/BaseObject.h"
#include "Runtime/Misc/PlayerLoopSeams.h"
#include "Runtime/Misc/PlayerSeams.h"
#include "Runtime/Misc/PreloadData.h"
#include "Runtime/Misc/SaveAndLoadHelper.h"
#include "Runtime/Serialize/PersistentManager.h"
#include "Runtime/Threads/StackScopes.h"
#include "Runtime/Utilities/File.h"
#include "Runtime/Utilities/LogAssert.h"
#include "Runtime/Utilities/PathNameUtility.h"

#include <algorithm>
#include <memory>

namespace
{

std::unique_ptr<PreloadManager> s_PreloadManager;
// Kept, never freed, while a thread it abandoned may still use it. Volatile:
// a store that is never read may be dropped, and the leak checker would then
// find the kept manager unreachable.
PreloadManager* volatile s_AbandonedPreloadManager = nullptr;
std::atomic<double> s_ScriptWaitLimit{kDefaultScriptWaitLimit};

// The loading thread polls an empty queue this often.
const double kIdlePollSeconds = 0.1;
// The longest the main thread blocks between looks at the load while
// nothing is ready for it; progress wakes it at once.
const double kMainThreadWaitSeconds = 0.01;
const unsigned kLoadingThreadStackSize = 512 * 1024;

} // namespace

// ---- AsyncOperation -----------------------------------------------------------------------------

AsyncOperation::AsyncOperation()
    : m_ReferenceCount(1), m_CompletionCallback(nullptr), m_CleanupCallback(nullptr), m_UserData(nullptr),
      m_CallbackObject(0)
{
}

AsyncOperation::~AsyncOperation() = default;

void AsyncOperation::Retain()
{
    Mutex::AutoLock lock(m_ReferenceMutex);
    ++m_ReferenceCount;
}

void AsyncOperation::Release()
{
    bool last;
    {
        Mutex::AutoLock lock(m_ReferenceMutex);
        last = --m_ReferenceCount == 0;
    }
    if (last)
        delete this;
}

int AsyncOperation::GetReferenceCount()
{
    Mutex::AutoLock lock(m_ReferenceMutex);
    return m_ReferenceCount;
}

void AsyncOperation::SetCompletionCallback(CompletionCallback* callback, Object* object, void* userData,
                                           CleanupCallback* cleanup)
{
    m_CompletionCallback = callback;
    m_CallbackObject = object != nullptr ? object->GetInstanceID() : 0;
    m_UserData = userData;
    m_CleanupCallback = cleanup;
}

void AsyncOperation::InvokeCompletionCallback()
{
    if (m_CompletionCallback == nullptr)
        return;
    CompletionCallback* callback = m_CompletionCallback;
    m_CompletionCallback = nullptr;
    Object* object = PPtr<Object>::FromInstanceID(m_CallbackObject);
    if (object != nullptr)
        callback(object, m_UserData);
    if (m_CleanupCallback != nullptr)
        m_CleanupCallback(m_UserData);
}

void AsyncOperation::CancelCompletionCallback()
{
    if (m_CompletionCallback == nullptr)
        return;
    m_CompletionCallback = nullptr;
    if (m_CleanupCallback != nullptr)
        m_CleanupCallback(m_UserData);
}

void AsyncOperation::RemoveCompletionCallback(void* userData)
{
    if (m_CompletionCallback != nullptr && m_UserData == userData)
        m_CompletionCallback = nullptr;
}

// ---- PreloadLevelOperation ----------------------------------------------------------------------

PreloadLevelOperation::PreloadLevelOperation(const std::string& levelPath, const std::string& assetPath,
                                             int levelIndex, int loadMode, bool mustCompleteNextFrame)
    : m_LevelIndex(levelIndex), m_LevelPath(levelPath), m_AssetPath(assetPath), m_LoadMode(loadMode),
      m_MustCompleteNextFrame(mustCompleteNextFrame)
{
}

void PreloadLevelOperation::ReadPreloadList()
{
    PersistentManager& manager = GetPersistentManager();
    // A shared-assets file without a PreloadData first simply has no list.
    if (manager.GetSerializedClassID(m_AssetPath, 1) != ClassID(PreloadData))
        return;
    int instanceID = manager.GetInstanceIDFromPathAndFileID(m_AssetPath, 1);
    Object* object = Object::IDToPointerLocked(instanceID);
    if (object == nullptr)
        object = manager.LoadObjectThreaded(instanceID);
    PreloadData* preloadData = dynamic_pptr_cast<PreloadData>(object);
    if (preloadData == nullptr)
        return;
    for (const PPtr<Object>& asset : preloadData->m_Assets)
        m_PreloadList.push_back(asset.GetInstanceID());
}

void PreloadLevelOperation::ChooseLevelObjects(std::vector<SInt32>& chosen)
{
    PersistentManager& manager = GetPersistentManager();
    // Never refused here: only the loading thread's own hold is given up on.
    PersistentManager::ManagerLock lock(manager);
    std::vector<SInt32> levelManagers;
    std::vector<SInt32> levelObjects;
    if (SerializedFile* file = lock ? manager.GetSerializedFile(m_LevelPath) : nullptr)
    {
        std::vector<SInt32> localIdentifiers;
        file->GetAllFileIDs(localIdentifiers);
        bool inLevelObjects = false;
        for (SInt32 localIdentifier : localIdentifiers)
        {
            int classID = file->GetClassID(localIdentifier);
            if (!inLevelObjects && Object::IsDerivedFromClassID(classID, ClassID(LevelGameManager)))
            {
                // An additive load keeps the current level's managers; only lightmaps merge.
                if (m_LoadMode != kLoadLevelAdditive || classID == ClassID(LightmapSettings))
                    levelManagers.push_back(localIdentifier);
                continue;
            }
            if (!inLevelObjects && Object::IsDerivedFromClassID(classID, ClassID(GlobalGameManager)))
                continue;
            inLevelObjects = true;
            levelObjects.push_back(localIdentifier);
        }
    }
    chosen = levelManagers;
    chosen.insert(chosen.end(), levelObjects.begin(), levelObjects.end());
    m_LevelManagers.assign(levelManagers.size(), 0);
}

void PreloadLevelOperation::Perform()
{
    PersistentManager& manager = GetPersistentManager();
    ReadPreloadList();
    manager.LoadObjectsThreaded(m_PreloadList.data(), static_cast<int>(m_PreloadList.size()));
    std::vector<SInt32> assetIdentifiers;
    std::vector<SInt32> assetInstanceIDs;
    // A level's objects refer to its shared assets: without them it loads as nothing.
    if (manager.LoadFileCompletelyThreaded(m_AssetPath, assetIdentifiers, assetInstanceIDs, -1, false) != 0 &&
        !IsFileCreated(PathToAbsolutePath(m_AssetPath)))
        ErrorString(FormatString("The shared assets file \"%s\" of the level \"%s\" is missing.", m_AssetPath.c_str(),
                                 m_LevelPath.c_str()));
    manager.AllowIntegrationAndWait();

    // The level's objects are made at load, not stored assets: one range of
    // IDs, no persistent bit, so the next level load destroys them.
    std::vector<SInt32> chosen;
    ChooseLevelObjects(chosen);
    if (!chosen.empty())
        manager.LoadFileCompletelyThreaded(m_LevelPath, chosen, m_LoadedObjects, static_cast<int>(chosen.size()),
                                           true);
    std::copy_n(m_LoadedObjects.begin(), std::min(m_LevelManagers.size(), m_LoadedObjects.size()),
                m_LevelManagers.begin());
}

void PreloadLevelOperation::IntegrateMainThread()
{
    CallHook(GetPlayerSeams().rendering.uploadThreadedTextures);
    switch (m_LoadMode)
    {
        case kLoadLevelAdditive:
            GetPersistentManager().IntegrateAllThreadedObjects();
            CompleteLoadLevelAdditive(m_LevelPath, m_LoadedObjects);
            break;
        case kLoadLevel:
            CompleteLoadLevel(m_LevelIndex, m_LevelPath, m_LevelManagers);
            break;
        case kLoadMainData:
            CompleteLoadMainData(m_LevelManagers);
            break;
        default:
            break;
    }
    m_Done.store(true, std::memory_order_release);
}

PreloadLevelOperation* CreateLevelLoadOperation(const std::string& levelPath, const std::string& assetPath,
                                                int levelIndex, int loadMode, bool mustCompleteNextFrame)
{
    PreloadLevelOperation* operation =
        new PreloadLevelOperation(levelPath, assetPath, levelIndex, loadMode, mustCompleteNextFrame);
    GetPreloadManager().AddToQueue(operation);
    return operation;
}

// ---- PreloadManager -------------------------------------------------------------------------------

PreloadManager::PreloadManager() : m_Running(nullptr), m_WaitingForIntegration(nullptr), m_Sleep(&Thread::Sleep)
{
}

PreloadManager::~PreloadManager()
{
    StopLoadingThread();
}

void PreloadManager::AddToQueue(PreloadManagerOperation* operation)
{
    Mutex::AutoLock lock(m_QueueMutex);
    operation->Retain();
    m_Queue.push_back(operation);
}

void* PreloadManager::LoadingThreadEntry(void* manager)
{
    static_cast<PreloadManager*>(manager)->RunLoadingThread();
    return nullptr;
}

void PreloadManager::RunLoadingThread()
{
    CallHook(GetPlayerSeams().scripting.attachLoadingThread);
    ScriptCallWatch::WatchThisThread(&m_LoadingThreadScripts);
    while (!m_Thread.IsQuitSignaled())
        PerformNextOperation();
    ScriptCallWatch::WatchThisThread(nullptr);
    CallHook(GetPlayerSeams().scripting.detachLoadingThread);
    m_Progress.Notify();
}

void PreloadManager::PerformNextOperation()
{
    // A script call of an earlier operation that an unwind left without its end.
    ScriptCallWatch::EngineCodeRunsAt(KESTROM_STACK_HERE());
    PreloadManagerOperation* operation = nullptr;
    const bool runBegins = m_LoadingThreadIdle;
    {
        Mutex::AutoLock lock(m_QueueMutex);
        if (!m_Queue.empty())
        {
            operation = m_Queue.front();
            m_Queue.erase(m_Queue.begin());
            m_Running = operation;
            if (runBegins)
                ++m_Runs;
        }
    }
    m_LoadingThreadIdle = operation == nullptr;
    if (operation == nullptr)
    {
        m_Sleep(kIdlePollSeconds);
        return;
    }
    if (runBegins)
        ScriptCallWatch::WorkBegins();

    m_IntegrationMutex.Lock();
    operation->Perform();
    if (operation->HasMainThreadIntegration())
    {
        // Published with release order; the main thread's exchange acquires it.
        m_WaitingForIntegration.store(operation, std::memory_order_release);
        m_Progress.Notify();
        m_IntegrationSemaphore.Wait();
    }
    {
        Mutex::AutoLock lock(m_QueueMutex);
        m_Finished.push_back(operation);
        m_Running = nullptr;
    }
    m_IntegrationMutex.Unlock();
    m_Progress.Notify();
}

float PreloadManager::GetIntegrationBudget() const
{
    switch (GetThreadPriority())
    {
        case 0: return 0.002f;
        case 2: return 0.010f;
        case 4: return 0.050f;
        default: return 0.004f;
    }
}

void PreloadManager::SetThreadPriority(int priority)
{
    m_Thread.SetPriority(priority);
}

void PreloadManager::UpdatePreloadingSingleStep()
{
    if (!m_Thread.IsRunning())
    {
        bool hasWork;
        {
            Mutex::AutoLock lock(m_QueueMutex);
            hasWork = !m_Queue.empty();
        }
        if (hasWork)
        {
            if (PersistentManager* manager = GetPersistentManagerPtr())
            {
                manager->SetIntegrationAllowedListener([this] { m_Progress.Notify(); });
                // The main thread's loads wait for the reads' hold on the files as for the loads themselves.
                manager->SetHolderStuckQuery(
                    [this] { return !m_LoadingThreadScripts.WatchesThisThread() && LoadingThreadStuckInScript(); });
            }
            m_Thread.SetPriority(Thread::kLowPriority);
            m_Thread.Run(&LoadingThreadEntry, this, kLoadingThreadStackSize);
        }
    }
    CallHook(GetPlayerSeams().rendering.uploadThreadedTextures);
    if (PersistentManager* manager = GetPersistentManagerPtr())
        manager->IntegrateThreadedObjects(GetIntegrationBudget());

    if (PreloadManagerOperation* waiting = m_WaitingForIntegration.exchange(nullptr, std::memory_order_acq_rel))
    {
        m_IntegratingOnMainThread = true;
        waiting->IntegrateMainThread();
        m_IntegratingOnMainThread = false;
        m_IntegrationSemaphore.Signal();
    }
    HandBackFinishedOperations();
}

void PreloadManager::HandBackFinishedOperations()
{
    std::vector<PreloadManagerOperation*> finished;
    {
        Mutex::AutoLock lock(m_QueueMutex);
        finished.swap(m_Finished);
    }
    for (PreloadManagerOperation* operation : finished)
    {
        operation->InvokeCompletionCallback();
        operation->Release();
    }
}

void PreloadManager::UpdatePreloading()
{
    bool mustComplete = m_CompleteEveryLoadNextFrame;
    if (!mustComplete)
    {
        Mutex::AutoLock lock(m_QueueMutex);
        for (PreloadManagerOperation* operation : m_Queue)
            mustComplete = mustComplete || operation->GetMustCompleteNextFrame();
        if (m_Running != nullptr)
            mustComplete = mustComplete || m_Running->GetMustCompleteNextFrame();
    }
    if (mustComplete)
        WaitForAllAsyncOperationsToComplete();
    else
        UpdatePreloadingSingleStep();
}

bool PreloadManager::IsLoadingOrQueued()
{
    if (m_IntegrationMutex.IsLocked())
        return true;
    Mutex::AutoLock lock(m_QueueMutex);
    return m_Running != nullptr || !m_Queue.empty();
}

// A wait begun inside an integration would wait for the operation that
// runs it, and the loading thread for the wait: a stored file that makes an
// integration wake the script manager (whose assembly load drains the
// loading) would freeze the player. The wait is refused instead; the
// operation goes on when the integration returns.
bool PreloadManager::MayWaitForLoading(const char* what)
{
    if (!m_IntegratingOnMainThread)
        return true;
    ErrorString(FormatString("%s inside a load's own integration would wait for itself; the loading goes on after it.", what));
    return false;
}

// A load given up on is not waited for again while its thread runs script
// code: a log callback that waits for the main thread (which drains its
// lines in a frame) would otherwise cost the limit once per line.
bool PreloadManager::LoadingThreadStuckInScript()
{
    const ScriptCallWatch::Call call = m_LoadingThreadScripts.Current();
    if (!call.running)
        return false;
    const double limit = s_ScriptWaitLimit.load(std::memory_order_relaxed);
    std::string load;
    {
        Mutex::AutoLock lock(m_QueueMutex);
        if (m_GivenUpOnRun != 0 && m_Runs == m_GivenUpOnRun)
            return true;
        if (call.secondsInWork < limit)
            return false;
        m_GivenUpOnRun = m_Runs;
        load = m_Running != nullptr ? m_Running->Describe() : "a load";
    }
    // Named as the call that has not returned when it took most of the time.
    if (call.seconds >= call.secondsInWork - call.seconds)
        ErrorString(FormatString("Script code on the loading thread has not returned for %.0f seconds (%s, while "
                                 "loading %s); the game goes on without waiting for it: that load and those queued "
                                 "after it are not done while it runs, and loads on the main thread that need the "
                                 "files it holds fail.",
                                 call.seconds, call.what.c_str(), load.c_str()));
    else
        ErrorString(FormatString("Script code on the loading thread has run for %.0f seconds in all in the loads "
                                 "up to %s, in many calls (%s runs now); the game goes on without waiting for that "
                                 "load: it and those queued after it are not done while it runs, and loads on the "
                                 "main thread that need the files it holds fail.",
                                 call.secondsInWork, load.c_str(), call.what.c_str()));
    return true;
}

void PreloadManager::WaitForAllAsyncOperationsToComplete()
{
    if (!MayWaitForLoading("Waiting for every load"))
        return;
    while (IsLoadingOrQueued() && !LoadingThreadStuckInScript())
    {
        const uint64_t seen = m_Progress.GetCount();
        UpdatePreloadingSingleStep();
        WaitForLoadingProgress(seen);
    }
    // The operation the loop saw finish is handed back in the same call.
    HandBackFinishedOperations();
}

bool PreloadManager::HasMainThreadWorkReady()
{
    if (m_WaitingForIntegration.load(std::memory_order_acquire) != nullptr)
        return true;
    {
        Mutex::AutoLock lock(m_QueueMutex);
        if (!m_Finished.empty())
            return true;
    }
    PersistentManager* manager = GetPersistentManagerPtr();
    return manager != nullptr && manager->HasObjectsReadyToIntegrate();
}

// While the loading thread reads or pauses (a millisecond for each texture
// it wakes), objects it has read wait in the integration queue that the main
// thread may not take yet: a loop that ran again whenever objects waited
// spent a processor for the whole load. Progress is reported instead.
void PreloadManager::WaitForLoadingProgress(uint64_t seen)
{
    if (!HasMainThreadWorkReady())
        m_Progress.WaitPast(seen, kMainThreadWaitSeconds);
}

void PreloadManager::StopLoadingThread()
{
    if (!MayWaitForLoading("Stopping the loading thread"))
        return;
    if (m_LoadingThreadAbandoned)
        return;
    m_Thread.SignalQuit();
    while (m_Thread.IsRunning())
    {
        if (LoadingThreadStuckInScript())
        {
            // Never joined: the thread may still return into the manager,
            // its operation and the objects it reads, so none is freed. The
            // system reclaims the thread itself if it ends.
            m_LoadingThreadAbandoned = true;
            m_Thread.Detach();
            return;
        }
        const uint64_t seen = m_Progress.GetCount();
        // Releases an operation that waits for its main-thread integration.
        UpdatePreloadingSingleStep();
        WaitForLoadingProgress(seen);
    }
    m_Thread.WaitForExit();
    if (PersistentManager* manager = GetPersistentManagerPtr())
    {
        manager->SetIntegrationAllowedListener(nullptr);
        manager->SetHolderStuckQuery(nullptr);
    }
    HandBackFinishedOperations();

    std::vector<PreloadManagerOperation*> abandoned;
    {
        Mutex::AutoLock lock(m_QueueMutex);
        abandoned.swap(m_Queue);
        m_Finished.clear();
    }
    for (PreloadManagerOperation* operation : abandoned)
    {
        operation->CancelCompletionCallback();
        operation->Release();
    }
}

PreloadManager& GetPreloadManager()
{
    if (!s_PreloadManager)
        s_PreloadManager.reset(new PreloadManager());
    return *s_PreloadManager;
}

PreloadManager* GetPreloadManagerPtr()
{
    return s_PreloadManager.get();
}

void DestroyPreloadManager()
{
    if (s_PreloadManager)
        s_PreloadManager->StopLoadingThread();
    if (s_PreloadManager && s_PreloadManager->HasAbandonedLoadingThread())
    {
        // The process ends next, taking down what the thread would return
        // into: a call that returns meanwhile waits for that end instead.
        s_PreloadManager->KeepAbandonedThreadInScriptCode();
        s_AbandonedPreloadManager = s_PreloadManager.release(); // still the abandoned thread's
    }
    s_PreloadManager.reset();
}

void SetLoadingScriptWaitLimit(double seconds)
{
    s_ScriptWaitLimit.store(seconds, std::memory_order_relaxed);
}

bool DrainPreloadManager()
{
    // Inside an integration the loading thread waits for it, outside script code.
    if (!s_PreloadManager || !s_PreloadManager->MayWaitForLoading("Draining the loading"))
        return true;
    s_PreloadManager->WaitForAllAsyncOperationsToComplete();
    s_PreloadManager->StopLoadingThread();
    return !s_PreloadManager->HasAbandonedLoadingThread();
}
