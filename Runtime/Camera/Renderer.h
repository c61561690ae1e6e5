#pragma once
// Renderer: the abstract component that implements the renderer interface on
// a game object's transform and a list of materials. It keeps its place in
// the culling scene in step with its enabled flag, its own visibility and its
// game object's activity, and turns scene events into "OnBecameVisible" and
// "OnBecameInvisible". Leaving the scene happens at once; joining waits for
// the next UpdateAllRenderers (the player loop's step after LateUpdate), so a
// renderer switched off and on in one frame is seen anew.
//
// Concrete renderers (mesh, skinned mesh, particles, lines, trails) derive
// from it and add Render and GetLocalAABB. Main thread only.

#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Camera/BaseRenderer.h"
#include "Runtime/Utilities/LinkedList.h"

#include <vector>

class CullingAnimation;
class Transform;

class Renderer : public Component, public BaseRenderer
{
    DECLARE_OBJECT_CLASS(Renderer, Component)
    DECLARE_OBJECT_SERIALIZE()

public:
    Renderer(RendererType type, BaseAllocator* allocator, ObjectCreationMode mode);

    // Class callbacks: the transform and layer message handlers, and the
    // player loop's renderer and visibility steps.
    static void InitializeClass();
    static void CleanupClass();

    // ---- Object and component slots ---------------------------------------------------

    void AwakeFromLoad(AwakeFromLoadMode mode) override;
    // Non-empty subset indices follow the material count; new ones are their index.
    void CheckConsistency() override;
    void SmartReset() override;
    void SupportedMessagesDidChange(int newMask) override;
    void Deactivate(DeactivateOperation operation) override;

    // ---- The renderer interface ---------------------------------------------------------

    void GetWorldPositionAndRotation(Vector3f& outPosition, Quaternionf& outRotation) override;
    void GetWorldAndInverseTRMatrix(Matrix4x4f& outWorld, Matrix4x4f& outInverseTR) override;
    // The record's cached matrix while there is a record.
    void GetWorldMatrix(Matrix4x4f& outMatrix) override;
    void GetWorldAABB(AABB& outBox) override;
    void UpdateTransformInfo(VisibleNode& node, int flags) override;
    void RendererBecameVisible() override;
    void RendererBecameInvisible() override;
    int GetLayer() override;
    int GetMaterialCount() override { return static_cast<int>(m_Materials.size()); }
    // The empty reference past the list.
    PPtr<Material> GetMaterial(int index) override;
    // The material index itself without subset indices, and past their end.
    int GetSubsetIndex(int materialIndex) override;
    // Concrete renderers extend it; the base applies the scene membership.
    virtual void UpdateRenderer();

    // ---- Materials --------------------------------------------------------------------------

    // Logs an error and stores nothing for an index past the list.
    void SetMaterial(PPtr<Material> material, int index);
    // This renderer's own copy of material index (made and put in the slot
    // on first use); null past the list.
    Material* GetAndAssignInstantiatedMaterial(int index);
    // New entries are empty; then CheckConsistency. Nothing for the same count.
    void SetMaterialCount(int count);
    const std::vector<PPtr<Material>>& GetMaterials() const { return m_Materials; }
    const std::vector<UInt32>& GetSubsetIndices() const { return m_SubsetIndices; }
    void SetSubsetIndices(const std::vector<UInt32>& indices) { m_SubsetIndices = indices; }

    // ---- Scene membership ----------------------------------------------------------------

    bool GetEnabled() const { return m_Enabled; }
    void SetEnabled(bool enabled);
    bool GetVisible() const { return m_Visible; }
    // Concrete renderers clear it while they have nothing to draw.
    void SetVisible(bool visible);
    // Enabled, visible and on an active game object.
    bool ShouldBeInScene() const;
    bool IsInDirtyList() const { return m_DirtyNode.IsInList(); }

    // The player loop's step: every renderer whose membership or bounds
    // changed since the last one is brought up to date.
    static void UpdateAllRenderers();

    // The game object's transform without subset indices; otherwise the
    // static batch root, or the shared identity transform. May be null.
    Transform* GetRenderingTransform() const;
    void SetStaticBatchRoot(Transform* root);

    // Set by the animation that follows this renderer.
    void SetFollowingAnimation(CullingAnimation* animation) { m_Animation = animation; }
    CullingAnimation* GetFollowingAnimation() const { return m_Animation; }

    // Handlers of "OnTransformChanged" and "OnLayersChanged".
    void TransformChanged(int changeMask);
    void LayersChanged();
    // "ShiftLightmapIndex": an additive level load appended its lightmaps
    // after the ones already there; a lightmapped renderer it loaded moves
    // its index past them.
    void ShiftLightmapIndex(int lightmapCount);

protected:
    // Releases a visible record without a message and leaves every list.
    ~Renderer() override;

    // Concrete renderers that update every frame (particles, trails) join again.
    void JoinDirtyList();
    void LeaveDirtyList() { m_DirtyNode.RemoveFromList(); }

private:
    void RefreshSceneNodeOrMarkDirty(void (*refresh)(SceneNode& node), bool& dirty);

    ListNode<Renderer> m_DirtyNode;
    std::vector<PPtr<Material>> m_Materials;
    std::vector<UInt32> m_SubsetIndices;
    PPtr<Transform> m_StaticBatchRoot;
    CullingAnimation* m_Animation;
    bool m_BoundsDirty;
    bool m_LayerDirty;
    bool m_Enabled;
    bool m_Visible;
};

// The hidden identity transform that places statically batched renderers
// without a batch root. The player's graphics start-up creates it and its
// clean-up destroys it.
void CreateSharedRendererTransform();
void DestroySharedRendererTransform();
Transform* GetSharedRendererTransform();

// Fills the player loop's renderer and visibility steps.
void InstallCameraPlayerLoopHooks();
// Fills the player's level-loading and shutdown hooks of this subsystem:
// flushing the cullers, the shared renderer transform, the renderer update.
void InstallCameraPlayerHooks();
