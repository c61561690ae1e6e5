// Ribbons: the strip builder's widths, colours and texture coordinates, the
// shared colour operations, and the trail renderer's points, fading, bounds
// and autodestruction over a stepped clock.

#include "Runtime/Filters/Misc/LineRenderer.h"
#include "Runtime/Filters/Misc/TrailRenderer.h"
#include "Runtime/Graphics/Transform.h"
#include "Tests/Runtime/Filters/Particles/ParticleTestSupport.h"

#include <gtest/gtest.h>

namespace
{
// A camera 10 units along +x looking down -x: world z is camera x.
Matrix4x4f SideCamera()
{
    // Get takes row then column, so world (x, y, z) becomes camera (z, y, x - 10): the origin
    // lands at (0, 0, -10), and the world point (0, 0, 1) at (1, 0, -10). Entries not set below
    // have to be zero, or other axes would leak into the result.
    Matrix4x4f m;
    m.SetZero();
    m.Get(0, 2) = 1.0f;  // camera x = world z
    m.Get(1, 1) = 1.0f;  // camera y = world y
    m.Get(2, 0) = 1.0f;  // camera z = world x - 10
    m.Get(2, 3) = -10.0f;
    m.Get(3, 3) = 1.0f;
    return m;
}

// The parameters come in by value, so outVertices is set on a copy and the caller's object never
// keeps a pointer to this buffer.
std::vector<LineVertex> BuildStrip(LineParameters parameters, const std::vector<Vector3f>& points,
                                   bool bgra = false)
{
    // Two vertices a point: point i owns vertices 2i and 2i + 1, one on each edge. The builder
    // writes through a bare pointer, so the room must be there before the call.
    std::vector<LineVertex> vertices(points.size() * 2);
    parameters.outVertices = vertices.data();
    BuildLineStrip(parameters, points.data(), int(points.size()), bgra);
    return vertices;
}
} // namespace

TEST(LineBuilderTest, SideViewQuadHasTheWidthAndTextureCoordinates)
{
    LineParameters parameters;
    parameters.worldToCamera = SideCamera();
    // Both points have camera depth -10 and differ only in camera x, so the whole width shows
    // across the line. v[0] and v[1] are the edges at the first point, v[2] and v[3] those at the
    // second.
    const std::vector<LineVertex> v = BuildStrip(parameters, {Vector3f(0, 0, 0), Vector3f(0, 0, 1)});
    EXPECT_NEAR(1.0f, Magnitude(v[0].position - v[1].position), 1e-5f) << "one unit wide";
    EXPECT_NEAR(1.0f, Magnitude(v[2].position - v[3].position), 1e-5f);
    // u runs along the line from 0 to 1, while v tells the two edges apart.
    EXPECT_EQ(0.0f, v[0].u);
    EXPECT_EQ(1.0f, v[2].u);
    EXPECT_EQ(1.0f, v[0].v);
    EXPECT_EQ(0.0f, v[1].v);
    EXPECT_EQ(-10.0f, v[0].position.z) << "the point's camera depth is kept";

    parameters.endWidth = 0.0f;
    const std::vector<LineVertex> narrowing = BuildStrip(parameters, {Vector3f(0, 0, 0), Vector3f(0, 0, 1)});
    EXPECT_EQ(narrowing[2].position, narrowing[3].position) << "widths 1 and 0 end in a point";
}

