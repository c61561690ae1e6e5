#pragma once
// The render loop of one camera: its visible records become render objects,
// one per (renderer, material slot), split into an opaque queue (render
// queue up to 2500) and a transparent one, each drawn by the vertex-lit loop
// in its own order, with the skybox between them.
//
// The loop reads the camera only through RenderLoopCamera: what it copies at
// the start of a run (world-to-camera matrix, position, orthographic flag),
// the clear mode and the skybox. Main thread only.

#include "Runtime/Camera/Culler.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Math/Vector3.h"

#include <memory>
#include <string>
#include <vector>

namespace Kestrom
{
class Material;
}
using Kestrom::Material;
class Shader;
class VertexLitRenderLoop;

enum
{
    kQueueOpaqueLast = 2500,
    kQueueTransparentFirst = 2501,
    kQueueEnd = 5000,
    kCameraClearSkybox = 1,
};

// Rendering paths a camera may ask for; only vertex lighting runs here.
enum RenderingPath
{
    kRenderingPathVertexLit = 0,
    kRenderingPathForward = 1,
    kRenderingPathPrePass = 2,
};

class RenderLoopCamera
{
public:
    virtual ~RenderLoopCamera() = default;
    virtual const Matrix4x4f& GetWorldToCameraMatrix() const = 0;
    virtual Vector3f GetPosition() const = 0;
    virtual bool GetOrthographic() const = 0;
    virtual int GetClearFlags() const = 0;
    // Null when the camera has none.
    virtual Material* GetSkyboxMaterial() const = 0;
    // Draws the skybox with the material (RenderSkybox with the camera's
    // planes and projection).
    virtual void RenderSkybox(Material& material) = 0;
};

struct RenderObject
{
    Material* material;
    SInt16 queue;
    UInt16 subsetIndex;
    SInt32 materialIndex;
    SInt32 staticBatchIndex;
    // Larger is nearer: -squared distance, or camera-space z when orthographic.
    float sortDistance;
    VisibleNode* visibleNode;
    Shader* shader;
};

class RenderLoop
{
public:
    RenderLoop();
    ~RenderLoop();
    RenderLoop(const RenderLoop&) = delete;
    RenderLoop& operator=(const RenderLoop&) = delete;

    // Builds the queues from the visible list and draws them.
    void Run(RenderLoopCamera& camera, const VisibleNodes& visible, int renderingPath);

    const Matrix4x4f& GetWorldToCameraMatrix() const { return m_WorldToCamera; }
    const Vector3f& GetCameraPosition() const { return m_CameraPosition; }
    bool GetOrthographic() const { return m_Orthographic; }
    int GetQueueLowerBound() const { return m_QueueLower; }
    int GetQueueUpperBound() const { return m_QueueUpper; }
    std::vector<RenderObject>& GetOpaqueObjects() { return m_Opaque; }
    std::vector<RenderObject>& GetTransparentObjects() { return m_Transparent; }

    // Appends the render objects of the visible list (both queues emptied first).
    void BuildRenderObjects(const VisibleNodes& visible);

private:
    RenderLoopCamera* m_Camera;
    Matrix4x4f m_WorldToCamera;
    Vector3f m_CameraPosition;
    bool m_Orthographic;
    int m_QueueLower;
    int m_QueueUpper;
    std::vector<RenderObject> m_Opaque;
    std::vector<RenderObject> m_Transparent;
    std::unique_ptr<VertexLitRenderLoop> m_VertexLit;
};

// A render loop lent for one run: what a loop holds (its queues, light
// blocks and batcher) lives only for the run, so loops are kept idle between
// runs and lent again. A render inside a render (a script rendering a camera)
// borrows another. Main thread only.
class BorrowedRenderLoop
{
public:
    BorrowedRenderLoop();
    ~BorrowedRenderLoop();
    BorrowedRenderLoop(const BorrowedRenderLoop&) = delete;
    BorrowedRenderLoop& operator=(const BorrowedRenderLoop&) = delete;
    RenderLoop& operator*() { return *m_Loop; }

private:
    std::unique_ptr<RenderLoop> m_Loop;
};

// Lets the idle loops go: loops made later take the batcher installed now.
void DropIdleRenderLoops();

// The camera's loop over its visible list.
void DoRenderLoop(RenderLoop& loop, RenderLoopCamera& camera, const VisibleNodes& visible, int renderingPath);

// Draws every visible renderer's materials with the passes of the
// replacement shader's subshader whose tag value matches the material
// shader's first subshader (subshader 0 with an empty tag): no lights, no
// lightmaps, no batching. Records sort by subshader, then near to far; the
// view matrix is the current camera's world-to-camera matrix.
void RenderLoopReplacementShader(const VisibleNodes& visible, Shader& replacement, const std::string& tag,
                                 const Matrix4x4f& worldToCamera);

// After a camera's render: the shader passes' grab textures go back to the pool.
void CleanupAfterRenderLoop();
