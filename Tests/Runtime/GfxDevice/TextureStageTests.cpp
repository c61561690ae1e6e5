// Texture stages and combiners on a GL recorder, with a stand-in for the
// shader system's stage records.

#include "Tests/Runtime/GfxDevice/FakeTextureStages.h"
#include "Tests/Runtime/GfxDevice/GfxTestFixtures.h"

namespace
{
class TextureStages : public RecordedDeviceTest
{
protected:
    // Four texture units and the mip bias extension: the tests of stage limits and of the bias
    // depend on these two arguments.
    void SetUp() override { CreateDevice("GL_EXT_texture_lod_bias", 4); }
    bool HasEnv(GLenum pname, GLenum value) const
    {
        return m_GL.Has("TexEnvi", {GL_TEXTURE_ENV, double(pname), double(value)});
    }

    // As a member it is constructed before SetUp runs, so it is already in place when the device
    // is created.
    FakeTextureStageServices m_Services;
};
} // namespace

TEST_F(TextureStages, ModulateStageSetsTheCombineEnvironment)
{
    // The words for colour and alpha are followed by the texture ID, which the BindTexture check
    // below expects as 5.
    const ShaderKit::TextureStage stages[] = {
        MakeStage(kModulateTexturePrevious, kModulateTexturePrevious, 5)};
    TextureCombiners* combiners = m_Device->CreateTextureCombiners(1, stages, nullptr, false, false);
    ASSERT_NE(combiners, nullptr);
    m_Device->SetTextureStages(combiners, nullptr);

    EXPECT_TRUE(HasEnv(GL_TEXTURE_ENV_MODE, GL_COMBINE));
    EXPECT_TRUE(HasEnv(GL_COMBINE_RGB, GL_MODULATE));
    EXPECT_TRUE(HasEnv(GL_SRC0_RGB, GL_TEXTURE));
    EXPECT_TRUE(HasEnv(GL_SRC1_RGB, GL_PREVIOUS));
    EXPECT_TRUE(HasEnv(GL_OPERAND0_RGB, GL_SRC_COLOR));
    EXPECT_TRUE(HasEnv(GL_OPERAND1_RGB, GL_SRC_COLOR));
    EXPECT_TRUE(HasEnv(GL_COMBINE_ALPHA, GL_MODULATE));
    EXPECT_TRUE(HasEnv(GL_OPERAND0_ALPHA, GL_SRC_ALPHA));
    EXPECT_TRUE(HasEnv(GL_OPERAND1_ALPHA, GL_SRC_ALPHA));
    // The scale is sent as a float even when it is 1.
    EXPECT_TRUE(m_GL.Has("TexEnvf", {GL_TEXTURE_ENV, GL_RGB_SCALE, 1}));
    EXPECT_TRUE(m_GL.Has("BindTexture", {GL_TEXTURE_2D, 5}));
    EXPECT_EQ(m_GL.Count("TexEnvfv"), 0) << "no constant colour";
    m_GL.Clear();

    // Outside the render loop the stages are applied again, but every unit
    // cache is warm: nothing reaches GL.
    m_Device->SetTextureStages(combiners, nullptr);
    EXPECT_TRUE(m_GL.Calls().empty()) << m_GL.Describe();
    m_Device->DeleteTextureCombiners(combiners);
    // The pointer is taken by reference and reset, so a stale one is not left with the caller.
    EXPECT_EQ(combiners, nullptr);
}

