/*
 * Transforms packed vertices with scalar loops. Skin blends a matrix for each vertex from its bone
 * influences, while TransformStrided applies one matrix to all; both hand each vertex to Vertex,
 * which writes the layout that VertexBytes measures. Matrices are column-major: element column * 4
 * + row, with the translation in 12 to 14. Vertex data is moved with memcpy, so the byte pointers
 * need no float alignment. No state is kept between calls.
 */
#pragma once
// Plain one-float-at-a-time versions of the vector routines: what the
// tests compare against and what the benchmarks race.

#include "Runtime/Math/Matrix4x4.h"

#include <cstdint>
#include <cstring>

namespace ScalarReference
{
// Computes a * b, which applies b first and then a. Elements of out are written while a and b are
// still being read, so out must be neither of them.
inline void MultiplyMatrices(const Matrix4x4f& a, const Matrix4x4f& b, Matrix4x4f& out)
{
    for (int column = 0; column < 4; ++column)
        for (int row = 0; row < 4; ++row)
        {
            float sum = 0.0f;
            for (int k = 0; k < 4; ++k)
                sum += a[k * 4 + row] * b[column * 4 + k];
            out[column * 4 + row] = sum;
        }
}

// Weighted sum of bone matrices (one bone: its matrix as it is).
inline Matrix4x4f BlendBones(const Matrix4x4f* bones, int boneCount, const uint8_t* influence)
{
    if (boneCount == 1)
    {
        // With a single bone the influence is just a 4-byte index; no weight is stored.
        int32_t index;
        std::memcpy(&index, influence, 4);
        return bones[index];
    }
    Matrix4x4f blended;
    blended.SetZero();
    for (int bone = 0; bone < boneCount; ++bone)
    {
        float weight;
        int32_t index;
        // All weights come first, then all indices. With four bones the weights fill bytes 0 to 15
        // and the indices 16 to 31. The weights are used as they are, so they should add up to 1.
        std::memcpy(&weight, influence + bone * 4, 4);
        std::memcpy(&index, influence + boneCount * 4 + bone * 4, 4);
        for (int i = 0; i < 16; ++i)
            blended[i] += weight * bones[index][i];
    }
    return blended;
}

// Adds the translation, as for a fourth coordinate of 1. Input and output must not overlap, since
// out[0] is written before in[0] is read for the next row.
inline void Point(const Matrix4x4f& m, const float* in, float* out)
{
    for (int row = 0; row < 3; ++row)
        out[row] = m[12 + row] + m[row] * in[0] + m[4 + row] * in[1] + m[8 + row] * in[2];
}

// Leaves out the translation and does not renormalise, so a scaling matrix changes the length of
// normals and tangents.
inline void Direction(const Matrix4x4f& m, const float* in, float* out)
{
    for (int row = 0; row < 3; ++row)
        out[row] = m[row] * in[0] + m[4 + row] * in[1] + m[8 + row] * in[2];
}

// One vertex of any layout: position, [normal], words, [tangent].
inline void Vertex(const Matrix4x4f& m, bool normals, bool tangents, int copyWords, const uint8_t* position,
                   const uint8_t* words, const uint8_t* tangent, uint8_t* out)
{
    float in[6];
    // The normal follows the position directly, so one copy fetches both.
    std::memcpy(in, position, normals ? 24 : 12);
    float result[3];
    Point(m, in, result);
    std::memcpy(out, result, 12);
    out += 12;
    if (normals)
    {
        Direction(m, in + 3, result);
        std::memcpy(out, result, 12);
        out += 12;
    }
    std::memcpy(out, words, size_t(copyWords) * 4);
    out += copyWords * 4;
    if (tangents)
    {
        float t[4];
        std::memcpy(t, tangent, 16);
        Direction(m, t, result);
        std::memcpy(out, result, 12);
        // The tangent's fourth float is passed on unchanged; the matrix applies to the first
        // three.
        std::memcpy(out + 12, t + 3, 4);
    }
}

inline int VertexBytes(bool normals, bool tangents, int copyWords)
{
    // With a normal, a tangent and two words this gives 12 + 12 + 8 + 16 = 48 bytes.
    return 12 + (normals ? 12 : 0) + copyWords * 4 + (tangents ? 16 : 0);
}

inline void Skin(const Matrix4x4f* bones, int boneCount, bool normals, bool tangents, int copyWords,
                 const uint8_t* source, size_t vertexCount, const uint8_t* influences, uint8_t* destination)
{
    const int bytes = VertexBytes(normals, tangents, copyWords);
    const int influenceBytes = boneCount == 1 ? 4 : boneCount * 8;
    for (size_t v = 0; v < vertexCount; ++v)
    {
        const uint8_t* in = source + v * bytes;
        const Matrix4x4f m = BlendBones(bones, boneCount, influences + v * influenceBytes);
        // The scratch vertex limits the layout to 64 bytes: with normal and tangent taking 40,
        // copyWords may be at most 6. Building the vertex here also lets destination be the source
        // itself, as both use the same spacing.
        uint8_t vertex[64];
        const int wordsOffset = normals ? 24 : 12;
        Vertex(m, normals, tangents, copyWords, in, in + wordsOffset, in + wordsOffset + copyWords * 4,
               vertex);
        std::memcpy(destination + v * bytes, vertex, bytes);
    }
}

inline void TransformStrided(const Matrix4x4f& m, bool normals, bool tangents, int copyWords,
                             const uint8_t* source, size_t vertexCount, const uint8_t* copySource,
                             const uint8_t* tangentSource, int stride, uint8_t* destination)
{
    const int bytes = VertexBytes(normals, tangents, copyWords);
    for (size_t v = 0; v < vertexCount; ++v)
    {
        // Positions, words and tangents may come from separate streams but share one stride. The
        // output is packed without gaps.
        const size_t offset = v * size_t(stride);
        uint8_t vertex[64];
        Vertex(m, normals, tangents, copyWords, source + offset, copySource + offset,
               tangents ? tangentSource + offset : nullptr, vertex);
        std::memcpy(destination + v * bytes, vertex, bytes);
    }
}
} // namespace ScalarReference
