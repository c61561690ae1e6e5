// The skinned mesh renderer on real game objects and a CPU buffer: bind-pose
// and bone failures, skinning on first draw and on new channels, the quality
// level's bone count, bounds under scale, skinning-list membership and the
// frame pass on the job scheduler, and one source copy for the renderers of a mesh.

#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/Camera/Culler.h"
#include "Runtime/Filters/Deformation/SkinnedMeshFilter.h"
#include "Runtime/GfxDevice/ChannelAssigns.h"
#include "Runtime/Graphics/Transform.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Runtime/Misc/PlayerLoopSeams.h"
#include "Runtime/Misc/QualitySettings.h"
#include "Runtime/Threads/JobScheduler.h"
#include "Tests/Common/LogCapture.h"
#include "Tests/Common/MadeObjects.h"
#include "Tests/Runtime/Filters/Mesh/CPUVBO.h"
#include "Tests/Runtime/Filters/Mesh/PassChannels.h"
#include "Tests/Tools/DataTool/DataToolTestSupport.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <malloc.h>

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
// The sanitizer runtime's count of live heap bytes (its header is not
// installed with the compiler here).
extern "C" size_t __sanitizer_get_current_allocated_bytes();
#endif

namespace
{
// Drives skinned mesh renderers on real game objects and reads the deformed vertices back from a
// CPUVBO. The fixture builds a weighted triangle, its bones and a renderer, and the tests then
// move bones, change channels or edit the mesh. Skinning is reached on demand, through Render,
// SkinNow or a request for dirty bounds, and in bulk, through UpdateSkinAndFinish over the
// renderers in the skinning list. Bounds come out of the same work, so setting the mesh already
// skins once. With the default bones each vertex moves by (3, 1, 0), which most expected positions
// build on.
const char kBindPoseError[] = "Number of bind poses doesn't match number of bones in skinned mesh.";

void ExpectNear(const Vector3f& expected, const Vector3f& actual)
{
    EXPECT_NEAR(expected.x, actual.x, 1e-5f);
    EXPECT_NEAR(expected.y, actual.y, 1e-5f);
    EXPECT_NEAR(expected.z, actual.z, 1e-5f);
}

// Game objects are remembered by instance ID instead of by pointer, so teardown can look up which
// of them still exist after a test has destroyed some itself.
class SkinnedMeshRendererTest : public ObjectMakingTest
{
protected:
    void SetUp() override { EnsureDataToolEngineStarted(); }
    void TearDown() override
    {
        // Some tests destroy their own.
        for (int id : m_GameObjects)
            if (GameObject* gameObject = dynamic_pptr_cast<GameObject>(Object::IDToPointer(id)))
                DestroyGameObjectHierarchy(*gameObject);
        // The quality test puts an object made by the test into this global slot. It is cleared
        // before the base class teardown, so later tests do not find a stale pointer there.
        SetManagerPtrInContext(ManagerContext::kQualitySettings, nullptr);
        ObjectMakingTest::TearDown();
    }

