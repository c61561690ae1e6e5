/*
 * Carries centre-and-extent boxes between spaces and measures how far a point lies outside one.
 * Each transform sends the centre through the matrix but the extent through its absolute entries,
 * so the result stays axis-aligned and encloses the turned box.
 */
#include "Runtime/Math/AABB.h"

#include "Runtime/Math/Matrix3x3.h"
#include "Runtime/Math/Matrix4x4.h"

namespace
{
template <class Matrix>
Vector3f RotateExtentsOf(const Vector3f& extent, const Matrix& m)
{
    // Built apart from the input because each row reads all three extents. A 45 degree turn about
    // z takes (1, 1, 1) to about (1.414, 1.414, 1).
    Vector3f result;
    for (int i = 0; i < 3; ++i)
        result[i] = Abs(m.Get(i, 0) * extent.x) + Abs(m.Get(i, 1) * extent.y) + Abs(m.Get(i, 2) * extent.z);
    return result;
}
} // namespace

Vector3f RotateExtents(const Vector3f& extent, const Matrix3x3f& rotation)
{
    return RotateExtentsOf(extent, rotation);
}

Vector3f RotateExtents(const Vector3f& extent, const Matrix4x4f& rotation)
{
    return RotateExtentsOf(extent, rotation);
}

void TransformAABB(const AABB& box, const Vector3f& position, const Quaternionf& rotation, AABB& outBox)
{
    Matrix3x3f m;
    QuaternionToMatrix(rotation, m);
    const Vector3f extent = RotateExtents(box.m_Extent, m);
    outBox.m_Center = m.MultiplyVector3(box.m_Center) + position;
    outBox.m_Extent = extent;
}

void TransformAABB(const AABB& box, const Matrix3x3f& m, AABB& outBox)
{
    const Vector3f extent = RotateExtents(box.m_Extent, m);
    outBox.m_Center = m.MultiplyVector3(box.m_Center);
    outBox.m_Extent = extent;
}

void TransformAABB(const AABB& box, const Matrix4x4f& m, AABB& outBox)
{
    const Vector3f extent = RotateExtents(box.m_Extent, m);
    outBox.m_Center = m.MultiplyPoint3(box.m_Center);
    outBox.m_Extent = extent;
}

void InverseTransformAABB(const AABB& box, const Vector3f& position, const Quaternionf& rotation, AABB& outBox)
{
    Matrix3x3f m;
    QuaternionToMatrix(Conjugate(rotation), m);
    const Vector3f extent = RotateExtents(box.m_Extent, m);
    // The move is undone before the turn, the reverse of TransformAABB; a round trip can still
    // leave a larger box.
    outBox.m_Center = m.MultiplyVector3(box.m_Center - position);
    outBox.m_Extent = extent;
}

float SqrDistancePointAABB(const Vector3f& point, const AABB& box)
{
    const Vector3f d = point - box.m_Center;
    float sqrDistance = 0.0f;
    for (int axis = 0; axis < 3; ++axis)
    {
        const float extent = box.m_Extent[axis];
        // With extents of 1, an offset of (3, 0.5, -2) adds 4, 0 and 1, giving 5.
        if (d[axis] < -extent)
            sqrDistance += Sqr(d[axis] + extent);
        else if (d[axis] > extent)
            sqrDistance += Sqr(d[axis] - extent);
    }
    return sqrDistance;
}
