#pragma once
// Textures drawn on Mesa: a flat view cleared to black, a quad over the whole
// view coloured by one texture alone, and the screen pixel of a texel.

#include "Tests/Runtime/GfxDevice/FakeTextureStages.h"
#include "Tests/Runtime/GfxDevice/GfxTestFixtures.h"

#include <cstdint>

class MesaTextureTest : public MesaDeviceTest
{
protected:
    void SetUp() override;

    // Uploads one level and samples it with nearest filtering, clamped.
    int Upload(const uint8_t* data, int width, int height, int format);
    // The texture over the whole view, colour and alpha taken from it alone.
    void DrawTexture(int texture);
    // The screen pixel at the centre of texel (x, y) of a width x height texture.
    Pixel Texel(int x, int y, int width, int height) const
    {
        return ReadPixel((2 * x + 1) * kSize / (2 * width), (2 * y + 1) * kSize / (2 * height));
    }

    FakeTextureStageServices m_Services;
};
