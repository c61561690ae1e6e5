/*
 * Keeps a timed history of an object's world positions and draws it as a ribbon. A transform
 * message sets m_Moved; UpdateRenderer then drops expired points, may add a new one, and decides
 * visibility and self-destruction. Render copies the points newest first, draws them and replaces
 * the world box with what was drawn. The points sit in a ring buffer, so dropping old ones moves
 * no data.
 */
#include "Runtime/Filters/Misc/TrailRenderer.h"

#include "Runtime/BaseClasses/DelayedCallManager.h"
#include "Runtime/BaseClasses/GameClock.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/BaseClasses/MessageHandler.h"
#include "Runtime/BaseClasses/ObjectSerialize.h"
#include "Runtime/Filters/Misc/LineRenderer.h"
#include "Runtime/GfxDevice/MeshSubsetDrawing.h"
#include "Runtime/Graphics/Transform.h"

#include <algorithm>

TrailRenderer::TrailRenderer(BaseAllocator* allocator, ObjectCreationMode mode)
    : Renderer(kRendererTrail, allocator, mode), m_Time(5.0f), m_MinVertexDistance(0.1f), m_Autodestruct(0),
      m_Moved(false)
{
    // The first four keys are opaque white and the last has alpha 0, so the ribbon fades out.
    for (int i = 0; i < Gradient::kKeyCount; ++i)
        m_Colors.keys[i] = ColorRGBA32(255, 255, 255, i < 4 ? 255 : 0);
    // Stays hidden until UpdateRenderer finds more than two points.
    SetVisible(false);
}

void TrailRenderer::InitializeClass()
{
    REGISTER_MESSAGE(TrailRenderer, kOnTransformChanged, Moved, int, kMessageDataInt);
}

void TrailRenderer::Reset()
{
    Super::Reset();
    m_Time = 5.0f;
    for (int i = 0; i < Gradient::kKeyCount; ++i)
        m_Colors.keys[i] = ColorRGBA32(255, 255, 255, i < 4 ? 255 : 0);
    m_MinVertexDistance = 0.1f;
    m_Points.clear();
    // Lets the next update record a starting point even if the object has not moved.
    m_Moved = true;
}

void TrailRenderer::SetAutodestruct(bool autodestruct)
{
    // State 2 survives a repeated true, so loading again does not forget that the trail has
    // already been seen.
    if (!autodestruct)
        m_Autodestruct = 0;
    else if (m_Autodestruct == 0)
        m_Autodestruct = 1;
}

template <class TransferFunction>
void TrailRenderer::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_Time, "m_Time", 0x800);
    transfer.Transfer(m_Parameters.startWidth, "m_StartWidth", 0x800);
    transfer.Transfer(m_Parameters.endWidth, "m_EndWidth", 0x800);
    transfer.Transfer(m_Colors, "m_Colors", 0x800);
    transfer.Transfer(m_MinVertexDistance, "m_MinVertexDistance");
    // Stored as a bool, so states 1 and 2 are saved alike.
    bool autodestruct = m_Autodestruct != 0;
    transfer.Transfer(autodestruct, "m_Autodestruct");
    if (transfer.IsReading())
        SetAutodestruct(autodestruct);
}

IMPLEMENT_OBJECT_SERIALIZE(TrailRenderer)

void TrailRenderer::UpdateRenderer()
{
    Super::UpdateRenderer();
    const float now = float(GetGameClockTime());

    size_t expired = 0;
    // Points are in time order, so the scan stops at the first one still alive. With m_Time 5, a
    // point from time 10 goes once now passes 15.
    while (expired < m_Points.size() && m_Points[expired].time + m_Time < now)
        ++expired;
    m_Points.DropOldest(expired);

    GameObject* gameObject = GetGameObject();
    Transform* transform = gameObject != nullptr ? gameObject->QueryComponent<Transform>() : nullptr;
    if (m_Moved && transform != nullptr)
    {
        const Vector3f position = transform->GetPosition();
        // Distance is measured from the last recorded point, not the last frame, so slow movement
        // adds up until it passes the minimum. Squares are compared to avoid a root: 0.1 becomes
        // 0.01.
        if (m_Points.empty() ||
            SqrMagnitude(m_Points.back().position - position) > m_MinVertexDistance * m_MinVertexDistance)
        {
            m_Points.PushBack(Point{position, now});
        }
        if (!m_Points.empty())
            m_WorldBounds.Encapsulate(m_Points.back().position);
    }
    TransformChanged(0);

    // The third point turns state 1 into 2. When expiry later brings the count back to two, the
    // game object is destroyed, but only while the world is playing. A trail that has not yet
    // grown is therefore left alone.
    if (m_Points.size() <= 2)
    {
        if (m_Autodestruct == 2 && IsWorldPlaying() && gameObject != nullptr)
            DestroyObjectDelayed(gameObject, kDestroyAtNextRun);
        SetVisible(false);
    }
    else
    {
        SetVisible(true);
        if (m_Autodestruct != 0)
            m_Autodestruct = 2;
    }
    JoinDirtyList();
    m_Moved = false;
}

