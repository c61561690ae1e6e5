/*
 * Settles what a parsed shader draws. ResolveFallback links the next shader of the chain,
 * ResolveDependenciesAndPrune then drops own subshaders that cannot run, and PostLoad picks a
 * subshader for each render path and reads the tags. Indices run through the own subshaders first
 * and then down the fallback chain, so pruning has to be over before PostLoad stores them. Passes
 * and fallbacks are held by reference count, while subshaders and the default properties belong to
 * one shader.
 */
#include "Runtime/Shaders/IntShader.h"

#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Shaders/PropertySheet.h"
#include "Runtime/Shaders/ShaderPass.h"
#include "Runtime/Shaders/ShaderTags.h"
#include "Runtime/Utilities/LogAssert.h"
#include "Runtime/Utilities/Word.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace ShaderKit
{
namespace
{
struct NamedQueue
{
    const char* name;
    int queue;
};
// No name here is the beginning of another, so the order of the entries does not affect
// ParseRenderQueue.
const NamedQueue kNamedQueues[] = {
    {"BACKGROUND", 1000}, {"GEOMETRY", 2000}, {"ALPHATEST", 2450}, {"TRANSPARENT", 3000}, {"OVERLAY", 4000},
};

// The pass's "LIGHTMODE" text, or null.
const char* LightModeText(const Pass& pass)
{
    const auto found = pass.GetTags().find(GetTagID("LIGHTMODE"));
    return found == pass.GetTags().end() ? nullptr : GetTagName(found->second);
}

bool IsShadowPass(const Pass& pass)
{
    const char* mode = LightModeText(pass);
    return mode != nullptr && (StrICmp(mode, "SHADOWCASTER") == 0 || StrICmp(mode, "SHADOWCOLLECTOR") == 0);
}

int LightModeOf(Pass& pass)
{
    return pass.ComputeRequirements();
}

// Parses [+-]digits filling the whole text.
bool ParseSignedInteger(const char* text, int& out)
{
    if (*text == '\0')
        return false;
    char* end = nullptr;
    const long value = std::strtol(text, &end, 10);
    // The first test rejects text without digits, such as a lone sign; the second rejects trailing
    // characters, as in "10x".
    if (end == text || *end != '\0')
        return false;
    out = static_cast<int>(value);
    return true;
}
} // namespace

// ---- SubShader ------------------------------------------------------------------------------------

SubShader::~SubShader()
{
    // The list holds one reference for each entry, including the passes behind passCount that are
    // not drawn.
    for (Pass* pass : passes)
        pass->Release();
}

void SubShader::AppendPass(Pass* pass)
{
    passes.push_back(pass);
    ++passCount;
}

void SubShader::InsertPassAtFront(Pass* pass)
{
    // Unlike AppendPass, this takes a reference of its own, so the caller still holds its own
    // afterwards.
    pass->Retain();
    passes.insert(passes.begin(), pass);
    ++passCount;
}

int SubShader::AppendPassesNamed(const std::string& name, SubShader& target, size_t room) const
{
    const auto named = [&](const Pass* pass) { return pass->GetName() == name; };
    // Counting comes before any change, so a refusal leaves target as it was. With room for 2 and
    // 3 matches the result is -1; with no match it is 0.
    const size_t count = size_t(std::count_if(passes.begin(), passes.end(), named));
    if (count > room)
        return -1;
    for (Pass* pass : passes)
    {
        if (!named(pass))
            continue;
        pass->Retain();
        target.passes.push_back(pass);
    }
    return int(count);
}

void SubShader::ComputeRenderPaths()
{
    // Starting from zero makes the call repeatable, which matters because PostLoad also runs it on
    // the subshaders of a shared fallback.
    renderPathMask = 0;
    hasForwardAdd = forwardAddUsesShadows = false;
    bool sawAlways = false;
    for (Pass* pass : passes)
    {
        switch (LightModeOf(*pass))
        {
        case kLightModeAlways: sawAlways = true; break;
        case kLightModeVertex: renderPathMask |= 1 << kRenderPathVertexLit; break;
        case kLightModeVertexLM:
        case kLightModeVertexLMRGBM: renderPathMask |= 1 << kRenderPathVertexLitLightmapped; break;
        case kLightModeForwardBase: renderPathMask |= 1 << kRenderPathForward; break;
        case kLightModePrepassBase:
        case kLightModePrepassFinal: renderPathMask |= 1 << kRenderPathDeferred; break;
        case kLightModeForwardAdd:
            // A forward-add pass sets no path bit, so it does not by itself make the subshader a
            // candidate for the forward path.
            hasForwardAdd = true;
            forwardAddUsesShadows = forwardAddUsesShadows || pass->UsesShadowPrograms();
            break;
        default: break;
        }
    }
    // Passes marked as always drawn decide the paths only when no other pass set one. The mask is
    // then 1 | 4 = 5, vertex-lit and forward.
    if (renderPathMask == 0 && sawAlways)
        renderPathMask = 1 << kRenderPathVertexLit | 1 << kRenderPathForward;
}

// Unsupported shadow passes stay in the list behind the counted ones, so
// that every supported pass is drawn whatever its place.
bool SubShader::PrunePasses(const PropertySheet* sheet)
{
    std::vector<Pass*> counted, uncountedShadow;
    bool removedAny = false;
    for (Pass* pass : passes)
    {
        if (pass->IsSupported(sheet))
        {
            counted.push_back(pass);
            continue;
        }
        if (IsShadowPass(*pass))
        {
            uncountedShadow.push_back(pass);
            continue;
        }
        const char* mode = LightModeText(*pass);
        const bool isRGBM = mode != nullptr && StrICmp(mode, "VertexLMRGBM") == 0;
        // With a fixed-function pipeline one unsupported pass rules out the whole subshader,
        // except for shadow passes and the VertexLMRGBM variant; without one the pass is merely
        // dropped.
        if (!isRGBM && g_GraphicsCaps.hasFixedFunction)
            return false;
        pass->Release();
        removedAny = true;
    }
    // Passes appended without being counted make this negative, and it is then taken as 0. With
    // passCount 2 and 3 supported passes in the list, extra is -1 and the new count is 3, so the
    // appended pass is drawn from now on.
    const int extra = passCount - static_cast<int>(passes.size());
    passes = counted;
    passes.insert(passes.end(), uncountedShadow.begin(), uncountedShadow.end());
    passCount = static_cast<int>(counted.size()) + std::max(extra, 0);
    if (!removedAny || g_GraphicsCaps.hasFixedFunction)
        return true;
    // Without a fixed-function pipeline a subshader that lost passes lives
    // on only as shadow passes, in front of which the default pass goes.
    onlyShadowPassesLeft = !passes.empty() && counted.empty();
    // A subshader that lost a pass but still has a supported one is therefore given up as well,
    // and so is one with nothing left.
    return onlyShadowPassesLeft;
}

void SubShader::BuildChannels(ChannelAssigns& out, const PropertySheet* sheet)
{
    // Rebuilt from an empty set, so channels of passes pruned earlier do not linger. The uncounted
    // shadow passes contribute too.
    channels = ChannelAssigns();
    for (Pass* pass : passes)
        pass->BuildChannels(channels, sheet);
    out.MergeWith(channels);
}

// ---- IntShader ------------------------------------------------------------------------------------

IntShader::IntShader()
{
    // -1 means that no subshader serves the path, which holds for every path until PostLoad has
    // run.
    std::fill(std::begin(chosenSubShader), std::end(chosenSubShader), -1);
}

IntShader::~IntShader()
{
    delete defaultProperties;
    for (SubShader* subShader : ownSubShaders)
        delete subShader;
    // Gives back the one reference taken in ResolveFallback. If it was the last, the fallback
    // deletes itself and releases the next link in turn.
    if (m_Fallback != nullptr)
        m_Fallback->Release();
}

void IntShader::Release()
{
    if (--m_RefCount == 0)
        delete this;
}

SubShader& IntShader::GetSubShader(int index) const
{
    const IntShader* shader = this;
    // With 2 own subshaders and a fallback that has 3, index 3 becomes index 1 of the fallback.
    // FindSubShader numbers them the same way, so its results can be passed in here.
    while (index >= static_cast<int>(shader->ownSubShaders.size()) && shader->m_Fallback != nullptr)
    {
        index -= static_cast<int>(shader->ownSubShaders.size());
        shader = shader->m_Fallback;
    }
    return *shader->ownSubShaders[static_cast<size_t>(index)];
}

// The fallback's parsed shader is shared as it stands: it never changes once
// made (a reparse makes a new one), so what this shader draws is fixed here,
// as a copy would fix it. A link to a shader being parsed would close a
// cycle, and a link past kMostFallbackLinks would make every walk over the
// chain long; both are cut with an error.
void IntShader::ResolveFallback(const std::string& shaderName)
{
    if (fallbackName.empty())
        return;
    int instanceID = 0;
    // The instance ID is recorded before the result is tested, so an asset that exists but yields
    // no parsed shader still counts as used.
    IntShader* fallback = FindShaderKitShader(fallbackName, &instanceID);
    if (instanceID != 0)
        usedShaders.push_back(instanceID);
    if (fallback == nullptr)
    {
        if (IsShaderKitShaderBeingParsed(fallbackName))
            ErrorString(FormatString("Shader '%s': fallback shader '%s' falls back to it in a cycle; the cycle is cut",
                                     shaderName.c_str(), fallbackName.c_str()));
        else
            PrintfConsole("Shader '%s': fallback shader '%s' not found\n", shaderName.c_str(), fallbackName.c_str());
        return;
    }
    // A fallback with 31 links behind it is accepted and gives this shader 32; one that already
    // has 32 is refused.
    if (fallback->m_FallbackLinks >= kMostFallbackLinks)
    {
        ErrorString(FormatString("Shader '%s': the fallback chain through '%s' is longer than %d shaders; it is cut "
                                 "before '%s'",
                                 shaderName.c_str(), fallbackName.c_str(), kMostFallbackLinks, fallbackName.c_str()));
        return;
    }
    fallback->Retain();
    m_Fallback = fallback;
    m_FallbackLinks = fallback->m_FallbackLinks + 1;
    // The total for the whole chain behind this shader, since the fallback's own count includes
    // its fallbacks. Storing it relies on the fallback's list staying unchanged.
    m_FallbackSubShaderCount = fallback->GetSubShaderCount();
}

void IntShader::ResolveDependenciesAndPrune(const std::string& shaderName)
{
    for (const auto& dependency : dependencies)
    {
        int instanceID = 0;
        if (FindShaderKitShader(dependency.second, &instanceID) == nullptr)
            PrintfConsole("Shader '%s': dependency '%s' shader '%s' not found\n", shaderName.c_str(),
                          dependency.first.c_str(), dependency.second.c_str());
        if (instanceID != 0)
            usedShaders.push_back(instanceID);
    }
    // The fallback's subshaders were pruned by its own parse; their passes
    // keep what that found.
    for (size_t i = ownSubShaders.size(); i-- > 0;)
    {
        if (!ownSubShaders[i]->PrunePasses(defaultProperties))
        {
            delete ownSubShaders[i];
            ownSubShaders.erase(ownSubShaders.begin() + static_cast<std::ptrdiff_t>(i));
        }
    }
    // Only there to receive the merged result. What is kept is the channels member each subshader
    // fills, which is why this follows the pruning.
    ChannelAssigns scratch;
    for (SubShader* subShader : ownSubShaders)
        subShader->BuildChannels(scratch, defaultProperties);
}

void IntShader::PostLoad()
{
    // The predicate returns false each time, so the search visits the whole chain. The masks must
    // be ready before the choice below reads them.
    FindSubShader(
        [](SubShader& subShader)
        {
            subShader.ComputeRenderPaths();
            return false;
        });

    const int lodLimit = lod == -1 ? g_GlobalMaximumShaderLOD : lod;
    for (int level = 0; level < kRenderPathLevelCount; ++level)
    {
        // Takes the first match in chain order, not the one with the highest detail. With a limit
        // of 250 and subshaders of lod 300 and 200, the second is chosen if it serves the path.
        chosenSubShader[level] = FindSubShader(
            [lodLimit, level](const SubShader& subShader)
            { return subShader.lod <= lodLimit && (subShader.renderPathMask & (1 << level)) != 0; });
        // A cheaper path that already has an earlier subshader is used instead.
        if (level >= kRenderPathForward)
            for (int lower = 0; lower < level; ++lower)
                if (chosenSubShader[lower] != -1 && chosenSubShader[lower] < chosenSubShader[level])
                    chosenSubShader[level] = -1;
    }

    queue = kDefaultRenderQueue;
    ignoreProjector = false;
    if (GetSubShaderCount() == 0)
        return;
    // Only the first subshader's tags matter here, and it may be the fallback's when this shader
    // has none of its own left.
    const std::map<int, int>& tags = GetSubShader(0).tags;
    const auto queueTag = tags.find(GetTagID("QUEUE"));
    if (queueTag != tags.end())
    {
        const char* text = GetTagName(queueTag->second);
        if (!ParseRenderQueue(text, queue))
        {
            ErrorString(std::string("Undefined Queue: '") + text + "'");
            queue = kDefaultRenderQueue;
        }
    }
    const auto projectorTag = tags.find(GetTagID("IGNOREPROJECTOR"));
    ignoreProjector = projectorTag != tags.end() && projectorTag->second == GetTagID("true");
}

int IntShader::GetTag(int tagID, bool firstSubShaderOnly) const
{
    int value = -1;
    FindSubShader(
        [&](const SubShader& subShader)
        {
            const auto found = subShader.tags.find(tagID);
            if (found != subShader.tags.end())
                value = found->second;
            // Returning true ends the search, so with firstSubShaderOnly a first subshader without
            // the tag gives -1 even if a later one has it.
            return value != -1 || firstSubShaderOnly;
        });
    return value;
}

PropertySheet* IntShader::CreatePropertySheet() const
{
    // Each call allocates a new sheet that the caller owns, so changing it leaves the shader's
    // defaults alone.
    return defaultProperties != nullptr ? new PropertySheet(*defaultProperties) : new PropertySheet();
}

const std::string* IntShader::GetDependency(const std::string& name) const
{
    for (const auto& dependency : dependencies)
        if (dependency.first == name)
            return &dependency.second;
    return nullptr;
}

int IntShader::GetSubShaderWithTagValue(int tagID, int valueID) const
{
    return FindSubShader(
        [tagID, valueID](const SubShader& subShader)
        {
            const auto found = subShader.tags.find(tagID);
            return found != subShader.tags.end() && found->second == valueID;
        });
}

Pass* IntShader::GetPassWithLightMode(const char* lightMode) const
{
    Pass* pass = nullptr;
    FindSubShader(
        [&](const SubShader& subShader)
        {
            // Stops at passCount, so the unsupported shadow passes that PrunePasses put behind the
            // counted ones are not found. The pass is returned without an extra reference.
            for (int i = 0; i < subShader.passCount && pass == nullptr; ++i)
            {
                const char* mode = LightModeText(*subShader.passes[i]);
                if (mode != nullptr && StrICmp(mode, lightMode) == 0)
                    pass = subShader.passes[i];
            }
            return pass != nullptr;
        });
    return pass;
}

bool ParseRenderQueue(const char* text, int& outQueue)
{
    const std::string upper = ToUpper(std::string(text));
    for (const NamedQueue& named : kNamedQueues)
    {
        const size_t length = std::strlen(named.name);
        // A text shorter than the name also compares unequal, so the code below can read from
        // position length.
        if (upper.compare(0, length, named.name) != 0)
            continue;
        if (upper.size() == length)
        {
            outQueue = named.queue;
            return true;
        }
        int offset = 0;
        // "Transparent+100" gives 3000 + 100 = 3100 and "Geometry-5" gives 1995. A name followed
        // by anything else fails here, and outQueue is left untouched.
        if (ParseSignedInteger(upper.c_str() + length, offset))
        {
            outQueue = named.queue + offset;
            return true;
        }
    }
    return false;
}

} // namespace ShaderKit
