// The mesh's stored form: a golden stream, bit-exact plain round trips, the
// compressed form, the data tool's fixtures, and damaged data that is read
// and woken without reading past an array.

#include "Runtime/Filters/Mesh/CompressedMesh.h"
#include "Runtime/Serialize/TransferUtility.h"
#include "Tests/Runtime/Filters/Mesh/MeshTestSupport.h"
#include "Tests/Tools/DataTool/DataToolTestSupport.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>

namespace
{

// Writes lower-case hex with a space between groups of four bytes and none at the end: the five
// bytes 03 00 00 00 54 become "03000000 54". The golden text has to follow the same spacing, so
// all its pieces but the last end in a space.
std::string Hex(const std::vector<UInt8>& bytes)
{
    static const char kDigits[] = "0123456789abcdef";
    std::string text;
    for (size_t i = 0; i < bytes.size(); ++i)
    {
        if (i != 0 && i % 4 == 0)
            text += ' ';
        text += kDigits[bytes[i] >> 4];
        text += kDigits[bytes[i] & 15];
    }
    return text;
}

// Copies the bytes instead of casting the pointer, so the offset need not be aligned. The caller
// must keep offset + 4 within the bytes.
SInt32 ReadSInt32(const std::vector<UInt8>& bytes, size_t offset)
{
    SInt32 value;
    std::memcpy(&value, bytes.data() + offset, 4);
    return value;
}


} // namespace

class MeshStreamTest : public MeshTest
{
protected:
    // A mesh with every channel, a skin, two submeshes (one a strip) and colours.
    Mesh* MakeFullMesh()
    {
        std::vector<Vector3f> vertices;
        std::vector<Vector3f> normals;
        std::vector<Vector4f> tangents;
        std::vector<Vector2f> uv, uv1;
        std::vector<ColorRGBAf> colors;
        std::vector<BoneInfluence> skin;
        for (int i = 0; i < 6; ++i)
        {
            const float f = float(i);
            // Over the six vertices x runs from -1 to 0.85, y from 0 to 2.75 and z from -5 to 0.
            // Most of these values have no exact binary form, so a lossy step in the plain stream
            // would show.
            vertices.push_back(Vector3f(f * 0.37f - 1.0f, f * f * 0.11f, -f));
            // Before normalising, z is -0.8, -0.5, -0.2, 0.1, 0.4 and 0.7, so both signs occur and
            // the compressed form has to keep the sign of each normal.
            normals.push_back(NormalizeSafe(Vector3f(0.2f * f, 1.0f, f * 0.3f - 0.8f)));
            // w alternates between -1 and 1, so a lost or shifted sign is noticed.
            tangents.push_back(Vector4f(1.0f, 0.0f, 0.0f, i % 2 ? 1.0f : -1.0f));
            uv.push_back(Vector2f(f * 0.2f, 1.0f - f * 0.1f));
            uv1.push_back(Vector2f(f * 0.5f, 0.25f));
            colors.push_back(ColorRGBAf(f / 6.0f, 0.5f, 1.0f, 1.0f));
            // Bones 0 and 1 are the only ones named, which the two bind poses below cover. Odd
            // vertices name bone 1 twice, with weights that still add up to 1.
            skin.push_back(BoneInfluence{{0.6f, 0.4f, 0.0f, 0.0f}, {i % 2, 1, 0, 0}});
        }
        Mesh* mesh = MakeMesh(vertices, {});
        mesh->SetName("Full");
        mesh->SetNormals(normals.data(), 6);
        mesh->SetTangents(tangents.data(), 6);
        mesh->SetUVs(uv.data(), 6);
        mesh->SetUVs1(uv1.data(), 6);
        mesh->SetColors(colors.data(), 6);
        Matrix4x4f poses[2];
        poses[0].SetTranslate(Vector3f(1, 2, 3));
        poses[1].SetScale(Vector3f(2, 2, 2));
        mesh->SetBindposes(poses, 2);
        mesh->SetBoneWeights(skin.data(), 6);
        mesh->SetSubMeshCount(2);
        const UInt32 list[6] = {0, 1, 2, 2, 1, 3};
        // Four strip indices make two triangles. With the six list indices the buffer holds ten
        // indices, and the second submesh starts behind the first.
        const UInt32 strip[4] = {2, 3, 4, 5};
        mesh->SetTriangles(list, 6, 0, false);
        mesh->SetTriangles(strip, 4, 1, true);
        // A plain mesh stores 0 here, as the golden stream shows, so a flag is set to prove that
        // the field travels.
        mesh->SetMeshUsageFlags(kMeshUsageCookTriangles);
        return mesh;
    }
};

