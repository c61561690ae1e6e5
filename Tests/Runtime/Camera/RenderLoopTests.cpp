// The render loop and its vertex-lit passes with a camera stand-in, parsed
// shaders, a GL recorder for the device and a recording batcher in place of
// the pass-through one.

#include "Runtime/Camera/DynamicBatcher.h"
#include "Runtime/Camera/RenderLoops/RenderLoop.h"
#include "Runtime/Camera/RenderLoops/VertexLitRenderLoop.h"
#include "Runtime/Camera/RenderSettings.h"
#include "Runtime/Camera/Renderable.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/Graphics/LightmapSettings.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Shaders/TexEnv.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/PropertySheet.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/ShaderPass.h"
#include "Runtime/Shaders/ShaderPropertyNames.h"
#include "Tests/Runtime/Camera/CameraTestSupport.h"
#include "Tests/Runtime/GfxDevice/GLRecorder.h"

#include <memory>
#include <string>
#include <vector>

namespace
{

// One list shared by the batcher, the renderables and the camera, so entries from all three keep
// their order relative to each other. It is static because the batcher factory is a plain function
// with no access to the fixture. It outlives each test, so SetUp clears it.
std::vector<std::string>& Journal()
{
    static std::vector<std::string> s_Journal;
    return s_Journal;
}

class RecordingBatcher : public DynamicBatcher
{
public:
    // Records the submission and draws nothing, so a renderer's Render is not reached through this
    // batcher. The cast requires that each renderer given to the loop is a TestRenderer. Slot 1 of
    // "box" becomes "add:box:1".
    void AddObject(BaseRenderer& renderer, int subsetIndex, const ChannelAssigns&, const VisibleNode&, int) override
    {
        Journal().push_back(std::string("add:") + static_cast<TestRenderer&>(renderer).GetName() + ":" +
                            std::to_string(subsetIndex));
    }
    // Journalled even when nothing was added since the last flush, which is why the expected lists
    // contain flushes in a row.
    void Flush() override { Journal().push_back("flush"); }
};

// Matches the factory signature that SetDynamicBatcherFactory takes. Each call makes a new batcher
// owned by the caller, and all of them write to the same journal.
std::unique_ptr<DynamicBatcher> MakeRecordingBatcher(int)
{
    return std::unique_ptr<DynamicBatcher>(new RecordingBatcher());
}

class JournalRenderable : public Renderable
{
public:
    explicit JournalRenderable(const char* name) : m_Name(name) {}
    void RenderRenderable() override
    {
        // The ":inside" suffix appears only while the loop flag is set. The tests expect entries
        // without it, so a renderable run under the flag fails the comparison.
        Journal().push_back(std::string("renderable:") + m_Name + (IsInsideRenderLoop() ? ":inside" : ""));
    }

private:
    // Kept as a pointer, not copied, so the name has to outlive the object. The tests pass string
    // literals.
    const char* m_Name;
};

class TestCamera : public RenderLoopCamera
{
public:
    // An identity view at the origin looks down -z, so an object placed at z = -5 is 5 units away.
    // The sorting tests rely on this.
    TestCamera() { worldToCamera.SetIdentity(); }
    const Matrix4x4f& GetWorldToCameraMatrix() const override { return worldToCamera; }
    Vector3f GetPosition() const override { return Vector3f(0.0f, 0.0f, 0.0f); }
    bool GetOrthographic() const override { return orthographic; }
    int GetClearFlags() const override { return clearFlags; }
    Material* GetSkyboxMaterial() const override { return skybox; }
    // Leaves a mark in place of a draw, so a test can see where the skybox falls between the
    // opaque and the transparent objects.
    void RenderSkybox(Material&) override { Journal().push_back("skybox"); }

