/*
 * Keeps skinned renderers deformed and bounded. Renderers that need skinning sit on a shared list,
 * and the frame pass turns each into a record with PrepareSkin, deforms the records through the
 * job scheduler, waits, and then lets FinishSkin unmap the buffers and derive the local bounds.
 * Render and GetLocalAABB take the same path for a single renderer through SkinNow when the pass
 * has not supplied what they need. Activity, visibility and dirty bounds decide list membership,
 * while the channel masks record what the skin buffer holds and so which layout the records
 * describe.
 */
#include "Runtime/Filters/Deformation/SkinnedMeshFilter.h"

#include "Runtime/BaseClasses/MessageHandler.h"
#include "Runtime/BaseClasses/ObjectSerialize.h"
#include "Runtime/Camera/Culler.h"
#include "Runtime/Filters/Deformation/SkinMesh.h"
#include "Runtime/Filters/Mesh/MeshRenderer.h"
#include "Runtime/GfxDevice/ChannelAssigns.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/MeshSubsetDrawing.h"
#include "Runtime/GfxDevice/VBO.h"
#include "Runtime/Graphics/Transform.h"
#include "Runtime/Misc/PlayerLoopSeams.h"
#include "Runtime/Misc/QualitySettings.h"
#include "Runtime/Threads/JobScheduler.h"
#include "Runtime/Utilities/LogAssert.h"

#include <cstdlib>

// Sections: the skinning list and frame pass - construction and storage -
// mesh and membership - skinning - drawing and bounds.

namespace
{
const int kEditorHintMask = 0x800;
// Bounds asked for before any pass drew the renderer.
const UInt32 kBoundsChannels = kMeshChannelVertex | kMeshChannelUV;

List<SkinnedMeshRenderer>& SkinList()
{
    static List<SkinnedMeshRenderer> s_SkinList;
    return s_SkinList;
}

// One record per renderer skinned this frame; kept from frame to frame.
std::vector<SkinMeshInfo>& SkinJobs()
{
    static std::vector<SkinMeshInfo> s_Jobs;
    return s_Jobs;
}

// The record stays owned by SkinJobs. There is no result to return, as the output goes through the
// record's pointers.
void* DeformSkinnedMeshJob(void* record)
{
    DeformSkinnedMesh(*static_cast<SkinMeshInfo*>(record));
    return nullptr;
}

// Bytes of the channels of mask that come before channel, in interleaved order.
int InterleavedOffset(UInt32 mask, int channel)
{
    // Absent channels take no room: with position and normal present, the channel after the normal
    // starts at 12 + 12 = 24.
    int offset = 0;
    for (int c = 0; c < channel; ++c)
        if (mask & (1u << c))
            offset += GetVertexChannelSize(c);
    return offset;
}

// Null when the component has no GameObject or that object has no Transform; callers then treat
// the transform as identity.
Transform* OwnTransform(Component& component)
{
    GameObject* gameObject = component.GetGameObject();
    return gameObject != nullptr ? gameObject->QueryComponent<Transform>() : nullptr;
}

void SkinAllRenderers()
{
    std::vector<SkinMeshInfo>& jobs = SkinJobs();
    // Clearing keeps the capacity, so later frames seldom allocate.
    jobs.clear();
    if (jobs.capacity() == 0)
        jobs.reserve(8);
    List<SkinnedMeshRenderer>& list = SkinList();
    // Preparing may take the renderer off the list (its bounds are clean).
    for (List<SkinnedMeshRenderer>::iterator it = list.begin(); it != list.end();)
    {
        SkinnedMeshRenderer& renderer = *(it++)->GetData();
        SkinMeshInfo info;
        // Asks only for the channels the buffer already holds. A renderer never drawn asks for
        // none and gets the positions-only record.
        if (renderer.PrepareSkin(renderer.GetChannelsInSkinVBO(), info))
            jobs.push_back(info);
    }
    if (jobs.empty())
        return;
    // Jobs are handed out only once the vector has stopped growing, since each keeps a pointer to
    // its element and a reallocation would move it.
    JobScheduler* scheduler = GetJobScheduler();
    const JobScheduler::JobGroupID group = scheduler != nullptr ? scheduler->BeginGroup() : -1;
    // Without a scheduler, or when a job is not accepted, the record is deformed here, so none is
    // skipped.
    for (SkinMeshInfo& info : jobs)
        if (group < 0 || !scheduler->SubmitJob(group, &DeformSkinnedMeshJob, &info, nullptr))
            DeformSkinnedMesh(info);
    // Unmapping a buffer or freeing an array before the workers are done would pull memory from
    // under them.
    if (group >= 0)
        scheduler->WaitForGroup(group);
}

void FinishAllSkinning()
{
    for (SkinMeshInfo& info : SkinJobs())
    {
        // PrepareSkin stored the renderer in the record, which must therefore outlive the pass.
        static_cast<SkinnedMeshRenderer*>(info.renderer)->FinishSkin(info);
        info.Release();
    }
    SkinJobs().clear();
}
} // namespace

