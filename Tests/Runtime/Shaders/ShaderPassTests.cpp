// Shader passes on a GL recorder: light modes and options from tags,
// whether this device runs a pass, the channel bindings it derives, and the
// calls applying a pass sends (and does not send again).

#include "Runtime/Shaders/PropertySheet.h"
#include "Runtime/Shaders/ShaderPass.h"
#include "Runtime/Shaders/ShaderTags.h"
#include "Runtime/Shaders/TexEnv.h"
#include "Tests/Common/LogCapture.h"
#include "Tests/Runtime/GfxDevice/GfxTestFixtures.h"
#include "Tests/Runtime/Shaders/ShaderTestSupport.h"

#include <memory>

namespace
{
using ShaderKit::FloatVal;
using ShaderKit::Pass;
using ShaderKit::VectorVal;

// Passes die through Release; a test holds its own reference.
struct PassReleaser
{
    // unique_ptr calls this only for a non-null pointer. It gives up one reference instead of
    // deleting, so a pass that something else still retains outlives its PassPtr.
    void operator()(Pass* pass) const { pass->Release(); }
};
using PassPtr = std::unique_ptr<Pass, PassReleaser>;

// A new pass starts with a count of one and the PassPtr takes over that reference. An extra Retain
// here would leak the pass.
PassPtr MakePass(int kind = ShaderKit::kPassNormal)
{
    return PassPtr(new Pass(kind));
}

// Tags map one ID to another, so the value goes through GetTagID just as the name does. Tagging
// the same name again overwrites the earlier value.
void Tag(Pass& pass, const char* name, const char* value)
{
    pass.GetTags()[ShaderKit::GetTagID(name)] = ShaderKit::GetTagID(value);
}

// Going through Name gives the stage the same index as a sheet entry made under the same name. The
// remaining fields keep their defaults; a test that needs a constant colour sets it on the
// returned stage.
ShaderKit::TextureStage Stage(const char* texture, uint32_t color, uint32_t alpha)
{
    ShaderKit::TextureStage stage;
    stage.textureProperty = Name(texture).index;
    stage.colorCombiner = color;
    stage.alphaCombiner = alpha;
    return stage;
}

const uint32_t kTextureTimesPrimary = ShaderKit::MakeCombinerWord(1, kCombinerSourceTexture, kCombinerModulate,
                                                                  kCombinerSourcePrimaryColor);
} // namespace

// GoogleTest builds a new fixture object for each test, so the set-up and tear-down below run
// around every one of them. Tests act on m_Device and read the GL calls it sent from m_GL.
class ShaderPassTest : public RecordedDeviceTest
{
protected:
    void SetUp() override
    {
        RecordedDeviceTest::SetUp();
        ShaderKit::InitShaderKit();
        ShaderKit::InstallTextureStageServices();
    }
    void TearDown() override
    {
        // Tear-down mirrors the set-up in reverse: default-constructed services replace the
        // installed ones, then the shader library goes, and the base fixture, which came first,
        // goes last.
        SetTextureStageServices(TextureStageServices());
        ShaderKit::CleanupShaderKit();
        RecordedDeviceTest::TearDown();
    }
    // Colour and alpha factors are passed separately because some passes are refused when the two
    // pairs differ. Alpha testing stays off unless a test asks for it. The device makes the state,
    // and the tests never free the pointer.
    const DeviceBlendState* Blend(int src, int dst, int srcAlpha, int dstAlpha, int alphaTest = kFuncDisabled)
    {
        BlendStateDesc desc;
        desc.srcBlend = src;
        desc.dstBlend = dst;
        desc.srcBlendAlpha = srcAlpha;
        desc.dstBlendAlpha = dstAlpha;
        desc.alphaTest = alphaTest;
        return m_Device->CreateBlendState(desc);
    }
};

