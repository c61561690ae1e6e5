/*
 * Deforms mesh vertices on the CPU by blending bone matrices. DeformSkinnedMesh builds one skin
 * matrix per bone in a temporary buffer, points the record at it and calls SkinMesh, which hands
 * the vertices to a VFP routine when one fits their layout and no bounds are wanted. Otherwise
 * SkinMeshPlain walks the vertices itself, taking a blended matrix from BlendFor for each. No
 * changing state is kept outside the record, so records with separate outputs can be deformed on
 * different threads.
 */
#include "Runtime/Filters/Deformation/SkinMesh.h"

#include "Runtime/Filters/Mesh/LodMesh.h"
#include "Runtime/GfxDevice/VFPRoutines.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <limits>

namespace
{
const size_t kStackSkinMatrixBytes = 2000;
// Must stay a power of two: DeformSkinnedMesh rounds addresses up with a mask made from it.
const size_t kSkinMatrixAlignment = 32;

// The blended matrix of one vertex, as 12 floats: the 3x3 part by columns,
// then the translation.
struct Blend
{
    float m[12];

    // Starts the sum by overwriting m, which has no initial value, so it has to come before any
    // Add.
    void Set(const Matrix4x4f& bone, float weight)
    {
        for (int c = 0; c < 3; ++c)
            for (int r = 0; r < 3; ++r)
                m[c * 3 + r] = bone.Get(r, c) * weight;
        for (int r = 0; r < 3; ++r)
            m[9 + r] = bone.Get(r, 3) * weight;
    }
    void Add(const Matrix4x4f& bone, float weight)
    {
        for (int c = 0; c < 3; ++c)
            for (int r = 0; r < 3; ++r)
                m[c * 3 + r] += bone.Get(r, c) * weight;
        for (int r = 0; r < 3; ++r)
            m[9 + r] += bone.Get(r, 3) * weight;
    }
    // Leaves out the translation, as directions need, and does not normalise the result. The input
    // is read before out is written, so both may be the same array.
    void Rotate(const float* in, float* out) const
    {
        const float x = in[0], y = in[1], z = in[2];
        for (int r = 0; r < 3; ++r)
            out[r] = m[r] * x + m[3 + r] * y + m[6 + r] * z;
    }
    void Point(const float* in, float* out) const
    {
        Rotate(in, out);
        for (int r = 0; r < 3; ++r)
            out[r] += m[9 + r];
    }
};

// bonesPerVertex also tells which element type influences points to, so the two must be set
// together. Weights are used as stored; nothing here brings their sum to 1.
Blend BlendFor(const SkinMeshInfo& info, int vertex)
{
    Blend blend;
    const Matrix4x4f* bones = info.skinMatrices;
    if (info.bonesPerVertex == 1)
    {
        blend.Set(bones[static_cast<const SInt32*>(info.influences)[vertex]], 1.0f);
    }
    else if (info.bonesPerVertex == 2)
    {
        const BoneInfluence2& influence = static_cast<const BoneInfluence2*>(info.influences)[vertex];
        blend.Set(bones[influence.boneIndex[0]], influence.weight[0]);
        blend.Add(bones[influence.boneIndex[1]], influence.weight[1]);
    }
    else
    {
        const BoneInfluence& influence = static_cast<const BoneInfluence*>(info.influences)[vertex];
        blend.Set(bones[influence.boneIndex[0]], influence.weight[0]);
        for (int k = 1; k < 4; ++k)
            blend.Add(bones[influence.boneIndex[k]], influence.weight[k]);
    }
    return blend;
}

// The device routine for the record's layout, or null when the layout is
// not the packed one the routines assume or the copied block is neither 2
// nor 4 words.
SkinVerticesFunction RoutineFor(const SkinMeshInfo& info)
{
    const int words = info.copySize / 4;
    if (words != 2 && words != 4)
        return nullptr;
    const bool normals = info.hasNormals;
    const bool tangents = normals && info.hasTangents;
    // Position, normal, two copied words and a tangent give 12 + 12 + 8 + 16 = 48 bytes.
    const int packed = 12 + (normals ? 12 : 0) + words * 4 + (tangents ? 16 : 0);
    // When the output drops the tangent, a 48-byte input meets a 32-byte output; the strides
    // cannot both equal packed, and the plain loops take over.
    if (info.inStride != packed || info.outStride != packed || info.copyOffset != (normals ? 24 : 12))
        return nullptr;
    static const SkinVerticesFunction kRoutines[3][3][2] = {
        {{s_SkinVertices_NoNormals_VFP, s_SkinVertices_NoNormals_Copy4Ints_VFP},
         {s_SkinVertices_VFP, s_SkinVertices_Copy4Ints_VFP},
         {s_SkinVertices_Tangents_VFP, s_SkinVertices_Tangents_Copy4Ints_VFP}},
        {{s_SkinVertices2Bones_NoNormals_VFP, s_SkinVertices2Bones_NoNormals_Copy4Ints_VFP},
         {s_SkinVertices2Bones_VFP, s_SkinVertices2Bones_Copy4Ints_VFP},
         {s_SkinVertices2Bones_Tangents_VFP, s_SkinVertices2Bones_Tangents_Copy4Ints_VFP}},
        {{s_SkinVertices4Bones_NoNormals_VFP, s_SkinVertices4Bones_NoNormals_Copy4Ints_VFP},
         {s_SkinVertices4Bones_VFP, s_SkinVertices4Bones_Copy4Ints_VFP},
         {s_SkinVertices4Bones_Tangents_VFP, s_SkinVertices4Bones_Tangents_Copy4Ints_VFP}}};
    // Maps 1, 2 and 4 bones to rows 0, 1 and 2. SkinMesh has already turned other counts away.
    const int bones = info.bonesPerVertex == 1 ? 0 : info.bonesPerVertex == 2 ? 1 : 2;
    const int kind = !normals ? 0 : tangents ? 2 : 1;
    return kRoutines[bones][kind][words == 4 ? 1 : 0];
}

bool HasSupportedBoneCount(const SkinMeshInfo& info)
{
    return info.bonesPerVertex == 1 || info.bonesPerVertex == 2 || info.bonesPerVertex == 4;
}
} // namespace

