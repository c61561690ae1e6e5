// The mesh's data model and its edits: defaults, skin caches, users and
// their notifications, per-owner copies, and the edits with their refusals.

#include "Tests/Runtime/Filters/Mesh/MeshTestSupport.h"

#include "Runtime/BaseClasses/MessageIdentifier.h"
#include "Runtime/Serialize/TransferUtility.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{

// Corners 1 and 2 are the diagonal: the tests split this quad into {0, 1, 2} and {2, 1, 3}, which
// share that edge.
const std::vector<Vector3f> kQuad = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {1, 1, 0}};

// Fills the first two of four slots and leaves the others at weight 0 on bone 0. The weights are
// stored as given, not scaled to sum to 1, which the skin test relies on.
BoneInfluence Influence(float w0, float w1, int bone0, int bone1)
{
    return BoneInfluence{{w0, w1, 0.0f, 0.0f}, {bone0, bone1, 0, 0}};
}

} // namespace

// ---- Data model ---------------------------------------------------------------------------

class MeshModelTest : public MeshTest
{
};

TEST_F(MeshModelTest, ANewMeshHasOneEmptySubmeshAndSixteenBitIndices)
{
    Mesh* mesh = MakeMesh();
    ASSERT_EQ(mesh->GetSubMeshCount(), 1u);
    const SubMesh& submesh = mesh->GetSubMeshes()[0];
    EXPECT_EQ(submesh.firstByte, 0u);
    EXPECT_EQ(submesh.indexCount, 0u);
    EXPECT_TRUE(mesh->Uses16BitIndices());
    EXPECT_EQ(mesh->GetIndexCount(), 0u);
    EXPECT_EQ(mesh->GetLocalAABB().m_Extent, Vector3f::zero);
    // The position channel is reported even though the mesh holds no vertices yet.
    EXPECT_EQ(mesh->GetAvailableChannels(), UInt32(kMeshChannelVertex));
}

TEST_F(MeshModelTest, SkinInfluencesAreBuiltPerBoneCount)
{
    Mesh* mesh = MakeMesh(kTriangle, {0, 1, 2});
    // Without bone weights there is nothing to derive from, so each bone count gives null.
    for (int bones : {1, 2, 3, 4})
        EXPECT_EQ(mesh->GetSkinInfluence(bones), nullptr) << bones;

    const std::vector<BoneInfluence> skin = {Influence(0.3f, 0.1f, 4, 2), Influence(0.0f, 0.0f, 1, 3),
                                             Influence(1.0f, 0.0f, 5, 0)};
    ASSERT_TRUE(mesh->SetBoneWeights(skin.data(), skin.size()));
    const BoneInfluence2* two = static_cast<const BoneInfluence2*>(mesh->GetSkinInfluence(2));
    ASSERT_NE(two, nullptr);
    // The two-bone form rescales its weights to sum to 1: 0.3 / (0.3 + 0.1) is 0.75 and 0.1 / 0.4
    // is 0.25. Bone indices carry over unchanged.
    EXPECT_FLOAT_EQ(two[0].weight[0], 0.75f);
    EXPECT_FLOAT_EQ(two[0].weight[1], 0.25f);
    EXPECT_EQ(two[0].boneIndex[1], 2);
    // Two zero weights give the first bone the whole vertex, not NaN.
    EXPECT_EQ(two[1].weight[0], 1.0f);
    EXPECT_EQ(two[1].weight[1], 0.0f);
    const SInt32* one = static_cast<const SInt32*>(mesh->GetSkinInfluence(1));
    ASSERT_NE(one, nullptr);
    // The one-bone form is a bare bone index per vertex, so the third vertex gives its first bone,
    // 5, and no weight.
    EXPECT_EQ(one[2], 5);
    // Four bones is the stored form, so the skin array itself is returned rather than a copy.
    // Three has no form of its own and stays null even on a skinned mesh.
    EXPECT_EQ(mesh->GetSkinInfluence(4), mesh->GetSkin().data());
    EXPECT_EQ(mesh->GetSkinInfluence(3), nullptr);
}

