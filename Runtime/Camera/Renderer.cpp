/*
 * Keeps a renderer's node in the culling scene in step with the state of its component. Renderers
 * that need work wait on a shared dirty list; UpdateAllRenderers drains it and UpdateRenderer
 * adds, refreshes or removes the node, while hiding or deactivating takes the node out directly.
 * Placement queries start from GetRenderingTransform, so whether the renderer has subset indices
 * decides which transform places it. The class callbacks register the message handlers and fill
 * the hook tables through which the player reaches this code.
 */
#include "Runtime/Camera/Renderer.h"

#include "Runtime/BaseClasses/MessageHandler.h"
#include "Runtime/BaseClasses/ObjectSerialize.h"
#include "Runtime/Camera/Culler.h"
#include "Runtime/Camera/CullingAnimation.h"
#include "Runtime/Camera/Scene.h"
#include "Runtime/Graphics/Transform.h"
#include "Runtime/Misc/PlayerLoopSeams.h"
#include "Runtime/Misc/PlayerSeams.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Utilities/LogAssert.h"

// Sections: globals - life cycle - stored form - scene membership - geometry
// - materials - messages - shared transform and player-loop hooks.

namespace
{

// ---- Globals --------------------------------------------------------------------

// Renderers waiting for UpdateAllRenderers; joining puts them at the front.
List<Renderer>& DirtyRenderers()
{
    // The links live in each renderer's m_DirtyNode, so a renderer is on one such list at a time,
    // either this one or the local list UpdateAllRenderers is draining.
    static List<Renderer> s_DirtyRenderers;
    return s_DirtyRenderers;
}

// Null until CreateSharedRendererTransform succeeds and again after
// DestroySharedRendererTransform.
ImmediatePtr<Transform> s_SharedRendererTransform;

void UpdateSceneVisibility(int16_t frameStamp)
{
    Kestrom::Scene* scene = Kestrom::GetScenePtr();
    if (scene != nullptr)
        scene->UpdateVisibility(frameStamp);
}

} // namespace

// ---- Life cycle ---------------------------------------------------------------------

Renderer::Renderer(RendererType type, BaseAllocator* allocator, ObjectCreationMode mode)
    : Component(allocator, mode), BaseRenderer(type), m_DirtyNode(this), m_Animation(nullptr), m_BoundsDirty(false),
      m_LayerDirty(false), m_Enabled(true), m_Visible(true)
{
}

Renderer::~Renderer()
{
    if (m_Animation != nullptr)
        m_Animation->RemoveRenderer(*this);
    // Unlinking alone would leave the record in the pool and in the cameras'
    // lists; it goes back without a message, as when the scene removes it.
    if (IsInScene())
        Kestrom::Scene::RemoveRendererFromScene(m_SceneNode);
    LeaveDirtyList();
}

void Renderer::AwakeFromLoad(AwakeFromLoadMode mode)
{
    Super::AwakeFromLoad(mode);
    // The value does not change; the call re-evaluates membership, because loading may have
    // altered m_Enabled, which Transfer writes directly.
    if ((mode & kAwakeFromMainThreadLoad) == 0)
        SetVisible(m_Visible);
    // Activity alone decides here, so a disabled renderer is queued too; UpdateRenderer checks
    // ShouldBeInScene before adding anything.
    if (IsActive())
        JoinDirtyList();
    else
        LeaveDirtyList();
}

void Renderer::Deactivate(DeactivateOperation operation)
{
    Super::Deactivate(operation);
    // Leaving the scene tells scripts OnBecameInvisible, which may destroy
    // this renderer (its destructor then left the dirty list).
    const int instanceID = GetInstanceID();
    RemoveFromScene();
    if (IsStillAlive(instanceID, this))
        LeaveDirtyList();
}

