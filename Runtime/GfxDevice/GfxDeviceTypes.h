#pragma once
// Values the engine hands to the rendering device: compare functions, blend
// modes, render-state descriptions, lights, fog and the draw statistics.

#include <cstdint>

enum CompareFunction
{
    kFuncDisabled = 0,
    kFuncNever,
    kFuncLess,
    kFuncEqual,
    kFuncLEqual,
    kFuncGreater,
    kFuncNotEqual,
    kFuncGEqual,
    kFuncAlways,
    kFuncCount
};

enum BlendMode
{
    kBlendZero = 0,
    kBlendOne,
    kBlendDstColor,
    kBlendSrcColor,
    kBlendOneMinusDstColor,
    kBlendSrcAlpha,
    kBlendOneMinusSrcColor,
    kBlendDstAlpha,
    kBlendOneMinusDstAlpha,
    kBlendSrcAlphaSaturate,
    kBlendOneMinusSrcAlpha,
    kBlendCount
};

enum CullMode
{
    kCullOff = 0,
    kCullFront = 1,
    kCullBack = 2,
};

// Shared by render settings, passes and the device.
enum FogMode
{
    kFogDisabled = 0,
    kFogLinear = 1,
    kFogExp = 2,
    kFogExp2 = 3,
};

enum TexGenMode
{
    kTexGenNone = 0,
    kTexGenSphereMap = 1,
    kTexGenObject = 2,
    kTexGenEyeLinear = 3,
    kTexGenCubeReflect = 4,
    kTexGenCubeNormal = 5,
};

enum ColorMaterialMode
{
    kColorMatDisabled = 0,
    kColorMatEmission = 1,
    kColorMatAmbientAndDiffuse = 2,
};

// GfxDevice::SetNormalizationBackface modes.
enum NormalizationMode
{
    kNormalizationDisabled = 0,
    kNormalizationFull = 1,
    kNormalizationScale = 2,
};

enum GfxClearFlags
{
    kGfxClearColor = 1,
    kGfxClearDepth = 2,
    kGfxClearStencil = 4,
    kGfxClearAll = 7,
};

// Colour write mask bits (15 = all channels).
enum ColorWriteMask
{
    kColorWriteA = 1,
    kColorWriteB = 2,
    kColorWriteG = 4,
    kColorWriteR = 8,
    kColorWriteAll = 15,
};

// Render-state descriptions. Equal descriptions yield one shared device
// object, so the device compares states by pointer.
struct BlendStateDesc
{
    int srcBlend = kBlendOne;
    int dstBlend = kBlendZero;
    int srcBlendAlpha = kBlendOne;
    int dstBlendAlpha = kBlendZero;
    int renderTargetWriteMask = kColorWriteAll;
    int alphaTest = kFuncDisabled; // CompareFunction
    bool alphaToMask = false;
};

struct DepthStateDesc
{
    bool depthWrite = true;
    int depthFunc = kFuncLess; // CompareFunction
};

struct RasterStateDesc
{
    int cullMode = kCullBack;
    int depthBias = 0;
    float slopeScaledDepthBias = 0.0f;
};

struct DeviceBlendState
{
    BlendStateDesc sourceState;
    unsigned int alphaFunc; // GL compare function of the alpha test
};

struct DeviceDepthState
{
    DepthStateDesc sourceState;
    unsigned int depthFunc; // GL compare function
};

struct DeviceRasterState
{
    RasterStateDesc sourceState;
};

// A light as the light code hands it to the device.
struct GfxLight
{
    float position[4]; // w = 0: directional, xyz the direction it shines towards
    float spotDirection[4];
    float color[4];
    float quadAtten;
    float spotAngle; // full cone in degrees; -1 = not a spot light
};

struct GfxFogParams
{
    int mode = kFogDisabled; // FogMode
    float color[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    float start = 0.0f;
    float end = 0.0f;
    float density = 0.0f;
};

// Draw statistics of the current frame, and the screen and render-texture
// sizes the profiler shows.
struct GfxDeviceStats
{
    struct StateChanges
    {
        int textureBinds = 0;
        int renderTargetChanges = 0;
        int vboUploads = 0;
        int vboUploadBytes = 0;
    };
    struct RedundantChanges
    {
        int textureBinds = 0;
    };
    struct DrawStats
    {
        int drawCalls = 0;
        int triangles = 0;      // as counted by the caller
        int drawnTriangles = 0; // what the draws actually issued
        int vertices = 0;
        int64_t drawTime = 0; // clock ticks spent inside draw calls
    };
    // Runs of objects drawn with one call (static and dynamic batches).
    struct BatchStats
    {
        int batches = 0;
        int objects = 0;
        int primitives = 0;
        int vertices = 0;
        int64_t fillTime = 0; // clock ticks spent gathering indices and vertices
    };

    StateChanges changes;
    RedundantChanges redundantChanges;
    DrawStats drawStats;
    BatchStats batchStats;

    int screenWidth = 64;
    int screenHeight = 64;
    int screenAntiAliasing = 0;
    int screenBytes = 64 * 64 * 12;
    int renderTextureBytes = 0;

    double clientFrameStart = 0.0;
    float clientFrameTime = 0.0f;
    bool clientFrameActive = false;

    void ResetFrame();
    void AddDrawCall(int triangles, int vertices, int64_t ticks, int drawnTriangles);
    void AddBatch(int objects, int primitives, int vertices, int64_t fillTicks);
};

// One colour or depth buffer of a render texture, made and destroyed through
// the device. A surface has a GL texture, a GL render buffer, or (a depth
// format's colour surface, a depth surface of format 0) neither.
struct RenderSurface
{
    int textureID = 0;    // GL texture name, 0 = none
    int width = 0;
    int height = 0;
    bool isPowerOfTwo = false;
    bool isColor = false;
    int renderBuffer = 0; // GL render buffer name, 0 = none
    int format = 0;       // render-texture colour format, or the depth format
    bool isCube = false;
    bool mipmap = false;
    int64_t chargedBytes = 0; // what the device's memory budget holds for it
};

// Draw timing ticks (a monotonic clock).
int64_t GetGfxTicks();
