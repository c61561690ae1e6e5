#pragma once
// The skinning benchmarks' shared data: 4096 vertices of 32 bytes
// (position, normal, two copied words), 32 bones with rotations, and the
// influence records for one, two and four bones per vertex.

#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Math/Quaternion.h"

#include <cstdint>
#include <cstring>
#include <vector>

namespace SkinBenchmark
{
constexpr int kVertexCount = 4096;
constexpr int kBoneCount = 32;

struct SkinData
{
    std::vector<Matrix4x4f> bones;
    std::vector<uint8_t> vertices; // 32-byte vertices: position, normal, 2 words
    std::vector<uint8_t> influences[5];
    std::vector<uint8_t> output;

    SkinData() : bones(kBoneCount), vertices(kVertexCount * 32), output(kVertexCount * 56)
    {
        for (int b = 0; b < kBoneCount; ++b)
            bones[b].SetTRS(Vector3f(float(b), 1.0f, -2.0f),
                            EulerToQuaternion(Vector3f(0.1f * b, 0.2f, 0.0f)), Vector3f(1.0f, 1.0f, 1.0f));
        for (int i = 0; i < kVertexCount * 8; ++i)
        {
            const float value = float(i % 97) * 0.01f - 0.5f;
            std::memcpy(&vertices[i * 4], &value, 4);
        }
        for (int bonesPerVertex : {1, 2, 4})
        {
            const int bytes = bonesPerVertex == 1 ? 4 : bonesPerVertex * 8;
            std::vector<uint8_t>& records = influences[bonesPerVertex];
            records.resize(size_t(kVertexCount) * bytes);
            for (int v = 0; v < kVertexCount; ++v)
            {
                uint8_t* record = &records[size_t(v) * bytes];
                for (int k = 0; k < bonesPerVertex; ++k)
                {
                    const int32_t index = (v * 7 + k * 3) % kBoneCount;
                    const float weight = 1.0f / float(bonesPerVertex);
                    if (bonesPerVertex == 1)
                    {
                        std::memcpy(record, &index, 4);
                        continue;
                    }
                    std::memcpy(record + k * 4, &weight, 4);
                    std::memcpy(record + bonesPerVertex * 4 + k * 4, &index, 4);
                }
            }
        }
    }
};

inline SkinData& Data()
{
    static SkinData s_Data;
    return s_Data;
}

} // namespace SkinBenchmark