void Renderer::CheckConsistency()
{
    Super::CheckConsistency();
    size_t materialCount = m_Materials.size();
    // An empty list must stay empty, because emptiness is what tells GetRenderingTransform that
    // the renderer is not statically batched.
    if (m_SubsetIndices.empty() || m_SubsetIndices.size() == materialCount)
        return;
    // The old size marks where the new entries begin. With four materials, {4, 7} becomes {4, 7,
    // 2, 3}; with one material it is cut to {4} and the loop does not run.
    size_t oldCount = m_SubsetIndices.size();
    m_SubsetIndices.resize(materialCount);
    for (size_t i = oldCount; i < materialCount; ++i)
        m_SubsetIndices[i] = UInt32(i);
}

void Renderer::SmartReset()
{
    Super::SmartReset();
    // Leaves one slot. A list that already has one entry keeps its material, since
    // SetMaterialCount returns early for an unchanged count.
    SetMaterialCount(1);
}

void Renderer::SupportedMessagesDidChange(int newMask)
{
    Super::SupportedMessagesDidChange(newMask);
    // The visible node caches this bit, so it is refreshed here instead of staying stale until the
    // next UpdateTransformInfo.
    if (m_SceneNode.visibleNode != nullptr)
        m_SceneNode.visibleNode->willRender = (newMask & kHasOnWillRenderObject) != 0 ? 1 : 0;
}

// ---- Stored form ----------------------------------------------------------------------

// The four one-byte fields follow each other without padding.
template <class TransferFunction>
void Renderer::Transfer(TransferFunction& transfer)
{
    // m_Visible and the two dirty flags are not stored, so a newly constructed renderer that is
    // then loaded starts visible and with both flags clear.
    Super::Transfer(transfer);
    transfer.Transfer(m_Enabled, "m_Enabled", kHiddenMask);
    transfer.Transfer(m_CastShadows, "m_CastShadows");
    transfer.Transfer(m_ReceiveShadows, "m_ReceiveShadows");
    transfer.Transfer(m_LightmapIndex, "m_LightmapIndex", kHiddenMask);
    transfer.Transfer(m_LightmapTilingOffset, "m_LightmapTilingOffset", kHiddenMask);
    transfer.Transfer(m_Materials, "m_Materials", kKeepReferenceMask);
    transfer.Transfer(m_SubsetIndices, "m_SubsetIndices", kHiddenMask);
    transfer.Transfer(m_StaticBatchRoot, "m_StaticBatchRoot", kHiddenMask);
}

IMPLEMENT_OBJECT_SERIALIZE(Renderer)

// ---- Scene membership -------------------------------------------------------------------

bool Renderer::ShouldBeInScene() const
{
    return m_Enabled && m_Visible && IsActive();
}

void Renderer::JoinDirtyList()
{
    // A renderer already listed keeps its place. That includes one still waiting in the list being
    // drained, which is therefore updated in the current walk and not the next.
    if (!m_DirtyNode.IsInList())
        DirtyRenderers().push_front(m_DirtyNode);
}

void Renderer::SetEnabled(bool enabled)
{
    m_Enabled = enabled;
    // Passing the current visibility back makes SetVisible compare the new enabled state with the
    // actual membership.
    SetVisible(m_Visible);
}

void Renderer::SetVisible(bool visible)
{
    m_Visible = visible;
    bool belongs = ShouldBeInScene();
    // Also taken by a renderer hidden before its first update: it neither belongs nor is in the
    // scene, and may stay on the dirty list, where UpdateRenderer finds that it should not be
    // added.
    if (belongs == IsInScene())
        return;
    if (belongs)
    {
        JoinDirtyList();
        return;
    }
    RemoveFromScene();
    LeaveDirtyList();
    if (m_Animation != nullptr)
        m_Animation->CheckRendererVisibility();
}

void Renderer::UpdateAllRenderers()
{
    // Renderers that join while the walk runs wait for the next frame.
    List<Renderer> pending;
    // The swap empties the shared list. Without it, a renderer that joins again from its own
    // update would keep this loop running for ever.
    pending.swap(DirtyRenderers());
    while (!pending.empty())
    {
        Renderer& renderer = *pending.front();
        // Unlinked before the update so that JoinDirtyList, called from within it, does not take
        // the renderer for one already listed. Taking the front afresh each time, with no iterator
        // kept, lets an update unlink or destroy other waiting renderers.
        renderer.m_DirtyNode.RemoveFromList();
        renderer.UpdateRenderer();
    }
}

