#pragma once
// The seeds of the mesh fuzz targets: a skinned mesh with every channel, a
// list and a strip submesh, stored plainly and at each compression level.
// The mesh classes must be registered.

#include "Runtime/Filters/Mesh/LodMesh.h"
#include "Runtime/Serialize/TransferUtility.h"
#include "Tests/Fuzz/FuzzReplay.h"

#include <vector>

inline std::vector<FuzzInput> MakeStoredMeshSeeds()
{
    Mesh* mesh = static_cast<Mesh*>(Object::Produce(ClassID(Mesh), 0, nullptr, CreateNormal));
    std::vector<Vector3f> vertices, normals;
    std::vector<Vector4f> tangents;
    std::vector<Vector2f> uv;
    std::vector<ColorRGBA32> colors;
    std::vector<BoneInfluence> skin;
    for (int i = 0; i < 8; ++i)
    {
        const float f = float(i);
        vertices.push_back(Vector3f(f, f * 0.5f, -f));
        normals.push_back(Vector3f(0, i % 2 ? 1.0f : -1.0f, 0));
        tangents.push_back(Vector4f(1, 0, 0, i % 2 ? 1.0f : -1.0f));
        uv.push_back(Vector2f(f * 0.125f, 1.0f));
        colors.push_back(ColorRGBA32(UInt8(i * 30), 0, 255, 255));
        skin.push_back(BoneInfluence{{0.5f, 0.25f, 0.25f, 0.0f}, {0, 1, i % 2, 0}});
    }
    mesh->SetVertices(vertices.data(), vertices.size());
    mesh->SetNormals(normals.data(), normals.size());
    mesh->SetTangents(tangents.data(), tangents.size());
    mesh->SetUVs(uv.data(), uv.size());
    mesh->SetUVs1(uv.data(), uv.size());
    mesh->SetColors32(colors.data(), colors.size());
    const Matrix4x4f poses[2] = {Matrix4x4f::identity, Matrix4x4f::identity};
    mesh->SetBindposes(poses, 2);
    mesh->SetBoneWeights(skin.data(), skin.size());
    mesh->SetSubMeshCount(2);
    const UInt32 list[6] = {0, 1, 2, 2, 1, 3};
    const UInt32 strip[5] = {3, 4, 5, 6, 7};
    mesh->SetTriangles(list, 6, 0, false);
    mesh->SetTriangles(strip, 5, 1, true);

    std::vector<FuzzInput> seeds;
    for (UInt8 level : {0, 1, 4})
    {
        mesh->SetMeshCompression(level);
        std::vector<UInt8> bytes;
        WriteObjectToVector(*mesh, bytes, kReadWriteFromSerializedFile);
        seeds.push_back(bytes);
    }
    DestroySingleObject(mesh);
    return seeds;
}