TEST_F(TextureStages, InterpolationAndConstantColor)
{
    // Lerp between texture and previous by the constant's alpha, scale 2.
    const uint32_t lerp =
        CombinerWord(2, kCombinerSourceTexture, kCombinerInterpolateBit | kCombinerSourceConstant | (1 << 2),
                     kCombinerSourcePrevious | (2 << 2));
    // In the word above, the bits shifted by 2 choose the operand: 1 gives the constant's alpha, 2
    // gives one minus the colour of the previous stage. The middle argument ends up as GL's third,
    // because GL_INTERPOLATE computes arg0 * arg2 + arg1 * (1 - arg2) and expects the weight
    // there.
    ShaderKit::TextureStage stage = MakeStage(lerp, kModulateTexturePrevious, 3);
    stage.hasConstantColor = true;
    stage.constantColor[0] = 0.5f;
    TextureCombiners* combiners = m_Device->CreateTextureCombiners(1, &stage, nullptr, false, false);
    ASSERT_NE(combiners, nullptr);
    m_Device->SetTextureStages(combiners, nullptr);
    EXPECT_TRUE(HasEnv(GL_COMBINE_RGB, GL_INTERPOLATE));
    EXPECT_TRUE(HasEnv(GL_SRC2_RGB, GL_CONSTANT));
    EXPECT_TRUE(HasEnv(GL_OPERAND2_RGB, GL_SRC_ALPHA));
    EXPECT_TRUE(HasEnv(GL_OPERAND1_RGB, GL_ONE_MINUS_SRC_COLOR));
    EXPECT_TRUE(m_GL.Has("TexEnvf", {GL_TEXTURE_ENV, GL_RGB_SCALE, 2}));
    // The combine byte's low bits read 6 here, yet this is no dot product.
    EXPECT_TRUE(HasEnv(GL_COMBINE_ALPHA, GL_MODULATE));
    // Stops the test on a wrong count, as the next line reads the first entry. Just red was set to
    // 0.5, so the other three floats are expected to be zero.
    ASSERT_EQ(m_GL.Count("TexEnvfv"), 1);
    EXPECT_EQ(m_GL.Find("TexEnvfv")[0].floats, std::vector<float>({0.5f, 0, 0, 0}));
    m_Device->DeleteTextureCombiners(combiners);
}

TEST_F(TextureStages, DotProductOnlyRemembersTheAlphaWord)
{
    const uint32_t dot3 = CombinerWord(1, kCombinerSourceTexture, kCombinerDot3, kCombinerSourcePrimaryColor);
    const ShaderKit::TextureStage stages[] = {MakeStage(dot3, kModulateTexturePrevious, 1)};
    TextureCombiners* combiners = m_Device->CreateTextureCombiners(1, stages, nullptr, false, false);
    m_Device->SetTextureStages(combiners, nullptr);
    EXPECT_TRUE(HasEnv(GL_COMBINE_RGB, GL_DOT3_RGB));
    // The stage has an alpha word, yet no alpha combine mode is sent beside the dot product. The
    // unit's cache stores the word all the same, so a later comparison sees it as set.
    EXPECT_EQ(m_GL.CountWith("TexEnvi", {GL_TEXTURE_ENV, GL_COMBINE_ALPHA}), 0);
    EXPECT_EQ(State().textures[0].combAlpha, kModulateTexturePrevious);
    m_Device->DeleteTextureCombiners(combiners);
}

TEST_F(TextureStages, StageListsTheDeviceCannotExpressGiveNoCombiners)
{
    const ShaderKit::TextureStage five[5] = {
        MakeStage(kModulateTexturePrevious, kModulateTexturePrevious, 1),
        MakeStage(kModulateTexturePrevious, kModulateTexturePrevious, 2),
        MakeStage(kModulateTexturePrevious, kModulateTexturePrevious, 3),
        MakeStage(kModulateTexturePrevious, kModulateTexturePrevious, 4),
        MakeStage(kModulateTexturePrevious, kModulateTexturePrevious, 5)};
    // The device was created with four units, so a fifth stage has nowhere to go.
    EXPECT_EQ(m_Device->CreateTextureCombiners(5, five, nullptr, false, false), nullptr)
        << "more stages than units";

    const uint32_t multiplyAdd =
        CombinerWord(1, kCombinerSourceTexture, 0xA0 | kCombinerSourceConstant, kCombinerSourcePrevious);
    const ShaderKit::TextureStage reserved[] = {MakeStage(multiplyAdd, kModulateTexturePrevious, 1)};
    // One word that cannot be expressed refuses the whole list; the caller gets null, not a
    // shortened set.
    EXPECT_EQ(m_Device->CreateTextureCombiners(1, reserved, nullptr, false, false), nullptr);

    // Both words are the ones that work in the first test, so the cleared supported flag is the
    // sole reason for refusal.
    ShaderKit::TextureStage rejected = MakeStage(kModulateTexturePrevious, kModulateTexturePrevious, 1);
    rejected.supported = false;
    EXPECT_EQ(m_Device->CreateTextureCombiners(1, &rejected, nullptr, false, false), nullptr);
}

