/*
 * Turns shader text into runtime objects in two steps: the text becomes a parse tree, then the
 * nodes of that tree are converted into an IntShader with its subshaders, passes and state.
 * Messages gather in one ShaderErrors list, but errors are tested for only between the steps, so
 * an error added during conversion does not by itself fail the parse. Fallback and dependencies
 * are resolved last, once the shader's own subshaders are in place. Program sets change hands by
 * reference count.
 */
#include "Runtime/Shaders/ShaderParseDriver.h"

#include "External/shaderkit/Library/ShaderLanguage.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Shaders/GpuProgram.h"
#include "Runtime/Shaders/IntShader.h"
#include "Runtime/Shaders/PropertySheet.h"
#include "Runtime/Shaders/ShaderErrors.h"
#include "Runtime/Shaders/ShaderPass.h"
#include "Runtime/Shaders/TexEnv.h"

#include <algorithm>
#include <climits>

namespace ShaderKit
{
namespace
{
// One value for all parses, stored before conversion begins, so a parse started from within a
// conversion replaces it.
std::string s_ParsedShaderName;

int GetParseRendererKind()
{
    // The only device this engine makes is OpenGL ES 1.x; without one (the
    // data tool, tests) its programs are the ones to keep.
    return kShaderRendererGLES;
}

// Truncated toward zero; texts may give any float.
int TruncateToInt(float value)
{
    // Written as a negated comparison so that NaN, which compares false with everything, lands
    // here too and gives 0. Casting NaN or an out-of-range float to int would be undefined.
    if (!(value > -2147483648.0f))
        return value != value ? 0 : INT_MIN;
    // INT_MAX has no exact float; 2147483648.0f is the first float too large for an int. So 3e9
    // gives INT_MAX and -1.7 gives -1.
    return value >= 2147483648.0f ? INT_MAX : static_cast<int>(value);
}

FastPropertyName PropertyName(const std::string& name)
{
    FastPropertyName id;
    id.Init(name.c_str());
    return id;
}

PropertySheet* BuildDefaultProperties(const std::vector<ParserProperty>& properties)
{
    PropertySheet* sheet = new PropertySheet();
    for (const ParserProperty& property : properties)
    {
        const FastPropertyName id = PropertyName(property.name);
        const float* n = property.numbers;
        switch (property.kind)
        {
        case kParserPropertyColor:
        case kParserPropertyVector: sheet->SetVector(id, n[0], n[1], n[2], n[3]); break;
        case kParserPropertyFloat:
        // A range is stored like a plain float: only its first number reaches the sheet.
        case kParserPropertyRange: sheet->SetFloat(id, n[0]); break;
        case kParserPropertyTexture:
        {
            const ParserTextureDefault& texture = property.texture;
            sheet->GetOrCreateTextureProperty(id).texEnv->InitFromParsed(
                texture.matrixName.c_str(), texture.defaultTexture.c_str(), texture.dimension, texture.texGenMode);
            break;
        }
        default: break;
        }
    }
    return sheet;
}

void CopyChannels(const ParserChannels& parsed, ChannelAssigns& out)
{
    out = ChannelAssigns();
    // A negative source marks a target the text left unbound.
    for (int target = 0; target < ParserChannels::kTargetCount; ++target)
        if (parsed.targets[target] >= 0)
            out.Bind(parsed.targets[target], target);
    // Comes after the last Bind so that it sees the finished set of bindings.
    out.RecomputeDirectlyWired();
}

// No program runs on this device: every program the set is offered is
// rejected, so a set is usable only when it was offered none.
ProgramSet* ConvertParsedProgramList(const ParserProgramList& programs, ShaderErrors& errors)
{
    ProgramSet* set = new ProgramSet();
    for (const std::unique_ptr<ParserProgram>& program : programs)
    {
        // A text skipped here does not count as rejected, so a set whose texts are all skipped
        // stays usable.
        if (!CanCreateProgramFromText(program->text))
            continue;
        CreateGpuProgram(program->text, errors);
        set->RejectProgram();
    }
    return set;
}

// Appends the passes "UsePass" names; false when it names none.
bool AppendUsedPasses(const std::string& passPath, SubShader& target, std::vector<int>& usedShaders,
                      ShaderErrors& errors)
{
    // Splits at the last slash, since shader names may hold slashes themselves: "A/B/GLOW" means
    // pass "GLOW" of shader "A/B". The index is also the length of the shader name, so the test
    // below rejects an empty name as well as one that is too long.
    const size_t slash = passPath.rfind('/');
    if (slash == std::string::npos || slash == 0 || slash > kMaxUsePassShaderName)
    {
        errors.Add("UsePass: unable to separate shader/passname part in '" + passPath + "'", -1, false);
        return false;
    }
    int instanceID = 0;
    const IntShader* shader = FindShaderKitShader(passPath.substr(0, slash), &instanceID);
    // Noted before the result is tested, so an asset that was found but has nothing to offer is
    // still recorded as used.
    if (instanceID != 0)
        usedShaders.push_back(instanceID);
    if (shader == nullptr || shader->GetSubShaderCount() == 0)
        return false;
    // The min below keeps the unsigned subtraction from wrapping to a huge allowance when the
    // subshader already holds more passes than the limit; the room is then 0.
    const size_t held = target.passes.size();
    const int appended = shader->GetSubShader(0).AppendPassesNamed(
        passPath.substr(slash + 1), target, kMostUsedPassesPerSubShader - std::min(held, kMostUsedPassesPerSubShader));
    if (appended < 0)
    {
        errors.Add("UsePass: '" + passPath + "' would take the subshader past " +
                       std::to_string(kMostUsedPassesPerSubShader) + " passes",
                   -1, false);
        return false;
    }
    // passCount is raised here by the number appended. Zero means no pass had that name, which the
    // caller treats like a missing shader.
    target.passCount += appended;
    return appended != 0;
}
} // namespace

const std::string& GetParsedShaderName()
{
    return s_ParsedShaderName;
}

void SetParsedShaderName(const std::string& name)
{
    s_ParsedShaderName = name;
}

IntShader* ParseShader(const char* text, size_t length, std::unique_ptr<ParserShader>& outTree,
                       ShaderErrors& errors)
{
    errors.Clear();
    s_ParsedShaderName.clear();
    std::string name;
    outTree = ParseShaderText(text, length, GetParseRendererKind(), errors, &name);
    // Stored even when the parse failed, so a broken text can still be reported under its name.
    s_ParsedShaderName = name;
    // Warnings alone let the conversion go on. With errors the tree, if there is one, stays in
    // outTree.
    if (outTree == nullptr || errors.HasErrors())
        return nullptr;

    IntShader* shader = ConvertParsedShader(*outTree, errors);
    // Counted after fallback and pruning. A text with "Fallback Off" is allowed to end up empty;
    // for others the null result, not the warning, tells the caller of the failure.
    if (shader != nullptr && shader->GetSubShaderCount() == 0 && !outTree->fallbackOff)
    {
        errors.Add("No subshaders can run on this graphics card", -1, true);
        shader->Release();
        return nullptr;
    }
    return shader;
}

IntShader* ConvertParsedShader(const ParserShader& tree, ShaderErrors& errors)
{
    IntShader* shader = new IntShader();
    // The test for an empty name matters: without it a nameless shader with no fallback would
    // compare equal to itself and draw the warning. A shader naming itself keeps fallbackName
    // unset.
    if (!tree.fallbackName.empty() && tree.fallbackName == tree.name)
        errors.Add("can't fallback to the same shader name '" + tree.name + "'", 0, true);
    else
        shader->fallbackName = tree.fallbackName;
    shader->dependencies = tree.dependencies;
    shader->defaultProperties = BuildDefaultProperties(tree.properties);

    // A dropped subshader comes back null and is left out; the rest keep the order of the text,
    // and dropping one does not fail the shader.
    for (const std::unique_ptr<ParserSubShader>& parsed : tree.subShaders)
        if (SubShader* subShader = ConvertParsedSubShader(*parsed, shader->usedShaders, errors))
            shader->ownSubShaders.push_back(subShader);

    shader->ResolveFallback(tree.name);
    shader->ResolveDependenciesAndPrune(tree.name);
    return shader;
}

SubShader* ConvertParsedSubShader(const ParserSubShader& parsed, std::vector<int>& usedShaders,
                                  ShaderErrors& errors)
{
    SubShader* subShader = new SubShader();
    subShader->passes.reserve(parsed.passes.size());
    for (const std::unique_ptr<ParserBasePass>& pass : parsed.passes)
    {
        // The type tag alone justifies the static_casts below, which check nothing, so tag and
        // class must agree.
        switch (pass->type)
        {
        case kParserPassNormal:
            subShader->AppendPass(ConvertParsedPass(static_cast<const ParserPass&>(*pass), errors));
            break;
        case kParserPassGrab:
            subShader->AppendPass(ConvertParsedGrabPass(static_cast<const ParserGrabPass&>(*pass)));
            break;
        case kParserPassUse:
            // One "UsePass" that yields nothing gives up the whole subshader, including passes
            // already converted. Ids it added to usedShaders stay there.
            if (!AppendUsedPasses(static_cast<const ParserUsePass&>(*pass).passPath, *subShader, usedShaders, errors))
            {
                delete subShader;
                return nullptr;
            }
            break;
        default: break;
        }
    }
    subShader->tags.insert(parsed.tags.begin(), parsed.tags.end());
    subShader->lod = parsed.lod;
    return subShader;
}

Pass* ConvertParsedPass(const ParserPass& parsed, ShaderErrors& errors)
{
    Pass* pass = new Pass(kPassNormal);
    ShaderState& state = pass->GetState();
    ConvertParsedState(parsed.state, state);
    CopyChannels(parsed.state.channels, pass->GetChannels());
    pass->GetTags().insert(parsed.state.tags.begin(), parsed.state.tags.end());
    pass->SetName(parsed.state.name);

    for (int slot = 0; slot < kProgramSlotCount; ++slot)
    {
        if (parsed.programs[slot] == nullptr)
            continue;
        ProgramSet* set = ConvertParsedProgramList(*parsed.programs[slot], errors);
        // Retain adds a reference that SetProgramSet takes over without adding its own, and the
        // Release below drops the local one, so the state ends up as sole holder. An unusable set
        // is freed by that same Release, and the flag makes Pass::IsStateSupported refuse the
        // pass.
        if (set->IsUsable())
        {
            set->Retain();
            state.SetProgramSet(slot, set);
        }
        else
            state.hasUnsupportedProgram = true;
        set->Release();
    }

    std::vector<TextureStage>& stages = pass->GetTextureStages();
    stages.reserve(parsed.textureStages.size());
    for (const ParserTexStage& parsedStage : parsed.textureStages)
    {
        TextureStage stage;
        stage.textureProperty = parsedStage.textureProperty;
        stage.matrixProperty = parsedStage.matrixProperty;
        stage.colorCombiner = parsedStage.colorCombiner;
        stage.alphaCombiner = parsedStage.alphaCombiner;
        if (parsedStage.hasConstantColor)
        {
            stage.constantColor = parsedStage.constantColor;
            stage.hasConstantColor = true;
        }
        stages.push_back(stage);
    }
    return pass;
}

Pass* ConvertParsedGrabPass(const ParserGrabPass& parsed)
{
    Pass* pass = new Pass(kPassGrab);
    pass->SetName(parsed.name);
    pass->GetTags().insert(parsed.tags.begin(), parsed.tags.end());
    // Stored as a property index, the number Pass::ApplyPass later hands to the grab hook.
    if (!parsed.textureName.empty())
        pass->SetGrabTextureProperty(PropertyName(parsed.textureName).index);
    return pass;
}

// Values that may name a material property (colours, fog range, shininess, alpha reference) are
// copied unresolved, and ShaderState::Apply looks them up at each draw. Blend, depth and raster
// settings are fixed by the text, so they become device state objects once, here.
void ConvertParsedState(const ParserState& parsed, ShaderState& out)
{
    out.alphaRef = parsed.alphaRef;
    out.shininess = parsed.shininess;
    out.lighting = parsed.lighting;
    out.alphaToMask = parsed.alphaToMask;
    out.color = parsed.color;
    out.diffuse = parsed.diffuse;
    out.ambient = parsed.ambient;
    out.specular = parsed.specular;
    out.emission = parsed.emission;
    out.separateSpecular = parsed.separateSpecular;
    out.fogStart = parsed.fogStart;
    out.fogEnd = parsed.fogEnd;
    out.fogDensity = parsed.fogDensity;
    out.fogColor = parsed.fogColor;
    out.fogMode = parsed.fogMode;
    out.colorMaterial = parsed.colorMaterial;

    if (g_GfxDevice == nullptr)
        return; // no device to own state objects (the data tool checks texts only)
    BlendStateDesc blend;
    blend.srcBlend = parsed.srcBlend;
    blend.dstBlend = parsed.dstBlend;
    blend.srcBlendAlpha = parsed.srcBlendAlpha;
    blend.dstBlendAlpha = parsed.dstBlendAlpha;
    blend.renderTargetWriteMask = parsed.colorMask;
    blend.alphaTest = parsed.alphaTest;
    blend.alphaToMask = parsed.alphaToMask;
    out.blendState = g_GfxDevice->CreateBlendState(blend);

    DepthStateDesc depth;
    depth.depthWrite = parsed.zWrite;
    depth.depthFunc = parsed.zTest;
    out.depthState = g_GfxDevice->CreateDepthState(depth);

    RasterStateDesc raster;
    raster.cullMode = parsed.cull;
    // The bias is a whole number, so units of 1.9 become 1 and 0.5 becomes 0; the factor is passed
    // on unrounded.
    raster.depthBias = TruncateToInt(parsed.offsetUnits);
    raster.slopeScaledDepthBias = parsed.offsetFactor;
    out.rasterState = g_GfxDevice->CreateRasterState(raster);
}

} // namespace ShaderKit
