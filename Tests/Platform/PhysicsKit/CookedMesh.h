#pragma once
// A kit mesh cooked from points (x, y, z each) and triangles (three indices
// each), through the stream as a level's mesh is: null when cooking refuses it.

#include "Platform/PhysicsKit/MemoryStream.h"
#include "Platform/PhysicsKit/PhysicsKit.h"

#include <cstdint>
#include <vector>

inline physkit::TriangleMesh* CookedTriangleMesh(const std::vector<float>& points,
                                                 const std::vector<uint32_t>& triangles)
{
    physkit::MeshDesc desc;
    desc.vertexCount = uint32_t(points.size() / 3);
    desc.triangleCount = uint32_t(triangles.size() / 3);
    desc.points = points.data();
    desc.triangles = triangles.data();
    physkit::MemoryStream stream;
    if (!physkit::CookTriangleMesh(desc, stream))
        return nullptr;
    physkit::MemoryStream reader(stream.GetData(), stream.GetWritePosition());
    return physkit::CreateTriangleMesh(reader);
}
