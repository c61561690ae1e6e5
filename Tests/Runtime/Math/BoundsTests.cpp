/*
 * Compares box intersection, distance, culling, transformation and growth with values worked out
 * by hand. A box is a centre and an extent, which is half its size, so kUnitBox runs from -1 to 1
 * on each axis. The tables carry a source text that is printed on failure and so tells which row
 * broke. The tests share only constants and can run in any order.
 */
#include "Runtime/Math/AABB.h"
#include "Runtime/Math/Matrix3x3.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Tests/Runtime/Math/MathTestUtility.h"

namespace
{
const AABB kUnitBox(Vector3f::zero, Vector3f::one);
}

struct BoxPairCase
{
    Vector3f otherCenter;
    Vector3f otherExtent;
    bool expected;
    const char* source;
};

// Boxes intersect only if the centre distance is below the sum of the extents on all three axes;
// equality counts as apart. At x = 2 the sum is 1 + 1 = 2, giving false, while 1.999 gives true.
TEST(Bounds, TouchingBoxesDoNotIntersect)
{
    const BoxPairCase cases[] = {
        {{2, 0, 0}, {1, 1, 1}, false, "boundary case: centres exactly 2 apart"},
        {{1.999f, 0, 0}, {1, 1, 1}, true, "hand: overlap of 0.001"},
        {{0.5f, 2, 0.5f}, {1, 1, 1}, false, "hand: overlap on x and z, touching on y"},
        {{0, 0, 0}, {0.1f, 0.1f, 0.1f}, true, "hand: contained"},
        {{0, 0, -3.5f}, {1, 1, 2.5f}, false, "hand: 3.5 = 1 + 2.5 on z"},
    };
    for (const BoxPairCase& c : cases)
    {
        const AABB other(c.otherCenter, c.otherExtent);
        EXPECT_EQ(IntersectAABBAABB(kUnitBox, other), c.expected) << c.source;
        // The answer must not depend on which box comes first.
        EXPECT_EQ(IntersectAABBAABB(other, kUnitBox), c.expected) << c.source << " (swapped)";
    }
}

TEST(Bounds, PointDistanceAndSphere)
{
    EXPECT_EQ(SqrDistancePointAABB(Vector3f(0.5f, -0.9f, 1), kUnitBox), 0.0f) << "inside or on the surface";
    EXPECT_EQ(SqrDistancePointAABB(Vector3f(3, 0, 0), kUnitBox), 4.0f) << "hand: 2 beyond the face";
    EXPECT_EQ(SqrDistancePointAABB(Vector3f(2, -3, 4), kUnitBox), 14.0f) << "hand: 1 + 4 + 9 past a corner";

    EXPECT_FALSE(IntersectAABBSphere(kUnitBox, Sphere(Vector3f(3, 0, 0), 2))) << "hand: touching, 4 < 4 fails";
    // The nearest face is 2 away and 2.01 squared is 4.0401, so 4 < 4.0401 holds.
    EXPECT_TRUE(IntersectAABBSphere(kUnitBox, Sphere(Vector3f(3, 0, 0), 2.01f)));
    // A sphere wholly inside has distance 0 to the box, so it intersects without reaching any
    // face.
    EXPECT_TRUE(IntersectAABBSphere(kUnitBox, Sphere(Vector3f(0, 0, 0), 0.5f)));
}