// Links three kinds of listener to one mesh: two users that get messages and a dependent that only
// has its pointer reset. The journal order follows the order of the Use calls.
TEST_F(MeshModelTest, DestructionTellsEachUserOnceWhileTheMeshIsWhole)
{
    Mesh* mesh = MakeMesh(kTriangle, {0, 1, 2});
    TestMeshUser* renderer = Make<TestMeshUser>();
    TestMeshCollider* collider = Make<TestMeshCollider>();
    renderer->Use(*mesh);
    collider->Use(*mesh);
    Mesh* plainPointer = mesh;
    Mesh::DependentNode dependentNode;
    MeshDependent dependent;
    // The dependent stores the address of the pointer, not its value, which is how the mesh can
    // set plainPointer to null when it is destroyed.
    dependent.meshPointer = &plainPointer;
    dependentNode.SetData(&dependent);
    mesh->AddDependentObject(dependentNode);

    DestroySingleObject(mesh);
    // The count of 3 in each entry shows that the vertex array was still there when the handlers
    // ran; a mesh emptied earlier would report 0.
    EXPECT_EQ(MeshJournal(), (std::vector<std::string>{"user:deleted with 3 vertices", "collider:deleted with 3 vertices"}));
    EXPECT_EQ(plainPointer, nullptr);
    EXPECT_FALSE(renderer->node.IsInList());
    EXPECT_FALSE(dependentNode.IsInList());
}

// Guards the walk over the user list: a handler may take its own node out in the middle of it, and
// the walk must still reach the next node.
TEST_F(MeshModelTest, AUserUnlinkingItselfInItsHandlerLeavesTheOthersTold)
{
    Mesh* mesh = MakeMesh(kTriangle, {0, 1, 2});
    TestMeshUser* first = Make<TestMeshUser>();
    TestMeshUser* second = Make<TestMeshUser>();
    first->label = "first";
    second->label = "second";
    first->Use(*mesh);
    second->Use(*mesh);
    first->onModify = [](TestMeshUser& user) { user.node.RemoveFromList(); };
    MeshJournal().clear();

    // The first call reaches both users, and "first" unlinks itself during it. The second call
    // finds only "second", so the journal holds three entries rather than four.
    mesh->SetChannelsDirty(true, false);
    mesh->SetChannelsDirty(true, false);
    EXPECT_EQ(MeshJournal(), (std::vector<std::string>{"first:modified", "second:modified", "second:modified"}));
}

TEST_F(MeshModelTest, TheInstantiatedMeshIsMadeOnceAndNamedInstance)
{
    Mesh* shared = MakeMesh(kTriangle, {0, 1, 2});
    shared->SetName("Rock");
    TestMeshUser* owner = Make<TestMeshUser>();

    // The copy records the user's instance ID as its owner. That ID is what lets a later call
    // recognise the mesh as this user's own.
    Mesh* copy = Mesh::GetInstantiatedMesh(shared, *owner);
    ASSERT_NE(copy, shared);
    const int copyID = copy->GetInstanceID();
    EXPECT_STREQ(copy->GetName(), "Rock Instance");
    EXPECT_EQ(copy->GetOwner(), owner->GetInstanceID());
    EXPECT_EQ(copy->GetVertexCount(), 3u);
    // Asking again with the copy returns the same object, so repeated access neither makes another
    // mesh nor adds a second " Instance" to the name.
    EXPECT_EQ(Mesh::GetInstantiatedMesh(copy, *owner), copy);

    // A null shared mesh is accepted and gives an empty mesh that still has its owner set.
    Mesh* fresh = Mesh::GetInstantiatedMesh(nullptr, *owner);
    EXPECT_EQ(fresh->GetVertexCount(), 0u);
    EXPECT_EQ(fresh->GetOwner(), owner->GetInstanceID());
    // Both meshes came from GetInstantiatedMesh rather than Make, so the test destroys them
    // itself.
    DestroySingleObject(Object::IDToPointer(copyID));
    DestroySingleObject(fresh);
}

