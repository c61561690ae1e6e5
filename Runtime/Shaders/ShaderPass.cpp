/*
 * Decides whether a pass can run on the device and sends its state there. IsSupported checks the
 * capabilities and creates the texture combiners; until it has succeeded, ApplyPass returns null
 * for a normal pass. BuildChannels settles which vertex channels feed the pass, and ApplyPass
 * returns those bindings after setting state and texture stages. Values naming a material property
 * are resolved against the property sheet at each apply. The fog mode and the two hooks are shared
 * by all passes, and a table of functions gives the device code access to the texture stages.
 */
#include "Runtime/Shaders/ShaderPass.h"

#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/TextureCombiners.h"
#include "Runtime/Math/Color.h"
#include "Runtime/Shaders/PropertySheet.h"
#include "Runtime/Shaders/ShaderTags.h"
#include "Runtime/Shaders/TexEnv.h"
#include "Runtime/Utilities/LogAssert.h"
#include "Runtime/Utilities/Word.h"

#include <algorithm>

namespace ShaderKit
{
namespace
{
// Ordered like the kLightMode constants: ComputeRequirements uses the position of a match as the
// mode, so a new name must sit at the index of its constant.
const char* const kLightModeNames[kLightModeCount] = {
    "ALWAYS",      "VERTEX",      "VERTEXLM",     "VERTEXLMRGBM", "FORWARDBASE",
    "FORWARDADD",  "PREPASSBASE", "PREPASSFINAL", "SHADOWCASTER", "SHADOWCOLLECTOR",
};

// Used by passes whose own fog mode is -1.
int s_GlobalFogMode = kFogDisabled;
// While null, the answer is "not inside the render loop".
bool (*s_IsInsideRenderLoop)() = nullptr;
// While null, grab passes do nothing.
void (*s_GrabPassHook)(int grabTextureProperty) = nullptr;

ColorRGBAf ResolveColor(const VectorVal& value, const PropertySheet* sheet)
{
    float c[4];
    ResolveVector(value, sheet, c);
    return ColorRGBAf(c[0], c[1], c[2], c[3]);
}

// The tag's value text, or null when the pass has no such tag.
const char* FindTagValue(const std::map<int, int>& tags, const char* tagName)
{
    // Key and value are both tag ids, so the value needs GetTagName to become text again.
    const auto found = tags.find(GetTagID(tagName));
    return found == tags.end() ? nullptr : GetTagName(found->second);
}

bool IsSourceColorFactor(int factor)
{
    return factor == kBlendSrcColor || factor == kBlendOneMinusSrcColor;
}

bool IsDestinationColorFactor(int factor)
{
    return factor == kBlendDstColor || factor == kBlendOneMinusDstColor;
}

// A blend factor pair that leaves the target as it is when the source
// alpha is 0: the source weighed by its alpha, the target by one or one
// minus that alpha.
bool KeepsTargetAtZeroAlpha(int source, int destination)
{
    // At source alpha 0 the blend is source * 0 + target * 1 with either destination factor, since
    // 1 - 0 is also 1.
    return source == kBlendSrcAlpha && (destination == kBlendOneMinusSrcAlpha || destination == kBlendOne);
}

// Which sources of a stage are known to have alpha 0 whatever the texture holds.
struct ZeroAlphaSources
{
    // Changes from stage to stage, while primary holds for the whole pass.
    bool previous;
    bool constant;
    bool primary;
};

// An alpha argument of a combiner word (source in bits 0-1, "one minus" in
// operand bit 1) that is 0.
bool IsZeroAlphaArgument(uint32_t argument, const ZeroAlphaSources& zero)
{
    // The operand starts at bit 2. For 0x0A the source is 2 and the operand 2, so the argument is
    // one minus alpha: a zero alpha would give 1, not 0.
    if (((argument >> 2) & 2) != 0)
        return false;
    // The remaining source is the texture, whose alpha is unknown here.
    switch (argument & 3)
    {
    case kCombinerSourcePrevious: return zero.previous;
    case kCombinerSourceConstant: return zero.constant;
    case kCombinerSourcePrimaryColor: return zero.primary;
    default: return false;
    }
}

// Whether the stage's alpha combiner gives 0: a replacement by a zero
// argument or a product with one (any scale of 0 is 0).
bool IsZeroAlphaStage(uint32_t alphaCombiner, const ZeroAlphaSources& zero)
{
    // The second argument is in bits 0-7, the operation in bits 8-15, the first argument in bits
    // 16-23: 0x123456 splits into 0x56, 0x34 and 0x12.
    const uint32_t combine = (alphaCombiner >> 8) & 0xFF;
    if ((combine & kCombinerInterpolateBit) != 0)
        return false;
    const bool first = IsZeroAlphaArgument((alphaCombiner >> 16) & 0xFF, zero);
    const bool second = IsZeroAlphaArgument(alphaCombiner & 0xFF, zero);
    // Operations not listed give false even if both arguments are zero. That errs on the cheap
    // side: a missed case costs a needless draw, a wrong true would lose a visible one.
    switch (combine & 7)
    {
    case kCombinerReplace: return first;
    case kCombinerModulate: return first || second;
    default: return false;
    }
}

} // namespace

float ResolveFloat(const FloatVal& value, const PropertySheet* sheet)
{
    // A propertyId of -1 marks a literal value.
    return value.propertyId == -1 ? value.value : PropertySheet::GetFloat(sheet, value.propertyId);
}

void ResolveVector(const VectorVal& value, const PropertySheet* sheet, float out[4])
{
    // A vector property supplies all four components at once. Otherwise each is resolved by
    // itself, so literals and float properties can be mixed in one vector.
    if (value.vectorPropertyId != -1)
    {
        const ShaderVector vector = PropertySheet::GetVector(sheet, value.vectorPropertyId);
        std::copy(vector.v, vector.v + 4, out);
        return;
    }
    for (int i = 0; i < 4; ++i)
        out[i] = ResolveFloat(value.components[i], sheet);
}

void ProgramSet::Release()
{
    if (--m_RefCount == 0)
        delete this;
}

ShaderState::~ShaderState()
{
    // Each filled slot holds one reference.
    for (ProgramSet* set : programs)
        if (set != nullptr)
            set->Release();
}

// Takes over a reference from the caller instead of adding one, so a caller that goes on using the
// set must Retain it first. The slot's former set is released.
void ShaderState::SetProgramSet(int slot, ProgramSet* set)
{
    if (programs[slot] != nullptr)
        programs[slot]->Release();
    programs[slot] = set;
}

void ShaderState::Apply(GfxDevice& device, const PropertySheet* sheet) const
{
    // -1 means the pass leaves fog to the global mode, read at each apply, so a change shows at
    // the next draw.
    const int mode = fogMode == -1 ? GetGlobalFogMode() : fogMode;
    if (mode == kFogDisabled)
        device.DisableFog();
    else
    {
        GfxFogParams fog;
        fog.mode = mode;
        ResolveVector(fogColor, sheet, fog.color);
        fog.start = ResolveFloat(fogStart, sheet);
        fog.end = ResolveFloat(fogEnd, sheet);
        fog.density = ResolveFloat(fogDensity, sheet);
        device.SetFog(fog);
    }

    device.SetLighting(lighting, separateSpecular, colorMaterial);
    // Only lighting or a vertex program reads the material, so other passes skip resolving five
    // values and leave the device's last material in place.
    if (lighting || HasProgram(kProgramSlotVertex))
        device.SetMaterial(ResolveColor(ambient, sheet), ResolveColor(diffuse, sheet), ResolveColor(specular, sheet),
                           ResolveColor(emission, sheet), ResolveFloat(shininess, sheet));
    device.SetColor(ResolveColor(color, sheet));
    device.SetBlendState(blendState, ResolveFloat(alphaRef, sheet));
    device.SetDepthState(depthState);
    device.SetRasterState(rasterState);
}

Pass::Pass(int kind) : m_Kind(kind)
{
}

Pass::~Pass()
{
    if (m_Combiners != nullptr && g_GfxDevice != nullptr)
        g_GfxDevice->DeleteTextureCombiners(m_Combiners);
    delete m_Combiners; // no device left to ask: the record is plain memory
}

void Pass::Release()
{
    if (--m_RefCount == 0)
        delete this;
}

int Pass::ComputeRequirements()
{
    // Without a LIGHTMODE tag, a lit pass counts as VERTEX and an unlit one as ALWAYS. An unknown
    // tag value gives ALWAYS even for a lit pass.
    int lightMode = m_State.lighting ? kLightModeVertex : kLightModeAlways;
    if (const char* value = FindTagValue(m_Tags, "LIGHTMODE"))
    {
        const char* const* end = kLightModeNames + kLightModeCount;
        const char* const* match =
            std::find_if(kLightModeNames, end, [value](const char* name) { return StrICmp(value, name) == 0; });
        if (match == end)
        {
            ErrorString(std::string("Invalid lightMode: ") + value);
            lightMode = kLightModeAlways;
        }
        else
            lightMode = static_cast<int>(match - kLightModeNames);
    }

    int options = 0;
    // Searched as upper-cased text, so the option counts in any letter case and anywhere in the
    // value.
    if (const char* value = FindTagValue(m_Tags, "REQUIREOPTIONS"))
        if (ToUpper(std::string(value)).find("SOFTVEGETATION") != std::string::npos)
            options |= kPassOptionSoftVegetation;

    // The shift binds tighter than the "or": options fill the low bits, the light mode sits above
    // them. Only the light mode is returned.
    m_Requirements = lightMode << kPassLightModeShift | options;
    return lightMode;
}

bool Pass::IsStateSupported() const
{
    if (m_State.hasUnsupportedProgram)
        return false;
    // ConvertParsedState makes no blend state without a device, so there are no factors to check.
    if (m_State.blendState == nullptr)
        return true;
    const BlendStateDesc& blend = m_State.blendState->sourceState;
    // Concerns a side weighed by its own colour. Source factor DstColor with destination SrcColor
    // passes, as each side uses the other's colour; source factor SrcColor does not.
    if (!g_GraphicsCaps.hasSrcDstColorBlend &&
        (IsSourceColorFactor(blend.srcBlend) || IsDestinationColorFactor(blend.dstBlend)))
        return false;
    // Without separate alpha factors the device can run the pass only if the alpha pair equals the
    // colour pair.
    if (!g_GraphicsCaps.hasSeparateAlphaBlend &&
        (blend.srcBlendAlpha != blend.srcBlend || blend.dstBlendAlpha != blend.dstBlend))
        return false;
    return true;
}

bool Pass::NeedsVaryingColor() const
{
    if (m_State.lighting || m_State.HasProgram(kProgramSlotVertex) ||
        m_Channels.GetSourceForTarget(kShaderTargetColor) >= 0)
        return true;
    // Tested apart from the channels because the vertex colour of a colour material may not be
    // bound yet: DeriveFixedFunctionChannels does that.
    return m_State.colorMaterial != kColorMatDisabled;
}

// More than a query: the first success creates the combiners that ApplyPass and DrawsNothing
// depend on. A grab pass needs none and is judged by capabilities alone.
bool Pass::IsSupported(const PropertySheet* sheet)
{
    if (m_Kind == kPassGrab)
        return g_GraphicsCaps.hasRenderToTexture && g_GraphicsCaps.npotSupport > 0;
    if (m_Kind != kPassNormal)
        return false;
    // With no fixed-function pipeline to stand in for either half, both a vertex and a fragment
    // program are required.
    if (!g_GraphicsCaps.hasFixedFunction &&
        (!m_State.HasProgram(kProgramSlotVertex) || !m_State.HasProgram(kProgramSlotFragment)))
        return false;
    if (!IsStateSupported())
        return false;
    // Made once and kept for the life of the pass, so the sheet of later calls plays no part.
    if (m_Combiners != nullptr)
        return true;
    if (g_GfxDevice == nullptr)
        return false;
    m_Combiners = g_GfxDevice->CreateTextureCombiners(static_cast<int>(m_TextureStages.size()),
                                                      m_TextureStages.data(), sheet, NeedsVaryingColor(),
                                                      m_State.separateSpecular);
    return m_Combiners != nullptr;
}

void Pass::DeriveFixedFunctionChannels(const PropertySheet* sheet)
{
    m_Channels.Bind(kVertexChannelVertex, kShaderTargetVertex);
    if (m_State.lighting)
        m_Channels.Bind(kVertexChannelNormal, kShaderTargetNormal);
    if (m_State.colorMaterial != kColorMatDisabled)
        m_Channels.Bind(kVertexChannelColor, kShaderTargetColor);
    for (size_t i = 0; i < m_TextureStages.size(); ++i)
    {
        int dimension = 0, texGen = -1;
        PropertySheet::GetTextureDimensionAndTexGen(sheet, m_TextureStages[i].textureProperty, dimension, texGen);
        // Sphere map and both cube modes compute coordinates from the normal, object mode from the
        // position bound above. Any other stage reads the mesh UV: stage 2 binds it to
        // kShaderTargetTexCoord0 + 2.
        if (texGen == kTexGenSphereMap || texGen == kTexGenCubeReflect || texGen == kTexGenCubeNormal)
            m_Channels.Bind(kVertexChannelNormal, kShaderTargetNormal);
        else if (texGen != kTexGenObject)
            m_Channels.Bind(kVertexChannelUV, kShaderTargetTexCoord0 + static_cast<int>(i));
    }
    // A fragment program without a vertex program would add the bindings of
    // its texture parameters; no program runs on this device.
}

void Pass::BuildChannels(ChannelAssigns& out, const PropertySheet* sheet)
{
    // An empty mask means the text bound nothing. The bindings worked out here stay in m_Channels,
    // so they follow the sheet of the first call; a repeated call finds the mask filled and the
    // all-coordinates target already unbound, and changes nothing.
    if (m_Channels.GetTargetMask() == 0)
        DeriveFixedFunctionChannels(sheet);
    else if (m_State.HasProgram(kProgramSlotVertex))
        m_Channels.Unbind(kShaderTargetAllTexCoords);
    else
    {
        // This target stands for the coordinates of all stages and is spread over them before
        // being unbound. With UV as source and three stages, the second sphere-mapped, coordinates
        // 0 and 2 get UV and 1 gets none.
        const int source = m_Channels.GetSourceForTarget(kShaderTargetAllTexCoords);
        // A stage's texture may be the material's, a global one (the halo
        // falloff) or a built-in; each takes the coordinates unless it
        // generates its own.
        if (source >= 0)
            for (size_t i = 0; i < m_TextureStages.size(); ++i)
            {
                int dimension = 0, texGen = -1;
                PropertySheet::GetTextureDimensionAndTexGen(sheet, m_TextureStages[i].textureProperty, dimension,
                                                            texGen);
                if (texGen == kTexGenNone)
                    m_Channels.Bind(source, kShaderTargetTexCoord0 + static_cast<int>(i));
            }
        m_Channels.Unbind(kShaderTargetAllTexCoords);
    }
    // Merged, not assigned, so a caller can gather the needs of several passes in one object.
    out.MergeWith(m_Channels);
}

const ChannelAssigns* Pass::ApplyPass(GfxDevice& device, const PropertySheet* sheet)
{
    if (m_Kind == kPassGrab)
    {
        if (s_GrabPassHook != nullptr)
            s_GrabPassHook(m_GrabTextureProperty);
        return nullptr;
    }
    if (m_Kind != kPassNormal || m_Combiners == nullptr)
        return nullptr;
    m_State.Apply(device, sheet);
    device.SetTextureStages(m_Combiners, sheet);
    // Points into the pass, so it is valid only as long as the pass lives. BuildChannels must have
    // run for the bindings to be complete.
    return &m_Channels;
}

// Answers true only when it can prove that the target stays as it is; whatever it cannot follow
// gives false.
bool Pass::DrawsNothing(const PropertySheet* sheet, bool vertexAlphaIsZero) const
{
    // A depth write changes the target even at zero alpha, and the output of a program cannot be
    // predicted from the stages.
    if (m_Kind != kPassNormal || m_Combiners == nullptr || m_State.blendState == nullptr ||
        m_State.depthState == nullptr || m_State.depthState->sourceState.depthWrite ||
        std::any_of(std::begin(m_State.programs), std::end(m_State.programs),
                    [](const ProgramSet* set) { return set != nullptr; }))
        return false;
    const BlendStateDesc& blend = m_State.blendState->sourceState;
    // The alpha channel has its own factor pair, so both pairs must keep the target.
    if (blend.alphaToMask || !KeepsTargetAtZeroAlpha(blend.srcBlend, blend.dstBlend) ||
        !KeepsTargetAtZeroAlpha(blend.srcBlendAlpha, blend.dstBlendAlpha))
        return false;
    // Unlit, the primary colour is the vertex colour where the pass binds
    // one, else the pass's colour (clamped into 0..1 by the device). The
    // first stage's "previous" is the primary colour.
    bool primaryIsZero = false;
    // With lighting or a colour material the primary alpha is not known here and stays nonzero.
    if (!m_State.lighting && m_State.colorMaterial == kColorMatDisabled)
        primaryIsZero = m_Channels.GetSourceForTarget(kShaderTargetColor) >= 0
                            ? vertexAlphaIsZero
                            : ResolveColor(m_State.color, sheet).a <= 0.0f;
    ZeroAlphaSources zero = {primaryIsZero, false, primaryIsZero};
    for (const TextureStage& stage : m_TextureStages)
    {
        // Cleared for each stage so that one stage's constant does not count for the next.
        zero.constant = false;
        if (stage.hasConstantColor)
        {
            float constant[4];
            ResolveVector(stage.constantColor, sheet, constant);
            // The device clamps the constant into 0..1.
            zero.constant = constant[3] <= 0.0f;
        }
        // The result feeds the next stage. With primary alpha 0, a stage multiplying texture by
        // previous stays at 0, but a following stage that replaces alpha with the texture's makes
        // it unknown again.
        zero.previous = IsZeroAlphaStage(stage.alphaCombiner, zero);
    }
    // The last stage decides; without stages it is the primary alpha.
    return zero.previous;
}

bool Pass::UsesShadowPrograms() const
{
    return std::any_of(std::begin(m_State.programs), std::end(m_State.programs),
                       [](const ProgramSet* set) { return set != nullptr && set->UsesShadowKeywords(); });
}

int GetGlobalFogMode()
{
    return s_GlobalFogMode;
}

void SetGlobalFogMode(int mode)
{
    s_GlobalFogMode = mode;
}

void SetRenderLoopQuery(bool (*isInsideRenderLoop)())
{
    s_IsInsideRenderLoop = isInsideRenderLoop;
}

void SetGrabPassHook(void (*grab)(int grabTextureProperty))
{
    s_GrabPassHook = grab;
}

void InstallTextureStageServices()
{
    TextureStageServices services;
    services.getStageWords = [](const TextureStage* stages, int index)
    {
        TextureStageWords words;
        words.colorCombiner = stages[index].colorCombiner;
        words.alphaCombiner = stages[index].alphaCombiner;
        words.hasConstantColor = stages[index].hasConstantColor;
        return words;
    };
    // Judged by the texture's dimension alone; the combiner words are not looked at.
    services.isStageSupported = [](const TextureStage* stages, int index, const PropertySheet* sheet)
    {
        int dimension = 0, texGen = 0;
        PropertySheet::GetTextureDimensionAndTexGen(sheet, stages[index].textureProperty, dimension, texGen);
        return IsTextureDimensionSupported(dimension);
    };
    // Looks the texture up at each apply, so a stage follows the sheet of the current draw. The
    // device unit and the stage index are passed separately and need not be equal.
    services.applyStageTexture =
        [](GfxDevice& device, int unit, const TextureStage* stages, int index, const PropertySheet* sheet)
    {
        const TextureStage& stage = stages[index];
        TexEnv* env = ResolveStageTexEnv(stage.textureProperty, stage.matrixProperty, sheet);
        TexEnvDeviceState state;
        env->PrepareDeviceState(stage.textureProperty, sheet, state);
        TexEnv::ApplyToDevice(device, unit, state);
    };
    services.getConstantColor =
        [](const TextureStage* stages, int index, const PropertySheet* sheet, float outColor[4])
    { ResolveVector(stages[index].constantColor, sheet, outColor); };
    // Reads the hook when called, so SetRenderLoopQuery may come before or after this
    // installation.
    services.isInsideRenderLoop = [] { return s_IsInsideRenderLoop != nullptr && s_IsInsideRenderLoop(); };
    SetTextureStageServices(services);
}

} // namespace ShaderKit