// ---- Points ------------------------------------------------------------------------------------------

size_t TrailRenderer::PointRing::Slot(size_t index) const
{
    // One subtraction is enough to wrap, because m_Oldest and index are both below the slot count.
    // With 16 slots and the oldest at 14, index 3 gives 17, which becomes slot 1.
    const size_t slot = m_Oldest + index;
    return slot < m_Slots.size() ? slot : slot - m_Slots.size();
}

void TrailRenderer::PointRing::clear()
{
    // The slots stay allocated for the next points.
    m_Oldest = 0;
    m_Count = 0;
}

void TrailRenderer::PointRing::DropOldest(size_t count)
{
    if (count >= m_Count)
    {
        clear();
        return;
    }
    m_Oldest = Slot(count);
    m_Count -= count;
}

// A huge stored time keeps every point for the session; no frame can draw
// more than one draw of the frame's triangles, so the oldest go past that.
void TrailRenderer::PointRing::PushBack(const Point& point)
{
    // Grows only when full and below the bound; at the bound the next test drops the oldest
    // instead. Either way a slot is free before the write.
    if (m_Count == m_Slots.size() && m_Count < kMaxPoints)
        Grow();
    if (m_Count == m_Slots.size())
        DropOldest(1);
    m_Slots[Slot(m_Count)] = point;
    ++m_Count;
}

void TrailRenderer::PointRing::Grow()
{
    dynamic_array<Point> grown;
    // Sizes run 16, 32, 64 and so on, capped at kMaxPoints.
    grown.resize_uninitialized(std::min(kMaxPoints, std::max<size_t>(16, m_Slots.size() * 2)));
    // Copies through operator[], which unwraps the ring, so m_Oldest may change only after the
    // swap.
    for (size_t index = 0; index < m_Count; ++index)
        grown[index] = (*this)[index];
    m_Slots.swap(grown);
    m_Oldest = 0;
}

void TrailRenderer::GetLocalAABB(AABB& outBox)
{
    GameObject* gameObject = GetGameObject();
    Transform* transform = gameObject != nullptr ? gameObject->QueryComponent<Transform>() : nullptr;
    if (transform == nullptr)
    {
        outBox = m_WorldBounds;
        return;
    }
    Vector3f position;
    Quaternionf rotation;
    transform->GetPositionAndRotation(position, rotation);
    // The points are recorded in world space, so the local box is derived from the world one,
    // using position and rotation without scale.
    InverseTransformAABB(m_WorldBounds, position, rotation, outBox);
}

void TrailRenderer::Render(int subsetIndex, const ChannelAssigns& channels)
{
    const size_t count = m_Points.size();
    if (count < 2)
    {
        DrawNoMesh();
        return;
    }
    // A long trail the frame will refuse is not gathered either.
    if (!LineStripHasRoom(count))
        return;
    RibbonPoints points(count);
    // Reverses the ring: with 3 points, entry 0 is point 2, the newest.
    for (size_t i = 0; i < count; ++i)
        points.Data()[i] = m_Points[count - 1 - i].position;
    GameObject* gameObject = GetGameObject();
    Transform* transform = gameObject != nullptr ? gameObject->QueryComponent<Transform>() : nullptr;
    // The ribbon always starts at the object.
    if (transform != nullptr)
        points.Data()[0] = transform->GetPosition();

    MinMaxAABB drawn;
    // Points at a local variable, so it must be set back to null before returning.
    m_Parameters.outBounds = &drawn;
    m_Parameters.gradient = &m_Colors;
    m_Parameters.worldToCamera = GetCurrentWorldToCamera();
    DrawLineStrip(m_Parameters, points.Data(), int(count), channels);
    m_Parameters.outBounds = nullptr;
    // An empty result has its minimum above its maximum; the previous box is then kept.
    if (drawn.m_Min.x <= drawn.m_Max.x)
    {
        const float width = FloatMax(m_Parameters.startWidth, m_Parameters.endWidth);
        AABB box(drawn);
        // Pads every axis by the larger of the two widths.
        box.m_Extent += Vector3f(width, width, width);
        m_WorldBounds = box;
    }
}
