#include "Runtime/GfxDevice/VFPRoutines.h"

#include <cstdint>
#include <cstring>

// Every value passes through a small fixed-size array of four lanes (x, y, z
// and a spare), so the compiler turns each matrix-times-vector into a few
// four-wide vector operations. Records are moved with memcpy: the sources are
// untyped byte streams, and the copied words must keep their exact bits.
namespace
{
struct Columns
{
    float c[4][4]; // c[column][row]
};

inline void LoadColumns(const Matrix4x4f& matrix, Columns& out)
{
    std::memcpy(out.c, matrix.GetPtr(), sizeof(out.c));
}

inline void AddWeightedColumns(const Matrix4x4f& matrix, float weight, Columns& inOut)
{
    const float* m = matrix.GetPtr();
    for (int column = 0; column < 4; ++column)
        for (int lane = 0; lane < 4; ++lane)
            inOut.c[column][lane] += weight * m[column * 4 + lane];
}

inline void TransformPoint(const Columns& m, const float* point, float* out)
{
    float lanes[4];
    for (int lane = 0; lane < 4; ++lane)
        lanes[lane] =
            m.c[3][lane] + m.c[0][lane] * point[0] + m.c[1][lane] * point[1] + m.c[2][lane] * point[2];
    std::memcpy(out, lanes, 3 * sizeof(float));
}

inline void TransformDirection(const Columns& m, const float* direction, float* out)
{
    float lanes[4];
    for (int lane = 0; lane < 4; ++lane)
        lanes[lane] = m.c[0][lane] * direction[0] + m.c[1][lane] * direction[1] + m.c[2][lane] * direction[2];
    std::memcpy(out, lanes, 3 * sizeof(float));
}

// Whole records between begin and end; a ragged tail is left alone rather
// than read past the end.
inline size_t WholeRecords(const void* begin, const void* end, size_t recordBytes)
{
    const uint8_t* first = static_cast<const uint8_t*>(begin);
    const uint8_t* last = static_cast<const uint8_t*>(end);
    return last > first ? size_t(last - first) / recordBytes : 0;
}

// Influence records of one, two or four bones.
template <int kBones> struct Influence;

template <> struct Influence<1>
{
    static constexpr size_t kBytes = 4;
    static void Blend(const Matrix4x4f* bones, const uint8_t* record, Columns& out)
    {
        int32_t index;
        std::memcpy(&index, record, sizeof(index));
        LoadColumns(bones[index], out);
    }
};

template <int kBones> struct Influence
{
    static constexpr size_t kBytes = kBones * 8;
    static void Blend(const Matrix4x4f* bones, const uint8_t* record, Columns& out)
    {
        float weights[kBones];
        int32_t indices[kBones];
        std::memcpy(weights, record, sizeof(weights));
        std::memcpy(indices, record + sizeof(weights), sizeof(indices));
        std::memset(out.c, 0, sizeof(out.c));
        for (int bone = 0; bone < kBones; ++bone)
            AddWeightedColumns(bones[indices[bone]], weights[bone], out);
    }
};

// Packed vertex: position, [normal], copied words, [tangent].
template <bool kNormals, bool kTangents, int kCopyWords> struct VertexLayout
{
    static constexpr int kNormal = 3;
    static constexpr int kWords = kNormals ? 6 : 3;
    static constexpr int kTangent = kWords + kCopyWords;
    static constexpr int kFloats = kTangent + (kTangents ? 4 : 0);
    static constexpr size_t kBytes = kFloats * sizeof(float);
};

// Transforms one gathered vertex. Input and output are both packed
// layouts; the copied words go through memcpy so their bits stay intact.
template <bool kNormals, bool kTangents, int kCopyWords>
inline void TransformVertex(const Columns& m, const float* in, float* out)
{
    typedef VertexLayout<kNormals, kTangents, kCopyWords> Layout;
    TransformPoint(m, in, out);
    if (kNormals)
        TransformDirection(m, in + Layout::kNormal, out + Layout::kNormal);
    if (kCopyWords > 0)
        std::memcpy(out + Layout::kWords, in + Layout::kWords, kCopyWords * sizeof(float));
    if (kTangents)
    {
        TransformDirection(m, in + Layout::kTangent, out + Layout::kTangent);
        std::memcpy(out + Layout::kTangent + 3, in + Layout::kTangent + 3, sizeof(float));
    }
}

template <int kBones, bool kNormals, bool kTangents, int kCopyWords>
void SkinVertices(const Matrix4x4f* bones, const void* sourceBegin, const void* sourceEnd,
                  const void* influences, void* destination)
{
    typedef VertexLayout<kNormals, kTangents, kCopyWords> Layout;
    const uint8_t* source = static_cast<const uint8_t*>(sourceBegin);
    const uint8_t* influence = static_cast<const uint8_t*>(influences);
    uint8_t* out = static_cast<uint8_t*>(destination);
    const size_t count = WholeRecords(sourceBegin, sourceEnd, Layout::kBytes);
    for (size_t vertex = 0; vertex < count; ++vertex)
    {
        float in[Layout::kFloats];
        float result[Layout::kFloats];
        std::memcpy(in, source + vertex * Layout::kBytes, Layout::kBytes);
        Columns m;
        Influence<kBones>::Blend(bones, influence + vertex * Influence<kBones>::kBytes, m);
        TransformVertex<kNormals, kTangents, kCopyWords>(m, in, result);
        std::memcpy(out + vertex * Layout::kBytes, result, Layout::kBytes);
    }
}

template <bool kNormals, bool kTangents, int kCopyWords>
void TransformVerticesStrided(const void* sourceBegin, const void* sourceEnd, const void* copySource,
                              const Matrix4x4f& matrix, void* destination, int stride,
                              const void* tangentSource)
{
    typedef VertexLayout<kNormals, kTangents, kCopyWords> Layout;
    if (stride <= 0)
        return;
    const uint8_t* first = static_cast<const uint8_t*>(sourceBegin);
    const uint8_t* last = static_cast<const uint8_t*>(sourceEnd);
    // Every vertex that starts below the end.
    const size_t count = last > first ? (size_t(last - first) + stride - 1) / stride : 0;
    const uint8_t* words = static_cast<const uint8_t*>(copySource);
    const uint8_t* tangents = static_cast<const uint8_t*>(tangentSource);
    uint8_t* out = static_cast<uint8_t*>(destination);

    Columns m;
    LoadColumns(matrix, m);
    for (size_t vertex = 0; vertex < count; ++vertex)
    {
        const size_t offset = vertex * size_t(stride);
        float in[Layout::kFloats];
        float result[Layout::kFloats];
        std::memcpy(in, first + offset, Layout::kWords * sizeof(float));
        if (kCopyWords > 0)
            std::memcpy(in + Layout::kWords, words + offset, kCopyWords * sizeof(float));
        if (kTangents)
            std::memcpy(in + Layout::kTangent, tangents + offset, 4 * sizeof(float));
        TransformVertex<kNormals, kTangents, kCopyWords>(m, in, result);
        std::memcpy(out + vertex * Layout::kBytes, result, Layout::kBytes);
    }
}
} // namespace

