/*
 * Packs mesh channels and rotation curves into runs of equal-width bit fields and unpacks them
 * again. Floats are stored as steps above a shared minimum, integers at the width of the largest
 * one, and quaternions in 32 bits each. Every packed vector carries its own count, and unpacking
 * first tests that count against the stored bytes, so a damaged record drops a channel or fails a
 * curve before its count sizes memory. Decompress needs the mesh's submeshes and index width to be
 * set beforehand, and the vertex count it takes from the positions then governs the other
 * per-vertex channels.
 */
#include "Runtime/Filters/Mesh/CompressedMesh.h"

#include "Runtime/Filters/Mesh/LodMesh.h"
#include "Runtime/Utilities/LogAssert.h"

#include <algorithm>
#include <cmath>

// ---- The bit stream ----------------------------------------------------------------------

namespace
{

// Rounds up to whole bytes: 5 items of 9 bits are 45 bits, so (45 + 7) / 8 gives 6 bytes. The
// packers and the consistency test share this formula, so what is written passes the test when
// read back.
uint64_t BytesForBits(uint64_t itemCount, uint64_t bitSize)
{
    return (itemCount * bitSize + 7) / 8;
}

// More items than any mesh or curve holds: a damaged count, which must not
// size memory (a vector of 0-bit items needs no data at all).
const uint64_t kMaxPackedItems = uint64_t(1) << 24;

// Items of bitSize bits that data holds in full.
bool HoldsItems(const std::vector<UInt8>& data, uint64_t itemCount, unsigned bitSize)
{
    // The width limit comes first because ReadBits returns at most 32 bits. Data longer than
    // needed is accepted; only a shortage fails.
    return bitSize <= 32 && itemCount <= kMaxPackedItems && data.size() >= BytesForBits(itemCount, bitSize);
}

// A 32-bit shift by 32 is undefined, so full width is a case of its own. Otherwise 8 bits give 255
// and 0 bits give 0.
UInt32 MaxValueForBits(unsigned bitSize)
{
    return bitSize >= 32 ? 0xFFFFFFFFu : (1u << bitSize) - 1u;
}

// Packing ORs into zeroed bytes.
void WriteBits(std::vector<UInt8>& data, uint64_t& bitPosition, UInt32 value, unsigned bitSize)
{
    // Each pass fills what is left of the current byte, lowest bits of the value first. A 20-bit
    // value at bit position 20 starts in byte 2 at offset 4 and is written as 4, 8 and 8 bits. The
    // caller must have sized the data for all items, since nothing here grows it.
    for (unsigned written = 0; written < bitSize;)
    {
        const uint64_t byte = bitPosition >> 3;
        const unsigned offset = unsigned(bitPosition & 7);
        const unsigned take = std::min(8u - offset, bitSize - written);
        data[byte] |= UInt8(((value >> written) & ((1u << take) - 1u)) << offset);
        written += take;
        bitPosition += take;
    }
}

// One little-endian window of up to 8 bytes holds any value of 32 bits or
// fewer at any bit offset; near the end of the data the window is shorter.
UInt32 ReadBits(const std::vector<UInt8>& data, uint64_t& bitPosition, unsigned bitSize)
{
    // The position must lie inside the data, or the subtraction that finds the available bytes
    // would wrap; callers test IsConsistent before reading. The widest case, offset 7 plus 32
    // bits, needs 39 bits and so fits the 64-bit window. A 0-bit read returns 0 and does not move
    // the position.
    const uint64_t byte = bitPosition >> 3;
    const unsigned offset = unsigned(bitPosition & 7);
    bitPosition += bitSize;
    const size_t available = size_t(std::min<uint64_t>(8, data.size() - byte));
    uint64_t window = 0;
    for (size_t i = 0; i < available; ++i)
        window |= uint64_t(data[byte + i]) << (8 * i);
    const uint64_t mask = bitSize >= 32 ? 0xFFFFFFFFull : (uint64_t(1) << bitSize) - 1;
    return UInt32((window >> offset) & mask);
}

// trunc(scale * t) in single precision; scale * 1 may round above 2^32 - 1.
UInt32 Quantise(float scale, float t)
{
    // Truncation means that only t = 1 reaches the top step: with scale 255, t = 0.5 gives 127.5
    // and is stored as 127.
    const float product = scale * t;
    return product >= 4294967295.0f ? 0xFFFFFFFFu : UInt32(product);
}

// The width is ceil(log2(largest + 1)): 255 needs 8 bits, 256 needs 9, and an empty or all-zero
// array needs 0. The 1 is added in double, where the largest 32-bit value does not wrap to 0.
template <class Value>
unsigned BitsForLargest(const Value* data, size_t count)
{
    UInt32 largest = 0;
    for (size_t i = 0; i < count; ++i)
        largest = std::max(largest, UInt32(data[i]));
    return unsigned(std::ceil(std::log2(double(largest) + 1.0)));
}

} // namespace

// ---- PackedFloatVector -----------------------------------------------------------------

