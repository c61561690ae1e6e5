// Level loading through the preload manager, on the fixture's two levels:
// "mainData" (level 0, game object "Main") and "level0" (level 1, game
// object "Second"), with their shared-assets files.

#include "Tests/Runtime/Misc/PlayerTestSupport.h"

#include "PlatformDependent/iPhonePlayer/iPhoneKeyboard.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/Graphics/Transform.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Runtime/Misc/Player.h"
#include "Runtime/Misc/PlayerLoop.h"
#include "Runtime/Misc/PreloadManager.h"
#include "Runtime/Misc/SaveAndLoadHelper.h"
#include "Runtime/Serialize/PersistentManager.h"
#include "Runtime/Threads/ScriptCallWatch.h"
#include "Runtime/Threads/Thread.h"

#include <time.h>

#include <atomic>
#include <chrono>
#include <memory>

namespace
{

class LevelLoadingTest : public PlayerTest
{
protected:
    void SetUp() override
    {
        PlayerTest::SetUp();
        StartPlayerWithFirstLevel();
    }

    // Loads build-settings level 1 to the end, on the main thread.
    void LoadSecondLevel(int mode)
    {
        PreloadLevelOperation* operation = CreateLevelLoadOperation("level0", "sharedassets1.assets", 1, mode, true);
        GetPreloadManager().WaitForAllAsyncOperationsToComplete();
        EXPECT_TRUE(operation->IsDone());
        operation->Release();
    }
};

TEST_F(LevelLoadingTest, AMustCompleteLoadEndsWithinTheNextFrame)
{
    LevelListener* listener = nullptr;
    DontDestroyOnLoad(MakeListeningGameObject("Listener", &listener));
    PreloadLevelOperation* operation = CreateLevelLoadOperation("level0", "sharedassets1.assets", 1, kLoadLevel, true);
    EXPECT_TRUE(IsLoadingLevel());

    PlayerLoop();

    EXPECT_TRUE(operation->IsDone());
    EXPECT_FALSE(IsLoadingLevel());
    ASSERT_EQ(1u, listener->heard.size());
    EXPECT_EQ(1, listener->heard[0].level);
    EXPECT_EQ(1, GetLoadedLevel());
    EXPECT_EQ(nullptr, FindGameObject("Main"));
    EXPECT_NE(nullptr, FindGameObject("Second"));
    operation->Release();
}

TEST_F(LevelLoadingTest, ALoadHidesTheOnScreenKeyboard)
{
    CreateKeyboardViews();
    ShowKeyboard(0, true, false, false, false, "");
    ASSERT_TRUE(IsKeyboardVisible());

    LoadSecondLevel(kLoadLevel);

    EXPECT_FALSE(IsKeyboardVisible());
}

TEST_F(LevelLoadingTest, AKeptObjectSurvivesWithWhatItReferencesAndIsActiveAgain)
{
    LevelListener* listener = nullptr;
    GameObject* kept = MakeListeningGameObject("Kept", &listener);
    TestRenderer* renderer = static_cast<TestRenderer*>(AddComponent(*kept, ClassID_TestRenderer, nullptr, nullptr));
    TestMaterial* material = static_cast<TestMaterial*>(Object::Produce(ClassID_TestMaterial, 0, nullptr, CreateNormal));
    // An asset of the old level: nothing else keeps it loaded.
    Object* texture = PPtr<Object>::FromInstanceID(GetPersistentManager().GetInstanceIDFromPathAndFileID(
        "sharedassets0.assets", 3));
    ASSERT_NE(nullptr, texture);
    material->m_Texture = texture;
    renderer->m_Material = material;
    int materialID = material->GetInstanceID();
    int textureID = texture->GetInstanceID();
    DontDestroyOnLoad(kept);

    LoadSecondLevel(kLoadLevel);

    ASSERT_EQ(kept, FindGameObject("Kept"));
    EXPECT_TRUE(kept->IsActive());
    ASSERT_EQ(1u, listener->heard.size());
    EXPECT_TRUE(listener->heard[0].gameObjectActive);
    EXPECT_NE(nullptr, Object::IDToPointer(materialID));
    EXPECT_NE(nullptr, Object::IDToPointer(textureID));
    // The mark set for the load is gone again.
    EXPECT_EQ(0, kept->GetHideFlags() & kKeepOnLevelLoadHideFlag);
}

TEST_F(LevelLoadingTest, AnObjectWithHideFlagFourSurvivesAndKeepsTheFlag)
{
    GameObject* hidden = CreateGameObject("Hidden", "Transform", nullptr);
    hidden->SetHideFlags(kKeepOnLevelLoadHideFlag);

    LoadSecondLevel(kLoadLevel);

    ASSERT_EQ(hidden, FindGameObject("Hidden"));
    EXPECT_EQ(kKeepOnLevelLoadHideFlag, hidden->GetHideFlags());
}

TEST_F(LevelLoadingTest, AKeptChildOfAnUnkeptParentGoesWithItAndIsReported)
{
    GameObject* parent = CreateGameObject("Parent", "Transform", nullptr);
    GameObject* child = CreateGameObject("Child", "Transform", nullptr);
    child->QueryComponent<Transform>()->SetParent(parent->QueryComponent<Transform>());
    DontDestroyOnLoad(child);

    LoadSecondLevel(kLoadLevel);

    EXPECT_EQ(nullptr, FindGameObject("Child"));
    EXPECT_EQ(nullptr, FindGameObject("Parent"));
    EXPECT_TRUE(m_Log.Contains("'Child' is destroyed with its parent 'Parent'"));
}

TEST_F(LevelLoadingTest, AFatherOfHundredsOfThousandsOfChildrenGoesWithTheLevel)
{
    // The registry's order reaches children before their father: each left
    // the father's list on its own, searching and moving the rest of it
    // (minutes for these, hours for a million). Fewer under
    // AddressSanitizer, as the deep-hierarchy tests; a level's load makes
    // several walks over every object, so not a million here.
#if defined(__SANITIZE_ADDRESS__)
    const int width = 50000;
#else
    const int width = 400000;
#endif
    GameObject* father = CreateGameObject("Father", "Transform", nullptr);
    Transform* fatherTransform = father->QueryComponent<Transform>();
    int lastChildID = 0;
    for (int i = 0; i < width; ++i)
    {
        GameObject* child = CreateGameObject("Child", "Transform", nullptr);
        child->QueryComponent<Transform>()->SetParent(fatherTransform, 0);
        lastChildID = child->GetInstanceID();
    }

    LoadSecondLevel(kLoadLevel);

    EXPECT_EQ(nullptr, FindGameObject("Father"));
    EXPECT_EQ(nullptr, Object::IDToPointer(lastChildID));
    EXPECT_NE(nullptr, FindGameObject("Second"));
}

TEST_F(LevelLoadingTest, AnAdditiveLoadKeepsTheLevelItsObjectsAndItsManagers)
{
    Object* settings = GetManagerPtrFromContext(ManagerContext::kPlayerSettings);

    LoadSecondLevel(kLoadLevelAdditive);

    EXPECT_EQ(0, GetLoadedLevel());
    EXPECT_EQ(2, GetLevelCount());
    EXPECT_NE(nullptr, FindGameObject("Main"));
    EXPECT_NE(nullptr, FindGameObject("Second"));
    EXPECT_EQ(settings, GetManagerPtrFromContext(ManagerContext::kPlayerSettings));
}

// What the completion and cleanup callbacks of operations saw, in order.
std::vector<std::string> s_Calls;

void RecordCompletion(Object*, void* userData)
{
    s_Calls.push_back(std::string("done ") + static_cast<const char*>(userData));
}

void RecordCleanup(void* userData)
{
    s_Calls.push_back(std::string("cleanup ") + static_cast<const char*>(userData));
}

TEST_F(LevelLoadingTest, OperationsRunOneAtATimeInTheOrderQueued)
{
    s_Calls.clear();
    GameObject* owner = CreateGameObject("Owner", nullptr);
    static const char* const kNames[] = {"first", "second", "third"};
    std::vector<PreloadLevelOperation*> operations;
    for (const char* name : kNames)
    {
        operations.push_back(CreateLevelLoadOperation("level0", "sharedassets1.assets", 1, kLoadLevelAdditive, false));
        operations.back()->SetCompletionCallback(&RecordCompletion, owner, const_cast<char*>(name), &RecordCleanup);
    }

    GetPreloadManager().WaitForAllAsyncOperationsToComplete();

    EXPECT_EQ((std::vector<std::string>{"done first", "cleanup first", "done second", "cleanup second", "done third",
                                        "cleanup third"}),
              s_Calls);
    for (PreloadLevelOperation* operation : operations)
    {
        EXPECT_EQ(1, operation->GetReferenceCount());
        operation->Release();
    }
}

TEST_F(LevelLoadingTest, AnOperationWhoseCallbackObjectDiedGetsOnlyItsCleanup)
{
    s_Calls.clear();
    GameObject* owner = CreateGameObject("Owner", nullptr);
    PreloadLevelOperation* operation =
        CreateLevelLoadOperation("level0", "sharedassets1.assets", 1, kLoadLevelAdditive, false);
    operation->SetCompletionCallback(&RecordCompletion, owner, const_cast<char*>("orphan"), &RecordCleanup);
    DestroyObjectHighLevel(owner);

    GetPreloadManager().WaitForAllAsyncOperationsToComplete();

    EXPECT_EQ(std::vector<std::string>{"cleanup orphan"}, s_Calls);
    operation->Release();
}

TEST_F(LevelLoadingTest, AnOperationQueuedAtQuitGetsOnlyItsCleanupAndOneReferenceBack)
{
    s_Calls.clear();
    GameObject* owner = CreateGameObject("Owner", nullptr);
    // Queued, never started: no player-loop step runs before the quit.
    PreloadLevelOperation* operation = CreateLevelLoadOperation("level0", "sharedassets1.assets", 1, kLoadLevel, false);
    operation->SetCompletionCallback(&RecordCompletion, owner, const_cast<char*>("late"), &RecordCleanup);

    ASSERT_TRUE(NotifyPlayerQuit(true));

    EXPECT_EQ(std::vector<std::string>{"cleanup late"}, s_Calls);
    EXPECT_FALSE(operation->IsDone());
    EXPECT_EQ(1, operation->GetReferenceCount());
    operation->Release();
}

TEST_F(LevelLoadingTest, DrainingFinishesTheQueuedLoadsAndStopsTheThread)
{
    PreloadLevelOperation* operation =
        CreateLevelLoadOperation("level0", "sharedassets1.assets", 1, kLoadLevelAdditive, false);
    GetPreloadManager().UpdatePreloadingSingleStep();

    DrainPreloadManager();

    EXPECT_TRUE(operation->IsDone());
    EXPECT_FALSE(IsLoadingLevel());
    EXPECT_EQ(1, operation->GetReferenceCount());
    EXPECT_NE(nullptr, FindGameObject("Second"));
    operation->Release();
}

// An operation whose main-thread integration drains the loading, as a
// stored file that makes the integration wake the script manager does.
class DrainingOperation : public PreloadManagerOperation
{
public:
    void Perform() override {}
    bool HasMainThreadIntegration() override { return true; }
    void IntegrateMainThread() override
    {
        DrainPreloadManager();
        GetPreloadManager().WaitForAllAsyncOperationsToComplete();
        m_Done = true;
    }
};

// A wait begun inside an integration would wait for itself (the loading
// thread waits for the integration to end): it is refused with one error
// each, and the loads, this one and the one queued after it, still end.
TEST_F(LevelLoadingTest, DrainingFromInsideALoadsIntegrationIsRefusedAndTheLoadsGoOn)
{
    DrainingOperation* draining = new DrainingOperation;
    GetPreloadManager().AddToQueue(draining);
    PreloadLevelOperation* after =
        CreateLevelLoadOperation("level0", "sharedassets1.assets", 1, kLoadLevelAdditive, false);

    GetPreloadManager().WaitForAllAsyncOperationsToComplete();

    EXPECT_TRUE(draining->IsDone());
    EXPECT_TRUE(after->IsDone());
    EXPECT_NE(nullptr, FindGameObject("Second"));
    EXPECT_EQ(1, m_Log.Count("Draining the loading inside a load's own integration would wait for itself"));
    EXPECT_EQ(1, m_Log.Count("Waiting for every load inside a load's own integration would wait for itself"));
    draining->Release();
    after->Release();
}

// Reads a stored object for integration, then pauses before it lets the
// main thread integrate, as the loading thread does a millisecond for each
// texture it wakes.
class PausingOperation : public PreloadManagerOperation
{
public:
    PausingOperation(int instanceID, double pauseSeconds) : m_InstanceID(instanceID), m_PauseSeconds(pauseSeconds) {}
    void Perform() override
    {
        PersistentManager& manager = GetPersistentManager();
        manager.LoadObjectThreaded(m_InstanceID);
        Thread::Sleep(m_PauseSeconds);
        manager.AllowIntegrationAndWait();
        m_Done = true;
    }

private:
    int m_InstanceID;
    double m_PauseSeconds;
};

double ThisThreadProcessorSeconds()
{
    timespec now;
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return double(now.tv_sec) + double(now.tv_nsec) * 1e-9;
}

// The main thread waits through the loading thread's pause blocked, not
// polling: objects read but not yet allowed to integrate give it nothing to do.
TEST_F(LevelLoadingTest, WaitingForALoadThatPausesCostsTheMainThreadNoProcessorTime)
{
    const double kPauseSeconds = 0.6;
    const int prefabID = GetPersistentManager().GetInstanceIDFromPathAndFileID("sharedassets1.assets", 1);
    PausingOperation* operation = new PausingOperation(prefabID, kPauseSeconds);
    GetPreloadManager().AddToQueue(operation);

    const double before = ThisThreadProcessorSeconds();
    GetPreloadManager().WaitForAllAsyncOperationsToComplete();
    const double spent = ThisThreadProcessorSeconds() - before;

    EXPECT_TRUE(operation->IsDone());
    EXPECT_NE(nullptr, Object::IDToPointer(prefabID));
    EXPECT_LT(spent, kPauseSeconds / 4);
    operation->Release();
}

// On the loading thread, as a script's constructor inside a threaded read:
// the persistent manager's lock held, inside a script call that returns
// only when let go.
class StuckInScriptOperation : public PreloadManagerOperation
{
public:
    void Perform() override
    {
        std::unique_ptr<PersistentManager::ManagerLock> reading;
        if (PersistentManager* manager = GetPersistentManagerPtr())
            reading = std::make_unique<PersistentManager::ManagerLock>(*manager);
        const char scope = 0;
        ScriptCallWatch::OutermostCallBegins("The constructor of StuckHolder", &scope);
        m_Entered = true;
        while (!m_LetGo)
            Thread::Sleep(0.001);
        ScriptCallWatch::OutermostCallEnds();
        m_Done = true;
    }