    Matrix4x4f worldToCamera;
    bool orthographic = false;
    // With 1 the runs journal a "skybox" entry. Tests that compare the whole journal set 0, which
    // leaves only batcher entries.
    int clearFlags = 1;
    Material* skybox = nullptr;
};

const char* const kOnePass = "Shader \"One\" { SubShader { Pass { } } }";
const char* const kTwoPasses = "Shader \"Two\" { SubShader { Pass { } Pass { } } }";
const char* const kTransparent =
    "Shader \"Glass\" { SubShader { Tags { \"Queue\" = \"Transparent\" } Pass { } } }";
// Geometry is queue 2000, so +500 gives 2500, the last queue drawn before the skybox. The next
// shader, at 2501, is the first drawn after it.
const char* const kQueue2500 = "Shader \"Q2500\" { SubShader { Tags { \"Queue\" = \"Geometry+500\" } Pass { } } }";
const char* const kQueue2501 = "Shader \"Q2501\" { SubShader { Tags { \"Queue\" = \"Geometry+501\" } Pass { } } }";
// Transparent is queue 3000, so this is 3500: later than the plain transparent shader and earlier
// than the renderable that one test registers at 4500.
const char* const kQueue3500 =
    "Shader \"Q3500\" { SubShader { Tags { \"Queue\" = \"Transparent+500\" } Pass { } } }";

class RenderLoopTest : public CameraTest
{
protected:
    void SetUp() override
    {
        CameraTest::SetUp();
        ShaderKit::InitShaderKit();
        ShaderKit::InstallTextureStageServices();
        // The limits are set before the device is created, so that anything it asks GL for at
        // creation finds 8 lights and 2 texture units.
        m_GL.integers[GL_MAX_LIGHTS] = 8;
        m_GL.integers[GL_MAX_TEXTURE_UNITS] = 2;
        m_Device.reset(GfxDevice::Create());
        g_GfxDevice = m_Device.get();
        // Installed before the loop is built, so the recorder is in place whenever the loop asks
        // for a batcher.
        SetDynamicBatcherFactory(&MakeRecordingBatcher);
        m_Loop.reset(new RenderLoop());
        m_Camera.skybox = MakeMaterial(kOnePass);
        Journal().clear();
    }
    void TearDown() override
    {
        // Visible allocates these nodes with new and m_Visible holds bare pointers, so this is
        // where they are freed. The scene node's back pointer is cleared first because the
        // renderer outlives the visible node.
        for (VisibleNode* node : m_Visible)
        {
            node->sceneNode->visibleNode = nullptr;
            delete node;
        }
        m_Loop.reset();
        SetDynamicBatcherFactory(nullptr);
        // The registered renderables are locals of a test body and are gone by now. Emptying the
        // global list keeps a later test from running them.
        GetRenderables().clear();
        m_Made.DestroySurvivors();
        Shader::StaticCleanup();
        SetTextureStageServices(TextureStageServices());
        // g_GfxDevice only borrows the device that m_Device owns, so it is cleared before the
        // device is deleted. Objects and shaders are destroyed earlier, while the device is still
        // there.
        g_GfxDevice = nullptr;
        m_Device.reset();
        // The capabilities are global too. Resetting them keeps this fixture's limits out of tests
        // that follow.
        g_GraphicsCaps = GraphicsCaps();
        CameraTest::TearDown();
    }

    // Each call makes a new shader and a new material, even for the same text. Tests that want
    // objects to share a batch therefore pass the same Material pointer to each of them.
    Material* MakeMaterial(const char* text)
    {
        Shader* shader = m_Made.Produce<Shader>();
        shader->SetScriptText(text);
        Material* material = m_Made.Produce<Material>();
        material->SetShader(shader);
        return material;
    }

    // A renderer with the materials, visible at position.
    TestRenderer& Visible(const char* name, const Vector3f& position, std::vector<Material*> materials)
    {
        TestRenderer& renderer = MakeRenderer(name, position);
        renderer.SetMaterialCount(static_cast<int>(materials.size()));
        // The index in the list becomes the material slot, which is the number at the end of a
        // journal entry.
        for (size_t i = 0; i < materials.size(); ++i)
            renderer.SetMaterial(materials[i], static_cast<int>(i));
        SceneNode& node = renderer.GetSceneNode();
        // Half extents of 0.5 around the position make a unit box centred on it.
        node.worldAABB = AABB(position, Vector3f(0.5f, 0.5f, 0.5f));
        VisibleNode* visible = new VisibleNode();
        // Stays identity whatever the position is. The position goes to MakeRenderer and into the
        // world box instead.
        visible->worldMatrix.SetIdentity();
        visible->invScale = 1.0f;
        visible->sceneNode = &node;
        node.visibleNode = visible;
        // TearDown frees the node through this list. The list is also what Run hands to the loop,
        // so an object stays visible for later runs in the same test.
        m_Visible.push_back(visible);
        return renderer;
    }