void PackedFloatVector::PackFloats(const float* data, size_t count, int bitSize, bool adjustBitSize)
{
    // All fields are reset before the empty exit, so packing no items leaves a valid empty vector
    // whatever was held before. The data pointer is not read when the count is 0.
    m_NumItems = UInt32(count);
    m_Range = 0.0f;
    m_Start = 0.0f;
    m_BitSize = 0;
    m_Data.clear();
    if (count == 0)
        return;
    float smallest = kFloatInfinity, largest = -kFloatInfinity;
    for (size_t i = 0; i < count; ++i)
    {
        smallest = std::min(smallest, data[i]);
        largest = std::max(largest, data[i]);
    }
    m_Range = largest - smallest;
    m_Start = smallest;
    // With adjustBitSize the width follows the range, which keeps the step size about constant. At
    // 16 bits a range of 4 adds log2(4) = 2 bits and a range of 0.25 takes 2 away, for a step near
    // 1/65536 in both cases.
    float bits = float(bitSize);
    if (adjustBitSize)
        bits += std::ceil(std::log2(m_Range));
    // Written as a negated comparison so that NaN also ends up as 0 bits. A range of 0 gives a
    // logarithm of minus infinity and lands here too.
    if (!(bits > 0.0f))
        bits = 0.0f;
    m_BitSize = UInt8(std::min(bits, 32.0f));

    // The bytes are sized before the constant case returns, so a constant array packed at a
    // nonzero width still holds the zeroed bytes that IsConsistent asks for. WriteBits also relies
    // on them being zero.
    m_Data.assign(BytesForBits(count, m_BitSize), 0);
    // A zero range would divide by zero below. The reader tests the same two conditions and
    // returns m_Start for each item.
    if (m_Range == 0.0f || m_BitSize == 0)
        return;
    const float scale = float(MaxValueForBits(m_BitSize));
    const float inverseRange = 1.0f / m_Range;
    uint64_t bitPosition = 0;
    for (size_t i = 0; i < count; ++i)
    {
        // Maps the value to 0..1 over the range, with the clamp absorbing rounding at the ends.
        // Packing -1, 0 and 3 at 8 bits gives start -1 and range 4, so 0 becomes t = 0.25, then
        // 63.75, stored as 63.
        const float t = Clamp01((data[i] - m_Start) * inverseRange);
        WriteBits(m_Data, bitPosition, Quantise(scale, t), m_BitSize);
    }
}

bool PackedFloatVector::IsConsistent() const
{
    return HoldsItems(m_Data, m_NumItems, m_BitSize);
}

// A negative count asks for all items, which passes the range test only when first is 0. The
// caller provides room for the requested items. On false nothing has been written to out.
bool PackedFloatVector::UnpackFloats(float* out, size_t first, long count) const
{
    const uint64_t items = count < 0 ? m_NumItems : uint64_t(count);
    if (!IsConsistent() || first + items > m_NumItems)
        return false;
    if (m_Range == 0.0f || m_BitSize == 0)
    {
        std::fill(out, out + items, m_Start);
        return true;
    }
    // Undoes the scaling of PackFloats. With 8 bits and range 4 the divisor is 63.75, so a stored
    // 63 comes back as 63 / 63.75 - 1, about -0.012 where 0 went in. Truncation places results at
    // or slightly below the original, apart from float rounding.
    const float divisor = float(MaxValueForBits(m_BitSize)) * (1.0f / m_Range);
    // Equal widths allow a start at any item: item 200 at 16 bits begins at bit 3200, which is
    // byte 400. The second UV set is read this way.
    uint64_t bitPosition = uint64_t(first) * m_BitSize;
    for (uint64_t i = 0; i < items; ++i)
        out[i] = float(ReadBits(m_Data, bitPosition, m_BitSize)) / divisor + m_Start;
    return true;
}

// One template serves each transfer function it is instantiated with, so the fields and their
// order cannot differ between them. Changing the order changes the stored form. Align follows the
// single-byte bit size so that what comes next starts on a boundary.
template <class TransferFunction>
void PackedFloatVector::Transfer(TransferFunction& transfer)
{
    TRANSFER(m_NumItems);
    TRANSFER(m_Range);
    TRANSFER(m_Start);
    TRANSFER(m_Data);
    TRANSFER(m_BitSize);
    transfer.Align();
}

// ---- PackedIntVector -------------------------------------------------------------------

namespace
{

// The width is found in a first pass over the values, then each one is written at that width. If
// all values are 0 the width is 0 and no bytes are stored, which leaves the count as the only
// trace of them.
template <class Value>
void PackIntValues(PackedIntVector& vector, const Value* data, size_t count)
{
    vector.m_NumItems = UInt32(count);
    vector.m_BitSize = UInt8(BitsForLargest(data, count));
    vector.m_Data.assign(BytesForBits(count, vector.m_BitSize), 0);
    uint64_t bitPosition = 0;
    for (size_t i = 0; i < count; ++i)
        WriteBits(vector.m_Data, bitPosition, UInt32(data[i]), vector.m_BitSize);
}

// The out array must have room for m_NumItems values, so callers size it from that count after
// checking it. A stored value wider than the 16-bit output type keeps only its low 16 bits. The
// one cause of failure is an inconsistent vector, and then out is untouched.
template <class Value>
bool UnpackIntValues(const PackedIntVector& vector, Value* out)
{
    if (!vector.IsConsistent())
        return false;
    const UInt32 mask = MaxValueForBits(vector.m_BitSize);
    uint64_t bitPosition = 0;
    for (UInt32 i = 0; i < vector.m_NumItems; ++i)
        out[i] = Value(ReadBits(vector.m_Data, bitPosition, vector.m_BitSize) & mask);
    return true;
}

} // namespace

void PackedIntVector::PackInts(const UInt32* data, size_t count) { PackIntValues(*this, data, count); }
void PackedIntVector::PackInts(const UInt16* data, size_t count) { PackIntValues(*this, data, count); }
bool PackedIntVector::UnpackInts(UInt32* out) const { return UnpackIntValues(*this, out); }
bool PackedIntVector::UnpackInts(UInt16* out) const { return UnpackIntValues(*this, out); }

bool PackedIntVector::IsConsistent() const
{
    return HoldsItems(m_Data, m_NumItems, m_BitSize);
}

template <class TransferFunction>
void PackedIntVector::Transfer(TransferFunction& transfer)
{
    TRANSFER(m_NumItems);
    TRANSFER(m_Data);
    TRANSFER(m_BitSize);
    transfer.Align();
}