TEST(LineBuilderTest, ColoursRunFromStartToEndAndGradientsEvaluateByKey)
{
    LineParameters parameters;
    parameters.worldToCamera = SideCamera();
    parameters.startColor = ColorRGBA32(255, 0, 0, 255);
    parameters.endColor = ColorRGBA32(0, 0, 255, 255);
    // With three points v[2] belongs to the middle one, halfway along, where red has fallen to 128
    // and blue has risen to 128.
    std::vector<LineVertex> v = BuildStrip(parameters, {Vector3f(0, 0, 0), Vector3f(0, 0, 1), Vector3f(0, 0, 2)});
    EXPECT_EQ(ColorRGBA32(128, 0, 128, 255), v[2].color);
    EXPECT_EQ(ColorRGBA32(255, 0, 0, 255), v[0].color);
    v = BuildStrip(parameters, {Vector3f(0, 0, 0), Vector3f(0, 0, 1)}, true);
    EXPECT_EQ(ColorRGBA32(0, 0, 255, 255), v[0].color) << "BGRA devices get blue and red swapped";

    Gradient gradient;
    for (int i = 0; i < 5; ++i)
        gradient.keys[i] = ColorRGBA32(uint8_t(i * 50), 0, 0, 255);
    // The last key differs from key 3 in both red and alpha, so the blend below shows in two
    // channels.
    gradient.keys[4] = ColorRGBA32(255, 0, 0, 0);
    // Time 1 stays in the last segment with weight 255 of 256, so key 4 is approached but not
    // quite reached: red is (150 + 65025) / 256 = 254, not 255.
    const ColorRGBA32 last = EvaluateGradient(gradient, 1.0f);
    EXPECT_EQ(LerpColorRGBA32(gradient.keys[3], gradient.keys[4], 255), last);
    EXPECT_EQ(ColorRGBA32((150 * 1 + 255 * 255) / 256, 0, 0, (255 * 1) / 256), last);
    // Times below the range and NaN both have to end at key 0 instead of producing an index
    // outside the keys.
    EXPECT_EQ(gradient.keys[0], EvaluateGradient(gradient, -3.0f));
    EXPECT_EQ(gradient.keys[0], EvaluateGradient(gradient, std::nanf("")));
}

TEST(LineBuilderTest, ASegmentTowardsTheCameraHasNoWidth)
{
    LineParameters parameters;
    parameters.worldToCamera = SideCamera();
    // Along world x is along the view axis.
    const std::vector<LineVertex> v = BuildStrip(parameters, {Vector3f(0, 0, 0), Vector3f(1, 0, 0)});
    // The points become camera (0, 0, -10) and (0, 0, -9). They differ only in depth, which leaves
    // no sideways direction to widen along, so both edges fall on the point itself.
    EXPECT_EQ(v[0].position, v[1].position);
    // A direction of pure depth has to give a zero vector, not the NaN that normalising a zero
    // length would give.
    EXPECT_EQ(Vector3f(0, 0, 0), ComputeSideVector(Vector3f(0, 0, -5), Vector3f(0, 0, 1), 1.0f));
}

// ---- Trails ----------------------------------------------------------------------------------------

namespace
{
class TrailTest : public ParticleTest
{
protected:
    TrailRenderer& MakeTrail(const Vector3f& position = Vector3f(0, 0, 0))
    {
        GameObject& gameObject = MakeObject("Trail", {"TrailRenderer"}, position);
        return Get<TrailRenderer>(gameObject);
    }
    // One frame of the player loop's renderer step at the clock's next time.
    void Frame(TrailRenderer& trail, const Vector3f* moveTo)
    {
        // The clock and the transform both change before the renderers update, so a new point gets
        // this frame's time and position. With a null moveTo only time passes, which lets the
        // points age.
        m_Clock.now += m_Clock.deltaTime;
        if (moveTo != nullptr)
            Get<Transform>(*trail.GetGameObject()).SetPosition(*moveTo);
        Renderer::UpdateAllRenderers();
    }
};
} // namespace

TEST_F(TrailTest, ThirtyFramesASecondAtTenUnitsHoldsFiveSecondsOfPoints)
{
    TrailRenderer& trail = MakeTrail();
    for (int frame = 1; frame <= 300; ++frame)
    {
        // A third of a unit a frame is 10 units a second; after 300 frames, or 10 seconds, the
        // trail's head is at x = 100.
        const Vector3f position(float(frame) / 3.0f, 0, 0);
        Frame(trail, &position);
    }
    // Five seconds at thirty frames each is 150 points; older ones must have expired, since 300
    // frames were run.
    EXPECT_NEAR(150.0, double(trail.GetPoints().size()), 2.0);
    EXPECT_TRUE(trail.GetVisible());
    AABB bounds;
    trail.GetWorldAABB(bounds);
    EXPECT_GE(bounds.GetMax().x, 99.9f);
}

