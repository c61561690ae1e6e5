/*
 * Draws a stored list of positions as a camera-facing ribbon. Render checks the draw budget,
 * gathers world positions into RibbonPoints, fills in the per-draw parameters and hands over to
 * DrawLineStrip, which builds the vertices in camera space inside a streaming chunk and draws
 * them. The bounds queries work from the same positions, converted between local and world space
 * as m_UseWorldSpace demands. After a load, the transform notification can be held back until the
 * next UpdateRenderer.
 */
#include "Runtime/Filters/Misc/LineRenderer.h"

#include "Runtime/BaseClasses/ObjectSerialize.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/RenderManager.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/GraphicsDrawBudget.h"
#include "Runtime/GfxDevice/MeshSubsetDrawing.h"
#include "Runtime/GfxDevice/VBO.h"
#include "Runtime/Graphics/Transform.h"

namespace
{
// These channels must match the layout of LineVertex, because the chunk's memory is written
// through that type.
const uint32_t kLineChannels = kVertexChannelMaskVertex | kVertexChannelMaskColor | kVertexChannelMaskUV;
}

// m_Points refers to the object's own array or vector, so a copied object would still point into
// the source. 166 points of 12 bytes take 1992 bytes; the 167th moves all of them to the heap.
RibbonPoints::RibbonPoints(size_t count) : m_Points(m_Stack)
{
    if (count > kStackPoints)
    {
        m_Heap.resize(count);
        m_Points = m_Heap.data();
    }
}

Matrix4x4f GetCurrentWorldToCamera()
{
    RenderManager* manager = GetRenderManagerPtr();
    Camera* camera = manager != nullptr ? manager->GetCurrentCamera() : nullptr;
    return camera != nullptr ? camera->GetWorldToCameraMatrix() : Matrix4x4f::identity;
}

bool LineStripHasRoom(size_t count)
{
    // A strip of n vertices holds n - 2 triangles, so 3 points make 6 vertices and 4 triangles.
    // Widening before the multiplication keeps large counts from overflowing.
    return FrameHasRoomForDraw(2 * int64_t(count) - 2);
}

void DrawLineStrip(LineParameters& parameters, const Vector3f* points, int count, const ChannelAssigns& channels)
{
    // BuildLineStrip reads the second point and divides by count - 1, so shorter lines must stop
    // here.
    if (g_GfxDevice == nullptr || count < 2)
        return;
    DynamicVBO& vbo = g_GfxDevice->GetDynamicVBO();
    void* vertices = nullptr;
    const uint32_t vertexCount = uint32_t(count) * 2;
    if (!vbo.GetChunk(kLineChannels, vertexCount, 0, DynamicVBO::kDrawTriangleStrip, &vertices, nullptr))
        return;
    parameters.outVertices = static_cast<LineVertex*>(vertices);
    BuildLineStrip(parameters, points, count, g_GraphicsCaps.needsBGRAVertexColors);
    // The chunk's memory may be written only until ReleaseChunk, while the parameters can outlive
    // this call, so the pointer is cleared.
    parameters.outVertices = nullptr;
    vbo.ReleaseChunk(vertexCount, 0);

    const Matrix4x4f savedView = g_GfxDevice->GetViewMatrix();
    // The vertices are already in camera space; the usual view matrix would transform them a
    // second time. The saved matrix is put back for the draws that follow.
    g_GfxDevice->SetViewMatrix(Matrix4x4f::identity);
    vbo.DrawChunk(channels, int(vertexCount) - 2);
    g_GfxDevice->SetViewMatrix(savedView);
}

LineRenderer::LineRenderer(BaseAllocator* allocator, ObjectCreationMode mode)
    : Renderer(kRendererLine, allocator, mode), m_UseWorldSpace(false), m_BoundsPending(false)
{
    // Stays hidden until Reset or AwakeFromLoad has settled the positions.
    SetVisible(false);
}

