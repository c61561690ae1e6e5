#pragma once
// RenderManager: the global manager of cameras (manager-context index 6).
// Every enabled camera sits in one of two lists kept in depth order: cameras
// that draw into a render texture (drawn first) and cameras that draw into
// the screen. Cameras added or removed while cameras render wait in two
// pending lists until the pass ends. The manager also keeps the window
// rectangle that sizes cameras, the camera being rendered and its pixel
// viewport, and the behaviours that want "OnRenderObject". Main thread only.

#include "Runtime/BaseClasses/GameManager.h"
#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/Camera/CameraOrder.h"
#include "Runtime/Math/Rect.h"
#include "Runtime/Utilities/LinkedList.h"

#include <vector>

class Camera;
class Renderable;

class RenderManager : public GlobalGameManager
{
    DECLARE_OBJECT_CLASS(RenderManager, GlobalGameManager)

public:
    RenderManager(BaseAllocator* allocator, ObjectCreationMode mode);

    // Into the off-screen list when its target texture resolves, else the
    // on-screen list, before the first camera of greater depth. Deferred while
    // cameras render.
    void AddCamera(Camera& camera);
    void RemoveCamera(Camera& camera);

    // Player-loop steps, in this order: cull and render every camera of a list.
    void RenderOffscreenCameras();
    void RenderCameras();

    // Stores both rectangles (the screen rectangle is the window's when none
    // is given); on-screen cameras with an implicit aspect recompute it.
    void SetWindowRect(const Rectf& window, const Rectf* screen = nullptr);
    const Rectf& GetWindowRect() const { return m_WindowRect; }
    // The shell's surface is made before the managers load: the rectangle a
    // manager starts with ((0, 0, 128, 128) until the shell gives one).
    static void SetInitialWindowRect(const Rectf& window);
    const Rectf& GetScreenRect() const { return m_ScreenRect; }

    // The camera being rendered; stays set after a pass.
    Camera* GetCurrentCamera() const { return m_CurrentCamera.Resolve(); }
    void SetCurrentCamera(Camera* camera) { m_CurrentCamera = camera; }
    // The pixel viewport of the camera being rendered: x, y, width, height.
    const int* GetCurrentViewport() const { return m_CurrentViewport; }
    int* GetCurrentViewport() { return m_CurrentViewport; }

    // Renderables between queues: the process-wide queue-ordered map
    // (Renderable.h), so the render loop runs without a manager.
    void AddRenderable(int queue, Renderable& renderable);
    // Every entry holding it.
    void RemoveRenderable(Renderable& renderable);

    // Behaviours with "OnRenderObject": the script host links their nodes.
    List<Object>& GetRenderObjectBehaviours() { return m_RenderObjectBehaviours; }
    // Calls each behaviour's "OnRenderObject" through the installed call;
    // behaviours added or removed meanwhile change only the manager's list.
    void CallOnRenderObject();
    // How a render-object behaviour is called (the script host's); null: none.
    typedef void (*RenderObjectCall)(Object& behaviour);
    static void SetRenderObjectCall(RenderObjectCall call);

    std::vector<PPtr<Camera>> GetOnscreenCameras() const { return m_Cameras.ToVector(); }
    std::vector<PPtr<Camera>> GetOffscreenCameras() const { return m_OffscreenCameras.ToVector(); }
    bool IsRenderingCameras() const { return m_InsideRenderOrCull; }

protected:
    ~RenderManager() override;

private:
    typedef CameraOrder CameraList;
    void RenderCameraList(const CameraList& cameras);
    void RemoveCameraReference(PPtr<Camera> camera);
    void ApplyPendingChanges();

    PPtr<Camera> m_CurrentCamera;
    CameraList m_Cameras;
    CameraList m_OffscreenCameras;
    CameraList m_CamerasToAdd;
    CameraList m_CamerasToRemove;
    bool m_InsideRenderOrCull;
    Rectf m_WindowRect;
    Rectf m_ScreenRect;
    int m_CurrentViewport[4];
    List<Object> m_RenderObjectBehaviours;
};

RenderManager& GetRenderManager();
// Null before the manager is made (or in tests without one).
RenderManager* GetRenderManagerPtr();
