#pragma once
// The device's one streaming buffer: two heap blocks (vertices, 16-bit
// indices) that only grow, drawn with client-side arrays. Growth past the
// first blocks is charged to the device's memory budget: a chunk the budget
// refuses is not handed out, and its caller skips its geometry.

#include "Runtime/GfxDevice/DrawFill.h"
#include "Runtime/GfxDevice/GraphicsMemoryBudget.h"
#include "Runtime/GfxDevice/VBO.h"

#include <cstdint>
#include <memory>

struct GLESDraw;

class GfxDevice;

enum
{
    kDynamicVBOInitialVertexBytes = 32768,
    kDynamicVBOInitialIndexBytes = 8096,
    // Quads drawable from one chunk: 16-bit indices reach 65,520 vertices.
    kDynamicVBOMaxQuads = 16380,
};

class DynamicGLESVBO : public DynamicVBO
{
public:
    explicit DynamicGLESVBO(GfxDevice& device);
    ~DynamicGLESVBO() override;

    bool GetChunk(uint32_t channelMask, uint32_t maxVertices, uint32_t maxIndices, int renderMode,
                  void** outVertices, void** outIndices) override;
    void ReleaseChunk(uint32_t vertexCount, uint32_t indexCount) override;
    void DrawChunk(const ChannelAssigns& channels, int triangleCount) override;

    // How the two blocks grow (std::realloc); tests make it fail.
    typedef void* (*ReallocateFunction)(void* block, size_t bytes);
    void SetReallocateFunction(ReallocateFunction reallocate) { m_Reallocate = reallocate; }

    size_t GetVertexCapacity() const { return m_VertexCapacity; }
    size_t GetIndexCapacity() const { return m_IndexCapacity; }

private:
    // The GL draw of the released chunk, whatever the caller counted.
    GLESDraw ChunkDraw();
    const DrawExtent& ChunkExtent(const GLESDraw& draw, const ChannelAssigns& channels);
    bool Reserve(void*& buffer, size_t& capacity, size_t bytes, GraphicsMemoryKind kind);
    const uint16_t* GetQuadIndices();

    GfxDevice& m_Device;
    ReallocateFunction m_Reallocate;
    void* m_ChannelPointers[kVertexChannelCount];
    std::unique_ptr<uint16_t[]> m_QuadIndices;
    void* m_VertexBuffer;
    size_t m_VertexCapacity;
    void* m_IndexBuffer;
    size_t m_IndexCapacity;
    int m_RenderMode;
    // What the current chunk may hold; release counts beyond it are clamped.
    uint32_t m_ReservedVertices;
    uint32_t m_ReservedIndices;
    int64_t m_ChargedBytes = 0;
    // The frame's draw budget refused the current chunk, its refusal
    // counted as its draw's: releasing and drawing it do nothing.
    bool m_RefusedByBudget = false;
    // The released chunk's extent, for the vertex source it was measured
    // through (kNotMeasured: not yet).
    static const int kNotMeasured = -2;
    DrawExtent m_ChunkExtent;
    int m_MeasuredSource = kNotMeasured;
};