// The requirement word holds the light mode in its upper half and option bits below: mode 9 gives
// 9 << 16 = 0x90000, and mode 1 with soft vegetation gives 0x10000 | 1 = 0x10001.
TEST_F(ShaderPassTest, LightModeAndOptionsComeFromTagsOrLighting)
{
    struct Case
    {
        bool lighting;
        const char* lightMode;       // null: no tag
        const char* requireOptions;  // null: no tag
        int expectedMode;
        int expectedRequirements;
        const char* expectedError;   // null: none
    };
    // Without a light mode tag, lighting decides between 1 and 0. A tag outranks it: "Always"
    // gives 0 on a lit pass, and an unknown mode also gives 0 but logs an error. The option is
    // found inside longer text and in either case, while "Vegetation" alone does not match.
    const Case cases[] = {
        {true, nullptr, nullptr, 1, 0x10000, nullptr},
        {false, nullptr, nullptr, 0, 0, nullptr},
        {false, "vertexlm", nullptr, 2, 0x20000, nullptr},
        {true, "ShadowCollector", nullptr, 9, 0x90000, nullptr},
        {true, "Always", nullptr, 0, 0, nullptr},
        {true, "Sideways", nullptr, 0, 0, "Invalid lightMode: Sideways"},
        {false, "Vertex", "SoftVegetation", 1, 0x10001, nullptr},
        {false, nullptr, "needs softvegetation here", 0, 1, nullptr},
        {false, nullptr, "Vegetation", 0, 0, nullptr},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.lightMode ? c.lightMode : "(no light mode)");
        PassPtr pass = MakePass();
        pass->GetState().lighting = c.lighting;
        if (c.lightMode)
            Tag(*pass, "LIGHTMODE", c.lightMode);
        if (c.requireOptions)
            Tag(*pass, "REQUIREOPTIONS", c.requireOptions);
        // The capture opens after the tags are set, so the size check below counts only what
        // working out the requirements logs.
        LogCapture log;
        // This call comes before GetRequirements, which reads back the word for the mode worked
        // out here.
        EXPECT_EQ(c.expectedMode, pass->ComputeRequirements());
        EXPECT_EQ(c.expectedRequirements, pass->GetRequirements());
        EXPECT_EQ(c.expectedError ? 1u : 0u, log.Size());
        if (c.expectedError)
        {
            EXPECT_TRUE(log.Contains(c.expectedError));
        }
    }
}

TEST_F(ShaderPassTest, SupportFollowsKindBlendFactorsAndPrograms)
{
    PassPtr sameAlpha = MakePass();
    // Colour and alpha use the same pair of factors, so one blend function serves both and the
    // device accepts the pass. Combiners are there only after that acceptance, as the null result
    // for the refused pass below shows.
    sameAlpha->GetState().blendState = Blend(kBlendSrcAlpha, kBlendOneMinusSrcAlpha, kBlendSrcAlpha,
                                             kBlendOneMinusSrcAlpha);
    EXPECT_TRUE(sameAlpha->IsSupported(nullptr));
    EXPECT_NE(nullptr, sameAlpha->GetCombiners());

    PassPtr separateAlpha = MakePass();
    separateAlpha->GetState().blendState = Blend(kBlendSrcAlpha, kBlendOneMinusSrcAlpha, kBlendOne, kBlendZero);
    EXPECT_FALSE(separateAlpha->IsSupported(nullptr));
    EXPECT_EQ(nullptr, separateAlpha->GetCombiners());

    PassPtr withProgram = MakePass();
    // The flag alone is enough to refuse the pass; no program set is attached.
    withProgram->GetState().hasUnsupportedProgram = true;
    EXPECT_FALSE(withProgram->IsSupported(nullptr));

    // The temporary PassPtr lives until the end of the full expression, so the pass is still alive
    // during the call.
    EXPECT_FALSE(MakePass(ShaderKit::kPassUsePass)->IsSupported(nullptr));

    PassPtr grab = MakePass(ShaderKit::kPassGrab);
    g_GraphicsCaps.hasRenderToTexture = true;
    // Render to texture stays on for both checks, so npotSupport alone turns the answer from false
    // to true.
    g_GraphicsCaps.npotSupport = 0;
    EXPECT_FALSE(grab->IsSupported(nullptr));
    g_GraphicsCaps.npotSupport = 1;
    EXPECT_TRUE(grab->IsSupported(nullptr));
    // Even a supported grab pass hands back no channel bindings, so a caller must not read a null
    // result as a sign of missing support.
    EXPECT_EQ(nullptr, grab->ApplyPass(*m_Device, nullptr));
}