// ---- PackedQuatVector ------------------------------------------------------------------

namespace
{

// The component after the largest takes 9 bits, the other two 10.
unsigned QuatComponentBits(int component, int largest)
{
    // With the 3-bit header this makes 3 + 9 + 10 + 10 = 32 bits per quaternion. Packing and
    // unpacking must both use this function, because the field widths are not stored.
    return component == (largest + 1) % 4 ? 9 : 10;
}

} // namespace

void PackedQuatVector::PackQuats(const Quaternionf* data, size_t count)
{
    m_NumItems = UInt32(count);
    // Four bytes per quaternion, zeroed because WriteBits only sets bits.
    m_Data.assign(count * 4, 0);
    uint64_t bitPosition = 0;
    for (size_t i = 0; i < count; ++i)
    {
        const float components[4] = {data[i].x, data[i].y, data[i].z, data[i].w};
        // The component of largest magnitude is left out and rebuilt from the unit length, where
        // it loses the least precision. On a tie the earlier one is kept. Input must be normalised
        // for the rebuilt value to match.
        int largest = 0;
        for (int c = 1; c < 4; ++c)
        {
            if (std::fabs(components[c]) > std::fabs(components[largest]))
                largest = c;
        }
        // Bits 0 and 1 hold the index of the omitted component and bit 2 its sign, which the
        // square root cannot give back. For w = -0.9 as the largest the header is 3 + 4 = 7.
        const UInt32 header = UInt32(largest) + (components[largest] < 0.0f ? 4u : 0u);
        WriteBits(m_Data, bitPosition, header, 3);
        for (int c = 0; c < 4; ++c)
        {
            if (c == largest)
                continue;
            const unsigned bits = QuatComponentBits(c, largest);
            // Moves -1..1 to 0..1. In the identity, y = 0 becomes 0.5 * 1023 = 511.5 and is stored
            // as 511, which reads back as 511 / 511.5 - 1, about -0.001.
            const float t = Clamp01((components[c] + 1.0f) * 0.5f);
            WriteBits(m_Data, bitPosition, Quantise(float(MaxValueForBits(bits)), t), bits);
        }
    }
}

bool PackedQuatVector::IsConsistent() const
{
    // The width is fixed at 32 bits, so unlike the other vectors this one has no form that claims
    // items without storing bytes.
    return HoldsItems(m_Data, m_NumItems, 32);
}

bool PackedQuatVector::UnpackQuats(Quaternionf* out) const
{
    if (!IsConsistent())
        return false;
    uint64_t bitPosition = 0;
    for (UInt32 i = 0; i < m_NumItems; ++i)
    {
        // The header is read first because the index in it decides which component is skipped and
        // how wide the others are. Fields follow in x, y, z, w order without the omitted one.
        const UInt32 header = ReadBits(m_Data, bitPosition, 3);
        const int largest = int(header & 3);
        float components[4];
        float sum = 0.0f;
        for (int c = 0; c < 4; ++c)
        {
            if (c == largest)
                continue;
            const unsigned bits = QuatComponentBits(c, largest);
            const UInt32 q = ReadBits(m_Data, bitPosition, bits);
            components[c] = float(double(q) / (double(MaxValueForBits(bits)) * 0.5) - 1.0);
            sum += components[c] * components[c];
        }
        // Components whose squares exceed 1 leave no room: 0, not a NaN.
        const float rest = 1.0f - sum;
        components[largest] = rest > 0.0f ? std::sqrt(rest) : 0.0f;
        if (header & 4)
            components[largest] = -components[largest];
        out[i] = Quaternionf(components[0], components[1], components[2], components[3]);
    }
    return true;
}

template <class TransferFunction>
void PackedQuatVector::Transfer(TransferFunction& transfer)
{
    TRANSFER(m_NumItems);
    TRANSFER(m_Data);
    transfer.Align();
}

// ---- CompressedMesh: packing -------------------------------------------------------------

namespace
{

// Bits per stored value before any adjustment. Normals spanning -1 to 1 at 8 bits come in steps of
// 2 / 255, about 0.008; positions spanning 4 units at 20 bits come in steps of about 0.000004.
const int kPositionBits = 20;
const int kUVBits = 16;
const int kNormalBits = 8;
const int kTangentBits = 8;

// x and y of each vector.
template <class Vector>
std::vector<float> PlanarXY(const Vector* vectors, size_t count)
{
    std::vector<float> xy(count * 2);
    for (size_t i = 0; i < count; ++i)
    {
        xy[i * 2] = vectors[i].x;
        xy[i * 2 + 1] = vectors[i].y;
    }
    return xy;
}

// The reason is a verb phrase that follows the channel name in the message, so texts passed in
// must read on from it.
void LogDroppedChannel(const char* channel, const char* reason)
{
    MeshErrorString(FormatString("Compressed mesh: %s %s; the channel is dropped.", channel, reason));
}

} // namespace

