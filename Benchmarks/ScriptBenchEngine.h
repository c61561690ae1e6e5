#pragma once
// The engine a script benchmark runs scripts in: graphics started, the test
// scripts' manager loaded and a delayed-call manager (Start runs through it).

#include "Runtime/BaseClasses/DelayedCallManager.h"
#include "Runtime/BaseClasses/EngineInitialization.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Tests/Runtime/Mono/ScriptingTestRuntime.h"

inline ScriptingTestRuntime& StartScriptBenchEngine()
{
    ScriptingTestRuntime& runtime = ScriptingTestRuntime::Get();
    InitializeEngineGraphics();
    runtime.LoadedManager();
    if (GetManagerPtrFromContext(ManagerContext::kDelayedCallManager) == nullptr)
        SetManagerPtrInContext(ManagerContext::kDelayedCallManager,
                               Object::Produce(ClassID(DelayedCallManager), 0, nullptr, CreateNormal));
    return runtime;
}
