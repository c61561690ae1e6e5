/*
 * Turns a shader asset's text into a parsed form and answers pass, tag and queue queries from it.
 * A shader holds either a parsed form of its own or the shared default, and m_OwnsIntShader tells
 * which one it must release. Text is parsed on load or when the script is set, or, after a
 * threaded load, at the first GetShaderKitShader call. PostLoad has to follow each parse to find
 * the shadow passes again. A parse can look up other shaders by name, so parses can nest.
 */
#include "Runtime/Shaders/Shader.h"

#include "External/shaderkit/Library/ParserObjects.h"
#include "Runtime/BaseClasses/ObjectSerialize.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Serialize/ScriptMapper.h"
#include "Runtime/Shaders/GpuProgram.h"
#include "Runtime/Shaders/IntShader.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/PropertySheet.h"
#include "Runtime/Shaders/ShaderErrors.h"
#include "Runtime/Shaders/ShaderParseDriver.h"
#include "Runtime/Shaders/ShaderPass.h"
#include "Runtime/Utilities/LogAssert.h"

#include <cstring>
#include <vector>

// Stands in for any shader that has no usable form of its own. Its single pass ignores lighting
// and textures and outputs the constant (1, 0, 1, 1), opaque magenta.
const char kDefaultShaderText[] =
    "Shader \"Default\" {\tSubShader { Tags { \"ForceSupported\" = \"True\" } Pass{ Cull Off "
    "SetTexture[_Dummy] { constantColor (1,0,1,1) combine constant }}}\t \n}";

namespace
{
// Shared by all shaders without a usable form. Comparing a shader's pointer with this one is how
// IsSupported tells a failed parse.
ShaderKit::IntShader* s_DefaultIntShader = nullptr;
// An ID rather than a pointer: if the asset is destroyed elsewhere, GetDefault's lookup fails and
// it makes a new one instead of using a dead object.
int s_DefaultShaderID = 0;

void ParseDefaultShaderOnce()
{
    if (s_DefaultIntShader != nullptr)
        return;
    ShaderKit::InitShaderKit();
    std::unique_ptr<ShaderKit::ParserShader> tree;
    ShaderErrors errors;
    s_DefaultIntShader = ShaderKit::ParseShader(kDefaultShaderText, std::strlen(kDefaultShaderText), tree, errors);
    if (errors.HasErrors())
        ErrorString("Default Shader has errors! Something is wrong.");
    // Without a device nothing can run, not even the default: an empty
    // shader stands in, so that the asset is never without a parsed form.
    if (s_DefaultIntShader == nullptr)
        s_DefaultIntShader = new ShaderKit::IntShader();
}

// Each message of a parse once, with the shader's name and the line.
void LogParseMessages(const ShaderErrors& errors, const std::string& shaderName, const Object* shader)
{
    for (const ShaderError& error : errors)
    {
        const std::string text = FormatString("Shader %s in '%s': %s at line %d", error.warning ? "warning" : "error",
                                              shaderName.c_str(), error.message.c_str(), error.line);
        if (error.warning)
            WarningStringObject(text, shader);
        else
            ErrorStringObject(text, shader);
    }
}
} // namespace

// Starts on the shared default so that queries work before any text is parsed. On the loading
// thread PostLoad is left out; it runs later, with the parse.
Shader::Shader(BaseAllocator* allocator, ObjectCreationMode mode) : TextAsset(allocator, mode)
{
    ParseDefaultShaderOnce();
    m_IntShader = s_DefaultIntShader;
    if (mode != CreateFromLoadingThread)
        PostLoad();
}

Shader::~Shader()
{
    // The default form is shared, so releasing it here would take it away from other shaders.
    if (m_OwnsIntShader)
        m_IntShader->Release();
    if (!IsPersistent())
        if (ScriptMapper* mapper = GetScriptMapperPtr())
            mapper->RemoveShader(this);
    // Each user unlinks itself, which shortens the list until it is empty; no user is left linked
    // to a deleted shader.
    while (!m_Users.empty())
        m_Users.front().RemoveFromList();
}