// The quantised form is for files: a copy of a mesh whose level is set keeps
// its data exactly (re-quantising would move it a step on every copy).
TEST_F(MeshModelTest, CopiesOfACompressedMeshAreExact)
{
    // Sine, cosine and 0.137 steps give positions that are unlikely to fall on quantisation steps,
    // so a copy that went through the quantised form would show up as a difference.
    std::vector<Vector3f> vertices;
    for (int i = 0; i < 50; ++i)
        vertices.push_back(Vector3f(std::sin(float(i)) * 3.3f, float(i) * 0.137f, std::cos(float(i) * 0.7f)));
    Mesh* shared = MakeMesh(vertices, {0, 1, 2});
    shared->RecalculateNormals();
    shared->SetMeshCompression(1);
    TestMeshUser* owner = Make<TestMeshUser>();
    Mesh* copy = Mesh::GetInstantiatedMesh(shared, *owner);
    const int copyID = copy->GetInstanceID();
    EXPECT_EQ(copy->GetMeshCompression(), 1);
    for (size_t i = 0; i < vertices.size(); ++i)
    {
        // The comparison is exact on purpose; a tolerance would hide the small shift this test
        // looks for.
        EXPECT_EQ(copy->GetVertices()[i], vertices[i]) << i;
        EXPECT_EQ(copy->GetNormals()[i], shared->GetNormals()[i]) << i;
    }
    DestroySingleObject(Object::IDToPointer(copyID));
}

// ---- Edits that are refused ----------------------------------------------------------------

struct RefusedEdit
{
    const char* name;
    // Returns what the edit returned, so false means refused.
    std::function<bool(Mesh&)> edit;
    // The full text of the log entry, expected exactly once per refused edit.
    const char* message;
};

// GoogleTest finds this by argument-dependent lookup and prints the row's name in failures instead
// of the raw bytes of the struct.
void PrintTo(const RefusedEdit& edit, std::ostream* os)
{
    *os << edit.name;
}

class MeshRefusedEditTest : public MeshTest, public ::testing::WithParamInterface<RefusedEdit>
{
};

// Runs once per table row on a fresh quad: four vertices, six indices and one submesh. The row's
// sizes and indices are chosen against those numbers.
TEST_P(MeshRefusedEditTest, LogsItsMessageAndLeavesTheMeshUnchanged)
{
    Mesh* mesh = MakeMesh(kQuad, {0, 1, 2, 2, 1, 3});
    // The stored bytes stand for the whole serialised state, so a refused edit that had already
    // changed a stored field before giving up would be caught without checking fields one by one.
    const std::vector<UInt8> before = Stream(*mesh);
    LogCapture log;
    EXPECT_FALSE(GetParam().edit(*mesh));
    EXPECT_EQ(log.Count(GetParam().message), 1) << GetParam().name;
    EXPECT_EQ(Stream(*mesh), before);
}

// One more than the 65535 vertices that TheLargestVertexCountIsAccepted sets.
const std::vector<Vector3f> kTooMany(65536, Vector3f::zero);
const std::vector<UInt32> kFourIndices = {0, 1, 2, 3};

