#pragma once
// The culling scene: the per-level manager that knows every renderer of the
// level and answers, per camera, which lie inside a frustum, on given layers,
// within per-layer distances and, when the level carries precomputed
// visibility data, can be seen from the camera's cell. Renderers named by
// that data (bound at the first cull after loading) sit in the static list,
// all others in the dynamic list. Each frame the scene also releases the
// visible records that no camera refreshed, and culls the animations that
// are culled by their bounds.
//
// Visibility messages run script code in the middle of the scene's walks;
// the walks hold their place with a marker node, so a handler may take any
// renderer out of the scene. Main thread only.

#include "Runtime/BaseClasses/GameManager.h"
#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/Camera/CullingAnimation.h"
#include "Runtime/Camera/SceneNode.h"
#include "Runtime/Math/Plane.h"
#include "Runtime/Serialize/SerializeTypes.h"

#include <memory>
#include <vector>

class BaseRenderer;
class PVSData;
class LoadAllowance;
class Renderer;

namespace Kestrom
{

class Scene : public LevelGameManager
{
    DECLARE_OBJECT_CLASS(Scene, LevelGameManager)
    DECLARE_OBJECT_SERIALIZE()

public:
    // Called for every node that passes the tests of a cull. It may run
    // scripts (which may take renderers out) only for a node without a
    // visible record: the walk holds its place around those calls alone.
    typedef void CullCallback(void* userData, SceneNode& node, const Plane* planes, SInt16 frame);

    Scene(BaseAllocator* allocator, ObjectCreationMode mode);

    // Every renderer back to the dynamic list; the PVS data is decoded anew.
    void AwakeFromLoad(AwakeFromLoadMode mode) override;

    // ---- Renderers ----------------------------------------------------------------------------

    // Fills the renderer's node from the renderer and appends it to the dynamic list.
    void AddRenderer(BaseRenderer& renderer);
    // Releases the node's record without a message and unlinks it.
    void RemoveRenderer(SceneNode& node);
    // RemoveRenderer through the current scene; without one only the record
    // and the link go. BaseRenderer::RemoveFromScene sends the message.
    static void RemoveRendererFromScene(SceneNode& node);
    // Refresh the node from its renderer; a moved renderer's record goes stale.
    static void SetRendererAABBDirty(SceneNode& node);
    static void SetRendererLayerDirty(SceneNode& node);

    // ---- Culling --------------------------------------------------------------------------------

    // The far plane (planes[5]) takes each layer's distance in turn and is
    // restored at the end. Each cull is charged to the device's frame budget
    // by the entries it walks; once the frame's allowance is spent a cull
    // finds nothing (GraphicsDrawBudget.h).
    void CullScene(const Vector3f& cameraPosition, CullCallback* callback, void* userData, Plane planes[6],
                   UInt32 layerMask, const float farDistances[32], bool usePVS, SInt16 frame);
    // The player loop's step, with the frame just rendered: records not
    // stamped with it are released ("OnBecameInvisible").
    void UpdateVisibility(SInt16 frame);
    // Every record released, with "OnBecameInvisible" (FlushAllCullers).
    void ReleaseAllVisibleNodes();

    // An animation culled by its bounds; it unlinks the entry itself.
    void AddAnimation(AnimationCullingEntry& entry);

    // ---- Inspection -----------------------------------------------------------------------------

    const PVSData* GetPVSData() const { return m_PVS.get(); }
    bool IsStatic(const SceneNode& node) const { return node.pvsIndex != -1; }
    size_t GetStaticNodeCount() { return m_StaticNodes.size(); }
    size_t GetDynamicNodeCount() { return m_DynamicNodes.size(); }
    void SetPVSData(const std::vector<UInt8>& data, const std::vector<PPtr<Renderer>>& objects);

protected:
    // Leaves every node outside the scene, records released without a message.
    ~Scene() override;

private:
    void BindStaticRenderers();
    // Each returns the entries it walked.
    size_t CullStaticNodes(int cell, CullCallback* callback, void* userData, Plane planes[6], UInt32 layerMask,
                         const float farDistances[32], SInt16 frame);
    size_t CullDynamicNodes(int cell, CullCallback* callback, void* userData, Plane planes[6], UInt32 layerMask,
                          const float farDistances[32], SInt16 frame);
    size_t CullAnimations(int cell, Plane planes[6], UInt32 layerMask, const float farDistances[32]);
    void ReleaseNodes(List<SceneNode>& nodes, bool allRecords, SInt16 frame);

    std::vector<SceneNode*> m_StaticNodeArray; // by PVS index; null where none
    std::vector<PPtr<Renderer>> m_PVSObjectsArray;
    List<SceneNode> m_DynamicNodes;
    List<SceneNode> m_StaticNodes;
    List<AnimationCullingEntry> m_Animations;
    std::vector<UInt8> m_PVSData;
    std::unique_ptr<PVSData> m_PVS;
    // The allowance of the file the data was read from, until it is decoded:
    // the matrix it decodes to is made from a stored size alone.
    std::shared_ptr<LoadAllowance> m_Load;
    bool m_NeedsBinding;
    // The visible object IDs of the camera's cell; kept to spare an allocation per cull.
    std::vector<uint32_t> m_VisibleObjectIDs;
};

// The loaded level's scene (manager index 17), or null.
Scene* GetScenePtr();

} // namespace Kestrom
