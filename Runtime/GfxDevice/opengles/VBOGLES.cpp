#include "Runtime/GfxDevice/opengles/VBOGLES.h"

#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/opengles/GLESDraw.h"
#include "Runtime/GfxDevice/opengles/GLESFunctions.h"
#include "Runtime/GfxDevice/opengles/GfxDeviceState.h"
#include "Runtime/Utilities/LogAssert.h"

#include <algorithm>

GLESVBO::GLESVBO(GfxDevice& device)
    : m_Device(device), m_ChannelMask(0), m_VertexBufferID(0), m_VertexBufferSize(0), m_ReadOnlyMapping(false)
{
}

GLESVBO::~GLESVBO()
{
    UnloadVertexData();
    // A buffer its device outlived has nothing left to give back to.
    if (g_GfxDevice == &m_Device)
        m_Device.GetMemoryBudget().Give(m_ChargedVertexBytes + m_ChargedIndexBytes);
}

// The CPU copy, and the GL buffer of the same size unless the copy is drawn
// from directly.
bool GLESVBO::ChargeVertexData(const VertexStreams& data)
{
    const int64_t copies = m_Kind == kVBOKindClientArrays ? 1 : 2;
    const uint32_t mask = GetPresentChannelMask(data);
    return m_Device.GetMemoryBudget().Recharge(m_ChargedVertexBytes, int64_t(GetVertexDataSize(data)) * copies,
                                               kGraphicsMemoryVertexBuffer, int(data.vertexCount),
                                               GetVertexStride(mask), int(mask));
}

void GLESVBO::DropVertexData()
{
    UnloadVertexData();
    m_Streams = VertexStreams();
    m_MeasuredRanges.clear();
    m_ChannelMask = 0;
    m_Stride = 0;
}

void GLESVBO::UpdateVertexData(const VertexStreams& streams)
{
    // The fixed-function device never reads tangents.
    VertexStreams data = streams;
    data.channels[kVertexChannelTangent] = nullptr;

    if (!ChargeVertexData(data))
    {
        DropVertexData();
        return;
    }
    const int size = GetVertexDataSize(data);
    if (size != m_VertexBufferSize)
    {
        m_VertexData.assign(size_t(size), 0);
        m_VertexBufferSize = size;
    }
    m_Streams = data;
    m_Stride = CopyVertexDataInterleaved(data, m_VertexData.data());
    m_MeasuredRanges.clear();

    // Channel pointers become offsets of the interleaved layout: into the GL
    // buffer, or into the CPU copy for client-side arrays.
    // The position's offset is 0, so presence is kept in a mask of its own.
    uint8_t* base = m_Kind == kVBOKindClientArrays ? m_VertexData.data() : nullptr;
    m_ChannelMask = GetPresentChannelMask(data);
    GetInterleavedChannels(m_ChannelMask, base, m_Streams.channels);

    if (m_VertexBufferID == 0 && m_Kind != kVBOKindClientArrays)
        g_GL->GenBuffers(1, &m_VertexBufferID);
    if (m_VertexBufferID == 0)
    {
        DestroyVertexArrayObjects();
        return;
    }
    UploadCPUCopy();
}

void GLESVBO::UploadCPUCopy()
{
    g_GL->BindBuffer(GL_ARRAY_BUFFER, m_VertexBufferID);
    g_GL->BufferData(GL_ARRAY_BUFFER, m_VertexBufferSize, m_VertexData.data(), GL_STATIC_DRAW);
    g_GL->BindBuffer(GL_ARRAY_BUFFER, 0);
    GfxDeviceStats::StateChanges& changes = m_Device.GetStats().changes;
    ++changes.vboUploads;
    changes.vboUploadBytes += m_VertexBufferSize;
    // The layout may have changed under the array objects.
    DestroyVertexArrayObjects();
}

// GL ES 1.1 draws 16-bit indices. A mesh has fewer than 65536 vertices, so
// 32-bit indices are narrowed once here into a copy the buffer keeps (half
// the mesh's own, whose count a stored mesh cannot take past its limit);
// 16-bit ones are drawn from the mesh's own buffer.
void GLESVBO::UpdateIndexData(const VertexStreams& streams)
{
    m_Streams.indexCount = streams.indexCount;
    m_SourceIndexElementSize = streams.indexElementSize;
    m_MeasuredRanges.clear();
    m_Streams.indexElementSize = 2;
    if (streams.indexElementSize != 4 || streams.indexData == nullptr)
    {
        m_Device.GetMemoryBudget().Give(m_ChargedIndexBytes);
        m_ChargedIndexBytes = 0;
        m_NarrowedIndices = std::vector<uint16_t>();
        m_Streams.indexData = streams.indexData;
        return;
    }
    if (!m_Device.GetMemoryBudget().Recharge(m_ChargedIndexBytes, int64_t(streams.indexCount) * 2,
                                             kGraphicsMemoryIndexBuffer, int(streams.indexCount), 2, 0))
    {
        m_NarrowedIndices = std::vector<uint16_t>();
        m_Streams.indexData = nullptr;
        m_Streams.indexCount = 0;
        return;
    }
    const uint32_t* wide = static_cast<const uint32_t*>(streams.indexData);
    m_NarrowedIndices.resize(streams.indexCount);
    for (uint32_t i = 0; i < streams.indexCount; ++i)
        m_NarrowedIndices[i] = uint16_t(std::min<uint32_t>(wide[i], UINT16_MAX));
    m_Streams.indexData = m_NarrowedIndices.data();
}

