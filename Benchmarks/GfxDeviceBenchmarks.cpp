// The rendering device's hot paths: state changes that the cache answers
// without GL, and vertices streamed through the dynamic vertex buffer. A GL
// table of empty functions isolates the device's own cost; the Mesa
// variant adds the driver's (llvmpipe, 64x64 pbuffer; run with
// EGL_PLATFORM=surfaceless).

#include "Runtime/GfxDevice/ChannelAssigns.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/VBO.h"
#include "Runtime/GfxDevice/opengles/GLESFunctions.h"
#include "Tests/Smoke/HeadlessGLContext.h"

#include <benchmark/benchmark.h>

#include <cstring>
#include <memory>
#include <type_traits>

namespace
{
template <class Signature> struct EmptyFunction;

template <class Result, class... Args> struct EmptyFunction<Result (*)(Args...)>
{
    static Result Call(Args...)
    {
        if constexpr (!std::is_void_v<Result>)
            return Result();
    }
};

GLESFunctions& EmptyGLESFunctions()
{
    static GLESFunctions s_Table;
#define KESTROM_EMPTY_FUNCTION(returnType, name, parameters)                                                 \
    s_Table.name = &EmptyFunction<decltype(s_Table.name)>::Call;
    KESTROM_GLES_CORE_FUNCTIONS(KESTROM_EMPTY_FUNCTION)
    KESTROM_GLES_EXTENSION_FUNCTIONS(KESTROM_EMPTY_FUNCTION)
#undef KESTROM_EMPTY_FUNCTION
    return s_Table;
}

// The device on the empty table while it lives.
struct DeviceWithoutGL
{
    DeviceWithoutGL() : previous(g_GL)
    {
        g_GL = &EmptyGLESFunctions();
        device.reset(GfxDevice::Create());
    }
    ~DeviceWithoutGL()
    {
        device.reset();
        g_GL = previous;
    }
    GLESFunctions* previous;
    std::unique_ptr<GfxDevice> device;
};

void BM_StateCacheHits(benchmark::State& state)
{
    DeviceWithoutGL gl;
    GfxDevice& device = *gl.device;
    BlendStateDesc alphaBlend;
    alphaBlend.srcBlend = alphaBlend.srcBlendAlpha = kBlendSrcAlpha;
    alphaBlend.dstBlend = alphaBlend.dstBlendAlpha = kBlendOneMinusSrcAlpha;
    alphaBlend.alphaTest = kFuncGreater;
    const DeviceBlendState* blend = device.CreateBlendState(alphaBlend);
    const DeviceDepthState* depth = device.CreateDepthState(DepthStateDesc());
    const DeviceRasterState* raster = device.CreateRasterState(RasterStateDesc());
    const ColorRGBAf white(1, 1, 1, 1);
    for (auto _ : state)
    {
        device.SetBlendState(blend, 0.5f);
        device.SetDepthState(depth);
        device.SetRasterState(raster);
        device.SetColor(white);
        device.SetNormalizationBackface(kNormalizationScale, false);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * 5);
}
BENCHMARK(BM_StateCacheHits);

// Each iteration streams one chunk of 256 coloured quads (1,024 vertices).
void StreamQuads(benchmark::State& state, GfxDevice& device)
{
    const int kVertices = 1024;
    const uint32_t mask = kVertexChannelMaskVertex | kVertexChannelMaskColor | kVertexChannelMaskUV;
    ChannelAssigns channels;
    channels.Bind(kVertexChannelVertex, kShaderTargetVertex);
    channels.Bind(kVertexChannelColor, kShaderTargetColor);
    channels.Bind(kVertexChannelUV, kShaderTargetTexCoord0);
    struct Vertex
    {
        float position[3];
        uint8_t color[4];
        float uv[2];
    };
    for (auto _ : state)
    {
        DynamicVBO& dynamic = device.GetDynamicVBO();
        void* memory = nullptr;
        void* indices = nullptr;
        if (!dynamic.GetChunk(mask, kVertices, 0, DynamicVBO::kDrawQuads, &memory, &indices))
        {
            state.SkipWithError("the dynamic buffer refused the chunk");
            break;
        }
        Vertex* vertices = static_cast<Vertex*>(memory);
        for (int i = 0; i < kVertices; ++i)
        {
            const float x = float((i / 4) % 16) * 4.0f + float((i + 1) & 2);
            const float y = float((i / 64) * 4) + float(i & 2);
            vertices[i] = Vertex{{x, y, 0.0f}, {255, 255, 255, 255}, {x / 64.0f, y / 64.0f}};
        }
        dynamic.ReleaseChunk(kVertices, 0);
        dynamic.DrawChunk(channels, kVertices / 2);
    }
    state.SetItemsProcessed(state.iterations() * kVertices);
}

void BM_DynamicVBOVertices(benchmark::State& state)
{
    DeviceWithoutGL gl;
    StreamQuads(state, *gl.device);
}
BENCHMARK(BM_DynamicVBOVertices);

void BM_DynamicVBOVerticesMesa(benchmark::State& state)
{
    HeadlessGLContext context;
    if (!context.Create(64, 64))
    {
        state.SkipWithError(("no headless GL context: " + context.GetError()).c_str());
        return;
    }
    GLESFunctions* previous = g_GL;
    g_GL = &GetSystemGLESFunctions();
    std::unique_ptr<GfxDevice> device(GfxDevice::Create());
    Matrix4x4f projection;
    projection.SetOrtho(0, 64, 0, 64, -1, 1);
    device->SetViewport(0, 0, 64, 64);
    device->SetProjectionMatrix(projection);
    StreamQuads(state, *device);
    device->FinishRendering();
    device.reset();
    g_GL = previous;
}
BENCHMARK(BM_DynamicVBOVerticesMesa);
} // namespace
