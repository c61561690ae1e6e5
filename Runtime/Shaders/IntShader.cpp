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
    if (end == text || *end != '\0')
        return false;
    out = static_cast<int>(value);
    return true;
}
} // namespace

// ---- SubShader ------------------------------------------------------------------------------------

SubShader::~SubShader()
{
    for (Pass* pass : passes)
        pass->Release();
}

SubShader* SubShader::CopyFrom(const SubShader& other)
{
    SubShader* copy = new SubShader();
    copy->passes = other.passes;
    for (Pass* pass : copy->passes)
        pass->Retain();
    copy->passCount = static_cast<int>(other.passes.size());
    copy->tags = other.tags;
    copy->channels = other.channels;
    copy->lod = other.lod;
    return copy;
}

void SubShader::AppendPass(Pass* pass)
{
    passes.push_back(pass);
    ++passCount;
}

void SubShader::InsertPassAtFront(Pass* pass)
{
    pass->Retain();
    passes.insert(passes.begin(), pass);
    ++passCount;
}

int SubShader::AppendPassesNamed(const std::string& name, SubShader& target, size_t room) const
{
    const auto named = [&](const Pass* pass) { return pass->GetName() == name; };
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
            hasForwardAdd = true;
            forwardAddUsesShadows = forwardAddUsesShadows || pass->UsesShadowPrograms();
            break;
        default: break;
        }
    }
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
        if (!isRGBM && g_GraphicsCaps.hasFixedFunction)
            return false;
        pass->Release();
        removedAny = true;
    }
    const int extra = passCount - static_cast<int>(passes.size());
    passes = counted;
    passes.insert(passes.end(), uncountedShadow.begin(), uncountedShadow.end());
    passCount = static_cast<int>(counted.size()) + std::max(extra, 0);
    if (!removedAny || g_GraphicsCaps.hasFixedFunction)
        return true;
    // Without a fixed-function pipeline a subshader that lost passes lives
    // on only as shadow passes, in front of which the default pass goes.
    onlyShadowPassesLeft = !passes.empty() && counted.empty();
    return onlyShadowPassesLeft;
}

void SubShader::BuildChannels(ChannelAssigns& out, const PropertySheet* sheet)
{
    channels = ChannelAssigns();
    for (Pass* pass : passes)
        pass->BuildChannels(channels, sheet);
    out.MergeWith(channels);
}

// ---- IntShader ------------------------------------------------------------------------------------

IntShader::IntShader()
{
    std::fill(std::begin(chosenSubShader), std::end(chosenSubShader), -1);
}

IntShader::~IntShader()
{
    delete defaultProperties;
    for (SubShader* subShader : subShaders)
        delete subShader;
}

void IntShader::ResolveFallback(const std::string& shaderName)
{
    if (fallbackName.empty())
        return;
    int instanceID = 0;
    IntShader* fallback = FindShaderKitShader(fallbackName, &instanceID);
    if (fallback != nullptr)
    {
        size_t copied = 0;
        for (const SubShader* subShader : fallback->subShaders)
        {
            copied += 1 + subShader->passes.size();
            if (copied > kMostFallbackCopies)
            {
                PrintfConsole("Shader '%s': fallback shader '%s' holds more than the %d subshaders and passes a "
                              "shader may take from it; its last subshaders are not used\n",
                              shaderName.c_str(), fallbackName.c_str(), int(kMostFallbackCopies));
                break;
            }
            subShaders.push_back(SubShader::CopyFrom(*subShader));
        }
    }
    else
        PrintfConsole("Shader '%s': fallback shader '%s' not found\n", shaderName.c_str(), fallbackName.c_str());
    if (instanceID != 0)
        usedShaders.push_back(instanceID);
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
    for (size_t i = subShaders.size(); i-- > 0;)
    {
        if (!subShaders[i]->PrunePasses(defaultProperties))
        {
            delete subShaders[i];
            subShaders.erase(subShaders.begin() + static_cast<std::ptrdiff_t>(i));
        }
    }
    ChannelAssigns scratch;
    for (SubShader* subShader : subShaders)
        subShader->BuildChannels(scratch, defaultProperties);
}

void IntShader::PostLoad()
{
    for (SubShader* subShader : subShaders)
        subShader->ComputeRenderPaths();

    const int lodLimit = lod == -1 ? g_GlobalMaximumShaderLOD : lod;
    for (int level = 0; level < kRenderPathLevelCount; ++level)
    {
        chosenSubShader[level] = -1;
        for (size_t i = 0; i < subShaders.size(); ++i)
        {
            if (subShaders[i]->lod <= lodLimit && (subShaders[i]->renderPathMask & (1 << level)) != 0)
            {
                chosenSubShader[level] = static_cast<int>(i);
                break;
            }
        }
        // A cheaper path that already has an earlier subshader is used instead.
        if (level >= kRenderPathForward)
            for (int lower = 0; lower < level; ++lower)
                if (chosenSubShader[lower] != -1 && chosenSubShader[lower] < chosenSubShader[level])
                    chosenSubShader[level] = -1;
    }

    queue = kDefaultRenderQueue;
    ignoreProjector = false;
    if (subShaders.empty())
        return;
    const std::map<int, int>& tags = subShaders[0]->tags;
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
    for (const SubShader* subShader : subShaders)
    {
        const auto found = subShader->tags.find(tagID);
        if (found != subShader->tags.end())
            return found->second;
        if (firstSubShaderOnly)
            break;
    }
    return -1;
}

PropertySheet* IntShader::CreatePropertySheet() const
{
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
    for (size_t i = 0; i < subShaders.size(); ++i)
    {
        const auto found = subShaders[i]->tags.find(tagID);
        if (found != subShaders[i]->tags.end() && found->second == valueID)
            return static_cast<int>(i);
    }
    return -1;
}

Pass* IntShader::GetPassWithLightMode(const char* lightMode) const
{
    for (const SubShader* subShader : subShaders)
        for (int i = 0; i < subShader->passCount; ++i)
        {
            const char* mode = LightModeText(*subShader->passes[i]);
            if (mode != nullptr && StrICmp(mode, lightMode) == 0)
                return subShader->passes[i];
        }
    return nullptr;
}

bool ParseRenderQueue(const char* text, int& outQueue)
{
    const std::string upper = ToUpper(std::string(text));
    for (const NamedQueue& named : kNamedQueues)
    {
        const size_t length = std::strlen(named.name);
        if (upper.compare(0, length, named.name) != 0)
            continue;
        if (upper.size() == length)
        {
            outQueue = named.queue;
            return true;
        }
        int offset = 0;
        if (ParseSignedInteger(upper.c_str() + length, offset))
        {
            outQueue = named.queue + offset;
            return true;
        }
    }
    return false;
}

} // namespace ShaderKit
