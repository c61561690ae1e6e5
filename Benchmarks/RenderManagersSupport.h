#pragma once
// The two managers a camera frame needs, made, put in their manager slots
// and taken out again: the culling scene and the render manager with a
// 640 x 960 window; and the scene's game objects, a camera at the origin
// among them, destroyed before the managers go.

#include "Runtime/BaseClasses/EngineClassList.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/RenderManager.h"
#include "Runtime/Camera/Renderer.h"
#include "Runtime/Camera/Scene.h"
#include "Runtime/Misc/GameObjectUtility.h"

#include <vector>

struct RenderManagers
{
    RenderManagers() = default;
    // Once the engine has started (the classes must be registered).
    RenderManager* Create()
    {
        scene = static_cast<Kestrom::Scene*>(Object::Produce(ClassID(Scene), 0, nullptr, CreateNormal));
        SetManagerPtrInContext(ManagerContext::kScene, scene);
        manager =
            static_cast<RenderManager*>(Object::Produce(ClassID(RenderManager), 0, nullptr, CreateNormal));
        SetManagerPtrInContext(ManagerContext::kRenderManager, manager);
        manager->SetWindowRect(Rectf(0.0f, 0.0f, 640.0f, 960.0f));
        return manager;
    }
    ~RenderManagers()
    {
        if (manager == nullptr)
            return;
        DestroyGameObjects();
        SetManagerPtrInContext(ManagerContext::kRenderManager, nullptr);
        DestroySingleObject(manager);
        SetManagerPtrInContext(ManagerContext::kScene, nullptr);
        DestroySingleObject(scene);
    }
    RenderManagers(const RenderManagers&) = delete;
    RenderManagers& operator=(const RenderManagers&) = delete;

    // The renderers made so far join the scene; then a camera clearing to a colour.
    Camera* MakeCamera()
    {
        Renderer::UpdateAllRenderers();
        GameObject* cameraObject = CreateGameObject("camera", "Transform", nullptr);
        Camera* camera = static_cast<Camera*>(AddComponent(*cameraObject, ClassID(Camera), nullptr, nullptr));
        camera->SetClearFlags(kCameraClearModeSolidColor);
        gameObjects.push_back(cameraObject);
        return camera;
    }

    void DestroyGameObjects()
    {
        for (GameObject* gameObject : gameObjects)
            DestroyGameObjectHierarchy(*gameObject);
        gameObjects.clear();
        Renderer::UpdateAllRenderers();
    }

    Kestrom::Scene* scene = nullptr;
    RenderManager* manager = nullptr;
    std::vector<GameObject*> gameObjects;
};