void SkinMeshInfo::Release()
{
    boneMatrices = nullptr;
    // Only the positions-only array comes from malloc; a mapped vertex buffer must not be freed
    // here. Clearing the pointer makes a second call do nothing.
    if (!outIsVBO)
        std::free(outVertices);
    outVertices = nullptr;
}

bool SkinMatricesUseHeap(int boneCount)
{
    // With 64-byte matrices, 30 bones need 1920 + 31 = 1951 bytes and stay on the stack, while 31
    // need 2015 and go to the heap.
    return size_t(boneCount) * sizeof(Matrix4x4f) + kSkinMatrixAlignment - 1 >= kStackSkinMatrixBytes;
}

void SkinMeshPlain(SkinMeshInfo& info)
{
    if (!HasSupportedBoneCount(info))
        return;
    const bool tangents = info.hasNormals && info.hasTangents;
    // The box starts inside out, so the first vertex replaces both corners.
    const float inf = std::numeric_limits<float>::infinity();
    Vector3f boxMin(inf, inf, inf), boxMax(-inf, -inf, -inf);
    const uint8_t* in = static_cast<const uint8_t*>(info.inVertices);
    uint8_t* out = static_cast<uint8_t*>(info.outVertices);
    for (int v = 0; v < info.vertexCount; ++v, in += info.inStride, out += info.outStride)
    {
        const Blend blend = BlendFor(info, v);
        // Results are gathered in locals before they are written, so input and output may be the
        // same memory if the strides agree.
        float position[3];
        blend.Point(reinterpret_cast<const float*>(in), position);
        if (info.hasNormals)
        {
            float normal[3];
            blend.Rotate(reinterpret_cast<const float*>(in + info.normalOffset), normal);
            std::memcpy(out + info.normalOffset, normal, sizeof normal);
        }
        if (info.copySize > 0)
            std::memmove(out + info.copyOffset, in + info.copyOffset, size_t(info.copySize));
        if (tangents)
        {
            float tangent[4];
            blend.Rotate(reinterpret_cast<const float*>(in + info.tangentOffset), tangent);
            // The fourth tangent component is carried over unchanged; the blend turns only the
            // first three.
            std::memcpy(&tangent[3], in + info.tangentOffset + 12, 4);
            std::memcpy(out + info.tangentOffset, tangent, sizeof tangent);
        }
        std::memcpy(out, position, sizeof position);
        const Vector3f p(position[0], position[1], position[2]);
        boxMin = Min(boxMin, p);
        boxMax = Max(boxMax, p);
    }
    // AABB takes a centre and half sizes: x from 1 to 5 gives centre 3 and extent 2.
    if (info.boundsOut != nullptr)
        *info.boundsOut = AABB((boxMin + boxMax) * 0.5f, (boxMax - boxMin) * 0.5f);
}

