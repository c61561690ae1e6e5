#pragma once
// A pass's channel assignments for the listed source channels: the vertex to
// the position, every other to the next texture-coordinate set.

#include "Runtime/GfxDevice/ChannelAssigns.h"

#include <initializer_list>

inline ChannelAssigns PassChannels(std::initializer_list<int> sources)
{
    ChannelAssigns channels;
    int target = kShaderTargetTexCoord0;
    for (int source : sources)
        channels.Bind(source, source == kVertexChannelVertex ? kShaderTargetVertex : target++);
    return channels;
}
