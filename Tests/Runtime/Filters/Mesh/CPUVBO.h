/*
 * Stands in for a device buffer with a plain byte vector. UpdateVertexData sets the channel mask,
 * the size and the stride that the other calls build on, so it has to come before mapping and
 * before Position. Mapping hands out pointers into the vector itself, so what a skinning routine
 * writes is there for Position at once.
 */
#pragma once
// A vertex buffer double for skinning tests: keeps its vertices interleaved in
// CPU memory, maps them for writing and reads positions back.

#include "Runtime/GfxDevice/VBO.h"
#include "Runtime/Math/Vector3.h"

#include <cstring>
#include <vector>

class CPUVBO : public VBO
{
public:
    void UpdateVertexData(const VertexStreams& streams) override
    {
        channelMask = GetPresentChannelMask(streams);
        data.assign(size_t(GetVertexDataSize(streams)), 0);
        m_Stride = CopyVertexDataInterleaved(streams, data.data());
        ++vertexUploads;
    }
    void UpdateIndexData(const VertexStreams&) override {}
    void DrawSubset(const ChannelAssigns&, int, int, bool, int, int, int, uint32_t) override { ++draws; }
    void DrawCustomIndexed(const ChannelAssigns&, const uint16_t*, int, bool, int, int, int, int, uint32_t) override
    {
    }
    bool MapVertexStreams(VertexStreams& out) override
    {
        out = VertexStreams();
        GetInterleavedChannels(channelMask, data.data(), out.channels);
        // Before the first upload, or after an empty one, there is nothing to map and the caller
        // is told so.
        m_Mapped = !data.empty();
        return m_Mapped;
    }
    void UnmapVertexStreams() override { m_Mapped = false; }
    bool IsVertexBufferLost() const override { return false; }
    bool NeedsVertexData() const override { return data.empty(); }
    int MapVertexStreamsForRead(VertexStreams&) override { return 0; }
    bool GetVertexStreams(VertexStreams&) override { return false; }
    void FinishVertexAccess() override {}
    int GetVertexBufferSize() const override { return int(data.size()); }

    Vector3f Position(int vertex) const
    {
        Vector3f position;
        // Relies on the position leading the interleaved vertex; the caller keeps the index below
        // the uploaded vertex count.
        std::memcpy(&position, data.data() + size_t(vertex) * size_t(m_Stride), sizeof position);
        return position;
    }

    std::vector<UInt8> data;
    uint32_t channelMask = 0;
    int vertexUploads = 0;
    int draws = 0;
};
