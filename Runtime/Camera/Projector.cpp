/*
 * Draws a material over the renderers inside a projector's frustum, as seen by one camera. A
 * Projector registers itself in a render queue; RenderRenderable takes the current camera and
 * RenderForCamera builds the projector's matrices and planes, then walks the scene with them.
 * CullCallback gets each node of that walk, tests it against the camera's planes and hands it to
 * DrawRenderer, which draws its geometry with the projector's passes. A ProjectorCull on the stack
 * carries the state of one walk between these functions.
 */
#include "Runtime/Camera/Projector.h"

#include "Runtime/BaseClasses/ObjectSerialize.h"
#include "Runtime/Camera/BaseRenderer.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/Culler.h"
#include "Runtime/Camera/RenderLoops/VertexLitRenderLoop.h"
#include "Runtime/Camera/RenderManager.h"
#include "Runtime/Camera/Renderer.h"
#include "Runtime/Camera/Scene.h"
#include "Runtime/Camera/SceneNode.h"
#include "Runtime/GfxDevice/BuiltinShaderParams.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Graphics/Transform.h"
#include "Runtime/Math/AABB.h"
#include "Runtime/Math/Plane.h"
#include "Runtime/Shaders/IntShader.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/ShaderPropertyNames.h"
#include "Runtime/Shaders/TexEnv.h"

#include <algorithm>