// The math library's product already runs column by column over four
// lanes, which is the shape this file's routines are written in.
void MultiplyMatrices4x4_VFP(const Matrix4x4f* a, const Matrix4x4f* b, Matrix4x4f* out)
{
    MultiplyMatrices4x4(a, b, out);
}

void MultiplyMatrixArray4x4_VFP(const Matrix4x4f* a, const Matrix4x4f* b, Matrix4x4f* out, size_t count)
{
    for (size_t i = 0; i < count; ++i)
        MultiplyMatrices4x4(&a[i], &b[i], &out[i]);
}

#define KESTROM_DEFINE_SKIN_ROUTINE(name, bones, normals, tangents, copyWords)                               \
    void name(const Matrix4x4f* boneMatrices, const void* sourceBegin, const void* sourceEnd,                \
              const void* influences, void* destination)                                                     \
    {                                                                                                        \
        SkinVertices<bones, normals, tangents, copyWords>(boneMatrices, sourceBegin, sourceEnd, influences,  \
                                                          destination);                                      \
    }

KESTROM_DEFINE_SKIN_ROUTINE(s_SkinVertices_VFP, 1, true, false, 2)
KESTROM_DEFINE_SKIN_ROUTINE(s_SkinVertices_Copy4Ints_VFP, 1, true, false, 4)
KESTROM_DEFINE_SKIN_ROUTINE(s_SkinVertices_NoNormals_VFP, 1, false, false, 2)
KESTROM_DEFINE_SKIN_ROUTINE(s_SkinVertices_NoNormals_Copy4Ints_VFP, 1, false, false, 4)
KESTROM_DEFINE_SKIN_ROUTINE(s_SkinVertices_Tangents_VFP, 1, true, true, 2)
KESTROM_DEFINE_SKIN_ROUTINE(s_SkinVertices_Tangents_Copy4Ints_VFP, 1, true, true, 4)
KESTROM_DEFINE_SKIN_ROUTINE(s_SkinVertices2Bones_VFP, 2, true, false, 2)
KESTROM_DEFINE_SKIN_ROUTINE(s_SkinVertices2Bones_Copy4Ints_VFP, 2, true, false, 4)
KESTROM_DEFINE_SKIN_ROUTINE(s_SkinVertices2Bones_NoNormals_VFP, 2, false, false, 2)
KESTROM_DEFINE_SKIN_ROUTINE(s_SkinVertices2Bones_NoNormals_Copy4Ints_VFP, 2, false, false, 4)
KESTROM_DEFINE_SKIN_ROUTINE(s_SkinVertices2Bones_Tangents_VFP, 2, true, true, 2)
KESTROM_DEFINE_SKIN_ROUTINE(s_SkinVertices2Bones_Tangents_Copy4Ints_VFP, 2, true, true, 4)
KESTROM_DEFINE_SKIN_ROUTINE(s_SkinVertices4Bones_VFP, 4, true, false, 2)
KESTROM_DEFINE_SKIN_ROUTINE(s_SkinVertices4Bones_Copy4Ints_VFP, 4, true, false, 4)
KESTROM_DEFINE_SKIN_ROUTINE(s_SkinVertices4Bones_NoNormals_VFP, 4, false, false, 2)
KESTROM_DEFINE_SKIN_ROUTINE(s_SkinVertices4Bones_NoNormals_Copy4Ints_VFP, 4, false, false, 4)
KESTROM_DEFINE_SKIN_ROUTINE(s_SkinVertices4Bones_Tangents_VFP, 4, true, true, 2)
KESTROM_DEFINE_SKIN_ROUTINE(s_SkinVertices4Bones_Tangents_Copy4Ints_VFP, 4, true, true, 4)
#undef KESTROM_DEFINE_SKIN_ROUTINE