void SkinnedMeshRenderer::UpdateSkinAndFinish()
{
    SkinAllRenderers();
    FinishAllSkinning();
}

size_t SkinnedMeshRenderer::GetSkinListSize()
{
    return SkinList().size();
}

// ---- Construction and storage -----------------------------------------------------------------

SkinnedMeshRenderer::SkinnedMeshRenderer(BaseAllocator* allocator, ObjectCreationMode mode)
    : Renderer(kRendererSkinnedMesh, allocator, mode), m_CachedMesh(nullptr),
      m_AABB(Vector3f(0, 0, 0), Vector3f(0, 0, 0)), m_UnscaledAABB(Vector3f(0, 0, 0), Vector3f(0, 0, 0)),
      m_Quality(0), m_UpdateWhenOffscreen(false), m_DirtyAABB(true), m_VisibleToCamera(false),
      m_SourceDirty(false), m_SkinOnNextRender(false), m_SkinVBO(nullptr),
      m_ChannelsInSkinVBO(0), m_ChannelsMissing(0), m_MeshNode(this), m_SkinListNode(this)
{
    // Without a device there is no skin buffer; PrepareSkin then falls back to positions only, and
    // Render draws nothing.
    if (g_GfxDevice != nullptr)
    {
        m_SkinVBO = g_GfxDevice->CreateVBO();
        m_SkinVBO->SetKind(kVBOKindClientArrays);
    }
}

SkinnedMeshRenderer::~SkinnedMeshRenderer()
{
    // Deletes the buffer this renderer owns. The two nodes then leave their lists so that neither
    // the mesh nor the skinning list keeps a link to a dead object.
    SetSkinVBO(nullptr);
    m_MeshNode.RemoveFromList();
    m_SkinListNode.RemoveFromList();
}

// Takes ownership of vbo and deletes the buffer held before, through the device while there is
// one.
void SkinnedMeshRenderer::SetSkinVBO(VBO* vbo)
{
    if (m_SkinVBO != nullptr)
    {
        if (g_GfxDevice != nullptr)
            g_GfxDevice->DeleteVBO(m_SkinVBO);
        else
            delete m_SkinVBO;
    }
    m_SkinVBO = vbo;
    // The new buffer has none of the mesh's vertices yet; this makes the next
    // RefreshSourceVertices upload them.
    m_SourceDirty = true;
}

template <class TransferFunction>
void SkinnedMeshRenderer::Transfer(TransferFunction& transfer)
{
    // m_UnscaledAABB is not stored: AwakeFromLoad rebuilds it from m_AABB.
    Super::Transfer(transfer);
    transfer.SetVersion(2);
    transfer.Transfer(m_Quality, "m_Quality", kEditorHintMask);
    transfer.Transfer(m_UpdateWhenOffscreen, "m_UpdateWhenOffscreen", kEditorHintMask);
    transfer.Align();
    transfer.Transfer(m_Mesh, "m_Mesh");
    transfer.Transfer(m_Bones, "m_Bones", kHiddenMask);
    transfer.Transfer(m_AABB, "m_AABB", kHiddenMask);
    transfer.Transfer(m_DirtyAABB, "m_DirtyAABB", kHiddenMask);
}

