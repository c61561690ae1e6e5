#pragma once
// A stand-in for the shader system's texture-stage records and the services
// it lends the device: each stage names its texture and combiner words.

#include "Runtime/GfxDevice/GfxDevice.h"

#include <cstdint>

namespace ShaderKit
{
struct TextureStage
{
    uint32_t colorCombiner;
    uint32_t alphaCombiner;
    int texture;
    bool hasConstantColor;
    float constantColor[4];
    bool supported;
};
} // namespace ShaderKit

// scale << 24 | argument0 << 16 | combine << 8 | argument1; an argument is
// source | operand << 2.
inline uint32_t CombinerWord(uint32_t scale, uint32_t argument0, uint32_t combine, uint32_t argument1)
{
    return scale << 24 | argument0 << 16 | combine << 8 | argument1;
}

const uint32_t kModulateTexturePrevious =
    CombinerWord(1, kCombinerSourceTexture, kCombinerModulate, kCombinerSourcePrevious);

inline ShaderKit::TextureStage MakeStage(uint32_t color, uint32_t alpha, int texture)
{
    return ShaderKit::TextureStage{color, alpha, texture, false, {0, 0, 0, 0}, true};
}

// Installs the fake services while it lives; insideRenderLoop is what the
// render loop's flag reads.
class FakeTextureStageServices
{
public:
    FakeTextureStageServices();
    ~FakeTextureStageServices();
    static bool insideRenderLoop;
};
