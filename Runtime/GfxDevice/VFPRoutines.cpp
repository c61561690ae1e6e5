#include "Runtime/GfxDevice/VFPRoutines.h"

#include <cstdint>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

// Every matrix column and every result is one four-lane value: on x86 an
// SSE register, elsewhere four floats the compiler vectorises. A point is
// ((c3 + c0 x) + c1 y) + c2 z and a direction (c0 x + c1 y) + c2 z, lane by
// lane, so both forms give the same bits as the scalar loops the tests
// compare with. Components are broadcast one float at a time (no load reads
// past the field it needs); a result is stored four lanes wide only where
// the field that follows overwrites the fourth lane, and three wide at the
// end of a vertex. The copied words go through memcpy so their bits stay
// intact.
namespace
{
#if defined(__SSE2__)
typedef __m128 Lanes;
inline Lanes Load4(const float* p)
{
    return _mm_loadu_ps(p);
}
inline Lanes Splat(const float* p)
{
    return _mm_load1_ps(p);
}
inline Lanes Splat(float value)
{
    return _mm_set1_ps(value);
}
inline Lanes Zero()
{
    return _mm_setzero_ps();
}
inline Lanes Add(Lanes a, Lanes b)
{
    return _mm_add_ps(a, b);
}
inline Lanes Mul(Lanes a, Lanes b)
{
    return _mm_mul_ps(a, b);
}
inline void Store4(float* p, Lanes v)
{
    _mm_storeu_ps(p, v);
}
inline void Store3(float* p, Lanes v)
{
    _mm_storel_pi(reinterpret_cast<__m64*>(p), v);
    _mm_store_ss(p + 2, _mm_movehl_ps(v, v));
}
#else
struct Lanes
{
    float v[4];
};
inline Lanes Load4(const float* p)
{
    Lanes r;
    std::memcpy(r.v, p, sizeof r.v);
    return r;
}
inline Lanes Splat(float value)
{
    return Lanes{{value, value, value, value}};
}
inline Lanes Splat(const float* p)
{
    float value;
    std::memcpy(&value, p, sizeof value);
    return Splat(value);
}
inline Lanes Zero()
{
    return Splat(0.0f);
}
inline Lanes Add(Lanes a, Lanes b)
{
    for (int i = 0; i < 4; ++i)
        a.v[i] += b.v[i];
    return a;
}
inline Lanes Mul(Lanes a, Lanes b)
{
    for (int i = 0; i < 4; ++i)
        a.v[i] *= b.v[i];
    return a;
}
inline void Store4(float* p, Lanes v)
{
    std::memcpy(p, v.v, sizeof v.v);
}
inline void Store3(float* p, Lanes v)
{
    std::memcpy(p, v.v, 3 * sizeof(float));
}
#endif

// Written out column by column: loops over the four columns would keep them
// in memory rather than in registers.
struct Columns
{
    Lanes c0, c1, c2, c3;
};

inline void LoadColumns(const Matrix4x4f& matrix, Columns& out)
{
    const float* m = matrix.GetPtr();
    out.c0 = Load4(m);
    out.c1 = Load4(m + 4);
    out.c2 = Load4(m + 8);
    out.c3 = Load4(m + 12);
}

inline void AddWeightedColumns(const Matrix4x4f& matrix, Lanes weight, Columns& inOut)
{
    const float* m = matrix.GetPtr();
    inOut.c0 = Add(inOut.c0, Mul(weight, Load4(m)));
    inOut.c1 = Add(inOut.c1, Mul(weight, Load4(m + 4)));
    inOut.c2 = Add(inOut.c2, Mul(weight, Load4(m + 8)));
    inOut.c3 = Add(inOut.c3, Mul(weight, Load4(m + 12)));
}

inline Lanes TransformPoint(const Columns& m, const float* point)
{
    return Add(Add(Add(m.c3, Mul(m.c0, Splat(point))), Mul(m.c1, Splat(point + 1))),
               Mul(m.c2, Splat(point + 2)));
}

inline Lanes TransformDirection(const Columns& m, const float* direction)
{
    return Add(Add(Mul(m.c0, Splat(direction)), Mul(m.c1, Splat(direction + 1))),
               Mul(m.c2, Splat(direction + 2)));
}

// Whole records between begin and end; a ragged tail is left alone rather
// than read past the end.
inline size_t WholeRecords(const void* begin, const void* end, size_t recordBytes)
{
    const uint8_t* first = static_cast<const uint8_t*>(begin);
    const uint8_t* last = static_cast<const uint8_t*>(end);
    return last > first ? size_t(last - first) / recordBytes : 0;
}

// Influence records of one, two or four bones. A blend starts from zero and
// adds each weighted column, as the scalar loops do.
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
    static_assert(kBones == 2 || kBones == 4, "one, two or four bones");
    static constexpr size_t kBytes = kBones * 8;
    static void Blend(const Matrix4x4f* bones, const uint8_t* record, Columns& out)
    {
        out.c0 = out.c1 = out.c2 = out.c3 = Zero();
        AddBone(bones, record, 0, out);
        AddBone(bones, record, 1, out);
        if (kBones == 4)
        {
            AddBone(bones, record, 2, out);
            AddBone(bones, record, 3, out);
        }
    }
    // Record: kBones weights, then kBones indices.
    static void AddBone(const Matrix4x4f* bones, const uint8_t* record, int bone, Columns& out)
    {
        int32_t index;
        std::memcpy(&index, record + (kBones + bone) * 4, sizeof(index));
        AddWeightedColumns(bones[index], Splat(reinterpret_cast<const float*>(record) + bone), out);
    }
};

