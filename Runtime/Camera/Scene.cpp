#include "Runtime/Camera/Scene.h"

#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/BaseClasses/ObjectSerialize.h"
#include "Runtime/Camera/Culler.h"
#include "Runtime/Camera/PVSData.h"
#include "Runtime/Camera/Renderer.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Math/AABB.h"
#include "Runtime/Serialize/BinaryReadTransfer.h"
#include "Runtime/Serialize/LoadAllowance.h"

#include <algorithm>
#include <type_traits>

// Sections: walks - life cycle and stored form - renderers - binding -
// culling - visibility update.

namespace Kestrom
{

namespace
{

// ---- Walks ------------------------------------------------------------------------

// Visits the entries that pass test. visit may run scripts that unlink any
// entry, the visited one included: a marker entry (no owner) right after the
// visited one holds the walk's place. Other walks skip markers. Where
// mayRunScripts says a visit runs none, the marker is spared. Returns the
// links walked, the work a cull is charged.
template <class T, class Test, class Visit, class MayRunScripts>
size_t WalkList(List<T>& list, Test test, Visit visit, MayRunScripts mayRunScripts)
{
    ListNode<T> marker(nullptr);
    ListNode<T>* end = list.end().GetNode();
    ListNode<T>* link = list.begin().GetNode();
    size_t walked = 0;
    while (link != end)
    {
        ++walked;
        T* entry = link->GetData();
        if (entry == nullptr || !test(*entry))
        {
            link = link->GetNext();
            continue;
        }
        if (!mayRunScripts(*entry))
        {
            link = link->GetNext();
            visit(*entry);
            continue;
        }
        list.insert(typename List<T>::iterator(link->GetNext()), marker);
        visit(*entry);
        // The whole list was emptied meanwhile.
        if (!marker.IsInList())
            return walked;
        link = marker.GetNext();
        marker.RemoveFromList();
    }
    return walked;
}

template <class T, class Test, class Visit>
size_t WalkList(List<T>& list, Test test, Visit visit)
{
    return WalkList(list, test, visit, [](T&) { return true; });
}

// Culls share the device's frame budget: a walk that finds nothing still
// walks, and enough cameras make any scene's walk cost without bound.
GraphicsDrawBudget* FrameBudget()
{
    return g_GfxDevice != nullptr ? &g_GfxDevice->GetDrawBudget() : nullptr;
}

// The cull callback (the culler's) runs scripts only for a node that has no
// record yet: that is when it sends "OnBecameVisible".
bool MayBecomeVisible(SceneNode& node)
{
    return node.visibleNode == nullptr;
}

bool IsLayerInMask(int layer, UInt32 layerMask)
{
    return layer >= 0 && layer < 32 && (layerMask & (1u << layer)) != 0;
}

// The box against the planes, with the far plane at the layer's distance.
bool PassesPlanes(const AABB& box, int layer, Plane planes[6], const float farDistances[32])
{
    planes[5].m_Distance = farDistances[layer];
    return IntersectAABBFrustum(box, planes);
}

// The record goes back to the pool without "OnBecameInvisible".
void ReleaseRemovedRecord(SceneNode& node)
{
    if (node.visibleNode == nullptr)
        return;
    node.visibleNode->flags |= kVisibleNodeRemoved;
    Culler::ReleaseVisibleNode(node);
}

} // namespace

Scene* GetScenePtr()
{
    return dynamic_pptr_cast<Scene>(GetManagerPtrFromContext(ManagerContext::kScene));
}

// ---- Life cycle and stored form ----------------------------------------------------------

Scene::Scene(BaseAllocator* allocator, ObjectCreationMode mode) : LevelGameManager(allocator, mode), m_NeedsBinding(false)
{
}

Scene::~Scene()
{
    for (List<SceneNode>* nodes : {&m_StaticNodes, &m_DynamicNodes})
    {
        for (ListNode<SceneNode>& link : *nodes)
        {
            if (link.GetData() == nullptr)
                continue;
            ReleaseRemovedRecord(*link);
            link->pvsIndex = -1;
        }
        nodes->clear();
    }
    m_Animations.clear();
}

template <class TransferFunction>
void Scene::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    TRANSFER(m_PVSData);
    transfer.Align();
    TRANSFER(m_PVSObjectsArray);
    // Read from a stored file: a file of many scenes cannot multiply the
    // matrices their few bytes each decode to.
    if constexpr (std::is_same<TransferFunction, BinaryReadTransfer>::value)
        m_Load = transfer.ShareLoadAllowance();
}