TEST(Bounds, PlanesCullOnlyBoxesWhollyOutside)
{
    // Plane normals point to the side that is kept. A box is culled when its centre's signed
    // distance plus its extent along the normal is below 0.
    const Plane keepPositiveX(Vector3f::xAxis, 0);
    const struct
    {
        float centerX;
        bool expected;
        const char* source;
    } cases[] = {
        {-1.0f, true, "hand: -1 + 1 = 0 is not below 0 (touching stays)"},
        {-1.5f, false, "hand: -1.5 + 1 < 0"},
        {0.0f, true, "hand: straddles the plane"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(IntersectAABBPlanes(AABB(Vector3f(c.centerX, 0, 0), Vector3f::one), &keepPositiveX, 1), c.expected)
            << c.source;

    // A cube frustum [-5, 5]^3 as six inward planes.
    const Plane frustum[6] = {{{1, 0, 0}, 5}, {{-1, 0, 0}, 5}, {{0, 1, 0}, 5},
                              {{0, -1, 0}, 5}, {{0, 0, 1}, 5}, {{0, 0, -1}, 5}};
    EXPECT_TRUE(IntersectAABBFrustum(kUnitBox, frustum));
    // Against the plane with normal (0, -1, 0) the sum is -5.5 + 5 + 1 = 0.5, so the box stays
    // although its centre is outside.
    EXPECT_TRUE(IntersectAABBFrustum(AABB(Vector3f(0, 5.5f, 0), Vector3f::one), frustum)) << "partly inside";
    // Against the normal (0, 0, 1) the sum is -6.5 + 5 + 1 = -0.5, and one such plane is enough to
    // reject the box.
    EXPECT_FALSE(IntersectAABBFrustum(AABB(Vector3f(0, 0, -6.5f), Vector3f::one), frustum)) << "behind the last plane";

    // The extent term uses |n|: a diagonal plane and a box rotated into its corner.
    const Plane diagonal(Normalize(Vector3f(-1, -1, 0)), 0);
    // The centre lies at -1.9 * 0.7071 = -1.3435 and the extent term is 2 * 0.7071 = 1.4142, so
    // the sum stays just above 0. At 2.1 the centre is at -1.4849 and the sum falls below 0. With
    // a signed normal the extent term would be negative and both boxes would be culled.
    EXPECT_TRUE(IntersectAABBPlanes(AABB(Vector3f(1.9f, 0, 0), Vector3f::one), &diagonal, 1));
    EXPECT_FALSE(IntersectAABBPlanes(AABB(Vector3f(2.1f, 0, 0), Vector3f::one), &diagonal, 1));
}

struct TransformBoxCase
{
    AABB box;
    Vector3f position;
    Quaternionf rotation;
    AABB expected;
    bool inverseComesBack;  // only quarter turns keep a box's size both ways
    const char* source;
};

TEST(Bounds, TransformAABBAllForms)
{
    const Quaternionf quarterZ = AxisAngleToQuaternion(Vector3f::zAxis, kHalfPI);
    const Quaternionf eighthZ = AxisAngleToQuaternion(Vector3f::zAxis, kPI / 4);
    const float root2 = 1.41421356f;
    const TransformBoxCase cases[] = {
        {{{1, 0, 0}, {1, 2, 3}}, {10, 0, 0}, quarterZ, {{10, 1, 0}, {2, 1, 3}}, true,
         "hand: x -> y, y -> -x; extents swap on x and y"},
        {{{0, 0, 0}, {1, 1, 0}}, {0, 0, 0}, eighthZ, {{0, 0, 0}, {root2, root2, 0}}, false,
         "hand: the square's diagonal lies along x and y after 45 degrees"},
        {{{1, 2, 3}, {0.5f, 0.5f, 0.5f}}, {-1, -2, -3}, Quaternionf::identity(), {{0, 0, 0}, {0.5f, 0.5f, 0.5f}}, true,
         "hand: translation only"},
    };
    for (const TransformBoxCase& c : cases)
    {
        AABB out;
        TransformAABB(c.box, c.position, c.rotation, out);
        EXPECT_TRUE(VectorNear(out.m_Center, c.expected.m_Center, 1e-6f)) << c.source;
        EXPECT_TRUE(VectorNear(out.m_Extent, c.expected.m_Extent, 1e-6f)) << c.source;

        // The same rigid transform as a matrix must give the box that the position and rotation
        // form gave.
        Matrix4x4f tr;
        tr.SetTR(c.position, c.rotation);
        AABB viaMatrix;
        TransformAABB(c.box, tr, viaMatrix);
        EXPECT_TRUE(VectorNear(viaMatrix.m_Center, out.m_Center, 1e-6f)) << c.source << " (4x4 form)";
        EXPECT_TRUE(VectorNear(viaMatrix.m_Extent, out.m_Extent, 1e-6f)) << c.source << " (4x4 form)";

        // Turning the 45 degree result back would enlarge it again, from root2 to 2 on x and y,
        // instead of returning the extent of 1.
        if (!c.inverseComesBack)
            continue;
        AABB back;
        InverseTransformAABB(c.expected, c.position, c.rotation, back);
        EXPECT_TRUE(VectorNear(back.m_Center, c.box.m_Center, 1e-6f)) << c.source << " (inverse)";
        EXPECT_TRUE(VectorNear(back.m_Extent, c.box.m_Extent, 1e-6f)) << c.source << " (inverse)";
    }

    // Scale in the 3x3 form stretches the extent; the output may be the input.
    Matrix3x3f rotateAndScale = RotationMatrix(quarterZ);
    // The scale is multiplied on the right, so it acts before the rotation: centre (1, 0, 0) ->
    // (2, 0, 0) -> (0, 2, 0), extent (1, 2, 3) -> (2, 4, 6) -> (4, 2, 6).
    rotateAndScale *= Diagonal3x3(Vector3f(2, 2, 2));
    AABB box(Vector3f(1, 0, 0), Vector3f(1, 2, 3));
    TransformAABB(box, rotateAndScale, box);
    EXPECT_TRUE(VectorNear(box.m_Center, Vector3f(0, 2, 0), 1e-6f));
    EXPECT_TRUE(VectorNear(box.m_Extent, Vector3f(4, 2, 6), 1e-6f));
}

TEST(Bounds, EncapsulateGrowsToThePoint)
{
    AABB box = kUnitBox;
    box.Encapsulate(Vector3f(0.5f, 0, 0));
    EXPECT_EQ(box.m_Center, Vector3f::zero) << "inside: unchanged";
    EXPECT_EQ(box.m_Extent, Vector3f::one);

    // Hand: min (-1,-1,-1), max (3,1,1) -> centre (1,0,0), extent (2,1,1).
    box.Encapsulate(Vector3f(3, 0, 0));
    EXPECT_EQ(box.m_Center, Vector3f(1, 0, 0));
    EXPECT_EQ(box.m_Extent, Vector3f(2, 1, 1));

    MinMaxAABB corners;
    corners.Encapsulate(Vector3f(1, 2, 3));
    EXPECT_EQ(corners.m_Min, Vector3f(1, 2, 3)) << "an empty box becomes the first point";
    EXPECT_EQ(corners.m_Max, Vector3f(1, 2, 3));
    corners.Encapsulate(Vector3f(-1, 4, 3));
    // The corners are now (-1, 2, 3) and (1, 4, 3): half their sum is the centre, half their
    // difference the extent. Both points have z = 3, so the box is flat there.
    const AABB converted(corners);
    EXPECT_EQ(converted.m_Center, Vector3f(0, 3, 3));
    EXPECT_EQ(converted.m_Extent, Vector3f(1, 1, 0));
}
