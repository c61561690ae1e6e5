// The built-in textures on Mesa: what they hold, how they are bound to the
// built-in names, and real pixels of each drawn through a texture
// environment (PrepareDeviceState, ApplyToDevice) on a quad over the view.
// The built-in textures are made once per process, on the device there is
// then, as the player makes them once on its one device: the tests here
// share one device for the suite likewise.

#include "Runtime/GfxDevice/BuiltinShaderParams.h"
#include "Runtime/GfxDevice/TextureCombiners.h"
#include "Runtime/Graphics/BuiltinTextures.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Graphics/TextureFormat.h"
#include "Runtime/Graphics/TextureSettings.h"
#include "Runtime/Shaders/PropertySheet.h"
#include "Runtime/Shaders/ShaderPass.h"
#include "Runtime/Shaders/TexEnv.h"
#include "Tests/Runtime/GfxDevice/GfxTestFixtures.h"
#include "Tests/Runtime/Graphics/Texture2DTestSupport.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace
{
// Colour and alpha taken from the texture alone.
const uint32_t kCombineTexture =
    1u << 24 | kCombinerSourceTexture << 16 | kCombinerReplace << 8 | kCombinerSourceTexture;

FastPropertyName Name(const char* name)
{
    FastPropertyName id;
    id.Init(name);
    return id;
}

class MesaBuiltinTextureTest : public MesaSuiteDeviceTest
{
protected:
    void SetUp() override
    {
        RegisterTextureClassesOnce();
        MesaSuiteDeviceTest::SetUp();
        SetUpFlatView();
        m_Device->Clear(kGfxClearColor, ColorRGBAf(0.0f, 0.0f, 1.0f, 1.0f), 1.0f, 0);
        ShaderKit::InitShaderKit();
        ShaderKit::InstallTextureStageServices();
    }
    void TearDown() override
    {
        SetTextureStageServices(TextureStageServices());
        ShaderKit::CleanupShaderKit();
        MesaSuiteDeviceTest::TearDown();
    }

    // A quad over the whole view with u and v running 0 to 1, coloured by
    // the texture property's environment alone.
    void DrawProperty(int property, const ShaderKit::PropertySheet* sheet)
    {
        ShaderKit::TextureStage stage;
        stage.textureProperty = property;
        stage.colorCombiner = stage.alphaCombiner = kCombineTexture;
        TextureCombiners* combiners = m_Device->CreateTextureCombiners(1, &stage, sheet, false, false);
        ASSERT_NE(nullptr, combiners);
        m_Device->SetTextureStages(combiners, sheet);
        DrawQuadOverView();
        m_Device->SetTextureStages(nullptr, nullptr);
        m_Device->DeleteTextureCombiners(combiners);
    }
};

TEST_F(MesaBuiltinTextureTest, BuiltinTexturesHoldTheirValuesAndAreBoundToTheBuiltinNames)
{
    InitializeBuiltinTextures();

    const Texture2D* ramp = GetBuiltinTexture(kBuiltinTextureGrayscaleRamp);
    ASSERT_NE(nullptr, ramp);
    const uint8_t* rampPixels = ramp->GetRawImageData();
    EXPECT_EQ(0, std::memcmp(rampPixels, rampPixels + 256 * 4, 256 * 4)); // both rows equal
    for (int channel = 0; channel < 4; ++channel)
        EXPECT_EQ(255, rampPixels[255 * 4 + channel]);
    EXPECT_EQ(kTexWrapClamp, ramp->GetSettings().m_WrapMode);

    const Texture2D* falloff = GetHaloFalloffTexture();
    ASSERT_NE(nullptr, falloff);
    EXPECT_EQ(kTexFormatAlpha8, falloff->GetTextureFormat());
    EXPECT_EQ(255, falloff->GetRawImageData()[32 * 64 + 32]);
    EXPECT_EQ(0, falloff->GetRawImageData()[0]);

    const Texture2D* attenuation = GetAttenuationTexture();
    ASSERT_NE(nullptr, attenuation);
    EXPECT_EQ(kTexFormatAlpha8, attenuation->GetTextureFormat());
    struct Column
    {
        int x;
        int alpha;
    };
    for (const Column& c : {Column{0, 255}, Column{656, 15}, Column{900, 4}, Column{1023, 0}})
        EXPECT_EQ(c.alpha, attenuation->GetRawImageData()[c.x]) << "column " << c.x;

    EXPECT_TRUE(GetBuiltinTexture(kBuiltinTextureRed)->HasMipMap());
    EXPECT_EQ(13, GetWhiteTexture()->GetHideFlags());
    EXPECT_EQ(GetBuiltinTexture(kBuiltinTextureBlack)->GetTextureID(), GetBlackTextureID());
    EXPECT_NE(0, GetDefaultTextureID(kTexDim2D));
    EXPECT_EQ(GetDefaultTextureID(kTexDim2D), GetDefaultTextureID(kTexDimAny));
    EXPECT_EQ(0, GetDefaultTextureID(kTexDimCube)); // no cube maps on this device
    EXPECT_EQ(0, GetDefaultTextureID(kTexDim3D));

    // Every built-in name shows its texture; its texel size is in the block.
    struct Binding
    {
        const char* name;
        BuiltinTextureKind kind;
        float texelSize[4];
    };
    const Binding bindings[] = {
        {"white", kBuiltinTextureWhite, {0.25f, 0.25f, 4, 4}},
        {"black", kBuiltinTextureBlack, {0.25f, 0.25f, 4, 4}},
        {"grey", kBuiltinTextureGray, {0.25f, 0.25f, 4, 4}},
        {"greyscaleRamp", kBuiltinTextureGrayscaleRamp, {1.0f / 256, 0.5f, 256, 2}},
        {"bump", kBuiltinTextureBump, {0.25f, 0.25f, 4, 4}},
        {"kestrom_LightmapInd", kBuiltinTextureBlack, {0.25f, 0.25f, 4, 4}},
    };
    for (const Binding& b : bindings)
    {
        const FastPropertyName id = Name(b.name);
        ASSERT_TRUE(id.IsBuiltinTexture()) << b.name;
        EXPECT_EQ(GetBuiltinTexture(b.kind)->GetTextureID(),
                  GetBuiltinTexEnv(id.BuiltinRow()).GetBoundHandle())
            << b.name;
        const float* texelSize =
            GetShaderKitBuiltinParams()
                .vectors[Name((std::string(b.name) + "_TexelSize").c_str()).BuiltinRow()];
        for (int i = 0; i < 4; ++i)
            EXPECT_FLOAT_EQ(b.texelSize[i], texelSize[i]) << b.name << " " << i;
    }

    // A property with no texture anywhere but the default "white" gets the
    // built-in environment.
    ShaderKit::PropertySheet sheet;
    sheet.GetOrCreateTextureProperty(Name("_MainTex")).texEnv->InitFromParsed("", "white", 2, 0);
    EXPECT_EQ(&GetBuiltinTexEnv(0), ShaderKit::PropertySheet::GetTexEnv(&sheet, Name("_MainTex").index, 2));
}

TEST_F(MesaBuiltinTextureTest, BuiltinTexturesDrawTheirColours)
{
    InitializeBuiltinTextures();
    struct Case
    {
        const char* name;
        Pixel left, right;
    };
    const Case cases[] = {
        {"white", {255, 255, 255, 255}, {255, 255, 255, 255}},
        {"black", {0, 0, 0, 0}, {0, 0, 0, 0}},
        {"red", {255, 0, 0, 0}, {255, 0, 0, 0}},
        {"gray", {127, 127, 127, 127}, {127, 127, 127, 127}},
        {"grayscaleRamp", {2, 2, 2, 2}, {253, 253, 253, 253}},
    };
    for (const Case& c : cases)
    {
        m_Device->Clear(kGfxClearColor, ColorRGBAf(0.0f, 0.0f, 1.0f, 1.0f), 1.0f, 0);
        DrawProperty(Name(c.name).index, nullptr);
        EXPECT_TRUE(PixelNear(ReadPixel(0, 10), c.left)) << c.name;
        EXPECT_TRUE(PixelNear(ReadPixel(kSize - 1, 50), c.right)) << c.name;
    }
    // A property without a texture draws the neutral grey default.
    m_Device->Clear(kGfxClearColor, ColorRGBAf(0.0f, 0.0f, 1.0f, 1.0f), 1.0f, 0);
    DrawProperty(Name("_Unassigned").index, nullptr);
    EXPECT_TRUE(PixelNear(ReadPixel(32, 32), {128, 128, 128, 128}));
}

TEST_F(MesaBuiltinTextureTest, UVScaleSamplesOnlyTheCoveredPart)
{
    // Left half red, right half green, sampled nearest.
    Texture2D* texture = CreateBuiltinTexture(
        2, 1, kTexFormatRGBA32,
        [](uint8_t* pixel, int x, int, int, int)
        {
            const uint8_t colours[2][4] = {{255, 0, 0, 255}, {0, 255, 0, 255}};
            std::memcpy(pixel, colours[x], 4);
        },
        false);
    ASSERT_NE(nullptr, texture);
    texture->SetFilterMode(kTexFilterNearest);

    ShaderKit::PropertySheet sheet;
    ShaderKit::TexEnv* env = sheet.SetTexture(Name("_MainTex"), texture);
    DrawProperty(Name("_MainTex").index, &sheet);
    EXPECT_TRUE(PixelNear(ReadPixel(4, 32), {255, 0, 0, 255}));
    EXPECT_TRUE(PixelNear(ReadPixel(kSize - 4, 32), {0, 255, 0, 255}));

    // What the texture tells its users when its image covers only the left
    // half of the device texture.
    env->SetUVScale(0.5f, 1.0f);
    DrawProperty(Name("_MainTex").index, &sheet);
    EXPECT_TRUE(PixelNear(ReadPixel(4, 32), {255, 0, 0, 255}));
    EXPECT_TRUE(PixelNear(ReadPixel(kSize - 4, 32), {255, 0, 0, 255}));
    DestroySingleObject(texture);
}
} // namespace
