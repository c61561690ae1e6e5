/*
 * Adapts a mesh to the interface the device draws from, and keeps a filter, its renderer and any
 * particle emitter on the same mesh. A mesh set on the filter is pushed to its siblings, and the
 * renderer caches the raw pointer and joins the mesh's user list. Scale and mesh-change messages
 * only raise flags; the work waits until GetMeshUsed, which Render calls and which may rebuild the
 * scaled copy in the middle of a draw. Bounds take another path and are read from the cached mesh,
 * not the scaled copy.
 */
#include "Runtime/Filters/Mesh/MeshRenderer.h"

#include "Runtime/BaseClasses/MessageHandler.h"
#include "Runtime/BaseClasses/ObjectSerialize.h"
#include "Runtime/Filters/Mesh/MeshBatching.h"
#include "Runtime/Filters/Particles/MeshParticleEmitter.h"
#include "Runtime/Filters/Particles/WorldParticleCollider.h"
#include "Runtime/GfxDevice/ChannelAssigns.h"
#include "Runtime/GfxDevice/MeshSubsetDrawing.h"
#include "Runtime/Graphics/LocalBounds.h"
#include "Runtime/Graphics/Transform.h"
#include "Runtime/Utilities/Allocator.h"

#include <cmath>
#include <vector>

// Sections: the device's view of a mesh - MeshFilter - MeshRenderer.

namespace
{
// A scale matrix closer than this in every element keeps the copy.
const float kScaleTolerance = 0.00001f;

// The submesh ranges and shared buffer of a mesh as the device draws them.
class MeshView : public DrawableMesh
{
public:
    explicit MeshView(Mesh& mesh) : m_Mesh(mesh) {}
    VBO* GetSharedVBO(uint32_t requiredChannels, uint32_t& outAvailable) override
    {
        // GetVBO returns null without writing this when there is no buffer or no indices, so it
        // must start at zero.
        UInt32 missing = 0;
        VBO* vbo = m_Mesh.GetVBO(requiredChannels, missing);
        // Read after GetVBO, because that call may widen the set of held channels. With held bits
        // 0b0111 and missing 0b0100, 0b0011 is available.
        outAvailable = m_Mesh.GetChannelsInVBO() & ~missing;
        return vbo;
    }
    int GetSubMeshCount() const override { return int(m_Mesh.GetSubMeshes().size()); }
    // Made on request in one slot, so a draw allocates nothing: a view lives
    // for one draw, which reads one range.
    const SubMeshRange& GetSubMesh(int index) const override
    {
        const SubMesh& subMesh = m_Mesh.GetSubMeshes()[size_t(index)];
        // The next call overwrites the slot, so a reference from an earlier call then shows the
        // new range.
        m_Range = {int(subMesh.firstByte),     int(subMesh.indexCount),  subMesh.isTriStrip != 0,
                   int(subMesh.triangleCount), int(subMesh.firstVertex), int(subMesh.vertexCount)};
        return m_Range;
    }
    uint32_t GetHeldChannelMask() const override { return m_Mesh.GetChannelsInVBO(); }

private:
    Mesh& m_Mesh;
    mutable SubMeshRange m_Range;
};

bool ScaleMatricesMatch(const Matrix4x4f& a, const Matrix4x4f& b)
{
    for (int i = 0; i < 16; ++i)
        if (std::fabs(a[i] - b[i]) >= kScaleTolerance)
            return false;
    return true;
}
} // namespace

void DrawMeshSubset(const ChannelAssigns& channels, Mesh& mesh, int subsetIndex)
{
    MeshView view(mesh);
    DrawMeshSubset(channels, view, subsetIndex);
}

void DrawMeshSubsetWithVBO(VBO& vbo, const ChannelAssigns& channels, Mesh& mesh, int subsetIndex,
                           UInt32 missingChannels, UInt32 heldChannels)
{
    MeshView view(mesh);
    // The device gets both masks: held 7 with missing 4 passes 3 as available and 7 as held.
    DrawVBOSubset(vbo, view, channels, subsetIndex, heldChannels & ~missingChannels, int(heldChannels));
}

// ---- MeshFilter -----------------------------------------------------------------------------

MeshFilter::MeshFilter(BaseAllocator* allocator, ObjectCreationMode mode) : Component(allocator, mode) {}

template <class TransferFunction>
void MeshFilter::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_Mesh, "m_Mesh", 0x802);
}

IMPLEMENT_OBJECT_SERIALIZE(MeshFilter)

