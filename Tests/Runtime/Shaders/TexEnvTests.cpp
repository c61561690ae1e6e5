// Texture environments: the placement matrix and its identity flag,
// default resolution, preparation for the device with the texture's UV
// scale, stage resolution, and what reaches the texture units.

#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Graphics/BuiltinTextures.h"
#include "Runtime/Shaders/PropertySheet.h"
#include "Runtime/Shaders/TexEnv.h"
#include "Tests/Common/LogCapture.h"
#include "Tests/Runtime/Shaders/ShaderTestSupport.h"

#include <gtest/gtest.h>

using ShaderKit::PropertySheet;
using ShaderKit::TexEnv;

namespace
{
using TexEnvTest = ShaderKitTest;

// Sets scale, offset, pivot and rotation through their own setters and checks the matrix they
// combine into, including the pivot's share of the translation.
TEST_F(TexEnvTest, PlacementBuildsTheMatrix)
{
    struct Case
    {
        float scale[2], offset[2], pivot[2], rotation;
        // The matrix is stored by columns: m0 and m1 are the first column, m4 and m5 the second,
        // and m12 and m13 the translation.
        float m0, m1, m4, m5, m12, m13;
    };
    // The pivot is the point that stays in place. With scale (2, 3) about (0.5, 0.5) the
    // translation is 0.5 - 2 * 0.5 = -0.5 and 0.5 - 3 * 0.5 = -1. The 90 degree turn maps (x, y)
    // to (y, 1 - x), which leaves (0.5, 0.5) alone; its tiny diagonal value is the float cosine of
    // 90 degrees, not exactly zero.
    const Case cases[] = {
        {{2, 1}, {0.5f, 0}, {0, 0}, 0, 2, 0, 0, 1, 0.5f, 0},
        {{1, 1}, {0, 0}, {0.5f, 0.5f}, 90, -0.0000000437f, -1, 1, -0.0000000437f, 0, 1},
        {{2, 3}, {0, 0}, {0.5f, 0.5f}, 0, 2, 0, 0, 3, -0.5f, -1},
    };
    for (const Case& c : cases)
    {
        TexEnv env;
        env.SetScale(c.scale[0], c.scale[1]);
        env.SetOffset(c.offset[0], c.offset[1]);
        env.SetPivot(c.pivot[0], c.pivot[1]);
        env.SetRotation(c.rotation);
        const float* m = env.GetMatrix().GetPtr();
        EXPECT_NEAR(c.m0, m[0], 1e-6f);
        EXPECT_NEAR(c.m1, m[1], 1e-6f);
        EXPECT_NEAR(c.m4, m[4], 1e-6f);
        EXPECT_NEAR(c.m5, m[5], 1e-6f);
        EXPECT_NEAR(c.m12, m[12], 1e-6f);
        EXPECT_NEAR(c.m13, m[13], 1e-6f);
        EXPECT_EQ(1.0f, m[10]);
        EXPECT_EQ(1.0f, m[15]);
        EXPECT_FALSE(env.IsIdentity());
    }
}

TEST_F(TexEnvTest, NearlyNeutralPlacementKeepsTheIdentityFlag)
{
    struct Case
    {
        void (*apply)(TexEnv&);
        bool identity;
    };
    // Differences of 0.0000005 count as neutral, while 0.01 does not. A pivot alone moves nothing,
    // since without scale or rotation its two shifts cancel. The last row differs in kind: setting
    // a single component clears the flag even though the value written is the neutral 1.
    const Case cases[] = {
        {[](TexEnv& e) { e.SetScale(1.0000005f, 1.0f); }, true},
        {[](TexEnv& e) { e.SetScale(1.1f, 1.0f); }, false},
        {[](TexEnv& e) { e.SetOffset(0.0000005f, -0.0000005f); }, true},
        {[](TexEnv& e) { e.SetOffset(0.0f, 0.01f); }, false},
        {[](TexEnv& e) { e.SetPivot(0.5f, 0.5f); }, true},
        {[](TexEnv& e) { e.SetRotation(0.0000005f); }, true},
        {[](TexEnv& e) { e.SetRotation(-1.0f); }, false},
        {[](TexEnv& e) { e.SetPlacementComponent(0, 1.0f); }, false},
    };
    for (size_t i = 0; i < sizeof(cases) / sizeof(cases[0]); ++i)
    {
        TexEnv env;
        cases[i].apply(env);
        EXPECT_EQ(cases[i].identity, env.IsIdentity()) << "case " << i;
    }
}

TEST_F(TexEnvTest, PlacementComponentsWithoutRotationSetOnlyScaleAndOffsetEntries)
{
    TexEnv env;
    env.SetPivot(0.5f, 0.5f);
    // Component 0 is the x scale and component 3 the y offset. If the pivot took part, m[12] would
    // become 0.5 - 2 * 0.5 = -0.5.
    env.SetPlacementComponent(0, 2.0f);
    env.SetPlacementComponent(3, 0.25f);
    const float* m = env.GetMatrix().GetPtr();
    EXPECT_EQ(2.0f, m[0]);
    EXPECT_EQ(1.0f, m[5]);
    EXPECT_EQ(0.0f, m[12]); // the pivot is not applied on this path
    EXPECT_EQ(0.25f, m[13]);
}

TEST_F(TexEnvTest, ParsedDefaultsResolveWhenNoTextureIsAssigned)
{
    GetBuiltinTexEnv(7).SetTexture(MakeTexture(61)); // "bump"
    ShaderKit::g_GlobalProperties->SetTexture(Name("_Grab"), MakeTexture(62));
    struct Case
    {
        const char* defaultName;
        int boundHandle;
    };
    // The three rows cover the places a default name can lead to: a built-in environment, the
    // global property sheet, and neither, which binds handle 0.
    const Case cases[] = {{"bump", 61}, {"_Grab", 62}, {"_Unset", 0}};
    for (const Case& c : cases)
    {
        TexEnv env;
        env.InitFromParsed("", c.defaultName, 2, kTexGenSphereMap);
        // Passing no texture is what makes the environment fall back on its parsed default name.
        env.AssignTexture(0, 2, nullptr, nullptr);
        EXPECT_EQ(c.boundHandle, env.GetBoundHandle()) << c.defaultName;
        EXPECT_EQ(kTexGenSphereMap, env.GetTexGen());
        EXPECT_TRUE(env.IsIdentity());
    }
    TexEnv withMatrix;
    withMatrix.InitFromParsed("_MyMatrix", "white", 4, 0);
    EXPECT_EQ(Name("_MyMatrix").index, withMatrix.GetMatrixProperty());
    // Naming a matrix property is enough to clear the flag, although no sheet has supplied a
    // matrix yet.
    EXPECT_FALSE(withMatrix.IsIdentity());
    EXPECT_EQ(4, withMatrix.GetDeclaredDimension());
}

TEST_F(TexEnvTest, BuiltinEnvironmentsCheckDimensionsAndReportTexelSize)
{
    TexEnv env;
    env.SetDeclaredDimension(2);
    float texelSize[4] = {};
    LogCapture log;
    // A cube texture of 8 x 2 goes into an environment declared 2D. The mismatch is logged but
    // does not stop the binding, so the handle and the texel sizes (1/8, 1/2, 8, 2) are still
    // filled in.
    env.SetTexture(MakeTexture(71, 4, 8, 2), texelSize);
    EXPECT_EQ(1, log.Count("Error assigning cubemap texture to 2D texture property: Dimensions must match"));
    EXPECT_EQ(71, env.GetBoundHandle());
    EXPECT_FLOAT_EQ(0.125f, texelSize[0]);
    EXPECT_FLOAT_EQ(0.5f, texelSize[1]);
    EXPECT_FLOAT_EQ(8.0f, texelSize[2]);
    EXPECT_FLOAT_EQ(2.0f, texelSize[3]);
}

TEST_F(TexEnvTest, PreparationTakesDefaultsMatrixPropertiesAndUVScale)
{
    PropertySheet sheet;
    TexEnvDeviceState state;

    // Declared "any" with nothing bound: the 2D default (none is made in
    // these tests; the built-in texture tests see a real one), dimension 2.
    TexEnv& anyEnv = *sheet.GetOrCreateTextureProperty(Name("_Any")).texEnv;
    anyEnv.PrepareDeviceState(Name("_Any").index, &sheet, state);
    EXPECT_EQ(GetDefaultTextureID(2), state.textureHandle);
    EXPECT_EQ(2, state.GetDimension());
    EXPECT_EQ(2, anyEnv.GetDimension());
    EXPECT_TRUE(state.IsIdentity());

    // The texture's UV scale halves the first row and clears the identity bit.
    ShaderTestTexture* texture = MakeTexture(82);
    texture->SetUVScale(0.5f, 1.0f);
    TexEnv* env = sheet.SetTexture(Name("_MainTex"), texture);
    env->SetScale(2.0f, 1.0f);
    env->SetOffset(0.5f, 0.0f);
    env->SetTexGen(kTexGenEyeLinear);
    texture->GetSettings().m_MipBias = -0.5f;
    // The bias was changed directly in the settings, so the environment has to be told before it
    // is prepared.
    texture->NotifyMipBiasChanged();
    env->PrepareDeviceState(Name("_MainTex").index, &sheet, state);
    EXPECT_EQ(82, state.textureHandle);
    EXPECT_EQ(Name("_MainTex").index, state.propertyID);
    EXPECT_FALSE(state.IsIdentity());
    EXPECT_EQ(kTexGenEyeLinear, state.GetTexGen());
    EXPECT_FLOAT_EQ(-0.5f, state.mipBias);
    // The UV scale multiplies the whole first row: scale 2 * 0.5 = 1 and offset 0.5 * 0.5 = 0.25.
    // The result looks neutral in [0], so the cleared identity bit matters.
    EXPECT_FLOAT_EQ(1.0f, state.matrix.GetPtr()[0]);
    EXPECT_FLOAT_EQ(0.25f, state.matrix.GetPtr()[12]);
    EXPECT_FLOAT_EQ(1.0f, state.matrix.GetPtr()[5]);

    // A stage's matrix property replaces the environment's matrix.
    Matrix4x4f stageMatrix;
    stageMatrix.SetIdentity();
    stageMatrix.GetPtr()[13] = 0.75f;
    sheet.SetMatrix(Name("_StageMatrix"), stageMatrix);
    // Back to a neutral UV scale, so that the values below come from the stage matrix alone.
    texture->SetUVScale(1.0f, 1.0f);
    TexEnv* resolved =
        ShaderKit::ResolveStageTexEnv(Name("_MainTex").index, Name("_StageMatrix").index, &sheet);
    // The resolved environment is the sheet's own object, not a copy, so its scale of 2 and offset
    // of 0.5 are still set when it is prepared again.
    ASSERT_EQ(env, resolved);
    resolved->PrepareDeviceState(Name("_MainTex").index, &sheet, state);
    EXPECT_FALSE(state.IsIdentity());
    EXPECT_FLOAT_EQ(0.75f, state.matrix.GetPtr()[13]);
    // The environment's own scale would give 2 here; 1 shows that the stage matrix replaced it
    // instead of being multiplied with it.
    EXPECT_FLOAT_EQ(1.0f, state.matrix.GetPtr()[0]);
}

TEST_F(TexEnvTest, RawHandlesLeaveTheTexture)
{
    ShaderTestTexture* texture = MakeTexture(91);
    PropertySheet sheet;
    TexEnv* env = sheet.SetTexture(Name("_MainTex"), texture);
    // Setting a raw handle cuts the link to the texture and stores the UV scale given with it.
    env->SetTextureHandle(92, 0.5f, 0.25f);
    EXPECT_FALSE(env->IsLinkedToTexture());
    EXPECT_EQ(92, env->GetBoundHandle());
    EXPECT_FLOAT_EQ(0.25f, env->GetUVScaleY());
    // This change would reach a linked environment; the unlinked one must keep its 0.5.
    texture->SetUVScale(0.125f, 0.125f);
    EXPECT_FLOAT_EQ(0.5f, env->GetUVScaleX());
}
} // namespace
