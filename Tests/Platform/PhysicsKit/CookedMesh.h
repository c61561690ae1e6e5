#pragma once
// A kit mesh or hull cooked from points (x, y, z each) and triangles (three indices
// each), through the stream as a level's mesh is: null when cooking refuses it.

#include "Platform/PhysicsKit/MemoryStream.h"
#include "Platform/PhysicsKit/PhysicsKit.h"

#include <cstdint>
#include <vector>

// Cooks the mesh of the points and triangles with cook, and reads it back
// with create.
template <class Mesh>
Mesh* CookedAndRead(const std::vector<float>& points, const std::vector<uint32_t>& triangles,
                    bool (*cook)(const physkit::MeshDesc&, physkit::MemoryStream&),
                    Mesh* (*create)(physkit::MemoryStream&))
{
    physkit::MeshDesc desc;
    desc.vertexCount = uint32_t(points.size() / 3);
    desc.triangleCount = uint32_t(triangles.size() / 3);
    desc.points = points.data();
    desc.triangles = triangles.data();
    physkit::MemoryStream stream;
    if (!cook(desc, stream))
        return nullptr;
    physkit::MemoryStream reader(stream.GetData(), stream.GetWritePosition());
    return create(reader);
}

inline physkit::TriangleMesh* CookedTriangleMesh(const std::vector<float>& points,
                                                 const std::vector<uint32_t>& triangles)
{
    return CookedAndRead(points, triangles, physkit::CookTriangleMesh, physkit::CreateTriangleMesh);
}

// A kit hull cooked from the points as a level's is (cooking asks for
// triangles too, though a hull keeps only its points).
inline physkit::ConvexMesh* CookedConvexMesh(const std::vector<float>& points, const std::vector<uint32_t>& triangles)
{
    return CookedAndRead(points, triangles, physkit::CookConvexMesh, physkit::CreateConvexMesh);
}

// The corners of a cube half across about the origin, x changing first,
// and its twelve triangles facing out.
inline std::vector<float> CubePoints(float half)
{
    std::vector<float> points;
    for (int corner = 0; corner < 8; ++corner)
        points.insert(points.end(), {corner & 1 ? half : -half, corner & 2 ? half : -half, corner & 4 ? half : -half});
    return points;
}
inline const std::vector<uint32_t>& CubeTriangles()
{
    static const std::vector<uint32_t> triangles = {0, 2, 3, 0, 3, 1, 4, 5, 7, 4, 7, 6, 0, 1, 5, 0, 5, 4,
                                                    2, 6, 7, 2, 7, 3, 0, 4, 6, 0, 6, 2, 1, 3, 7, 1, 7, 5};
    return triangles;
}
