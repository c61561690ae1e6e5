#pragma once
// A mesh's vertex buffer: the vertices interleaved once into a CPU copy and
// uploaded into one GL buffer object (GL_STATIC_DRAW), or drawn straight
// from the CPU copy with client-side arrays (kind 1). The CPU copy, the GL
// buffer and narrowed indices are charged to the device's memory budget; a
// buffer refused there holds nothing and draws nothing until its owner sends
// data that fits.

#include "Runtime/GfxDevice/DrawFill.h"
#include "Runtime/GfxDevice/VBO.h"

#include <cstdint>
#include <map>
#include <vector>

class GfxDevice;
struct GLESDraw;

class GLESVBO : public VBO
{
public:
    explicit GLESVBO(GfxDevice& device);
    ~GLESVBO() override;

    void UpdateVertexData(const VertexStreams& streams) override;
    void UpdateIndexData(const VertexStreams& streams) override;
    void DrawSubset(const ChannelAssigns& channels, int firstIndexByte, int indexCount, bool strip,
                    int triangleCount, int firstVertex, int vertexCount, uint32_t missingSources) override;
    void DrawCustomIndexed(const ChannelAssigns& channels, const uint16_t* indices, int indexCount,
                           bool strip, int triangleCount, int firstVertex, int vertexEnd, int vertexCount,
                           uint32_t missingSources) override;
    void UnloadVertexData() override;
    void RecreateVertexBuffer() override;
    bool MapVertexStreams(VertexStreams& outStreams) override;
    void UnmapVertexStreams() override;
    bool IsVertexBufferLost() const override;
    bool NeedsVertexData() const override { return m_VertexData.empty(); }
    int MapVertexStreamsForRead(VertexStreams& outStreams) override;
    bool GetVertexStreams(VertexStreams& outStreams) override;
    void FinishVertexAccess() override {}
    int GetVertexBufferSize() const override { return m_VertexBufferSize; }

    unsigned int GetGLBuffer() const { return m_VertexBufferID; }
    size_t GetVertexArrayObjectCount() const { return m_VertexArrayObjects.size(); }

private:
    void Draw(const ChannelAssigns& channels, const uint16_t* indices, int indexCount, bool strip,
              int triangleCount, int vertexCount, uint32_t missingSources, bool keepExtent);
    DrawExtent MeasureExtent(const GLESDraw& draw, const ChannelAssigns& channels, bool keep);
    void UploadCPUCopy();
    void DestroyVertexArrayObjects();
    void GetCPUStreams(VertexStreams& outStreams) const;
    bool ChargeVertexData(const VertexStreams& data);
    void DropVertexData();

    GfxDevice& m_Device;
    VertexStreams m_Streams; // channel pointers are offsets into the buffer (or CPU addresses for kind 1)
    uint32_t m_ChannelMask;  // channels present in the interleaved data
    unsigned int m_VertexBufferID;
    int m_VertexBufferSize;
    std::vector<uint8_t> m_VertexData;
    // 32-bit indices narrowed to what the GL draws; empty for 16-bit ones.
    std::vector<uint16_t> m_NarrowedIndices;
    uint32_t m_SourceIndexElementSize = 2;
    // One vertex-array object per source mask of the passes that drew it.
    std::map<uint32_t, unsigned int> m_VertexArrayObjects;
    bool m_ReadOnlyMapping;
    int64_t m_ChargedVertexBytes = 0;
    int64_t m_ChargedIndexBytes = 0;
    // Extents of the index ranges drawn since the data last changed; a few,
    // as a mesh draws one range a submesh.
    struct MeasuredRange
    {
        const uint16_t* indices;
        int64_t count;
        unsigned mode; // the GL primitive
        int source;
        DrawExtent extent;
    };
    static const size_t kMeasuredRangesKept = 8;
    std::vector<MeasuredRange> m_MeasuredRanges;
    size_t m_NextRangeReplaced = 0;
};
