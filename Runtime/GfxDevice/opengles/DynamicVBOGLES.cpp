/*
 * Streams short-lived geometry through one pair of heap blocks: GetChunk hands out room to write,
 * ReleaseChunk fixes how much was written, and DrawChunk may then issue it several times. The
 * calls must come in that order, because a chunk that is still locked, or whose channel mask is
 * zero, yields an empty draw. Later chunks reuse the same blocks, so pointers from GetChunk last
 * only until the next GetChunk, whose growth may move them. Two budgets can turn a chunk away: the
 * draw budget before any memory is touched, and the memory budget when a block must grow.
 */
#include "Runtime/GfxDevice/opengles/DynamicVBOGLES.h"

#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/opengles/GLESDraw.h"
#include "Runtime/GfxDevice/opengles/GLESFunctions.h"
#include "Runtime/GfxDevice/opengles/GfxDeviceState.h"
#include "Runtime/Utilities/LogAssert.h"

#include <algorithm>
#include <cstdlib>

namespace
{
bool UsesIndices(int renderMode)
{
    return renderMode == DynamicVBO::kDrawIndexedTriangles ||
           renderMode == DynamicVBO::kDrawIndexedTriangleStrip;
}

// The most triangles a chunk of this reservation can draw.
int64_t ReservedTriangles(int renderMode, uint32_t vertices, uint32_t indices)
{
    switch (renderMode)
    {
    case DynamicVBO::kDrawIndexedTriangles:
        return indices / 3;
    case DynamicVBO::kDrawTriangleStrip:
        // Each vertex after the first two adds a triangle. The guard keeps the unsigned
        // subtraction from wrapping for 0 or 1 vertices.
        return vertices > 2 ? vertices - 2 : 0;
    case DynamicVBO::kDrawQuads:
        // Four vertices make a quad of two triangles, so 8 vertices count as 4 triangles.
        return vertices / 2;
    default:
        return indices > 2 ? indices - 2 : 0;
    }
}
} // namespace

// The first blocks are not charged to the memory budget. If a malloc fails, its capacity starts at
// 0, and the first Reserve then allocates and charges the whole block, since realloc of a null
// pointer acts as malloc.
DynamicGLESVBO::DynamicGLESVBO(GfxDevice& device)
    : m_Device(device), m_Reallocate(&std::realloc), m_ChannelPointers(),
      m_VertexBuffer(std::malloc(kDynamicVBOInitialVertexBytes)),
      m_VertexCapacity(m_VertexBuffer != nullptr ? kDynamicVBOInitialVertexBytes : 0),
      m_IndexBuffer(std::malloc(kDynamicVBOInitialIndexBytes)),
      m_IndexCapacity(m_IndexBuffer != nullptr ? kDynamicVBOInitialIndexBytes : 0),
      m_RenderMode(kDrawIndexedTriangles), m_ReservedVertices(0), m_ReservedIndices(0)
{
}

DynamicGLESVBO::~DynamicGLESVBO()
{
    std::free(m_VertexBuffer);
    std::free(m_IndexBuffer);
    // Gives back only what Reserve charged, which is the growth past the first blocks. The device
    // must therefore outlive this object.
    m_Device.GetMemoryBudget().Give(m_ChargedBytes);
}

// Grows to exactly the bytes asked for; on failure (the budget's or the
// heap's) the old block and its capacity stay.
bool DynamicGLESVBO::Reserve(void*& buffer, size_t& capacity, size_t bytes, GraphicsMemoryKind kind)
{
    if (bytes <= capacity)
        return true;
    GraphicsMemoryBudget& budget = m_Device.GetMemoryBudget();
    // Only the difference is charged: growing from 32768 to 40000 bytes takes 7232.
    const int64_t growth = int64_t(bytes - capacity);
    if (!budget.Take(growth, kind, int(std::min<size_t>(bytes, INT32_MAX)), 1, 0))
        return false;
    // The result goes into a local first, because a failed realloc leaves the old block allocated
    // and overwriting the pointer would leak it.
    void* grown = m_Reallocate(buffer, bytes);
    if (grown == nullptr)
    {
        budget.Give(growth);
        return false;
    }
    m_ChargedBytes += growth;
    buffer = grown;
    capacity = bytes;
    return true;
}

