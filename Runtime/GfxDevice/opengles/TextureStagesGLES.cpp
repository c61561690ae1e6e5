// A pass's texture stages on the GL ES 1.x texture units: textures bound,
// the GL_COMBINE environment of each unit, and units the pass does not use
// turned off, filtered through per-unit caches and the last stage set.

#include "Runtime/GfxDevice/GfxDevice.h"

#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/opengles/GLESFunctions.h"
#include "Runtime/GfxDevice/opengles/GfxDeviceState.h"
#include "Runtime/Utilities/LogAssert.h"

namespace
{
// Callbacks installed by the shader system. An entry may be null, so each is tested before it is
// called.
TextureStageServices s_StageServices;

// These tables are indexed by bit fields of the combiner words, so the order of their entries is
// part of that word format.
const GLenum kCombinerSourcesGL[4] = {GL_PREVIOUS, GL_TEXTURE, GL_CONSTANT, GL_PRIMARY_COLOR};
const GLenum kCombinerOperandsGL[4] = {GL_SRC_COLOR, GL_SRC_ALPHA, GL_ONE_MINUS_SRC_COLOR,
                                       GL_ONE_MINUS_SRC_ALPHA};
const GLenum kCombinerFunctionsGL[8] = {GL_REPLACE,  GL_MODULATE,    GL_ADD,      GL_ADD_SIGNED,
                                        GL_SUBTRACT, GL_INTERPOLATE, GL_DOT3_RGB, GL_DOT3_RGBA};

// The GL names of the colour or alpha half of the combine environment.
struct CombinerTargetsGL
{
    GLenum combine;
    GLenum sources[3];
    GLenum operands[3];
    GLenum scale;
};
const CombinerTargetsGL kColorTargets = {GL_COMBINE_RGB,
                                         {GL_SRC0_RGB, GL_SRC1_RGB, GL_SRC2_RGB},
                                         {GL_OPERAND0_RGB, GL_OPERAND1_RGB, GL_OPERAND2_RGB},
                                         GL_RGB_SCALE};
const CombinerTargetsGL kAlphaTargets = {GL_COMBINE_ALPHA,
                                         {GL_SRC0_ALPHA, GL_SRC1_ALPHA, GL_SRC2_ALPHA},
                                         {GL_OPERAND0_ALPHA, GL_OPERAND1_ALPHA, GL_OPERAND2_ALPHA},
                                         GL_ALPHA_SCALE};

uint32_t CombineByte(uint32_t word)
{
    return (word >> 8) & 0xFF;
}

bool IsInterpolation(uint32_t combine)
{
    return (combine & kCombinerInterpolateBit) != 0;
}

// Alpha arguments, and the interpolation factor, always read alpha.
GLenum OperandToGL(uint32_t operand, bool alpha)
{
    // Setting bit 0 turns a colour operand into its alpha counterpart and keeps the inversion: 0
    // becomes 1, 2 becomes 3.
    return kCombinerOperandsGL[(alpha ? (operand | 1) : operand) & 3];
}

// An argument byte holds the source in bits 0-1 and the operand from bit 2 up: 0x05 reads
// GL_TEXTURE through GL_SRC_ALPHA.
void SendArgument(const CombinerTargetsGL& targets, int argument, uint32_t argumentByte, bool alpha)
{
    g_GL->TexEnvi(GL_TEXTURE_ENV, targets.sources[argument], kCombinerSourcesGL[argumentByte & 3]);
    g_GL->TexEnvi(GL_TEXTURE_ENV, targets.operands[argument], OperandToGL(argumentByte >> 2, alpha));
}

// From the top byte down, a word holds the scale, argument 0, the combine byte and argument 1.
// With the interpolate bit clear, 0x02010103 multiplies the texture (0x01) by the primary colour
// (0x03) and scales the result by 2.
void SendCombiner(const CombinerTargetsGL& targets, uint32_t word, bool alpha)
{
    const uint32_t combine = CombineByte(word);
    const bool interpolate = IsInterpolation(combine);
    g_GL->TexEnvi(GL_TEXTURE_ENV, targets.combine,
                  interpolate ? GL_INTERPOLATE : kCombinerFunctionsGL[combine & 7]);
    SendArgument(targets, 0, (word >> 16) & 0xFF, alpha);
    SendArgument(targets, 1, word & 0xFF, alpha);
    // The word has no byte for a third argument, so the combine byte itself carries the
    // interpolation factor: source in bits 0-1, operand above them.
    if (interpolate)
    {
        g_GL->TexEnvi(GL_TEXTURE_ENV, targets.sources[2], kCombinerSourcesGL[combine & 3]);
        g_GL->TexEnvi(GL_TEXTURE_ENV, targets.operands[2], OperandToGL((combine >> 2) & 7, true));
    }
    g_GL->TexEnvf(GL_TEXTURE_ENV, targets.scale, static_cast<float>(word >> 24));
}

// Without the callback the answer is no, and SetTextureStages then goes through the units on each
// call.
bool IsInsideRenderLoop()
{
    return s_StageServices.isInsideRenderLoop != nullptr && s_StageServices.isInsideRenderLoop();
}
} // namespace

