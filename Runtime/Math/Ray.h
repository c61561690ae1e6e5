#pragma once
// A ray: an origin and a unit direction. Queries that take a ray and a
// distance measure the distance along the direction.

#include "Runtime/Math/Vector3.h"

class Ray
{
public:
    Ray() = default;
    // The direction is normalised; one too short for that becomes zero.
    Ray(const Vector3f& origin, const Vector3f& direction) : m_Origin(origin), m_Direction(NormalizeSafe(direction)) {}

    const Vector3f& GetOrigin() const { return m_Origin; }
    const Vector3f& GetDirection() const { return m_Direction; }
    Vector3f GetPoint(float distance) const { return m_Origin + m_Direction * distance; }

private:
    Vector3f m_Origin = Vector3f(0.0f, 0.0f, 0.0f);
    Vector3f m_Direction = Vector3f(0.0f, 0.0f, 1.0f);
};