bool DynamicGLESVBO::GetChunk(uint32_t channelMask, uint32_t maxVertices, uint32_t maxIndices, int renderMode,
                              void** outVertices, void** outIndices)
{
    if (renderMode < kDrawIndexedTriangles || renderMode > kDrawIndexedTriangleStrip)
    {
        ErrorString(FormatString("Dynamic vertex buffer: unknown primitive kind %d", renderMode));
        return false;
    }
    // A chunk the frame will refuse is not built: filling it (a trail's
    // points, an emitter's particles) costs what its draw would.
    m_RefusedByBudget = !m_Device.GetDrawBudget().HasRoomFor(ReservedTriangles(renderMode, maxVertices, maxIndices));
    if (m_RefusedByBudget)
    {
        m_Locked = false;
        m_ChannelMask = 0;
        return false;
    }
    m_Locked = true;
    // The extent cached for the previous chunk does not describe the new vertices, so it is
    // dropped here and again on release.
    m_MeasuredSource = kNotMeasured;
    m_RenderMode = renderMode;
    m_ChannelMask = channelMask;
    m_Stride = uint32_t(GetVertexStride(channelMask));

    // A request for 0 vertices still reserves 8, so the caller gets a block it can write to.
    const uint32_t vertices = maxVertices != 0 ? maxVertices : 8;
    // Sizes that are multiples of 4 are rounded up to 8: 3 vertices of 12 bytes give 36, which
    // becomes 40.
    size_t vertexBytes = size_t(vertices) * m_Stride;
    if (vertexBytes % 8 != 0)
        vertexBytes += 4;
    if (!Reserve(m_VertexBuffer, m_VertexCapacity, vertexBytes, kGraphicsMemoryVertexBuffer))
    {
        m_Locked = false;
        return false;
    }
    m_ReservedVertices = vertices;
    m_ReservedIndices = 0;
    *outVertices = m_VertexBuffer;

    // Strips and quads without caller indices end here with a reservation of 0 indices. outIndices
    // may be null only on this path; the indexed path below writes through it.
    if (maxIndices == 0 || !UsesIndices(renderMode))
    {
        if (outIndices != nullptr)
            *outIndices = nullptr;
        return true;
    }
    // A failed index growth is a refusal too: the caller must not write
    // indices past the old block.
    if (!Reserve(m_IndexBuffer, m_IndexCapacity, size_t(maxIndices) * sizeof(uint16_t), kGraphicsMemoryIndexBuffer))
    {
        ErrorString(
            FormatString("Dynamic vertex buffer: cannot grow the index buffer to %u indices", maxIndices));
        m_Locked = false;
        return false;
    }
    m_ReservedIndices = maxIndices;
    *outIndices = m_IndexBuffer;
    return true;
}

void DynamicGLESVBO::ReleaseChunk(uint32_t vertexCount, uint32_t indexCount)
{
    if (m_RefusedByBudget)
        return;
    if (vertexCount > m_ReservedVertices || indexCount > m_ReservedIndices)
    {
        ErrorString(
            FormatString("Dynamic vertex buffer: chunk released with %u vertices and %u indices, more than "
                         "the %u and %u it reserved",
                         vertexCount, indexCount, m_ReservedVertices, m_ReservedIndices));
        // Clamping keeps the draw inside the memory that was reserved, even when the caller
        // reports too much.
        vertexCount = std::min(vertexCount, m_ReservedVertices);
        indexCount = std::min(indexCount, m_ReservedIndices);
    }
    m_Locked = false;
    m_MeasuredSource = kNotMeasured;
    m_VertexCount = vertexCount;
    m_IndexCount = indexCount;
    // A zero mask marks the chunk as empty, and ChunkDraw then returns a draw with nothing in it.
    if (vertexCount == 0 || (UsesIndices(m_RenderMode) && indexCount == 0))
    {
        m_ChannelMask = 0;
        return;
    }
    GetInterleavedChannels(m_ChannelMask, static_cast<uint8_t*>(m_VertexBuffer), m_ChannelPointers);
}