// The pass has no written bindings, so BuildChannels derives them. Lighting asks for normals,
// colour material for vertex colours, and each stage whose texture generates no coordinates for
// UV.
TEST_F(ShaderPassTest, FixedFunctionBindingsFollowLightingColorMaterialAndTexGen)
{
    ShaderKit::PropertySheet sheet;
    sheet.GetOrCreateTextureProperty(Name("_Cube")).texEnv->InitFromParsed("", "white", 2, kTexGenCubeReflect);
    sheet.GetOrCreateTextureProperty(Name("_Detail")).texEnv->InitFromParsed("", "white", 2, kTexGenNone);

    PassPtr pass = MakePass();
    pass->GetState().lighting = true;
    pass->GetState().colorMaterial = kColorMatAmbientAndDiffuse;
    pass->GetTextureStages() = {Stage("_Cube", kTextureTimesPrimary, kTextureTimesPrimary),
                                Stage("_Detail", kTextureTimesPrimary, kTextureTimesPrimary)};
    ChannelAssigns merged;
    // A binding already in the merged set before the call shows that BuildChannels adds to the set
    // and keeps what other passes put there.
    merged.Bind(kVertexChannelUV2, kShaderTargetTexCoord0 + 3);
    pass->BuildChannels(merged, &sheet);

    const ChannelAssigns& own = pass->GetChannels();
    EXPECT_EQ(kVertexChannelVertex, own.GetSourceForTarget(kShaderTargetVertex));
    EXPECT_EQ(kVertexChannelNormal, own.GetSourceForTarget(kShaderTargetNormal));
    EXPECT_EQ(kVertexChannelColor, own.GetSourceForTarget(kShaderTargetColor));
    // Stage 0 reflects into a cube map, so its coordinates are generated and the target stays
    // unbound, which reads as -1. Stage 1 still gets its own unit and does not move down to 0.
    EXPECT_EQ(-1, own.GetSourceForTarget(kShaderTargetTexCoord0));
    EXPECT_EQ(kVertexChannelUV, own.GetSourceForTarget(kShaderTargetTexCoord0 + 1));
    // Texture coordinate 1 is bit 6, which puts coordinate 0 at bit 5. The earlier binding of
    // coordinate 3 is therefore bit 8, found in the merged mask but not in the pass's own.
    EXPECT_EQ(1u << 1 | 1u << 2 | 1u << 3 | 1u << 6, own.GetTargetMask());
    EXPECT_EQ(own.GetTargetMask() | 1u << 8, merged.GetTargetMask());
}

// Of the four stages, 0 and 3 receive coordinates. Stage 1 generates its own, and stage 2 names a
// texture that neither the given sheet nor the global one holds.
TEST_F(ShaderPassTest, WrittenBindingsSpreadAllTexCoordsOverStagesWithoutTexGen)
{
    ShaderKit::PropertySheet sheet;
    sheet.GetOrCreateTextureProperty(Name("_MainTex")).texEnv->InitFromParsed("", "white", 2, kTexGenNone);
    sheet.GetOrCreateTextureProperty(Name("_Sphere")).texEnv->InitFromParsed("", "white", 2, kTexGenSphereMap);

    PassPtr pass = MakePass();
    pass->GetTextureStages() = {Stage("_MainTex", kTextureTimesPrimary, kTextureTimesPrimary),
                                Stage("_Sphere", kTextureTimesPrimary, kTextureTimesPrimary),
                                Stage("_NotInSheet", kTextureTimesPrimary, kTextureTimesPrimary),
                                Stage("_GlobalOnly", kTextureTimesPrimary, kTextureTimesPrimary)};
    // A texture only the global sheet holds takes the coordinates too.
    ShaderKit::g_GlobalProperties->GetOrCreateTextureProperty(Name("_GlobalOnly"))
        .texEnv->InitFromParsed("", "white", 2, kTexGenNone);
    pass->GetChannels().Bind(kVertexChannelVertex, kShaderTargetVertex);
    // This target stands for every texture unit at once. BuildChannels replaces it with one
    // binding per eligible stage, so it must be gone from the pass's channels afterwards.
    pass->GetChannels().Bind(kVertexChannelUV2, kShaderTargetAllTexCoords);
    ChannelAssigns merged;
    pass->BuildChannels(merged, &sheet);

    EXPECT_EQ(1u << kShaderTargetVertex | 1u << kShaderTargetTexCoord0 | 1u << (kShaderTargetTexCoord0 + 3),
              merged.GetTargetMask());
    EXPECT_EQ(kVertexChannelUV2, merged.GetSourceForTarget(kShaderTargetTexCoord0));
    EXPECT_EQ(kVertexChannelUV2, merged.GetSourceForTarget(kShaderTargetTexCoord0 + 3));
    EXPECT_EQ(-1, pass->GetChannels().GetSourceForTarget(kShaderTargetAllTexCoords));
    EXPECT_EQ(kVertexChannelMaskVertex | kVertexChannelMaskUV2, pass->GetChannels().GetSourceMask());
}