IMPLEMENT_OBJECT_SERIALIZE(SkinnedMeshRenderer)

void SkinnedMeshRenderer::InitializeClass()
{
    REGISTER_MESSAGE_VOID(SkinnedMeshRenderer, kOnBecameVisible, BecameVisible);
    REGISTER_MESSAGE_VOID(SkinnedMeshRenderer, kOnBecameInvisible, BecameInvisible);
    REGISTER_MESSAGE_VOID(SkinnedMeshRenderer, kOnDidModifyMeshDelete, DidDeleteMesh);
    REGISTER_MESSAGE_VOID(SkinnedMeshRenderer, kOnDidModifyMesh, DidModifyMesh);
    // The player loop reaches the frame pass through this pointer, which CleanupClass takes away
    // again.
    GetPlayerLoopSeams().meshes.skinVisibleMeshes = &SkinnedMeshRenderer::UpdateSkinAndFinish;
}

void SkinnedMeshRenderer::CleanupClass()
{
    GetPlayerLoopSeams().meshes.skinVisibleMeshes = nullptr;
}

void SkinnedMeshRenderer::AwakeFromLoad(AwakeFromLoadMode mode)
{
    Super::AwakeFromLoad(mode);
    // Stored bounds are local; the culling record wants them without scale.
    Transform* transform = OwnTransform(*this);
    Matrix4x4f scale;
    scale.SetIdentity();
    if (transform != nullptr)
        transform->CalculateScaleMatrix(scale);
    // The box without a scale matrix has the scale multiplied into its numbers: a local extent of
    // 1 under a scale of 2 becomes 2.
    TransformAABB(m_AABB, scale, m_UnscaledAABB);
    UpdateCachedMesh();
    // Comes after the mesh update, which may skin at once and clear the dirty bounds that
    // membership depends on.
    UpdateSkinListMembership(IsActive());
}

void SkinnedMeshRenderer::Reset()
{
    Super::Reset();
    m_Quality = 0;
    m_UpdateWhenOffscreen = false;
    m_AABB = AABB(Vector3f(0, 0, 0), Vector3f(0, 0, 0));
    m_UnscaledAABB = m_AABB;
}

void SkinnedMeshRenderer::Deactivate(DeactivateOperation operation)
{
    Super::Deactivate(operation);
    // Passes false outright rather than asking IsActive().
    UpdateSkinListMembership(false);
}

void SkinnedMeshRenderer::UpdateRenderer()
{
    // Picks up changes of the active or enabled state, both of which membership depends on.
    UpdateSkinListMembership(IsActive());
    Super::UpdateRenderer();
}

// ---- Mesh and membership ----------------------------------------------------------------------

void SkinnedMeshRenderer::SetSharedMesh(PPtr<Mesh> mesh)
{
    m_Mesh = mesh;
    UpdateCachedMesh();
}

void SkinnedMeshRenderer::UpdateCachedMesh()
{
    Mesh* mesh = m_Mesh;
    // Setting the same mesh again costs nothing and keeps the uploaded vertices.
    if (mesh == m_CachedMesh)
        return;
    // Must be set before the bounds are asked for below, because skinning reads the cached pointer
    // and not m_Mesh.
    m_CachedMesh = mesh;
    m_SourceDirty = true;
    // The node can be in one mesh's user list at a time, so it leaves the old one before joining
    // the new.
    m_MeshNode.RemoveFromList();
    if (mesh != nullptr)
        mesh->AddObjectUser(m_MeshNode);
    // A loaded renderer keeps its stored bounds until it is skinned.
    if (!IsPersistent())
    {
        // Called for its side effect: if the bounds are dirty, the new mesh is skinned now. The
        // box itself is dropped.
        AABB box;
        GetLocalAABB(box);
    }
}