TEST_F(MeshStreamTest, GoldenStreamOfAThreeVertexMesh)
{
    Mesh* mesh = MakeMesh(kTriangle, {0, 1, 2});
    mesh->SetName("Tri");
    // An empty compressed record is five runs of 20 zero bytes followed by five runs of 12, which
    // makes 160 bytes.
    const std::string zeros20 = "00000000 00000000 00000000 00000000 00000000 ";
    const std::string zeros12 = "00000000 00000000 00000000 ";
    std::string compressed;
    for (int i = 0; i < 5; ++i)
        compressed += zeros20;
    for (int i = 0; i < 5; ++i)
        compressed += zeros12;
    // Numbers are little-endian: 0000003f is 0.5 and 0000803f is 1.0. The name is its length 3,
    // the bytes 54 72 69 and one padding byte up to a multiple of four. The index buffer has a
    // size of 6 bytes, then 0, 1, 2 in 16 bits each, then its padding. A submesh is six ints and a
    // box of six floats, 48 bytes, the size the compressed test below counts with.
    const std::string golden =
        "03000000 54726900 "                                     // m_Name
        "01000000 "                                              // m_Use16BitIndices
        "01000000 00000000 03000000 00000000 01000000 00000000 03000000 "  // one submesh
        "0000003f 0000003f 00000000 0000003f 0000003f 00000000 "  // its box
        "00000000 "                                              // m_MeshCompression, padding
        "06000000 00000100 02000000 "                            // m_IndexBuffer, 2 padding bytes
        "03000000 00000000 00000000 00000000 0000803f 00000000 00000000 00000000 0000803f 00000000 "
        "00000000 00000000 00000000 00000000 00000000 00000000 " // skin, bind poses, uv, uv1, tangents, normals
        + compressed +                                           // an empty m_CompressedMesh
        "0000003f 0000003f 00000000 0000003f 0000003f 00000000 " // m_LocalAABB
        "00000000 "                                              // m_Colors
        "03000000 00000000 01000000 02000000 "                   // m_CollisionTriangles
        "03000000 00000000";                                     // vertex count, usage flags
    // Any change to the order, width or padding of a field fails here, and would also make stored
    // meshes read wrongly unless the reader handles the old layout.
    EXPECT_EQ(Hex(Stream(*mesh)), golden);
}

TEST_F(MeshStreamTest, TypeTreeNamesTheFieldsInStreamOrder)
{
    Mesh* mesh = MakeMesh();
    TypeTree root;
    GenerateTypeTree(*mesh, root);
    EXPECT_EQ(root.typeName, "Mesh");
    EXPECT_EQ(root.version, 5);
    std::vector<std::string> names;
    for (const TypeTree& field : root.children)
    {
        names.push_back(field.fieldName + ":" + field.typeName);
        // Each top-level field must carry all bits of the hidden mask, not just some of them.
        EXPECT_EQ(field.metaFlags & kHiddenMask, kHiddenMask) << field.fieldName;
    }
    // The order is that of the golden stream above, so a field moved in one place has to move in
    // both.
    const std::vector<std::string> expected = {
        "m_Name:string", "m_Use16BitIndices:int", "m_SubMeshes:vector", "m_MeshCompression:UInt8",
        "m_IndexBuffer:vector", "m_Vertices:vector", "m_Skin:vector", "m_BindPose:vector", "m_UV:vector",
        "m_UV1:vector", "m_Tangents:vector", "m_Normals:vector", "m_CompressedMesh:CompressedMesh",
        "m_LocalAABB:AABB", "m_Colors:vector", "m_CollisionTriangles:vector", "m_CollisionVertexCount:int",
        "m_MeshUsageFlags:int"};
    EXPECT_EQ(names, expected);
    const TypeTree* bitSize = FindTypeTreeNodeByPath(root, "m_CompressedMesh.m_Vertices.m_BitSize");
    ASSERT_NE(bitSize, nullptr);
    // A node found by its dotted path is also linked to the node that holds it, here the packed
    // vector around m_BitSize.
    EXPECT_EQ(bitSize->father->typeName, "PackedBitVector");
    EXPECT_NE(FindTypeTreeNodeByPath(root, "m_BindPose.Array.data.e32"), nullptr);
}

TEST_F(MeshStreamTest, PlainRoundTripIsBitExact)
{
    Mesh* mesh = MakeFullMesh();
    const std::vector<UInt8> written = Stream(*mesh);
    // The target starts as an ordinary mesh with contents of its own, so a field the read leaves
    // alone would show up in the second stream.
    Mesh* read = MakeMesh();
    ReadObjectFromVector(*read, written);
    read->AwakeFromLoad(kAwakeFromMainThreadLoad);
    // Comparing streams covers every stored field at once, bit for bit. It also shows that waking
    // leaves the stored fields of a sound mesh as they were.
    EXPECT_EQ(Stream(*read), written);
    EXPECT_EQ(read->GetSubMeshes()[1].isTriStrip, 1u);
    // The first pose translates by (1, 2, 3), and its x sits in row 0, column 3.
    EXPECT_EQ(read->GetBindposes()[0].Get(0, 3), 1.0f);
}

TEST_F(MeshStreamTest, NoStoredSubmeshesReplaceTheDefaultOne)
{
    Mesh* mesh = MakeMesh();
    mesh->SetSubMeshCount(0);
    // The target brings a submesh of its own, so a stored count of 0 has to empty the list and not
    // be skipped as nothing to read.
    Mesh* read = MakeMesh();
    ReadObjectFromVector(*read, Stream(*mesh));
    EXPECT_EQ(read->GetSubMeshCount(), 0u);
}

