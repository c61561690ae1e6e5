/*
 * Builds one fixed set of skinning inputs on first use and runs the hand-written loop over it, so
 * runs with different bone counts read the same bones and vertices. Data() holds that set for the
 * life of the program. The non-template SSELoopSkin picks the records for a bone count and hands
 * them to the template, which blends each vertex's matrices and writes to the caller's buffer.
 * Record layout is agreed between the constructor and the template, so both must change together.
 */
#pragma once
// The skinning benchmarks' shared data: 4096 vertices of 32 bytes
// (position, normal, two copied words), 32 bones with rotations, and the
// influence records for one, two and four bones per vertex; and the
// baseline every skinning benchmark is held against: a plain SSE loop doing
// the same arithmetic on that one layout.

#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Math/Quaternion.h"

#include <emmintrin.h>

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
    // Indexed by bones per vertex: 1, 2 and 4 are filled, 0 and 3 stay empty.
    std::vector<uint8_t> influences[5];
    // Has room for 56 bytes a vertex; the loop below packs its results at 32.
    std::vector<uint8_t> output;

    SkinData() : bones(kBoneCount), vertices(kVertexCount * 32), output(kVertexCount * 56)
    {
        for (int b = 0; b < kBoneCount; ++b)
            bones[b].SetTRS(Vector3f(float(b), 1.0f, -2.0f),
                            EulerToQuaternion(Vector3f(0.1f * b, 0.2f, 0.0f)), Vector3f(1.0f, 1.0f, 1.0f));
        // Fills all eight words of each vertex with floats from -0.5 to 0.46, so the normals are
        // not unit length.
        for (int i = 0; i < kVertexCount * 8; ++i)
        {
            const float value = float(i % 97) * 0.01f - 0.5f;
            std::memcpy(&vertices[i * 4], &value, 4);
        }
        for (int bonesPerVertex : {1, 2, 4})
        {
            // One bone stores just its index, with weight 1 implied. Otherwise all weights come
            // first, then all indices: two bones give w0 w1 i0 i1, 16 bytes.
            const int bytes = bonesPerVertex == 1 ? 4 : bonesPerVertex * 8;
            std::vector<uint8_t>& records = influences[bonesPerVertex];
            records.resize(size_t(kVertexCount) * bytes);
            for (int v = 0; v < kVertexCount; ++v)
            {
                uint8_t* record = &records[size_t(v) * bytes];
                for (int k = 0; k < bonesPerVertex; ++k)
                {
                    // Steps of 3 keep a vertex's bones distinct: vertex 5 with four bones gets 3,
                    // 6, 9 and 12.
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
    // The first call pays for building the data, even when it comes from inside SSELoopSkin.
    static SkinData s_Data;
    return s_Data;
}

// The SSE loop written by hand for the 32-byte layout: blended columns, a
// point and a direction, the two words copied.
template <int kBones>
inline void SSELoopSkin(const Matrix4x4f* bones, const uint8_t* source, int vertexCount,
                        const uint8_t* influences, uint8_t* destination)
{
    const size_t recordBytes = kBones == 1 ? 4 : kBones * 8;
    for (int v = 0; v < vertexCount; ++v)
    {
        const uint8_t* record = influences + size_t(v) * recordBytes;
        __m128 c0, c1, c2, c3;
        if (kBones == 1)
        {
            int32_t index;
            std::memcpy(&index, record, 4);
            const float* m = bones[index].GetPtr();
            c0 = _mm_loadu_ps(m);
            c1 = _mm_loadu_ps(m + 4);
            c2 = _mm_loadu_ps(m + 8);
            c3 = _mm_loadu_ps(m + 12);
        }
        else
        {
            // The weights are not normalised here, so the records must supply weights that sum to
            // 1.
            c0 = c1 = c2 = c3 = _mm_setzero_ps();
            for (int k = 0; k < kBones; ++k)
            {
                float weight;
                int32_t index;
                std::memcpy(&weight, record + k * 4, 4);
                std::memcpy(&index, record + kBones * 4 + k * 4, 4);
                const float* m = bones[index].GetPtr();
                const __m128 w = _mm_set1_ps(weight);
                c0 = _mm_add_ps(c0, _mm_mul_ps(w, _mm_loadu_ps(m)));
                c1 = _mm_add_ps(c1, _mm_mul_ps(w, _mm_loadu_ps(m + 4)));
                c2 = _mm_add_ps(c2, _mm_mul_ps(w, _mm_loadu_ps(m + 8)));
                c3 = _mm_add_ps(c3, _mm_mul_ps(w, _mm_loadu_ps(m + 12)));
            }
        }
        const float* in = reinterpret_cast<const float*>(source + size_t(v) * 32);
        float* out = reinterpret_cast<float*>(destination + size_t(v) * 32);
        // The translation column c3 is added for the point and left out for the normal below.
        const __m128 p = _mm_add_ps(_mm_add_ps(_mm_add_ps(c3, _mm_mul_ps(c0, _mm_load1_ps(in + 0))),
                                               _mm_mul_ps(c1, _mm_load1_ps(in + 1))),
                                    _mm_mul_ps(c2, _mm_load1_ps(in + 2)));
        const __m128 n =
            _mm_add_ps(_mm_add_ps(_mm_mul_ps(c0, _mm_load1_ps(in + 3)), _mm_mul_ps(c1, _mm_load1_ps(in + 4))),
                       _mm_mul_ps(c2, _mm_load1_ps(in + 5)));
        // Read before the stores, because the four-float store at out + 3 also covers the first
        // copied word, which matters if source and destination are the same.
        uint64_t words;
        std::memcpy(&words, in + 6, 8);
        // The order matters: this store spills into float 3, which the normal's store replaces,
        // and that one spills into float 6, which the final copy replaces.
        _mm_storeu_ps(out, p);
        _mm_storeu_ps(out + 3, n);
        std::memcpy(out + 6, &words, 8);
    }
}

// The destination needs 131,072 bytes (4096 vertices of 32). Any count other than 1 or 2 runs the
// four-bone loop.
inline void SSELoopSkin(int bonesPerVertex, uint8_t* destination)
{
    SkinData& data = Data();
    if (bonesPerVertex == 1)
        SSELoopSkin<1>(data.bones.data(), data.vertices.data(), kVertexCount, data.influences[1].data(),
                       destination);
    else if (bonesPerVertex == 2)
        SSELoopSkin<2>(data.bones.data(), data.vertices.data(), kVertexCount, data.influences[2].data(),
                       destination);
    else
        SSELoopSkin<4>(data.bones.data(), data.vertices.data(), kVertexCount, data.influences[4].data(),
                       destination);
}

} // namespace SkinBenchmark