// Against the quad's four vertices, three vertices are too few because index 3 is in use, and
// channel arrays of 1, 2, 3 or 5 elements do not match. Index 4 is the first one out of range, and
// submeshes 1 and 2 do not exist. The last row reads instead of editing, so its lambda turns
// "nothing was written to out" into false. Cases are named by number because GoogleTest does not
// accept the spaces in the row names.
INSTANTIATE_TEST_SUITE_P(
    Table, MeshRefusedEditTest,
    ::testing::Values(
        RefusedEdit{"vertices 65536", [](Mesh& m) { return m.SetVertices(kTooMany.data(), kTooMany.size()); },
                    "Mesh.vertices is too large. A mesh may not have more than 65000 vertices."},
        RefusedEdit{"vertices below an index", [](Mesh& m) { return m.SetVertices(kTriangle.data(), 3); },
                    "Mesh.vertices is too small. The supplied vertex array has less vertices than are referenced by "
                    "the triangles array."},
        RefusedEdit{"normals", [](Mesh& m) { return m.SetNormals(kTriangle.data(), 3); },
                    "Mesh.normals is out of bounds. The supplied array needs to be the same size as the Mesh.vertices array."},
        RefusedEdit{"tangents", [](Mesh& m) { Vector4f t[2] = {}; return m.SetTangents(t, 2); },
                    "Mesh.tangents is out of bounds. The supplied array needs to be the same size as the Mesh.vertices array."},
        RefusedEdit{"uv", [](Mesh& m) { Vector2f uv[5] = {}; return m.SetUVs(uv, 5); },
                    "Mesh.uv is out of bounds. The supplied array needs to be the same size as the Mesh.vertices array."},
        RefusedEdit{"uv1", [](Mesh& m) { Vector2f uv[1] = {}; return m.SetUVs1(uv, 1); },
                    "Mesh.uv1 is out of bounds. The supplied array needs to be the same size as the Mesh.vertices array."},
        RefusedEdit{"colors", [](Mesh& m) { ColorRGBAf c[3] = {}; return m.SetColors(c, 3); },
                    "Mesh.colors is out of bounds. The supplied array needs to be the same size as the Mesh.vertices array."},
        RefusedEdit{"bone weights", [](Mesh& m) { BoneInfluence b[3] = {}; return m.SetBoneWeights(b, 3); },
                    "Mesh.boneWeights is out of bounds. The supplied array needs to be the same size as the Mesh.vertices array."},
        RefusedEdit{"null triangles", [](Mesh& m) { return m.SetTriangles(nullptr, 3, 0, false); },
                    "failed setting triangles. triangles is NULL"},
        RefusedEdit{"submesh out of range", [](Mesh& m) { return m.SetTriangles(kFourIndices.data(), 3, 1, false); },
                    "Failed setting triangles. Submesh index is out of bounds."},
        RefusedEdit{"list of 4", [](Mesh& m) { return m.SetTriangles(kFourIndices.data(), 4, 0, false); },
                    "Failed setting triangles. The number of supplied triangle indices must be a multiple of 3."},
        RefusedEdit{"index past the vertices", [](Mesh& m) { UInt16 i[3] = {0, 1, 4}; return m.SetIndices16(i, 3, 0, false); },
                    "Failed setting triangles. Some indices are referencing out of bounds vertices."},
        RefusedEdit{"reading a bad submesh",
                    [](Mesh& m) { dynamic_array<UInt32> out; m.GetTriangleStrip(out, 2); return !out.empty(); },
                    "Failed getting triangles. Submesh index is out of bounds."}),
    [](const ::testing::TestParamInfo<RefusedEdit>& info) { return "Case" + std::to_string(info.index); });

// ---- Edits that apply ---------------------------------------------------------------------

class MeshEditTest : public MeshTest
{
};

// The upper side of the limit: 65535 passes here and 65536 is refused in the table above.
TEST_F(MeshEditTest, TheLargestVertexCountIsAccepted)
{
    Mesh* mesh = MakeMesh();
    const std::vector<Vector3f> most(65535, Vector3f::one);
    EXPECT_TRUE(mesh->SetVertices(most.data(), most.size()));
    EXPECT_EQ(mesh->GetVertexCount(), 65535u);
}

TEST_F(MeshEditTest, GrowingPadsEveryChannelAsItsKindWants)
{
    Mesh* mesh = MakeMesh(kTriangle, {0, 1, 2});
    // The given values are picked so that padding can be told from copying where it matters: no
    // given colour is white and no given UV is zero.
    const Vector3f normals[3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
    const ColorRGBAf colors[3] = {{0, 0, 0, 0}, {0, 0, 0, 0}, {1, 0, 0, 1}};
    const Vector2f uv[3] = {{1, 1}, {1, 1}, {1, 1}};
    ASSERT_TRUE(mesh->SetNormals(normals, 3) && mesh->SetColors(colors, 3) && mesh->SetUVs(uv, 3));
    const std::vector<Vector3f> five = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {2, 2, 2}, {3, 3, 3}};
    ASSERT_TRUE(mesh->SetVertices(five.data(), five.size()));
    // Two vertices were added at indices 3 and 4. Their normals read (0, 0, 1), their colours are
    // opaque white although the last one given was red, and their UVs are zero.
    EXPECT_EQ(mesh->GetNormals()[4], Vector3f(0, 0, 1));
    EXPECT_EQ(mesh->GetColors()[3], ColorRGBA32(255, 255, 255, 255));
    EXPECT_EQ(mesh->GetUV()[4], Vector2f(0, 0));
    // A channel the mesh did not have is not created by growing; the second UV set stays empty.
    EXPECT_EQ(mesh->GetUV1().size(), 0u);
}