TEST_F(MeshStreamTest, CompressedStreamKeepsDummiesEmptyAndValuesWithinQuantisation)
{
    Mesh* mesh = MakeFullMesh();
    // Level 1, together with the serialized-file flag on both the write and the read, selects the
    // compressed form.
    mesh->SetMeshCompression(1);
    std::vector<UInt8> written;
    WriteObjectToVector(*mesh, written, kReadWriteFromSerializedFile);

    // After "Full", the flag, two submeshes and the level: the dummy counts.
    const size_t dummies = 8 + 4 + 4 + 2 * 48 + 4;
    // The offset is 8 for the name's length and "Full", 4 for the flag, 4 for the submesh count,
    // 96 for two submeshes and 4 for the padded level: 116. An empty array takes only its 4-byte
    // count, so the next three counts follow at steps of 4.
    EXPECT_EQ(ReadSInt32(written, dummies), 0);      // m_IndexBuffer
    EXPECT_EQ(ReadSInt32(written, dummies + 4), 0);  // m_Vertices
    EXPECT_EQ(ReadSInt32(written, dummies + 8), 0);  // m_Skin
    EXPECT_EQ(ReadSInt32(written, dummies + 12), 2); // m_BindPose, stored plainly
    // The two bind poses take 64 bytes each after their count, so the four remaining counts (both
    // UV sets, tangents, normals) start at 116 + 16 + 128 = 260.
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(ReadSInt32(written, dummies + 16 + 2 * 64 + 4 * i), 0);

    Mesh* read = MakeMesh();
    ReadObjectFromVector(*read, written, kReadWriteFromSerializedFile);
    read->AwakeFromLoad(kAwakeFromMainThreadLoad);
    EXPECT_EQ(read->GetIndexBuffer().size(), mesh->GetIndexBuffer().size());
    // Indices are whole numbers, so unlike the positions they must come back byte for byte.
    EXPECT_EQ(0, std::memcmp(read->GetIndexBuffer().data(), mesh->GetIndexBuffer().data(), mesh->GetIndexBuffer().size()));
    ASSERT_EQ(read->GetVertexCount(), 6u);
    // Positions take 20 bits each and x, y and z share one range, here -5 to 2.75. One step is
    // 7.75 / 1048575, about 7.4e-6, and the tolerance of about 1.1e-5 is wider than that.
    const float positionStep = 6.0f / float((1 << 20) - 1) * 2.0f;
    for (size_t i = 0; i < 6; ++i)
    {
        EXPECT_TRUE(CompareApproximately(read->GetVertices()[i], mesh->GetVertices()[i], positionStep)) << i;
        // Normals keep x and y to 8 bits; z follows from them with its sign.
        EXPECT_NEAR(read->GetNormals()[i].x, mesh->GetNormals()[i].x, 0.01f) << i;
        // x and y of a unit normal lie in -1..1, so an 8-bit step is at most 2 / 255, about
        // 0.0078, and rounding stays within 0.01.
        EXPECT_NEAR(read->GetNormals()[i].y, mesh->GetNormals()[i].y, 0.01f) << i;
        EXPECT_EQ(read->GetNormals()[i].z > 0.0f, mesh->GetNormals()[i].z > 0.0f) << i;
        EXPECT_NEAR(read->GetUV()[i].x, mesh->GetUV()[i].x, 1e-4f);
        EXPECT_NEAR(read->GetUV1()[i].x, mesh->GetUV1()[i].x, 1e-4f);
        // w is only a sign, so it is compared exactly, as are the colours and bone indices.
        EXPECT_EQ(read->GetTangents()[i].w, mesh->GetTangents()[i].w);
        EXPECT_EQ(read->GetColors()[i], mesh->GetColors()[i]);
        EXPECT_EQ(read->GetSkin()[i].boneIndex[0], mesh->GetSkin()[i].boneIndex[0]);
        // A weight is kept in 31 steps: 0.4 * 31 = 12.4, and 12 / 31 is about 0.387, which is
        // within one step of 0.4.
        EXPECT_NEAR(read->GetSkin()[i].weight[1], 0.4f, 1.0f / 31.0f);
    }
    EXPECT_EQ(read->GetBindposes().size(), 2u);
    EXPECT_EQ(read->GetBindposes()[1].Get(0, 0), 2.0f);
    // Both lists are copied into standard vectors, which the test library can compare and print.
    EXPECT_EQ(std::vector<UInt32>(read->GetCollisionTriangles().begin(), read->GetCollisionTriangles().end()),
              std::vector<UInt32>(mesh->GetCollisionTriangles().begin(), mesh->GetCollisionTriangles().end()));
    EXPECT_EQ(read->GetCollisionVertexCount(), mesh->GetCollisionVertexCount());
    EXPECT_EQ(read->GetMeshUsageFlags(), kMeshUsageCookTriangles);
}

// ---- Damaged compressed records -------------------------------------------------------------

struct DamagedRecord
{
    // May hold spaces, because it is only printed; the generated test name uses the row's index,
    // as gtest takes only letters, digits and underscores there.
    const char* name;
    // Runs on a record just compressed from a sound mesh, so what the row changes is the only
    // thing wrong with it.
    std::function<void(CompressedMesh&)> damage;
    // A part of the logged error. It names the expected check, so a row refused for another reason
    // fails.
    const char* message;
};

