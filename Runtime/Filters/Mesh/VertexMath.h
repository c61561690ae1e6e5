#pragma once
// Vertex math shared by meshes and renderers: normals from triangles, safe
// normalisation and the safe inverse square root. Pure functions.

#include "Runtime/Math/Vector3.h"

#include <cstddef>
#include <cstdint>

// 1 / sqrt(x) for x != 0; 0 for 0.
inline float InvSqrt(float x)
{
    return x != 0.0f ? 1.0f / std::sqrt(x) : x;
}

// The unit vector, or the zero vector for a zero input.
inline Vector3f NormalizeOrZero(const Vector3f& v)
{
    return v * InvSqrt(SqrMagnitude(v));
}

// (b - a) x (c - a), not normalised: its length is twice the area.
inline Vector3f TriangleNormal(const Vector3f& a, const Vector3f& b, const Vector3f& c)
{
    return Cross(b - a, c - a);
}

// Area-weighted smooth normals: each triangle adds its unnormalised face
// normal to its three vertices, then every normal is normalised (a vertex in
// no triangle keeps the zero vector). Indices at or past vertexCount are
// skipped with their triangle.
void CalculateNormals(const Vector3f* positions, const uint32_t* triangles, size_t vertexCount,
                      size_t triangleCount, Vector3f* outNormals);