IMPLEMENT_OBJECT_SERIALIZE(Scene)

void Scene::AwakeFromLoad(AwakeFromLoadMode mode)
{
    Super::AwakeFromLoad(mode);
    // Later decodes are a script's, not the stored file's.
    const std::shared_ptr<LoadAllowance> load = std::move(m_Load);
    m_PVS.reset();
    for (ListNode<SceneNode>& link : m_StaticNodes)
    {
        if (link.GetData() != nullptr)
            link->pvsIndex = -1;
    }
    m_DynamicNodes.append(m_StaticNodes);
    m_StaticNodeArray.clear();
    m_NeedsBinding = false;
    if (m_PVSData.empty())
        return;
    m_PVS = DecodePVSData(m_PVSData.data(), m_PVSData.size(), load.get());
    m_NeedsBinding = true;
}

void Scene::SetPVSData(const std::vector<UInt8>& data, const std::vector<PPtr<Renderer>>& objects)
{
    m_PVSData = data;
    m_PVSObjectsArray = objects;
    AwakeFromLoad(kAwakeFromCreate);
}

// ---- Renderers ------------------------------------------------------------------------------

void Scene::AddRenderer(BaseRenderer& renderer)
{
    SceneNode& node = renderer.GetSceneNode();
    renderer.GetWorldAABB(node.worldAABB);
    node.layer = renderer.GetLayer();
    node.pvsIndex = -1;
    m_DynamicNodes.push_back(node.link);
}

void Scene::RemoveRenderer(SceneNode& node)
{
    ReleaseRemovedRecord(node);
    node.link.RemoveFromList();
    int index = node.pvsIndex;
    if (index >= 0 && size_t(index) < m_StaticNodeArray.size() && m_StaticNodeArray[index] == &node)
        m_StaticNodeArray[index] = nullptr;
    node.pvsIndex = -1;
}

void Scene::RemoveRendererFromScene(SceneNode& node)
{
    Scene* scene = GetScenePtr();
    if (scene != nullptr)
    {
        scene->RemoveRenderer(node);
        return;
    }
    ReleaseRemovedRecord(node);
    node.link.RemoveFromList();
    node.pvsIndex = -1;
}

void Scene::SetRendererAABBDirty(SceneNode& node)
{
    node.renderer->GetWorldAABB(node.worldAABB);
    if (node.visibleNode != nullptr)
        node.visibleNode->flags |= kVisibleNodeTransformDirty | kVisibleNodeBoundsDirty;
}

void Scene::SetRendererLayerDirty(SceneNode& node)
{
    node.layer = node.renderer->GetLayer();
}

void Scene::AddAnimation(AnimationCullingEntry& entry)
{
    entry.seenThisFrame = false;
    m_Animations.push_back(entry.link);
}

// ---- Binding ----------------------------------------------------------------------------------

// Only renderers already loaded and in the scene are bound; nothing loads
// here. A renderer named twice keeps its first entry: two entries for one
// node would leave the second dangling once the renderer leaves.
void Scene::BindStaticRenderers()
{
    m_NeedsBinding = false;
    m_StaticNodeArray.assign(m_PVSObjectsArray.size(), nullptr);
    for (size_t index = 0; index < m_PVSObjectsArray.size(); ++index)
    {
        Renderer* renderer = dynamic_pptr_cast<Renderer>(Object::IDToPointer(m_PVSObjectsArray[index].GetInstanceID()));
        if (renderer == nullptr || !renderer->IsInScene())
            continue;
        SceneNode& node = renderer->GetSceneNode();
        if (node.pvsIndex != -1)
            continue;
        m_StaticNodes.push_back(node.link);
        node.pvsIndex = int(index);
        m_StaticNodeArray[index] = &node;
    }
}

// ---- Culling ------------------------------------------------------------------------------------

void Scene::CullScene(const Vector3f& cameraPosition, CullCallback* callback, void* userData, Plane planes[6],
                      UInt32 layerMask, const float farDistances[32], bool usePVS, SInt16 frame)
{
    if (FrameBudget() != nullptr && !FrameBudget()->AdmitCull())
        return;
    if (m_NeedsBinding)
        BindStaticRenderers();
    float farDistance = planes[5].m_Distance;
    if (m_PVS != nullptr)
        m_PVS->TakeSteps();
    int cell = usePVS && m_PVS != nullptr ? m_PVS->CellOfPoint(cameraPosition) : -1;
    size_t walked = CullAnimations(cell, planes, layerMask, farDistances);
    walked += CullStaticNodes(cell, callback, userData, planes, layerMask, farDistances, frame);
    walked += CullDynamicNodes(cell, callback, userData, planes, layerMask, farDistances, frame);
    // The data's trees are walked too: the cell of the camera, the boxes of
    // the dynamic renderers and animations.
    if (m_PVS != nullptr)
        walked += m_PVS->TakeSteps();
    planes[5].m_Distance = farDistance;
    if (FrameBudget() != nullptr)
        FrameBudget()->ChargeCull(int64_t(walked));
}