// firstIndexByte counts in the mesh's own index width.
void GLESVBO::DrawSubset(const ChannelAssigns& channels, int firstIndexByte, int indexCount, bool strip,
                         int triangleCount, int firstVertex, int vertexCount, uint32_t missingSources)
{
    // A buffer without indices, or a range past them, draws nothing, but
    // is a draw all the same.
    const uint16_t* indices = nullptr;
    const uint32_t elementSize = m_SourceIndexElementSize == 4 ? 4u : 2u;
    if (m_Streams.indexData == nullptr)
        indexCount = 0;
    else if (firstIndexByte < 0 || indexCount < 0 || uint32_t(firstIndexByte) % elementSize != 0 ||
             uint64_t(uint32_t(firstIndexByte) / elementSize) + uint64_t(indexCount) > m_Streams.indexCount)
    {
        ErrorString(FormatString("Mesh subset out of range: %d indices from byte %d of %u index bytes",
                                 indexCount, firstIndexByte, unsigned(m_Streams.indexCount * elementSize)));
        indexCount = 0;
    }
    else
        indices = static_cast<const uint16_t*>(m_Streams.indexData) + uint32_t(firstIndexByte) / elementSize;
    Draw(channels, indices, indexCount, strip, triangleCount, vertexCount, missingSources, true);
}

void GLESVBO::DrawCustomIndexed(const ChannelAssigns& channels, const uint16_t* indices, int indexCount,
                                bool strip, int triangleCount, int firstVertex, int vertexEnd,
                                int vertexCount, uint32_t missingSources)
{
    // The caller's indices may change between draws: measured each time.
    Draw(channels, indices, indices != nullptr ? indexCount : 0, strip, triangleCount, vertexCount,
         missingSources, false);
}

// The vertices' extent of a draw from this buffer. Ranges of the buffer's
// own indices (its submeshes) are kept until its data changes, so a mesh
// drawn by many renderers, passes or material slots is read once.
DrawExtent GLESVBO::MeasureExtent(const GLESDraw& draw, const ChannelAssigns& channels, bool keep)
{
    const int source = channels.GetSourceForTarget(kShaderTargetVertex);
    for (const MeasuredRange& range : m_MeasuredRanges)
    {
        if (keep && range.indices == draw.indices && range.count == draw.count && range.mode == draw.mode &&
            range.source == source)
            return range.extent;
    }
    VertexStreams cpu;
    GetCPUStreams(cpu);
    const GLESPositions positions =
        m_VertexData.empty() ? GLESPositions()
                             : PassPositions(channels, cpu.channels, size_t(m_Stride), m_Streams.vertexCount);
    const MeasuredRange measured{draw.indices, draw.count, draw.mode, source, MeasureDrawExtent(draw, positions)};
    if (keep && m_MeasuredRanges.size() < kMeasuredRangesKept)
        m_MeasuredRanges.push_back(measured);
    else if (keep)
        m_MeasuredRanges[m_NextRangeReplaced++ % kMeasuredRangesKept] = measured;
    return measured.extent;
}

