/*
 * Runs culling passes and manages the lifetime of visible records. Cull hands frustum planes to
 * the scene, which calls OnNodeVisible for each node that passes; that creates or refreshes the
 * node's record, appends it to the camera's list and notes who wants a message once the walk ends.
 * A culling depth shared by all cullers decides whether a released record returns to the pool at
 * once or is parked until the depth is 0, so every raise needs its matching lowering. Messages can
 * destroy renderers or the camera in mid-pass, so state is read again after them.
 */
#include "Runtime/Camera/Culler.h"

#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/BaseClasses/MessageData.h"
#include "Runtime/Camera/Renderer.h"
#include "Runtime/Camera/Scene.h"
#include "Runtime/Misc/PlayerLoopSeams.h"
#include "Runtime/Utilities/LogAssert.h"
#include "Runtime/Utilities/MemoryPool.h"

#include <cmath>
#include <new>
#include <set>

// Sections: globals - planes - Culler - visible records - flushing.

namespace
{

// ---- Globals ----------------------------------------------------------------------

const char* const kFlushWhileRenderingError =
    "Flushing Culler but we havent completed rendering. Are you setting material.shader inside of a Render call?";

int s_CullingDepth = 0;
// Parked records still count here until they go back to the pool.
size_t s_LiveVisibleNodes = 0;

std::set<Culler*>& AllCullers()
{
    static std::set<Culler*> s_Cullers;
    return s_Cullers;
}

MemoryPool& VisibleNodePool()
{
    static MemoryPool s_Pool(true, "SceneSlot", sizeof(VisibleNode), 65536);
    return s_Pool;
}

// Records released while the culling depth was above 0.
std::vector<VisibleNode*>& ParkedVisibleNodes()
{
    static std::vector<VisibleNode*> s_Parked;
    return s_Parked;
}

void ReturnVisibleNode(VisibleNode* record)
{
    if (s_CullingDepth > 0)
    {
        // Visible lists may still point at this record; its memory stays valid and the null node
        // marks it as detached.
        record->sceneNode = nullptr;
        ParkedVisibleNodes().push_back(record);
        return;
    }
    VisibleNodePool().Deallocate(record);
    --s_LiveVisibleNodes;
}

void ReturnParkedVisibleNodes()
{
    for (VisibleNode* record : ParkedVisibleNodes())
    {
        VisibleNodePool().Deallocate(record);
        --s_LiveVisibleNodes;
    }
    ParkedVisibleNodes().clear();
}

Renderer& RendererOf(SceneNode& node)
{
    // Everything that enters the scene is a Renderer component.
    return static_cast<Renderer&>(*node.renderer);
}

// ---- Planes -------------------------------------------------------------------------

Plane PlaneFromRows(const Matrix4x4f& m, int row, float sign)
{
    // A point is inside when -w <= x <= w, that is when row 3 plus or minus the axis row gives a
    // value of at least 0. With an identity matrix, row 0 and sign 1 this gives normal (1, 0, 0)
    // and distance 1, so x >= -1.
    Vector3f normal(m.Get(3, 0) + sign * m.Get(row, 0), m.Get(3, 1) + sign * m.Get(row, 1),
                    m.Get(3, 2) + sign * m.Get(row, 2));
    float distance = m.Get(3, 3) + sign * m.Get(row, 3);
    // Unit normals make the distance a world-space length, which Cull relies on when it adds layer
    // offsets to it.
    float inverseLength = 1.0f / std::sqrt(Dot(normal, normal));
    return Plane(normal * inverseLength, distance * inverseLength);
}

} // namespace

void ExtractProjectionPlanes(const Matrix4x4f& worldToClip, Plane outPlanes[6])
{
    for (int axis = 0; axis < 3; ++axis)
    {
        outPlanes[axis * 2] = PlaneFromRows(worldToClip, axis, 1.0f);
        outPlanes[axis * 2 + 1] = PlaneFromRows(worldToClip, axis, -1.0f);
    }
}

void IncrementCullingDepth(bool raise)
{
    s_CullingDepth += raise ? 1 : -1;
    if (s_CullingDepth == 0 && !ParkedVisibleNodes().empty())
        ReturnParkedVisibleNodes();
}

int GetCullingDepth()
{
    return s_CullingDepth;
}

SInt16 GetCullingFrameStamp()
{
    PlayerLoopSeams::Time& time = GetPlayerLoopSeams().time;
    Object* timeManager = GetManagerPtrFromContext(ManagerContext::kTimeManager);
    if (timeManager == nullptr || time.getRenderFrameCount == nullptr)
        return 0;
    // The stamp wraps and can be negative: frame 65535 becomes -1 and frame 65536 becomes 0.
    return SInt16(time.getRenderFrameCount(*timeManager) & 0xFFFF);
}

size_t GetLiveVisibleNodeCount()
{
    return s_LiveVisibleNodes;
}

// ---- Culler ---------------------------------------------------------------------------

Culler::Culler()
{
    AllCullers().insert(this);
}

Culler::~Culler()
{
    Flush();
    AllCullers().erase(this);
}

