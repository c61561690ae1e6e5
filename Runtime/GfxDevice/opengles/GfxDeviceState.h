#pragma once
// The device's cache of the GL state it last set. Reset values mean "not
// set" and force the next set of that state to reach GL. Private to the
// device's units (and tests that look inside).

#include "Runtime/GfxDevice/GfxDeviceTypes.h"
#include "Runtime/Math/Matrix4x4.h"

#include <atomic>
#include <cstdint>
#include <map>
#include <unordered_map>
#include <memory>
#include <tuple>
#include <vector>

class DynamicGLESVBO;
struct RenderSurface;
struct TextureCombiners;
namespace ShaderKit
{
class PropertySheet;
}

enum
{
    kStateNotSet = -1,
    kQuadIndicesPerQuad = 6,
    kImmediateQuadCount = 256,
    // Flush an immediate list once it holds more than this many vertices
    // and sits on a primitive boundary.
    kImmediateFlushThreshold = 251,
};

struct TextureUnitStateGLES
{
    int texID;
    uint32_t combColor; // 0xFFFFFFFF = not set
    uint32_t combAlpha;
    int texGen;
    Matrix4x4f matrix;
    float bias;
    bool identityMatrix;
    bool identityLoaded; // GL's matrix for the unit is known to be identity
    bool enabled;        // 2D texturing on
    bool texGenFromPositions;
    bool texGenFromNormals;

    TextureUnitStateGLES();
    void Invalidate();
};

struct VertexLightStateGLES
{
    int enabled = kStateNotSet;
    float attenQuad = -1.0f;
    float spotAngle = -1000.0f;
};

// Two triangles per quad of four vertices: 4q+1, 4q+2, 4q, 4q+2, 4q+3, 4q.
void FillQuadIndices(uint16_t* outIndices, int quadCount);

// One immediate vertex: 92 bytes.
struct ImmediateVertexGLES
{
    float position[3];
    float normal[3];
    uint8_t color[4];
    float texCoords[8][2];
};

struct ImmediateModeGLES
{
    std::vector<ImmediateVertexGLES> vertices;
    ImmediateVertexGLES current;
    int mode;
    uint16_t quadIndices[kImmediateQuadCount * kQuadIndicesPerQuad];

    ImmediateModeGLES();
};

// Orders descriptions field by field: equal descriptions share one object.
template <class Desc> struct StateDescLess;

template <> struct StateDescLess<BlendStateDesc>
{
    bool operator()(const BlendStateDesc& a, const BlendStateDesc& b) const
    {
        return std::tie(a.srcBlend, a.dstBlend, a.srcBlendAlpha, a.dstBlendAlpha, a.renderTargetWriteMask,
                        a.alphaTest, a.alphaToMask) < std::tie(b.srcBlend, b.dstBlend, b.srcBlendAlpha,
                                                               b.dstBlendAlpha, b.renderTargetWriteMask,
                                                               b.alphaTest, b.alphaToMask);
    }
};

template <> struct StateDescLess<DepthStateDesc>
{
    bool operator()(const DepthStateDesc& a, const DepthStateDesc& b) const
    {
        return std::tie(a.depthWrite, a.depthFunc) < std::tie(b.depthWrite, b.depthFunc);
    }
};

template <> struct StateDescLess<RasterStateDesc>
{
    bool operator()(const RasterStateDesc& a, const RasterStateDesc& b) const
    {
        return std::tie(a.cullMode, a.depthBias, a.slopeScaledDepthBias) <
               std::tie(b.cullMode, b.depthBias, b.slopeScaledDepthBias);
    }
};

struct GfxDeviceState
{
    GfxDeviceState();
    ~GfxDeviceState();

    int framebuffer; // render-texture frame buffer; forgotten, not deleted, by a reset
    std::atomic<int> nextTextureID;

    int depthFunc; // GL function, 0 = test off
    int depthWrite;
    int blendEnabled;
    int srcBlend;
    int dstBlend;
    int srcBlendAlpha;
    int dstBlendAlpha;
    int alphaFunc; // GL function, 0 = test off
    float alphaValue;
    int culling;
    bool backface;
    bool userBackface; // front face is clockwise when the two flags are equal
    int normalization;
    int scissorEnabled;
    int lighting;
    float matDiffuse[4];
    float matAmbient[4];
    float matSpecular[4];
    float matEmissive[4];
    float ambientLight[4];
    float shininess;
    int colorMaterial;
    float polygonOffsetFactor;
    float polygonOffsetUnits;
    int colorWriteMask;
    float color[4];
    TextureUnitStateGLES textures[8];
    int activeTextureUnit;
    uint32_t texGenPositionUnits;
    uint32_t texGenNormalUnits;
    VertexLightStateGLES lights[8];
    std::unique_ptr<DynamicGLESVBO> dynamicVBO;
    int viewport[4];
    int scissorRect[4];
    const TextureCombiners* texEnvStages;
    const ShaderKit::PropertySheet* texEnvProperties;

    std::map<BlendStateDesc, std::unique_ptr<DeviceBlendState>, StateDescLess<BlendStateDesc>> blendStates;
    std::map<DepthStateDesc, std::unique_ptr<DeviceDepthState>, StateDescLess<DepthStateDesc>> depthStates;
    std::map<RasterStateDesc, std::unique_ptr<DeviceRasterState>, StateDescLess<RasterStateDesc>>
        rasterStates;
    const DeviceBlendState* currentBlendState;
    const DeviceDepthState* currentDepthState;
    int stencilRef;
    const DeviceRasterState* currentRasterState;

    ImmediateModeGLES immediate;
    Matrix4x4f viewMatrix;
    Matrix4x4f worldMatrix;
    Matrix4x4f projectionMatrix;

    // Set by the render-surface code while a depth-only render texture is the
    // active target: colour writes and colour clears then do nothing.
    bool activeTargetIsDepthOnly;

    // The active render target; not part of the cache, so a reset keeps it.
    RenderSurface* activeColorSurface;
    RenderSurface* activeDepthSurface;
    int activeLevel;
    int defaultFramebuffer; // -1 until queried

    // What the memory budget holds for each uploaded texture name.
    std::unordered_map<int, int64_t> textureBytes;

    // Puts every cached value back to "not set" (without touching GL).
    void Invalidate();
};

// The shader inputs whose GL client arrays are enabled (bits as in
// ChannelAssigns' target mask). One per process: every draw path shares it.
uint32_t& ClientArrayMaskGLES();

// Clears a cached colour so the next set reaches GL.
inline void InvalidateColor(float color[4])
{
    color[0] = color[1] = color[2] = color[3] = -1.0f;
}
