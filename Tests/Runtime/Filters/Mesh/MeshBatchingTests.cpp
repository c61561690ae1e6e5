// The mesh batcher on a device over the GL recorder: which runs become one
// draw call, the indices a dynamic batch draws, where static runs are cut,
// and what is drawn alone.

#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/Camera/Culler.h"
#include "Runtime/Filters/Deformation/SkinnedMeshFilter.h"
#include "Runtime/Filters/Mesh/MeshBatching.h"
#include "Runtime/Filters/Mesh/MeshRenderer.h"
#include "Runtime/GfxDevice/ChannelAssigns.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Graphics/Transform.h"
#include "Runtime/Misc/BuildSettings.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Tests/Common/MadeObjects.h"
#include "Tests/Runtime/Filters/Mesh/PassChannels.h"
#include "Tests/Runtime/GfxDevice/GLRecorder.h"
#include "Tests/Tools/DataTool/DataToolTestSupport.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>

// This program has no doubles of its own.
void BindDataToolTestDoubles() {}

namespace
{
// A device on the GL recorder while it lives, and the mesh batcher.
struct RecordedDevice
{
    // The order matters. The texture unit limit must be in the recorder before the device is
    // created, and the global pointer must be set before the batcher is made. Clear then drops the
    // calls made by device creation, so tests start from an empty record.
    RecordedDevice()
    {
        gl.integers[GL_MAX_TEXTURE_UNITS] = 2;
        device.reset(GfxDevice::Create());
        g_GfxDevice = device.get();
        gl.Clear();
        batcher = CreateDynamicBatcher(16);
    }
    ~RecordedDevice()
    {
        // The global is cleared before the device goes, so nothing can reach a dead device through
        // it. Resetting the caps keeps this device's values from carrying over into the next test.
        g_GfxDevice = nullptr;
        device.reset();
        g_GraphicsCaps = GraphicsCaps();
    }

    // Declared first and so destroyed last, which lets calls from the device's own teardown still
    // land in it.
    GLRecorder gl;
    std::unique_ptr<GfxDevice> device;
    std::unique_ptr<DynamicBatcher> batcher;
};

// Records the object in the given list, whose owner must destroy it; the returned reference is
// good until then. The nullptr ends the variable list of component names.
MeshRenderer& MakeRenderer(Mesh* mesh, std::vector<GameObject*>& made)
{
    GameObject* gameObject = CreateGameObject("Batched", "Transform", "MeshFilter", "MeshRenderer", nullptr);
    made.push_back(gameObject);
    gameObject->QueryComponent<MeshFilter>()->SetSharedMesh(PPtr<Mesh>(mesh));
    return *gameObject->QueryComponent<MeshRenderer>();
}

// Empties the list afterwards, so it holds no dangling pointers and a second call does nothing.
void DestroyAll(std::vector<GameObject*>& gameObjects)
{
    for (GameObject* gameObject : gameObjects)
        DestroyGameObjectHierarchy(*gameObject);
    gameObjects.clear();
}

// Renderers queued through Add go to the batcher with the current m_Node, and tests then look at
// the recorded GL calls and the device's batch counters. Objects made on the way are tracked in
// two places: game objects in m_GameObjects, meshes and settings through Make.
class MeshBatchingTest : public ObjectMakingTest
{
protected:
    void SetUp() override
    {
        // The engine has to be running before the device and any object are made.
        EnsureDataToolEngineStarted();
        m_Recorded.reset(new RecordedDevice());
        m_Node.worldMatrix.SetIdentity();
    }
    void TearDown() override
    {
        // The renderers go before the meshes they use, which the base teardown destroys along with
        // any build settings. The settings pointer is then cleared so that it does not dangle into
        // the next test, and the device goes last because meshes may still give buffers back to
        // it.
        DestroyAll(m_GameObjects);
        ObjectMakingTest::TearDown();
        SetManagerPtrInContext(ManagerContext::kBuildSettings, nullptr);
        m_Recorded.reset();
    }