const uint16_t* DynamicGLESVBO::GetQuadIndices()
{
    // Built on the first quad draw and kept afterwards, since the index pattern is the same for
    // every chunk.
    if (!m_QuadIndices)
    {
        m_QuadIndices.reset(new uint16_t[kDynamicVBOMaxQuads * kQuadIndicesPerQuad]);
        FillQuadIndices(m_QuadIndices.get(), kDynamicVBOMaxQuads);
    }
    return m_QuadIndices.get();
}

GLESDraw DynamicGLESVBO::ChunkDraw()
{
    // Nothing released, or still locked: nothing the GL may read.
    if (m_ChannelMask == 0 || m_Locked)
        return {};
    switch (m_RenderMode)
    {
    case kDrawIndexedTriangles:
        return {GL_TRIANGLES, m_IndexCount, static_cast<const uint16_t*>(m_IndexBuffer)};
    case kDrawTriangleStrip:
        return {GL_TRIANGLE_STRIP, m_VertexCount, nullptr};
    case kDrawQuads:
        // Whole quads only: a trailing partial quad would index past the
        // vertices written.
        return {GL_TRIANGLES,
                int64_t(std::min<uint32_t>(m_VertexCount / 4, kDynamicVBOMaxQuads)) * kQuadIndicesPerQuad,
                GetQuadIndices()};
    case kDrawIndexedTriangleStrip:
        return {GL_TRIANGLE_STRIP, m_IndexCount, static_cast<const uint16_t*>(m_IndexBuffer)};
    }
    return {};
}

// Measured once a chunk and vertex source: a chunk drawn once per pass or
// per material is read once.
const DrawExtent& DynamicGLESVBO::ChunkExtent(const GLESDraw& draw, const ChannelAssigns& channels)
{
    const int source = channels.GetSourceForTarget(kShaderTargetVertex);
    // The source is part of the key because another channel assignment may take positions from a
    // different channel of the same chunk.
    if (m_MeasuredSource != source)
    {
        m_ChunkExtent = MeasureDrawExtent(draw, PassPositions(channels, m_ChannelPointers, m_Stride, m_VertexCount));
        m_MeasuredSource = source;
    }
    return m_ChunkExtent;
}

void DynamicGLESVBO::DrawChunk(const ChannelAssigns& channels, int triangleCount)
{
    if (m_RefusedByBudget)
        return;
    const GLESDraw draw = ChunkDraw();
    // Charged before anything else, an empty chunk too: it cost its caller
    // the whole way here.
    if (!m_Device.AdmitDraw(draw.IssuedPrimitives(), [&] { return ChunkExtent(draw, channels); }) ||
        draw.IsEmpty())
        return;
    // The channel pointers are client memory. With a buffer bound, GL would read them as offsets
    // into that buffer.
    g_GL->BindBuffer(GL_ARRAY_BUFFER, 0);
    // The last argument holds the channels the shader wants but this chunk does not carry.
    m_Device.BindVertexArrays(channels, m_ChannelPointers, int(m_Stride),
                              channels.GetSourceMask() & ~m_ChannelMask);
    m_Device.ApplyTextureMatrices();

    const int64_t start = GetGfxTicks();
    draw.Issue();
    // The caller's triangleCount feeds only the statistics; what is drawn follows from the
    // released counts.
    m_Device.GetStats().AddDrawCall(triangleCount, int(m_VertexCount), GetGfxTicks() - start, triangleCount);
}
