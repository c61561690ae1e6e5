#pragma once
// Plane as normal and distance: a point p lies on the inner side when
// dot(normal, p) + distance >= 0. Culling keeps what is inside all planes.

#include "Runtime/Math/Vector3.h"

struct Plane
{
    Vector3f m_Normal;
    float m_Distance;

    Plane() = default;
    constexpr Plane(const Vector3f& normal, float distance) : m_Normal(normal), m_Distance(distance) {}

    const Vector3f& GetNormal() const { return m_Normal; }
    float GetDistanceToPoint(const Vector3f& p) const { return Dot(m_Normal, p) + m_Distance; }
};