void SkinMesh(SkinMeshInfo& info)
{
    if (!HasSupportedBoneCount(info))
        return;
    // The routines have no bounds parameter, so a request for bounds forces the plain loops.
    SkinVerticesFunction routine = info.boundsOut == nullptr ? RoutineFor(info) : nullptr;
    if (routine == nullptr)
    {
        SkinMeshPlain(info);
        return;
    }
    const uint8_t* begin = static_cast<const uint8_t*>(info.inVertices);
    routine(info.skinMatrices, begin, begin + size_t(info.vertexCount) * size_t(info.inStride), info.influences,
            info.outVertices);
}

void DeformSkinnedMesh(SkinMeshInfo& info)
{
    // The extra 31 bytes leave room to move the start up to an aligned address.
    const size_t bytes = size_t(info.boneCount) * sizeof(Matrix4x4f) + kSkinMatrixAlignment - 1;
    alignas(kSkinMatrixAlignment) uint8_t stackBuffer[kStackSkinMatrixBytes];
    void* heapBuffer = SkinMatricesUseHeap(info.boneCount) ? std::malloc(bytes) : nullptr;
    uint8_t* raw = heapBuffer != nullptr ? static_cast<uint8_t*>(heapBuffer) : stackBuffer;
    // A null heapBuffer also means the stack was chosen, so the size test is repeated. Going on
    // after a failed malloc would overrun stackBuffer.
    if (SkinMatricesUseHeap(info.boneCount) && heapBuffer == nullptr)
        return;
    // Rounds up to the next multiple of 32: 0x1010 becomes 0x1020, and an aligned address stays
    // put.
    Matrix4x4f* skinMatrices = reinterpret_cast<Matrix4x4f*>(
        (reinterpret_cast<uintptr_t>(raw) + kSkinMatrixAlignment - 1) & ~uintptr_t(kSkinMatrixAlignment - 1));
    for (int i = 0; i < info.boneCount; ++i)
    {
        Matrix4x4f boneInLocal;
        // The order matters: a vertex goes through the bind pose first, then the bone's world
        // matrix, then into the renderer's space.
        MultiplyMatrices4x4_VFP(&info.worldToLocal, &info.boneMatrices[i], &boneInLocal);
        MultiplyMatrices4x4_VFP(&boneInLocal, &info.bindPoses[i], &skinMatrices[i]);
    }
    info.skinMatrices = skinMatrices;
    SkinMesh(info);
    // The buffer ends with this call, so the record must not keep pointing at it.
    info.skinMatrices = nullptr;
    std::free(heapBuffer);
}