namespace
{

const int kOpaqueQueue = 2000;
const int kFirstTransparentQueue = 2501;
// The far plane's index in what ExtractProjectionPlanes fills, used for both the camera's and the
// projector's planes.
const int kFarPlane = 5;

Matrix4x4f Product(const Matrix4x4f& a, const Matrix4x4f& b)
{
    Matrix4x4f out;
    MultiplyMatrices4x4(&a, &b, &out);
    return out;
}

Matrix4x4f Scale(float x, float y, float z)
{
    Matrix4x4f m;
    m.SetScale(Vector3f(x, y, z));
    return m;
}

Matrix4x4f Translation(float x, float y, float z)
{
    Matrix4x4f m;
    m.SetTranslate(Vector3f(x, y, z));
    return m;
}

// The identity with its first row (0, 0, 1, 0): copies z into x.
Matrix4x4f ZIntoX()
{
    Matrix4x4f m;
    m.SetIdentity();
    m.Get(0, 0) = 0.0f;
    m.Get(0, 2) = 1.0f;
    return m;
}

void WriteBuiltinMatrix(const char* name, const Matrix4x4f& matrix)
{
    int row = -1;
    // A name that is not a built-in matrix is skipped and writes nothing.
    if (FindBuiltinMatrixName(name, &row))
        std::copy(matrix.GetPtr(), matrix.GetPtr() + 16, GetShaderKitBuiltinParams().matrices[row]);
}

struct ProjectorCull
{
    Material* material;
    Shader* shader;
    // "OnBecameVisible" runs scripts mid-walk: the two are re-tested by ID
    // after each, and the walk draws nothing more once either went.
    int materialID;
    int shaderID;
    // Once set it stays set for the rest of the walk, because CullCallback returns before it could
    // assign it again.
    bool ended;
    int passCount;
    // Points to a local of RenderForCamera, which outlives the walk.
    const ProjectorMatrices* matrices;
    // The far plane in here is rewritten for each node; cameraFarDistance keeps its original
    // distance.
    Plane cameraPlanes[6];
    float cameraFarDistance;
    float layerFarOffsets[Culler::kLayerCount];
};

// Draws each material slot of one renderer once per projector pass, with the projector's material
// in place of the slot's own.
void DrawRenderer(BaseRenderer& renderer, const VisibleNode& visible, const ProjectorCull& cull)
{
    Matrix4x4f world;
    renderer.GetWorldMatrix(world);
    // The projector's matrices start from world space. Multiplying by the renderer's world matrix
    // lets a shader apply them to object-space vertices, so they have to be written again for each
    // renderer.
    WriteBuiltinMatrix("_Projector", Product(cull.matrices->projector, world));
    WriteBuiltinMatrix("_ProjectorDistance", Product(cull.matrices->distance, world));
    WriteBuiltinMatrix("_ProjectorClip", Product(cull.matrices->clip, world));
    SetupObjectMatrix(visible.worldMatrix, visible.transformType);
    for (int pass = 0; pass < cull.passCount; ++pass)
    {
        if (renderer.RenderOnlyDraws() && cull.material->PassDrawsNothing(pass, cull.shader, 0))
            continue;
        const ChannelAssigns* channels = cull.material->SetPassWithShader(pass, cull.shader, 0);
        if (channels == nullptr)
            continue;
        for (int slot = 0; slot < renderer.GetMaterialCount(); ++slot)
        {
            Material* slotMaterial = renderer.GetMaterial(slot).Resolve();
            Shader* slotShader = slotMaterial != nullptr ? slotMaterial->GetShader() : nullptr;
            ShaderKit::IntShader* kit = slotShader != nullptr ? slotShader->GetShaderKitShader() : nullptr;
            // Only a slot whose shader asks to ignore projectors is left out; a slot without a
            // material or shader is still drawn.
            if (kit != nullptr && kit->ignoreProjector)
                continue;
            renderer.Render(renderer.GetSubsetIndex(slot), *channels);
        }
    }
}

void CullCallback(void* userData, SceneNode& node, const Plane*, SInt16 frame)
{
    ProjectorCull& cull = *static_cast<ProjectorCull*>(userData);
    // A layer outside the array is treated as layer 0 so that the lookup below stays in range.
    const int layer = node.layer >= 0 && node.layer < Culler::kLayerCount ? node.layer : 0;
    // Set from the saved distance, not adjusted in place, or the offsets of earlier nodes would
    // add up.
    cull.cameraPlanes[kFarPlane].m_Distance = cull.cameraFarDistance + cull.layerFarOffsets[layer];
    if (cull.ended || !IntersectAABBFrustum(node.worldAABB, cull.cameraPlanes) || node.renderer == nullptr)
        return;
    // No visible node means the renderer has not been marked as seen yet. The ID is taken before
    // the update, because the pointer alone cannot tell afterwards whether the object still
    // exists.
    if (node.visibleNode == nullptr)
    {
        // Its first sight sends "OnBecameVisible", whose scripts may destroy
        // the renderer (and the node inside it) or what this walk draws with.
        Renderer& renderer = static_cast<Renderer&>(*node.renderer);
        const int rendererID = renderer.GetInstanceID();
        Culler::UpdateVisibleNode(node, frame);
        cull.ended = !IsStillAlive(cull.materialID, cull.material) || !IsStillAlive(cull.shaderID, cull.shader);
        // If the renderer is gone, the node went with it, so nothing below may touch either.
        if (cull.ended || !IsStillAlive(rendererID, &renderer))
            return;
    }
    else if (node.visibleNode->frameStamp != frame)
    {
        // A node last seen in another frame is refreshed; one that already has this frame's stamp
        // is used as it is.
        Culler::UpdateVisibleNode(node, frame);
    }
    if (node.visibleNode != nullptr)
        DrawRenderer(*node.renderer, *node.visibleNode, cull);
}

} // namespace

ProjectorCameraView ProjectorCameraView::FromCamera(Camera& camera)
{
    ProjectorCameraView view;
    view.worldToClip = camera.GetWorldToClipMatrix();
    view.farClip = camera.GetFar();
    view.layerCullDistances = camera.GetLayerCullDistances();
    view.cullingMask = camera.GetCullingMask();
    return view;
}

Projector::Projector(BaseAllocator* allocator, ObjectCreationMode mode)
    : Behaviour(allocator, mode), m_NearClipPlane(0.1f), m_FarClipPlane(100.0f), m_FieldOfView(60.0f),
      m_AspectRatio(1.0f), m_Orthographic(false), m_OrthographicSize(10.0f), m_Queue(-1)
{
    // No bit set means that no layer is ignored.
    m_IgnoreLayers.m_Bits = 0;
}

Projector::~Projector()
{
    // The manager must not keep a pointer to a destroyed projector; -1 means that it is in no
    // queue.
    if (m_Queue != -1)
        ::RemoveRenderable(m_Queue, *this);
}

