#pragma once
// Single-precision vector routines of the hot paths: 4x4 matrix products,
// CPU skinning with one, two or four bone influences, and the transform of
// strided vertex streams by one matrix. On x86 each matrix column is one
// SSE register (elsewhere four floats the compiler vectorises), with the
// scalar loops' order of operations, so the results are bit for bit those of
// the scalar reference the tests keep. Every routine reads a whole vertex
// before it writes one, so a destination may be the source itself (in place)
// when the output vertex is no larger than the input one.

#include "Runtime/Math/Matrix4x4.h"

#include <cstddef>

// out = a * b (column-major). out may be a or b.
void MultiplyMatrices4x4_VFP(const Matrix4x4f* a, const Matrix4x4f* b, Matrix4x4f* out);
// out[i] = a[i] * b[i] for count consecutive matrices; a count of 0 does nothing.
void MultiplyMatrixArray4x4_VFP(const Matrix4x4f* a, const Matrix4x4f* b, Matrix4x4f* out, size_t count);

// Skinning. Vertex layout (source and destination alike, packed): position
// (3 floats), normal (3 floats) unless _NoNormals, 2 copied 32-bit words (4
// with _Copy4Ints), tangent (4 floats, w copied) with _Tangents. Influence
// records, one per vertex: one bone: int32 index; 2Bones: float weight[2],
// int32 index[2]; 4Bones: float weight[4], int32 index[4]. Weights are used
// as they are (not renormalised). Whole vertices between sourceBegin and
// sourceEnd are skinned; the caller guarantees valid bone indices.
typedef void (*SkinVerticesFunction)(const Matrix4x4f* bones, const void* sourceBegin, const void* sourceEnd,
                                     const void* influences, void* destination);

#define KESTROM_DECLARE_SKIN_ROUTINE(name)                                                                   \
    void name(const Matrix4x4f* bones, const void* sourceBegin, const void* sourceEnd,                       \
              const void* influences, void* destination);
KESTROM_DECLARE_SKIN_ROUTINE(s_SkinVertices_VFP)
KESTROM_DECLARE_SKIN_ROUTINE(s_SkinVertices_Copy4Ints_VFP)
KESTROM_DECLARE_SKIN_ROUTINE(s_SkinVertices_NoNormals_VFP)
KESTROM_DECLARE_SKIN_ROUTINE(s_SkinVertices_NoNormals_Copy4Ints_VFP)
KESTROM_DECLARE_SKIN_ROUTINE(s_SkinVertices_Tangents_VFP)
KESTROM_DECLARE_SKIN_ROUTINE(s_SkinVertices_Tangents_Copy4Ints_VFP)
KESTROM_DECLARE_SKIN_ROUTINE(s_SkinVertices2Bones_VFP)
KESTROM_DECLARE_SKIN_ROUTINE(s_SkinVertices2Bones_Copy4Ints_VFP)
KESTROM_DECLARE_SKIN_ROUTINE(s_SkinVertices2Bones_NoNormals_VFP)
KESTROM_DECLARE_SKIN_ROUTINE(s_SkinVertices2Bones_NoNormals_Copy4Ints_VFP)
KESTROM_DECLARE_SKIN_ROUTINE(s_SkinVertices2Bones_Tangents_VFP)
KESTROM_DECLARE_SKIN_ROUTINE(s_SkinVertices2Bones_Tangents_Copy4Ints_VFP)
KESTROM_DECLARE_SKIN_ROUTINE(s_SkinVertices4Bones_VFP)
KESTROM_DECLARE_SKIN_ROUTINE(s_SkinVertices4Bones_Copy4Ints_VFP)
KESTROM_DECLARE_SKIN_ROUTINE(s_SkinVertices4Bones_NoNormals_VFP)
KESTROM_DECLARE_SKIN_ROUTINE(s_SkinVertices4Bones_NoNormals_Copy4Ints_VFP)
KESTROM_DECLARE_SKIN_ROUTINE(s_SkinVertices4Bones_Tangents_VFP)
KESTROM_DECLARE_SKIN_ROUTINE(s_SkinVertices4Bones_Tangents_Copy4Ints_VFP)
#undef KESTROM_DECLARE_SKIN_ROUTINE

