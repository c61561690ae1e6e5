/*
 * Records which vertex channel feeds each shader input, and computes channel sizes and strides.
 * Bind keeps the per-target table, both masks and the direct-wiring flag in step, and MergeWith
 * goes through it for each bound target.
 */
#include "Runtime/GfxDevice/ChannelAssigns.h"

#include "Runtime/Utilities/Word.h"

namespace
{
const int kChannelSizes[kVertexChannelCount] = {12, 12, 4, 8, 8, 16};

// The input each source channel feeds when it is wired directly.
const int kDirectTargets[kVertexChannelCount] = {kShaderTargetVertex,        kShaderTargetNormal,
                                                 kShaderTargetColor,         kShaderTargetTexCoord0,
                                                 kShaderTargetTexCoord0 + 1, kShaderTargetTangent};

bool IsDirectPair(int source, int target)
{
    // The range test comes first because source indexes the table. UV to target 5 is direct; UV to
    // target 6 is not, as that input belongs to UV2.
    return source >= 0 && source < kVertexChannelCount && kDirectTargets[source] == target;
}
} // namespace

int GetVertexChannelSize(int channel)
{
    if (channel < 0 || channel >= kVertexChannelCount)
        return 0;
    return kChannelSizes[channel];
}

int GetVertexStride(uint32_t channelMask)
{
    int stride = 0;
    for (int channel = 0; channel < kVertexChannelCount; ++channel)
    {
        // Bits past the last channel are ignored. Position, colour and UV (mask 13) give 12 + 4 +
        // 8 = 24 bytes.
        if ((channelMask & (1u << channel)) != 0)
            stride += kChannelSizes[channel];
    }
    return stride;
}

int ShaderChannelFromName(const char* name)
{
    static const char* const kNames[kVertexChannelCount] = {"VERTEX",   "NORMAL",    "COLOR",
                                                            "TEXCOORD", "TEXCOORD1", "TANGENT"};
    if (name == nullptr)
        return -1;
    for (int channel = 0; channel < kVertexChannelCount; ++channel)
    {
        if (StrICmp(name, kNames[channel]) == 0)
            return channel;
    }
    return -1;
}

ChannelAssigns::ChannelAssigns() : m_TargetMask(0), m_SourceMask(0), m_DirectlyWired(true)
{
    // Unbound has to be -1, since 0 is the position channel.
    for (int& channel : m_Channels)
        channel = -1;
}

void ChannelAssigns::Bind(int source, int target)
{
    if (source < 0 || source >= kVertexChannelCount || target < 0 || target >= kShaderTargetCount)
        return;
    m_Channels[target] = source;
    m_TargetMask |= 1u << target;
    m_SourceMask |= 1u << source;
    // Bind can only lower the flag: one indirect binding is enough to clear it, and a later direct
    // one says nothing about the others.
    if (m_DirectlyWired)
        m_DirectlyWired = IsDirectPair(source, target);
}

void ChannelAssigns::Unbind(int target)
{
    if (target < 0 || target >= kShaderTargetCount)
        return;
    m_Channels[target] = -1;
    m_TargetMask &= ~(1u << target);
    // The removed binding may have been the last indirect one, so the flag needs a full rescan.
    RecomputeDirectlyWired();
}

void ChannelAssigns::MergeWith(const ChannelAssigns& other)
{
    for (int target = 0; target < kShaderTargetCount; ++target)
    {
        // Where both bind a target, the other's source wins; targets it leaves unbound keep
        // theirs.
        if (other.m_Channels[target] >= 0)
            Bind(other.m_Channels[target], target);
    }
}

void ChannelAssigns::RecomputeDirectlyWired()
{
    m_DirectlyWired = true;
    for (int target = 0; target < kShaderTargetCount; ++target)
    {
        const int source = m_Channels[target];
        if (source >= 0 && !IsDirectPair(source, target))
        {
            m_DirectlyWired = false;
            return;
        }
    }
}