int SkinnedMeshRenderer::GetQuality() const
{
    // Zero means the renderer has no setting of its own and follows the quality settings, or uses
    // one bone when there are none.
    if (m_Quality != 0)
        return m_Quality;
    QualitySettings* settings = GetQualitySettingsPtr();
    return settings != nullptr ? settings->GetCurrent().blendWeights : 1;
}

void SkinnedMeshRenderer::SetUpdateWhenOffscreen(bool update)
{
    m_UpdateWhenOffscreen = update;
    UpdateSkinListMembership(IsActive());
}

void SkinnedMeshRenderer::SetDirtyAABB()
{
    m_DirtyAABB = true;
    UpdateSkinListMembership(IsActive());
}

// Brings list membership in line with the flags. Whatever changes one of them has to call this
// afterwards, or the renderer is skinned needlessly or not at all.
void SkinnedMeshRenderer::UpdateSkinListMembership(bool active)
{
    // Dirty bounds alone are enough: an unseen renderer is skinned once to get its box, then
    // leaves the list.
    const bool member = active && GetEnabled() && (m_UpdateWhenOffscreen || m_VisibleToCamera || m_DirtyAABB);
    // Also keeps a node that is already linked from being added twice.
    if (member == m_SkinListNode.IsInList())
        return;
    if (member)
        SkinList().push_back(m_SkinListNode);
    else
        m_SkinListNode.RemoveFromList();
}

void SkinnedMeshRenderer::BecameVisible()
{
    m_VisibleToCamera = true;
    // Such a renderer is on the list whether seen or not, so visibility changes nothing for it.
    if (m_UpdateWhenOffscreen)
        return;
    UpdateSkinListMembership(IsActive());
    // The frame pass may have run before the renderer was seen; this makes the first Render skin
    // it rather than draw an old pose.
    m_SkinOnNextRender = true;
}

void SkinnedMeshRenderer::BecameInvisible()
{
    m_VisibleToCamera = false;
    if (!m_UpdateWhenOffscreen)
        UpdateSkinListMembership(IsActive());
}

// ---- Skinning ---------------------------------------------------------------------------------

void SkinnedMeshRenderer::SetZeroBounds()
{
    // A zero box is the same with and without scale. m_DirtyAABB is left alone, so a renderer with
    // dirty bounds stays listed and is tried again.
    m_AABB = AABB(Vector3f(0, 0, 0), Vector3f(0, 0, 0));
    m_UnscaledAABB = m_AABB;
}

// Fetches the mesh's undeformed vertices again when the mesh changed, a new channel is wanted or
// the buffer lost its contents.
void SkinnedMeshRenderer::RefreshSourceVertices(UInt32 channels)
{
    // Holding position and normal while asked for position and texture coordinates counts as new,
    // because of the latter.
    const bool newChannels = (channels & ~m_ChannelsInSkinVBO) != 0;
    const bool lost = m_SkinVBO != nullptr && m_SkinVBO->NeedsVertexData();
    // With no channels asked for, m_SourceDirty stays set, so the first real request still
    // uploads.
    if (channels == 0 || !(m_SourceDirty || newChannels || lost))
        return;
    m_SourceDirty = false;
    // The mesh's copy may hold more channels than asked for (other renderers
    // asked for them): the buffer takes the same ones, so both share a layout.
    m_Source = m_CachedMesh->GetInterleavedSource(channels);
    m_ChannelsInSkinVBO = m_Source->channels;
    m_ChannelsMissing = m_Source->missing;
    if (m_SkinVBO != nullptr)
        m_CachedMesh->UploadToVBO(m_ChannelsInSkinVBO, m_ChannelsMissing, *m_SkinVBO);
}