// Channels that the mesh lacks, or that are dropped, leave their packed vectors untouched, so
// those are empty only when the object is fresh. Each channel is packed independently, and its
// element count is what Decompress later compares with the vertex count.
void CompressedMesh::Compress(const Mesh& mesh, int level)
{
    const bool fullPrecision = level <= 3;
    const size_t vertexCount = mesh.m_Vertices.size();
    // The vectors are packed as one flat run of x, y, z floats, so the three axes share one
    // minimum and one range. A mesh that is long on one axis therefore has coarser steps on the
    // other two as well.
    m_Vertices.PackFloats(mesh.m_Vertices.data() ? &mesh.m_Vertices[0].x : nullptr, vertexCount * 3,
                          fullPrecision ? kPositionBits : 0, false);

    // The index buffer is held as bytes, so its size is divided by the element size to get the
    // count. The bit width follows the largest index: 299 needs 9 bits whichever element type the
    // mesh uses.
    if (mesh.m_Use16BitIndices)
        m_Triangles.PackInts(reinterpret_cast<const UInt16*>(mesh.m_IndexBuffer.data()), mesh.m_IndexBuffer.size() / 2);
    else
        m_Triangles.PackInts(reinterpret_cast<const UInt32*>(mesh.m_IndexBuffer.data()), mesh.m_IndexBuffer.size() / 4);

    // A channel that does not hold one element per vertex (a mesh filled
    // field by field) is dropped rather than read past its end.
    auto fits = [vertexCount](size_t size, const char* channel) {
        // An absent channel is normal and returns false without a message; only a size that is
        // neither 0 nor the vertex count is logged.
        if (size == 0 || size == vertexCount)
            return size != 0;
        LogDroppedChannel(channel, "does not hold one element per vertex");
        return false;
    };

    const bool hasUV = fits(mesh.m_UV.size(), "UV");
    const bool hasUV1 = fits(mesh.m_UV1.size(), "UV1");
    if (hasUV)
    {
        // The second set follows the whole first set instead of alternating with it, and both
        // share one range. Nothing marks its presence but the count: four floats per vertex mean
        // two sets, two mean one.
        std::vector<float> uv(vertexCount * (hasUV1 ? 4 : 2));
        std::copy(&mesh.m_UV[0].x, &mesh.m_UV[0].x + vertexCount * 2, uv.begin());
        if (hasUV1)
            std::copy(&mesh.m_UV1[0].x, &mesh.m_UV1[0].x + vertexCount * 2, uv.begin() + vertexCount * 2);
        m_UV.PackFloats(uv.data(), uv.size(), fullPrecision ? kUVBits : 0, true);
    }
    else if (hasUV1)
    {
        MeshErrorString("Mesh compression doesn't work on Meshes wich only have a UV1 channel but no UV0 channel. "
                        "UVs will be dropped.");
    }

    if (fits(mesh.m_Normals.size(), "normals"))
    {
        // Only x and y are stored, since z follows from the unit length up to its sign. The sign
        // goes into a separate vector of 0 or 1, and a z of exactly 0 counts as not positive.
        std::vector<float> xy = PlanarXY(mesh.m_Normals.data(), vertexCount);
        m_Normals.PackFloats(xy.data(), xy.size(), fullPrecision ? kNormalBits : 0, false);
        std::vector<UInt32> signs(vertexCount);
        for (size_t i = 0; i < vertexCount; ++i)
            signs[i] = mesh.m_Normals[i].z > 0.0f ? 1 : 0;
        m_NormalSigns.PackInts(signs.data(), signs.size());
    }

    if (fits(mesh.m_Tangents.size(), "tangents"))
    {
        std::vector<float> xy = PlanarXY(mesh.m_Tangents.data(), vertexCount);
        m_Tangents.PackFloats(xy.data(), xy.size(), fullPrecision ? kTangentBits : 0, false);
        // Two entries per tangent, z then w. Only the sign of w is kept, so it comes back as 1 or
        // -1 whatever its magnitude was.
        std::vector<UInt32> signs(vertexCount * 2);
        for (size_t i = 0; i < vertexCount; ++i)
        {
            signs[i * 2] = mesh.m_Tangents[i].z > 0.0f ? 1 : 0;
            signs[i * 2 + 1] = mesh.m_Tangents[i].w > 0.0f ? 1 : 0;
        }
        m_TangentSigns.PackInts(signs.data(), signs.size());
    }

    if (fits(mesh.m_Skin.size(), "skin"))
    {
        // Each vertex's weights are stored as whole 31sts meant to total 31, and the reader uses
        // the running total to tell where a vertex ends. No per-vertex count is stored, so the
        // number of weights and bone indices written here must match the reader's rule exactly.
        std::vector<UInt32> weights, boneIndices;
        weights.reserve(vertexCount * 3);
        boneIndices.reserve(vertexCount * 4);
        for (const BoneInfluence& influence : mesh.m_Skin)
        {
            const float* w = influence.weight;
            // Index of the last nonzero weight, so zeros between used slots are still written and
            // keep their place. With all weights zero it is 0 and one entry is emitted.
            const int last = w[3] != 0.0f ? 3 : w[2] != 0.0f ? 2 : w[1] != 0.0f ? 1 : 0;
            UInt32 sum = 0;
            int emitted = 0;
            // Stops at a total of 31 or more, because the reader moves to the next vertex there
            // and would take further entries for that vertex's. A first weight of 1 gives 31 and
            // ends the vertex after one entry.
            for (int j = 0; j < 3 && j <= last && sum <= 30; ++j, ++emitted)
            {
                // Weights lie in [0, 1]; anything else would not convert.
                const UInt32 q = UInt32(Clamp01(w[j]) * 31.0f);
                weights.push_back(q);
                boneIndices.push_back(UInt32(influence.boneIndex[j]));
                sum += q;
            }
            // After three weights below 31 the reader takes a fourth index, so one is written even
            // when the fourth weight is 0. With fewer entries the shortfall goes to the last one
            // so that the total closes the vertex: 0.5 and 0.5 become 15 and 15, then 15 and 16.
            if (emitted == 3 && sum <= 30)
                boneIndices.push_back(UInt32(influence.boneIndex[3]));  // its weight is 31 - sum
            else if (emitted < 3 && sum <= 30)
                weights.back() += 31 - sum;
        }
        m_Weights.PackInts(weights.data(), weights.size());
        m_BoneIndices.PackInts(boneIndices.data(), boneIndices.size());
    }
}