void MeshFilter::InitializeClass()
{
    SetLocalBoundsFunction(&ComputeLocalBoundsFromRendererOrMesh);
    // Covers a renderer added after the filter, which would otherwise stay without the mesh until
    // the next load or set.
    REGISTER_MESSAGE(MeshFilter, kOnDidAddComponent, DidAddComponent, Component*, kMessageDataComponent);
}

void MeshFilter::AwakeFromLoad(AwakeFromLoadMode mode)
{
    Super::AwakeFromLoad(mode);
    AssignMeshToRenderer();
    GameObject* gameObject = GetGameObject();
    if (MeshParticleEmitter* emitter = gameObject != nullptr ? gameObject->QueryComponent<MeshParticleEmitter>() : nullptr)
        emitter->SetMesh(m_Mesh);
}

void MeshFilter::SetSharedMesh(PPtr<Mesh> mesh)
{
    // Stored before the game object check, so a filter without one keeps the mesh and hands it on
    // later.
    m_Mesh = mesh;
    GameObject* gameObject = GetGameObject();
    if (gameObject == nullptr)
        return;
    if (MeshRenderer* renderer = gameObject->QueryComponent<MeshRenderer>())
        renderer->SetSharedMesh(m_Mesh);
    if (MeshParticleEmitter* emitter = gameObject->QueryComponent<MeshParticleEmitter>())
        emitter->SetMesh(m_Mesh);
}

void MeshFilter::AssignMeshToRenderer()
{
    GameObject* gameObject = GetGameObject();
    if (gameObject == nullptr)
        return;
    MeshRenderer* renderer = gameObject->QueryComponent<MeshRenderer>();
    if (renderer != nullptr && renderer->GetSharedMesh() != m_Mesh)
        renderer->SetSharedMesh(m_Mesh);
}

Mesh* MeshFilter::GetInstantiatedMesh()
{
    Mesh* mesh = Mesh::GetInstantiatedMesh(m_Mesh, *this);
    // A different ID means a copy was made. Going through SetSharedMesh moves the renderer and
    // emitter to it too, so edits to the copy show up in what they draw.
    if (mesh->GetInstanceID() != m_Mesh.GetInstanceID())
        SetSharedMesh(PPtr<Mesh>(mesh));
    return mesh;
}

// ---- MeshRenderer ---------------------------------------------------------------------------

MeshRenderer::MeshRenderer(BaseAllocator* allocator, ObjectCreationMode mode)
    : Renderer(kRendererMesh, allocator, mode), m_MeshNode(this), m_CachedMesh(nullptr), m_TransformDirty(true),
      m_MeshWasModified(false)
{
}

MeshRenderer::~MeshRenderer()
{
    // The unique_ptr frees only the struct, not the mesh object its raw pointer names.
    DestroyScaledMesh();
    m_MeshNode.RemoveFromList();
}

void MeshRenderer::InitializeClass()
{
    REGISTER_MESSAGE(MeshRenderer, kOnTransformChanged, TransformChangedWithScale, int, kMessageDataInt);
    REGISTER_MESSAGE_VOID(MeshRenderer, kOnDidModifyMeshBounds, DidModifyMeshBounds);
    REGISTER_MESSAGE_VOID(MeshRenderer, kOnDidModifyMeshDelete, DidDeleteMesh);
    REGISTER_MESSAGE_VOID(MeshRenderer, kOnDidModifyMesh, DidModifyMesh);
    InstallMeshDynamicBatcher();
}

void MeshRenderer::AwakeFromLoad(AwakeFromLoadMode mode)
{
    Super::AwakeFromLoad(mode);
    UpdateCachedMesh();
}

void MeshRenderer::SetSharedMesh(PPtr<Mesh> mesh)
{
    m_Mesh = mesh;
    UpdateCachedMesh();
}

void MeshRenderer::UpdateCachedMesh()
{
    Mesh* mesh = m_Mesh;
    // The same mesh keeps its list node and its scaled copy.
    if (mesh == m_CachedMesh)
        return;
    m_CachedMesh = mesh;
    // Both flags are needed: the first gets GetMeshUsed past its early return, the second stops it
    // from reusing a copy baked from the previous mesh when the scale still matches.
    m_TransformDirty = true;
    m_MeshWasModified = true;
    // The node must leave the old mesh's list before it joins another; with a null mesh it stays
    // unlinked.
    m_MeshNode.RemoveFromList();
    if (mesh != nullptr)
        mesh->AddObjectUser(m_MeshNode);
}

void MeshRenderer::TransformChangedWithScale(int changeMask)
{
    TransformChanged(changeMask);
    // Moving or rotating leaves the baked vertices valid, so only a scale change asks for a new
    // check.
    if (changeMask & kScaleChanged)
        m_TransformDirty = true;
}