// A stored time of a lifetime would keep a point a frame for the session.
TEST_F(TrailTest, AnEndlessTrailKeepsNoMorePointsThanOneDrawCanCarry)
{
    TrailRenderer& trail = MakeTrail();
    // With a lifetime near the largest float nothing expires, so only the point limit can hold the
    // count down.
    trail.SetTime(3.0e38f);
    const int frames = int(TrailRenderer::kMaxPoints) + 500;
    for (int frame = 1; frame <= frames; ++frame)
    {
        const Vector3f position(float(frame), 0, 0);
        Frame(trail, &position);
    }
    const TrailRenderer::PointRing& points = trail.GetPoints();
    ASSERT_EQ(TrailRenderer::kMaxPoints, points.size());
    EXPECT_EQ(float(frames), points.back().position.x) << "the newest stay";
    // Points were laid at x = 1, 2, 3 and so on, and the first 500 were pushed out, so the oldest
    // left is at 501.
    EXPECT_EQ(float(frames - TrailRenderer::kMaxPoints + 1), points[0].position.x);
    // n points join into n - 1 quads of two triangles each.
    EXPECT_LE(int64_t(2 * (points.size() - 1)), int64_t(GraphicsDrawBudget::kDefaultTriangles));

    // Points expiring after the oldest have been replaced in place: the newest stay, in order.
    trail.SetTime(float(100.5 * m_Clock.deltaTime));
    // The lifetime of 100.5 frames falls between two points, so rounding cannot decide the result:
    // ages 0 to 100 frames survive, which is 101 points, from x = frames - 99 to frames + 1.
    const Vector3f next(float(frames + 1), 0, 0);
    Frame(trail, &next);
    ASSERT_EQ(101u, points.size());
    for (size_t i = 0; i < points.size(); ++i)
        EXPECT_EQ(float(frames - 99 + int(i)), points[i].position.x) << i;
}

TEST_F(TrailTest, AStoppedTrailFadesAwayAndAutodestructs)
{
    TrailRenderer& trail = MakeTrail();
    trail.SetAutodestruct(true);
    // Kept as an ID because the trail reference must not be used once the object has been
    // destroyed.
    const int gameObjectID = trail.GetGameObject()->GetInstanceID();
    for (int frame = 1; frame <= 30; ++frame)
    {
        const Vector3f position(float(frame), 0, 0);
        Frame(trail, &position);
    }
    EXPECT_EQ(2, trail.GetAutodestructState());
    // 152 frames without movement, just over the five seconds a point lives.
    for (int frame = 0; frame < 30 * 5 + 2; ++frame)
        Frame(trail, nullptr);
    RunDelayedCalls();
    EXPECT_FALSE(Alive(gameObjectID));

    // The same run without autodestruct: the object stays, but with one point at most there is no
    // segment to draw.
    TrailRenderer& kept = MakeTrail();
    for (int frame = 1; frame <= 30; ++frame)
    {
        const Vector3f position(float(frame), 0, 0);
        Frame(kept, &position);
    }
    for (int frame = 0; frame < 30 * 5 + 2; ++frame)
        Frame(kept, nullptr);
    EXPECT_LE(kept.GetPoints().size(), 1u);
    EXPECT_FALSE(kept.GetVisible());
}

TEST_F(TrailTest, LinesInLocalSpaceBoundThroughTheTransform)
{
    GameObject& gameObject = MakeObject("Line", {"LineRenderer"}, Vector3f(0, 5, 0));
    LineRenderer& line = Get<LineRenderer>(gameObject);
    EXPECT_TRUE(line.GetUseWorldSpace()) << "reset";
    line.SetUseWorldSpace(false);
    // The local ends at x = -1 and 1 are carried by the transform at (0, 5, 0), giving a box
    // centred there with half-length 1.
    line.SetPositions({Vector3f(-1, 0, 0), Vector3f(1, 0, 0)});
    AABB bounds;
    line.GetWorldAABB(bounds);
    EXPECT_EQ(Vector3f(0, 5, 0), bounds.GetCenter());
    EXPECT_EQ(Vector3f(1, 0, 0), bounds.GetExtent()) << "the width is not added";
}
