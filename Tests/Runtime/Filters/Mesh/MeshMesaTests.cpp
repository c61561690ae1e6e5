// Meshes through the render loop on Mesa (a 64x64 pbuffer): fifty cubes
// drawn as one dynamic batch give the image they give one by one, and a
// strip bent by two bones lights the pixels where its deformed vertices land.

#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/Camera/RenderLoops/RenderLoop.h"
#include "Runtime/Camera/RenderSettings.h"
#include "Runtime/Filters/Deformation/SkinnedMeshFilter.h"
#include "Runtime/Filters/Mesh/MeshBatching.h"
#include "Runtime/Filters/Mesh/MeshRenderer.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Graphics/Transform.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Serialize/TransferUtility.h"
#include "Runtime/Shaders/Shader.h"
#include "Tests/Common/MadeObjects.h"
#include "Tests/Runtime/Camera/FrontTestCamera.h"
#include "Tests/Runtime/Camera/MesaDeviceSupport.h"
#include "Tests/Tools/DataTool/DataToolTestSupport.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

// This program has no doubles of its own.
void BindDataToolTestDoubles() {}

namespace
{
// The image's side in pixels. The view spans -1 to 1, so a pixel is 2 / 64, about 0.03 units wide.
const int kSize = 64;
// A flat colour without lighting, so a covered pixel reads 255 in red and the black clear reads 0.
const char kWhiteShader[] = "Shader \"White\" { SubShader { Pass { Color (1,1,1,1) } } }";

// A test makes a renderer, gives it its mesh, and only then calls AddVisible, because the culling
// record is filled from the renderer at that moment. Render draws all the records and returns the
// pixels, which Red samples by view position. ForgetRecords comes last, while the renderers still
// exist.
class MeshMesaTest : public ObjectMakingTest
{
protected:
    void SetUp() override
    {
        EnsureDataToolEngineStarted();
        std::string error;
        ASSERT_TRUE(m_Mesa.Create(kSize, error)) << error;
        m_Device = &m_Mesa.Device();
        m_Mesa.UseFrontOrthographicView();

        m_Settings = Make<RenderSettings>();
        SetManagerPtrInContext(ManagerContext::kRenderSettings, m_Settings);
        Shader* shader = Make<Shader>();
        shader->SetScriptText(kWhiteShader);
        m_Material = Make<Material>();
        m_Material->SetShader(shader);
    }
    void TearDown() override
    {
        // The game objects go while the material they use and the device still exist; the device
        // is destroyed last.
        for (GameObject* gameObject : m_GameObjects)
            DestroyGameObjectHierarchy(*gameObject);
        ObjectMakingTest::TearDown();
        SetManagerPtrInContext(ManagerContext::kRenderSettings, nullptr);
        Shader::StaticCleanup();
        // The batcher factory is shared by the whole program, and the batching test sets it to
        // null. Restoring it here also covers a test that an ASSERT ended early.
        InstallMeshDynamicBatcher();
        m_Mesa.Destroy();
    }

    // The renderer's game object at position, with the material, and its
    // culling record as the culler would fill it.
    template <class R>
    R& MakeRenderer(const char* className, const Vector3f& position)
    {
        GameObject* gameObject = CreateGameObject("Drawn", "Transform", className, nullptr);
        m_GameObjects.push_back(gameObject);
        gameObject->QueryComponent<Transform>()->SetPosition(position);
        // The result is dereferenced unchecked, so className must name the component type R.
        R& renderer = *gameObject->QueryComponent<R>();
        renderer.SetMaterialCount(1);
        renderer.SetMaterial(PPtr<Material>(m_Material), 0);
        return renderer;
    }

    void AddVisible(Renderer& renderer)
    {
        // Each record has its own allocation, so its address holds while m_Nodes grows. The scene
        // node and m_Visible both keep that bare address.
        m_Nodes.emplace_back(new VisibleNode());
        VisibleNode& node = *m_Nodes.back();
        node.sceneNode = &renderer.GetSceneNode();
        renderer.GetSceneNode().visibleNode = &node;
        // A new record has neither transform nor bounds yet, so both are marked dirty to have them
        // filled.
        renderer.UpdateTransformInfo(node, kVisibleNodeTransformDirty | kVisibleNodeBoundsDirty);
        m_Visible.push_back(&node);
    }