TEST_F(TextureStages, FewerStagesTurnOffTheUnitsBeyondAndLeaveUnitZeroActive)
{
    const ShaderKit::TextureStage three[3] = {
        MakeStage(kModulateTexturePrevious, kModulateTexturePrevious, 1),
        MakeStage(kModulateTexturePrevious, kModulateTexturePrevious, 2),
        MakeStage(kModulateTexturePrevious, kModulateTexturePrevious, 3)};
    TextureCombiners* threeStages = m_Device->CreateTextureCombiners(3, three, nullptr, false, false);
    // Built from the same array, so its single stage equals the first of the three. Switching to
    // it leaves unit 0 as it is and has just units 1 and 2 to turn off.
    TextureCombiners* oneStage = m_Device->CreateTextureCombiners(1, three, nullptr, false, false);
    m_Device->SetTextureStages(threeStages, nullptr);
    m_GL.Clear();

    m_Device->SetTextureStages(oneStage, nullptr);
    EXPECT_EQ(m_GL.CountWith("Disable", {GL_TEXTURE_2D}), 2);
    EXPECT_TRUE(m_GL.Has("ActiveTexture", {GL_TEXTURE1}));
    EXPECT_TRUE(m_GL.Has("ActiveTexture", {GL_TEXTURE2}));
    EXPECT_FALSE(m_GL.Has("ActiveTexture", {GL_TEXTURE3})) << "unit 3 was never on";
    ASSERT_FALSE(m_GL.Calls().empty());
    // Turning units off selects them one after another. Unit 0 must be selected again at the end,
    // since later texture calls act on whichever unit is active.
    EXPECT_EQ(m_GL.Calls().back().name, "ActiveTexture");
    EXPECT_EQ(m_GL.Calls().back().args[0], GL_TEXTURE0);
    EXPECT_FALSE(State().textures[1].enabled);
    m_Device->DeleteTextureCombiners(threeStages);
    m_Device->DeleteTextureCombiners(oneStage);
}

TEST_F(TextureStages, InsideTheRenderLoopAnUnchangedSetIsSkipped)
{
    const ShaderKit::TextureStage stages[] = {
        MakeStage(kModulateTexturePrevious, kModulateTexturePrevious, 1),
        MakeStage(kModulateTexturePrevious, kModulateTexturePrevious, 2)};
    TextureCombiners* combiners = m_Device->CreateTextureCombiners(2, stages, nullptr, false, false);
    m_Device->SetTextureStages(combiners, nullptr);
    // The redundant-bind counter serves as a probe. Going through the stages again would count one
    // redundant bind for each, even though nothing would reach GL.
    const int bindsBefore = m_Device->GetStats().redundantChanges.textureBinds;

    // Outside the loop the same set is gone through again; this flag is what allows the device to
    // skip it.
    FakeTextureStageServices::insideRenderLoop = true;
    m_Device->SetTextureStages(combiners, nullptr);
    EXPECT_EQ(m_Device->GetStats().redundantChanges.textureBinds, bindsBefore) << "not even looked at";

    // After the cache is forgotten (a mesh drew on its own) the set applies.
    m_Device->InvalidateTexEnvCache();
    m_Device->SetTextureStages(combiners, nullptr);
    // Two stages, two redundant binds: the set is walked through again, while the textures
    // themselves are still known to be bound.
    EXPECT_EQ(m_Device->GetStats().redundantChanges.textureBinds, bindsBefore + 2);
    m_Device->DeleteTextureCombiners(combiners);
}

TEST_F(TextureStages, BindingTheSameTextureTwiceCountsOneBindAndOneRedundant)
{
    // Clears the counters, so that the exact numbers below belong to the two binds alone.
    m_Device->GetStats().ResetFrame();
    m_Device->BindTexture(1, 42, 2);
    m_Device->BindTexture(1, 42, 2);
    EXPECT_EQ(m_Device->GetStats().changes.textureBinds, 1);
    EXPECT_EQ(m_Device->GetStats().redundantChanges.textureBinds, 1);
    // The second bind sends neither the texture nor the Enable for its unit.
    EXPECT_EQ(m_GL.CountWith("BindTexture", {GL_TEXTURE_2D, 42}), 1);
    EXPECT_EQ(m_GL.CountWith("Enable", {GL_TEXTURE_2D}), 1);
}

TEST_F(TextureStages, MipBiasIsCachedAndSentOnlyWithTheExtension)
{
    m_Device->SetTextureBias(0, -0.5f);
    m_Device->SetTextureBias(0, -0.5f);
    EXPECT_EQ(m_GL.CountWith("TexEnvf", {GL_TEXTURE_FILTER_CONTROL_EXT, GL_TEXTURE_LOD_BIAS_EXT, -0.5}), 1);

    // A second device without the extension. The zero count below relies on the record starting
    // empty again, as the first device did send a TexEnvf.
    CreateDevice("", 4);
    m_Device->SetTextureBias(0, -0.5f);
    EXPECT_EQ(m_GL.Count("TexEnvf"), 0);
}
