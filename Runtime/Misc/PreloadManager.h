#pragma once
// Asynchronous operations and the preload manager: level loading in two
// halves. The loading thread reads a level's shared assets and objects
// through the persistent manager; the main thread integrates them a time
// budget at a time and finishes the level. The unit of work is a
// reference-counted operation that scripts can hold and that reports its
// completion once the main thread hands it back.
//
// Threads: Perform runs on the loading thread, everything else on the main
// thread; any thread may Retain and Release. The queue mutex guards the
// queue, the finished list and the running operation; the loading thread
// holds the integration mutex for one Perform and the wait that follows it.

#include "Runtime/Threads/Mutex.h"
#include "Runtime/Threads/ScriptCallWatch.h"
#include "Runtime/Threads/ProgressSignal.h"
#include "Runtime/Threads/Semaphore.h"
#include "Runtime/Threads/Thread.h"
#include "Runtime/Serialize/SerializeTypes.h"

#include <atomic>
#include <functional>
#include <string>
#include <vector>

class Object;

class AsyncOperation
{
public:
    // Resumes whoever waits (a coroutine); object is resolved when it runs.
    typedef void CompletionCallback(Object* object, void* userData);
    // Releases the waiter's data, after the completion or instead of it.
    typedef void CleanupCallback(void* userData);

    // The creator holds the first reference.
    AsyncOperation();
    AsyncOperation(const AsyncOperation&) = delete;
    AsyncOperation& operator=(const AsyncOperation&) = delete;

    void Retain();
    // Deletes the operation when the last reference goes.
    void Release();
    int GetReferenceCount();

    void SetCompletionCallback(CompletionCallback* callback, Object* object, void* userData, CleanupCallback* cleanup);
    // The completion when its object still exists, then the cleanup.
    void InvokeCompletionCallback();
    // Only the cleanup: the operation was abandoned.
    void CancelCompletionCallback();
    bool HasCompletionCallback() const { return m_CompletionCallback != nullptr; }
    // Takes the waiter's completion off, without its cleanup, when userData
    // is still the waiter's: a waiter that already let go of its reference.
    void RemoveCompletionCallback(void* userData);

    virtual bool IsDone() const = 0;

protected:
    virtual ~AsyncOperation();

private:
    Mutex m_ReferenceMutex;
    int m_ReferenceCount;
    CompletionCallback* m_CompletionCallback;
    CleanupCallback* m_CleanupCallback;
    void* m_UserData;
    int m_CallbackObject;  // instance ID
};

class PreloadManagerOperation : public AsyncOperation
{
public:
    bool IsDone() const override { return m_Done.load(std::memory_order_acquire); }

    // Loading thread.
    virtual void Perform() = 0;
    // Main thread, after Perform, when HasMainThreadIntegration.
    virtual void IntegrateMainThread() {}
    virtual bool HasMainThreadIntegration() { return false; }
    virtual bool GetMustCompleteNextFrame() { return false; }
    // What is loaded, for messages.
    virtual std::string Describe() const { return "an asynchronous load"; }

protected:
    std::atomic<bool> m_Done{false};
};

// Load modes of a level-load operation.
enum LevelLoadMode
{
    kLoadLevel = 0,
    kLoadLevelAdditive = 1,
    kLoadMainData = 2,
};

class PreloadLevelOperation : public PreloadManagerOperation
{
public:
    PreloadLevelOperation(const std::string& levelPath, const std::string& assetPath, int levelIndex, int loadMode,
                          bool mustCompleteNextFrame);

    void Perform() override;
    void IntegrateMainThread() override;
    bool HasMainThreadIntegration() override { return true; }
    bool GetMustCompleteNextFrame() override { return m_MustCompleteNextFrame; }
    std::string Describe() const override { return "the level \"" + m_LevelPath + "\""; }

    const std::vector<SInt32>& GetPreloadList() const { return m_PreloadList; }
    const std::vector<SInt32>& GetLoadedObjects() const { return m_LoadedObjects; }
    const std::vector<SInt32>& GetLevelManagers() const { return m_LevelManagers; }

private:
    void ReadPreloadList();
    // The level managers first, then the level's objects, in file order.
    void ChooseLevelObjects(std::vector<SInt32>& chosen);

    std::vector<SInt32> m_PreloadList;
    int m_LevelIndex;
    std::string m_LevelPath;
    std::string m_AssetPath;
    int m_LoadMode;
    bool m_MustCompleteNextFrame;
    std::vector<SInt32> m_LevelManagers;
    std::vector<SInt32> m_LoadedObjects;
};

// Creates the operation (its one reference is the caller's) and queues it.
PreloadLevelOperation* CreateLevelLoadOperation(const std::string& levelPath, const std::string& assetPath,
                                                int levelIndex, int loadMode, bool mustCompleteNextFrame);

class PreloadManager
{
public:
    PreloadManager();
    ~PreloadManager();
    PreloadManager(const PreloadManager&) = delete;
    PreloadManager& operator=(const PreloadManager&) = delete;

    // Takes a reference and appends.
    void AddToQueue(PreloadManagerOperation* operation);