TEST_F(MeshEditTest, EmptyingAChannelTellsNoUser)
{
    Mesh* mesh = MakeMesh(kTriangle, {0, 1, 2});
    mesh->SetNormals(kTriangle.data(), 3);
    TestMeshUser* user = Make<TestMeshUser>();
    user->Use(*mesh);
    MeshJournal().clear();
    // A null array empties the channel even though the count says 3, and this counts as success,
    // unlike null triangles, which are refused.
    EXPECT_TRUE(mesh->SetNormals(nullptr, 3));
    EXPECT_TRUE(mesh->GetNormals().empty());
    EXPECT_TRUE(MeshJournal().empty());
}

// A strip of four indices has two windows of three. {0, 1, 2, 3} gives 0 1 2 and 1 2 3, both
// counted; {0, 1, 2, 2} gives 0 1 2 and 1 2 2, and the second repeats a corner, so one is counted.
TEST_F(MeshEditTest, StripTrianglesCountOnlyDistinctWindows)
{
    Mesh* mesh = MakeMesh(kQuad, {});
    const UInt32 distinct[4] = {0, 1, 2, 3};
    const UInt32 repeated[4] = {0, 1, 2, 2};
    ASSERT_TRUE(mesh->SetIndicesComplex(distinct, 4, 0, kMeshIndicesStrip));
    EXPECT_EQ(mesh->GetSubMeshes()[0].triangleCount, 2u);
    ASSERT_TRUE(mesh->SetIndicesComplex(repeated, 4, 0, kMeshIndicesStrip));
    EXPECT_EQ(mesh->GetSubMeshes()[0].triangleCount, 1u);
}

// Submeshes lie one after another in a single index buffer, so changing the length of one must
// shift the start of those after it while keeping their indices.
TEST_F(MeshEditTest, RewritingASubmeshMovesTheOnesBehindIt)
{
    Mesh* mesh = MakeMesh(kQuad, {});
    mesh->SetSubMeshCount(2);
    const UInt32 six[6] = {0, 1, 2, 2, 1, 3};
    ASSERT_TRUE(mesh->SetTriangles(six, 6, 0, false) && mesh->SetTriangles(six, 6, 1, false));
    // Six 16-bit indices take 12 bytes, so the second submesh starts there; after the first is cut
    // to three indices it starts at byte 6.
    EXPECT_EQ(mesh->GetSubMeshes()[1].firstByte, 12u);
    // The new indices are {2, 1, 3}: the lowest is 1 and the highest 3, which gives the first
    // vertex 1 and a vertex count of 3 checked below.
    ASSERT_TRUE(mesh->SetTriangles(six + 3, 3, 0, false));
    EXPECT_EQ(mesh->GetSubMeshes()[1].firstByte, 6u);
    EXPECT_EQ(mesh->GetSubMeshes()[0].firstVertex, 1u);
    EXPECT_EQ(mesh->GetSubMeshes()[0].vertexCount, 3u);
    dynamic_array<UInt32> second;
    mesh->GetTriangles(second, 1);
    EXPECT_EQ(std::vector<UInt32>(second.begin(), second.end()), std::vector<UInt32>(six, six + 6));

    // Shrinking to one drops the second submesh and its indices. Growing to three then adds two
    // empty submeshes, and both start at the end of the remaining data, byte 6.
    mesh->SetSubMeshCount(1);
    mesh->SetSubMeshCount(3);
    ASSERT_EQ(mesh->GetSubMeshCount(), 3u);
    EXPECT_EQ(mesh->GetSubMeshes()[1].firstByte, 6u);
    EXPECT_EQ(mesh->GetSubMeshes()[2].firstByte, 6u);
}

