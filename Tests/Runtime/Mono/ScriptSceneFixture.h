#pragma once
// A scene for scripts that the engine's camera, renderer, GUI, frame and
// cloning paths all call: a camera at the origin (a recording device, no
// real GL), a quad renderer under a root, an inactive prefab, the render
// manager, the scene and the cameras' script hooks as the player installs
// them. The destroying-scripts table and the chaos harness build on it.

#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

#include <mono/metadata/object.h>

#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/RenderManager.h"
#include "Runtime/Camera/Scene.h"
#include "Runtime/Filters/Mesh/LodMesh.h"
#include "Runtime/Filters/Mesh/MeshRenderer.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Graphics/Transform.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Tests/Runtime/GfxDevice/GLRecorder.h"
#include "Tests/Runtime/Mono/ScriptFramePasses.h"

// A static method of the test scripts' HostileCalls.
MonoObject* CallHostile(const char* method, std::initializer_list<void*> arguments);
void* Managed(Object* object);
void* Text(const char* text);

// A camera at the origin looking along +z; "Root" with its child "Renderer",
// a quad five units in front of the camera; "Prefab" with its child
// "PrefabChild", both inactive, the source of the clones. A case puts its
// destroyer on one of the named objects.
class ScriptScene : public ScriptFramePasses
{
protected:
    void SetUp() override;
    void TearDown() override;

public:
    // The cases' drivers reach these through the fixture.
    using ScriptFramePasses::Frames;
    using ScriptFramePasses::TakeCalls;

    void MakeScene()
    {
        GameObject* camera = Child("Camera", nullptr);
        AddComponentAndLogFailure(*camera, ClassID(Camera));
        static_cast<Camera*>(camera->QueryComponent(ClassID(Camera)))->SetClearFlags(kCameraClearModeSolidColor);
        GameObject* renderer = Child("Renderer", Child("Root", nullptr));
        renderer->QueryComponent<Transform>()->SetPosition(Vector3f(0.0f, 0.0f, 5.0f));
        AddComponentAndLogFailure(*renderer, ClassID(MeshFilter));
        AddComponentAndLogFailure(*renderer, ClassID(MeshRenderer));
        CallHostile("GiveQuad", {Managed(renderer->QueryComponent(ClassID(MeshFilter)))});
        GameObject* prefab = Child("Prefab", nullptr);
        GameObject* prefabChild = Child("PrefabChild", prefab);
        prefabChild->Deactivate(kNormalDeactivate);
        prefab->Deactivate(kNormalDeactivate);
    }

    GameObject* Child(const char* name, GameObject* parent)
    {
        GameObject* gameObject = MakeGameObject(name);
        if (parent != nullptr)
            gameObject->QueryComponent<Transform>()->SetParent(parent->QueryComponent<Transform>());
        m_Names.push_back(gameObject->GetInstanceID());
        return gameObject;
    }

    GameObject* Named(const std::string& name) const
    {
        for (int instanceID : m_Names)
        {
            GameObject* gameObject = dynamic_pptr_cast<GameObject>(Object::IDToPointer(instanceID));
            if (gameObject != nullptr && name == gameObject->GetName())
                return gameObject;
        }
        return nullptr;
    }

    Component* Attach(const char* gameObjectName, const char* className)
    {
        GameObject* gameObject = Named(gameObjectName);
        EXPECT_NE(gameObject, nullptr) << gameObjectName;
        std::string error;
        Component* component =
            gameObject != nullptr ? AddComponent(*gameObject, ClassID(MonoBehaviour), MakeScript(className), &error)
                                  : nullptr;
        EXPECT_NE(component, nullptr) << className << ": " << error;
        return component;
    }

    // A camera pass: the renderers join the scene, every camera culls and renders.
    void RenderFrame()
    {
        Renderer::UpdateAllRenderers();
        m_RenderManager->RenderCameras();
    }

    std::string Survivors() const { return SurvivingGameObjects(m_Names); }

    void ForgetScene()
    {
        for (int instanceID : m_Names)
        {
            if (Object* object = Object::IDToPointer(instanceID))
                DestroyObjectHighLevel(object);
        }
        m_Names.clear();
    }

    // Registers the classes a program's scenes hold beyond the rendering
    // ones; set before its tests start, run before the runtime starts the engine.
    static void (*s_RegisterMoreClasses)();

    static MonoBoolean s_No;
    static MonoBoolean s_Yes;

    GLRecorder m_GL;
    std::unique_ptr<GfxDevice> m_Device;
    RenderManager* m_RenderManager = nullptr;
    Kestrom::Scene* m_Scene = nullptr;
    std::vector<int> m_Names;
};
