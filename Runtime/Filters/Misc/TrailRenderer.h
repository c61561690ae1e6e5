#pragma once
// TrailRenderer leaves a fading ribbon behind a moving object: it records
// the object's world position whenever the object has moved far enough,
// forgets positions older than "m_Time" seconds and draws them, newest first
// and starting at the object, with the five-key gradient. It can destroy its
// game object once the trail has run out.

#include "Runtime/Camera/Renderer.h"
#include "Runtime/Filters/Misc/LineBuilder.h"
#include "Runtime/GfxDevice/GraphicsDrawBudget.h"
#include "Runtime/Serialize/dynamic_array.h"

class TrailRenderer : public Renderer
{
    DECLARE_OBJECT_CLASS(TrailRenderer, Renderer)
    DECLARE_OBJECT_SERIALIZE()

public:
    TrailRenderer(BaseAllocator* allocator, ObjectCreationMode mode);
    // The transform-changed handler that marks the object moved.
    static void InitializeClass();

    void Reset() override;
    void UpdateRenderer() override;
    void GetWorldAABB(AABB& outBox) override { outBox = m_WorldBounds; }
    void GetLocalAABB(AABB& outBox) override;
    void Render(int subsetIndex, const ChannelAssigns& channels) override;

    void Moved(int changeMask) { m_Moved = true; }

    // The most points kept: a strip of them is two triangles a segment, and
    // one with more could never pass the frame's draw budget.
    static constexpr size_t kMaxPoints = size_t(GraphicsDrawBudget::kDefaultTriangles / 2 + 1);

    struct Point
    {
        Vector3f position;
        float time;
    };
    // The points, oldest first, in a ring that grows to at most kMaxPoints:
    // the oldest leave (expired, or past the bound) without the rest moving,
    // so a long trail costs a frame what a short one does.
    class PointRing
    {
    public:
        size_t size() const { return m_Count; }
        bool empty() const { return m_Count == 0; }
        const Point& operator[](size_t index) const { return m_Slots[Slot(index)]; }
        const Point& back() const { return (*this)[m_Count - 1]; }
        void clear();
        void DropOldest(size_t count);
        // At kMaxPoints the oldest leaves to make room.
        void PushBack(const Point& point);

    private:
        size_t Slot(size_t index) const;
        // Grows the slots to twice, at most kMaxPoints, oldest at slot 0.
        void Grow();

        dynamic_array<Point> m_Slots;
        size_t m_Oldest = 0;
        size_t m_Count = 0;
    };
    const PointRing& GetPoints() const { return m_Points; }
    void SetTime(float seconds) { m_Time = seconds; }
    void SetWidths(float start, float end)
    {
        m_Parameters.startWidth = start;
        m_Parameters.endWidth = end;
    }
    Gradient& GetColors() { return m_Colors; }
    void SetMinVertexDistance(float distance) { m_MinVertexDistance = distance; }
    int GetAutodestructState() const { return m_Autodestruct; }
    // What loading "m_Autodestruct" does: off, or armed unless already armed.
    void SetAutodestruct(bool autodestruct);

protected:
    ~TrailRenderer() override {}

private:

    float m_Time;
    Gradient m_Colors;
    float m_MinVertexDistance;
    LineParameters m_Parameters;
    PointRing m_Points;
    AABB m_WorldBounds;
    int m_Autodestruct; // 0 off, 1 armed, 2 armed and more than 2 points seen
    bool m_Moved;
};