    // A triangle at the origin, every vertex weighted (0.75, 0.25) on bones 0 and 1.
    Mesh* MakeSkinnedTriangle(int bindPoseCount = 2)
    {
        Mesh* mesh = Make<Mesh>();
        const Vector3f vertices[3] = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}};
        const Vector3f normals[3] = {{0, 0, 1}, {0, 0, 1}, {0, 0, 1}};
        const Vector2f uv[3] = {{0, 0}, {1, 0}, {0, 1}};
        mesh->SetVertices(vertices, 3);
        mesh->SetNormals(normals, 3);
        mesh->SetUVs(uv, 3);
        const UInt32 triangle[3] = {0, 1, 2};
        mesh->SetTriangles(triangle, 3, 0, false);
        // The last two slots have weight 0, so their index 0 adds nothing.
        BoneInfluence influence = {{0.75f, 0.25f, 0, 0}, {0, 1, 0, 0}};
        const BoneInfluence skin[3] = {influence, influence, influence};
        mesh->SetBoneWeights(skin, 3);
        // The count can be set apart from the number of bones, which is how a test gets a
        // mismatch. Identity poses let a bone's position act directly as the offset of its
        // vertices.
        std::vector<Matrix4x4f> bindPoses(static_cast<size_t>(bindPoseCount));
        for (Matrix4x4f& pose : bindPoses)
            pose.SetIdentity();
        mesh->SetBindposes(bindPoses.data(), bindPoses.size());
        return mesh;
    }

    Transform* MakeBone(const Vector3f& position)
    {
        GameObject* bone = CreateGameObject("Bone", "Transform", nullptr);
        m_GameObjects.push_back(bone->GetInstanceID());
        Transform* transform = bone->QueryComponent<Transform>();
        transform->SetPosition(position);
        return transform;
    }

    // Bones at (4, 0, 0) and (0, 4, 0) unless given; quality 2 unless given.
    SkinnedMeshRenderer& MakeRenderer(Mesh* mesh, std::vector<PPtr<Transform>> bones = {}, int quality = 2)
    {
        if (bones.empty())
            bones = {PPtr<Transform>(MakeBone({4, 0, 0})), PPtr<Transform>(MakeBone({0, 4, 0}))};
        GameObject* gameObject = CreateGameObject("Skinned", "Transform", "SkinnedMeshRenderer", nullptr);
        m_GameObjects.push_back(gameObject->GetInstanceID());
        SkinnedMeshRenderer& renderer = *gameObject->QueryComponent<SkinnedMeshRenderer>();
        // Each call replaces m_VBO, so a test with several renderers must save the pointer before
        // making the next one.
        m_VBO = new CPUVBO;
        renderer.SetSkinVBO(m_VBO);
        // Buffer, bones and quality go in before the mesh, because SetSharedMesh computes the
        // bounds at once and needs them for that.
        renderer.SetBones(bones);
        renderer.SetQuality(quality);
        renderer.SetSharedMesh(PPtr<Mesh>(mesh));
        return renderer;
    }

    static Transform& TransformOf(Component& component)
    {
        return *component.GetGameObject()->QueryComponent<Transform>();
    }

    std::vector<int> m_GameObjects;
    CPUVBO* m_VBO = nullptr;
};
} // namespace

// The test never fills the seam itself, so the pointer must already have been installed when the
// engine was started.
TEST_F(SkinnedMeshRendererTest, RegistrationInstallsTheFrameSkinningStep)
{
    // The player loop's own test places this step after the renderer
    // updates and before rendering.
    EXPECT_EQ(&SkinnedMeshRenderer::UpdateSkinAndFinish, GetPlayerLoopSeams().meshes.skinVisibleMeshes);
}

TEST_F(SkinnedMeshRendererTest, MoreBonesThanBindPosesLogEveryAttemptAndGiveTheZeroBox)
{
    LogCapture log;
    // Two bind poses against the three bones below cause the mismatch.
    Mesh* mesh = MakeSkinnedTriangle(2);
    std::vector<PPtr<Transform>> bones = {PPtr<Transform>(MakeBone({4, 0, 0})), PPtr<Transform>(MakeBone({0, 4, 0})),
                                          PPtr<Transform>(MakeBone({0, 0, 4}))};
    // Setting the mesh is the first attempt: it computes the bounds.
    SkinnedMeshRenderer& renderer = MakeRenderer(mesh, bones);
    EXPECT_EQ(1, log.Count(kBindPoseError));
    // Marking the bounds dirty makes GetLocalAABB try again, which is the second error. SkinNow is
    // the third, so a failure is not remembered and does not silence later attempts.
    renderer.SetDirtyAABB();
    AABB box;
    renderer.GetLocalAABB(box);
    renderer.SkinNow(kMeshChannelVertex);
    EXPECT_EQ(3, log.Count(kBindPoseError));
    EXPECT_EQ(Vector3f(0, 0, 0), box.GetExtent());
    EXPECT_EQ(Vector3f(0, 0, 0), box.GetCenter());
}

TEST_F(SkinnedMeshRendererTest, BonesThatAreAllGoneGiveTheZeroBoxSilently)
{
    LogCapture log;
    Mesh* mesh = MakeSkinnedTriangle();
    SkinnedMeshRenderer& renderer = MakeRenderer(mesh);
    // A box with some extent first shows that the bones worked, so the zero box further down can
    // only come from losing them.
    AABB box;
    renderer.GetLocalAABB(box);
    EXPECT_NE(Vector3f(0, 0, 0), box.GetExtent());

    for (const PPtr<Transform>& bone : renderer.GetBones())
        DestroyObjectHighLevel(bone->GetGameObject());
    // The earlier box is cached, so it must be marked dirty before the missing bones can have an
    // effect on it.
    renderer.SetDirtyAABB();
    renderer.GetLocalAABB(box);
    EXPECT_EQ(Vector3f(0, 0, 0), box.GetExtent());
    EXPECT_EQ(0u, log.Size());
}