    // Reads the same m_Visible on each call, so a test can draw one scene twice under different
    // settings. The statistics are reset first, so the batch counts cover this draw alone.
    std::vector<UInt8> Render()
    {
        m_Device->Clear(kGfxClearColor | kGfxClearDepth, ColorRGBAf(0, 0, 0, 1), 1.0f, 0);
        m_Device->GetStats().ResetFrame();
        {
            RenderLoop loop;
            FrontTestCamera camera;
            DoRenderLoop(loop, camera, m_Visible, kRenderingPathVertexLit);
        }
        std::vector<UInt8> pixels(size_t(kSize * kSize * 4));
        m_Device->ReadPixels(0, 0, kSize, kSize, pixels.data());
        return pixels;
    }

    // Undoes the link AddVisible made from the scene node to its record. It goes through each
    // record's sceneNode, so it must run before TearDown destroys the renderers.
    void ForgetRecords()
    {
        for (VisibleNode* node : m_Visible)
            node->sceneNode->visibleNode = nullptr;
    }

    // Maps a view position to its pixel and returns the first of its four bytes. For (-0.4, 0) the
    // column is int(0.6 * 0.5 * 64) = 19 and the row 32, so the byte is (32 * 64 + 19) * 4 = 8268.
    // Both coordinates must be at least -1 and below 1, since 1 would give column or row 64.
    static int Red(const std::vector<UInt8>& pixels, float x, float y)
    {
        const int px = int((x + 1.0f) * 0.5f * kSize), py = int((y + 1.0f) * 0.5f * kSize);
        return pixels[size_t((py * kSize + px) * 4)];
    }

    MesaDevice m_Mesa;
    GfxDevice* m_Device = nullptr;
    RenderSettings* m_Settings = nullptr;
    Material* m_Material = nullptr;
    std::vector<GameObject*> m_GameObjects;
    // Owns the records; m_Visible only points at them.
    std::vector<std::unique_ptr<VisibleNode>> m_Nodes;
    VisibleNodes m_Visible;
};

// Makes mesh a cube of side 2 x half, 24 vertices (four per face), 36 indices.
Mesh* MakeCube(Mesh* mesh, float half)
{
    std::vector<Vector3f> vertices, normals;
    std::vector<UInt32> indices;
    for (int axis = 0; axis < 3; ++axis)
        for (int sign = -1; sign <= 1; sign += 2)
        {
            Vector3f normal(0, 0, 0);
            normal[axis] = float(sign);
            // The two axes in the face's plane, in cyclic order: axis 0 gives 1 and 2, axis 2
            // gives 0 and 1.
            const int u = (axis + 1) % 3, v = (axis + 2) % 3;
            const UInt32 base = UInt32(vertices.size());
            const float corners[4][2] = {{-1, -1}, {1, -1}, {1, 1}, {-1, 1}};
            for (const auto& corner : corners)
            {
                Vector3f p = normal * half;
                p[u] = corner[0] * half;
                p[v] = corner[1] * half;
                vertices.push_back(p);
                normals.push_back(normal);
            }
            for (UInt32 i : {0u, 2u, 1u, 0u, 3u, 2u}) // clockwise: the device's front faces
                indices.push_back(base + i);
        }
    // The positions go first, as they set the vertex count that the normals and indices refer to.
    mesh->SetVertices(vertices.data(), vertices.size());
    mesh->SetNormals(normals.data(), normals.size());
    mesh->SetTriangles(indices.data(), indices.size(), 0, false);
    mesh->RecalculateBounds();
    return mesh;
}
// Copies the bytes instead of casting the pointer, so the offset need not be aligned. The caller
// must make sure four bytes remain at that place.
UInt32 ReadWord(const std::vector<UInt8>& bytes, size_t at)
{
    UInt32 word;
    std::memcpy(&word, &bytes[at], 4);
    return word;
}

// A mesh's stored form with its index buffer widened to 32 bits, as only
// files carry it: the buffer follows the name, the index-width flag, the
// submeshes (48 bytes each) and the padded compression byte.
std::vector<UInt8> WithWideIndices(const std::vector<UInt8>& stored)
{
    // The name is a length word and its characters, padded to a multiple of 4. A name of 5
    // characters takes 4 + 8, which puts the flag at 12.
    const size_t flag = 4 + ((ReadWord(stored, 0) + 3) & ~3u);
    // The 8 covers the flag and the submesh count, the last 4 the compression byte with its
    // padding. With the flag at 12 and one submesh this is 12 + 8 + 48 + 4 = 72, where the index
    // buffer's byte count stands.
    const size_t count = flag + 8 + 48 * size_t(ReadWord(stored, flag + 4)) + 4;
    const UInt32 narrowBytes = ReadWord(stored, count);
    std::vector<UInt8> wide(stored.begin(), stored.begin() + count);
    // Zero in the width flag means the indices are not 16-bit.
    std::memset(&wide[flag], 0, 4);
    const UInt32 wideBytes = narrowBytes * 2;
    wide.insert(wide.end(), reinterpret_cast<const UInt8*>(&wideBytes), reinterpret_cast<const UInt8*>(&wideBytes) + 4);
    for (UInt32 i = 0; i < narrowBytes; i += 2)
    {
        // The low byte comes first in the stored index.
        const UInt32 index = UInt32(stored[count + 4 + i]) | (UInt32(stored[count + 5 + i]) << 8);
        wide.insert(wide.end(), reinterpret_cast<const UInt8*>(&index), reinterpret_cast<const UInt8*>(&index) + 4);
    }
    // Skips the narrow buffer with its padding: 6 bytes of indices take 8. The wide buffer needs
    // none, as each index fills 4 bytes.
    const size_t rest = count + 4 + ((narrowBytes + 3) & ~3u);
    wide.insert(wide.end(), stored.begin() + rest, stored.end());
    return wide;
}
} // namespace

