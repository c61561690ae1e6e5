#include "Runtime/Camera/RenderManager.h"

#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/RenderTexture.h"
#include "Runtime/Camera/Renderable.h"
#include "Runtime/GfxDevice/GfxDevice.h"

#include <algorithm>

namespace
{

RenderManager::RenderObjectCall s_RenderObjectCall = nullptr;
Rectf s_InitialWindowRect(0.0f, 0.0f, 128.0f, 128.0f);

} // namespace

RenderManager::RenderManager(BaseAllocator* allocator, ObjectCreationMode mode)
    : GlobalGameManager(allocator, mode), m_InsideRenderOrCull(false), m_WindowRect(s_InitialWindowRect),
      m_ScreenRect(s_InitialWindowRect), m_CurrentViewport{0, 0, 128, 128}
{
}

RenderManager::~RenderManager()
{
    m_RenderObjectBehaviours.clear();
}

// ---- Camera lists -----------------------------------------------------------------------------------

void RenderManager::AddCamera(Camera& camera)
{
    // The pending lists keep the order cameras were added in: one depth for all.
    if (m_InsideRenderOrCull)
    {
        m_CamerasToRemove.Erase(&camera);
        m_CamerasToAdd.Insert(&camera, 0.0f);
        return;
    }
    m_CamerasToAdd.Erase(&camera);
    m_CamerasToRemove.Erase(&camera);
    m_Cameras.Erase(&camera);
    m_OffscreenCameras.Erase(&camera);

    CameraList& cameras = camera.GetTargetTexture().Resolve() != nullptr ? m_OffscreenCameras : m_Cameras;
    cameras.Insert(&camera, camera.GetDepth());
}

void RenderManager::RemoveCamera(Camera& camera)
{
    RemoveCameraReference(PPtr<Camera>(&camera));
}

// By reference, never resolved: a camera destroyed during a pass (its
// destructor queued the removal) is gone by the time the pass ends.
void RenderManager::RemoveCameraReference(PPtr<Camera> camera)
{
    m_CamerasToAdd.Erase(camera);
    m_CamerasToRemove.Erase(camera);
    if (m_InsideRenderOrCull)
        m_CamerasToRemove.Insert(camera, 0.0f);
    else
    {
        m_Cameras.Erase(camera);
        m_OffscreenCameras.Erase(camera);
    }
    if (m_CurrentCamera == camera)
        m_CurrentCamera = PPtr<Camera>(m_Cameras.front().Resolve());
}

void RenderManager::ApplyPendingChanges()
{
    CameraList toRemove;
    toRemove.swap(m_CamerasToRemove);
    toRemove.ForEach([this](PPtr<Camera> camera)
                     {
                         RemoveCameraReference(camera);
                         return true;
                     });
    CameraList toAdd;
    toAdd.swap(m_CamerasToAdd);
    toAdd.ForEach([this](PPtr<Camera> camera)
                  {
                      if (Camera* resolved = camera.Resolve())
                          AddCamera(*resolved);
                      return true;
                  });
}

// ---- Passes -----------------------------------------------------------------------------------------------

void RenderManager::RenderCameraList(const CameraList& cameras)
{
    m_InsideRenderOrCull = true;
    // The lists do not change during the pass: changes wait in the pending lists.
    cameras.ForEach([this](PPtr<Camera> reference)
                    {
                        // Each enabled camera culls and draws everything it sees: once the
                        // frame's draw budget refused a draw, the cameras after it would only
                        // cull for draws the device skips.
                        if (g_GfxDevice != nullptr && g_GfxDevice->GetDrawBudget().IsFrameSpent())
                            return false;
                        // What the cameras before queued is filled before
                        // this one queues more (GraphicsDrawBudget::kDefaultDrainCalls).
                        if (g_GfxDevice != nullptr && g_GfxDevice->GetDrawBudget().TakeDrainPoint())
                            g_GfxDevice->FinishRendering();
                        Camera* camera = reference.Resolve();
                        m_CurrentCamera = reference;
                        if (camera == nullptr || !camera->GetEnabled())
                            return true;
                        camera->StandaloneCull();
                        // Scripts the cull called ("OnPreCull", the terrain cull,
                        // "OnBecameVisible", "OnWillRenderObject") may have disabled or destroyed it.
                        camera = reference.Resolve();
                        if (camera != nullptr && camera->GetEnabled())
                            camera->Render(kRenderFlagSetRenderTarget);
                        return true;
                    });
    m_InsideRenderOrCull = false;
    ApplyPendingChanges();
}

void RenderManager::RenderOffscreenCameras()
{
    int saved[4];
    std::copy(m_CurrentViewport, m_CurrentViewport + 4, saved);
    RenderCameraList(m_OffscreenCameras);
    std::copy(saved, saved + 4, m_CurrentViewport);
}

void RenderManager::RenderCameras()
{
    RenderCameraList(m_Cameras);
}

void RenderManager::SetWindowRect(const Rectf& window, const Rectf* screen)
{
    m_WindowRect = window;
    m_ScreenRect = screen != nullptr ? *screen : window;
    m_Cameras.ForEach([](PPtr<Camera> reference)
                      {
                          Camera* camera = reference.Resolve();
                          if (camera != nullptr && camera->GetImplicitAspect())
                              camera->ResetAspect();
                          return true;
                      });
}

// ---- Renderables and render-object behaviours ---------------------------------------------------------

void RenderManager::AddRenderable(int queue, Renderable& renderable)
{
    ::AddRenderable(queue, renderable);
}

void RenderManager::RemoveRenderable(Renderable& renderable)
{
    RenderableMap& renderables = GetRenderables();
    for (auto it = renderables.begin(); it != renderables.end();)
        it = it->second == &renderable ? renderables.erase(it) : std::next(it);
}

void RenderManager::CallOnRenderObject()
{
    if (m_RenderObjectBehaviours.empty())
        return;
    List<Object> pending;
    pending.swap(m_RenderObjectBehaviours);
    while (!pending.empty())
    {
        ListNode<Object>& node = pending.front();
        m_RenderObjectBehaviours.push_back(node);
        // Each call is charged to the frame: cameras x behaviours is a
        // product of stored counts.
        if (s_RenderObjectCall != nullptr && node.GetData() != nullptr && ChargeFrameDrawWork())
            s_RenderObjectCall(*node.GetData());
    }
}

void RenderManager::SetInitialWindowRect(const Rectf& window)
{
    s_InitialWindowRect = window;
}

void RenderManager::SetRenderObjectCall(RenderObjectCall call)
{
    s_RenderObjectCall = call;
}

RenderManager& GetRenderManager()
{
    return *GetRenderManagerPtr();
}

RenderManager* GetRenderManagerPtr()
{
    return dynamic_pptr_cast<RenderManager>(GetManagerPtrFromContext(ManagerContext::kRenderManager));
}