TEST_F(SkinnedMeshRendererTest, TwoBonesBlendTheirTranslationsAndBoundsFollowTheSkin)
{
    Mesh* mesh = MakeSkinnedTriangle();
    SkinnedMeshRenderer& renderer = MakeRenderer(mesh);
    renderer.Render(0, PassChannels({kVertexChannelVertex, kVertexChannelNormal}));
    ASSERT_EQ(1, m_VBO->draws);
    // Vertex 0 lands on 0.75 * (4, 0, 0) + 0.25 * (0, 4, 0) = (3, 1, 0), and the other two keep
    // their offsets from it. The x range 3 to 4 and y range 1 to 2 give the centre and extent
    // checked below.
    ExpectNear({3, 1, 0}, m_VBO->Position(0));
    ExpectNear({4, 1, 0}, m_VBO->Position(1));
    ExpectNear({3, 2, 0}, m_VBO->Position(2));
    AABB box;
    renderer.GetLocalAABB(box);
    ExpectNear({3.5f, 1.5f, 0}, box.GetCenter());
    ExpectNear({0.5f, 0.5f, 0}, box.GetExtent());
}

TEST_F(SkinnedMeshRendererTest, ARendererThatBecomesVisibleAfterThePassIsSkinnedWhenDrawn)
{
    Mesh* mesh = MakeSkinnedTriangle();
    SkinnedMeshRenderer& renderer = MakeRenderer(mesh);
    const ChannelAssigns channels = PassChannels({kVertexChannelVertex});
    renderer.Render(0, channels);
    // The pass leaves the invisible renderer out of the list with its buffer holding the old pose,
    // the state the rest of the test starts from.
    SkinnedMeshRenderer::UpdateSkinAndFinish();
    ASSERT_FALSE(renderer.IsInSkinList());

    // Moving bone 0 after the pass should change x to 0.75 * 8 = 6, while the old pose would still
    // show 3.
    TransformOf(*renderer.GetBones()[0]).SetPosition({8, 0, 0});
    MessageData none;
    // No culling runs here, so the visibility messages are sent by hand. Becoming visible puts the
    // renderer in the list, and the draw that follows skins it without waiting for another pass.
    renderer.SendMessageAny(kOnBecameVisible, none);
    EXPECT_TRUE(renderer.IsInSkinList());
    renderer.Render(0, channels);
    ExpectNear({6, 1, 0}, m_VBO->Position(0));

    renderer.SendMessageAny(kOnBecameInvisible, none);
    EXPECT_FALSE(renderer.IsInSkinList());
}

TEST_F(SkinnedMeshRendererTest, ATangentPassWidensTheSkinnedChannelsForGood)
{
    Mesh* mesh = MakeSkinnedTriangle();
    const Vector4f tangents[3] = {{1, 0, 0, -1}, {1, 0, 0, -1}, {1, 0, 0, -1}};
    mesh->SetTangents(tangents, 3);
    SkinnedMeshRenderer& renderer = MakeRenderer(mesh);
    // The bounds computed when the mesh was set skinned vertex and UV.
    renderer.Render(0, PassChannels({kVertexChannelVertex, kVertexChannelNormal}));
    const UInt32 drawn = kMeshChannelVertex | kMeshChannelNormal | kMeshChannelUV;
    EXPECT_EQ(drawn, renderer.GetChannelsInSkinVBO());

    renderer.Render(0, PassChannels({kVertexChannelVertex, kVertexChannelTangent}));
    // The new set is the union of old and requested channels. Normal and UV stay although the
    // tangent pass did not ask for them.
    const UInt32 widened = drawn | kMeshChannelTangent;
    EXPECT_EQ(widened, renderer.GetChannelsInSkinVBO());
    EXPECT_EQ(widened, m_VBO->channelMask);
    ExpectNear({3, 1, 0}, m_VBO->Position(0));

    // A request for fewer channels is already covered by the buffer, so the upload count must
    // stand still and the mask must not shrink.
    const int uploads = m_VBO->vertexUploads;
    renderer.Render(0, PassChannels({kVertexChannelVertex}));
    EXPECT_EQ(widened, renderer.GetChannelsInSkinVBO());
    EXPECT_EQ(uploads, m_VBO->vertexUploads);
}

