/*
 * Uses outNormals itself as the accumulator, so it needs room for vertexCount entries and must not
 * overlap positions, which the first loop would otherwise clear.
 */
#include "Runtime/Filters/Mesh/VertexMath.h"

void CalculateNormals(const Vector3f* positions, const uint32_t* triangles, size_t vertexCount,
                      size_t triangleCount, Vector3f* outNormals)
{
    for (size_t i = 0; i < vertexCount; ++i)
        outNormals[i] = Vector3f::zero;
    for (size_t t = 0; t < triangleCount; ++t)
    {
        const uint32_t i0 = triangles[t * 3], i1 = triangles[t * 3 + 1], i2 = triangles[t * 3 + 2];
        if (i0 >= vertexCount || i1 >= vertexCount || i2 >= vertexCount)
            continue;
        const Vector3f normal = TriangleNormal(positions[i0], positions[i1], positions[i2]);
        outNormals[i0] = outNormals[i0] + normal;
        outNormals[i1] = outNormals[i1] + normal;
        outNormals[i2] = outNormals[i2] + normal;
    }
    // Face normals that cancel out exactly leave the zero vector here, just as unused vertices do.
    for (size_t i = 0; i < vertexCount; ++i)
        outNormals[i] = NormalizeOrZero(outNormals[i]);
}