// The test library finds this overload by argument-dependent lookup, so it has to stay in the
// struct's namespace; without it a failing row would be printed as raw bytes.
void PrintTo(const DamagedRecord& record, std::ostream* os)
{
    *os << record.name;
}

// WithParamInterface adds the parameter alone. TestWithParam would bring a second Test base beside
// the one from MeshTest.
class MeshDamagedRecordTest : public MeshTest, public ::testing::WithParamInterface<DamagedRecord>
{
};

TEST_P(MeshDamagedRecordTest, DropsTheChannelWithAnError)
{
    Mesh* source = MakeMesh(kTriangle, {0, 1, 2});
    // The corner positions serve as normals too: here only their count of three matters, not their
    // length.
    source->SetNormals(kTriangle.data(), 3);
    // The first vertex is split between two bones and the others follow one bone each, so the
    // number of stored bone indices depends on the weights.
    const BoneInfluence skin[3] = {{{0.5f, 0.5f, 0, 0}, {0, 1, 0, 0}}, {{1, 0, 0, 0}, {1, 0, 0, 0}}, {{1, 0, 0, 0}, {0, 0, 0, 0}}};
    source->SetBoneWeights(skin, 3);
    CompressedMesh record;
    record.Compress(*source, 1);
    GetParam().damage(record);

    // Read as its file would be: the submeshes come before the record.
    Mesh* mesh = MakeMesh(kTriangle, {0, 1, 2});
    // Opened after the record is built and damaged, so only messages from decompressing and waking
    // are caught.
    LogCapture log;
    record.Decompress(*mesh);
    mesh->AwakeFromLoad(kAwakeFromMainThreadLoad);
    EXPECT_TRUE(log.Contains(GetParam().message)) << GetParam().name;
    // A count no stored byte stands behind sizes nothing.
    EXPECT_LT(mesh->GetRuntimeMemorySize(), 4096u) << GetParam().name;
}

namespace
{
// A vector of 0-bit values: any count, no data.
template <class Vector>
void ClaimWithoutBytes(Vector& vector, UInt32 count)
{
    // At 0 bits a value, any count needs exactly 0 bytes, so the record agrees with its own data
    // size. Only a limit on the count itself can refuse it.
    vector.m_NumItems = count;
    vector.m_BitSize = 0;
    vector.m_Data.clear();
}
// About 16.8 million items, far past any vertex or bone limit. Sizing even one array by it would
// break the test's bound of 4096 bytes.
const UInt32 kClaimedItems = 1u << 24;
} // namespace

// The rows cover sizes that do not match the data, then counts that do not fit the three vertices,
// then counts claimed with 0 bits. Five UV values are neither 6 nor 12, the two counts three
// vertices allow. 3 * 65536 position values make 65536 vertices, one past the limit, while the
// other 0-bit rows use the far larger kClaimedItems.
INSTANTIATE_TEST_SUITE_P(
    Table, MeshDamagedRecordTest,
    ::testing::Values(
        DamagedRecord{"bit size 33", [](CompressedMesh& r) { r.m_Vertices.m_BitSize = 33; }, "positions do not match their stored size"},
        DamagedRecord{"data a byte short", [](CompressedMesh& r) { r.m_Triangles.m_Data.pop_back(); }, "indices do not match their stored size"},
        DamagedRecord{"normals 2V + 2",
                      [](CompressedMesh& r) {
                          // Two values make a normal, so eight values are four normals for three
                          // vertices.
                          const float xy[8] = {0, 0, 0, 0, 0, 0, 0, 0};
                          r.m_Normals.PackFloats(xy, 8, 8, false);
                      },
                      "normals outnumber the vertices"},
        DamagedRecord{"too few bone indices", [](CompressedMesh& r) { r.m_BoneIndices.m_NumItems = 1; },
                      "bone weights have too few bone indices"},
        DamagedRecord{"weights past the vertices",
                      [](CompressedMesh& r) {
                          // 31 is a full weight and completes its vertex at once, so four of them
                          // describe four skinned vertices where the mesh has three.
                          const UInt32 weights[4] = {31, 31, 31, 31};
                          const UInt32 bones[4] = {0, 0, 0, 0};
                          r.m_Weights.PackInts(weights, 4);
                          // The bone indices grow along with the weights; otherwise the row could
                          // fail for having too few of them.
                          r.m_BoneIndices.PackInts(bones, 4);
                      },
                      "bone weights outnumber the vertices"},
        DamagedRecord{"odd UV count", [](CompressedMesh& r) { const float uv[5] = {}; r.m_UV.PackFloats(uv, 5, 16, true); },
                      "UV do not hold two or four values per vertex"},
        DamagedRecord{"0-bit positions past the vertex limit",
                      [](CompressedMesh& r) { ClaimWithoutBytes(r.m_Vertices, 3 * 65536); },
                      "positions are more than a mesh's 65535 vertices"},
        DamagedRecord{"0-bit indices past the submeshes", [](CompressedMesh& r) { ClaimWithoutBytes(r.m_Triangles, kClaimedItems); },
                      "indices outnumber the indices its submeshes draw"},
        DamagedRecord{"0-bit bind poses past the bone limit",
                      [](CompressedMesh& r) { ClaimWithoutBytes(r.m_BindPoses, kClaimedItems); },
                      "bind poses are more than a mesh's 65535 bones"},
        DamagedRecord{"0-bit normal signs past the vertices",
                      [](CompressedMesh& r) { ClaimWithoutBytes(r.m_NormalSigns, kClaimedItems); },
                      "normals outnumber the vertices or their signs, or their signs the vertices"},
        DamagedRecord{"0-bit weights past the vertices", [](CompressedMesh& r) { ClaimWithoutBytes(r.m_Weights, kClaimedItems); },
                      "bone weights outnumber the vertices"},
        DamagedRecord{"0-bit bone indices past the vertices",
                      [](CompressedMesh& r) { ClaimWithoutBytes(r.m_BoneIndices, kClaimedItems); },
                      "bone weights outnumber the vertices"}),
    [](const ::testing::TestParamInfo<DamagedRecord>& info) { return "Case" + std::to_string(info.index); });

