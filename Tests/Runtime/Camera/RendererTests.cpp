// The renderer component: scene membership through the dirty list, the
// lightmap index, materials and subsets, and its stored form.

#include <gmock/gmock.h>

#include "Tests/Runtime/Camera/CameraTestSupport.h"

#include "Runtime/Serialize/TransferUtility.h"
#include "Runtime/Serialize/TypeTree.h"
#include "Tests/Common/LogCapture.h"
#include "Tests/Common/MadeObjects.h"


#include <cstring>

using ::testing::ElementsAre;

namespace
{

// Runs renderers through enabling, moving, lightmap, material and serialization calls and checks
// the state they leave behind. A renderer made here enters the scene only when
// Renderer::UpdateAllRenderers works through the dirty list, so tests that look at scene nodes or
// cull call it first. The lightmap, subset and stored-form tests need no scene and read the values
// straight back from the component. The fixture adds nothing to CameraTest; it only groups the
// tests.
class RendererTest : public CameraTest
{
};

TEST_F(RendererTest, OffAndOnInOneFrameLeavesAtOnceAndRejoinsAtTheNextUpdate)
{
    TestRenderer& renderer = MakeRenderer("toggled", Vector3f(0, 0, -10));
    AddVisibilityListener(renderer, "toggled");
    EXPECT_FALSE(renderer.IsInScene());
    Renderer::UpdateAllRenderers();
    ASSERT_TRUE(renderer.IsInScene());
    Culler culler;
    VisibleNodes visible;
    Cull(culler, visible, 1);

    renderer.SetEnabled(false);
    EXPECT_FALSE(renderer.IsInScene());
    // Enabling only queues the renderer, while disabling took it out at once, so between this call
    // and the next update it is dirty but not in the scene.
    renderer.SetEnabled(true);
    EXPECT_FALSE(renderer.IsInScene());
    EXPECT_TRUE(renderer.IsInDirtyList());
    Renderer::UpdateAllRenderers();
    EXPECT_TRUE(renderer.IsInScene());
    Cull(culler, visible, 1);

    // No cull ran while the renderer was out, yet OnBecameInvisible stands between the two culls.
    // Leaving the scene ends the visible state, so the second cull announces the renderer as
    // visible again.
    EXPECT_THAT(SceneJournal(), ElementsAre("toggled:OnBecameVisible", "toggled:OnWillRenderObject",
                                            "toggled:OnBecameInvisible", "toggled:OnBecameVisible",
                                            "toggled:OnWillRenderObject"));
}

TEST_F(RendererTest, MovingUpdatesSceneBoundsAtOnceOrWhenAdded)
{
    TestRenderer& renderer = MakeRenderer("moved", Vector3f(0, 0, -10));
    Transform& transform = *renderer.GetGameObject()->QueryComponent<Transform>();
    // Moved before it has joined the scene: the bounds checked after the update must come from the
    // position at joining, 3, not from the one it was made with, 0.
    transform.SetPosition(Vector3f(3, 0, 0));
    Renderer::UpdateAllRenderers();
    EXPECT_EQ(3.0f, renderer.GetSceneNode().worldAABB.m_Center.x);

    transform.SetPosition(Vector3f(5, 0, 0));
    EXPECT_EQ(5.0f, renderer.GetSceneNode().worldAABB.m_Center.x);
    // Once in the scene, a move writes the node's bounds directly and queues nothing, so no update
    // is needed before the next cull.
    EXPECT_FALSE(renderer.IsInDirtyList());
}

TEST_F(RendererTest, LightmapIndexKeepsMinusOneToTwoHundredFiftyFive)
{
    TestRenderer& renderer = MakeRenderer("lit", Vector3f(0, 0, 0));
    struct Case
    {
        int set;
        int read;
        bool lightmapped;
        bool error;
    } cases[] = {{-1, -1, false, false}, {0, 0, true, false},   {253, 253, true, false},
                 {254, 254, false, false}, {255, -1, false, false}, {256, -1, false, true},
                 {-2, -1, false, true}};
    for (const Case& test : cases)
    {
        SCOPED_TRACE("set " + std::to_string(test.set));
        // Starting from 7 shows that a refused value such as 256 resets the index to -1 instead of
        // leaving the old one.
        renderer.SetLightmapIndexInt(7);
        LogCapture log;
        renderer.SetLightmapIndexInt(test.set);
        EXPECT_EQ(test.read, renderer.GetLightmapIndexInt());
        // 253 is the last index that counts as lightmapped. 254 reads back unchanged but is not
        // lightmapped, and 255 reads as -1 without an error.
        EXPECT_EQ(test.lightmapped, renderer.IsLightmapped());
        EXPECT_EQ(test.error ? 1 : 0, log.Count("Lightmap index must be less than 256"));
    }
}

TEST_F(RendererTest, AnAdditiveLoadShiftsOnlyLightmappedRenderers)
{
    TestRenderer& lit = MakeRenderer("lit", Vector3f(0, 0, 0));
    TestRenderer& unlit = MakeRenderer("unlit", Vector3f(0, 0, 0));
    lit.SetLightmapIndexInt(2);
    for (Renderer* renderer : {static_cast<Renderer*>(&lit), static_cast<Renderer*>(&unlit)})
        renderer->GetGameObject()->SendMessage(kShiftLightmapIndex, 3, kMessageDataInt);
    EXPECT_EQ(5, lit.GetLightmapIndexInt());
    // An unconditional shift would give -1 + 3 = 2 and turn an unlit renderer into a lightmapped
    // one.
    EXPECT_EQ(-1, unlit.GetLightmapIndexInt());
}

TEST_F(RendererTest, SubsetIndicesFollowTheMaterials)
{
    TestRenderer& renderer = MakeRenderer("subsets", Vector3f(0, 0, 0));
    renderer.SetMaterialCount(3);
    EXPECT_EQ(0, renderer.GetSubsetIndex(0));
    EXPECT_EQ(2, renderer.GetSubsetIndex(2));

    // A short list as data may give it: past its end the material index answers.
    renderer.SetSubsetIndices({4, 7});
    EXPECT_EQ(7, renderer.GetSubsetIndex(1));
    EXPECT_EQ(2, renderer.GetSubsetIndex(2));
    renderer.CheckConsistency();
    // CheckConsistency keeps the given entries and fills the missing third with its own material
    // index, 2.
    EXPECT_THAT(renderer.GetSubsetIndices(), ElementsAre(4u, 7u, 2u));

    EXPECT_EQ(0, renderer.GetMaterial(5).GetInstanceID());
    LogCapture log;
    // With three materials the valid indices are 0 to 2, so 3 is the first one refused. Reading
    // past the end, as above, yields a null reference instead.
    renderer.SetMaterial(PPtr<Material>::FromInstanceID(12), 3);
    EXPECT_EQ(1, log.CountOfType(LogType_Error));
}

TEST_F(RendererTest, StoredFormRoundTripsInFieldOrderWithoutPadding)
{
    // Loose renderers: no game object is named in the stream.
    MadeObjects made;
    TestRenderer& renderer = *made.Produce<TestRenderer>();
    renderer.SetLightmapIndexInt(7);
    renderer.SetLightmapTilingOffset(Vector4f(2, 3, 4, 5));
    renderer.SetMaterialCount(2);
    renderer.SetSubsetIndices({9, 8});
    Transform& root = MakeTransform("batch root");
    renderer.SetStaticBatchRoot(&root);

    TypeTree tree;
    GenerateTypeTree(renderer, tree);
    std::vector<std::string> names;
    std::vector<TransferMetaFlags> flags;
    for (const TypeTree& child : tree.children)
    {
        names.push_back(child.fieldName);
        // This bit tells about a field's children, so it is masked out to compare the remaining
        // flags alone.
        flags.push_back(child.metaFlags & ~kAnyChildUsesAlignBytesFlag);
    }
    EXPECT_THAT(names, ElementsAre("m_GameObject", "m_Enabled", "m_CastShadows", "m_ReceiveShadows",
                                   "m_LightmapIndex", "m_LightmapTilingOffset", "m_Materials", "m_SubsetIndices",
                                   "m_StaticBatchRoot"));
    // Skips m_GameObject; the eight flags pair with the names from m_Enabled on, so the 2 belongs
    // to m_Materials.
    EXPECT_THAT(std::vector<TransferMetaFlags>(flags.begin() + 1, flags.end()),
                ElementsAre(1u, 0u, 0u, 1u, 1u, 2u, 1u, 1u));

    std::vector<UInt8> bytes;
    WriteObjectToVector(renderer, bytes);
    // From the end: root reference, two subsets, two material references, the tiling vector.
    const size_t tail = 8 + (4 + 2 * 4) + (4 + 2 * 8) + 16;
    // The tail is 8 + 12 + 20 + 16 = 56 bytes, and the whole 8 + 4 + 56 = 68. The 4 is three flags
    // and the lightmap index at one byte each; padding after any of them would change the sum.
    EXPECT_EQ(8 + 4 + tail, bytes.size());
    // The sizes are unsigned: with a shorter stream the subtraction below would wrap and the
    // iterators would leave the vector.
    ASSERT_GT(bytes.size(), tail + 4);
    const size_t start = bytes.size() - tail - 4;
    EXPECT_THAT(std::vector<UInt8>(bytes.begin() + start, bytes.begin() + start + 4), ElementsAre(1, 1, 1, 7));
    float tilingX;
    // Copied out because a byte vector may not be read through a float pointer. The vector starts
    // at byte 8 + 4 = 12, right after the index.
    std::memcpy(&tilingX, &bytes[start + 4], sizeof(tilingX));
    EXPECT_EQ(2.0f, tilingX);

    TestRenderer& copy = *made.Produce<TestRenderer>();
    ReadObjectFromVector(copy, bytes);
    EXPECT_EQ(7, copy.GetLightmapIndexInt());
    EXPECT_EQ(Vector4f(2, 3, 4, 5), copy.GetLightmapTilingOffset());
    EXPECT_EQ(2, copy.GetMaterialCount());
    EXPECT_THAT(copy.GetSubsetIndices(), ElementsAre(9u, 8u));
    // The root was stored as a reference, so reading must resolve it to the same live Transform,
    // which then serves as the rendering transform.
    EXPECT_EQ(&root, copy.GetRenderingTransform());
    made.DestroySurvivors();
}

} // namespace
