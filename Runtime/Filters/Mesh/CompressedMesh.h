#pragma once
// The quantised stored form of meshes and of rotation curves.
//
// Packed bit vectors keep values in a little-endian bit stream: stream bit n
// is bit (n mod 8) of byte (n div 8); a value of b bits takes the next b
// bits, least significant first, with no padding between values. Three forms
// share the type name "PackedBitVector": floats quantised over their range,
// unsigned integers, and quaternions in 32 bits each (a 3-bit header naming
// the largest component, then the other three in 9, 10 and 10 bits).
//
// Counts in a stored record are untrusted: unpacking checks that the bit
// size is at most 32 and that the data holds every item, and Decompress
// checks each channel's count against what the mesh can hold before it sizes
// anything (a vector of 0-bit values, a legal form of constant data, stores
// no bytes whatever its count): per-vertex channels against the vertex count
// (at most 65535), indices against the submeshes' and kMeshMaxIndexCount,
// bind poses against kMeshMaxBoneCount. Constant vectors of positions,
// indices and bind poses are further bounded together by the values the
// record stores in bits, so the vertex count every other channel is checked
// against stands on stored bytes. A damaged record drops the channel with an
// error instead of reading past an array or claiming memory.

#include "Runtime/Math/Quaternion.h"
#include "Runtime/Serialize/SerializeUtility.h"

#include <cstdint>
#include <string>
#include <vector>

class Mesh;

class PackedFloatVector
{
public:
    DECLARE_SERIALIZE(PackedBitVector)

    // Quantises count floats to bitSize bits over their range; with
    // adjustBitSize the bits grow by ceil(log2(range)). Clamped to 0..32.
    void PackFloats(const float* data, size_t count, int bitSize, bool adjustBitSize);
    // count floats from item first on (-1: all); false, nothing written,
    // when the vector cannot hold them.
    bool UnpackFloats(float* out, size_t first, long count) const;
    bool IsConsistent() const;

    UInt32 m_NumItems = 0;
    float m_Range = 0.0f;
    float m_Start = 0.0f;
    UInt8 m_BitSize = 0;
    std::vector<UInt8> m_Data;
};

class PackedIntVector
{
public:
    DECLARE_SERIALIZE(PackedBitVector)

    // As few bits as the largest value needs.
    void PackInts(const UInt32* data, size_t count);
    void PackInts(const UInt16* data, size_t count);
    // All m_NumItems values; false, nothing written, when the vector is damaged.
    bool UnpackInts(UInt32* out) const;
    bool UnpackInts(UInt16* out) const;
    bool IsConsistent() const;

    UInt32 m_NumItems = 0;
    UInt8 m_BitSize = 0;
    std::vector<UInt8> m_Data;
};

class PackedQuatVector
{
public:
    DECLARE_SERIALIZE(PackedBitVector)

    void PackQuats(const Quaternionf* data, size_t count);
    bool UnpackQuats(Quaternionf* out) const;
    bool IsConsistent() const;

    UInt32 m_NumItems = 0;
    std::vector<UInt8> m_Data;
};

class CompressedMesh
{
public:
    DECLARE_SERIALIZE(CompressedMesh)

    // Fills this fresh record from the mesh at the level (1 to 3; above 3
    // the float channels get no base bits).
    void Compress(const Mesh& mesh, int level);
    // Refills the mesh's index buffer (its 16-bit flag already read),
    // positions, UV, normals, tangents, skin and, when stored, bind poses.
    void Decompress(Mesh& mesh) const;

    PackedFloatVector m_Vertices;
    PackedFloatVector m_UV;
    PackedFloatVector m_BindPoses;
    PackedFloatVector m_Normals;
    PackedIntVector m_NormalSigns;
    PackedFloatVector m_Tangents;
    PackedIntVector m_TangentSigns;
    PackedIntVector m_Weights;
    PackedIntVector m_BoneIndices;
    PackedIntVector m_Triangles;

private:
    // The most values a vector of 0-bit values may claim (see Decompress).
    uint64_t ConstantItemBound() const;
    template <class Vector>
    bool ClaimsUnstoredItems(const Vector& vector) const;
    void DecompressIndices(Mesh& mesh) const;
    void DecompressBindPoses(Mesh& mesh) const;
    void DecompressUV(Mesh& mesh, size_t vertexCount) const;
    void DecompressNormals(Mesh& mesh, size_t vertexCount) const;
    void DecompressTangents(Mesh& mesh, size_t vertexCount) const;
    void DecompressSkin(Mesh& mesh, size_t vertexCount) const;
};

// The rotation curve of an animation clip, as far as its compressed form
// needs it: a path, keys of quaternion values and slopes, and two wrap modes.
struct QuaternionKeyframe
{
    float time = 0.0f;
    Quaternionf value;
    Quaternionf inSlope;
    Quaternionf outSlope;
};

struct QuaternionCurve
{
    std::string path;
    std::vector<QuaternionKeyframe> keys;
    SInt32 preInfinity = 2;
    SInt32 postInfinity = 2;
};

class CompressedAnimationCurve
{
public:
    DECLARE_SERIALIZE(CompressedAnimationCurve)

    void CompressQuatCurve(const QuaternionCurve& curve);
    // False (logged), with the curve's keys emptied, when the record is damaged.
    bool DecompressQuatCurve(QuaternionCurve& curve) const;

    PackedIntVector m_Times;
    PackedQuatVector m_Values;
    PackedFloatVector m_Slopes;
    SInt32 m_PreInfinity = 0;
    SInt32 m_PostInfinity = 0;
    std::string m_Path;
};
