#pragma once
// What the game's benchmarks set up around their scripts: the frames' time
// manager on a clock the benchmark advances, as the game clock, and a
// physics world for the rigid bodies the scripts make. Once per program,
// after the runtime has started the engine.

#include "Runtime/BaseClasses/GameClock.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/Dynamics/PhysicsManager.h"
#include "Runtime/Input/TimeManager.h"

inline TimeManager* InstallBenchmarkGameClock(TimeManager::ClockFunction clock)
{
    auto* time = static_cast<TimeManager*>(GetManagerPtrFromContext(ManagerContext::kTimeManager));
    time->SetClock(std::move(clock));
    time->ResetTime();
    SetGameClock(time);
    return time;
}

inline void InstallBenchmarkPhysics()
{
    PhysicsManager::InitializeClass();
    auto* physics = static_cast<PhysicsManager*>(Object::Produce(ClassID(PhysicsManager), 0, nullptr, CreateNormal));
    SetManagerPtrInContext(ManagerContext::kPhysicsManager, physics);
    physics->Reset();
    physics->AwakeFromLoad(kAwakeFromCreate);
}