TEST_F(ShaderPassTest, ApplyingAPassSendsItsStateOnceAndNothingTheSecondTime)
{
    ShaderKit::PropertySheet sheet;
    sheet.SetVector(Name("_Color"), 1.0f, 0.0f, 0.0f, 1.0f);
    sheet.SetFloat(Name("_Cutoff"), 0.25f);
    sheet.SetFloat(Name("_FogEnd"), 40.0f);

    PassPtr pass = MakePass();
    ShaderKit::ShaderState& state = pass->GetState();
    state.blendState = Blend(kBlendSrcAlpha, kBlendOneMinusSrcAlpha, kBlendSrcAlpha, kBlendOneMinusSrcAlpha,
                             kFuncGreater);
    // Alpha reference, diffuse colour and fog end name properties, so their values come from the
    // sheet when the pass is applied: 0.25, red and 40. Shininess is a literal and needs no sheet.
    state.alphaRef = FloatVal::Property(Name("_Cutoff").index);
    DepthStateDesc depth;
    depth.depthFunc = kFuncLEqual;
    depth.depthWrite = false;
    state.depthState = m_Device->CreateDepthState(depth);
    RasterStateDesc raster;
    raster.cullMode = kCullOff;
    state.rasterState = m_Device->CreateRasterState(raster);
    state.lighting = true;
    state.diffuse.vectorPropertyId = Name("_Color").index;
    state.shininess = FloatVal::Literal(0.5f);
    state.fogMode = kFogLinear;
    state.fogEnd = FloatVal::Property(Name("_FogEnd").index);
    pass->GetTextureStages() = {Stage("_MainTex", kTextureTimesPrimary, kTextureTimesPrimary)};
    // The support check must come first, because a pass that has not been checked applies nothing.
    // The recorder is cleared after it so that only the calls of ApplyPass are examined.
    ASSERT_TRUE(pass->IsSupported(&sheet));
    m_GL.Clear();

    ChannelAssigns unused;
    // The merged set is of no interest here, but the call also fills the pass's own channels, and
    // those are what ApplyPass returns.
    pass->BuildChannels(unused, &sheet);
    EXPECT_EQ(&pass->GetChannels(), pass->ApplyPass(*m_Device, &sheet));
    // The text is built once at this point, so later failures in this test still show the calls of
    // the first application, even after the recorder is cleared.
    SCOPED_TRACE(m_GL.Describe());
    EXPECT_TRUE(m_GL.Has("Enable", {GL_FOG}));
    EXPECT_TRUE(m_GL.Has("Fogx", {GL_FOG_MODE, GL_LINEAR}));
    EXPECT_TRUE(m_GL.Has("Fogf", {GL_FOG_END, 40}));
    EXPECT_TRUE(m_GL.Has("Enable", {GL_LIGHTING}));
    const std::vector<GLCall> diffuse = m_GL.Find("Materialfv");
    // The flag is assigned anew for each diffuse call, so the last one sent decides, as it would
    // in GL. The size check keeps args[1] from being read on a shorter call.
    bool sawRedDiffuse = false;
    for (const GLCall& call : diffuse)
        if (call.args.size() >= 2 && call.args[1] == GL_DIFFUSE)
            sawRedDiffuse = call.floats == std::vector<float>{1, 0, 0, 1};
    EXPECT_TRUE(sawRedDiffuse);
    EXPECT_TRUE(m_GL.Has("Enable", {GL_BLEND}));
    EXPECT_TRUE(m_GL.Has("BlendFunc", {GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA}));
    EXPECT_TRUE(m_GL.Has("Enable", {GL_ALPHA_TEST}));
    EXPECT_TRUE(m_GL.Has("AlphaFunc", {GL_GREATER, 0.25}));
    EXPECT_TRUE(m_GL.Has("DepthFunc", {GL_LEQUAL}));
    EXPECT_TRUE(m_GL.Has("DepthMask", {GL_FALSE}));
    EXPECT_TRUE(m_GL.Has("Disable", {GL_CULL_FACE}));
    EXPECT_TRUE(m_GL.Has("TexEnvi", {GL_TEXTURE_ENV, GL_COMBINE_RGB, GL_MODULATE}));

    // Lit without colour material, the device cannot vouch for its ambient
    // and diffuse colours, so only those two go again.
    m_GL.Clear();
    EXPECT_EQ(&pass->GetChannels(), pass->ApplyPass(*m_Device, &sheet));
    // A total of two calls, both of them Materialfv, leaves no room for any repeated blend, depth,
    // fog or texture call.
    EXPECT_EQ(2u, m_GL.Calls().size()) << m_GL.Describe();
    EXPECT_EQ(2, m_GL.Count("Materialfv"));

    // Turning lighting off changes the state, so the next application is left unmeasured. Only the
    // one after it, with nothing changed, must send no calls.
    state.lighting = false;
    pass->ApplyPass(*m_Device, &sheet);
    m_GL.Clear();
    EXPECT_EQ(&pass->GetChannels(), pass->ApplyPass(*m_Device, &sheet));
    EXPECT_EQ(0u, m_GL.Calls().size()) << m_GL.Describe();
}