TEST_F(SkinnedMeshRendererTest, QualityZeroTakesTheBoneCountFromTheQualityLevel)
{
    QualitySettings* quality = Make<QualitySettings>();
    quality->Reset();
    // The renderer finds the quality level through this global slot, so the settings object must
    // be in place before a renderer with quality 0 is made.
    SetManagerPtrInContext(ManagerContext::kQualitySettings, quality);
    Mesh* mesh = MakeSkinnedTriangle();
    const ChannelAssigns channels = PassChannels({kVertexChannelVertex});
    struct Case
    {
        int blendWeights;
        Vector3f firstVertex;
        int transformType;
    };
    // With two weights the blend gives (3, 1, 0). With one, bone 0 takes the full weight instead
    // of 0.75, and the vertex goes all the way to (4, 0, 0).
    for (const Case& c : {Case{2, {3, 1, 0}, 4}, Case{1, {4, 0, 0}, 0}})
    {
        SCOPED_TRACE(c.blendWeights);
        // The level is changed before the renderer is made, because MakeRenderer already skins
        // when it sets the mesh.
        quality->GetLevel(quality->GetCurrentIndex()).blendWeights = c.blendWeights;
        SkinnedMeshRenderer& renderer = MakeRenderer(mesh, {}, 0);
        EXPECT_EQ(c.blendWeights, renderer.GetQuality());
        renderer.Render(0, channels);
        ExpectNear(c.firstVertex, m_VBO->Position(0));
        VisibleNode node{};
        renderer.UpdateTransformInfo(node, kVisibleNodeTransformDirty);
        EXPECT_EQ(c.transformType, node.transformType);
    }
}

TEST_F(SkinnedMeshRendererTest, UnderScaleTheLocalBoxDividesItOutAndCullingUsesTheUnscaledBox)
{
    Mesh* mesh = MakeSkinnedTriangle();
    SkinnedMeshRenderer& renderer = MakeRenderer(mesh);
    TransformOf(renderer).SetLocalScale({2, 2, 2});
    // The box from setting the mesh was computed at scale 1, so it has to be recomputed after the
    // scale change.
    renderer.SetDirtyAABB();
    AABB local;
    renderer.GetLocalAABB(local);
    // Deformed in the unscaled space: centre (3.5, 1.5, 0), extent (0.5, 0.5, 0).
    ExpectNear({1.75f, 0.75f, 0}, local.GetCenter());
    ExpectNear({0.25f, 0.25f, 0}, local.GetExtent());
    AABB world;
    // The world box multiplies the scale back in: 1.75 * 2 = 3.5 for the centre and 0.25 * 2 = 0.5
    // for the extent.
    renderer.GetWorldAABB(world);
    ExpectNear({3.5f, 1.5f, 0}, world.GetCenter());
    ExpectNear({0.5f, 0.5f, 0}, world.GetExtent());

    VisibleNode node{};
    renderer.UpdateTransformInfo(node, kVisibleNodeTransformDirty | kVisibleNodeBoundsDirty);
    ExpectNear({3.5f, 1.5f, 0}, node.bounds.GetCenter());
    // The deformed vertices already have their final size, so the node's matrix must leave the
    // scale out. A 2 here would enlarge them a second time.
    EXPECT_FLOAT_EQ(1.0f, node.worldMatrix.Get(0, 0));
}

TEST_F(SkinnedMeshRendererTest, OnlyRenderersThatNeedSkinningStayInTheList)
{
    Mesh* mesh = MakeSkinnedTriangle();
    SkinnedMeshRenderer& renderer = MakeRenderer(mesh);
    // Invisible with bounds computed when the mesh was set.
    EXPECT_FALSE(renderer.IsInSkinList());

    // Dirty bounds alone are enough to join the list, even while invisible. The pass recomputes
    // them, and with no other reason to stay the renderer drops out.
    renderer.SetDirtyAABB();
    EXPECT_TRUE(renderer.IsInSkinList());
    SkinnedMeshRenderer::UpdateSkinAndFinish();
    EXPECT_FALSE(renderer.IsInSkinList());
    EXPECT_FALSE(renderer.IsDirtyAABB());

    renderer.SetUpdateWhenOffscreen(true);
    EXPECT_TRUE(renderer.IsInSkinList());
    // The list is checked after UpdateRenderer, the call by which a disabled renderer must have
    // left it even though it still asks for offscreen updates.
    renderer.SetEnabled(false);
    renderer.UpdateRenderer();
    EXPECT_FALSE(renderer.IsInSkinList());
}