    // vertexCount vertices with normals and UVs; a list of consecutive
    // triangles, or one strip of stripLength indices.
    Mesh* MakeMesh(int vertexCount, int stripLength = 0)
    {
        Mesh* mesh = Make<Mesh>();
        std::vector<Vector3f> vertices, normals;
        std::vector<Vector2f> uv;
        for (int i = 0; i < vertexCount; ++i)
        {
            // Position encodes the index: vertex 1 is (1, 1, 0), vertex 5 is (5, 2, 0). A test can
            // tell from a drawn position which vertex it came from.
            vertices.push_back(Vector3f(float(i), float(i % 3), 0));
            normals.push_back(Vector3f(0, 0, 1));
            uv.push_back(Vector2f(0, 0));
        }
        mesh->SetVertices(vertices.data(), vertices.size());
        mesh->SetNormals(normals.data(), normals.size());
        mesh->SetUVs(uv.data(), uv.size());
        std::vector<UInt32> indices;
        // A list takes whole triangles only, so 301 vertices give 300 indices here; the block
        // below then adds 298, 299 and 300 to bring in the last vertex, for 303 in total.
        const int indexCount = stripLength > 0 ? stripLength : vertexCount / 3 * 3;
        for (int i = 0; i < indexCount; ++i)
            indices.push_back(UInt32(i));
        // Every vertex belongs to the submesh.
        if (stripLength == 0 && vertexCount % 3 != 0)
            for (int i = vertexCount - 3; i < vertexCount; ++i)
                indices.push_back(UInt32(i));
        mesh->SetTriangles(indices.data(), indices.size(), 0, stripLength > 0);
        return mesh;
    }

    // The leading :: is needed because this member hides the free function of the same name.
    MeshRenderer& MakeRenderer(Mesh* mesh) { return ::MakeRenderer(mesh, m_GameObjects); }

    void Add(BaseRenderer& renderer, const ChannelAssigns& channels, int transformType = 0, int subset = 0)
    {
        m_Recorded->batcher->AddObject(renderer, subset, channels, m_Node, transformType);
    }

    // The settings object belongs to the fixture through Make, while the manager context holds a
    // bare pointer to it; TearDown clears that pointer.
    void SetDynamicBatching(bool enabled)
    {
        BuildSettings* settings = Make<BuildSettings>();
        settings->enableDynamicBatching = enabled;
        SetManagerPtrInContext(ManagerContext::kBuildSettings, settings);
    }

    const GfxDeviceStats::BatchStats& Batches() { return m_Recorded->device->GetStats().batchStats; }

    // The indices of the n-th DrawElements, read from the memory it drew.
    std::vector<UInt16> DrawnIndices(size_t n)
    {
        // In glDrawElements argument 1 is the count and argument 3 the index pointer. The pointer
        // can be read here because the batch draws from client memory, so this must be called
        // before the batcher reuses or frees it.
        const GLCall call = m_Recorded->gl.Find("DrawElements").at(n);
        const UInt16* indices = reinterpret_cast<const UInt16*>(uintptr_t(call.args[3]));
        return std::vector<UInt16>(indices, indices + size_t(call.args[1]));
    }

    // Held by pointer so that the device is created in SetUp after the engine has started, and
    // destroyed at a chosen point in TearDown.
    std::unique_ptr<RecordedDevice> m_Recorded;
    VisibleNode m_Node{};
    std::vector<GameObject*> m_GameObjects;
};
} // namespace

