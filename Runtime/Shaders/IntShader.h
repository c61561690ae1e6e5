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
// What a shader takes from its fallback: copies of its subshaders, each
// counting one and one for each pass it shares, up to this many. The
// fallback holds its own fallback's copies, so without a bound a chain of
// n shaders, each falling back to the one before, held n^2/2 subshaders:
// 1,000 shaders of 60 bytes, 500,000 subshaders and 128 million pass
// references in 39 s. A chain written by hand takes a few dozen.
const size_t kMostFallbackCopies = 1024;

// One implementation of a shader. Its passes are shared by reference count
// (a fallback's subshaders share the fallback shader's passes); only the
// first passCount passes are drawn.
class SubShader
{
public:
    SubShader() = default;
    ~SubShader();
    SubShader(const SubShader&) = delete;
    SubShader& operator=(const SubShader&) = delete;

    // A new subshader sharing other's passes, with its tags, channels and LOD.
    static SubShader* CopyFrom(const SubShader& other);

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

class IntShader
{
public:
    IntShader();
    ~IntShader();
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

    SubShader& GetSubShader(int index) const { return *subShaders[index]; }
    int GetSubShaderCount() const { return static_cast<int>(subShaders.size()); }

    std::vector<SubShader*> subShaders;
    int chosenSubShader[kRenderPathLevelCount];
    int queue = kDefaultRenderQueue;
    int lod = -1; // -1: the global maximum
    bool ignoreProjector = false;
    PropertySheet* defaultProperties = nullptr;
    std::string fallbackName;
    std::vector<std::pair<std::string, std::string>> dependencies; // (dependency name, shader name)
    std::vector<int> usedShaders; // instance IDs of the shader assets referred to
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

} // namespace ShaderKit