    // The player-loop step: the whole queue when an operation must complete
    // next frame (or every load must), else one single step.
    void UpdatePreloading();
    // A scripted play's frames see a load started in one frame done by the
    // next, however long it takes, so they never depend on the loading
    // thread's pace.
    void SetCompleteEveryLoadNextFrame(bool complete) { m_CompleteEveryLoadNextFrame = complete; }
    // Starts the thread when work waits, uploads textures, integrates for
    // the priority's budget, runs a waiting main-thread integration and hands
    // finished operations back.
    void UpdatePreloadingSingleStep();
    void WaitForAllAsyncOperationsToComplete();
    // From queuing until the operation's integration has finished.
    bool IsLoadingOrQueued();

    // 0, 1, 2 or 4; the main thread integrates for 2, 4, 10 or 50 ms a frame.
    void SetThreadPriority(int priority);
    int GetThreadPriority() const { return m_Thread.GetPriority(); }
    // Seconds of integration a frame at the current priority.
    float GetIntegrationBudget() const;

    // False, with an error naming what, while the main thread runs an
    // operation's integration: a wait for the loading begun there would wait
    // for itself.
    bool MayWaitForLoading(const char* what);

    // Ends the thread; queued operations get only their cleanup and are released.
    // A thread left in script code past the limit is not waited for: it is
    // abandoned, with what it may still touch (see below).
    void StopLoadingThread();

    // True once StopLoadingThread left the thread running: the manager, the
    // objects being read and the scripting runtime are then never freed.
    bool HasAbandonedLoadingThread() const { return m_LoadingThreadAbandoned; }
    // Whether the loading thread still runs (an abandoned one may end alone).
    bool IsLoadingThreadRunning() const { return m_Thread.IsRunning(); }
    // The quit: the abandoned thread never comes back from its script code.
    void KeepAbandonedThreadInScriptCode() { m_LoadingThreadScripts.KeepFromReturning(); }

    // The thread's idle poll (tests).
    typedef std::function<void(double seconds)> SleepFunction;
    void SetSleepFunction(SleepFunction sleep) { m_Sleep = std::move(sleep); }

private:
    static void* LoadingThreadEntry(void* manager);
    void RunLoadingThread();
    void PerformNextOperation();
    void HandBackFinishedOperations();
    // True while the loading thread runs script code and its script code in
    // the present run has run past the limit (one call or many together), or
    // any script code in a run given up on; logs one error for each run given
    // up on.
    bool LoadingThreadStuckInScript();
    // Something the main thread can do now: objects it may integrate, an
    // integration that waits for it, or an operation to hand back.
    bool HasMainThreadWorkReady();
    // Main thread: blocks until the loading thread reports progress past
    // seen (or a short time-out), unless work is ready already.
    void WaitForLoadingProgress(uint64_t seen);

    Thread m_Thread;
    Semaphore m_IntegrationSemaphore;
    Mutex m_QueueMutex;
    Mutex m_IntegrationMutex;
    std::vector<PreloadManagerOperation*> m_Queue;
    std::vector<PreloadManagerOperation*> m_Finished;
    PreloadManagerOperation* m_Running;
    std::atomic<PreloadManagerOperation*> m_WaitingForIntegration;
    SleepFunction m_Sleep;
    // Bumped by the loading thread whenever the main thread has something
    // new to do; the main thread's waits block on it.
    ProgressSignal m_Progress;
    bool m_CompleteEveryLoadNextFrame = false;
    // True while the main thread runs an operation's integration: the
    // loading thread waits for it to end, so no wait may begin inside it.
    bool m_IntegratingOnMainThread = false;
    ScriptCallWatch m_LoadingThreadScripts;
    // The loading thread's runs so far (a run: the operations it takes one
    // after another until it finds the queue empty), and the number of the
    // last run the main thread gave up waiting for (both under the queue
    // mutex). A run's script time is summed: loads queued one behind the
    // other hold a wait for all of them.
    uint64_t m_Runs = 0;
    uint64_t m_GivenUpOnRun = 0;
    // The loading thread found the queue empty last time (its own).
    bool m_LoadingThreadIdle = true;
    bool m_LoadingThreadAbandoned = false;
};

// The main thread's waits for the loading thread (WaitForAllAsyncOperationsToComplete,
// StopLoadingThread, and a level load, which waits through the first) go on
// without it once it has spent this long in script code (constructors of the
// scripts it reads, log callbacks, an exception's text) in the loads it has
// done one after another since it last found nothing to do, in one call or
// in many, and is in script code again: one error names the call and the
// load, and no load of that run is waited for again while the thread runs
// script code. Engine work there is not limited: a large level may take long on a slow
// machine.
const double kDefaultScriptWaitLimit = 10.0;
void SetLoadingScriptWaitLimit(double seconds);

// Made on first use.
PreloadManager& GetPreloadManager();
PreloadManager* GetPreloadManagerPtr();
// Stops the thread and frees the manager (leaves it when the thread was
// abandoned); the next GetPreloadManager makes a new one.
void DestroyPreloadManager();
// Finishes every queued load and stops the loading thread (the script
// manager's drain before assemblies load); nothing without a preload manager.
// False when the thread was abandoned inside script code (StopLoadingThread):
// it may still run there, so nothing may change the scripts under it.
bool DrainPreloadManager();
