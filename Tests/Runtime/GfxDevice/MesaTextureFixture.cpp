/*
 * Uploads textures through the device and draws them over the whole flat view, so that a test can
 * compare screen pixels with texels. SetUp needs the base fixture's device first, then clears to
 * transparent black. Each draw makes its own combiners and deletes them afterwards.
 */
#include "Tests/Runtime/GfxDevice/MesaTextureFixture.h"

#include "Runtime/Graphics/TextureFormat.h"
#include "Runtime/Graphics/TextureSettings.h"

void MesaTextureTest::SetUp()
{
    MesaDeviceTest::SetUp();
    SetUpFlatView();
    m_Device->Clear(kGfxClearColor, ColorRGBAf(0.0f, 0.0f, 0.0f, 0.0f), 1.0f, 0);
}

int MesaTextureTest::Upload(const uint8_t* data, int width, int height, int format)
{
    const int texture = m_Device->CreateTextureID();
    m_Device->UploadTexture2D(texture, kTexDim2D, data, width, height, format, 1, false, 0);
    m_Device->SetTextureParams(texture, kTexDim2D, kTexFilterNearest, kTexWrapClamp, 1, false);
    return texture;
}

void MesaTextureTest::DrawTexture(int texture)
{
    // Replace ignores the vertex colour, so none has to be set.
    const uint32_t replace = CombinerWord(1, kCombinerSourceTexture, kCombinerReplace, kCombinerSourceTexture);
    const ShaderKit::TextureStage stage = MakeStage(replace, replace, texture);
    TextureCombiners* combiners = m_Device->CreateTextureCombiners(1, &stage, nullptr, false, false);
    ASSERT_NE(combiners, nullptr);
    m_Device->SetTextureStages(combiners, nullptr);
    DrawQuadOverView();
    // The device must let go of the combiners before they are deleted.
    m_Device->SetTextureStages(nullptr, nullptr);
    m_Device->DeleteTextureCombiners(combiners);
}