template<class TransferFunction>
void Shader::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    if constexpr (TransferFunction::IsRemapPPtrTransfer())
    {
        // What this shader refers to by name, for dependency tracking only.
        std::vector<PPtr<Shader>> used;
        std::string fallbackName;
        // Reads the pointer directly, so collecting references does not start a parse. After a
        // threaded load it can still be null, and the list is then empty.
        if (m_IntShader != nullptr)
        {
            for (int instanceID : m_IntShader->usedShaders)
                used.push_back(PPtr<Shader>::FromInstanceID(instanceID));
            fallbackName = m_IntShader->fallbackName;
        }
        transfer.Transfer(used, "usedScriptsPPtrHack");
        if (!fallbackName.empty())
        {
            ScriptMapper* mapper = GetScriptMapperPtr();
            Object* fallback = mapper != nullptr ? mapper->FindShader(fallbackName) : nullptr;
            PPtr<Shader> reference = PPtr<Shader>::FromInstanceID(fallback != nullptr ? fallback->GetInstanceID() : 0);
            transfer.Transfer(reference, "m_Fallback");
        }
    }
}

IMPLEMENT_OBJECT_SERIALIZE(Shader)

void Shader::AwakeFromLoad(AwakeFromLoadMode mode)
{
    Super::AwakeFromLoad(mode);
    Parse(m_Script.data(), m_Script.size());
    PostLoad();
}

// Defers the parse to the first use through GetShaderKitShader. A shader that already has its own
// parsed form keeps it. Only the shared default is dropped here, and that was not owned, so the
// null pointer is never released.
void Shader::AwakeFromLoadThreaded()
{
    if (m_IntShader != s_DefaultIntShader)
        return;
    m_IntShader = nullptr;
    ClearShadowPasses();
    m_NeedsParsing = true;
}

// Parses at once rather than on first use, since the result reports whether the new text gave a
// usable shader.
bool Shader::SetScriptText(const std::string& text)
{
    SetScriptTextUnchecked(text);
    ClearShadowPasses();
    Parse(m_Script.data(), m_Script.size());
    PostLoad();
    return IsSupported();
}

// The old parsed form stays in place until the new one is complete: a
// lookup reaching this shader during its own parse ("UsePass" of itself, a
// fallback cycle) finds nothing rather than a shader being torn down.
void Shader::Parse(const char* text, size_t length)
{
    // Both flags change before the parser runs: a lookup that comes back to this shader then sees
    // it as parsing, and GetShaderKitShader does not start a second parse.
    m_NeedsParsing = false;
    m_IsParsing = true;
    std::unique_ptr<ShaderKit::ParserShader> tree;
    ShaderErrors errors;
    ShaderKit::IntShader* result = ShaderKit::ParseShader(text, length, tree, errors);
    tree.reset();
    // The shadow passes point into the old parsed form, which UseParseResult may release below.
    ClearShadowPasses();
    // The parser keeps the name in shared state, so it is read only now. Lookups nested in the
    // parse restore it, or this would pick up another shader's name.
    m_ShaderName = ShaderKit::GetParsedShaderName();
    LogParseMessages(errors, m_ShaderName, this);
    UseParseResult(result);
    m_IsParsing = false;
}

// Takes over the result. Null (unsupported) and a form with no subshaders both end at the shared
// default, the second being released first. The previous form is released only if this shader
// owned it, and ownership is then set anew.
void Shader::UseParseResult(ShaderKit::IntShader* result)
{
    if (result == nullptr)
    {
        PrintfConsole("Unsupported: %s\n", m_ShaderName.c_str());
        result = s_DefaultIntShader;
    }
    else if (result->GetSubShaderCount() == 0)
    {
        ErrorStringObject(FormatString("No valid subshaders in '%s'.shader", m_ShaderName.substr(0, 255).c_str()), this);
        result->Release();
        result = s_DefaultIntShader;
    }
    if (m_OwnsIntShader)
        m_IntShader->Release();
    m_IntShader = result;
    m_OwnsIntShader = result != s_DefaultIntShader;
}