#define KESTROM_DEFINE_STRIDED_ROUTINE(kind, normals, digit)                                                 \
    void s_TransformVertices_Strided_##kind##_##digit##_VFP(                                                 \
        const void* sourceBegin, const void* sourceEnd, const void* copySource, const Matrix4x4f& matrix,    \
        void* destination, int stride)                                                                       \
    {                                                                                                        \
        TransformVerticesStrided<normals, false, digit>(sourceBegin, sourceEnd, copySource, matrix,          \
                                                        destination, stride, nullptr);                       \
    }
#define KESTROM_DEFINE_STRIDED_TANGENT_ROUTINE(digit)                                                        \
    void s_TransformVertices_Strided_XYZNT_##digit##_VFP(                                                    \
        const void* sourceBegin, const void* sourceEnd, const void* copySource, const Matrix4x4f& matrix,    \
        void* destination, int stride, const void* tangents)                                                 \
    {                                                                                                        \
        TransformVerticesStrided<true, true, digit>(sourceBegin, sourceEnd, copySource, matrix, destination, \
                                                    stride, tangents);                                       \
    }
#define KESTROM_DEFINE_STRIDED_ROUTINES(digit)                                                               \
    KESTROM_DEFINE_STRIDED_ROUTINE(XYZ, false, digit)                                                        \
    KESTROM_DEFINE_STRIDED_ROUTINE(XYZN, true, digit)                                                        \
    KESTROM_DEFINE_STRIDED_TANGENT_ROUTINE(digit)

KESTROM_DEFINE_STRIDED_ROUTINES(0)
KESTROM_DEFINE_STRIDED_ROUTINES(1)
KESTROM_DEFINE_STRIDED_ROUTINES(2)
KESTROM_DEFINE_STRIDED_ROUTINES(3)
KESTROM_DEFINE_STRIDED_ROUTINES(4)
KESTROM_DEFINE_STRIDED_ROUTINES(5)
#undef KESTROM_DEFINE_STRIDED_ROUTINES
#undef KESTROM_DEFINE_STRIDED_TANGENT_ROUTINE
#undef KESTROM_DEFINE_STRIDED_ROUTINE