// ---- CompressedMesh: unpacking -----------------------------------------------------------

namespace
{

// A vector of 0-bit values (constant data) stores no bytes whatever its
// count, so each one's count is bounded by what the record does store: no
// more values than its largest vector of stored bits holds, or than
// kConstantItemAllowance (one bind pose, a few vertices) when none does. A
// record's constant channels then cost in proportion to its bytes, not up to
// a whole mesh each.
const uint64_t kConstantItemAllowance = 64;

// Shared by the positions, indices and bind poses, whose counts are tested against
// ConstantItemBound.
const char* const kUnstoredCount = "claim more constant values than the record stores";

} // namespace

// The bound counts items, not bits. Consistent positions of 1000 vertices at 20 bits raise it to
// 3000, while a vector whose bytes fall short adds nothing, as its count proves nothing.
uint64_t CompressedMesh::ConstantItemBound() const
{
    uint64_t bound = kConstantItemAllowance;
    auto consider = [&bound](UInt32 items, UInt8 bitSize, bool consistent) {
        if (bitSize != 0 && consistent)
            bound = std::max<uint64_t>(bound, items);
    };
    for (const PackedFloatVector* vector : {&m_Vertices, &m_UV, &m_BindPoses, &m_Normals, &m_Tangents})
        consider(vector->m_NumItems, vector->m_BitSize, vector->IsConsistent());
    for (const PackedIntVector* vector : {&m_NormalSigns, &m_TangentSigns, &m_Weights, &m_BoneIndices, &m_Triangles})
        consider(vector->m_NumItems, vector->m_BitSize, vector->IsConsistent());
    return bound;
}

// Only 0-bit vectors can be refused here; for the others IsConsistent already ties the count to
// the bytes.
template <class Vector>
bool CompressedMesh::ClaimsUnstoredItems(const Vector& vector) const
{
    return vector.m_BitSize == 0 && vector.m_NumItems > ConstantItemBound();
}

// The order matters: the positions settle the vertex count before the channels that are checked
// against it. If the positions are dropped the count becomes 0, and any UVs or weights present are
// then dropped too. Indices and bind poses do not depend on it.
void CompressedMesh::Decompress(Mesh& mesh) const
{
    DecompressIndices(mesh);

    // Three floats make a vertex, and a remainder of one or two floats is ignored by the division.
    size_t vertexCount = m_Vertices.m_NumItems / 3;
    const char* problem = !m_Vertices.IsConsistent()        ? "do not match their stored size"
                          : vertexCount > kMeshMaxVertexCount ? "are more than a mesh's 65535 vertices"
                          : ClaimsUnstoredItems(m_Vertices)   ? kUnstoredCount
                                                              : nullptr;
    if (problem != nullptr)
    {
        LogDroppedChannel("positions", problem);
        mesh.m_Vertices.clear();
        vertexCount = 0;
    }
    mesh.m_Vertices.resize_initialized(vertexCount, Vector3f::zero);
    if (vertexCount != 0 && !m_Vertices.UnpackFloats(&mesh.m_Vertices[0].x, 0, long(vertexCount * 3)))
    {
        LogDroppedChannel("positions", "do not match their stored size");
        mesh.m_Vertices.clear();
        vertexCount = 0;
    }

    DecompressUV(mesh, vertexCount);
    DecompressBindPoses(mesh);
    DecompressNormals(mesh, vertexCount);
    DecompressTangents(mesh, vertexCount);
    DecompressSkin(mesh, vertexCount);
}

namespace
{

// The indices the mesh's submeshes (read before the record) draw: where the
// furthest one ends, in index elements.
uint64_t SubMeshIndexExtent(const Mesh& mesh)
{
    const uint64_t elementSize = mesh.GetIndexElementSize();
    // Takes the furthest end and not the sum, as submeshes may share or skip ranges. A submesh at
    // byte 600 with 2-byte indices and 300 of them ends at element 300 + 300 = 600.
    uint64_t extent = 0;
    for (const SubMesh& submesh : mesh.GetSubMeshes())
        extent = std::max(extent, submesh.firstByte / elementSize + uint64_t(submesh.indexCount));
    return extent;
}

} // namespace

// Needs m_Use16BitIndices and the submeshes to be in place, since they decide the element size and
// the largest count accepted. A refused record leaves the mesh with an empty index buffer.
void CompressedMesh::DecompressIndices(Mesh& mesh) const
{
    const size_t count = m_Triangles.m_NumItems;
    const bool sixteenBit = mesh.m_Use16BitIndices != 0;
    // A vector of 0-bit values stores no bytes for any count: the count must
    // be one the mesh can hold before it sizes the buffer.
    const char* problem = !m_Triangles.IsConsistent()           ? "do not match their stored size"
                          : count > SubMeshIndexExtent(mesh)     ? "outnumber the indices its submeshes draw"
                          : count > kMeshMaxIndexCount           ? "are more than a mesh takes"
                          : ClaimsUnstoredItems(m_Triangles)     ? kUnstoredCount
                                                                 : nullptr;
    if (problem != nullptr)
    {
        LogDroppedChannel("indices", problem);
        mesh.m_IndexBuffer.clear();
        return;
    }
    mesh.m_IndexBuffer.resize_initialized(count * (sixteenBit ? 2 : 4), 0);
    if (count == 0)
        return;
    // The results need no test: unpacking integers fails only for an inconsistent vector, which
    // was ruled out above.
    if (sixteenBit)
        m_Triangles.UnpackInts(reinterpret_cast<UInt16*>(mesh.m_IndexBuffer.data()));
    else
        m_Triangles.UnpackInts(reinterpret_cast<UInt32*>(mesh.m_IndexBuffer.data()));
}