// Caches raw pointers into the current parsed form, so it must run again whenever that form is
// replaced. If a parse is still pending, GetShaderKitShader does it and calls this method once
// more; that inner call finds the flag cleared, so the recursion stops there.
void Shader::PostLoad()
{
    ShaderKit::IntShader* shader = GetShaderKitShader();
    shader->PostLoad();
    m_ShadowCasterPass = shader->GetPassWithLightMode("SHADOWCASTER");
    m_ShadowCollectorPass = shader->GetPassWithLightMode("SHADOWCOLLECTOR");
}

void Shader::ClearShadowPasses()
{
    m_ShadowCasterPass = m_ShadowCollectorPass = nullptr;
}

// Looks at the current pointer without starting a pending parse, so the answer is meaningful only
// after one.
bool Shader::IsSupported() const
{
    return m_IntShader != s_DefaultIntShader;
}

// The first entry with a matching name wins; an unknown name gives an empty string.
std::string Shader::GetDependency(const std::string& name)
{
    ShaderKit::IntShader* shader = GetShaderKitShader();
    if (shader == nullptr)
        return std::string();
    for (const auto& dependency : shader->dependencies)
        if (dependency.first == name)
            return dependency.second;
    return std::string();
}

// The access point that carries out a deferred parse. During the shader's own parse it returns the
// form in place before, or the shared default if there was none.
ShaderKit::IntShader* Shader::GetShaderKitShader()
{
    if (m_NeedsParsing && !m_IsParsing)
    {
        Parse(m_Script.data(), m_Script.size());
        PostLoad();
    }
    return m_IntShader != nullptr ? m_IntShader : s_DefaultIntShader;
}

ShaderKit::PropertySheet* Shader::CreatePropertySheet()
{
    return GetShaderKitShader()->CreatePropertySheet();
}

// Out-of-range indices give null, which lets callers pass indices without checking them first.
ShaderKit::Pass* Shader::FindPass(int subShaderIndex, int passIndex)
{
    ShaderKit::IntShader* shader = GetShaderKitShader();
    if (subShaderIndex < 0 || subShaderIndex >= shader->GetSubShaderCount())
        return nullptr;
    const ShaderKit::SubShader& subShader = shader->GetSubShader(subShaderIndex);
    if (passIndex < 0 || passIndex >= subShader.passCount)
        return nullptr;
    return subShader.GetPass(passIndex);
}

const ChannelAssigns* Shader::ApplyPass(int subShaderIndex, int passIndex, const ShaderKit::PropertySheet* sheet)
{
    ShaderKit::Pass* pass = g_GfxDevice != nullptr ? FindPass(subShaderIndex, passIndex) : nullptr;
    return pass != nullptr ? pass->ApplyPass(*g_GfxDevice, sheet) : nullptr;
}

bool Shader::PassDrawsNothing(int subShaderIndex, int passIndex, const ShaderKit::PropertySheet* sheet,
                              bool vertexAlphaIsZero)
{
    ShaderKit::Pass* pass = FindPass(subShaderIndex, passIndex);
    return pass != nullptr && pass->DrawsNothing(sheet, vertexAlphaIsZero);
}

// True only if each pass of the first subshader draws nothing. With three passes of which the
// second draws, the loop stops at index 1 and returns false. A shader without passes gives false,
// so it is not taken for one that can be skipped.
bool Shader::DrawsNothing(const ShaderKit::PropertySheet* sheet, bool vertexAlphaIsZero)
{
    ShaderKit::IntShader* shader = GetShaderKitShader();
    const int passes = shader->GetFirstSubShaderPassCount();
    for (int pass = 0; pass < passes; ++pass)
    {
        if (!PassDrawsNothing(0, pass, sheet, vertexAlphaIsZero))
            return false;
    }
    return passes > 0;
}

int Shader::GetSubShaderWithTagValue(int tagID, int valueID)
{
    return GetShaderKitShader()->GetSubShaderWithTagValue(tagID, valueID);
}

ShaderKit::Pass* Shader::GetPassWithLightMode(const char* lightMode)
{
    return GetShaderKitShader()->GetPassWithLightMode(lightMode);
}

int Shader::GetRenderQueue()
{
    return GetShaderKitShader()->queue;
}

