#pragma once
// SkinnedMeshRenderer draws a mesh deformed by bone transforms. It keeps its
// own buffer of deformed vertices and the deformed bounds, and reads the
// mesh's interleaved source vertices, which all renderers of a mesh share.
//
// Once a frame the player loop's skinning step (UpdateSkinAndFinish) skins
// every renderer in the skinning list: records are prepared on the main
// thread, deformed as jobs, and finished on the main thread. A renderer that
// becomes visible after that step, or whose pass asks for a channel it has
// not skinned yet, is skinned when it is drawn. Main thread only, apart from
// the deformation itself.

#include "Runtime/Camera/Renderer.h"
#include "Runtime/Filters/Mesh/LodMesh.h"
#include "Runtime/Utilities/LinkedList.h"

#include <memory>
#include <vector>

struct SkinMeshInfo;
class VBO;

class SkinnedMeshRenderer : public Renderer
{
    DECLARE_OBJECT_CLASS(SkinnedMeshRenderer, Renderer)
    DECLARE_OBJECT_SERIALIZE()

public:
    SkinnedMeshRenderer(BaseAllocator* allocator, ObjectCreationMode mode);
    // Message handlers and the player loop's skinning step.
    static void InitializeClass();
    static void CleanupClass();

    void AwakeFromLoad(AwakeFromLoadMode mode) override;
    void Reset() override;
    void Deactivate(DeactivateOperation operation) override;
    void GetWorldAABB(AABB& outBox) override;
    // The culling record gets the world matrix without scale, and bounds in
    // the space of that matrix.
    void UpdateTransformInfo(VisibleNode& node, int flags) override;
    void UpdateRenderer() override;
    // The deformed bounds in the renderer's local (scaled) space, skinning
    // first when they are dirty.
    void GetLocalAABB(AABB& outBox) override;
    void Render(int subsetIndex, const ChannelAssigns& channels) override;

    // ---- Mesh, bones and settings --------------------------------------------------------

    PPtr<Mesh> GetSharedMesh() const { return m_Mesh; }
    void SetSharedMesh(PPtr<Mesh> mesh);
    Mesh* GetCachedMesh() const { return m_CachedMesh; }
    void UpdateCachedMesh();
    const std::vector<PPtr<Transform>>& GetBones() const { return m_Bones; }
    void SetBones(const std::vector<PPtr<Transform>>& bones) { m_Bones = bones; }
    // Bones per vertex: m_Quality, or the current quality level's blend
    // weights when it is 0.
    int GetQuality() const;
    void SetQuality(int quality) { m_Quality = quality; }
    bool GetUpdateWhenOffscreen() const { return m_UpdateWhenOffscreen; }
    void SetUpdateWhenOffscreen(bool update);
    // Loading does this: the next skinning recomputes the bounds.
    void SetDirtyAABB();
    bool IsDirtyAABB() const { return m_DirtyAABB; }

    // ---- Skinning --------------------------------------------------------------------------

    // In the list exactly when active, enabled, and visible, updating off
    // screen or with dirty bounds.
    void UpdateSkinListMembership(bool active);
    bool IsInSkinList() const { return m_SkinListNode.IsInList(); }
    // Fills the record for the requested channels (plus those skinned
    // before); false, with the zero box, when there is nothing to skin.
    bool PrepareSkin(UInt32 requestedChannels, SkinMeshInfo& outInfo);
    // Prepare, deform and finish on the calling thread.
    void SkinNow(UInt32 requestedChannels);
    // Unmaps the buffer and brings the deformed bounds home.
    void FinishSkin(SkinMeshInfo& info);
    // The player loop's step: every renderer in the skinning list, deformed
    // as jobs on the job scheduler, then finished in list order.
    static void UpdateSkinAndFinish();
    static size_t GetSkinListSize();

    // ---- The deformed buffer -----------------------------------------------------------------

    // The device makes the buffer at construction; without a device the
    // renderer has none until given one, which it then owns.
    void SetSkinVBO(VBO* vbo);
    VBO* GetSkinVBO() const { return m_SkinVBO; }
    UInt32 GetChannelsInSkinVBO() const { return m_ChannelsInSkinVBO; }
    UInt32 GetChannelsMissing() const { return m_ChannelsMissing; }

protected:
    ~SkinnedMeshRenderer() override;

private:
    void BecameVisible();
    void BecameInvisible();
    void DidDeleteMesh() { m_CachedMesh = nullptr; }
    void DidModifyMesh() { m_SourceDirty = true; }
    void SetZeroBounds();
    // Rebuilds the source copy and the buffer when the mesh or the channels changed.
    void RefreshSourceVertices(UInt32 channels);
    bool FillVBORecord(SkinMeshInfo& info);

    PPtr<Mesh> m_Mesh;
    Mesh* m_CachedMesh;
    std::vector<PPtr<Transform>> m_Bones;
    AABB m_AABB;
    // The deformed bounds as skinning computed them: in the space of the
    // world matrix without scale, which is the culling record's.
    AABB m_UnscaledAABB;
    SInt32 m_Quality;
    bool m_UpdateWhenOffscreen;
    bool m_DirtyAABB;
    // Seen by some camera (the renderer's own visibility is the base's).
    bool m_VisibleToCamera;
    bool m_SourceDirty;
    bool m_SkinOnNextRender;
    VBO* m_SkinVBO;
    // The mesh's interleaved copy this renderer's buffer was laid out from.
    std::shared_ptr<const Mesh::InterleavedSource> m_Source;
    // The bones' world matrices of the last skinning, which its record reads.
    std::vector<Matrix4x4f> m_BoneMatrices;
    UInt32 m_ChannelsInSkinVBO;
    UInt32 m_ChannelsMissing;
    Mesh::UserNode m_MeshNode;
    ListNode<SkinnedMeshRenderer> m_SkinListNode;
};
