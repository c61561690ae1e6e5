#pragma once
// The seeds of the mesh fuzz targets: a skinned mesh with every channel, a
// list and a strip submesh, stored plainly and at each compression level,
// and compressed with records whose vectors of 0-bit values claim counts no
// stored byte stands behind. The mesh classes must be registered.

#include "Runtime/Filters/Mesh/CompressedMesh.h"
#include "Runtime/Filters/Mesh/LodMesh.h"
#include "Runtime/Serialize/TransferUtility.h"
#include "Tests/Fuzz/FuzzReplay.h"
#include "Tests/Runtime/Serialize/SerializeTestUtility.h"

#include <algorithm>
#include <vector>

// The mesh's compressed stream with its record replaced by the damaged one.
inline FuzzInput WithDamagedRecord(Mesh& mesh, UInt8 level, void (*damage)(CompressedMesh&))
{
    mesh.SetMeshCompression(level);
    std::vector<UInt8> stream;
    WriteObjectToVector(mesh, stream, kReadWriteFromSerializedFile);
    CompressedMesh record;
    record.Compress(mesh, level);
    const std::vector<UInt8> stored = WriteToBytes(record, kReadWriteFromSerializedFile);
    damage(record);
    const std::vector<UInt8> damaged = WriteToBytes(record, kReadWriteFromSerializedFile);
    std::vector<UInt8>::iterator at = std::search(stream.begin(), stream.end(), stored.begin(), stored.end());
    if (at == stream.end())
        return stream;
    at = stream.erase(at, at + std::ptrdiff_t(stored.size()));
    stream.insert(at, damaged.begin(), damaged.end());
    return stream;
}

template <class Vector>
void ClaimItemsWithoutBytes(Vector& vector, UInt32 count)
{
    vector.m_NumItems = count;
    vector.m_BitSize = 0;
    vector.m_Data.clear();
}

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
    // Every vector but the positions claims 2^24 values of 0 bits; then each
    // at the largest count the mesh can hold.
    seeds.push_back(WithDamagedRecord(*mesh, 1, [](CompressedMesh& record) {
        for (PackedFloatVector* vector : {&record.m_UV, &record.m_BindPoses, &record.m_Normals, &record.m_Tangents})
            ClaimItemsWithoutBytes(*vector, 1u << 24);
        for (PackedIntVector* vector : {&record.m_NormalSigns, &record.m_TangentSigns, &record.m_Weights,
                                        &record.m_BoneIndices, &record.m_Triangles})
            ClaimItemsWithoutBytes(*vector, 1u << 24);
    }));
    seeds.push_back(WithDamagedRecord(*mesh, 1, [](CompressedMesh& record) {
        ClaimItemsWithoutBytes(record.m_BindPoses, 16 * 4);
        ClaimItemsWithoutBytes(record.m_NormalSigns, 8);
        ClaimItemsWithoutBytes(record.m_TangentSigns, 16);
        ClaimItemsWithoutBytes(record.m_BoneIndices, 32);
        ClaimItemsWithoutBytes(record.m_Triangles, 11);
    }));
    DestroySingleObject(mesh);
    return seeds;
}