// 0 bits a value is how constant data is stored: such a mesh reads back whole.
TEST_F(MeshStreamTest, ConstantChannelsStoredInZeroBitsReadBack)
{
    // One range serves x, y and z: equal components make 0-bit positions.
    const std::vector<Vector3f> corners(3, Vector3f(2, 2, 2));
    // The indices are all 0 as well, so they too are constant and need no bits.
    Mesh* mesh = MakeMesh(corners, {0, 0, 0});
    const std::vector<Vector3f> normals(3, Vector3f(0, 0, 1));
    mesh->SetNormals(normals.data(), 3);
    // Every vertex follows bone 0 with full weight, which makes weights and bone indices constant
    // too; the single bind pose covers that bone.
    const std::vector<BoneInfluence> skin(3, BoneInfluence{{1, 0, 0, 0}, {0, 0, 0, 0}});
    const Matrix4x4f pose = Matrix4x4f::identity;
    mesh->SetBindposes(&pose, 1);
    mesh->SetBoneWeights(skin.data(), 3);
    mesh->SetMeshCompression(1);
    std::vector<UInt8> written;
    WriteObjectToVector(*mesh, written, kReadWriteFromSerializedFile);

    Mesh* read = MakeMesh();
    LogCapture log;
    ReadObjectFromVector(*read, written, kReadWriteFromSerializedFile);
    read->AwakeFromLoad(kAwakeFromMainThreadLoad);
    // The counterpart of the damaged rows: 0 bits with counts that fit the mesh must not be
    // reported.
    EXPECT_EQ(log.Size(), 0u);
    EXPECT_EQ(read->GetVertexCount(), 3u);
    // No data bits exist for the positions, so the value 2 has to come from what the vector stores
    // beside its data.
    EXPECT_EQ(read->GetVertices()[2], Vector3f(2, 2, 2));
    EXPECT_EQ(read->GetIndexCount(), 3u);
    EXPECT_EQ(read->GetNormals().size(), 3u);
    EXPECT_EQ(read->GetSkin().size(), 3u);
}

// The submeshes may claim as many indices as a 0-bit vector does; the mesh's
// own limit still holds the count.
TEST_F(MeshTest, ZeroBitIndicesPastTheMeshsLimitAreDropped)
{
    // All indices are 0, so they pack into 0 bits however many there are. The count is kept a
    // multiple of three so that it does not fail as a broken triangle list.
    const std::vector<UInt32> claimed(kMeshMaxIndexCount + 2, 0);  // whole triangles
    Mesh* mesh = MakeMesh(kTriangle, claimed);
    CompressedMesh record;
    record.Compress(*mesh, 1);
    EXPECT_EQ(record.m_Vertices.m_BitSize, 20);
    // Stops here if the long list was cut on the way in, since the rest would then prove nothing
    // about the limit.
    ASSERT_EQ(record.m_Triangles.m_NumItems, kMeshMaxIndexCount + 2);
    EXPECT_EQ(record.m_Triangles.m_BitSize, 0);
    LogCapture log;
    // Decompresses into the same mesh, whose submesh claims just as many indices. The comparison
    // with the submeshes therefore passes and the mesh's own limit has to refuse the count.
    record.Decompress(*mesh);
    EXPECT_TRUE(log.Contains("indices are more than a mesh takes"));
    EXPECT_EQ(mesh->GetIndexCount(), 0u);
}

// ---- Files of the data tool -----------------------------------------------------------------

class MeshFileTest : public DataToolTest
{
protected:
    // The mesh engine is started before the data tool fixture sets itself up.
    void SetUp() override
    {
        EnsureMeshEngineStarted();
        DataToolTest::SetUp();
    }