template <class TransferFunction>
void LineRenderer::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_Positions, "m_Positions", 0x800);
    transfer.Transfer(m_Parameters, "m_Parameters", 0x800);
    transfer.Transfer(m_UseWorldSpace, "m_UseWorldSpace");
}

IMPLEMENT_OBJECT_SERIALIZE(LineRenderer)

void LineRenderer::Reset()
{
    Super::Reset();
    m_UseWorldSpace = true;
    m_Positions = {Vector3f(0, 0, 0), Vector3f(0, 0, 1)};
    m_Parameters.startColor = ColorRGBA32(255, 255, 255, 255);
    m_Parameters.endColor = ColorRGBA32(255, 255, 255, 255);
    SetVisible(true);
}

void LineRenderer::AwakeFromLoad(AwakeFromLoadMode mode)
{
    Super::AwakeFromLoad(mode);
    // One point or none makes no ribbon, so such a line is hidden.
    SetVisible(m_Positions.size() > 1);
    if ((mode & 1) == 0)
        m_BoundsPending = true;
}

void LineRenderer::UpdateRenderer()
{
    Super::UpdateRenderer();
    if (m_BoundsPending)
    {
        TransformChanged(0);
        m_BoundsPending = false;
    }
}

MinMaxAABB LineRenderer::PositionBounds() const
{
    MinMaxAABB box;
    for (const Vector3f& position : m_Positions)
        box.Encapsulate(position);
    // Without positions the result is a zero-size box at the origin.
    if (m_Positions.empty())
        box = MinMaxAABB(Vector3f::zero, Vector3f::zero);
    return box;
}

void LineRenderer::GetWorldAABB(AABB& outBox)
{
    const AABB box(PositionBounds());
    GameObject* gameObject = GetGameObject();
    Transform* transform = gameObject != nullptr ? gameObject->QueryComponent<Transform>() : nullptr;
    // World-space positions need no conversion, and without a Transform there is nothing to
    // convert with; GetLocalAABB mirrors this with the inverse matrix.
    if (m_UseWorldSpace || transform == nullptr)
    {
        outBox = box;
        return;
    }
    TransformAABB(box, transform->GetLocalToWorldMatrix(), outBox);
}

void LineRenderer::GetLocalAABB(AABB& outBox)
{
    const AABB box(PositionBounds());
    GameObject* gameObject = GetGameObject();
    Transform* transform = gameObject != nullptr ? gameObject->QueryComponent<Transform>() : nullptr;
    if (!m_UseWorldSpace || transform == nullptr)
    {
        outBox = box;
        return;
    }
    TransformAABB(box, transform->GetWorldToLocalMatrix(), outBox);
}

void LineRenderer::Render(int subsetIndex, const ChannelAssigns& channels)
{
    const size_t count = m_Positions.size();
    // SetPositions leaves the visibility alone, so a shortened list can still arrive here.
    if (count < 2)
    {
        DrawNoMesh();
        return;
    }
    if (!LineStripHasRoom(count))
        return;
    RibbonPoints points(count);
    GameObject* gameObject = GetGameObject();
    Transform* transform = gameObject != nullptr ? gameObject->QueryComponent<Transform>() : nullptr;
    // The matrix set below starts from world space, so local positions must be converted first.
    for (size_t i = 0; i < count; ++i)
        points.Data()[i] =
            m_UseWorldSpace || transform == nullptr ? m_Positions[i] : transform->TransformPoint(m_Positions[i]);

    MinMaxAABB unused;
    m_Parameters.outBounds = &unused;
    m_Parameters.gradient = nullptr;
    m_Parameters.worldToCamera = GetCurrentWorldToCamera();
    DrawLineStrip(m_Parameters, points.Data(), int(count), channels);
    // The box is a local of this call while m_Parameters lives on, so the pointer must not remain.
    m_Parameters.outBounds = nullptr;
}