// Sixteen floats make one matrix. An empty or refused record returns before the mesh's bind poses
// are touched.
void CompressedMesh::DecompressBindPoses(Mesh& mesh) const
{
    if (m_BindPoses.m_NumItems == 0)
        return;
    const size_t count = m_BindPoses.m_NumItems / 16;
    const char* problem = count > kMeshMaxBoneCount          ? "are more than a mesh's 65535 bones"
                          : !m_BindPoses.IsConsistent()       ? "do not match their stored size"
                          : ClaimsUnstoredItems(m_BindPoses)  ? kUnstoredCount
                                                              : nullptr;
    if (problem != nullptr)
    {
        LogDroppedChannel("bind poses", problem);
        return;
    }
    // The matrices lie one after another, so a single unpack starting at the first one's floats
    // fills them all.
    mesh.m_BindPose.resize_initialized(count, Matrix4x4f::identity);
    if (count != 0 && !m_BindPoses.UnpackFloats(mesh.m_BindPose[0].GetPtr(), 0, long(count * 16)))
    {
        LogDroppedChannel("bind poses", "do not match their stored size");
        mesh.m_BindPose.clear();
    }
}

void CompressedMesh::DecompressUV(Mesh& mesh, size_t vertexCount) const
{
    if (m_UV.m_NumItems == 0)
        return;
    const uint64_t items = m_UV.m_NumItems;
    // The count alone tells the sets apart: for 100 vertices, 200 values are one set and 400 are
    // two. Requiring an exact match also bounds the allocation by the vertex count, so a constant
    // UV vector needs no further test.
    const bool bothSets = items == uint64_t(vertexCount) * 4;
    if (vertexCount == 0 || (items != uint64_t(vertexCount) * 2 && !bothSets))
    {
        LogDroppedChannel("UV", "do not hold two or four values per vertex");
        return;
    }

    // Left uninitialised because a successful unpack writes each element, and a failed one clears
    // both sets below.
    mesh.m_UV.resize_uninitialized(vertexCount);
    bool unpacked = m_UV.UnpackFloats(&mesh.m_UV[0].x, 0, long(vertexCount * 2));
    if (unpacked && bothSets)
    {
        mesh.m_UV1.resize_uninitialized(vertexCount);
        unpacked = m_UV.UnpackFloats(&mesh.m_UV1[0].x, vertexCount * 2, long(vertexCount * 2));
    }
    if (!unpacked)
    {
        LogDroppedChannel("UV", "do not match their stored size");
        mesh.m_UV.clear();
        mesh.m_UV1.clear();
    }
}

namespace
{

// z from a unit vector's x and y; (x, y, 0) normalised when they are too long.
void RestoreZ(float& x, float& y, float& z)
{
    // Truncated components can be slightly too long for a unit vector, which makes this negative.
    // For x = 0.6 and y = 0 it is 0.64 and z is 0.8. For x = 0.9 and y = 0.6 it is -0.17, and the
    // pair is scaled to about 0.83 and 0.55 with z at 0.
    const float zSquared = 1.0f - x * x - y * y;
    if (zSquared >= 0.0f)
    {
        z = std::sqrt(zSquared);
        return;
    }
    z = 0.0f;
    // The squares sum to more than 1 on this path, so the division cannot be by zero.
    const float length = std::sqrt(x * x + y * y);
    x /= length;
    y /= length;
}

} // namespace

namespace
{

// The x, y pairs of a unit-vector channel and their sign values
// (signsPerVector each); false, logged, when the record is damaged.
bool UnpackPlanarChannel(const PackedFloatVector& planar, const PackedIntVector& signs, size_t signsPerVector,
                         size_t vertexCount, const char* channel, std::vector<float>& outXY,
                         std::vector<UInt32>& outSigns)
{
    // Counts are compared with the vertex count before any vector is sized, which also limits
    // constant channels that store no bytes. Fewer vectors than vertices are accepted, but each
    // one present must have its signs.
    const size_t count = planar.m_NumItems / 2;
    if (count > vertexCount || signs.m_NumItems < count * signsPerVector ||
        signs.m_NumItems > vertexCount * signsPerVector)
    {
        LogDroppedChannel(channel, "outnumber the vertices or their signs, or their signs the vertices");
        return false;
    }
    if (!planar.IsConsistent() || !signs.IsConsistent())
    {
        LogDroppedChannel(channel, "do not match their stored size");
        return false;
    }
    outXY.resize(count * 2);
    outSigns.resize(signs.m_NumItems);
    if (!planar.UnpackFloats(outXY.data(), 0, long(count * 2)) || !signs.UnpackInts(outSigns.data()))
    {
        LogDroppedChannel(channel, "do not match their stored size");
        return false;
    }
    return true;
}

} // namespace

void CompressedMesh::DecompressNormals(Mesh& mesh, size_t vertexCount) const
{
    std::vector<float> xy;
    std::vector<UInt32> signs;
    if (m_Normals.m_NumItems == 0 || !UnpackPlanarChannel(m_Normals, m_NormalSigns, 1, vertexCount, "normals", xy, signs))
        return;
    // Sized to the full vertex count, so vertices beyond the stored normals keep a zero normal. An
    // empty or damaged channel returns before this and leaves the mesh's normals as they were.
    mesh.m_Normals.resize_initialized(vertexCount, Vector3f::zero);
    for (size_t i = 0; i < xy.size() / 2; ++i)
    {
        Vector3f& normal = mesh.m_Normals[i];
        normal.x = xy[i * 2];
        normal.y = xy[i * 2 + 1];
        RestoreZ(normal.x, normal.y, normal.z);
        // The root is never negative, so a 0 sign flips it; this mirrors the packing test for z
        // above 0.
        if (signs[i] == 0)
            normal.z = -normal.z;
    }
}