// IsSupported is never called here, so both passes must return null and leave the recorder empty.
// The recorder is not cleared first, so the count includes anything it still held from set-up.
TEST_F(ShaderPassTest, AnUncheckedOrReferencePassAppliesNothing)
{
    PassPtr unchecked = MakePass();
    PassPtr reference = MakePass(ShaderKit::kPassUsePass);
    EXPECT_EQ(nullptr, unchecked->ApplyPass(*m_Device, nullptr));
    EXPECT_EQ(nullptr, reference->ApplyPass(*m_Device, nullptr));
    EXPECT_EQ(0u, m_GL.Calls().size()) << m_GL.Describe();
}

TEST_F(ShaderPassTest, PassesAndProgramSetsLiveWhileReferenced)
{
    // A raw pointer is used because the test balances the count by hand: one from construction,
    // one from Retain, and two calls to Release. A PassPtr would release once too often.
    Pass* pass = new Pass(ShaderKit::kPassNormal);
    pass->Retain();
    EXPECT_EQ(2, pass->GetRefCount());
    auto* set = new ShaderKit::ProgramSet;
    set->RejectProgram();
    set->SetUsesShadowKeywords(true);
    EXPECT_FALSE(set->IsUsable());
    // The pass takes over the test's reference to the set, so the test must not release it. A set
    // that is not usable still reports its shadow keywords through the pass.
    pass->GetState().SetProgramSet(ShaderKit::kProgramSlotVertex, set);
    EXPECT_TRUE(pass->UsesShadowPrograms());
    pass->Release();
    EXPECT_EQ(1, pass->GetRefCount());
    pass->Release(); // frees the pass and its program set; ASan reports a leak otherwise
}

// With these factors a source alpha of 0 gives source * 0 + destination * 1, which leaves the
// target as it was. Depth writes are off too, so such a pass can be skipped.
TEST_F(ShaderPassTest, AZeroConstantAlphaDrawsNothingOnlyWhereNoArgumentTakesOneMinusIt)
{
    const DeviceBlendState* faded =
        Blend(kBlendSrcAlpha, kBlendOneMinusSrcAlpha, kBlendSrcAlpha, kBlendOneMinusSrcAlpha);
    DepthStateDesc depth;
    depth.depthWrite = false;
    const uint32_t alpha = 1u << 2;          // an argument's operand: the source's alpha
    const uint32_t oneMinusAlpha = 3u << 2;  // and one minus it
    struct Case
    {
        const char* what;
        uint32_t alphaCombiner;
        bool drawsNothing;
    };
    // With texture alpha t and constant 0, the first row gives t * 0 = 0 but the second t * (1 -
    // 0) = t. Interpolation uses one minus its factor by itself, so the last row counts as drawing
    // though no operand asks for it. There alpha >> 2 << 2 binds before the | and is 4 again.
    const Case cases[] = {
        {"texture times constant", ShaderKit::MakeCombinerWord(2, kCombinerSourceTexture | alpha, kCombinerModulate,
                                                              kCombinerSourceConstant | alpha),
         true},
        {"texture times one minus constant",
         ShaderKit::MakeCombinerWord(1, kCombinerSourceTexture | alpha, kCombinerModulate,
                                     kCombinerSourceConstant | oneMinusAlpha),
         false},
        {"constant", ShaderKit::MakeCombinerWord(1, kCombinerSourceConstant | alpha, kCombinerReplace, 0), true},
        {"texture over constant",
         ShaderKit::MakeCombinerWord(1, kCombinerSourceTexture | alpha,
                                     kCombinerInterpolateBit | kCombinerSourceConstant | alpha >> 2 << 2,
                                     kCombinerSourceConstant | alpha),
         false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        PassPtr pass = MakePass();
        pass->GetState().blendState = faded;
        pass->GetState().depthState = m_Device->CreateDepthState(depth);
        ShaderKit::TextureStage stage = Stage("_MainTex", kTextureTimesPrimary, c.alphaCombiner);
        stage.hasConstantColor = true;
        // Only the alpha is 0. The colour stays white, so the answer can come only from the alpha
        // combiner.
        stage.constantColor = VectorVal::Literal(1, 1, 1, 0);
        pass->GetTextureStages() = {stage};
        // Before the device has checked the pass it draws with nothing known.
        EXPECT_FALSE(pass->DrawsNothing(nullptr));
        ASSERT_TRUE(pass->IsSupported(nullptr));
        EXPECT_EQ(c.drawsNothing, pass->DrawsNothing(nullptr));
    }
}
