#pragma once
// ShaderKit::IntShader: a parsed shader, an ordered list of alternative
// subshaders, each an ordered list of passes with tags and a level of
// detail. After conversion it resolves its fallback and dependencies, drops
// the subshaders this device cannot run, and on PostLoad chooses one
// subshader per rendering path and reads its render queue and projector
// flag from the first subshader's tags.

#include "Runtime/GfxDevice/ChannelAssigns.h"

#include <map>
#include <string>
#include <utility>
#include <vector>

namespace ShaderKit
{
class Pass;
class PropertySheet;

enum RenderPathLevel
{
    kRenderPathVertexLit = 0,
    kRenderPathVertexLitLightmapped,
    kRenderPathForward,
    kRenderPathDeferred,
    kRenderPathLevelCount
};

enum
{
    kDefaultRenderQueue = 2000,
};

// The most passes a subshader may take through "UsePass". A used pass may
// itself have come through "UsePass", so without a bound each level of
// shaders that use the one below k times multiplies its passes by k: five
// shaders of 60 uses each, 3.7 KB of text, made 13 million passes in 5 s
// (and one level more, 6 GB). A subshader written by hand holds a few.
const size_t kMostUsedPassesPerSubShader = 256;

// One implementation of a shader. Its passes are shared by reference count
// (a "UsePass" shares another shader's passes); only the first passCount
// passes are drawn.
class SubShader
{
public:
    SubShader() = default;
    ~SubShader();
    SubShader(const SubShader&) = delete;
    SubShader& operator=(const SubShader&) = delete;

    // Takes over the caller's reference; the pass is counted.
    void AppendPass(Pass* pass);
    void InsertPassAtFront(Pass* pass);
    // Appends (retained, not counted) every pass of this subshader named
    // name to target; the number appended, or -1, with nothing appended,
    // when there are more than room of them.
    int AppendPassesNamed(const std::string& name, SubShader& target, size_t room) const;

    void ComputeRenderPaths();
    // Drops what this device cannot run; false when the subshader cannot run.
    bool PrunePasses(const PropertySheet* sheet);
    void BuildChannels(ChannelAssigns& out, const PropertySheet* sheet);

    int GetPassCount() const { return passCount; }
    Pass* GetPass(int index) const { return passes[index]; }

    std::vector<Pass*> passes;
    int passCount = 0;
    std::map<int, int> tags; // tag ID -> tag ID
    ChannelAssigns channels;
    int lod = 0;
    int renderPathMask = 0;
    bool hasForwardAdd = false;
    bool forwardAddUsesShadows = false;
    bool onlyShadowPassesLeft = false;
};

// The most shaders a fallback chain links behind one shader; a longer chain
// is cut with an error where it passes this. It bounds the walks over the
// chain and the parses that wait on each other.
const int kMostFallbackLinks = 32;

// Its subshaders are its own followed by those of its fallback chain. The
// fallback is linked, not copied, so a chain costs what its shaders store.
// Shared by count: a shader falling back to this one holds a reference.
class IntShader
{
public:
    IntShader();
    // Releases the fallback; deleting a shader others fall back to is wrong
    // (use Release).
    ~IntShader();
    void Retain() { ++m_RefCount; }
    void Release();
    IntShader(const IntShader&) = delete;
    IntShader& operator=(const IntShader&) = delete;

    // At the end of conversion, in this order; shaderName is the name of the
    // shader being parsed (for messages).
    void ResolveFallback(const std::string& shaderName);
    void ResolveDependenciesAndPrune(const std::string& shaderName);
    // Subshader choice per render path, queue and projector flag.
    void PostLoad();

    // The tag's value ID, or -1.
    int GetTag(int tagID, bool firstSubShaderOnly) const;
    // A copy of the declared defaults (an empty sheet when there are none).
    PropertySheet* CreatePropertySheet() const;
    // The shader name of the first dependency called name, or null.
    const std::string* GetDependency(const std::string& name) const;
    // The first subshader whose tag has the value, or -1.
    int GetSubShaderWithTagValue(int tagID, int valueID) const;
    // The first counted pass of any subshader whose "LIGHTMODE" is lightMode
    // (any case), or null.
    Pass* GetPassWithLightMode(const char* lightMode) const;

    // index counts through the fallback chain; below GetSubShaderCount.
    SubShader& GetSubShader(int index) const;
    int GetSubShaderCount() const { return static_cast<int>(ownSubShaders.size()) + m_FallbackSubShaderCount; }
    // The passes drawn by the first subshader (0 when there is none).
    int GetFirstSubShaderPassCount() const { return GetSubShaderCount() == 0 ? 0 : GetSubShader(0).passCount; }
    // The shaders linked behind this one.
    int GetFallbackLinks() const { return m_FallbackLinks; }

    // The index of the first subshader of the chain for which found is true,
    // or -1.
    template<class Predicate>
    int FindSubShader(Predicate found) const
    {
        int index = 0;
        for (const IntShader* shader = this; shader != nullptr; shader = shader->m_Fallback)
            for (SubShader* subShader : shader->ownSubShaders)
            {
                if (found(*subShader))
                    return index;
                ++index;
            }
        return -1;
    }

    std::vector<SubShader*> ownSubShaders; // without the fallback's
    int chosenSubShader[kRenderPathLevelCount];
    int queue = kDefaultRenderQueue;
    int lod = -1; // -1: the global maximum
    bool ignoreProjector = false;
    PropertySheet* defaultProperties = nullptr;
    std::string fallbackName;
    std::vector<std::pair<std::string, std::string>> dependencies; // (dependency name, shader name)
    std::vector<int> usedShaders; // instance IDs of the shader assets referred to

private:
    IntShader* m_Fallback = nullptr; // retained
    int m_FallbackSubShaderCount = 0;
    int m_FallbackLinks = 0;
    int m_RefCount = 1;
};

// A "QUEUE" tag text: a queue name ("Background", "Geometry", "AlphaTest",
// "Transparent", "Overlay", any case) optionally followed by a signed
// offset. False when the text names no queue.
bool ParseRenderQueue(const char* text, int& outQueue);

// The parsed shader of the loaded shader asset of that name (parsed on the
// spot when it waits for it), or null; outInstanceID (when given) receives
// the asset's instance ID, 0 when none. A shader that is itself being parsed
// is not found. Defined with the shader asset.
IntShader* FindShaderKitShader(const std::string& name, int* outInstanceID);
// Whether the shader asset of that name is being parsed (a lookup of it finds
// nothing).
bool IsShaderKitShaderBeingParsed(const std::string& name);

} // namespace ShaderKit
