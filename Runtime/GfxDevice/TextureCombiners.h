#pragma once
// The texture stages of a shader pass as the device sees them. The stage
// records, property sheets and texture environments belong to the shader
// system, which sits above the device; it lends the device the few
// operations below once at start-up, so the device never needs its types.

#include <cstdint>

namespace ShaderKit
{
struct TextureStage;
class PropertySheet;
} // namespace ShaderKit
class GfxDevice;

// Combiner word of a stage (one for colour, one for alpha):
//   bits 0-7   argument 1: bits 0-1 source, bits 2-7 operand
//   bits 8-15  combine: bit 7 clear -> function 0-7; bit 7 set -> interpolate,
//              bits 0-1 source and bits 2-4 operand of the third argument
//              (bits 5-6 must be 0)
//   bits 16-23 argument 0: bits 0-1 source, bits 2-7 operand
//   bits 24-31 scale: 1, 2 or 4
enum CombinerSource
{
    kCombinerSourcePrevious = 0,
    kCombinerSourceTexture = 1,
    kCombinerSourceConstant = 2,
    kCombinerSourcePrimaryColor = 3,
};

enum CombinerFunction
{
    kCombinerReplace = 0,
    kCombinerModulate = 1,
    kCombinerAdd = 2,
    kCombinerAddSigned = 3,
    kCombinerSubtract = 4,
    kCombinerInterpolateFunction = 5,
    kCombinerDot3 = 6,
    kCombinerDot3RGBA = 7,
};

enum
{
    kCombinerInterpolateBit = 0x80, // in the combine byte
    kCombinerInterpolateReserved = 0x60,
};

// The fields of a stage that the device reads.
struct TextureStageWords
{
    uint32_t colorCombiner = 0;
    uint32_t alphaCombiner = 0;
    bool hasConstantColor = false;
};

struct TextureStageServices
{
    // Combiner words and constant-colour flag of stages[index].
    TextureStageWords (*getStageWords)(const ShaderKit::TextureStage* stages, int index) = nullptr;
    // Whether the stage's texture environment accepts the stage (its texture
    // kind); asked once when a pass is prepared.
    bool (*isStageSupported)(const ShaderKit::TextureStage* stages, int index,
                             const ShaderKit::PropertySheet* sheet) = nullptr;
    // Resolves the stage's texture environment and has it bind its texture,
    // texture transform and mip bias on the unit (through BindTexture,
    // SetTextureTransform and SetTextureBias).
    void (*applyStageTexture)(GfxDevice& device, int unit, const ShaderKit::TextureStage* stages, int index,
                              const ShaderKit::PropertySheet* sheet) = nullptr;
    // The stage's constant colour resolved from the sheet.
    void (*getConstantColor)(const ShaderKit::TextureStage* stages, int index,
                             const ShaderKit::PropertySheet* sheet, float outColor[4]) = nullptr;
    // True while the render loop draws the objects of a run; only then is an
    // unchanged stage set skipped.
    bool (*isInsideRenderLoop)() = nullptr;
};

// Installed by the shader system at start-up (tests install their own).
void SetTextureStageServices(const TextureStageServices& services);
const TextureStageServices& GetTextureStageServices();

// A validated stage list; the stages stay owned by the pass.
struct TextureCombiners
{
    int count;
    const ShaderKit::TextureStage* stages;
};