void CompressedMesh::DecompressTangents(Mesh& mesh, size_t vertexCount) const
{
    std::vector<float> xy;
    std::vector<UInt32> signs;
    if (m_Tangents.m_NumItems == 0 ||
        !UnpackPlanarChannel(m_Tangents, m_TangentSigns, 2, vertexCount, "tangents", xy, signs))
        return;
    // Zeroed in all four components, so tangents the record does not reach have w = 0 rather than
    // 1 or -1.
    mesh.m_Tangents.resize_initialized(vertexCount, Vector4f(0.0f, 0.0f, 0.0f, 0.0f));
    for (size_t i = 0; i < xy.size() / 2; ++i)
    {
        Vector4f& tangent = mesh.m_Tangents[i];
        tangent.x = xy[i * 2];
        tangent.y = xy[i * 2 + 1];
        RestoreZ(tangent.x, tangent.y, tangent.z);
        // Signs come in pairs: tangent 5 finds the sign of z at entry 10 and that of w at entry
        // 11.
        if (signs[i * 2] == 0)
            tangent.z = -tangent.z;
        tangent.w = signs[i * 2 + 1] != 0 ? 1.0f : -1.0f;
    }
}

void CompressedMesh::DecompressSkin(Mesh& mesh, size_t vertexCount) const
{
    if (m_Weights.m_NumItems == 0)
        return;
    // A vertex stores one to three weights and as many bone indices, or one
    // more: counts past that are damage, found before they size anything.
    if (uint64_t(m_Weights.m_NumItems) > uint64_t(vertexCount) * 3 ||
        uint64_t(m_BoneIndices.m_NumItems) > uint64_t(vertexCount) * 4)
    {
        LogDroppedChannel("bone weights", "outnumber the vertices");
        return;
    }
    if (!m_Weights.IsConsistent() || !m_BoneIndices.IsConsistent())
    {
        LogDroppedChannel("bone weights", "do not match their stored size");
        return;
    }
    std::vector<UInt32> weights(m_Weights.m_NumItems);
    std::vector<UInt32> boneIndices(m_BoneIndices.m_NumItems);
    if (!m_Weights.UnpackInts(weights.data()) || !m_BoneIndices.UnpackInts(boneIndices.data()))
    {
        LogDroppedChannel("bone weights", "do not match their stored size");
        return;
    }
    // Built aside and swapped in only at the end, so a fault found halfway leaves the mesh's own
    // skin unchanged. Starting from zero also gives unused slots a weight and bone index of 0.
    dynamic_array<BoneInfluence> skin;
    BoneInfluence zero = {};
    skin.resize_initialized(vertexCount, zero);

    const char* problem = nullptr;
    // The walk's state: the vertex being filled, the next unread bone index, the slot within the
    // vertex, and its total in 31sts. The two input arrays advance separately because a vertex may
    // take one more bone index than weights.
    size_t vertex = 0, nextBone = 0;
    int slot = 0;
    UInt32 sum = 0;
    auto takeBone = [&](SInt32& boneIndex) {
        if (nextBone >= boneIndices.size())
            return false;
        boneIndex = SInt32(boneIndices[nextBone++]);
        return true;
    };
    // Stored weights 15, 16, 7, 7, 7 are two vertices. The first closes at 31 after two bone
    // indices. The second reaches 21 with three slots full, so its fourth weight is (31 - 21) / 31
    // and it uses four bone indices.
    for (size_t i = 0; i < weights.size() && problem == nullptr; ++i)
    {
        if (vertex >= vertexCount)
        {
            problem = "outnumber the vertices";
            break;
        }
        BoneInfluence& influence = skin[vertex];
        influence.weight[slot] = float(double(weights[i]) / 31.0);
        if (!takeBone(influence.boneIndex[slot]))
            problem = "have too few bone indices";
        sum += weights[i];
        ++slot;
        // Tested before the slot count, so three weights that already total 31 or more close the
        // vertex without taking a fourth bone index.
        if (sum > 30)
        {
            ++vertex;
            slot = 0;
            sum = 0;
        }
        else if (slot == 3)
        {
            // The fourth weight is not stored but is the remainder to 31; the total is at most 30
            // here, so the unsigned subtraction cannot wrap.
            influence.weight[3] = float(double(31 - sum) / 31.0);
            if (!takeBone(influence.boneIndex[3]))
                problem = "have too few bone indices";
            ++vertex;
            slot = 0;
            sum = 0;
        }
    }
    if (problem != nullptr)
    {
        LogDroppedChannel("bone weights", problem);
        return;
    }
    mesh.m_Skin.swap(skin);
}

// The order of these fields belongs to the stored form. Each vector aligns itself at its end, so
// no Align is needed between them.
template <class TransferFunction>
void CompressedMesh::Transfer(TransferFunction& transfer)
{
    TRANSFER(m_Vertices);
    TRANSFER(m_UV);
    TRANSFER(m_BindPoses);
    TRANSFER(m_Normals);
    TRANSFER(m_Tangents);
    TRANSFER(m_Weights);
    TRANSFER(m_NormalSigns);
    TRANSFER(m_TangentSigns);
    TRANSFER(m_BoneIndices);
    TRANSFER(m_Triangles);
}

// ---- CompressedAnimationCurve ------------------------------------------------------------

namespace
{

const int kSlopeBits = 6;

// Compares components exactly, so a quaternion and its negation differ although they are the same
// rotation. A NaN component makes even equal input differ.
bool SameQuaternion(const Quaternionf& a, const Quaternionf& b)
{
    return a.x == b.x && a.y == b.y && a.z == b.z && a.w == b.w;
}

void AppendQuaternion(std::vector<float>& values, const Quaternionf& q)
{
    values.insert(values.end(), {q.x, q.y, q.z, q.w});
}

} // namespace

