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

#include <cstdint>
#include <cstring>
#include <memory>
#include <type_traits>
#include <vector>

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

// The frame's draw budget meters draws only in a frame the shell opened:
// argument 1 opens one (every draw counted and its fill estimated), 0 runs
// the same draws outside a frame, unmetered. A frame is reopened every
// 1,000 draws in both, with room for all of them.
const int kDrawsAFrame = 1000;

void OpenFrameEvery(GfxDevice& device, bool metered, int64_t draw)
{
    // Stats alone (false) leave the budget's frame unopened.
    if (draw % kDrawsAFrame == 0)
        device.BeginFrameStats(metered);
}

void LeaveRoomForEveryDraw(GfxDevice& device, int trianglesADraw)
{
    device.GetDrawBudget().SetLimits(kDrawsAFrame, int64_t(kDrawsAFrame) * trianglesADraw);
    device.GetDrawBudget().SetFillLimit(1e12);
}

// Each iteration streams one chunk of 256 coloured quads (1,024 vertices).
void StreamQuads(benchmark::State& state, GfxDevice& device, bool metered)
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
    int64_t draws = 0;
    for (auto _ : state)
    {
        OpenFrameEvery(device, metered, draws++);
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
    const bool metered = state.range(0) != 0;
    LeaveRoomForEveryDraw(*gl.device, 512);
    StreamQuads(state, *gl.device, metered);
}
BENCHMARK(BM_DynamicVBOVertices)->Arg(0)->Arg(1);

// One mesh buffer drawn again and again, as the renderers of one mesh draw
// it: a quad (2 triangles) and a 64 x 64 grid (8,192 triangles); the second
// argument is metered as above.
void BM_MeshDraws(benchmark::State& state)
{
    DeviceWithoutGL gl;
    GfxDevice& device = *gl.device;
    const int cells = int(state.range(0));
    const bool metered = state.range(1) != 0;
    std::vector<float> positions;
    for (int row = 0; row <= cells; ++row)
        for (int column = 0; column <= cells; ++column)
            positions.insert(positions.end(), {float(column) / cells - 0.5f, float(row) / cells - 0.5f, 0.0f});
    std::vector<uint16_t> indices;
    for (int row = 0; row < cells; ++row)
        for (int column = 0; column < cells; ++column)
        {
            const uint16_t corner = uint16_t(row * (cells + 1) + column);
            const uint16_t above = uint16_t(corner + cells + 1);
            indices.insert(indices.end(), {corner, uint16_t(corner + 1), above, uint16_t(corner + 1),
                                           uint16_t(above + 1), above});
        }
    VertexStreams streams;
    streams.channels[kVertexChannelVertex] = positions.data();
    streams.indexData = indices.data();
    streams.indexElementSize = 2;
    streams.indexCount = uint32_t(indices.size());
    streams.vertexCount = uint32_t(positions.size() / 3);
    VBO* vbo = device.CreateVBO();
    vbo->UpdateVertexData(streams);
    vbo->UpdateIndexData(streams);
    ChannelAssigns channels;
    channels.Bind(kVertexChannelVertex, kShaderTargetVertex);
    const int triangles = cells * cells * 2;
    LeaveRoomForEveryDraw(device, triangles);
    int64_t draws = 0;
    for (auto _ : state)
    {
        OpenFrameEvery(device, metered, draws++);
        vbo->DrawSubset(channels, 0, int(indices.size()), false, triangles, 0, int(streams.vertexCount), 0);
    }
    device.DeleteVBO(vbo);
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_MeshDraws)->Args({1, 0})->Args({1, 1})->Args({64, 0})->Args({64, 1});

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
    LeaveRoomForEveryDraw(*device, 512);
    StreamQuads(state, *device, state.range(0) != 0);
    device->FinishRendering();
    device.reset();
    g_GL = previous;
}
BENCHMARK(BM_DynamicVBOVerticesMesa)->Arg(0)->Arg(1);
} // namespace