// Pixels, not draw calls: 32-bit indices read as 16-bit ones make degenerate
// triangles, which draw nothing.
TEST_F(MeshMesaTest, AMeshStoredWithThirtyTwoBitIndicesDrawsItsTriangles)
{
    std::vector<UInt8> stored;
    WriteObjectToVector(*MakeCube(Make<Mesh>(), 0.5f), stored, kReadWriteFromSerializedFile);
    Mesh* cube = Make<Mesh>();
    ReadObjectFromVector(*cube, WithWideIndices(stored), kReadWriteFromSerializedFile);
    cube->AwakeFromLoad(kAwakeFromMainThreadLoad);
    // Without this check a mesh narrowed back to 16 bits on reading would draw the same image, and
    // the test would pass without touching wide indices.
    ASSERT_FALSE(cube->Uses16BitIndices());
    ASSERT_EQ(cube->GetIndexCount(), 36u);

    MeshRenderer& renderer = MakeRenderer<MeshRenderer>("MeshRenderer", Vector3f(-0.4f, 0, 0));
    renderer.SetSharedMesh(PPtr<Mesh>(cube));
    AddVisible(renderer);
    const std::vector<UInt8> pixels = Render();
    // The cube covers x from -0.9 to 0.1 and y from -0.5 to 0.5. The samples are its centre, a
    // place just inside a corner, and one well to its right.
    EXPECT_EQ(255, Red(pixels, -0.4f, 0.0f));
    EXPECT_EQ(255, Red(pixels, -0.85f, 0.45f));
    EXPECT_EQ(0, Red(pixels, 0.5f, 0.0f));
    ForgetRecords();
}

TEST_F(MeshMesaTest, FiftyCubesDrawAsOneBatchWithTheUnbatchedImage)
{
    // Cubes of side 0.1 stand 0.2 apart in x and 0.4 in y, ten to a row and five rows, leaving
    // gaps about three pixels wide between neighbours in a row.
    Mesh* cube = MakeCube(Make<Mesh>(), 0.05f);
    for (int i = 0; i < 50; ++i)
    {
        MeshRenderer& renderer =
            MakeRenderer<MeshRenderer>("MeshRenderer", Vector3f(-0.9f + 0.2f * float(i % 10), -0.8f + 0.4f * float(i / 10), 0));
        renderer.SetSharedMesh(PPtr<Mesh>(cube));
        AddVisible(renderer);
    }
    const std::vector<UInt8> batched = Render();
    EXPECT_EQ(1, m_Device->GetStats().batchStats.batches);
    EXPECT_EQ(50, m_Device->GetStats().batchStats.objects);
    EXPECT_EQ(255, Red(batched, -0.9f, -0.8f));
    EXPECT_EQ(0, Red(batched, -0.8f, -0.8f)); // between two cubes

    SetDynamicBatcherFactory(nullptr);
    const std::vector<UInt8> alone = Render();
    // Shows that the second image really was drawn cube by cube, or the comparison would set a
    // batched image against another one.
    EXPECT_EQ(0, m_Device->GetStats().batchStats.batches);
    int differing = 0;
    // Compares every channel of every pixel, and lets one be off by up to 3 of 255 before it
    // counts.
    for (size_t i = 0; i < batched.size(); ++i)
        if (std::abs(int(batched[i]) - int(alone[i])) > 3)
            ++differing;
    EXPECT_EQ(0, differing);
    ForgetRecords();
}

