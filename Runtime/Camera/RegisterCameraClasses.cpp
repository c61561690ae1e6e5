/*
 * Connects camera and rendering code to engine parts that reach it through function pointers.
 * RegisterCameraClasses passes the static set-up functions of its classes to the class list,
 * installs the light, flare and shader hooks, and lastly fills the player loop's and the player's
 * tables. The small functions in the unnamed namespace are targets of those tables. They look up
 * their manager at each call and do nothing while the getter returns null, so the tables can be
 * filled before a manager exists.
 */
#include "Runtime/Camera/RegisterCameraClasses.h"

#include "Runtime/BaseClasses/EngineClassList.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/Flare.h"
#include "Runtime/Camera/GrabPasses.h"
#include "Runtime/Camera/HaloManager.h"
#include "Runtime/Camera/Light.h"
#include "Runtime/Camera/RenderLoops/VertexLitRenderLoop.h"
#include "Runtime/Camera/RenderManager.h"
#include "Runtime/Camera/RenderTexture.h"
#include "Runtime/Camera/RenderSettings.h"
#include "Runtime/Camera/Renderer.h"
#include "Runtime/Camera/Scene.h"
#include "Runtime/Graphics/LightmapSettings.h"
#include "Runtime/Misc/PlayerLoopSeams.h"
#include "Runtime/Misc/PlayerSeams.h"
#include "Runtime/Shaders/ShaderPass.h"

namespace
{

void RenderOffscreenCameras()
{
    if (RenderManager* manager = GetRenderManagerPtr())
        manager->RenderOffscreenCameras();
}

void RenderCameras()
{
    if (RenderManager* manager = GetRenderManagerPtr())
        manager->RenderCameras();
}

void CollectUnusedRenderTextures()
{
    if (RenderBufferManager* pool = GetRenderBufferManagerPtr())
        pool->GarbageCollect();
}

// The level's objects are about to be deleted wholesale: the pool lets go of them.
void ForgetTemporaryRenderTextures()
{
    if (RenderBufferManager* pool = GetRenderBufferManagerPtr())
        pool->Forget();
}

// Only stores addresses and calls none of them, so it needs no manager or device yet.
void InstallRenderingHooks()
{
    PlayerLoopSeams::Rendering& loop = GetPlayerLoopSeams().rendering;
    loop.renderOffscreenCameras = &RenderOffscreenCameras;
    loop.renderCameras = &RenderCameras;
    loop.collectUnusedRenderTextures = &CollectUnusedRenderTextures;
    PlayerSeams::Rendering& player = GetPlayerSeams().rendering;
    // The pool's creation and deletion go in directly; the wrappers above serve calls on a manager
    // that may be absent.
    player.createRenderTextureManager = &CreateRenderBufferManager;
    player.deleteRenderTextureManager = &DeleteRenderBufferManager;
    player.releaseTemporaryRenderTextures = &ForgetTemporaryRenderTextures;
    player.releaseAllRenderTextures = &RenderTexture::ReleaseAll;
    player.mergeLightmaps = &MergeAdditiveLightmaps;
}

} // namespace

void RegisterCameraClasses()
{
    // Renderer alone passes a cleanup function too; a class without arguments has no static set-up
    // to run from here.
    RegisterClassImplementation<Renderer>(&Renderer::InitializeClass, &Renderer::CleanupClass);
    RegisterClassImplementation<Kestrom::Scene>();
    RegisterClassImplementation<Light>(&Light::InitializeClass);
    RegisterClassImplementation<RenderSettings>(&RenderSettings::InitializeClass);
    RegisterClassImplementation<LightmapSettings>();
    RegisterClassImplementation<RenderManager>();
    RegisterClassImplementation<Camera>(&Camera::InitializeClass);
    RegisterClassImplementation<RenderTexture>();
    RegisterClassImplementation<HaloManager>();
    HaloManager::InstallLightHooks();
    RegisterClassImplementation<FlareLayer>();
    FlareManager::InstallHooks();
    // The texture stages ask the render loop whether it is drawing a run.
    ShaderKit::SetRenderLoopQuery(&IsInsideRenderLoop);
    ShaderKit::SetGrabPassHook(&GrabPassIntoTexture);
    InstallRenderingHooks();
}