TEST_F(MeshEditTest, RecalculatedNormalsFollowTheTriangles)
{
    std::vector<Vector3f> vertices = kTriangle;
    // This vertex belongs to no triangle, so nothing adds to its normal. It must come out as zero
    // and not as NaN from normalising a zero-length vector.
    vertices.push_back(Vector3f(5, 5, 5));
    Mesh* mesh = MakeMesh(vertices, {0, 1, 2});
    mesh->RecalculateNormals();
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(mesh->GetNormals()[i], Vector3f(0, 0, 1));
    EXPECT_EQ(mesh->GetNormals()[3], Vector3f::zero);
}

TEST_F(MeshEditTest, OptimizeStripsWhatItCanAndAlwaysRecomputesBounds)
{
    Mesh* quad = MakeMesh(kQuad, {0, 1, 2, 2, 1, 3});
    quad->Optimize();
    EXPECT_EQ(quad->GetSubMeshes()[0].isTriStrip, 1u);
    dynamic_array<UInt32> triangles;
    quad->GetTriangles(triangles, 0);
    const UInt32 list[6] = {0, 1, 2, 2, 1, 3};
    // The triangles are compared in canonical form because a strip may give them back in another
    // order or starting from another corner; a changed winding would still fail.
    EXPECT_EQ(CanonicalTriangles(triangles.data(), triangles.size()), CanonicalTriangles(list, 6));

    // Three triangles on one edge cannot become one strip.
    const std::vector<Vector3f> fan = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, -1, 0}, {0, 0, 1}};
    Mesh* bad = MakeMesh(fan, {0, 1, 2, 1, 0, 3, 0, 1, 4});
    TestMeshUser* user = Make<TestMeshUser>();
    user->Use(*bad);
    MeshJournal().clear();
    // No strip comes out of this, yet the user still hears about the bounds first and the
    // modification second.
    bad->Optimize();
    EXPECT_EQ(bad->GetSubMeshes()[0].isTriStrip, 0u);
    EXPECT_EQ(MeshJournal(), (std::vector<std::string>{"user:bounds", "user:modified"}));
}

// Doubling X turns the normal (0.6, 0.8, 0) into (1.2, 0.8, 0), about 1.44 long, so the lengths
// only come out as 1 if the copy normalises after transforming.
TEST_F(MeshEditTest, ACopyTransformedKeepsNormalsUnit)
{
    Mesh* source = MakeMesh(kTriangle, {0, 1, 2});
    const Vector3f normals[3] = {{0.6f, 0.8f, 0}, {1, 0, 0}, {0, 0, 1}};
    source->SetNormals(normals, 3);
    Mesh* copy = MakeMesh();
    Matrix4x4f scale;
    scale.SetScale(Vector3f(2, 1, 1));
    copy->CopyTransformed(*source, scale);
    EXPECT_EQ(copy->GetVertices()[1], Vector3f(2, 0, 0));
    for (const Vector3f& normal : copy->GetNormals())
        EXPECT_NEAR(Magnitude(normal), 1.0f, 1e-6f);
    EXPECT_EQ(copy->GetIndexCount(), 3u);
    // The collision triangles of the copy must follow its new index data: one triangle, three
    // indices.
    EXPECT_EQ(copy->GetCollisionTriangles().size(), 3u);
}

// Clearing returns the mesh to one empty submesh, as a new mesh has, and also empties the
// collision data. The bind pose set just before is the one thing expected to survive.
TEST_F(MeshEditTest, ClearKeepsBindPosesAndEmptiesTheRest)
{
    Mesh* mesh = MakeMesh(kTriangle, {0, 1, 2});
    mesh->SetBindposes(&Matrix4x4f::identity, 1);
    mesh->Clear();
    EXPECT_EQ(mesh->GetVertexCount(), 0u);
    EXPECT_EQ(mesh->GetIndexCount(), 0u);
    EXPECT_EQ(mesh->GetSubMeshCount(), 1u);
    EXPECT_EQ(mesh->GetCollisionVertexCount(), 0);
    EXPECT_EQ(mesh->GetBindposes().size(), 1u);
}