void Renderer::UpdateRenderer()
{
    Kestrom::Scene* scene = Kestrom::GetScenePtr();
    if (!ShouldBeInScene())
    {
        RemoveFromScene();
    }
    else if (IsInScene())
    {
        // These flags hold changes that RefreshSceneNodeOrMarkDirty could not pass to the node
        // when they happened.
        if (m_BoundsDirty)
            Kestrom::Scene::SetRendererAABBDirty(m_SceneNode);
        if (m_LayerDirty)
            Kestrom::Scene::SetRendererLayerDirty(m_SceneNode);
    }
    else if (scene != nullptr)
    {
        scene->AddRenderer(*this);
    }
    m_BoundsDirty = false;
    m_LayerDirty = false;
}

// ---- Geometry -------------------------------------------------------------------------------

Transform* Renderer::GetRenderingTransform() const
{
    if (m_SubsetIndices.empty())
    {
        GameObject* gameObject = GetGameObject();
        return gameObject != nullptr ? gameObject->QueryComponent<Transform>() : nullptr;
    }
    Transform* root = m_StaticBatchRoot;
    // A root that resolves to null falls back to the shared transform, which itself is null
    // outside its create and destroy span.
    return root != nullptr ? root : GetSharedRendererTransform();
}

void Renderer::SetStaticBatchRoot(Transform* root)
{
    m_StaticBatchRoot = root;
}

void Renderer::GetWorldPositionAndRotation(Vector3f& outPosition, Quaternionf& outRotation)
{
    Transform* transform = GetRenderingTransform();
    if (transform == nullptr)
    {
        outPosition = Vector3f(0.0f, 0.0f, 0.0f);
        outRotation = Quaternionf::identity();
        return;
    }
    transform->GetPositionAndRotation(outPosition, outRotation);
}

void Renderer::GetWorldMatrix(Matrix4x4f& outMatrix)
{
    // The cached matrix dates from the last UpdateTransformInfo with the transform flag, so it can
    // lag behind the transform. GetWorldAABB does not use it and calculates from the transform.
    if (m_SceneNode.visibleNode != nullptr)
    {
        outMatrix = m_SceneNode.visibleNode->worldMatrix;
        return;
    }
    Transform* transform = GetRenderingTransform();
    if (transform != nullptr)
        transform->CalculateTransformMatrix(outMatrix);
    else
        outMatrix.SetIdentity();
}

void Renderer::GetWorldAndInverseTRMatrix(Matrix4x4f& outWorld, Matrix4x4f& outInverseTR)
{
    GetWorldMatrix(outWorld);
    Transform* transform = GetRenderingTransform();
    // The second matrix leaves scale out, so the two are not inverses on a scaled object. At x =
    // 10 with scale 2, local 1 goes to world 12, and the second matrix brings it back to 2.
    if (transform != nullptr)
        outInverseTR = transform->GetWorldToLocalMatrixNoScale();
    else
        outInverseTR.SetIdentity();
}

void Renderer::GetWorldAABB(AABB& outBox)
{
    AABB local;
    GetLocalAABB(local);
    Transform* transform = GetRenderingTransform();
    if (transform == nullptr)
    {
        outBox = local;
        return;
    }
    Matrix4x4f world;
    transform->CalculateTransformMatrix(world);
    TransformAABB(local, world, outBox);
}