void GLESVBO::Draw(const ChannelAssigns& channels, const uint16_t* indices, int indexCount, bool strip,
                   int triangleCount, int vertexCount, uint32_t missingSources, bool keepExtent)
{
    const GLESDraw draw{GLenum(strip ? GL_TRIANGLE_STRIP : GL_TRIANGLES), std::max(indexCount, 0), indices};
    // Charged before anything else, an empty draw too: it cost its caller
    // the whole way here. A buffer whose GL side is gone holds offsets, not
    // addresses; one the memory budget refused holds no vertices.
    const int64_t drawnTriangles = draw.IssuedPrimitives();
    if (!m_Device.AdmitDraw(drawnTriangles, [&] { return MeasureExtent(draw, channels, keepExtent); }) || draw.IsEmpty() || indices == nullptr ||
        IsVertexBufferLost() || m_VertexData.empty())
        return;

    uint32_t& clientArrays = ClientArrayMaskGLES();
    const uint32_t clientArraysBefore = clientArrays;
    bool arrayObjectBound = false;
    bool arraysRecorded = false;
    if (g_GraphicsCaps.hasVertexArrayObject && m_VertexBufferID != 0)
    {
        // Coordinate generation feeds positions or normals through texture
        // arrays of its own, which an array object would freeze.
        if (m_Device.AnyTexGenFromPositions() || m_Device.AnyTexGenFromNormals() ||
            !channels.IsDirectlyWired())
        {
            g_GL->BindVertexArrayOES(0);
        }
        else
        {
            const uint32_t sourceMask = channels.GetSourceMask();
            auto found = m_VertexArrayObjects.find(sourceMask);
            if (found != m_VertexArrayObjects.end())
            {
                g_GL->BindVertexArrayOES(found->second);
                arraysRecorded = true;
            }
            else
            {
                g_GL->BindVertexArrayOES(0);
                GLuint arrayObject = 0;
                g_GL->GenVertexArraysOES(1, &arrayObject);
                m_VertexArrayObjects[sourceMask] = arrayObject;
                // A fresh array object has nothing enabled.
                clientArrays = 0;
                g_GL->BindVertexArrayOES(arrayObject);
            }
            arrayObjectBound = true;
        }
    }
    if (!arraysRecorded)
    {
        g_GL->BindBuffer(GL_ARRAY_BUFFER, m_VertexBufferID);
        m_Device.BindVertexArrays(channels, m_Streams.channels, m_Stride, missingSources);
    }
    m_Device.ApplyTextureMatrices();

    const int64_t start = GetGfxTicks();
    draw.Issue();
    m_Device.GetStats().AddDrawCall(triangleCount, vertexCount, GetGfxTicks() - start, int(drawnTriangles));

    if (arrayObjectBound)
    {
        g_GL->BindVertexArrayOES(0);
        clientArrays = clientArraysBefore;
    }
}

void GLESVBO::DestroyVertexArrayObjects()
{
    for (const auto& entry : m_VertexArrayObjects)
    {
        const GLuint arrayObject = entry.second;
        g_GL->DeleteVertexArraysOES(1, &arrayObject);
    }
    m_VertexArrayObjects.clear();
}

void GLESVBO::UnloadVertexData()
{
    if (m_VertexBufferID != 0)
    {
        const GLuint buffer = m_VertexBufferID;
        g_GL->DeleteBuffers(1, &buffer);
        m_VertexBufferID = 0;
    }
    m_VertexData.clear();
    m_VertexData.shrink_to_fit();
    m_VertexBufferSize = 0;
    DestroyVertexArrayObjects();
}

void GLESVBO::RecreateVertexBuffer()
{
    if (m_Kind == kVBOKindClientArrays)
    {
        DestroyVertexArrayObjects();
        return;
    }
    if (m_VertexBufferID == 0)
        g_GL->GenBuffers(1, &m_VertexBufferID);
    if (m_VertexBufferID != 0)
        UploadCPUCopy();
}

void GLESVBO::GetCPUStreams(VertexStreams& outStreams) const
{
    outStreams = m_Streams;
    if (m_Kind == kVBOKindClientArrays)
        return;
    uint8_t* base = const_cast<uint8_t*>(m_VertexData.data());
    for (int channel = 0; channel < kVertexChannelCount; ++channel)
    {
        if ((m_ChannelMask & (1u << channel)) != 0)
            outStreams.channels[channel] = reinterpret_cast<void*>(reinterpret_cast<uintptr_t>(base) +
                                                                   reinterpret_cast<uintptr_t>(m_Streams.channels[channel]));
    }
}

bool GLESVBO::MapVertexStreams(VertexStreams& outStreams)
{
    g_GL->BindBuffer(GL_ARRAY_BUFFER, m_VertexBufferID);
    GetCPUStreams(outStreams);
    m_Mapped = true;
    m_ReadOnlyMapping = false;
    return true;
}

void GLESVBO::UnmapVertexStreams()
{
    m_Mapped = false;
    if (m_ReadOnlyMapping)
    {
        m_ReadOnlyMapping = false;
        return;
    }
    // The vertices may have moved (skinning writes them this way).
    m_MeasuredRanges.clear();
    if (m_VertexBufferID != 0)
    {
        g_GL->BindBuffer(GL_ARRAY_BUFFER, m_VertexBufferID);
        g_GL->BufferData(GL_ARRAY_BUFFER, m_VertexBufferSize, m_VertexData.data(), GL_STATIC_DRAW);
    }
    g_GL->BindBuffer(GL_ARRAY_BUFFER, 0);
}

bool GLESVBO::IsVertexBufferLost() const
{
    return m_VertexBufferID == 0 && m_Kind != kVBOKindClientArrays;
}

int GLESVBO::MapVertexStreamsForRead(VertexStreams& outStreams)
{
    GetCPUStreams(outStreams);
    m_Mapped = true;
    m_ReadOnlyMapping = true;
    return m_Stride;
}

bool GLESVBO::GetVertexStreams(VertexStreams& outStreams)
{
    outStreams = m_Streams;
    return true;
}