template <class TransferFunction>
void Projector::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.SetVersion(2);
    transfer.Transfer(m_NearClipPlane, "m_NearClipPlane", 0x800);
    transfer.Transfer(m_FarClipPlane, "m_FarClipPlane", 0x800);
    transfer.Transfer(m_FieldOfView, "m_FieldOfView", 0x800);
    transfer.Transfer(m_AspectRatio, "m_AspectRatio");
    transfer.Transfer(m_Orthographic, "m_Orthographic");
    // Pads after the bool so that the float below is read from an aligned position.
    transfer.Align();
    transfer.Transfer(m_OrthographicSize, "m_OrthographicSize");
    transfer.Transfer(m_Material, "m_Material", 0x800);
    transfer.Transfer(m_IgnoreLayers, "m_IgnoreLayers");
}

IMPLEMENT_OBJECT_SERIALIZE(Projector)

void Projector::Reset()
{
    Super::Reset();
    m_NearClipPlane = 0.1f;
    m_FarClipPlane = 100.0f;
    m_FieldOfView = 60.0f;
    m_AspectRatio = 1.0f;
    m_Orthographic = false;
    m_OrthographicSize = 10.0f;
    m_IgnoreLayers.m_Bits = 0;
}

void Projector::SetMaterial(Material* material)
{
    // The queue is not chosen here but in AddToManager, so a projector already registered stays in
    // its queue until it is added again.
    m_Material = material;
}

int Projector::GetQueueForMaterial(Material* material)
{
    if (material == nullptr)
        return kFirstTransparentQueue;
    const int queue = material->GetRenderQueue();
    // A material left in the opaque queue is moved behind the opaque geometry it is drawn over:
    // 2000 becomes 2501, while a queue such as 3000 stays.
    return queue == kOpaqueQueue ? kFirstTransparentQueue : queue;
}

void Projector::AddToManager()
{
    // Leaves the old queue first, so a repeated call neither registers the projector twice nor
    // loses track of where it was.
    if (m_Queue != -1)
        ::RemoveRenderable(m_Queue, *this);
    m_Queue = GetQueueForMaterial(m_Material.Resolve());
    ::AddRenderable(m_Queue, *this);
}

void Projector::RemoveFromManager()
{
    if (m_Queue != -1)
        ::RemoveRenderable(m_Queue, *this);
    // Makes a second call, and the destructor after this one, do nothing.
    m_Queue = -1;
}

Matrix4x4f Projector::GetProjectionMatrix() const
{
    Matrix4x4f projection;
    if (m_Orthographic)
    {
        const float s = m_OrthographicSize, a = m_AspectRatio;
        // The orthographic size is half the height: size 10 with aspect 2 spans -20 to 20 across
        // and -10 to 10 up.
        projection.SetOrtho(-s * a, s * a, -s, s, m_NearClipPlane, m_FarClipPlane);
    }
    else
        projection.SetPerspective(m_FieldOfView, m_AspectRatio, m_NearClipPlane, m_FarClipPlane);
    return projection;
}

// V takes world space to the projector's local space. In each product the rightmost factor is
// applied first.
ProjectorMatrices Projector::ComputeMatrices(const Matrix4x4f& V) const
{
    const float n = m_NearClipPlane, f = m_FarClipPlane;
    const Matrix4x4f P = GetProjectionMatrix();
    // The projector looks along its local +z while the projection expects the view along -z, so z
    // is flipped before P.
    const Matrix4x4f ZV = Product(Scale(1.0f, 1.0f, -1.0f), V);
    ProjectorMatrices matrices;
    matrices.worldToClip = Product(P, ZV);
    // T P Z S V: S halves x and y and T moves the frustum's centre to (0.5, 0.5).
    matrices.projector = Product(Translation(0.5f, 0.5f, 0.0f),
                                 Product(P, Product(Scale(1.0f, 1.0f, -1.0f), Product(Scale(0.5f, 0.5f, 1.0f), V))));
    // Puts z / f into x, giving 0 at the projector and 1 at its far plane; with f = 100, a point
    // 50 units ahead gets 0.5.
    matrices.distance = Product(ZIntoX(), Product(Scale(1.0f / f, 1.0f / f, 1.0f / f), V));
    const float c = 1.0f / (f - n);
    // Puts (z - n) / (f - n) into x, so the near plane gives 0 and the far plane 1. With n = 10
    // and f = 110, z = 60 gives 0.5.
    matrices.clip = Product(ZIntoX(), Product(Scale(c, c, c), Product(Translation(-n, -n, -n), V)));
    return matrices;
}