    // Main thread: starts the loading thread and returns once the call runs.
    void StartAndWaitUntilStuck()
    {
        GetPreloadManager().AddToQueue(this);
        GetPreloadManager().UpdatePreloadingSingleStep();
        while (!m_Entered)
            Thread::Sleep(0.001);
    }

    // The operation ends on the loading thread: it has no integration.
    void LetGoAndWaitUntilDone()
    {
        m_LetGo = true;
        while (!IsDone())
            Thread::Sleep(0.001);
    }

private:
    std::atomic<bool> m_Entered{false};
    std::atomic<bool> m_LetGo{false};
};

const double kTestScriptWaitLimit = 0.5;

// A load on the main thread waits for the read's hold on the files only as
// long as for the load itself: past the limit it fails as a missing object
// does, with one error for the stuck call however many loads fail, and once
// the call returns the loads work again.
TEST_F(LevelLoadingTest, AMainThreadLoadGivesUpOnAReadStuckInScriptCode)
{
    PersistentManager& manager = GetPersistentManager();
    const int prefabID = manager.GetInstanceIDFromPathAndFileID("sharedassets1.assets", 1);
    ASSERT_EQ(nullptr, Object::IDToPointer(prefabID));
    SetLoadingScriptWaitLimit(kTestScriptWaitLimit);
    StuckInScriptOperation* stuck = new StuckInScriptOperation;
    stuck->StartAndWaitUntilStuck();

    const double before = ThisThreadProcessorSeconds();
    const std::chrono::steady_clock::time_point start = std::chrono::steady_clock::now();
    EXPECT_EQ(nullptr, manager.LoadObject(prefabID));
    EXPECT_GE(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count(), kTestScriptWaitLimit);
    EXPECT_LT(ThisThreadProcessorSeconds() - before, kTestScriptWaitLimit / 4);
    EXPECT_EQ(nullptr, manager.LoadObject(prefabID));
    EXPECT_FALSE(manager.IsObjectAvailable(prefabID));
    EXPECT_EQ(0, manager.GetInstanceIDFromPathAndFileID("sharedassets1.assets", 2));
    EXPECT_EQ(1, m_Log.Count("has not returned"));
    EXPECT_EQ(1, m_Log.Count("loads on the main thread that need the files it holds fail"));

    stuck->LetGoAndWaitUntilDone();
    GetPreloadManager().WaitForAllAsyncOperationsToComplete();
    EXPECT_FALSE(GetPreloadManager().IsLoadingOrQueued());
    EXPECT_NE(nullptr, manager.LoadObject(prefabID));
    EXPECT_EQ(1, m_Log.Count("has not returned"));
    stuck->Release();
    SetLoadingScriptWaitLimit(kDefaultScriptWaitLimit);
}

// Draining the loading before assemblies load gives up on a thread inside
// script code as the quit does, and says so: the assemblies must not change
// under it. No engine runs: the quit after an abandoned thread leaves the
// engine's objects to the process's end on purpose.
TEST_F(PlayerTest, DrainingAThreadStuckInScriptCodeAbandonsItAndSaysSo)
{
    SetLoadingScriptWaitLimit(kTestScriptWaitLimit);
    StuckInScriptOperation* stuck = new StuckInScriptOperation;
    stuck->StartAndWaitUntilStuck();

    EXPECT_FALSE(DrainPreloadManager());
    EXPECT_TRUE(GetPreloadManager().HasAbandonedLoadingThread());
    EXPECT_FALSE(DrainPreloadManager());
    EXPECT_EQ(1, m_Log.Count("has not returned"));

    // The abandoned thread ends its operation alone; the manager stays for it.
    // The thread still reads the engine's hooks after its operation is done:
    // the test's teardown resets them only once it has ended.
    stuck->LetGoAndWaitUntilDone();
    while (GetPreloadManager().IsLoadingThreadRunning())
        Thread::Sleep(0.001);
    SetLoadingScriptWaitLimit(kDefaultScriptWaitLimit);
}

TEST_F(LevelLoadingTest, TheIntegrationBudgetFollowsTheLoadingPriority)
{
    struct Row
    {
        int priority;
        float budgetSeconds;
    };
    const Row kRows[] = {{0, 0.002f}, {1, 0.004f}, {2, 0.010f}, {4, 0.050f}, {3, 0.004f}};
    for (const Row& row : kRows)
    {
        GetPreloadManager().SetThreadPriority(row.priority);
        EXPECT_FLOAT_EQ(row.budgetSeconds, GetPreloadManager().GetIntegrationBudget()) << row.priority;
    }
}

struct LevelPathCase
{
    const char* name;
    int index;
    bool found;
    const char* levelPath;
    const char* assetPath;
    int outIndex;
};

class LevelPathTest : public LevelLoadingTest, public testing::WithParamInterface<LevelPathCase>
{
};

TEST_P(LevelPathTest, ResolvesALevelRequestToItsTwoFiles)
{
    const LevelPathCase& row = GetParam();
    std::string levelPath = "stale";
    std::string assetPath = "stale";
    int outIndex = 99;

    EXPECT_EQ(row.found, GetLevelAndAssetPath(row.name, row.index, levelPath, assetPath, outIndex));
    EXPECT_EQ(row.levelPath, levelPath);
    EXPECT_EQ(row.assetPath, assetPath);
    EXPECT_EQ(row.outIndex, outIndex);
    if (!row.found)
    {
        EXPECT_TRUE(m_Log.Contains(FormatString("Level '%s' (%d) couldn't be loaded", row.name, row.index)));
    }
}

INSTANTIATE_TEST_SUITE_P(
    Levels, LevelPathTest,
    testing::Values(LevelPathCase{"", 0, true, "mainData", "sharedassets0.assets", 0},
                    LevelPathCase{"", 1, true, "level0", "sharedassets1.assets", 1},
                    LevelPathCase{"GAME", -1, true, "level0", "sharedassets1.assets", 1},
                    LevelPathCase{"menu", -1, true, "mainData", "sharedassets0.assets", 0},
                    LevelPathCase{"Nowhere", -1, false, "", "", -1},
                    LevelPathCase{"", 5, false, "", "", -1}));

} // namespace
