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

void Erase(std::vector<PPtr<Camera>>& cameras, PPtr<Camera> camera)
{
    cameras.erase(std::remove(cameras.begin(), cameras.end(), camera), cameras.end());
}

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
    if (m_InsideRenderOrCull)
    {
        Erase(m_CamerasToRemove, &camera);
        Erase(m_CamerasToAdd, &camera);
        m_CamerasToAdd.push_back(&camera);
        return;
    }
    Erase(m_CamerasToAdd, &camera);
    Erase(m_CamerasToRemove, &camera);
    Erase(m_Cameras, &camera);
    Erase(m_OffscreenCameras, &camera);

    CameraList& cameras = camera.GetTargetTexture().Resolve() != nullptr ? m_OffscreenCameras : m_Cameras;
    auto position = std::find_if(cameras.begin(), cameras.end(),
                                 [&camera](const PPtr<Camera>& other)
                                 {
                                     const Camera* resolved = other.Resolve();
                                     return resolved != nullptr && resolved->GetDepth() > camera.GetDepth();
                                 });
    cameras.insert(position, &camera);
}

void RenderManager::RemoveCamera(Camera& camera)
{
    RemoveCameraReference(PPtr<Camera>(&camera));
}

// By reference, never resolved: a camera destroyed during a pass (its
// destructor queued the removal) is gone by the time the pass ends.
void RenderManager::RemoveCameraReference(PPtr<Camera> camera)
{
    Erase(m_CamerasToAdd, camera);
    Erase(m_CamerasToRemove, camera);
    if (m_InsideRenderOrCull)
        m_CamerasToRemove.push_back(camera);
    else
    {
        Erase(m_Cameras, camera);
        Erase(m_OffscreenCameras, camera);
    }
    if (m_CurrentCamera == camera)
        m_CurrentCamera = m_Cameras.empty() ? PPtr<Camera>() : PPtr<Camera>(m_Cameras.front().Resolve());
}

void RenderManager::ApplyPendingChanges()
{
    CameraList toRemove;
    toRemove.swap(m_CamerasToRemove);
    for (const PPtr<Camera>& camera : toRemove)
        RemoveCameraReference(camera);
    CameraList toAdd;
    toAdd.swap(m_CamerasToAdd);
    for (const PPtr<Camera>& camera : toAdd)
        if (Camera* resolved = camera.Resolve())
            AddCamera(*resolved);
}

// ---- Passes -----------------------------------------------------------------------------------------------

void RenderManager::RenderCameraList(CameraList& cameras)
{
    m_InsideRenderOrCull = true;
    // The lists do not change during the pass: changes wait in the pending lists.
    for (const PPtr<Camera>& reference : cameras)
    {
        // Each enabled camera culls and draws everything it sees: once the
        // frame's draw budget refused a draw, the cameras after it would only
        // cull for draws the device skips.
        if (g_GfxDevice != nullptr && g_GfxDevice->GetDrawBudget().IsFrameSpent())
            break;
        Camera* camera = reference.Resolve();
        m_CurrentCamera = reference;
        if (camera == nullptr || !camera->GetEnabled())
            continue;
        camera->StandaloneCull();
        // Scripts the cull called ("OnPreCull", the terrain cull,
        // "OnBecameVisible", "OnWillRenderObject") may have disabled or destroyed it.
        camera = reference.Resolve();
        if (camera != nullptr && camera->GetEnabled())
            camera->Render(kRenderFlagSetRenderTarget);
    }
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
    for (const PPtr<Camera>& reference : m_Cameras)
    {
        Camera* camera = reference.Resolve();
        if (camera != nullptr && camera->GetImplicitAspect())
            camera->ResetAspect();
    }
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
        if (s_RenderObjectCall != nullptr && node.GetData() != nullptr)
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