void Projector::RenderRenderable()
{
    RenderManager* manager = GetRenderManagerPtr();
    Camera* camera = manager != nullptr ? manager->GetCurrentCamera() : nullptr;
    if (camera != nullptr)
        RenderForCamera(ProjectorCameraView::FromCamera(*camera));
}

// Every precondition is checked before any device state changes, so an early return leaves nothing
// to restore.
void Projector::RenderForCamera(const ProjectorCameraView& camera)
{
    Material* material = m_Material.Resolve();
    GameObject* gameObject = GetGameObject();
    Transform* transform = gameObject != nullptr ? gameObject->QueryComponent<Transform>() : nullptr;
    Kestrom::Scene* scene = Kestrom::GetScenePtr();
    if (material == nullptr || transform == nullptr || scene == nullptr || g_GfxDevice == nullptr)
        return;
    const int layer = gameObject->GetLayer();
    // The camera's mask is tested against the projector's own layer; the layers it may draw on are
    // filtered by m_IgnoreLayers in the scene walk. Testing for 32 first avoids an undefined
    // shift.
    if (layer >= 32 || (camera.cullingMask & (1u << layer)) == 0)
        return;
    Shader* shader = material->GetShader();
    ShaderKit::IntShader* kit = shader != nullptr ? shader->GetShaderKitShader() : nullptr;
    // The pass count below is taken from subshader 0, so there must be at least one.
    if (kit == nullptr || kit->GetSubShaderCount() == 0)
        return;

    // The matrix without scale keeps a scaled transform from changing the size of the projected
    // volume.
    const ProjectorMatrices matrices = ComputeMatrices(transform->GetWorldToLocalMatrixNoScale());
    Plane planes[6];
    ExtractProjectionPlanes(matrices.worldToClip, planes);

    ProjectorCull cull;
    cull.material = material;
    cull.shader = shader;
    cull.materialID = material->GetInstanceID();
    cull.shaderID = shader->GetInstanceID();
    cull.ended = false;
    cull.passCount = kit->GetSubShader(0).GetPassCount();
    cull.matrices = &matrices;
    ExtractProjectionPlanes(camera.worldToClip, cull.cameraPlanes);
    // Saved before the walk, since CullCallback overwrites this plane's distance.
    cull.cameraFarDistance = cull.cameraPlanes[kFarPlane].m_Distance;
    for (int i = 0; i < Culler::kLayerCount; ++i)
    {
        const float distance = camera.layerCullDistances != nullptr ? camera.layerCullDistances[i] : 0.0f;
        // A layer distance of 0 keeps the camera's own far plane. With a far clip of 1000, a layer
        // distance of 200 gives -800 and pulls the plane in by that much.
        cull.layerFarOffsets[i] = distance != 0.0f ? distance - camera.farClip : 0.0f;
    }
    float farDistances[Culler::kLayerCount];
    // Every layer ends at the projector's own far plane.
    std::fill(farDistances, farDistances + Culler::kLayerCount, planes[kFarPlane].m_Distance);

    // Drawing sets new object matrices for each renderer, so the device's current ones are saved
    // here and put back after the walk.
    const Matrix4x4f savedView = g_GfxDevice->GetViewMatrix();
    const Matrix4x4f savedWorld = g_GfxDevice->GetWorldMatrix();
    // The walk culls by the projector's planes and CullCallback then by the camera's, so only what
    // both reach is drawn. The mask is inverted because CullScene takes the layers to include.
    scene->CullScene(Vector3f(0.0f, 0.0f, 0.0f), &CullCallback, &cull, planes, ~m_IgnoreLayers.m_Bits,
                     farDistances, false, GetCullingFrameStamp());
    g_GfxDevice->SetViewMatrix(savedView);
    g_GfxDevice->SetWorldMatrix(savedWorld);
}