void MeshRenderer::DestroyScaledMesh()
{
    if (m_ScaledMesh == nullptr)
        return;
    DestroySingleObject(m_ScaledMesh->mesh);
    m_ScaledMesh.reset();
}

Mesh* MeshRenderer::GetMeshUsed()
{
    if (m_CachedMesh == nullptr)
        return nullptr;
    // While statically batched the dirty flag is left set, so a pending scale change is handled
    // once batching ends.
    if (!m_TransformDirty || IsStaticallyBatched())
        return m_ScaledMesh != nullptr ? m_ScaledMesh->mesh : m_CachedMesh;
    m_TransformDirty = false;
    GameObject* gameObject = GetGameObject();
    Transform* transform = gameObject != nullptr ? gameObject->QueryComponent<Transform>() : nullptr;
    Matrix4x4f scale;
    scale.SetIdentity();
    const int transformType = transform != nullptr ? transform->CalculateNonUniformScaleMatrix(scale) : 0;
    if ((transformType & NonUniformScale) == 0)
    {
        DestroyScaledMesh();
        // No copy is left to be stale, and a later one is filled from the current mesh anyway.
        m_MeshWasModified = false;
        return m_CachedMesh;
    }
    // The comparison is with the scale last baked, not last seen, so small drifts add up: three
    // steps of 0.000004 reach 0.000012, pass the tolerance and cause a new bake.
    if (m_ScaledMesh != nullptr && !m_MeshWasModified && ScaleMatricesMatch(scale, m_ScaledMesh->scale))
        return m_ScaledMesh->mesh;
    if (m_ScaledMesh == nullptr)
    {
        Mesh* copy = static_cast<Mesh*>(
            Object::Produce(ClassID(Mesh), 0, &GetKestromDefaultAllocator(), CreateNormal));
        copy->Reset();
        copy->AwakeFromLoad(kAwakeFromCopy);
        // Hidden and not saved: the renderer owns its scaled copy.
        copy->SetHideFlags(kEngineObjectHideFlags);
        m_ScaledMesh.reset(new ScaledMesh{scale, copy});
    }
    m_MeshWasModified = false;
    m_ScaledMesh->scale = scale;
    // Always baked from the shared mesh, never from the previous copy, so scales don't compound: 2
    // followed by 3 gives 3, not 6.
    m_ScaledMesh->mesh->CopyTransformed(*m_CachedMesh, scale);
    return m_ScaledMesh->mesh;
}

void MeshRenderer::Render(int subsetIndex, const ChannelAssigns& channels)
{
    if (Mesh* mesh = GetMeshUsed())
        DrawMeshSubset(channels, *mesh, subsetIndex);
    else
        DrawNoMesh();
}

void MeshRenderer::GetLocalAABB(AABB& outBox)
{
    if (m_CachedMesh == nullptr)
    {
        outBox = AABB(Vector3f(0, 0, 0), Vector3f(0, 0, 0));
        return;
    }
    if (!IsStaticallyBatched())
    {
        outBox = m_CachedMesh->GetLocalAABB();
        return;
    }
    // A batched renderer draws only some subsets of its mesh, so its box joins just those its
    // materials select.
    const std::vector<SubMesh>& subMeshes = m_CachedMesh->GetSubMeshes();
    const int materialCount = GetMaterialCount();
    // Without materials there are no subsets: the zero box, not an inverted one.
    if (materialCount == 0)
    {
        outBox = AABB(Vector3f(0, 0, 0), Vector3f(0, 0, 0));
        return;
    }
    MinMaxAABB joined;
    bool any = false;
    for (int i = 0; i < materialCount; ++i)
    {
        // An index past the end is skipped, and the cast makes a negative one huge, so the same
        // test catches it.
        const size_t subset = size_t(GetSubsetIndex(i));
        if (subset >= subMeshes.size())
            continue;
        // Two opposite corners are enough: boxes spanning 0 to 1 and 3 to 4 on an axis join to 0
        // to 4.
        joined.Encapsulate(subMeshes[subset].localAABB.GetMin());
        joined.Encapsulate(subMeshes[subset].localAABB.GetMax());
        any = true;
    }
    // When every index was skipped, nothing was joined and the zero box is returned.
    outBox = any ? AABB(joined) : AABB(Vector3f(0, 0, 0), Vector3f(0, 0, 0));
}

int MeshRenderer::GetStaticBatchIndex()
{
    if (!IsStaticallyBatched())
        return 0;
    // Batched renderers that share a mesh return the same number; after DidDeleteMesh the pointer
    // is null and the result is 0.
    return m_CachedMesh != nullptr ? m_CachedMesh->GetInstanceID() : 0;
}