bool SkinnedMeshRenderer::FillVBORecord(SkinMeshInfo& info)
{
    // Channels the mesh lacks are in the buffer's mask but not in the source vertices, so they
    // take no part in the layout.
    const UInt32 deformed = m_ChannelsInSkinVBO & ~m_ChannelsMissing;
    VertexStreams mapped;
    if (!m_SkinVBO->MapVertexStreams(mapped) || mapped.channels[kVertexChannelVertex] == nullptr)
    {
        // The mapping can succeed without a position stream; it has to be undone before giving up.
        if (m_SkinVBO->IsMapped())
            m_SkinVBO->UnmapVertexStreams();
        return false;
    }
    info.outIsVBO = true;
    info.inVertices = m_Source->vertices.data();
    info.inStride = m_Source->stride;
    info.outVertices = mapped.channels[kVertexChannelVertex];
    // A device that keeps no tangents writes a shorter vertex; tangents are
    // the last channel, so only the stride differs.
    const UInt32 held = GetPresentChannelMask(mapped);
    // With position, normal, 8 bytes of texture coordinates and a tangent, the input stride is 48;
    // without a tangent on the device, the output stride is 32.
    info.outStride = GetVertexStride(held & deformed);
    info.vertexCount = int(m_CachedMesh->GetVertexCount());
    info.hasNormals = (deformed & kMeshChannelNormal) != 0;
    info.hasTangents = (deformed & held & kMeshChannelTangent) != 0;
    info.normalOffset = InterleavedOffset(deformed, kVertexChannelNormal);
    info.tangentOffset = InterleavedOffset(deformed, kVertexChannelTangent);
    info.copyOffset = info.normalOffset + (info.hasNormals ? 12 : 0);
    // What lies between the normal and the tangent is copied as one block: in that layout, 48 - 24
    // - 16 = 8 bytes. The tangent is subtracted even if the device drops it, as it is still in the
    // source.
    info.copySize = GetVertexStride(deformed) - info.copyOffset -
                    ((deformed & kMeshChannelTangent) != 0 ? GetVertexChannelSize(kVertexChannelTangent) : 0);
    return true;
}