void Renderer::UpdateTransformInfo(VisibleNode& node, int flags)
{
    GameObject* gameObject = GetGameObject();
    // Refreshed on each call, whatever the flags say.
    node.willRender = gameObject != nullptr && (gameObject->GetSupportedMessages() & kHasOnWillRenderObject) != 0;
    Transform* transform = GetRenderingTransform();
    if ((flags & kVisibleNodeTransformDirty) != 0)
    {
        // Stays 1 without a transform, giving an invScale of 1; a reported uniform scale of 2
        // gives 0.5.
        float uniformScale = 1.0f;
        if (transform != nullptr)
            node.transformType = SInt16(transform->CalculateTransformMatrixUniformScale(node.worldMatrix, uniformScale));
        else
        {
            node.worldMatrix.SetIdentity();
            node.transformType = NoScale;
        }
        node.invScale = 1.0f / uniformScale;
    }
    // Must follow the transform step, because it reads node.transformType. With only the bounds
    // flag set, the type stored by an earlier call is used.
    if ((flags & kVisibleNodeBoundsDirty) != 0)
    {
        GetLocalAABB(node.bounds);
        // The node's bounds are local ones; only a non-uniform scale is applied to them here.
        if ((node.transformType & NonUniformScale) != 0 && transform != nullptr)
        {
            Matrix4x4f scale;
            transform->CalculateNonUniformScaleMatrix(scale);
            TransformAABB(node.bounds, scale, node.bounds);
        }
    }
}

int Renderer::GetLayer()
{
    GameObject* gameObject = GetGameObject();
    return gameObject != nullptr ? gameObject->GetLayer() : 0;
}

// ---- Visibility messages ---------------------------------------------------------------------

void Renderer::RendererBecameVisible()
{
    // Comes before the message because a receiver may destroy this renderer, after which
    // m_Animation could not be read without a liveness check like the one in
    // RendererBecameInvisible.
    if (m_Animation != nullptr)
        m_Animation->SetVisible(true);
    MessageData none;
    SendMessageAny(kOnBecameVisible, none);
}

void Renderer::RendererBecameInvisible()
{
    // Read before sending, since the member cannot be read once the renderer is gone.
    const int selfID = GetInstanceID();
    MessageData none;
    SendMessageAny(kOnBecameInvisible, none);
    // A receiver may have destroyed this renderer.
    if (IsStillAlive(selfID, this) && m_Animation != nullptr)
        m_Animation->CheckRendererVisibility();
}

// ---- Materials -----------------------------------------------------------------------------------

PPtr<Material> Renderer::GetMaterial(int index)
{
    if (index < 0 || index >= GetMaterialCount())
        return PPtr<Material>();
    return m_Materials[index];
}

Material* Renderer::GetAndAssignInstantiatedMaterial(int index)
{
    if (index < 0 || index >= GetMaterialCount())
        return nullptr;
    Material* shared = GetMaterial(index);
    Material* instance = Material::GetInstantiatedMaterial(shared, this, false);
    // A different material is put in the slot, so the next call starts from this renderer's copy
    // and not from the shared one.
    if (instance != shared)
        SetMaterial(instance, index);
    return instance;
}

// A short list read from data is mended only by CheckConsistency; until
// then an index past it answers what CheckConsistency would store there.
int Renderer::GetSubsetIndex(int materialIndex)
{
    // With the list {5, 6}, index 1 answers 6 and index 2 answers 2.
    if (materialIndex < 0 || size_t(materialIndex) >= m_SubsetIndices.size())
        return materialIndex;
    return int(m_SubsetIndices[materialIndex]);
}

void Renderer::SetMaterial(PPtr<Material> material, int index)
{
    if (index < 0 || index >= GetMaterialCount())
    {
        ErrorString(FormatString("Material index %d is out of range (the renderer has %d materials)", index,
                                 GetMaterialCount()));
        return;
    }
    m_Materials[index] = material;
}

void Renderer::SetMaterialCount(int count)
{
    // The sign is tested before the cast, as -1 would turn into a huge size.
    if (count < 0 || size_t(count) == m_Materials.size())
        return;
    m_Materials.resize(count);
    // Brings the subset indices to the new count. Going to 0 empties them, after which the game
    // object's own transform places the renderer, and raising the count again does not bring them
    // back.
    CheckConsistency();
}

// ---- Messages ------------------------------------------------------------------------------------

// While in the scene the node follows at once; otherwise the change waits
// for UpdateRenderer.
void Renderer::RefreshSceneNodeOrMarkDirty(void (*refresh)(SceneNode& node), bool& dirty)
{
    // Assigned, not accumulated: when the node follows at once, an older mark is cleared too.
    // Marking does not put the renderer on the dirty list.
    dirty = !(ShouldBeInScene() && IsInScene());
    if (!dirty)
        refresh(m_SceneNode);
}

