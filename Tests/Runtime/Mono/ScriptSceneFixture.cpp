/*
 * Sets up and takes down the rendering surroundings in which the engine calls test scripts. Before
 * the first test, a global test environment registers the rendering classes and loads the script
 * manager. Each test then gets a graphics device over recorded GL, a render manager and a scene,
 * reached through global pointers and the manager context, plus the hooks that lead from cameras
 * to scripts. Because that state is global, teardown must undo it in order: hooks, then objects,
 * then the device they used.
 */
#include "Tests/Runtime/Mono/ScriptSceneFixture.h"

#include <gtest/gtest.h>

#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/Culler.h"
#include "Runtime/Camera/RenderTexture.h"
#include "Runtime/Export/CameraBindings.h"
#include "Runtime/Filters/Mesh/LodMesh.h"
#include "Runtime/Filters/Mesh/MeshRenderer.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Graphics/Transform.h"
#include "Runtime/Misc/GUIManager.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Runtime/Scripting/ScriptingUtility.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/PropertySheet.h"
#include "Runtime/Shaders/Shader.h"
#include "Tests/Runtime/Camera/RenderingClassesSupport.h"
#include "Tests/Runtime/Mono/ScriptingTestRuntime.h"

namespace
{

// The rendering classes join the registry before the runtime's engine start.
class RenderingClassesEnvironment : public testing::Environment
{
public:
    void SetUp() override
    {
        RegisterRenderingClasses();
        // The pointer is read only now, when the tests start, so a program can set it at any time
        // before that.
        if (ScriptScene::s_RegisterMoreClasses != nullptr)
            ScriptScene::s_RegisterMoreClasses();
        ScriptingTestRuntime::Get().LoadedManager();
    }
};
// The initializer runs before main, which is early enough for the test run to include it.
// GoogleTest owns the environment and deletes it.
testing::Environment* const s_RenderingEnvironment =
    testing::AddGlobalTestEnvironment(new RenderingClassesEnvironment);

// The cameras' script hooks as the player installs them.
const ScriptRenderCallbacks kCameraHooks = {
    [](ListNode<Object>& node) { GetRenderManager().GetRenderObjectBehaviours().push_back(node); },
    [](Object& camera, Object& behaviour, ScriptRenderCallbacks::RenderImageFunction render,
       ScriptRenderCallbacks::ComponentIndexFunction order) {
        static_cast<Camera&>(camera).GetImageFilters().AddImageFilter({&behaviour, render, order});
    },
    [](Object& camera, Object& behaviour) {
        // The removal hook is given no functions, so it names the two that complete the filter
        // entry itself.
        static_cast<Camera&>(camera).GetImageFilters().RemoveImageFilter(
            {&behaviour, &RenderImageFilter, &GetBehaviourComponentIndex});
    },
};

} // namespace

MonoObject* CallHostile(const char* method, std::initializer_list<void*> arguments)
{
    // An initializer list's elements are const, while the call wants a writable array of pointers,
    // hence the copy.
    std::vector<void*> list(arguments);
    return ScriptingTestRuntime::Get().CallTestMethod("HostileCalls", method, list.data());
}

void* Managed(Object* object)
{
    return ObjectToMonoObject(object);
}

void* Text(const char* text)
{
    return CreateMonoString(text);
}

void ScriptScene::SetUp()
{
    ScriptFramePasses::SetUp();
    ShaderKit::InitShaderKit();
    // These limits and extensions are filled in before the device is created, so that whatever it
    // asks GL at creation is answered from them.
    m_GL.integers[GL_MAX_LIGHTS] = 8;
    m_GL.integers[GL_MAX_TEXTURE_UNITS] = 2;
    m_GL.integers[GL_FRAMEBUFFER_BINDING_OES] = 3;
    m_GL.extensions = "GL_OES_texture_npot GL_OES_depth24 GL_OES_framebuffer_object";
    m_Device.reset(GfxDevice::Create());
    // The global only borrows the device; m_Device owns it.
    g_GfxDevice = m_Device.get();
    m_RenderManager = m_Made.Produce<RenderManager>();
    SetManagerPtrInContext(ManagerContext::kRenderManager, m_RenderManager);
    m_RenderManager->SetWindowRect(Rectf(0.0f, 0.0f, 64.0f, 64.0f));
    m_Scene = m_Made.Produce<Kestrom::Scene>();
    SetManagerPtrInContext(ManagerContext::kScene, m_Scene);
    SetScriptRenderCallbacks(&kCameraHooks);
    RenderManager::SetRenderObjectCall(
        [](Object& behaviour) { static_cast<MonoBehaviour&>(behaviour).RenderObject(); });
    GetCameraCullHooks().cullAllTerrains = &CallScriptCullAllTerrains;
}

void ScriptScene::TearDown()
{
    // A boolean argument goes in by address, as value types do in Mono calls, hence the static
    // s_No.
    CallHostile("DestroyInTerrainCull", {&s_No});
    GetCameraCullHooks().cullAllTerrains = nullptr;
    RenderManager::SetRenderObjectCall(nullptr);
    // The base teardown runs in the middle, not last, so the render manager, scene and device
    // still exist while it works.
    ScriptFramePasses::TearDown();
    SetScriptRenderCallbacks(nullptr);
    Renderer::UpdateAllRenderers();
    // The context lets go of both managers before DestroySurvivors, so it never points at a
    // destroyed one.
    SetManagerPtrInContext(ManagerContext::kScene, nullptr);
    SetManagerPtrInContext(ManagerContext::kRenderManager, nullptr);
    m_Made.DestroySurvivors();
    // The render loop's stand-in for the quad's missing material.
    DestroySingleObject(Material::GetDefaultMaterial());
    DeleteRenderBufferManager();
    Shader::StaticCleanup();
    // Cleared before the reset, so the global never points at a freed device.
    g_GfxDevice = nullptr;
    m_Device.reset();
    // The capabilities are global too; defaults keep one test's values from reaching the next.
    g_GraphicsCaps = GraphicsCaps();
}

void (*ScriptScene::s_RegisterMoreClasses)() = nullptr;
MonoBoolean ScriptScene::s_No = 0;
MonoBoolean ScriptScene::s_Yes = 1;