// Fills outInfo and returns true when there is something to deform; the caller must then run
// FinishSkin and Release on it. On false, outInfo is untouched and the bounds are zero.
bool SkinnedMeshRenderer::PrepareSkin(UInt32 requestedChannels, SkinMeshInfo& outInfo)
{
    // Cleared whatever the outcome, so a refused skin is not tried again because of this flag.
    m_SkinOnNextRender = false;
    Mesh* mesh = m_CachedMesh;
    // A skin that does not cover every vertex would be read past its end.
    if (mesh == nullptr || mesh->GetSkin().empty() || mesh->GetSkin().size() != mesh->GetVertexCount())
    {
        SetZeroBounds();
        return false;
    }
    // Adding the channels already held keeps a request for fewer from narrowing the buffer.
    RefreshSourceVertices(requestedChannels | m_ChannelsInSkinVBO);

    const int boneCount = int(m_Bones.size());
    // Kept from frame to frame: resizing to the same count allocates nothing.
    m_BoneMatrices.resize(size_t(boneCount));
    Matrix4x4f* bones = m_BoneMatrices.data();
    bool anyBone = false;
    for (int i = 0; i < boneCount; ++i)
    {
        Transform* bone = m_Bones[size_t(i)];
        if (bone != nullptr)
        {
            bones[i] = bone->GetLocalToWorldMatrix();
            anyBone = true;
        }
        else
            bones[i].SetIdentity();
    }
    // Single missing bones count as identity, but with none left, or an empty bone array, there is
    // no pose to show.
    if (!anyBone)
    {
        SetZeroBounds();
        return false;
    }

    SkinMeshInfo info;
    info.bonesPerVertex = GetQuality();
    Transform* transform = OwnTransform(*this);
    // The scale is left out here, so deformed vertices carry it in their positions and the node's
    // matrix must not apply it again.
    if (transform != nullptr)
        info.worldToLocal = transform->GetWorldToLocalMatrixNoScale();
    else
        info.worldToLocal.SetIdentity();
    // Points into m_BoneMatrices, which must not be resized until the record has been deformed.
    info.boneMatrices = bones;
    info.boneCount = boneCount;
    const dynamic_array<Matrix4x4f>& bindPoses = mesh->GetBindposes();
    info.bindPoses = bindPoses.empty() ? nullptr : bindPoses.data();
    // DeformSkinnedMesh reads both arrays with the same index. At least one bone exists by now, so
    // empty bind poses, and with them a null pointer, are refused here too.
    if (size_t(boneCount) != bindPoses.size())
    {
        const Object* context = this;
        ErrorStringObject("Number of bind poses doesn't match number of bones in skinned mesh.", context);
        SetZeroBounds();
        info.Release();
        return false;
    }
    // Scripts set the skin and the poses as they like: the blend reads a
    // matrix for every index it finds, so one outside the bones is refused.
    SInt32 outsideBone = 0;
    if (!mesh->SkinFitsBones(size_t(boneCount), &outsideBone))
    {
        const Object* context = this;
        ErrorStringObject(FormatString("Bone index %d of the mesh's skin is outside its %d bones and bind poses; the "
                                       "mesh is not skinned.",
                                       int(outsideBone), boneCount),
                          context);
        SetZeroBounds();
        info.Release();
        return false;
    }

    const UInt32 deformed = m_ChannelsInSkinVBO & ~m_ChannelsMissing;
    if (deformed != 0 && m_SkinVBO != nullptr)
    {
        if (!FillVBORecord(info))
        {
            info.Release();
            SetZeroBounds();
            return false;
        }
    }
    else
    {
        // Nothing drawn yet: positions only, for the bounds.
        info.outIsVBO = false;
        info.inVertices = mesh->GetVertices().data();
        // Three floats per position. The normal and tangent flags and copySize keep their zero
        // defaults, so nothing but positions is written.
        info.inStride = info.outStride = 12;
        info.vertexCount = int(mesh->GetVertexCount());
        info.outVertices = std::malloc(mesh->GetVertexCount() * sizeof(Vector3f));
    }
    // The influence array has to match bonesPerVertex, which is how BlendFor picks the type to
    // read.
    info.influences = mesh->GetSkinInfluence(info.bonesPerVertex);
    // Bounds are requested only when needed, because asking for them rules out the device
    // routines.
    info.boundsOut = nullptr;
    if (m_DirtyAABB || m_UpdateWhenOffscreen)
    {
        // The deforming thread writes straight into this member, so it holds the new box only
        // after the job is done.
        info.boundsOut = &m_UnscaledAABB;
        m_DirtyAABB = false;
        // With the flag cleared, a renderer that is neither visible nor updated offscreen leaves
        // the list here, in the middle of the frame pass.
        UpdateSkinListMembership(IsActive());
    }
    info.renderer = this;
    // A plain copy: SkinMeshInfo has no destructor, so the array passes to the caller's record and
    // is freed by that one's Release.
    outInfo = info;
    return true;
}

void SkinnedMeshRenderer::FinishSkin(SkinMeshInfo& info)
{
    // Must follow the deformation, which writes into the mapped memory. A positions-only record
    // has nothing mapped.
    if (info.outIsVBO && m_SkinVBO != nullptr && m_SkinVBO->IsMapped())
        m_SkinVBO->UnmapVertexStreams();
    if (info.boundsOut == nullptr)
        return;
    // Skinning gave the box in the space of the world matrix without scale;
    // the local box divides the scale out.
    Transform* transform = OwnTransform(*this);
    if (transform != nullptr)
    {
        const Matrix4x4f worldToLocal = transform->GetWorldToLocalMatrix();
        const Matrix4x4f worldNoScale = transform->GetLocalToWorldMatrixNoScale();
        Matrix4x4f unscaledToLocal;
        // Going out to the world without scale and back with it leaves just the inverse scale:
        // under a scale of 2, an extent of 2 becomes 1.
        MultiplyMatrices4x4(&worldToLocal, &worldNoScale, &unscaledToLocal);
        TransformAABB(m_UnscaledAABB, unscaledToLocal, m_AABB);
    }
    else
        m_AABB = m_UnscaledAABB;
    // Reached only when new bounds were written.
    TransformChanged(0);
}