// Packed vertex: position, [normal], copied words, [tangent] (float offsets).
template <bool kNormals, bool kTangents, int kCopyWords> struct VertexLayout
{
    static constexpr int kNormal = 3;
    static constexpr int kWords = kNormals ? 6 : 3;
    static constexpr int kTangent = kWords + kCopyWords;
    static constexpr int kFloats = kTangent + (kTangents ? 4 : 0);
    static constexpr size_t kBytes = kFloats * sizeof(float);
};

// One vertex from its sources into a packed output. Everything is read
// before anything is written, so the output may be the input.
template <bool kNormals, bool kTangents, int kCopyWords>
inline void TransformVertex(const Columns& m, const float* position, const void* words, const float* tangent,
                            float* out)
{
    typedef VertexLayout<kNormals, kTangents, kCopyWords> Layout;
    const Lanes p = TransformPoint(m, position);
    Lanes n = p, t = p;
    if (kNormals)
        n = TransformDirection(m, position + 3);
    uint32_t copied[kCopyWords > 0 ? kCopyWords : 1];
    if (kCopyWords > 0)
        std::memcpy(copied, words, kCopyWords * sizeof(float));
    float w = 0.0f;
    if (kTangents)
    {
        t = TransformDirection(m, tangent);
        std::memcpy(&w, tangent + 3, sizeof(float));
    }
    // Fields in order; each four-lane store's spare lane is overwritten by
    // the next field.
    const bool positionLast = !kNormals && kCopyWords == 0 && !kTangents;
    const bool normalLast = kNormals && kCopyWords == 0 && !kTangents;
    if (positionLast)
        Store3(out, p);
    else
        Store4(out, p);
    if (kNormals)
    {
        if (normalLast)
            Store3(out + Layout::kNormal, n);
        else
            Store4(out + Layout::kNormal, n);
    }
    if (kCopyWords > 0)
        std::memcpy(out + Layout::kWords, copied, kCopyWords * sizeof(float));
    if (kTangents)
    {
        Store4(out + Layout::kTangent, t);
        std::memcpy(out + Layout::kTangent + 3, &w, sizeof(float));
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
        const float* in = reinterpret_cast<const float*>(source + vertex * Layout::kBytes);
        Columns m;
        Influence<kBones>::Blend(bones, influence + vertex * Influence<kBones>::kBytes, m);
        TransformVertex<kNormals, kTangents, kCopyWords>(
            m, in, in + Layout::kWords, in + Layout::kTangent,
            reinterpret_cast<float*>(out + vertex * Layout::kBytes));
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
        TransformVertex<kNormals, kTangents, kCopyWords>(
            m, reinterpret_cast<const float*>(first + offset), kCopyWords > 0 ? words + offset : nullptr,
            kTangents ? reinterpret_cast<const float*>(tangents + offset) : nullptr,
            reinterpret_cast<float*>(out + vertex * Layout::kBytes));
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
