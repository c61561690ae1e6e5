#pragma once
// ShaderKit::Pass: one rendering pass of a subshader. Its fixed-function
// state (blend, depth, cull, alpha test, lighting, material, fog), texture
// stages and channel bindings go to the device when the pass is applied;
// values that name a property are read from the material's sheet then.
// Passes are made by the shader language and shared between subshaders by
// reference count.

#include "External/shaderkit/Library/ParserObjects.h"
#include "Runtime/GfxDevice/ChannelAssigns.h"
#include "Runtime/GfxDevice/GfxDeviceTypes.h"

#include <cstdint>
#include <map>
#include <string>
#include <vector>

class GfxDevice;
struct TextureCombiners;

namespace ShaderKit
{
class PropertySheet;

float ResolveFloat(const FloatVal& value, const PropertySheet* sheet);
// r, g, b, a (or x, y, z, w).
void ResolveVector(const VectorVal& value, const PropertySheet* sheet, float out[4]);

// The programs of one pass slot, one per keyword variant. This device runs
// no GPU programs, so a set that was offered any program has failed.
class ProgramSet
{
public:
    ProgramSet() = default;
    ProgramSet(const ProgramSet&) = delete;
    ProgramSet& operator=(const ProgramSet&) = delete;

    void Retain() { ++m_RefCount; }
    void Release();
    // Records that a program was offered and, since none can run here, rejected.
    void RejectProgram() { m_HasEntries = m_HasFailed = true; }
    bool IsUsable() const { return m_HasEntries && !m_HasFailed; }
    bool HasEntries() const { return m_HasEntries; }
    bool UsesShadowKeywords() const { return m_UsesShadowKeywords; }
    void SetUsesShadowKeywords(bool uses) { m_UsesShadowKeywords = uses; }

private:
    ~ProgramSet() = default;

    int m_RefCount = 1;
    bool m_HasEntries = false;
    bool m_HasFailed = false;
    bool m_UsesShadowKeywords = false;
};

enum ProgramSlot
{
    kProgramSlotVertex = 1,
    kProgramSlotFragment = 2,
    kProgramSlotCount = 3,
};

// The fixed-function state block of a pass.
struct ShaderState
{
    ShaderState() = default;
    ~ShaderState();
    ShaderState(const ShaderState&) = delete;
    ShaderState& operator=(const ShaderState&) = delete;

    // Fog, lighting, material, vertex colour, blend, depth and raster state,
    // in that order.
    void Apply(GfxDevice& device, const PropertySheet* sheet) const;
    bool HasProgram(int slot) const { return programs[slot] != nullptr; }
    // Takes over one reference of the set.
    void SetProgramSet(int slot, ProgramSet* set);

    const DeviceBlendState* blendState = nullptr;
    const DeviceDepthState* depthState = nullptr;
    const DeviceRasterState* rasterState = nullptr;
    FloatVal alphaRef = FloatVal::Literal(0.0f);
    FloatVal shininess = FloatVal::Literal(0.0f);
    bool lighting = false;
    bool alphaToMask = false;
    VectorVal color = VectorVal::Literal(0, 0, 0, 1);
    VectorVal diffuse = VectorVal::Literal(0, 0, 0, 1);
    VectorVal ambient = VectorVal::Literal(0, 0, 0, 1);
    VectorVal specular = VectorVal::Literal(0, 0, 0, 1);
    VectorVal emission = VectorVal::Literal(0, 0, 0, 1);
    bool separateSpecular = false;
    FloatVal fogStart = FloatVal::Literal(0.0f);
    FloatVal fogEnd = FloatVal::Literal(1.0f);
    FloatVal fogDensity = FloatVal::Literal(1.0f);
    VectorVal fogColor = VectorVal::Literal(0, 0, 0, 0);
    int fogMode = kFogDisabled; // -1: the global fog mode
    int colorMaterial = kColorMatDisabled;
    ProgramSet* programs[kProgramSlotCount] = {nullptr, nullptr, nullptr};
    bool hasUnsupportedProgram = false;
};

// One SetTexture block of a pass.
struct TextureStage
{
    int textureProperty = -1;
    int matrixProperty = -1;
    uint32_t colorCombiner = 0;
    uint32_t alphaCombiner = 0;
    VectorVal constantColor = VectorVal::Literal(0, 0, 0, 0);
    bool hasConstantColor = false;
};

enum PassKind
{
    kPassNormal = 0,
    kPassUsePass = 1, // a reference by name; never applied
    kPassGrab = 2,
};

// The light modes a pass can declare through its "LIGHTMODE" tag.
enum PassLightMode
{
    kLightModeAlways = 0,
    kLightModeVertex,
    kLightModeVertexLM,
    kLightModeVertexLMRGBM,
    kLightModeForwardBase,
    kLightModeForwardAdd,
    kLightModePrepassBase,
    kLightModePrepassFinal,
    kLightModeShadowCaster,
    kLightModeShadowCollector,
    kLightModeCount
};

enum
{
    kPassOptionSoftVegetation = 1 << 0, // requirement option bits 0-15
    kPassLightModeShift = 16,           // light mode in bits 16-23
};

class Pass
{
public:
    explicit Pass(int kind);
    Pass(const Pass&) = delete;
    Pass& operator=(const Pass&) = delete;