// Runs one renderer through prepare, deform and finish on the calling thread, with no job. A
// refused prepare leaves nothing to release.
void SkinnedMeshRenderer::SkinNow(UInt32 requestedChannels)
{
    SkinMeshInfo info;
    if (!PrepareSkin(requestedChannels, info))
        return;
    DeformSkinnedMesh(info);
    FinishSkin(info);
    info.Release();
}

// ---- Drawing and bounds -----------------------------------------------------------------------

void SkinnedMeshRenderer::Render(int subsetIndex, const ChannelAssigns& channels)
{
    Mesh* mesh = m_CachedMesh;
    if (mesh == nullptr)
    {
        DrawNoMesh();
        return;
    }
    if (mesh->GetSkin().empty())
    {
        ErrorString("SkinnedMeshRenderer requires a mesh with skinning information.");
        return;
    }
    const UInt32 requested = channels.GetSourceMask();
    // Skins here if the draw needs a channel the buffer lacks, the renderer has just become
    // visible, or the source changed since the last upload. Otherwise the frame pass's result is
    // drawn.
    if ((requested & ~m_ChannelsInSkinVBO) != 0 || m_SkinOnNextRender || m_SourceDirty)
        SkinNow(requested);
    // Without a device the buffer is null, and the skinning above served the bounds at most.
    if (m_SkinVBO == nullptr || m_CachedMesh == nullptr)
        return;
    DrawMeshSubsetWithVBO(*m_SkinVBO, channels, *m_CachedMesh, subsetIndex, m_ChannelsMissing,
                          m_ChannelsInSkinVBO & ~m_ChannelsMissing);
}

void SkinnedMeshRenderer::GetLocalAABB(AABB& outBox)
{
    if (m_DirtyAABB)
    {
        Mesh* mesh = m_CachedMesh;
        // Limits the request to channels the mesh has. Without a mesh the mask does not matter,
        // since PrepareSkin only zeroes the bounds.
        SkinNow(mesh != nullptr ? (kBoundsChannels & mesh->GetAvailableChannels()) : kBoundsChannels);
    }
    outBox = m_AABB;
}

void SkinnedMeshRenderer::GetWorldAABB(AABB& outBox)
{
    AABB local;
    GetLocalAABB(local);
    Transform* transform = OwnTransform(*this);
    if (transform == nullptr)
    {
        outBox = local;
        return;
    }
    // The local box has the scale divided out, so it needs the full world matrix, unlike
    // m_UnscaledAABB.
    TransformAABB(local, transform->GetLocalToWorldMatrix(), outBox);
}

void SkinnedMeshRenderer::UpdateTransformInfo(VisibleNode& node, int flags)
{
    GameObject* gameObject = GetGameObject();
    node.willRender = gameObject != nullptr && (gameObject->GetSupportedMessages() & kHasOnWillRenderObject) != 0;
    Transform* transform = gameObject != nullptr ? gameObject->QueryComponent<Transform>() : nullptr;
    if ((flags & kVisibleNodeTransformDirty) != 0)
    {
        int bits = 0;
        if (transform != nullptr)
        {
            Matrix4x4f full;
            bits = transform->CalculateTransformMatrix(full);
            // The deformed vertices already include the scale, so the node gets the matrix without
            // it; the full matrix is worked out only for its type bits.
            node.worldMatrix = transform->GetLocalToWorldMatrixNoScale();
        }
        else
            node.worldMatrix.SetIdentity();
        // Skinned normals carry the blended bones' scale unless one bone drives each vertex.
        node.transformType = SInt16((bits & OddNegativeScale) | (GetQuality() != 1 ? NonUniformScale : 0));
        // For the same reason there is no scale left to undo.
        node.invScale = 1.0f;
    }
    if ((flags & kVisibleNodeBoundsDirty) != 0)
    {
        // Refreshes m_UnscaledAABB as a side effect; the local box returned is not used.
        if (m_DirtyAABB)
        {
            AABB refreshed;
            GetLocalAABB(refreshed);
        }
        // This box lies in the space of node.worldMatrix, which has no scale either.
        node.bounds = m_UnscaledAABB;
    }
}