void Culler::Cull(const Vector3f& cameraPosition, const Matrix4x4f& worldToClip, UInt32 cullingMask,
                  const float layerOffsets[kLayerCount], VisibleNodes& output, bool usePVS, SInt16 frame)
{
    // Raised for the whole pass, so that records released by message handlers are parked while the
    // output list may hold them.
    IncrementCullingDepth(true);
    // A handler called by this pass can lead back here; going on would replace the output and
    // notification lists the outer pass is using.
    if (m_Culling)
    {
        ErrorString("Recursive culling with the same camera is not possible");
        IncrementCullingDepth(false);
        return;
    }
    m_Culling = true;
    // The pointer is kept after the pass so that a later flush can empty the list; the list must
    // therefore outlive this culler unless Abandon is called.
    m_Output = &output;
    m_WillRender.clear();

    Kestrom::Scene* scene = Kestrom::GetScenePtr();
    if (cullingMask != 0 && scene != nullptr)
    {
        Plane planes[6];
        ExtractProjectionPlanes(worldToClip, planes);
        float farDistances[kLayerCount];
        // With the camera at the origin, a far clip of 1000 and a layer distance of 200, the
        // offset is -800 and the layer's far distance 1000 - 800 = 200.
        for (int layer = 0; layer < kLayerCount; ++layer)
            farDistances[layer] = planes[5].m_Distance + layerOffsets[layer];
        scene->CullScene(cameraPosition, &Culler::OnNodeVisible, this, planes, cullingMask, farDistances, usePVS,
                         frame);
    }

    // A handler may take renderers further down the list out of the scene.
    MessageData none;
    for (int instanceID : m_WillRender)
    {
        // Its camera went: nothing of this cull will render.
        if (m_Abandoned)
            break;
        // Looked up afresh because an earlier handler may have destroyed this renderer or released
        // its record.
        Renderer* renderer = dynamic_instanceID_cast<Renderer>(instanceID);
        if (renderer != nullptr && renderer->GetSceneNode().visibleNode != nullptr)
            renderer->SendMessageAny(kOnWillRenderObject, none);
    }

    m_WillRender.clear();
    m_Culling = false;
    IncrementCullingDepth(false);
    // Must stay the last step, since no member may be touched afterwards.
    if (m_Abandoned)
        delete this;
}

// Call it only while Cull is running, as only the end of Cull deletes the culler. The owner must
// give up its pointer without deleting.
void Culler::Abandon()
{
    m_Output = nullptr;
    m_Abandoned = true;
}

void Culler::OnNodeVisible(void* userData, SceneNode& node, const Plane* planes, SInt16 frame)
{
    Culler& culler = *static_cast<Culler*>(userData);
    // A script this cull called destroyed its camera: the pass is over, and
    // no renderer the walk reaches after it hears of it.
    if (culler.m_Abandoned)
        return;
    // Read before the update, which fills in the record; only a newly created record sends the
    // message that can destroy the renderer.
    const bool becomesVisible = node.visibleNode == nullptr;
    Renderer& renderer = RendererOf(node);
    const int rendererID = renderer.GetInstanceID();
    UpdateVisibleNode(node, frame);
    // "OnBecameVisible" may have destroyed the renderer, and the node with it.
    if (becomesVisible && !IsStillAlive(rendererID, &renderer))
        return;
    // It may also have taken the renderer out of the scene again.
    VisibleNode* record = node.visibleNode;
    if (record == nullptr)
        return;
    if (record->willRender)
        culler.m_WillRender.push_back(RendererOf(node).GetInstanceID());
    // Null when a handler destroyed the camera during the update above.
    if (culler.m_Output != nullptr)
        culler.m_Output->push_back(record);
}

void Culler::EmptyOutput()
{
    if (m_Output != nullptr)
        m_Output->clear();
}

void Culler::Flush()
{
    if (s_CullingDepth > 0 && m_Output != nullptr && !m_Output->empty())
        ErrorString(kFlushWhileRenderingError);
    // Drops only the pointers; the records stay attached to their nodes.
    EmptyOutput();
}

// ---- Visible records ----------------------------------------------------------------

void Culler::UpdateVisibleNode(SceneNode& node, SInt16 frame)
{
    VisibleNode* record = node.visibleNode;
    if (record != nullptr)
    {
        record->frameStamp = frame;
        // Picks out only the stale bits: flags of 6 give 4 here, and clearing that below leaves
        // the removed bit, 2, in place.
        int stale = record->flags & (kVisibleNodeTransformDirty | kVisibleNodeBoundsDirty);
        if (stale != 0)
        {
            node.renderer->UpdateTransformInfo(*record, stale);
            record->flags &= ~stale;
        }
        return;
    }
    record = new (VisibleNodePool().AllocateBlock()) VisibleNode();
    ++s_LiveVisibleNodes;
    record->invScale = 1.0f;
    record->frameStamp = frame;
    record->sceneNode = &node;
    record->flags = 0;
    record->willRender = 0;
    record->transformType = 0;
    // Attached before the message goes out, so a handler that removes the renderer finds the
    // record and can release it.
    node.visibleNode = record;
    node.renderer->UpdateTransformInfo(*record, kVisibleNodeTransformDirty | kVisibleNodeBoundsDirty);
    // Comes last because the handler may destroy the node.
    node.renderer->RendererBecameVisible();
}

void Culler::ReleaseVisibleNode(SceneNode& node)
{
    VisibleNode* record = node.visibleNode;
    if (record == nullptr)
        return;
    // Detached first, so a nested release of the same node finds nothing and neither returns the
    // record twice nor repeats the message.
    node.visibleNode = nullptr;
    // Read before the record is returned, as its memory may then belong to the pool.
    bool removed = (record->flags & kVisibleNodeRemoved) != 0;
    ReturnVisibleNode(record);
    if (!removed)
        node.renderer->RendererBecameInvisible();
}

// ---- Flushing ---------------------------------------------------------------------------

void FlushAllCullers()
{
    if (s_CullingDepth > 0)
        ErrorString(kFlushWhileRenderingError);
    // The lists are emptied before the scene releases the records, so none is left pointing at
    // returned memory.
    for (Culler* culler : AllCullers())
        culler->EmptyOutput();
    Kestrom::Scene* scene = Kestrom::GetScenePtr();
    if (scene != nullptr)
        scene->ReleaseAllVisibleNodes();
}