void SetTextureStageServices(const TextureStageServices& services)
{
    s_StageServices = services;
}

const TextureStageServices& GetTextureStageServices()
{
    return s_StageServices;
}

// Null means the stages cannot be used on this device or cannot be read. Zero stages are valid and
// need no stage pointer. The result refers to the caller's stages, which SetTextureStages reads
// later, so they must outlive it.
TextureCombiners* GfxDevice::CreateTextureCombiners(int count, const ShaderKit::TextureStage* stages,
                                                    const ShaderKit::PropertySheet* sheet,
                                                    bool hasVertexColorOrLighting, bool usesAddSpecular)
{
    if (count < 0 || count > g_GraphicsCaps.maxTexUnits)
        return nullptr;
    if (count > 0 && (stages == nullptr || s_StageServices.getStageWords == nullptr))
    {
        ErrorString("Texture stages cannot be read: the shader system has not installed its stage services");
        return nullptr;
    }
    for (int index = 0; index < count; ++index)
    {
        const uint32_t combine = CombineByte(s_StageServices.getStageWords(stages, index).colorCombiner);
        if (IsInterpolation(combine) && (combine & kCombinerInterpolateReserved) != 0)
            return nullptr;
        if (s_StageServices.isStageSupported != nullptr &&
            !s_StageServices.isStageSupported(stages, index, sheet))
            return nullptr;
    }
    return new TextureCombiners{count, stages};
}

void GfxDevice::DeleteTextureCombiners(TextureCombiners*& combiners)
{
    delete combiners;
    combiners = nullptr;
}

// For each unit in use, the texture is applied first, then the constant colour and the combiner.
// The first unit beyond the count turns off the rest and ends the loop. Unit 0 is active on
// return.
void GfxDevice::SetTextureStages(const TextureCombiners* combiners, const ShaderKit::PropertySheet* sheet)
{
    GfxDeviceState& state = *m_State;
    // Within a run of the render loop, consecutive objects with the same
    // pass and sheet keep the units as they are.
    if (IsInsideRenderLoop() && combiners == state.texEnvStages && sheet == state.texEnvProperties)
    {
        ActivateTextureUnit(0);
        return;
    }
    state.texEnvStages = combiners;
    state.texEnvProperties = sheet;

    // Without the shader system's services no stage can be read.
    const bool readable = combiners != nullptr && s_StageServices.getStageWords != nullptr;
    // A count of 0 makes the first pass of the loop turn off every enabled unit.
    const int count = readable ? combiners->count : 0;
    for (int unit = 0; unit < g_GraphicsCaps.maxTexUnits; ++unit)
    {
        if (unit >= count)
        {
            DisableUnusedTextureUnits(unit);
            break;
        }
        if (s_StageServices.applyStageTexture != nullptr)
            s_StageServices.applyStageTexture(*this, unit, combiners->stages, unit, sheet);
        // Applying the texture can change the active unit, and the environment calls below act on
        // the active one.
        ActivateTextureUnit(unit);
        const TextureStageWords words = s_StageServices.getStageWords(combiners->stages, unit);
        if (words.hasConstantColor && s_StageServices.getConstantColor != nullptr)
        {
            float color[4] = {0.0f, 0.0f, 0.0f, 0.0f};
            s_StageServices.getConstantColor(combiners->stages, unit, sheet, color);
            g_GL->TexEnvfv(GL_TEXTURE_ENV, GL_TEXTURE_ENV_COLOR, color);
        }
        ApplyCombiner(unit, words.colorCombiner, words.alphaCombiner);
    }
    ActivateTextureUnit(0);
}

