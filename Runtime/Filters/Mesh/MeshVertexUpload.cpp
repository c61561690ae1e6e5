// The mesh's device buffer: filled lazily by whoever draws, with the union
// of every channel asked for since the last upload, so asking for fewer
// channels never shrinks the buffer or uploads again.

#include "Runtime/Filters/Mesh/LodMesh.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/VBO.h"

namespace
{
// The device keeps the colour channel as four bytes; its format word says so.
constexpr uint32_t kColorFormatBytes = 7;

template <class T>
void* ChannelData(const dynamic_array<T>& channel)
{
    return const_cast<T*>(channel.data());
}
} // namespace

size_t Mesh::FillVertexBufferData(UInt32 requested, VertexStreams& out, UInt32& outMissing)
{
    out = VertexStreams();
    outMissing = 0;
    out.indexData = m_IndexBuffer.data();
    out.indexElementSize = GetIndexElementSize();
    out.indexCount = UInt32(GetIndexCount());
    out.channelFormats[kVertexChannelColor] = kColorFormatBytes;

    if (requested & kMeshChannelVertex)
        out.channels[kVertexChannelVertex] = ChannelData(m_Vertices);
    // Each optional channel points at its array or is reported missing.
    const auto serve = [&](UInt32 bit, int channel, void* data, bool present) {
        if ((requested & bit) == 0)
            return;
        if (present)
            out.channels[channel] = data;
        else
            outMissing |= bit;
    };
    serve(kMeshChannelTangent, kVertexChannelTangent, ChannelData(m_Tangents), !m_Tangents.empty());
    serve(kMeshChannelNormal, kVertexChannelNormal, ChannelData(m_Normals), !m_Normals.empty());
    serve(kMeshChannelUV, kVertexChannelUV, ChannelData(m_UV), !m_UV.empty());
    const dynamic_array<Vector2f>& secondUV = m_UV1.empty() ? m_UV : m_UV1;
    serve(kMeshChannelUV1, kVertexChannelUV2, ChannelData(secondUV), !secondUV.empty());
    if (requested & kMeshChannelColor)
    {
        // A mesh without colours draws opaque white, and owns that channel from now on.
        if (m_Colors.empty())
            m_Colors.resize_initialized(m_Vertices.size(), ColorRGBA32(255, 255, 255, 255));
        serve(kMeshChannelColor, kVertexChannelColor, ChannelData(m_Colors), !m_Colors.empty());
    }
    out.vertexCount = UInt32(m_Vertices.size());
    return m_Vertices.size();
}

VBO* Mesh::GetVBO(UInt32 requested, UInt32& outMissing)
{
    if (m_IndexBuffer.empty() || m_VBO == nullptr)
        return nullptr;
    const UInt32 channels = requested | m_ChannelsInVBO;
    const bool newChannels = channels != m_ChannelsInVBO;
    const bool lost = m_VBO->NeedsVertexData();
    if (!m_VerticesDirty && !m_IndicesDirty && !newChannels && !lost)
    {
        outMissing = m_ChannelsMissingInVBO & requested;
        return m_VBO;
    }
    VertexStreams streams;
    UInt32 missing = 0;
    FillVertexBufferData(channels, streams, missing);
    // A buffer the device lost gets both vertex and index data again, even
    // when nothing changed, or it would draw nothing until the next edit.
    if (m_VerticesDirty || newChannels || lost)
        m_VBO->UpdateVertexData(streams);
    if (m_IndicesDirty || lost)
        m_VBO->UpdateIndexData(streams);
    m_VerticesDirty = false;
    m_IndicesDirty = false;
    m_ChannelsInVBO = channels;
    m_ChannelsMissingInVBO = missing;
    outMissing = missing & requested;
    return m_VBO;
}

bool Mesh::UploadToVBO(UInt32 requested, UInt32& outMissing, VBO& target)
{
    if (m_IndexBuffer.empty())
        return false;
    VertexStreams streams;
    FillVertexBufferData(requested, streams, outMissing);
    target.UpdateVertexData(streams);
    target.UpdateIndexData(streams);
    return true;
}

std::shared_ptr<const Mesh::InterleavedSource> Mesh::GetInterleavedSource(UInt32 requested)
{
    std::shared_ptr<const InterleavedSource> held = m_InterleavedSource.lock();
    if (held != nullptr && (requested & ~held->channels) == 0)
        return held;
    std::shared_ptr<InterleavedSource> source = std::make_shared<InterleavedSource>();
    source->channels = requested | (held != nullptr ? held->channels : 0);
    VertexStreams streams;
    FillVertexBufferData(source->channels, streams, source->missing);
    source->vertices.resize(size_t(GetVertexDataSize(streams)));
    source->stride = CopyVertexDataInterleaved(streams, source->vertices.data());
    m_InterleavedSource = source;
    return source;
}

void Mesh::SetSharedVBO(VBO* vbo)
{
    if (m_VBO != nullptr)
    {
        if (g_GfxDevice != nullptr)
            g_GfxDevice->DeleteVBO(m_VBO);
        else
            delete m_VBO;
    }
    m_VBO = vbo;
    m_VerticesDirty = true;
    m_IndicesDirty = true;
    m_ChannelsInVBO = 0;
}
