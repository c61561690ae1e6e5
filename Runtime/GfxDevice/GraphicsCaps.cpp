#include "Runtime/GfxDevice/GraphicsCaps.h"

GraphicsCaps g_GraphicsCaps;

// These defaults hold until the device reads the real values; they describe
// the most limited device the engine knows.
GraphicsCaps::GraphicsCaps()
    : shaderCapsLevel(5), maxLights(8), maxAnisoLevel(1), maxProgramTextureParams(1), maxTexUnits(1),
      maxTextureSize(256), maxRenderTextureSize(128), hasAnisoFilter(false), hasMipLevelBias(false),
      hasMipMaxLevel(false), hasFixedFunction(true), hasSrcDstColorBlend(false), hasSeparateAlphaBlend(false),
      hasRenderTargetMipmaps(false), hasCubeMaps(false), has3DTextures(false), has16BitAlphaTextures(false), npotSupport(kNPOTNone),
      hasRenderToTexture(false), needsBGRAVertexColors(false), hasVertexArrayObject(false), hasDepth24(false),
      isPowerVR(false), hasCompressOnLoad(false)
{
    for (int format = 0; format < kTexFormatTableSize; ++format)
        supportsTextureFormat[format] = format <= 12;
    for (int format = 0; format < kRTFormatTableSize; ++format)
        supportsRenderTextureFormat[format] = format == 7;
}