TEST_F(MeshBatchingTest, ThreeSmallRenderersDrawAsOneChunkWithRebasedIndices)
{
    const ChannelAssigns channels = PassChannels({kVertexChannelVertex, kVertexChannelNormal, kVertexChannelUV});
    Mesh* mesh = MakeMesh(24);
    // Set before the renderers are added, so all three are moved by 10 in x.
    m_Node.worldMatrix.SetTranslate(Vector3f(10, 0, 0));
    for (int i = 0; i < 3; ++i)
        Add(MakeRenderer(mesh), channels);
    // Drops the calls made while setting up, so the count below covers the flush alone.
    m_Recorded->gl.Clear();
    m_Recorded->batcher->Flush();

    ASSERT_EQ(1, m_Recorded->gl.Count("DrawElements"));
    // Vertex 25 is the second object's vertex 1, (1, 1, 0), moved into the world.
    const GLCall vertices = m_Recorded->gl.Find("VertexPointer").at(0);
    // Arguments 2 and 3 of glVertexPointer are the stride and the start address. The stride of 32
    // bytes is eight floats: three of position, three of normal and two of UV.
    const int stride = int(vertices.args[2]);
    const float* position = reinterpret_cast<const float*>(uintptr_t(vertices.args[3]) + 25 * size_t(stride));
    EXPECT_EQ(32, stride);
    EXPECT_FLOAT_EQ(11.0f, position[0]);
    EXPECT_FLOAT_EQ(1.0f, position[1]);
    EXPECT_FLOAT_EQ(1.0f, position[5]); // the normal
    const std::vector<UInt16> indices = DrawnIndices(0);
    ASSERT_EQ(72u, indices.size());
    // Each mesh's own indices run from 0 to 23 and are shifted by the vertices already in the
    // chunk: by 0, 24 and 48, so the last one is 48 + 23 = 71.
    EXPECT_EQ(0, indices[0]);
    EXPECT_EQ(24, indices[24]);
    EXPECT_EQ(48, indices[48]);
    EXPECT_EQ(71, indices[71]);
    EXPECT_EQ(1, Batches().batches);
    EXPECT_EQ(3, Batches().objects);
    // Each mesh has 24 / 3 = 8 triangles, and three of them make 24.
    EXPECT_EQ(24, Batches().primitives);
    EXPECT_EQ(72, Batches().vertices);
}

TEST_F(MeshBatchingTest, OnlyObjectsUnderTheChannelVertexLimitAreBatched)
{
    struct Case
    {
        int vertexCount;
        std::initializer_list<int> channels;
        int batches;
    };
    // The limit is on vertices times channels, and 900 itself still passes. The meshes have
    // normals and UVs in every case, so the second row shows that the channels of the pass count,
    // not those the mesh holds.
    const Case cases[] = {
        {301, {kVertexChannelVertex, kVertexChannelNormal, kVertexChannelUV}, 0}, // 903 > 900
        {301, {kVertexChannelVertex, kVertexChannelNormal}, 1},                   // 602
        {300, {kVertexChannelVertex, kVertexChannelNormal, kVertexChannelUV}, 1}, // 900
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.vertexCount);
        // The counters add up over a frame, so without a reset the batches of one case would be
        // counted in the next.
        m_Recorded->device->GetStats().ResetFrame();
        const ChannelAssigns channels = PassChannels(c.channels);
        Mesh* mesh = MakeMesh(c.vertexCount);
        Add(MakeRenderer(mesh), channels);
        Add(MakeRenderer(mesh), channels);
        m_Recorded->gl.Clear();
        m_Recorded->batcher->Flush();
        EXPECT_EQ(c.batches, Batches().batches);
        EXPECT_EQ(c.batches == 1 ? 1 : 2, m_Recorded->gl.Count("DrawElements"));
    }
}

TEST_F(MeshBatchingTest, StripsOfFiveAndFourIndicesStitchIntoTwelve)
{
    const ChannelAssigns channels = PassChannels({kVertexChannelVertex, kVertexChannelNormal});
    Add(MakeRenderer(MakeMesh(5, 5)), channels);
    Add(MakeRenderer(MakeMesh(4, 4)), channels);
    m_Recorded->gl.Clear();
    m_Recorded->batcher->Flush();
    ASSERT_EQ(1, m_Recorded->gl.Count("DrawElements"));
    // The second strip's indices are shifted by 5. Repeating 4 and 5 joins the strips through
    // triangles of no area. The additional 4 is there because the first strip has an odd length:
    // it moves the second strip's start from position 7 to 8, and an even start keeps its winding.
    // That makes 5 + 4 + 2 + 1 = 12.
    const std::vector<UInt16> expected = {0, 1, 2, 3, 4, 4, 4, 5, 5, 6, 7, 8};
    EXPECT_EQ(expected, DrawnIndices(0));
}