// Strided transforms. Each source vertex (every stride bytes from
// sourceBegin while below sourceEnd) holds the position (3 floats), followed
// directly by the normal (3 floats) in the XYZN and XYZNT kinds; N 32-bit
// words (the digit) come from copySource and, for XYZNT, the tangent (4
// floats) from tangentSource, both advancing by the same stride. The output
// is packed: position, normal, the N words, tangent.
typedef void (*TransformVerticesStridedFunction)(const void* sourceBegin, const void* sourceEnd,
                                                 const void* copySource, const Matrix4x4f& matrix,
                                                 void* destination, int stride);
typedef void (*TransformVerticesStridedTangentsFunction)(const void* sourceBegin, const void* sourceEnd,
                                                         const void* copySource, const Matrix4x4f& matrix,
                                                         void* destination, int stride,
                                                         const void* tangentSource);

#define KESTROM_DECLARE_STRIDED_ROUTINE(name)                                                                \
    void name(const void* sourceBegin, const void* sourceEnd, const void* copySource,                        \
              const Matrix4x4f& matrix, void* destination, int stride);
#define KESTROM_DECLARE_STRIDED_TANGENT_ROUTINE(name)                                                        \
    void name(const void* sourceBegin, const void* sourceEnd, const void* copySource,                        \
              const Matrix4x4f& matrix, void* destination, int stride, const void* tangentSource);
KESTROM_DECLARE_STRIDED_ROUTINE(s_TransformVertices_Strided_XYZ_0_VFP)
KESTROM_DECLARE_STRIDED_ROUTINE(s_TransformVertices_Strided_XYZ_1_VFP)
KESTROM_DECLARE_STRIDED_ROUTINE(s_TransformVertices_Strided_XYZ_2_VFP)
KESTROM_DECLARE_STRIDED_ROUTINE(s_TransformVertices_Strided_XYZ_3_VFP)
KESTROM_DECLARE_STRIDED_ROUTINE(s_TransformVertices_Strided_XYZ_4_VFP)
KESTROM_DECLARE_STRIDED_ROUTINE(s_TransformVertices_Strided_XYZ_5_VFP)
KESTROM_DECLARE_STRIDED_ROUTINE(s_TransformVertices_Strided_XYZN_0_VFP)
KESTROM_DECLARE_STRIDED_ROUTINE(s_TransformVertices_Strided_XYZN_1_VFP)
KESTROM_DECLARE_STRIDED_ROUTINE(s_TransformVertices_Strided_XYZN_2_VFP)
KESTROM_DECLARE_STRIDED_ROUTINE(s_TransformVertices_Strided_XYZN_3_VFP)
KESTROM_DECLARE_STRIDED_ROUTINE(s_TransformVertices_Strided_XYZN_4_VFP)
KESTROM_DECLARE_STRIDED_ROUTINE(s_TransformVertices_Strided_XYZN_5_VFP)
KESTROM_DECLARE_STRIDED_TANGENT_ROUTINE(s_TransformVertices_Strided_XYZNT_0_VFP)
KESTROM_DECLARE_STRIDED_TANGENT_ROUTINE(s_TransformVertices_Strided_XYZNT_1_VFP)
KESTROM_DECLARE_STRIDED_TANGENT_ROUTINE(s_TransformVertices_Strided_XYZNT_2_VFP)
KESTROM_DECLARE_STRIDED_TANGENT_ROUTINE(s_TransformVertices_Strided_XYZNT_3_VFP)
KESTROM_DECLARE_STRIDED_TANGENT_ROUTINE(s_TransformVertices_Strided_XYZNT_4_VFP)
KESTROM_DECLARE_STRIDED_TANGENT_ROUTINE(s_TransformVertices_Strided_XYZNT_5_VFP)
#undef KESTROM_DECLARE_STRIDED_ROUTINE
#undef KESTROM_DECLARE_STRIDED_TANGENT_ROUTINE
