#pragma once
// What the rendering device can do, read once from GL when the device is
// created. The rest of the engine (texture upload, render textures, cameras,
// the shader system, lights) reads this record instead of asking GL.

#include <string>

// Texture format numbers 0-36 (see the texture classes); render-texture colour
// formats 0-7 (0 32-bit colour, 4 RGB 5-6-5, 5 RGBA 4-4-4-4, 6 RGBA 5-5-5-1).
enum
{
    kTexFormatTableSize = 37,
    kRTFormatTableSize = 8
};

// Non-power-of-two texture support.
enum NPOTSupport
{
    kNPOTNone = 0,
    kNPOTRestricted = 1, // clamp, no mipmaps
    kNPOTFull = 2,
};

struct GraphicsCaps
{
    GraphicsCaps();

    std::string rendererString;
    std::string vendorString;
    std::string versionString;
    std::string driverVersionString;

    int shaderCapsLevel;
    int maxLights;
    int maxAnisoLevel;
    // The most texture parameters a GPU program may declare; programs with
    // more are marked unsupported by the shader system.
    int maxProgramTextureParams;
    int maxTexUnits;
    int maxTextureSize;
    int maxRenderTextureSize;

    bool hasAnisoFilter;
    bool hasMipLevelBias;
    bool hasMipMaxLevel;
    bool hasFixedFunction;
    bool hasSrcDstColorBlend;
    bool hasSeparateAlphaBlend;
    bool hasRenderTargetMipmaps;

    bool supportsTextureFormat[kTexFormatTableSize];
    bool supportsRenderTextureFormat[kRTFormatTableSize];

    bool hasCubeMaps;
    bool has3DTextures;
    // 16-bit alpha textures; none of the devices here offers them.
    bool has16BitAlphaTextures;
    int npotSupport; // NPOTSupport
    bool hasRenderToTexture;
    // Vertex colour byte order for everything that writes vertex colours.
    bool needsBGRAVertexColors;
    bool hasVertexArrayObject;
    bool hasDepth24;
    bool isPowerVR;
    // Whether decoded images can be compressed as they load. No device here
    // can, so the request of a compressed load is always dropped.
    bool hasCompressOnLoad;
};

extern GraphicsCaps g_GraphicsCaps;

// Fills g_GraphicsCaps from the current GL context and prints the renderer,
// vendor, version and extension lines. Needs a current context.
void ReadGraphicsCaps();

// Whether the GL's extension string names the extension as a whole word. The
// string is fetched on first use and kept; ReadGraphicsCaps fetches it anew.
bool QueryGLExtension(const char* name);