size_t Scene::CullAnimations(int cell, Plane planes[6], UInt32 layerMask, const float farDistances[32])
{
    const PVSData* pvs = cell != -1 ? m_PVS.get() : nullptr;
    auto unseenOnMask = [layerMask](AnimationCullingEntry& entry) {
        return !entry.seenThisFrame && IsLayerInMask(entry.animation->GetCullingLayer(), layerMask);
    };
    auto test = [&](AnimationCullingEntry& entry) {
        AABB bounds;
        entry.animation->GetCullingBounds(bounds);
        int layer = entry.animation->GetCullingLayer();
        return PassesPlanes(bounds, layer, planes, farDistances) &&
               (pvs == nullptr || pvs->IsBoxVisibleFromCell(cell, bounds));
    };
    return WalkList(m_Animations, [&](AnimationCullingEntry& entry) { return unseenOnMask(entry) && test(entry); },
                    [](AnimationCullingEntry& entry) {
                        entry.seenThisFrame = true;
                        entry.animation->SetVisible(true);
                    });
}

size_t Scene::CullStaticNodes(int cell, CullCallback* callback, void* userData, Plane planes[6], UInt32 layerMask,
                            const float farDistances[32], SInt16 frame)
{
    auto passes = [&](SceneNode& node) {
        return IsLayerInMask(node.layer, layerMask) && PassesPlanes(node.worldAABB, node.layer, planes, farDistances);
    };
    if (cell == -1)
        return WalkList(m_StaticNodes, passes, [&](SceneNode& node) { callback(userData, node, planes, frame); },
                        MayBecomeVisible);
    m_PVS->VisibleObjectsFromCell(cell, m_VisibleObjectIDs);
    // Entries are read afresh each time: a callback may take renderers out.
    for (size_t i = 0; i < m_VisibleObjectIDs.size(); ++i)
    {
        uint32_t objectID = m_VisibleObjectIDs[i];
        SceneNode* node = objectID < m_StaticNodeArray.size() ? m_StaticNodeArray[objectID] : nullptr;
        if (node != nullptr && passes(*node))
            callback(userData, *node, planes, frame);
    }
    // Finding the cell's objects reads every object of the data.
    return std::max(m_VisibleObjectIDs.size(), m_PVS->GetObjectIDs().size());
}

size_t Scene::CullDynamicNodes(int cell, CullCallback* callback, void* userData, Plane planes[6], UInt32 layerMask,
                             const float farDistances[32], SInt16 frame)
{
    const PVSData* pvs = cell != -1 ? m_PVS.get() : nullptr;
    auto passes = [&](SceneNode& node) {
        return IsLayerInMask(node.layer, layerMask) && PassesPlanes(node.worldAABB, node.layer, planes, farDistances) &&
               (pvs == nullptr || pvs->IsBoxVisibleFromCell(cell, node.worldAABB));
    };
    return WalkList(m_DynamicNodes, passes, [&](SceneNode& node) { callback(userData, node, planes, frame); },
                    MayBecomeVisible);
}

// ---- Visibility update ------------------------------------------------------------------------------

void Scene::ReleaseNodes(List<SceneNode>& nodes, bool allRecords, SInt16 frame)
{
    WalkList(
        nodes,
        [&](SceneNode& node) {
            return node.visibleNode != nullptr && (allRecords || node.visibleNode->frameStamp != frame);
        },
        [](SceneNode& node) { Culler::ReleaseVisibleNode(node); });
}

void Scene::UpdateVisibility(SInt16 frame)
{
    ReleaseNodes(m_StaticNodes, false, frame);
    ReleaseNodes(m_DynamicNodes, false, frame);
    WalkList(
        m_Animations, [](AnimationCullingEntry&) { return true; },
        [](AnimationCullingEntry& entry) {
            if (!entry.seenThisFrame)
                entry.animation->SetVisible(false);
            entry.seenThisFrame = false;
        });
}

void Scene::ReleaseAllVisibleNodes()
{
    ReleaseNodes(m_StaticNodes, true, 0);
    ReleaseNodes(m_DynamicNodes, true, 0);
}

} // namespace Kestrom