void CompressedAnimationCurve::CompressQuatCurve(const QuaternionCurve& curve)
{
    const std::vector<QuaternionKeyframe>& keys = curve.keys;
    const size_t count = keys.size();

    // Starting from 0 keeps the times of a curve without negative keys as they are. Negative times
    // would not convert to unsigned, so they shift the whole curve up to start at 0, and the shift
    // is not stored.
    float earliest = 0.0f;
    for (const QuaternionKeyframe& key : keys)
        earliest = std::min(earliest, key.time);
    std::vector<UInt32> differences(count);
    UInt32 previous = 0;
    for (size_t i = 0; i < count; ++i)
    {
        // Times are cut to whole hundredths and stored as gaps, which need fewer bits in ascending
        // order: 0, 0.5 and 1.25 become 0, 50 and 125, then gaps of 0, 50 and 75, which fit in 7
        // bits.
        const UInt32 hundredths = UInt32((keys[i].time - earliest) * 100.0f);
        differences[i] = hundredths - previous;
        previous = hundredths;
    }
    m_Times.PackInts(differences.data(), count);

    std::vector<Quaternionf> values(count);
    bool slopesDiffer = false;
    std::vector<float> slopes;
    slopes.reserve(count * 8);
    for (size_t i = 0; i < count; ++i)
    {
        values[i] = keys[i].value;
        AppendQuaternion(slopes, keys[i].inSlope);
        slopesDiffer = slopesDiffer || !SameQuaternion(keys[i].inSlope, keys[i].outSlope);
    }
    // Out slopes are appended after all in slopes, and only if some key needs them. The count then
    // tells the reader which form it has: 4 floats per key or 8.
    if (slopesDiffer)
    {
        for (const QuaternionKeyframe& key : keys)
            AppendQuaternion(slopes, key.outSlope);
    }
    m_Values.PackQuats(values.data(), count);
    m_Slopes.PackFloats(slopes.data(), slopes.size(), kSlopeBits, false);
    m_PreInfinity = curve.preInfinity;
    m_PostInfinity = curve.postInfinity;
    m_Path = curve.path;
}

// The keys are cleared before any check, so on false the curve has none, while its path and
// infinity modes are left alone. A record with no keys and no slopes is valid and returns true.
bool CompressedAnimationCurve::DecompressQuatCurve(QuaternionCurve& curve) const
{
    const size_t count = m_Times.m_NumItems;
    curve.keys.clear();
    if (!m_Times.IsConsistent() || !m_Values.IsConsistent() || !m_Slopes.IsConsistent())
    {
        ErrorString("Compressed rotation curve \"" + m_Path + "\" is damaged: its sizes do not match its data.");
        return false;
    }
    // The values take 32 stored bits each, so their count bounds the times
    // and slopes, whose 0-bit forms store nothing; checked before sizing.
    const bool slopesValid = uint64_t(m_Slopes.m_NumItems) == uint64_t(count) * 4 ||
                             uint64_t(m_Slopes.m_NumItems) == uint64_t(count) * 8;
    if (m_Values.m_NumItems != count || !slopesValid)
    {
        ErrorString("Compressed rotation curve \"" + m_Path + "\" is damaged: its keys, values and slopes disagree.");
        return false;
    }
    std::vector<UInt32> differences(count);
    std::vector<Quaternionf> values(count);
    std::vector<float> slopes(m_Slopes.m_NumItems);
    if (!m_Times.UnpackInts(differences.data()) || !m_Values.UnpackQuats(values.data()) ||
        !m_Slopes.UnpackFloats(slopes.data(), 0, -1))
    {
        ErrorString("Compressed rotation curve \"" + m_Path + "\" is damaged: its keys, values and slopes disagree.");
        return false;
    }

    // For 10 keys, 40 floats mean shared slopes and 80 mean separate ones. With separate slopes,
    // key 2 reads its in slope from 8 and its out slope from 10 * 4 + 8 = 48.
    const bool separateOutSlopes = m_Slopes.m_NumItems == count * 8;
    curve.keys.resize(count);
    UInt32 time = 0;
    for (size_t i = 0; i < count; ++i)
    {
        QuaternionKeyframe& key = curve.keys[i];
        // The gaps are summed as integers and scaled afterwards, so rounding does not build up
        // along the curve.
        time += differences[i];
        key.time = float(double(time) * 0.01);
        key.value = values[i];
        const float* in = &slopes[i * 4];
        const float* out = separateOutSlopes ? &slopes[count * 4 + i * 4] : in;
        key.inSlope = Quaternionf(in[0], in[1], in[2], in[3]);
        key.outSlope = Quaternionf(out[0], out[1], out[2], out[3]);
    }
    curve.preInfinity = m_PreInfinity;
    curve.postInfinity = m_PostInfinity;
    curve.path = m_Path;
    return true;
}

template <class TransferFunction>
void CompressedAnimationCurve::Transfer(TransferFunction& transfer)
{
    TRANSFER(m_Path);
    TRANSFER(m_Times);
    TRANSFER(m_Values);
    TRANSFER(m_Slopes);
    TRANSFER(m_PreInfinity);
    TRANSFER(m_PostInfinity);
}

// The mesh's routine and the animation clip's reach these from other units.
INSTANTIATE_TEMPLATE_TRANSFER(PackedFloatVector)
INSTANTIATE_TEMPLATE_TRANSFER(PackedIntVector)
INSTANTIATE_TEMPLATE_TRANSFER(PackedQuatVector)
INSTANTIATE_TEMPLATE_TRANSFER(CompressedMesh)
INSTANTIATE_TEMPLATE_TRANSFER(CompressedAnimationCurve)