// Run under TSan: deforming is the only work on the workers.
TEST_F(SkinnedMeshRendererTest, WorkersSkinTheSameVerticesAsOneThread)
{
    Mesh* mesh = MakeSkinnedTriangle();
    const ChannelAssigns channels = PassChannels({kVertexChannelVertex, kVertexChannelNormal});
    // Runs the same 100 frames over 64 renderers with a scheduler of the given size and returns
    // the bytes of all their buffers in creation order, so two runs can be compared directly.
    auto runFrames = [&](int processorCount) {
        CreateJobScheduler(processorCount);
        std::vector<SkinnedMeshRenderer*> renderers;
        std::vector<CPUVBO*> buffers;
        for (int i = 0; i < 64; ++i)
        {
            SkinnedMeshRenderer& renderer = MakeRenderer(mesh);
            // These renderers never become visible, so without this flag the pass would stop
            // skinning them.
            renderer.SetUpdateWhenOffscreen(true);
            renderer.Render(0, channels);
            renderers.push_back(&renderer);
            buffers.push_back(m_VBO);
        }
        for (int frame = 0; frame < 100; ++frame)
        {
            // The position depends on both frame and renderer, so a skipped frame or swapped
            // buffers would change the bytes. In frame 99 vertex 0 of renderer i ends at x = 0.75
            // * 99 = 74.25 and y = 0.75 * i + 1.
            for (int i = 0; i < 64; ++i)
                TransformOf(*renderers[size_t(i)]->GetBones()[0]).SetPosition({float(frame), float(i), 0});
            SkinnedMeshRenderer::UpdateSkinAndFinish();
        }
        std::vector<UInt8> vertices;
        for (CPUVBO* buffer : buffers)
            vertices.insert(vertices.end(), buffer->data.begin(), buffer->data.end());
        // Takes this run's renderers out of the list. They live until teardown, so otherwise the
        // next run would skin them as well and the list would not be empty at the end.
        for (SkinnedMeshRenderer* renderer : renderers)
            renderer->SetUpdateWhenOffscreen(false);
        DestroyJobScheduler();
        return vertices;
    };
    const std::vector<UInt8> oneThread = runFrames(1);
    const std::vector<UInt8> threeWorkers = runFrames(4);
    // Bytes are compared without a tolerance: the number of workers must not change even the
    // rounding.
    EXPECT_EQ(oneThread, threeWorkers);
    EXPECT_EQ(0u, SkinnedMeshRenderer::GetSkinListSize());
}

TEST_F(SkinnedMeshRendererTest, RenderersOfOneMeshAskingForDifferentChannelsEachSkinRight)
{
    Mesh* mesh = MakeSkinnedTriangle();
    const Vector4f tangents[3] = {{1, 0, 0, -1}, {1, 0, 0, -1}, {1, 0, 0, -1}};
    mesh->SetTangents(tangents, 3);
    SkinnedMeshRenderer& narrow = MakeRenderer(mesh);
    // Saved before the second MakeRenderer call points m_VBO at another buffer.
    CPUVBO& narrowVBO = *m_VBO;
    narrow.Render(0, PassChannels({kVertexChannelVertex, kVertexChannelNormal}));
    // The second renderer widens the mesh's shared copy; the first keeps the
    // copy its buffer was laid out from until it asks for more.
    SkinnedMeshRenderer& wide = MakeRenderer(mesh);
    wide.Render(0, PassChannels({kVertexChannelVertex, kVertexChannelTangent}));
    // Skins the first renderer again after the mesh's copy was widened. Reading that copy with the
    // wrong layout would spoil the position checked next.
    narrow.SkinNow(narrow.GetChannelsInSkinVBO());
    ExpectNear({3, 1, 0}, narrowVBO.Position(0));
    ExpectNear({3, 1, 0}, m_VBO->Position(0));
    EXPECT_EQ(kMeshChannelVertex | kMeshChannelNormal | kMeshChannelUV, narrow.GetChannelsInSkinVBO());
    EXPECT_NE(0u, wide.GetChannelsInSkinVBO() & kMeshChannelTangent);

    // An edit of the mesh reaches both.
    const Vector3f moved[3] = {{1, 1, 0}, {1, 0, 0}, {0, 1, 0}};
    // Vertex 0 moves from the origin to (1, 1, 0), so with the bone offset it must land on (4, 2,
    // 0). The renderers are not marked dirty by hand: drawing has to notice the edit.
    mesh->SetVertices(moved, 3);
    narrow.Render(0, PassChannels({kVertexChannelVertex, kVertexChannelNormal}));
    wide.Render(0, PassChannels({kVertexChannelVertex, kVertexChannelTangent}));
    ExpectNear({4, 2, 0}, narrowVBO.Position(0));
    ExpectNear({4, 2, 0}, m_VBO->Position(0));
}

