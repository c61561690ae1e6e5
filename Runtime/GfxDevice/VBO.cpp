/*
 * Packs separate vertex channel arrays into interleaved vertices and keeps the list of live
 * buffers. The copy and the computed channel starts both go in ascending channel order and give
 * absent channels no room, so they agree as long as the mask is that of the copied streams. Each
 * VBO links itself into the list when constructed and out when destroyed.
 */
#include "Runtime/GfxDevice/VBO.h"

#include "Runtime/GfxDevice/GraphicsCaps.h"

#include <cstring>

uint32_t GetPresentChannelMask(const VertexStreams& streams)
{
    uint32_t mask = 0;
    for (int channel = 0; channel < kVertexChannelCount; ++channel)
    {
        if (streams.channels[channel] != nullptr)
            mask |= 1u << channel;
    }
    return mask;
}

int GetVertexDataSize(const VertexStreams& streams)
{
    return GetVertexStride(GetPresentChannelMask(streams)) * static_cast<int>(streams.vertexCount);
}

void GetInterleavedChannels(uint32_t channelMask, uint8_t* base, void* outChannels[kVertexChannelCount])
{
    size_t offset = 0;
    for (int channel = 0; channel < kVertexChannelCount; ++channel)
    {
        if ((channelMask & (1u << channel)) == 0)
        {
            outChannels[channel] = nullptr;
            continue;
        }
        // With no base the results are offsets into a buffer object, made
        // as integers: an offset added to a null pointer is undefined.
        outChannels[channel] = reinterpret_cast<void*>(reinterpret_cast<uintptr_t>(base) + offset);
        // Channels of 12, 12 and 4 bytes start at 0, 12 and 24; leaving out the second moves the
        // third to 12.
        offset += GetVertexChannelSize(channel);
    }
}

int CopyVertexDataInterleaved(const VertexStreams& streams, void* destination)
{
    int channelSizes[kVertexChannelCount];
    int stride = 0;
    for (int channel = 0; channel < kVertexChannelCount; ++channel)
    {
        // Size 0 marks an absent channel, which the copy loop then skips.
        channelSizes[channel] = streams.channels[channel] != nullptr ? GetVertexChannelSize(channel) : 0;
        stride += channelSizes[channel];
    }

    const bool swapColorBytes = g_GraphicsCaps.needsBGRAVertexColors;
    uint8_t* out = static_cast<uint8_t*>(destination);
    for (uint32_t vertex = 0; vertex < streams.vertexCount; ++vertex)
    {
        for (int channel = 0; channel < kVertexChannelCount; ++channel)
        {
            const int size = channelSizes[channel];
            if (size == 0)
                continue;
            const uint8_t* in =
                static_cast<const uint8_t*>(streams.channels[channel]) + size_t(vertex) * size;
            std::memcpy(out, in, size);
            if (channel == kVertexChannelColor && swapColorBytes)
            {
                // Read from the source, because out[0] is already overwritten when out[2] is set:
                // bytes 10 20 30 40 become 30 20 10 40.
                out[0] = in[2];
                out[2] = in[0];
            }
            out += size;
        }
    }
    return stride;
}

VBO::VBO() : m_Stride(0), m_Mapped(false), m_Kind(kVBOKindBufferObject), m_ListNode(this)
{
    GetAllVBOs().push_back(m_ListNode);
}

VBO::~VBO()
{
    // Without this the list would keep a node inside a destroyed buffer.
    m_ListNode.RemoveFromList();
}

List<VBO>& VBO::GetAllVBOs()
{
    // Built on the first call, so a VBO constructed during static initialisation still finds a
    // ready list.
    static List<VBO> s_AllVBOs;
    return s_AllVBOs;
}
