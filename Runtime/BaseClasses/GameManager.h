#pragma once
// The engine's singletons (settings, input, time, physics, audio, rendering,
// scripting, networking, the per-scene managers) are engine objects derived
// from GameManager and reached through the manager context by index.
// GlobalGameManager: the project's managers from "mainData" (indexes 0-16);
// LevelGameManager: the loaded scene's managers (indexes 17-20).

#include "Runtime/BaseClasses/BaseObject.h"

class Ray;

class GameManager : public Object
{
    DECLARE_OBJECT_CLASS(GameManager, Object)
    DECLARE_OBJECT_SERIALIZE()

public:
    GameManager(BaseAllocator* allocator, ObjectCreationMode mode);

    // Frame hooks that the player loop calls on the managers that need them.
    virtual void AfterUpdate() {}
    virtual void ResetInterpolation() {}
    virtual void BeforeRendering() {}
    virtual void FixedStep() {}
    virtual void Interpolate() {}
    virtual void WorldDestroyed() {}
    // Whether anything blocks the ray within maxDistance on the layers of layerMask.
    virtual bool RaycastAny(const Ray& ray, float maxDistance, int layerMask) { return false; }
    virtual void ZeroTimeScaleStep() {}
    virtual void NetworkOnApplicationQuit() {}
    virtual void NetworkUpdate() {}

protected:
    // A destroyed manager never stays reachable through the manager context.
    ~GameManager() override;
};

class GlobalGameManager : public GameManager
{
    DECLARE_OBJECT_CLASS(GlobalGameManager, GameManager)
    DECLARE_OBJECT_SERIALIZE()

public:
    GlobalGameManager(BaseAllocator* allocator, ObjectCreationMode mode);
    // Every manager is named after its class, as "TimeManager".
    const char* GetName() const override { return GetClassName().c_str(); }
};

class LevelGameManager : public GameManager
{
    DECLARE_OBJECT_CLASS(LevelGameManager, GameManager)
    DECLARE_OBJECT_SERIALIZE()

public:
    LevelGameManager(BaseAllocator* allocator, ObjectCreationMode mode);
    const char* GetName() const override { return GetClassName().c_str(); }
};
