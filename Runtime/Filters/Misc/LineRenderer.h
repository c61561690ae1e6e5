#pragma once
// LineRenderer draws a polyline as one camera-facing ribbon whose width and
// colour run from its first to its last point, rebuilt at every draw into
// the streaming buffer. Built complete but off the class list: only code
// makes it.

#include "Runtime/Camera/Renderer.h"
#include "Runtime/Filters/Misc/LineBuilder.h"

#include <vector>

constexpr int ClassID_LineRenderer = 120;

// The world positions a ribbon is built from: on the stack below 2000 bytes,
// else on the heap for the draw.
class RibbonPoints
{
public:
    explicit RibbonPoints(size_t count);
    Vector3f* Data() { return m_Points; }

private:
    enum
    {
        kStackPoints = 166
    };
    Vector3f m_Stack[kStackPoints];
    std::vector<Vector3f> m_Heap;
    Vector3f* m_Points;
};

// Gets a chunk of 2 x count ribbon vertices, builds the strip with
// parameters (whose vertex output it sets) and draws it with the view matrix
// at identity. Nothing is drawn when the chunk is refused.
void DrawLineStrip(LineParameters& parameters, const Vector3f* points, int count, const ChannelAssigns& channels);
// Whether the frame's draw budget has room for a strip of count points,
// asked before its points are gathered; a refusal is counted as the strip's.
bool LineStripHasRoom(size_t count);
// The current camera's world-to-camera matrix; identity without a camera.
Matrix4x4f GetCurrentWorldToCamera();

class LineRenderer : public Renderer
{
    DECLARE_OBJECT_CLASS(LineRenderer, Renderer)
    DECLARE_OBJECT_SERIALIZE()

public:
    LineRenderer(BaseAllocator* allocator, ObjectCreationMode mode);

    void AwakeFromLoad(AwakeFromLoadMode mode) override;
    void Reset() override;

    void UpdateRenderer() override;
    void GetWorldAABB(AABB& outBox) override;
    void GetLocalAABB(AABB& outBox) override;
    void Render(int subsetIndex, const ChannelAssigns& channels) override;

    const std::vector<Vector3f>& GetPositions() const { return m_Positions; }
    void SetPositions(const std::vector<Vector3f>& positions) { m_Positions = positions; }
    LineParameters& GetParameters() { return m_Parameters; }
    bool GetUseWorldSpace() const { return m_UseWorldSpace; }
    void SetUseWorldSpace(bool world) { m_UseWorldSpace = world; }

protected:
    ~LineRenderer() override {}

private:
    MinMaxAABB PositionBounds() const;

    std::vector<Vector3f> m_Positions;
    LineParameters m_Parameters;
    bool m_UseWorldSpace;
    bool m_BoundsPending;
};
