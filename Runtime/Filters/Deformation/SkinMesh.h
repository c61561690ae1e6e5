#pragma once
// CPU skinning: one SkinMeshInfo per skinned mesh and frame, prepared on the
// main thread; DeformSkinnedMesh may run on a worker. The vertex layout the
// loops read and write is the interleaved channel order with only the
// channels present: position, normal, the block copied unchanged (colour and
// texture coordinates), tangent.

#include "Runtime/Math/AABB.h"
#include "Runtime/Math/Matrix4x4.h"

struct SkinMeshInfo
{
    Matrix4x4f worldToLocal;
    // One world matrix per bone, held by the renderer and reused from frame
    // to frame (not freed by Release).
    const Matrix4x4f* boneMatrices = nullptr;
    const Matrix4x4f* bindPoses = nullptr;
    int bonesPerVertex = 0;
    // One int32 bone index, BoneInfluence2 or BoneInfluence per vertex.
    const void* influences = nullptr;
    int boneCount = 0;
    const void* inVertices = nullptr;
    void* outVertices = nullptr;
    int inStride = 0;
    int outStride = 0;
    int copyOffset = 0;
    int copySize = 0;
    int normalOffset = 0;
    int tangentOffset = 0;
    bool hasNormals = false;
    // Tangents are deformed only with normals.
    bool hasTangents = false;
    // Otherwise outVertices is a positions-only array the record owns.
    bool outIsVBO = false;
    AABB* boundsOut = nullptr;
    int vertexCount = 0;
    // Valid only inside DeformSkinnedMesh.
    const Matrix4x4f* skinMatrices = nullptr;
    void* renderer = nullptr;

    void Release();
};

// Skin matrices (worldToLocal x bone x bind pose, so the result is in the
// renderer's space without scale), then SkinMesh.
void DeformSkinnedMesh(SkinMeshInfo& info);
// Writes the deformed vertices and, when asked, their bounds. A
// bonesPerVertex other than 1, 2 or 4 deforms nothing and keeps the bounds.
void SkinMesh(SkinMeshInfo& info);
// Whether DeformSkinnedMesh keeps the skin matrices of boneCount bones on
// the heap (above 2000 bytes) rather than the stack.
bool SkinMatricesUseHeap(int boneCount);
// The plain loops alone, which the routines must match.
void SkinMeshPlain(SkinMeshInfo& info);