// The asset needs no script text: its constructor already points it at the shared default form.
// Null comes back only if the object cannot be produced.
Shader* Shader::GetDefault()
{
    if (Shader* existing = dynamic_cast<Shader*>(Object::IDToPointer(s_DefaultShaderID)))
        return existing;
    Shader* shader = dynamic_cast<Shader*>(Object::Produce(ClassID(Shader), 0, nullptr, CreateNormal));
    if (shader == nullptr)
        return nullptr;
    shader->SetHideFlags(kEngineObjectHideFlags);
    shader->PostLoad();
    s_DefaultShaderID = shader->GetInstanceID();
    return shader;
}

// Gives the parsed form without creating the asset, parsing it on first demand.
ShaderKit::IntShader* Shader::GetDefaultShaderKitShader()
{
    ParseDefaultShaderOnce();
    return s_DefaultIntShader;
}

// Takes things down in the reverse order of their making: the asset, the parsed form, the program
// cache, then the ShaderKit tables. Clearing the statics lets a later ParseDefaultShaderOnce start
// afresh.
void Shader::StaticCleanup()
{
    if (Object* shader = Object::IDToPointer(s_DefaultShaderID))
        DestroySingleObject(shader);
    s_DefaultShaderID = 0;
    // A shader still falling back to the default keeps it alive.
    if (s_DefaultIntShader != nullptr)
        s_DefaultIntShader->Release();
    s_DefaultIntShader = nullptr;
    ShaderKit::ClearGpuProgramCache();
    ShaderKit::CleanupShaderKit();
}

namespace
{
// Parses begun by a lookup while another parse waits for it ("Fallback",
// "UsePass"). Each nests on the stack, so a chain of shaders waiting for
// their parses is cut where it is deeper than any fallback chain may be.
int s_ParsesInLookups = 0;

Shader* FindShaderAsset(const std::string& name)
{
    ScriptMapper* mapper = GetScriptMapperPtr();
    return dynamic_cast<Shader*>(mapper != nullptr ? mapper->FindShader(name) : nullptr);
}

// A shader that is already parsed passes at any depth, as using it adds no nesting. Only one that
// would start another parse at the limit is refused, with an error naming it.
bool MayParseInLookup(const Shader& shader, const std::string& name)
{
    if (!shader.NeedsParsing() || s_ParsesInLookups < ShaderKit::kMostFallbackLinks)
        return true;
    ErrorStringObject(FormatString("Shader '%s': shader '%s' is not parsed; more than %d shaders wait for each "
                                   "other's parse",
                                   ShaderKit::GetParsedShaderName().c_str(), name.c_str(),
                                   ShaderKit::kMostFallbackLinks),
                      &shader);
    return false;
}
} // namespace

namespace ShaderKit
{
// FindShaderKitShader returns null both for an unknown name and for a shader in the middle of its
// parse; this tells the two apart.
bool IsShaderKitShaderBeingParsed(const std::string& name)
{
    const Shader* shader = FindShaderAsset(name);
    return shader != nullptr && shader->IsParsing();
}

// The parsed name is restored on both exits, since even a lookup that fails may have loaded and
// parsed something. No reference is taken here for the returned form. If the shader found is
// unsupported, that form is the shared default, still with the shader's own instance ID.
IntShader* FindShaderKitShader(const std::string& name, int* outInstanceID)
{
    // A lookup may load a shader, whose parse changes the parsed name.
    const std::string savedName = GetParsedShaderName();
    Shader* shader = FindShaderAsset(name);
    if (shader == nullptr || shader->IsParsing() || !MayParseInLookup(*shader, name))
    {
        SetParsedShaderName(savedName);
        if (outInstanceID != nullptr)
            *outInstanceID = 0;
        return nullptr;
    }
    // Raised only around the call that may parse, so that lookups made inside that parse see the
    // current depth.
    ++s_ParsesInLookups;
    IntShader* parsed = shader->GetShaderKitShader();
    --s_ParsesInLookups;
    SetParsedShaderName(savedName);
    if (outInstanceID != nullptr)
        *outInstanceID = shader->GetInstanceID();
    return parsed;
}
} // namespace ShaderKit