    // One mesh object with the given fields, built into its own file and loaded back.
    Mesh* BuildAndLoad(const std::string& fields, int index)
    {
        // The index gives each build of a test its own output file.
        const std::string path = "bad" + std::to_string(index) + ".assets";
        // The fields are pasted in behind m_Name, so they must be JSON members separated by
        // commas, without outer braces or a trailing comma.
        const std::string source = R"({"output": ")" + path +
                                   R"(", "objects": [{"name": "Bad", "class": "Mesh", "fields": {"m_Name": "Bad", )" +
                                   fields + "}}]}";
        // A failed build gives null and leaves its reasons in m_Errors, which the callers print or
        // check.
        if (!Build({{"bad.json", source}}))
            return nullptr;
        return LoadAs<Mesh>(path, 1);
    }
};

TEST_F(MeshFileTest, TheToolsFixturesHaveComputedBoundsAndCollisionData)
{
    // The file the build made with the tool's command line.
    std::filesystem::copy_file(KESTROM_MESH_FIXTURE_DIR "/meshes.assets", Folder() + "/meshes.assets");
    Mesh* cube = LoadAs<Mesh>("meshes.assets", 1);
    ASSERT_NE(cube, nullptr);
    // Four vertices for each of the six faces make 24, and two triangles for each face make 36
    // indices.
    EXPECT_EQ(cube->GetVertexCount(), 24u);
    EXPECT_EQ(cube->GetIndexCount(), 36u);
    EXPECT_EQ(cube->GetLocalAABB().m_Extent, Vector3f(0.5f, 0.5f, 0.5f));
    EXPECT_EQ(cube->GetCollisionTriangles().size(), 36u);
    EXPECT_EQ(cube->GetCollisionVertexCount(), 24);

    Mesh* strip = LoadAs<Mesh>("meshes.assets", 2);
    ASSERT_NE(strip, nullptr);
    EXPECT_EQ(strip->GetSubMeshes()[0].isTriStrip, 1u);
    EXPECT_EQ(strip->GetSubMeshes()[0].triangleCount, 6u);
    EXPECT_EQ(strip->GetBindposes().size(), 2u);
    EXPECT_EQ(strip->GetSkin().size(), 8u);
    // Only the direction along z is checked; either sign is accepted.
    EXPECT_EQ(Abs(strip->GetNormals()[0].z), 1.0f);

    Mesh* compressed = LoadAs<Mesh>("meshes.assets", 3);
    ASSERT_NE(compressed, nullptr);
    EXPECT_EQ(compressed->GetMeshCompression(), 1);
    ASSERT_EQ(compressed->GetVertexCount(), 24u);
    // The third mesh is the cube again in compressed form. Its coordinates span 1, so a 20-bit
    // step is about 1e-6, well within 1e-5.
    for (size_t i = 0; i < 24; ++i)
        EXPECT_TRUE(CompareApproximately(compressed->GetVertices()[i], cube->GetVertices()[i], 1e-5f)) << i;
    // 72 bytes are the 36 indices at 2 bytes each.
    EXPECT_EQ(std::memcmp(compressed->GetIndexBuffer().data(), cube->GetIndexBuffer().data(), 72), 0);
}

// The stored field of count vertices at the origin.
std::string ManyVertices(size_t count)
{
    // Every element but the first brings its own leading comma, so the field ends cleanly and can
    // be passed to BuildAndLoad as it is.
    std::string field = R"("m_Vertices": [)";
    for (size_t i = 0; i < count; ++i)
        field += i == 0 ? R"({"x":0,"y":0,"z":0})" : R"(,{"x":0,"y":0,"z":0})";
    return field + "]";
}

TEST_F(MeshFileTest, DamagedMeshesAreClearedOrLoseTheirSkinWhenTheyWake)
{
    const std::string vertices = R"("m_Vertices": [{"x":0,"y":0,"z":0},{"x":1,"y":0,"z":0},{"x":0,"y":1,"z":0}])";
    struct Case
    {
        std::string fields;
        const char* message;
        // 0 where the whole mesh is cleared, 3 where only the skin is dropped and the geometry
        // stays.
        size_t vertexCountAfter;
    };
    // The index buffer is listed as bytes, two to an index with the low byte first: 0,0,1,0,5,0 is
    // 0, 1, 5, and 5 lies past the three vertices. In the second row six indices would need 12
    // bytes where 6 are stored. With firstVertex 1 and vertexCount 2 the range is 1..2 and misses
    // index 0. The last row goes one vertex over the limit.
    const Case cases[] = {
        {vertices + R"(, "m_IndexBuffer": [0,0,1,0,5,0], "m_SubMeshes": [{"indexCount": 3, "triangleCount": 1, "vertexCount": 6}])",
         "an index refers past the vertices", 0},
        {vertices + R"(, "m_IndexBuffer": [0,0,1,0,2,0], "m_SubMeshes": [{"indexCount": 6, "triangleCount": 2, "vertexCount": 3}])",
         "do not tile the index buffer", 0},
        {vertices + R"(, "m_Normals": [{"x":0,"y":0,"z":1}])", "a vertex channel's length differs", 0},
        {vertices + R"(, "m_CollisionTriangles": [0, 1, 7], "m_CollisionVertexCount": 3)", "collision index refers past", 0},
        {vertices + R"(, "m_BindPose": [{}, {}], "m_Skin": [{"boneIndex[0]": 40}, {}, {}])", "has bone index 40 but 2 bind poses", 3},
        // Tiled, indices in range, but the ranges the batcher and the draw statistics trust are wrong.
        {vertices + R"(, "m_IndexBuffer": [0,0,1,0,2,0], )"
                    R"("m_SubMeshes": [{"indexCount": 3, "triangleCount": 1, "firstVertex": 100000000, "vertexCount": 3}])",
         "a submesh's vertex range lies past the vertices", 0},
        {vertices + R"(, "m_IndexBuffer": [0,0,1,0,2,0], )"
                    R"("m_SubMeshes": [{"indexCount": 3, "triangleCount": 1, "firstVertex": 1, "vertexCount": 2}])",
         "a submesh's vertex range does not hold its indices", 0},
        {vertices + R"(, "m_IndexBuffer": [0,0,1,0,2,0], )"
                    R"("m_SubMeshes": [{"indexCount": 3, "triangleCount": 2147483647, "vertexCount": 3}])",
         "a submesh's triangle count does not match its indices", 0},
        {vertices + R"(, "m_IndexBuffer": [0,0,1,0,2,0,0,0], )"
                    R"("m_SubMeshes": [{"indexCount": 4, "triangleCount": 1, "vertexCount": 3}])",
         "a triangle list's index count is not a multiple of 3", 0},
        {ManyVertices(kMeshMaxVertexCount + 1), "it has more than 65535 vertices", 0},
    };
    for (size_t i = 0; i < sizeof(cases) / sizeof(cases[0]); ++i)
    {
        const Case& c = cases[i];
        // A new capture for each row keeps an earlier row's message from passing for this one. It
        // opens before the load, because the mesh is checked as it wakes.
        LogCapture log;
        Mesh* mesh = BuildAndLoad(c.fields, int(i));
        ASSERT_NE(mesh, nullptr) << (m_Errors.empty() ? c.message : m_Errors[0]);
        EXPECT_TRUE(log.Contains(c.message)) << c.message;
        // The message has to name the mesh, so that the damaged object can be found from the log.
        EXPECT_TRUE(log.Contains("\"Bad\"")) << c.message;
        EXPECT_EQ(mesh->GetVertexCount(), c.vertexCountAfter) << c.message;
        // Holds for both outcomes: a cleared mesh has no skin left, and a bad bone index drops the
        // skin alone.
        EXPECT_TRUE(mesh->GetSkin().empty());
    }
}

// Only loaded meshes carry 32-bit indices; every reader honours their width.
// A submesh given by its indices alone gets the fields the player checks
// from them; one whose indices cannot give them is refused, the mesh named.
TEST_F(MeshFileTest, SubMeshesWithoutTheirDerivedFieldsGetThemOrAreRefused)
{
    const std::string vertices = R"("m_Vertices": [{"x":0,"y":0,"z":0},{"x":1,"y":0,"z":0},{"x":0,"y":1,"z":0}, )"
                                 R"({"x":1,"y":1,"z":0}])";
    LogCapture log;
    // The bytes give the indices 0, 1, 2 and 3, 2, 1. The second submesh starts at byte 6, behind
    // three 2-byte indices. Neither states a triangle count, a vertex range or a box.
    Mesh* mesh = BuildAndLoad(vertices + R"(, "m_IndexBuffer": [0,0,1,0,2,0, 3,0,2,0,1,0], )"
                                         R"("m_SubMeshes": [{"indexCount": 3}, {"firstByte": 6, "indexCount": 3}])",
                              0);
    ASSERT_NE(mesh, nullptr) << (m_Errors.empty() ? "" : m_Errors[0]);
    // The log entry is read only when the check fails, and then there is at least one.
    EXPECT_EQ(log.Size(), 0u) << log.Entries()[0].message;
    ASSERT_EQ(mesh->GetIndexCount(), 6u);
    const SubMesh& second = mesh->GetSubMeshes()[1];
    // Three list indices make one triangle. The indices 3, 2, 1 run from 1 to 3, so the first
    // vertex is 1 and the count 3.
    EXPECT_EQ(second.triangleCount, 1u);
    EXPECT_EQ(second.firstVertex, 1u);
    EXPECT_EQ(second.vertexCount, 3u);
    // Vertices 1 to 3 are (1, 0), (0, 1) and (1, 1) in the plane, whose box is centred at (0.5,
    // 0.5).
    EXPECT_EQ(second.localAABB.GetCenter(), Vector3f(0.5f, 0.5f, 0));

    // The first claims six indices where the buffer holds three; the second uses index 7 with only
    // four vertices.
    for (const char* refused : {R"("m_IndexBuffer": [0,0,1,0,2,0], "m_SubMeshes": [{"indexCount": 6}])",
                                R"("m_IndexBuffer": [0,0,1,0,7,0], "m_SubMeshes": [{"indexCount": 3}])"})
    {
        // Cleared so that the first error is the one from this build.
        m_Errors.clear();
        EXPECT_EQ(BuildAndLoad(vertices + ", " + refused, 1), nullptr) << refused;
        ASSERT_FALSE(m_Errors.empty()) << refused;
        EXPECT_NE(m_Errors[0].find("object \"Bad\" (Mesh): submesh 0 gives no triangle count or vertex range"),
                  std::string::npos)
            << m_Errors[0];
    }
}

TEST_F(MeshFileTest, ThirtyTwoBitIndicesAreReadAtTheirWidth)
{
    // Each index takes four bytes here, so 24 bytes hold six indices. Read as 16-bit values they
    // would come out with a zero after each index.
    const std::string fields =
        R"("m_Use16BitIndices": 0, "m_SubMeshes": [{"indexCount": 6, "triangleCount": 2, "vertexCount": 4}], )"
        R"("m_IndexBuffer": [0,0,0,0, 1,0,0,0, 2,0,0,0, 2,0,0,0, 1,0,0,0, 3,0,0,0], )"
        R"("m_Vertices": [{"x":0,"y":0,"z":0},{"x":1,"y":0,"z":0},{"x":0,"y":1,"z":0},{"x":1,"y":1,"z":0}])";
    Mesh* mesh = BuildAndLoad(fields, 0);
    ASSERT_NE(mesh, nullptr) << (m_Errors.empty() ? "" : m_Errors[0]);
    ASSERT_FALSE(mesh->Uses16BitIndices());
    dynamic_array<UInt32> triangles;
    mesh->GetTriangles(triangles, 0);
    EXPECT_EQ(std::vector<UInt32>(triangles.begin(), triangles.end()), (std::vector<UInt32>{0, 1, 2, 2, 1, 3}));

    mesh->RecalculateNormals();
    // Both triangles wind the same way: 0, 1, 2 and 2, 1, 3 each give a cross product along +z, so
    // the shared vertices get that direction too.
    for (const Vector3f& normal : mesh->GetNormals())
        EXPECT_EQ(normal, Vector3f(0, 0, 1));
    mesh->Optimize();
    // Optimize turns the list into a strip, and the count must still be the two triangles it
    // draws.
    EXPECT_EQ(mesh->GetSubMeshes()[0].isTriStrip, 1u);
    EXPECT_EQ(mesh->GetSubMeshes()[0].triangleCount, 2u);
    // The collision data stays a triangle list of two times three indices, whatever form the drawn
    // submesh takes.
    EXPECT_EQ(mesh->GetCollisionTriangles().size(), 6u);
    EXPECT_EQ(mesh->GetCollisionVertexCount(), 4);
}

// A mesh filled field by field may break the one-element-per-vertex rule:
// compressing it drops that channel instead of reading past it.
TEST_F(MeshFileTest, CompressingDropsAChannelThatDoesNotFitTheVertices)
{
    // Opened before the build, so that the message is caught whether it comes from the build or
    // the load.
    LogCapture log;
    Mesh* mesh = BuildAndLoad(R"("m_MeshCompression": 1, "m_Vertices": [{"x":0,"y":0,"z":0},{"x":1,"y":0,"z":0}], )"
                              R"("m_Normals": [{"x":0,"y":0,"z":1}])",
                              0);
    ASSERT_NE(mesh, nullptr) << (m_Errors.empty() ? "" : m_Errors[0]);
    EXPECT_TRUE(log.Contains("Compressed mesh: normals does not hold one element per vertex; the channel is dropped."));
    // The vertices survive. In an uncompressed mesh the same mismatch clears everything, as the
    // damaged mesh table above expects.
    EXPECT_EQ(mesh->GetVertexCount(), 2u);
    EXPECT_TRUE(mesh->GetNormals().empty());
}

TEST_F(MeshFileTest, CollisionListsOfTwoIndicesOrNoVerticesCookNothing)
{
    // With a kit installed, a refusal below comes from the collision lists and not from there
    // being nothing to cook with.
    SetMeshCollisionKitHooks(FakeMeshCollisionKit());
    const std::string vertices = R"("m_Vertices": [{"x":0,"y":0,"z":0},{"x":1,"y":0,"z":0},{"x":0,"y":1,"z":0}], )";
    // Two indices cannot form a triangle, and the second row has no collision vertices at all; the
    // drawn vertices are present in both.
    const std::string fields[] = {vertices + R"("m_CollisionTriangles": [0, 1], "m_CollisionVertexCount": 2)",
                                  vertices + R"("m_CollisionTriangles": [], "m_CollisionVertexCount": 0)"};
    for (int i = 0; i < 2; ++i)
    {
        Mesh* mesh = BuildAndLoad(fields[i], i);
        ASSERT_NE(mesh, nullptr) << (m_Errors.empty() ? "" : m_Errors[0]);
        PhysicsKitStream stream;
        // A refused cook must leave no trace: the stream stays unmarked and the mesh keeps no
        // cooked result.
        EXPECT_FALSE(mesh->CookCollisionMesh(false, Matrix4x4f::identity, 1, stream));
        EXPECT_FALSE(stream.cooked);
        EXPECT_EQ(mesh->GetCookedTriangleMesh(), nullptr);
    }
    // The hooks are set for the whole program, so empty ones are put back to keep the fake kit out
    // of later tests.
    SetMeshCollisionKitHooks(MeshCollisionKitHooks());
}