namespace
{
// Live heap bytes: what the renderers hold, not what the allocator keeps
// resident (a sanitizer's quarantine keeps freed blocks).
long HeapKilobytes()
{
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    return long(__sanitizer_get_current_allocated_bytes() / 1024);
#else
    const struct mallinfo2 info = mallinfo2();
    // Large blocks that malloc maps on their own are counted in hblkhd and not in uordblks. Vertex
    // buffers of this size can fall in either group, so both are added.
    return long((info.uordblks + info.hblkhd) / 1024);
#endif
}
} // namespace

// Each renderer holds its own deformed buffer; the mesh's source vertices,
// interleaved for skinning, are held once however many renderers name it.
TEST_F(SkinnedMeshRendererTest, ManyRenderersOfOneMeshHoldOneSourceCopy)
{
    const int vertexCount = 60000;
    const int rendererCount = 200;
    Mesh* mesh = Make<Mesh>();
    std::vector<Vector3f> vertices(vertexCount), normals(vertexCount, Vector3f(0, 0, 1));
    std::vector<Vector2f> uv(vertexCount, Vector2f(0, 0));
    // Lays the vertices out in rows of 100, which puts the last one, 59999, at (99, 599, 0).
    for (int i = 0; i < vertexCount; ++i)
        vertices[size_t(i)] = Vector3f(float(i % 100), float(i / 100), 0);
    mesh->SetVertices(vertices.data(), vertexCount);
    mesh->SetNormals(normals.data(), vertexCount);
    mesh->SetUVs(uv.data(), vertexCount);
    std::vector<UInt32> triangles(static_cast<size_t>(vertexCount));
    for (int i = 0; i < vertexCount; ++i)
        triangles[size_t(i)] = UInt32(i);
    mesh->SetTriangles(triangles.data(), triangles.size(), 0, false);
    // Full weight on one bone makes the expected result a plain shift by 1 in x.
    const BoneInfluence influence = {{1, 0, 0, 0}, {0, 0, 0, 0}};
    std::vector<BoneInfluence> skin(size_t(vertexCount), influence);
    mesh->SetBoneWeights(skin.data(), vertexCount);
    Matrix4x4f pose;
    pose.SetIdentity();
    mesh->SetBindposes(&pose, 1);
    Transform* bone = MakeBone({1, 0, 0});
    const ChannelAssigns channels = PassChannels({kVertexChannelVertex, kVertexChannelNormal, kVertexChannelUV});

    // Measured after the mesh and bone exist, so their memory is not charged to the renderers.
    const long before = HeapKilobytes();
    MakeRenderer(mesh, {PPtr<Transform>(bone)}).Render(0, channels);
    // The first renderer pays for the shared source copy as well as its own buffer, which makes it
    // the base that the others are added to.
    const long oneRenderer = HeapKilobytes() - before;
    for (int i = 1; i < rendererCount; ++i)
        MakeRenderer(mesh, {PPtr<Transform>(bone)}).Render(0, channels);
    const long grown = HeapKilobytes() - before;

    // Checks the last renderer made, to prove that the memory was measured on buffers that were
    // really skinned.
    ExpectNear({1 + 99, 0 + 599, 0}, m_VBO->Position(vertexCount - 1));
    const long eachBuffer = m_VBO->GetVertexBufferSize() / 1024;
    // This is 64 MB in kilobytes. Positions, normals and UVs stored as floats take 32 bytes a
    // vertex, or 1875 kB a copy, so 199 private copies would add some 373,000 kB and go far past
    // the slack.
    const long slack = 64 * 1024;
    EXPECT_LE(grown, oneRenderer + (rendererCount - 1) * eachBuffer + slack)
        << "one renderer " << oneRenderer << " kB, each buffer " << eachBuffer << " kB";
}