TEST_F(MeshBatchingTest, NeighboursThatCannotShareAreDrawnAlone)
{
    const ChannelAssigns lit = PassChannels({kVertexChannelVertex, kVertexChannelNormal});
    struct Case
    {
        const char* what;
        // 0 stands for the same type as the first renderer, UniformScale, so each case differs
        // from its neighbour in one respect.
        int secondTransformType;
        bool secondWithoutNormals;
    };
    const Case cases[] = {
        {"uniform against non-uniform scale", NonUniformScale, false},
        {"missing normals", 0, true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        m_Recorded->device->GetStats().ResetFrame();
        Mesh* second = MakeMesh(24);
        // Takes the normals away, so the second mesh lacks a channel that the pass asks for while
        // the first has it.
        if (c.secondWithoutNormals)
            second->SetNormals(nullptr, 0);
        Add(MakeRenderer(MakeMesh(24)), lit, UniformScale);
        Add(MakeRenderer(second), lit, c.secondTransformType == 0 ? UniformScale : c.secondTransformType);
        m_Recorded->gl.Clear();
        m_Recorded->batcher->Flush();
        EXPECT_EQ(0, Batches().batches);
        EXPECT_EQ(2, m_Recorded->gl.Count("DrawElements"));
    }
}

TEST_F(MeshBatchingTest, ASkinnedRendererBetweenIsDrawnAtOnceAndTheOthersAtTheFlush)
{
    const ChannelAssigns channels = PassChannels({kVertexChannelVertex, kVertexChannelNormal});
    Mesh* mesh = MakeMesh(24);
    // This one waits in the batcher; it must not be drawn when the skinned renderer arrives.
    Add(MakeRenderer(mesh), channels);

    Mesh* skinnedMesh = MakeMesh(6);
    // Zeroed influences all refer to bone 0, so one bone and one bind pose are enough.
    const BoneInfluence skin[6] = {};
    skinnedMesh->SetBoneWeights(skin, 6);
    Matrix4x4f pose;
    pose.SetIdentity();
    skinnedMesh->SetBindposes(&pose, 1);
    GameObject* bone = CreateGameObject("Bone", "Transform", nullptr);
    GameObject* skinned = CreateGameObject("Skinned", "Transform", "SkinnedMeshRenderer", nullptr);
    m_GameObjects.push_back(bone);
    m_GameObjects.push_back(skinned);
    SkinnedMeshRenderer& skinnedRenderer = *skinned->QueryComponent<SkinnedMeshRenderer>();
    skinnedRenderer.SetBones({PPtr<Transform>(bone->QueryComponent<Transform>())});
    skinnedRenderer.SetSharedMesh(PPtr<Mesh>(skinnedMesh));

    // Cleared before the skinned renderer is added, not before the flush, because its draw is
    // expected during the Add call itself.
    m_Recorded->gl.Clear();
    Add(skinnedRenderer, channels);
    ASSERT_EQ(1, m_Recorded->gl.Count("DrawElements"));
    EXPECT_EQ(6, m_Recorded->gl.Find("DrawElements")[0].args[1]);
    Add(MakeRenderer(mesh), channels);
    m_Recorded->batcher->Flush();
    ASSERT_EQ(2, m_Recorded->gl.Count("DrawElements"));
    // 48 is 2 times 24: the renderers before and after the skinned one still end up in one batch.
    EXPECT_EQ(48, m_Recorded->gl.Find("DrawElements")[1].args[1]);
}

TEST_F(MeshBatchingTest, StaticRunsAreCutAtTheIndexBudgetAndSurviveBatchingOff)
{
    // Turned off from the start, so the batching seen in the first half can only come from the
    // static path.
    SetDynamicBatching(false);
    // One combined mesh of nine list submeshes of 1500 indices each.
    Mesh* combined = MakeMesh(1500);
    std::vector<UInt32> indices;
    for (int i = 0; i < 1500; ++i)
        indices.push_back(UInt32(i));
    combined->SetSubMeshCount(9);
    for (int subset = 0; subset < 9; ++subset)
        combined->SetTriangles(indices.data(), indices.size(), size_t(subset), false);
    const ChannelAssigns channels = PassChannels({kVertexChannelVertex, kVertexChannelNormal});
    for (int subset = 0; subset < 9; ++subset)
    {
        MeshRenderer& renderer = MakeRenderer(combined);
        // Ties the renderer to one submesh of the combined mesh. This sets the nine apart from the
        // ordinary renderers further down, which the same setting leaves unbatched.
        renderer.SetSubsetIndices({UInt32(subset)});
        Add(renderer, channels, 0, subset);
    }
    m_Recorded->gl.Clear();
    m_Recorded->batcher->Flush();
    // The budget counts 1501, then 1503 per entry: eight reach 12022, the
    // ninth would reach 13525 and is drawn on its own.
    ASSERT_EQ(2, m_Recorded->gl.Count("DrawElements"));
    // 8 times 1500: the extra counts in the budget are not drawn.
    EXPECT_EQ(12000, m_Recorded->gl.Find("DrawElements")[0].args[1]);
    EXPECT_EQ(1500, m_Recorded->gl.Find("DrawElements")[1].args[1]);
    EXPECT_EQ(1, Batches().batches);
    // The ninth, drawn alone, counts neither as a batch nor as a batched object.
    EXPECT_EQ(8, Batches().objects);

    // Dynamic batching off: ordinary renderers are drawn one by one.
    Mesh* small = MakeMesh(24);
    Add(MakeRenderer(small), channels);
    Add(MakeRenderer(small), channels);
    m_Recorded->gl.Clear();
    m_Recorded->batcher->Flush();
    EXPECT_EQ(2, m_Recorded->gl.Count("DrawElements"));
}

namespace
{
// Meshes with 32-bit indices come only from files.
class MeshBatchingFileTest : public DataToolTest
{
protected:
    void SetUp() override
    {
        EnsureDataToolEngineStarted();
        DataToolTest::SetUp();
        // The device has to exist before a test loads its mesh, whose buffer comes from it.
        m_Recorded.reset(new RecordedDevice());
    }
    void TearDown() override
    {
        // The renderers go first, while the loaded mesh they refer to is still alive.
        DestroyAll(m_GameObjects);
        // The loaded mesh gives its buffer back to the device.
        DataToolTest::TearDown();
        m_Recorded.reset();
    }

    std::unique_ptr<RecordedDevice> m_Recorded;
    std::vector<GameObject*> m_GameObjects;
};
} // namespace

TEST_F(MeshBatchingFileTest, AMeshWith32BitIndicesIsDrawnAlone)
{
    // With 16-bit indices switched off, the six indices take four bytes each, which is why the
    // index buffer lists 24 bytes.
    const std::string source =
        R"({"output": "wide.assets", "objects": [{"name": "Wide", "class": "Mesh", "fields": {"m_Name": "Wide", )"
        R"("m_Use16BitIndices": 0, "m_SubMeshes": [{"indexCount": 6, "triangleCount": 2, "vertexCount": 4}], )"
        R"("m_IndexBuffer": [0,0,0,0, 1,0,0,0, 2,0,0,0, 2,0,0,0, 1,0,0,0, 3,0,0,0], )"
        R"("m_Vertices": [{"x":0,"y":0,"z":0},{"x":1,"y":0,"z":0},{"x":0,"y":1,"z":0},{"x":1,"y":1,"z":0}]}}]})";
    ASSERT_TRUE(Build({{"wide.json", source}})) << (m_Errors.empty() ? "" : m_Errors[0]);
    Mesh* mesh = LoadAs<Mesh>("wide.assets", 1);
    ASSERT_NE(nullptr, mesh);
    // Without this check the test could pass on a mesh that was left unbatched for some other
    // reason.
    ASSERT_FALSE(mesh->Uses16BitIndices());

    const ChannelAssigns channels = PassChannels({kVertexChannelVertex});
    VisibleNode node{};
    node.worldMatrix.SetIdentity();
    // Both objects share mesh, channels, node and transform type, and four vertices are far below
    // the vertex limit, so the index width is what keeps them apart.
    for (int i = 0; i < 2; ++i)
        m_Recorded->batcher->AddObject(MakeRenderer(mesh, m_GameObjects), 0, channels, node, 0);
    m_Recorded->gl.Clear();
    m_Recorded->batcher->Flush();
    EXPECT_EQ(0, m_Recorded->device->GetStats().batchStats.batches);
    EXPECT_EQ(2, m_Recorded->gl.Count("DrawElements"));
}
