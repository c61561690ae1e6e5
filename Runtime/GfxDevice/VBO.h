#pragma once
// Vertex buffers: one static VBO per mesh, and the device's one DynamicVBO
// that streams per-frame geometry (GUI, particles, lines, trails, halos,
// flares). Both draw with the ChannelAssigns of the applied pass.

#include "Runtime/GfxDevice/ChannelAssigns.h"
#include "Runtime/Utilities/LinkedList.h"

#include <cstdint>

// Vertex data as the mesh hands it to a buffer, and as a buffer hands it
// back. Channels are separate, tightly packed arrays; a buffer's own copy
// holds offsets into its data (or addresses in its CPU copy) instead.
struct VertexStreams
{
    void* channels[kVertexChannelCount] = {}; // null = channel absent
    void* indexData = nullptr;
    uint32_t indexElementSize = 0;
    // Per-channel format words; the device carries them unchanged.
    uint32_t channelFormats[kVertexChannelCount] = {};
    uint32_t vertexCount = 0;
    uint32_t indexCount = 0;
};

// The channels present (non-null) in streams.
uint32_t GetPresentChannelMask(const VertexStreams& streams);
// Bytes of all present channels for the vertex count.
int GetVertexDataSize(const VertexStreams& streams);
// Writes the present channels interleaved in channel order into destination
// (GetVertexDataSize bytes) and returns the stride.
int CopyVertexDataInterleaved(const VertexStreams& streams, void* destination);
// Where each channel of channelMask starts in interleaved vertices at base,
// in channel order; channels outside the mask get null.
void GetInterleavedChannels(uint32_t channelMask, uint8_t* base, void* outChannels[kVertexChannelCount]);

enum VBOKind
{
    kVBOKindBufferObject = 0,
    kVBOKindClientArrays = 1, // draw from the CPU copy, no GL buffer object
};

class VBO
{
public:
    VBO();
    virtual ~VBO();
    VBO(const VBO&) = delete;
    VBO& operator=(const VBO&) = delete;

    virtual void UpdateVertexData(const VertexStreams& streams) = 0;
    virtual void UpdateIndexData(const VertexStreams& streams) = 0;
    virtual void DrawSubset(const ChannelAssigns& channels, int firstIndexByte, int indexCount, bool strip,
                            int triangleCount, int firstVertex, int vertexCount, uint32_t missingSources) = 0;
    virtual void DrawCustomIndexed(const ChannelAssigns& channels, const uint16_t* indices, int indexCount,
                                   bool strip, int triangleCount, int firstVertex, int vertexEnd,
                                   int vertexCount, uint32_t missingSources) = 0;
    // Drop and rebuild the GL side while the CPU copy stays the source of
    // truth (after the GL context was lost).
    virtual void UnloadVertexData() {}
    virtual void RecreateVertexBuffer() {}
    virtual bool MapVertexStreams(VertexStreams& outStreams) = 0;
    virtual void UnmapVertexStreams() = 0;
    virtual bool IsVertexBufferLost() const = 0;
    // True when the buffer holds neither device data nor a retained copy, so
    // its owner must send the vertex data again before it can draw.
    virtual bool NeedsVertexData() const { return IsVertexBufferLost(); }
    virtual bool IsMapped() const { return m_Mapped; }
    // Returns the stride.
    virtual int MapVertexStreamsForRead(VertexStreams& outStreams) = 0;
    virtual bool GetVertexStreams(VertexStreams& outStreams) = 0;
    virtual void FinishVertexAccess() = 0;
    virtual int GetVertexBufferSize() const = 0;

    int GetStride() const { return m_Stride; }
    int GetKind() const { return m_Kind; }
    void SetKind(int kind) { m_Kind = kind; }

    // Every live buffer, for re-creating GL buffers after a context loss.
    static List<VBO>& GetAllVBOs();

protected:
    int m_Stride;
    bool m_Mapped;
    int m_Kind; // VBOKind

private:
    ListNode<VBO> m_ListNode;
};

// The per-frame streaming buffer. A chunk goes GetChunk -> fill ->
// ReleaseChunk -> DrawChunk; its memory only grows.
class DynamicVBO
{
public:
    enum RenderMode
    {
        kDrawIndexedTriangles = 0,
        kDrawTriangleStrip = 1, // no indices
        kDrawQuads = 2,         // no indices; four vertices a quad
        kDrawIndexedTriangleStrip = 3,
    };

    DynamicVBO() = default;
    virtual ~DynamicVBO() {}
    DynamicVBO(const DynamicVBO&) = delete;
    DynamicVBO& operator=(const DynamicVBO&) = delete;

    // Interleaved vertices in channel order for at least maxVertices (8 when
    // 0) and, for the indexed kinds, maxIndices 16-bit indices. False when
    // the memory cannot be had, or the frame's draw budget has no room for
    // the triangles so many could draw (the refusal is that draw's); the
    // caller then skips its geometry.
    virtual bool GetChunk(uint32_t channelMask, uint32_t maxVertices, uint32_t maxIndices, int renderMode,
                          void** outVertices, void** outIndices) = 0;
    virtual void ReleaseChunk(uint32_t vertexCount, uint32_t indexCount) = 0;
    virtual void DrawChunk(const ChannelAssigns& channels, int triangleCount) = 0;

    bool IsLocked() const { return m_Locked; }

protected:
    uint32_t m_ChannelMask = 0;
    uint32_t m_Stride = 0;
    uint32_t m_VertexCount = 0;
    uint32_t m_IndexCount = 0;
    bool m_Locked = false;
};