// Goes by the cached enabled flag, so a unit already off costs no GL call. texID is left alone:
// BindTexture skips a bind only if the flag is set as well, so the unit is enabled again on its
// next use.
void GfxDevice::DisableUnusedTextureUnits(int firstUnit)
{
    GfxDeviceState& state = *m_State;
    for (int unit = firstUnit; unit < g_GraphicsCaps.maxTexUnits; ++unit)
    {
        TextureUnitStateGLES& unitState = state.textures[unit];
        if (!unitState.enabled)
            continue;
        ActivateTextureUnit(unit);
        g_GL->Disable(GL_TEXTURE_2D);
        unitState.enabled = false;
        state.texGenPositionUnits &= ~(1u << unit);
        state.texGenNormalUnits &= ~(1u << unit);
    }
}

// Expects the unit to be active already, as SetTextureStages arranges, because texture environment
// calls name no unit. The cached words spare GL calls when consecutive passes share a combiner.
void GfxDevice::ApplyCombiner(int unit, uint32_t colorCombiner, uint32_t alphaCombiner)
{
    TextureUnitStateGLES& unitState = m_State->textures[unit];
    if (colorCombiner != unitState.combColor)
    {
        g_GL->TexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_COMBINE);
        SendCombiner(kColorTargets, colorCombiner, false);
        unitState.combColor = colorCombiner;
    }
    // A dot product writes its result into alpha too; the alpha half is
    // then only remembered.
    const uint32_t combine = CombineByte(colorCombiner);
    const bool dotProduct = !IsInterpolation(combine) && (combine & 7) >= kCombinerDot3;
    if (dotProduct)
    {
        unitState.combAlpha = alphaCombiner;
        return;
    }
    if (alphaCombiner != unitState.combAlpha)
    {
        SendCombiner(kAlphaTargets, alphaCombiner, true);
        unitState.combAlpha = alphaCombiner;
    }
}

// Changes of unit must go through here: a direct glActiveTexture call would leave the cached
// number wrong and send later calls to the wrong unit.
void GfxDevice::ActivateTextureUnit(int unit)
{
    if (m_State->activeTextureUnit == unit)
        return;
    g_GL->ActiveTexture(GL_TEXTURE0 + unit);
    m_State->activeTextureUnit = unit;
}

// Makes the unit active even when the bind itself is redundant; the parameter and upload calls
// that follow it elsewhere depend on that. A unit out of range is ignored.
void GfxDevice::BindTexture(int unit, int textureName, int dimension)
{
    if (unit < 0 || unit >= g_GraphicsCaps.maxTexUnits)
        return;
    ActivateTextureUnit(unit);
    TextureUnitStateGLES& unitState = m_State->textures[unit];
    if (unitState.enabled && unitState.texID == textureName)
    {
        ++m_Stats.redundantChanges.textureBinds;
        return;
    }
    if (!unitState.enabled)
        g_GL->Enable(GL_TEXTURE_2D);
    g_GL->BindTexture(GL_TEXTURE_2D, GLuint(textureName));
    ++m_Stats.changes.textureBinds;
    unitState.enabled = true;
    unitState.texID = textureName;
    UpdateTexGenUnitBits(unit);
}

// The bias is remembered even where the device cannot apply one, so repeated values return early
// there too.
void GfxDevice::SetTextureBias(int unit, float bias)
{
    if (unit < 0 || unit >= g_GraphicsCaps.maxTexUnits)
        return;
    TextureUnitStateGLES& unitState = m_State->textures[unit];
    if (bias == unitState.bias)
        return;
    if (g_GraphicsCaps.hasMipLevelBias)
    {
        ActivateTextureUnit(unit);
        g_GL->TexEnvf(GL_TEXTURE_FILTER_CONTROL_EXT, GL_TEXTURE_LOD_BIAS_EXT, bias);
    }
    unitState.bias = bias;
}

// Forgets the last pass, so the next SetTextureStages with a pass goes through its units even
// inside the render loop. The per-unit caches stay as they are.
void GfxDevice::InvalidateTexEnvCache()
{
    m_State->texEnvStages = nullptr;
    m_State->texEnvProperties = nullptr;
}