void Renderer::TransformChanged(int changeMask)
{
    // The mask is not consulted, since a move, a rotation or a scale can each change the world
    // box.
    RefreshSceneNodeOrMarkDirty(&Kestrom::Scene::SetRendererAABBDirty, m_BoundsDirty);
}

void Renderer::LayersChanged()
{
    RefreshSceneNodeOrMarkDirty(&Kestrom::Scene::SetRendererLayerDirty, m_LayerDirty);
}

void Renderer::ShiftLightmapIndex(int lightmapCount)
{
    // With three lightmaps already present, a loaded renderer with index 1 moves to 4.
    if (IsLightmapped())
        SetLightmapIndexInt(GetLightmapIndexInt() + lightmapCount);
}

void Renderer::InitializeClass()
{
    REGISTER_MESSAGE(Renderer, kOnTransformChanged, TransformChanged, int, kMessageDataInt);
    REGISTER_MESSAGE_VOID(Renderer, kOnLayersChanged, LayersChanged);
    REGISTER_MESSAGE(Renderer, kShiftLightmapIndex, ShiftLightmapIndex, int, kMessageDataInt);
    InstallCameraPlayerLoopHooks();
    InstallCameraPlayerHooks();
}

void Renderer::CleanupClass()
{
    // Clears the hooks that the two install functions fill. A hook added to either of them needs
    // its line here, or the table would keep pointing into this class after clean-up.
    PlayerLoopSeams::Rendering& rendering = GetPlayerLoopSeams().rendering;
    rendering.updateAllRenderers = nullptr;
    rendering.updateSceneVisibility = nullptr;
    PlayerSeams::Rendering& player = GetPlayerSeams().rendering;
    player.flushCullers = nullptr;
    player.createSharedRendererTransform = nullptr;
    player.destroySharedRendererTransform = nullptr;
    player.updateAllRenderers = nullptr;
}

// ---- Shared transform and player-loop hooks ---------------------------------------------------

void CreateSharedRendererTransform()
{
    // A repeated call keeps the existing transform; replacing it would drop the only pointer kept
    // here to the old one.
    if (s_SharedRendererTransform != nullptr)
        return;
    Transform* transform = dynamic_pptr_cast<Transform>(Object::Produce(ClassID(Transform), 0, nullptr, CreateNormal));
    // The pointer stays null on failure, so a later call tries again.
    if (transform == nullptr)
        return;
    transform->Reset();
    transform->SetHideFlags(kEngineObjectHideFlags);
    s_SharedRendererTransform = transform;
}

void DestroySharedRendererTransform()
{
    Transform* transform = s_SharedRendererTransform;
    // Cleared before the destruction, so code that runs during it gets null from
    // GetSharedRendererTransform and not a dying object.
    s_SharedRendererTransform = nullptr;
    if (transform != nullptr)
        DestroySingleObject(transform);
}

Transform* GetSharedRendererTransform()
{
    return s_SharedRendererTransform;
}

void InstallCameraPlayerLoopHooks()
{
    PlayerLoopSeams::Rendering& rendering = GetPlayerLoopSeams().rendering;
    rendering.updateAllRenderers = &Renderer::UpdateAllRenderers;
    rendering.updateSceneVisibility = &UpdateSceneVisibility;
    // deleteQueuedSceneEntries stays empty: the culling scene keeps no
    // end-of-frame deletion list; a renderer leaves it at once.
}

void InstallCameraPlayerHooks()
{
    PlayerSeams::Rendering& rendering = GetPlayerSeams().rendering;
    rendering.flushCullers = &FlushAllCullers;
    rendering.createSharedRendererTransform = &CreateSharedRendererTransform;
    rendering.destroySharedRendererTransform = &DestroySharedRendererTransform;
    // The same function also sits in the player-loop table, so the dirty list can be drained from
    // either; a second drain finds only renderers that joined since the first.
    rendering.updateAllRenderers = &Renderer::UpdateAllRenderers;
}