    // Drops the "flush" entries and keeps the rest in order, for tests that care about drawing
    // order but not about batches. The lengths 4 and 11 are those of "add:" and "renderable:".
    std::vector<std::string> Adds() const
    {
        std::vector<std::string> adds;
        for (const std::string& entry : Journal())
            if (entry.compare(0, 4, "add:") == 0 || entry.compare(0, 11, "renderable:") == 0 || entry == "skybox")
                adds.push_back(entry);
        return adds;
    }

    // Appends to the journal without clearing it. A test that compares two runs has to clear it
    // between them.
    void Run(int path = kRenderingPathVertexLit) { DoRenderLoop(*m_Loop, m_Camera, m_Visible, path); }

    GLRecorder m_GL;
    std::unique_ptr<GfxDevice> m_Device;
    std::unique_ptr<RenderLoop> m_Loop;
    TestCamera m_Camera;
    VisibleNodes m_Visible;
    MadeObjects m_Made;
};

// Loops are lent for a run, not held by each camera: a loop comes back for
// the next run, and a render inside a render borrows another.
TEST(BorrowedRenderLoopTest, ALoopIsLentAgainOnceReturnedAndANestedRunBorrowsAnother)
{
    // Loops left idle by earlier tests are dropped, so the one borrowed next does not depend on
    // test order.
    DropIdleRenderLoops();
    RenderLoop* first = nullptr;
    {
        BorrowedRenderLoop outer;
        // Only the address is kept. After the scope ends it is compared, never dereferenced.
        first = &*outer;
        // Declared while outer still holds its loop, so a second one is needed. At the closing
        // brace inner is destroyed before outer, so outer's loop is the last one returned, and
        // that is the one expected back below.
        BorrowedRenderLoop inner;
        EXPECT_NE(first, &*inner);
    }
    BorrowedRenderLoop again;
    EXPECT_EQ(first, &*again);
}

TEST_F(RenderLoopTest, QueuesSplitAt2500AndSortNearFirstThenFarFirst)
{
    Material* opaque = MakeMaterial(kOnePass);
    Material* glass = MakeMaterial(kTransparent);
    Material* edge = MakeMaterial(kQueue2501);
    Material* last = MakeMaterial(kQueue2500);
    Visible("far", Vector3f(0.0f, 0.0f, -20.0f), {opaque, glass});
    Visible("near", Vector3f(0.0f, 0.0f, -5.0f), {opaque, glass});
    // Slot 0 is queue 2501 and slot 1 is queue 2500, so the slots draw in reverse order on either
    // side of the skybox.
    Visible("edges", Vector3f(0.0f, 0.0f, -1.0f), {edge, last});
    Run();
    // Queue comes before distance: "edges" is nearest at 1 unit, yet its 2500 slot follows both
    // objects of queue 2000. Up to 2500 near (5) precedes far (20). Past the skybox 2501 precedes
    // 3000, where far comes before near.
    EXPECT_EQ((std::vector<std::string>{"add:near:0", "add:far:0", "add:edges:1", "skybox", "add:edges:0",
                                        "add:far:1", "add:near:1"}),
              Adds());
}

TEST_F(RenderLoopTest, OrthographicCamerasSortByCameraSpaceDepth)
{
    Material* opaque = MakeMaterial(kOnePass);
    m_Camera.orthographic = true;
    // Farther from the camera position but nearer along the view axis.
    Visible("wide", Vector3f(50.0f, 0.0f, -2.0f), {opaque});
    // By distance from the camera "wide" is about 50.04 units away and "deep" 10. By depth along
    // the view axis they are 2 and 10, so only sorting by depth puts "wide" first.
    Visible("deep", Vector3f(0.0f, 0.0f, -10.0f), {opaque});
    Run();
    EXPECT_EQ((std::vector<std::string>{"add:wide:0", "add:deep:0", "skybox"}), Adds());
}

TEST_F(RenderLoopTest, TwoUsablePassesAreFlaggedAndFirstPassesSortFirst)
{
    Material* two = MakeMaterial(kTwoPasses);
    Visible("a", Vector3f(0.0f, 0.0f, -5.0f), {two});
    Visible("b", Vector3f(0.0f, 0.0f, -9.0f), {two});
    m_Camera.clearFlags = 0;
    Run();
    std::vector<UInt32> flags;
    Run();
    // The transparent run was last and empty; look at the opaque objects again.
    VertexLitRenderLoop state;
    // Refills the loop's object lists, so the opaque pass can be run again with a state object
    // whose entries the test can read.
    m_Loop->BuildRenderObjects(m_Visible);
    DoVertexLitRenderLoop(state, *m_Loop, m_Loop->GetOpaqueObjects(), true);
    for (const RenderPassEntry& entry : state.GetPassEntries())
        flags.push_back(entry.flags);
    // The low byte is the pass index, the part the lightmap test masks out. All four entries carry
    // 0x20000 because the shader has two usable passes, and only pass 0 adds 0x10000. Both objects
    // finish pass 0 before either starts pass 1.
    EXPECT_EQ((std::vector<UInt32>{0x30000, 0x30000, 0x20001, 0x20001}), flags);
}

TEST_F(RenderLoopTest, RenderablesRunOnceInTheirRunOutsideTheLoopFlag)
{
    JournalRenderable halo("halo"), projector("projector"), overlay("overlay");
    // Registered out of queue order on purpose, so the expected order has to come from the queue
    // numbers.
    AddRenderable(3000, halo);
    AddRenderable(2000, projector);
    AddRenderable(4500, overlay);
    Material* opaque = MakeMaterial(kOnePass);
    Material* glass = MakeMaterial(kTransparent);
    Material* late = MakeMaterial(kQueue3500);
    Visible("box", Vector3f(0.0f, 0.0f, -5.0f), {opaque, glass, late});
    Run();
    // A renderable runs ahead of objects in its own queue: projector at 2000 before slot 0, halo
    // at 3000 before slot 1. Overlay at 4500 comes after slot 2 at 3500.
    EXPECT_EQ((std::vector<std::string>{"renderable:projector", "add:box:0", "skybox", "renderable:halo",
                                        "add:box:1", "add:box:2", "renderable:overlay"}),
              Adds());

    // Without transparent objects the halo still runs once, at the run's end.
    Journal().clear();
    // back() is "box", the only object so far. Without a renderer it adds nothing to the second
    // run, but its node stays in m_Visible so that TearDown still frees it.
    m_Visible.back()->sceneNode->renderer = nullptr;
    TestRenderer& plain = Visible("plain", Vector3f(0.0f, 0.0f, -5.0f), {opaque});
    (void)plain;
    Run();
    EXPECT_EQ((std::vector<std::string>{"renderable:projector", "add:plain:0", "skybox", "renderable:halo",
                                        "renderable:overlay"}),
              Adds());
}

TEST_F(RenderLoopTest, EqualKeysShareABatchUnlessCustomPropertiesWereApplied)
{
    Material* opaque = MakeMaterial(kOnePass);
    Visible("a", Vector3f(0.0f, 0.0f, -5.0f), {opaque});
    TestRenderer& b = Visible("b", Vector3f(0.0f, 0.0f, -6.0f), {opaque});
    Visible("c", Vector3f(0.0f, 0.0f, -7.0f), {opaque});
    m_Camera.clearFlags = 0;
    Run();
    // The queue change and the new batch of the first entry flush, then a,
    // b, c share one batch; then the end-of-run flushes of both runs.
    EXPECT_EQ((std::vector<std::string>{"flush", "flush", "add:a:0", "add:b:0", "add:c:0", "flush", "flush"}), Journal());

    Journal().clear();
    // Only b has custom properties, yet two flushes are added, 6 in place of 4. One separates b
    // from a, the other keeps b's properties from reaching c, though a and c share a material.
    b.customProperties = true;
    Run();
    EXPECT_EQ((std::vector<std::string>{"flush", "flush", "add:a:0", "flush", "add:b:0", "flush", "add:c:0", "flush",
                                        "flush"}),
              Journal());
}

// A quad faded to alpha 0 is not drawn, and it still ends the batch before
// it: the objects around it batch as they did when it was drawn. One 255th
// of alpha still shows, and draws.
TEST_F(RenderLoopTest, APassThatCanChangeNothingIsNotDrawnAndEndsItsBatch)
{
    // With this blend the result is source * alpha + target * (1 - alpha), so alpha 0 leaves the
    // colour as it was. ZWrite Off leaves depth alone as well. Both are needed before a pass can
    // be skipped without a visible difference.
    const char* const kTinted =
        "Shader \"Tinted\" { Properties { _Color (\"Color\", Color) = (1,1,1,1) } "
        "SubShader { Tags { \"Queue\" = \"Transparent\" } Blend SrcAlpha OneMinusSrcAlpha ZWrite Off "
        "Pass { SetTexture [_MainTex] { constantColor [_Color] combine texture * constant } } } }";
    FastPropertyName color;
    color.Init("_Color");
    Material* shown = MakeMaterial(kTinted);
    Material* faded = MakeMaterial(kTinted);
    faded->SetColor(color, ColorRGBAf(1.0f, 1.0f, 1.0f, 0.0f));
    Material* faint = MakeMaterial(kTinted);
    // The smallest step above zero in an 8-bit channel, which pins the skip to exactly zero rather
    // than to nearly transparent.
    faint->SetColor(color, ColorRGBAf(1.0f, 1.0f, 1.0f, 1.0f / 255.0f));
    Visible("far", Vector3f(0.0f, 0.0f, -9.0f), {shown});
    Visible("faded", Vector3f(0.0f, 0.0f, -8.0f), {faded});
    // Shares its material with "far", so the two could batch together if nothing stood between
    // them. Transparent objects sort far first, which puts the faded quad at 8 between 9 and 7.
    Visible("near", Vector3f(0.0f, 0.0f, -7.0f), {shown});
    Visible("faint", Vector3f(0.0f, 0.0f, -6.0f), {faint});
    m_Camera.clearFlags = 0;
    Run();
    // The opaque run flushes at its queue change and its end; then far,
    // the flush where the faded quad begins its batch, near in a batch of
    // its own, faint in another, and the end of the run.
    EXPECT_EQ((std::vector<std::string>{"flush", "flush", "flush", "add:far:0", "flush", "flush",
                                        "add:near:0", "flush", "add:faint:0", "flush"}),
              Journal());
}

TEST_F(RenderLoopTest, ALightmapIndexChangeStartsABatchAndSwitchesTheKeywords)
{
    Material* opaque = MakeMaterial(kOnePass);
    Visible("a", Vector3f(0.0f, 0.0f, -5.0f), {opaque});
    TestRenderer& b = Visible("b", Vector3f(0.0f, 0.0f, -6.0f), {opaque});
    // Both objects share a material and a has the default index, so the differing index alone
    // causes the extra flush between them.
    b.SetLightmapIndexInt(3);
    m_Camera.clearFlags = 0;
    Run();
    EXPECT_EQ((std::vector<std::string>{"flush", "flush", "add:a:0", "flush", "add:b:0", "flush", "flush"}), Journal());
    // Index 3 names no lightmap here: LIGHTMAP_OFF stays on.
    EXPECT_NE(0u, g_ShaderKeywords & ShaderKeywordBit(ShaderKeywordMap::Create("LIGHTMAP_OFF")));
    EXPECT_EQ(0u, g_ShaderKeywords & ShaderKeywordBit(ShaderKeywordMap::Create("LIGHTMAP_ON")));
}

TEST_F(RenderLoopTest, OtherPathsLogAndDrawNothing)
{
    Material* opaque = MakeMaterial(kOnePass);
    Visible("a", Vector3f(0.0f, 0.0f, -5.0f), {opaque});
    LogCapture log;
    // One pre-pass run is expected to log both messages. The skybox is still drawn, because the
    // camera's clear flags are left at 1.
    Run(kRenderingPathPrePass);
    EXPECT_TRUE(log.Contains("Pre-pass rendering loop should never happen on this platform!"));
    EXPECT_TRUE(log.Contains("Forward rendering loop should never happen on this platform!"));
    EXPECT_EQ((std::vector<std::string>{"skybox"}), Adds());
}

TEST_F(RenderLoopTest, ASixPassSkyboxDrawsSixQuadsOthersOneAndTheMatricesComeBack)
{
    const char* const kSixPasses =
        "Shader \"Six\" { SubShader { Pass { } Pass { } Pass { } Pass { } Pass { } Pass { } } }";
    const SkyboxCamera camera = {Vector3f(1.0f, 2.0f, 3.0f), 0.3f, 1000.0f, 60.0f, 1.0f, false};
    Matrix4x4f projection;
    projection.SetPerspective(60.0f, 1.0f, 0.3f, 1000.0f);
    // Gives the device a known matrix to compare with after each skybox. It is built from the same
    // field of view, aspect and planes as the camera above.
    g_GfxDevice->SetProjectionMatrix(projection);
    struct Case
    {
        const char* text;
        int quads;
    } cases[] = {{kSixPasses, 6}, {kTwoPasses, 1}, {kOnePass, 1}};
    for (const Case& c : cases)
    {
        // Forgets the calls made so far, including those from creating the device and from earlier
        // cases, so that each count covers one skybox.
        m_GL.Clear();
        RenderSkybox(MakeMaterial(c.text), camera);
        // Adds both kinds of draw call, so the test does not depend on whether the quads are
        // indexed. Two passes count as "others": only the six-pass shader draws six quads.
        EXPECT_EQ(c.quads, m_GL.Count("DrawElements") + m_GL.Count("DrawArrays")) << c.text;
        // In a perspective matrix this element depends on the near and far planes, so a projection
        // with other planes left on the device shows up here.
        EXPECT_EQ(projection[10], g_GfxDevice->GetProjectionMatrix()[10]);
    }
    m_GL.Clear();
    RenderSkybox(nullptr, camera);
    // A null material has to return before touching the device: not even a state change may be
    // recorded.
    EXPECT_TRUE(m_GL.Calls().empty());
}

TEST_F(RenderLoopTest, ALightmappedObjectTakesTheLightmapPassAndBindsItsLightmap)
{
    const char* const kLightmapped = "Shader \"LM\" { SubShader { Pass { Tags { \"LightMode\" = \"Vertex\" } } "
                                     "Pass { Tags { \"LightMode\" = \"VertexLM\" } } } }";
    Texture2D* lightmap = m_Made.Produce<Texture2D>();
    // A zero handle would make the binding check at the end meaningless, since an unbound texture
    // could match it.
    ASSERT_NE(0, lightmap->GetTextureID());
    LightmapSettings* settings = m_Made.Produce<LightmapSettings>();
    // A single entry makes index 0 the one valid lightmap index, and that is the index given to
    // "baked".
    std::vector<LightmapData> entries(1);
    entries[0].m_Lightmap = lightmap;
    settings->SetLightmaps(entries);
    SetManagerPtrInContext(ManagerContext::kLightmapSettings, settings);

    Material* material = MakeMaterial(kLightmapped);
    Visible("plain", Vector3f(0.0f, 0.0f, -5.0f), {material});
    Visible("baked", Vector3f(0.0f, 0.0f, -6.0f), {material}).SetLightmapIndexInt(0);
    VertexLitRenderLoop state;
    m_Loop->BuildRenderObjects(m_Visible);
    DoVertexLitRenderLoop(state, *m_Loop, m_Loop->GetOpaqueObjects(), true);
    // Withdrawn as soon as the draw is done. The settings die in TearDown, and the ASSERT further
    // down can leave the test early, so waiting until the end could leave a dangling pointer in
    // the context.
    SetManagerPtrInContext(ManagerContext::kLightmapSettings, nullptr);

    // One usable pass each: the plain object's first, the baked object's second.
    std::vector<int> passes;
    for (const RenderPassEntry& entry : state.GetPassEntries())
        passes.push_back(static_cast<int>(entry.flags & 0xFF));
    // The shader has a Vertex pass at index 0 and a VertexLM pass at index 1. The plain object at
    // 5 units takes the first and the baked one at 6 takes the second, with no entry for the other
    // pass.
    EXPECT_EQ((std::vector<int>{0, 1}), passes);
    // The baked object drew last: its lightmap is bound and LIGHTMAP_ON is on.
    int row = -1;
    // Fills row with the texture's slot in the built-in table. A failed lookup stops the test
    // here, before row could be used as -1.
    ASSERT_TRUE(FindBuiltinTextureName("kestrom_Lightmap", &row));
    EXPECT_EQ(lightmap->GetTextureID(), GetBuiltinTexEnv(row).GetBoundHandle());
    EXPECT_NE(0u, g_ShaderKeywords & ShaderKeywordBit(ShaderKeywordMap::Create("LIGHTMAP_ON")));
    EXPECT_EQ(0u, g_ShaderKeywords & ShaderKeywordBit(ShaderKeywordMap::Create("LIGHTMAP_OFF")));
}

TEST_F(RenderLoopTest, AReplacementRenderMatchesTagValuesAndDrawsBySubshaderThenNearFirst)
{
    const char* const kOpaqueTagged =
        "Shader \"OT\" { SubShader { Tags { \"RenderType\" = \"Opaque\" } Pass { } } }";
    const char* const kCutoutTagged =
        "Shader \"CT\" { SubShader { Tags { \"RenderType\" = \"Cutout\" } Pass { } } }";
    const char* const kOddTagged = "Shader \"XT\" { SubShader { Tags { \"RenderType\" = \"Odd\" } Pass { } } }";
    // Subshader 0 answers "Cutout" with two passes, subshader 1 "Opaque" with one.
    const char* const kReplacement =
        "Shader \"Replace\" { SubShader { Tags { \"RenderType\" = \"Cutout\" } Pass { } Pass { } } "
        "SubShader { Tags { \"RenderType\" = \"Opaque\" } Pass { } } }";
    Material* opaque = MakeMaterial(kOpaqueTagged);
    Material* cutout = MakeMaterial(kCutoutTagged);
    // Only the shader is needed. m_Made owns the material that comes with it, so nothing has to be
    // freed here.
    Shader* replacement = MakeMaterial(kReplacement)->GetShader();
    std::vector<std::string> draws;
    // Captures draws by reference. The renderers keep this callback after the test body ends, so
    // nothing may render them once draws is gone.
    auto journal = [&draws](TestRenderer& renderer, int subset, const ChannelAssigns&) {
        draws.push_back(std::string(renderer.GetName()) + ":" + std::to_string(subset));
    };
    Visible("far", Vector3f(0.0f, 0.0f, -20.0f), {opaque, cutout}).onRender = journal;
    Visible("near", Vector3f(0.0f, 0.0f, -5.0f), {opaque}).onRender = journal;
    Visible("untagged", Vector3f(0.0f, 0.0f, -1.0f), {MakeMaterial(kOnePass)}).onRender = journal;
    Visible("odd", Vector3f(0.0f, 0.0f, -2.0f), {MakeMaterial(kOddTagged)}).onRender = journal;
    Matrix4x4f worldToCamera;
    worldToCamera.SetIdentity();

    RenderLoopReplacementShader(m_Visible, *replacement, "RenderType", worldToCamera);
    // Subshader 0 goes first: the cutout slot far:1 appears twice, once for each of its passes.
    // Subshader 1 then draws the opaque slots, near at 5 before far at 20. "untagged" and "odd"
    // match neither value and are left out, though they are closest.
    EXPECT_EQ((std::vector<std::string>{"far:1", "far:1", "near:0", "far:0"}), draws);

    // No tag: subshader 0 for every slot, whatever its shader says.
    draws.clear();
    RenderLoopReplacementShader(m_Visible, *replacement, "", worldToCamera);
    // Five slots, two on "far" and one on each of the other three objects, times the two passes of
    // subshader 0.
    EXPECT_EQ(10u, draws.size());
    EXPECT_TRUE(Adds().empty()); // no batcher, no skybox
}

// Checks the filter as a plain function, with no fixture or device. The high half of requirements
// selects by lightmap state: 1 needs an object without a lightmap, 2 one with it. The low bits are
// options that have to be present in the options argument, so {1, 1} passes and {0, 1} does not.
// Zero requirements accept either kind of object.
TEST(PassFilter, LightModesAndOptions)
{
    struct Case
    {
        int options, requirements;
        bool lightmapped, usable;
    } cases[] = {
        {0, 0, false, true},
        {0, 0, true, true},
        {0, 1 << 16, false, true},
        {0, 1 << 16, true, false},
        {0, 2 << 16, true, true},
        {0, 2 << 16, false, false},
        {0, 3 << 16, true, false}, // RGBM is off here
        {0, 4 << 16, false, false},
        {0, 1, false, false},       // soft vegetation required
        {1, 1, false, true},
        {1, 2, false, false},       // no other option can be met
    };
    // The last argument is false for each case, which is why the RGBM row fails even for a
    // lightmapped object.
    for (const Case& c : cases)
        EXPECT_EQ(c.usable, IsPassUsable(c.options, c.requirements, c.lightmapped, false))
            << c.options << " " << c.requirements << " " << c.lightmapped;
}

} // namespace