    void Retain() { ++m_RefCount; }
    void Release();

    // Reads the "LIGHTMODE" and "REQUIREOPTIONS" tags into the requirements;
    // returns the light mode.
    int ComputeRequirements();
    // Whether this device can run the pass; the first success makes the
    // pass's combiner object.
    bool IsSupported(const PropertySheet* sheet);
    // Completes the pass's own bindings and merges them into out.
    void BuildChannels(ChannelAssigns& out, const PropertySheet* sheet);
    // Sends the pass to the device; the bindings to draw with, or null for
    // a pass that draws nothing.
    const ChannelAssigns* ApplyPass(GfxDevice& device, const PropertySheet* sheet);
    bool UsesShadowPrograms() const;
    // True when a draw with the pass under the sheet can change neither a
    // pixel nor a depth: a fixed-function pass whose fragments all come out
    // with alpha 0 (a zero constant alpha, or a zero vertex alpha where the
    // caller knows every vertex has one, carried through its stages),
    // blended by their own alpha onto what is there, with depth writes off.
    // A fully faded quad is such a draw; its drawers skip it.
    bool DrawsNothing(const PropertySheet* sheet, bool vertexAlphaIsZero = false) const;

    ShaderState& GetState() { return m_State; }
    const ShaderState& GetState() const { return m_State; }
    ChannelAssigns& GetChannels() { return m_Channels; }
    const std::string& GetName() const { return m_Name; }
    void SetName(const std::string& name) { m_Name = name; }
    int GetKind() const { return m_Kind; }
    std::vector<TextureStage>& GetTextureStages() { return m_TextureStages; }
    const std::vector<TextureStage>& GetTextureStages() const { return m_TextureStages; }
    const TextureCombiners* GetCombiners() const { return m_Combiners; }
    int GetRefCount() const { return m_RefCount; }
    int GetRequirements() const { return m_Requirements; }
    // Tag-name ID to tag-value ID (the tag registry's IDs).
    std::map<int, int>& GetTags() { return m_Tags; }
    const std::map<int, int>& GetTags() const { return m_Tags; }
    int GetGrabTextureProperty() const { return m_GrabTextureProperty; }
    void SetGrabTextureProperty(int property) { m_GrabTextureProperty = property; }

private:
    ~Pass();
    bool IsStateSupported() const;
    bool NeedsVaryingColor() const;
    void DeriveFixedFunctionChannels(const PropertySheet* sheet);

    ShaderState m_State;
    ChannelAssigns m_Channels;
    std::string m_Name;
    int m_Kind;
    std::vector<TextureStage> m_TextureStages;
    TextureCombiners* m_Combiners = nullptr;
    int m_RefCount = 1;
    int m_Requirements = 0;
    std::map<int, int> m_Tags;
    int m_GrabTextureProperty = -1;
};

// Lends the device the stage records above (its TextureStageServices).
void InstallTextureStageServices();

// The scene's fog mode, which passes that state none of their own follow;
// the scene's render settings set it when they load (0 until then).
int GetGlobalFogMode();
void SetGlobalFogMode(int mode);

// Whether the render loop is drawing the objects of a run: only then may a
// stage set reuse the texture environments it applied last. The render loop
// installs its flag's query; without one the answer is false.
void SetRenderLoopQuery(bool (*isInsideRenderLoop)());

// Applying a grab pass copies the screen into a texture through the camera
// layer's hook (with the property the texture is published under, -1 for
// "_GrabTexture"); without a hook a grab pass does nothing. Both draw nothing.
void SetGrabPassHook(void (*grab)(int grabTextureProperty));

} // namespace ShaderKit
