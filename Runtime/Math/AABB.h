#pragma once
// Axis-aligned boxes: AABB as centre and extent (half size), MinMaxAABB as
// corners; the transforms of boxes and the box tests that culling uses.

#include "Runtime/Math/Plane.h"
#include "Runtime/Math/Quaternion.h"
#include "Runtime/Math/Sphere.h"
#include "Runtime/Math/Vector3.h"

#include <cstddef>

class Matrix3x3f;
class Matrix4x4f;
struct MinMaxAABB;

struct AABB
{
    Vector3f m_Center;
    Vector3f m_Extent;

    constexpr AABB() : m_Center(0.0f, 0.0f, 0.0f), m_Extent(0.0f, 0.0f, 0.0f) {}
    constexpr AABB(const Vector3f& center, const Vector3f& extent) : m_Center(center), m_Extent(extent) {}
    // centre = (min + max) / 2, extent = (max - min) / 2.
    explicit AABB(const MinMaxAABB& box);

    const Vector3f& GetCenter() const { return m_Center; }
    const Vector3f& GetExtent() const { return m_Extent; }
    Vector3f GetMin() const { return m_Center - m_Extent; }
    Vector3f GetMax() const { return m_Center + m_Extent; }

    // Grows through the corner form, so the box is exactly the one that
    // corners min(min, p) and max(max, p) give.
    void Encapsulate(const Vector3f& point);
};

struct MinMaxAABB
{
    Vector3f m_Min;
    Vector3f m_Max;

    // Empty: the first Encapsulate makes the box that one point.
    constexpr MinMaxAABB()
        : m_Min(kFloatInfinity, kFloatInfinity, kFloatInfinity), m_Max(-kFloatInfinity, -kFloatInfinity, -kFloatInfinity)
    {
    }
    constexpr MinMaxAABB(const Vector3f& min, const Vector3f& max) : m_Min(min), m_Max(max) {}
    explicit MinMaxAABB(const AABB& box) : m_Min(box.GetMin()), m_Max(box.GetMax()) {}

    const Vector3f& GetMin() const { return m_Min; }
    const Vector3f& GetMax() const { return m_Max; }
    void Encapsulate(const Vector3f& point)
    {
        m_Min = Min(m_Min, point);
        m_Max = Max(m_Max, point);
    }
};

inline AABB::AABB(const MinMaxAABB& box)
    : m_Center((box.m_Min + box.m_Max) * 0.5f), m_Extent((box.m_Max - box.m_Min) * 0.5f)
{
}

inline void AABB::Encapsulate(const Vector3f& point)
{
    MinMaxAABB corners(*this);
    corners.Encapsulate(point);
    *this = AABB(corners);
}

// The extent of a box turned by m: |m| times the extent.
Vector3f RotateExtents(const Vector3f& extent, const Matrix3x3f& rotation);
Vector3f RotateExtents(const Vector3f& extent, const Matrix4x4f& rotation);

// The box that holds box after rotating it and then moving it by position.
// out may be box.
void TransformAABB(const AABB& box, const Vector3f& position, const Quaternionf& rotation, AABB& outBox);
void TransformAABB(const AABB& box, const Matrix3x3f& m, AABB& outBox);
void TransformAABB(const AABB& box, const Matrix4x4f& m, AABB& outBox);
// The box in the space of a transform at position with rotation.
void InverseTransformAABB(const AABB& box, const Vector3f& position, const Quaternionf& rotation, AABB& outBox);

// 0 inside the box.
float SqrDistancePointAABB(const Vector3f& point, const AABB& box);

// The tests below treat touching as not intersecting.
inline bool IntersectAABBSphere(const AABB& box, const Sphere& sphere)
{
    return SqrDistancePointAABB(sphere.m_Center, box) < sphere.m_Radius * sphere.m_Radius;
}

inline bool IntersectAABBAABB(const AABB& a, const AABB& b)
{
    const Vector3f distance = Abs(b.m_Center - a.m_Center);
    const Vector3f reach = a.m_Extent + b.m_Extent;
    return distance.x < reach.x && distance.y < reach.y && distance.z < reach.z;
}

// False as soon as the whole box lies outside one plane; a box that only
// touches a plane from outside is still inside it.
inline bool IntersectAABBPlanes(const AABB& box, const Plane* planes, size_t count)
{
    for (size_t i = 0; i < count; ++i)
    {
        const Vector3f& n = planes[i].m_Normal;
        const float distance = planes[i].GetDistanceToPoint(box.m_Center);
        const float radius = Abs(n.x) * box.m_Extent.x + Abs(n.y) * box.m_Extent.y + Abs(n.z) * box.m_Extent.z;
        if (distance + radius < 0.0f)
            return false;
    }
    return true;
}

inline bool IntersectAABBFrustum(const AABB& box, const Plane planes[6]) { return IntersectAABBPlanes(box, planes, 6); }