TEST_F(MeshMesaTest, AStripBentByTwoBonesLightsWhereItsDeformedVerticesLand)
{
    // A strip from x -0.8 to 0.8, y -0.1 to 0.1: the left pair on bone 0,
    // the middle pair shared, the right pair on bone 1.
    Mesh* strip = Make<Mesh>();
    const Vector3f vertices[6] = {{-0.8f, -0.1f, 0}, {-0.8f, 0.1f, 0}, {0, -0.1f, 0},
                                  {0, 0.1f, 0},      {0.8f, -0.1f, 0}, {0.8f, 0.1f, 0}};
    strip->SetVertices(vertices, 6);
    const UInt32 indices[6] = {0, 1, 2, 3, 4, 5};
    strip->SetTriangles(indices, 6, 0, true);
    // Weights come first, then the bone indices they belong to. The middle pair takes half from
    // bone 0 and half from bone 1.
    const BoneInfluence left = {{1, 0, 0, 0}, {0, 0, 0, 0}}, middle = {{0.5f, 0.5f, 0, 0}, {0, 1, 0, 0}},
                        right = {{1, 0, 0, 0}, {1, 0, 0, 0}};
    const BoneInfluence skin[6] = {left, left, middle, middle, right, right};
    strip->SetBoneWeights(skin, 6);
    // With identity bind poses, and the renderer at the origin, a bone's own movement is what its
    // vertices move by.
    Matrix4x4f poses[2];
    poses[0].SetIdentity();
    poses[1].SetIdentity();
    strip->SetBindposes(poses, 2);

    GameObject* bones[2] = {CreateGameObject("Bone0", "Transform", nullptr),
                            CreateGameObject("Bone1", "Transform", nullptr)};
    m_GameObjects.insert(m_GameObjects.end(), bones, bones + 2);
    // Bone 1 lifts the right end by 0.6; the middle rises half as much.
    bones[1]->QueryComponent<Transform>()->SetPosition(Vector3f(0, 0.6f, 0));

    SkinnedMeshRenderer& renderer = MakeRenderer<SkinnedMeshRenderer>("SkinnedMeshRenderer", Vector3f(0, 0, 0));
    // The order matters: the skin's index 0 means the first bone in this list and index 1 the
    // second.
    renderer.SetBones({PPtr<Transform>(bones[0]->QueryComponent<Transform>()),
                       PPtr<Transform>(bones[1]->QueryComponent<Transform>())});
    renderer.SetQuality(2);
    renderer.SetSharedMesh(PPtr<Mesh>(strip));
    AddVisible(renderer);
    const std::vector<UInt8> pixels = Render();

    // The lift grows evenly from 0 at x -0.8 to 0.6 at x 0.8. At x 0.7 it is 0.5625, so the strip
    // covers y 0.4625 to 0.6625 there, which holds 0.62 but not 0. At x 0 it is 0.3, covering 0.2
    // to 0.4.
    EXPECT_EQ(255, Red(pixels, -0.7f, 0.0f));  // the left end stays
    EXPECT_EQ(255, Red(pixels, 0.7f, 0.62f));  // the right end is lifted
    EXPECT_EQ(0, Red(pixels, 0.7f, 0.0f));     // and gone from where it was
    EXPECT_EQ(255, Red(pixels, 0.0f, 0.3f));   // the middle rose by half
    ForgetRecords();
}
