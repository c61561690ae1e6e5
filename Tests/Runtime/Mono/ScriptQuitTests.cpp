// The quit's last teardown with scripts that make and destroy on their way
// out: alone in its program, since nothing is left to run on afterwards (the
// script manager goes too, so nothing managed is called after it).

#include <gtest/gtest.h>

#include "Runtime/BaseClasses/DelayedCallManager.h"
#include "Runtime/BaseClasses/EngineInitialization.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Runtime/Misc/SaveAndLoadHelper.h"
#include "Tests/Common/LogCapture.h"
#include "Tests/Runtime/Mono/ScriptingTestRuntime.h"

namespace
{

int CountOfGameObjects()
{
    std::vector<Object*> gameObjects;
    Object::FindObjectsOfType(ClassID(GameObject), &gameObjects);
    return int(gameObjects.size());
}

} // namespace

// Each game object a script makes as it goes at quit makes four more as it
// goes (it has OnApplicationQuit, OnDisable and OnDestroy of its own): once a
// round leaves more than the one before, the teardown refuses each further
// one with an error, and nothing made is freed before the script that runs
// it. Honest OnDestroy code that destroys what it was given logs nothing.
TEST(ScriptQuit, WhatScriptsMakeAsTheQuitDestroysGoesWithTheRestUntilMakingIsRefused)
{
    ScriptingTestRuntime& runtime = ScriptingTestRuntime::Get();
    ASSERT_TRUE(runtime.IsStarted());
    InitializeEngineGraphics();
    runtime.LoadedManager();
    SetManagerPtrInContext(ManagerContext::kDelayedCallManager,
                           Object::Produce(ClassID(DelayedCallManager), 0, nullptr, CreateNormal));
    SetDelayedDestructionFunction([](Object* object) { DestroyObjectHighLevel(object); });
    int leftToMake = 100000;
    void* arguments[] = {&leftToMake};
    runtime.CallTestMethod("EngineWalkCalls", "MakeQuitScene", arguments);
    ASSERT_EQ(CountOfGameObjects(), 3);

    LogCapture log;
    CleanupAllObjects();

    EXPECT_EQ(CountOfGameObjects(), 0);
    const int refusals = log.Count("was refused: scripts may not make objects while the engine shuts down");
    EXPECT_GT(refusals, 0);
    EXPECT_EQ(size_t(refusals), log.Size());
    SetDelayedDestructionFunction(nullptr);
}
