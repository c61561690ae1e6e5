/*
 * Fills the device's cached GL state with values no real setting uses, so the next set of each
 * state differs from the cache and reaches GL. The device state's constructor clears its pointers
 * and target fields and then runs the same reset that can later be called again. The
 * immediate-mode part prepares its quad index table once, as that table never depends on GL.
 */
#include "Runtime/GfxDevice/opengles/GfxDeviceState.h"

#include "Runtime/GfxDevice/opengles/DynamicVBOGLES.h"

#include <cstring>

TextureUnitStateGLES::TextureUnitStateGLES()
{
    Invalidate();
    // Units the reset never reaches (beyond the GL's count) report no texture.
    texID = 0;
}

void TextureUnitStateGLES::Invalidate()
{
    texID = kStateNotSet;
    combColor = 0xFFFFFFFFu;
    combAlpha = 0xFFFFFFFFu;
    texGen = kStateNotSet;
    matrix = Matrix4x4f::identity;
    bias = 1000000.0f;
    identityMatrix = true;
    identityLoaded = false;
    enabled = false;
    texGenFromPositions = false;
    texGenFromNormals = false;
}

// The caller provides room for six indices per quad. Quad 1 has first = 4 and yields 5, 6, 4, 6,
// 7, 4. Indices are 16 bits wide, so quadCount must not exceed 16384.
void FillQuadIndices(uint16_t* outIndices, int quadCount)
{
    for (int quad = 0; quad < quadCount; ++quad)
    {
        uint16_t* indices = outIndices + quad * kQuadIndicesPerQuad;
        const uint16_t first = static_cast<uint16_t>(quad * 4);
        indices[0] = first + 1;
        indices[1] = first + 2;
        indices[2] = first;
        indices[3] = first + 2;
        indices[4] = first + 3;
        indices[5] = first;
    }
}

ImmediateModeGLES::ImmediateModeGLES() : mode(0)
{
    // Attributes the caller never sets before its first vertex are thus zero, not garbage.
    std::memset(&current, 0, sizeof(current));
    FillQuadIndices(quadIndices, kImmediateQuadCount);
}

GfxDeviceState::GfxDeviceState()
    : framebuffer(0), nextTextureID(0), texEnvStages(nullptr), texEnvProperties(nullptr),
      currentBlendState(nullptr), currentDepthState(nullptr), currentRasterState(nullptr),
      activeTargetIsDepthOnly(false), activeColorSurface(nullptr), activeDepthSurface(nullptr), activeLevel(0),
      defaultFramebuffer(-1)
{
    Invalidate();
}

// Defined here because the unique_ptr member needs the complete DynamicGLESVBO type, which the
// header only declares.
GfxDeviceState::~GfxDeviceState() = default;

// Leaves the texture units, the state-object maps and the active target as they are.
void GfxDeviceState::Invalidate()
{
    framebuffer = 0;
    depthFunc = kStateNotSet;
    depthWrite = kStateNotSet;
    blendEnabled = kStateNotSet;
    srcBlend = dstBlend = srcBlendAlpha = dstBlendAlpha = kStateNotSet;
    alphaFunc = kStateNotSet;
    alphaValue = -1.0f;
    culling = kStateNotSet;
    backface = false;
    userBackface = false;
    normalization = kStateNotSet;
    scissorEnabled = kStateNotSet;
    lighting = kStateNotSet;
    InvalidateColor(matDiffuse);
    InvalidateColor(matAmbient);
    InvalidateColor(matSpecular);
    InvalidateColor(matEmissive);
    InvalidateColor(ambientLight);
    shininess = -1.0f;
    colorMaterial = kStateNotSet;
    polygonOffsetFactor = -1000.0f;
    polygonOffsetUnits = -1000.0f;
    colorWriteMask = kStateNotSet;
    InvalidateColor(color);
    activeTextureUnit = kStateNotSet;
    texGenPositionUnits = 0;
    texGenNormalUnits = 0;
    for (VertexLightStateGLES& light : lights)
        light = VertexLightStateGLES();
    dynamicVBO.reset();
    for (int i = 0; i < 4; ++i)
    {
        viewport[i] = 0;
        scissorRect[i] = 0;
    }
    texEnvStages = nullptr;
    texEnvProperties = nullptr;
    stencilRef = kStateNotSet;
    viewMatrix = Matrix4x4f::identity;
    worldMatrix = Matrix4x4f::identity;
    projectionMatrix = Matrix4x4f::identity;
}
