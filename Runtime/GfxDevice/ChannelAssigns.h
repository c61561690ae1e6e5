#pragma once
// Vertex channels and which shader input each one feeds. A shader pass
// computes its ChannelAssigns once; every draw takes them and the device
// turns them into GL client-array state.

#include <cstdint>

// Source channels of vertex data, in this fixed order; a channel mask is a
// bit set of them.
enum VertexChannel
{
    kVertexChannelVertex = 0,
    kVertexChannelNormal,
    kVertexChannelColor,
    kVertexChannelUV,
    kVertexChannelUV2,
    kVertexChannelTangent,
    kVertexChannelCount
};

enum VertexChannelMask
{
    kVertexChannelMaskVertex = 1 << kVertexChannelVertex,
    kVertexChannelMaskNormal = 1 << kVertexChannelNormal,
    kVertexChannelMaskColor = 1 << kVertexChannelColor,
    kVertexChannelMaskUV = 1 << kVertexChannelUV,
    kVertexChannelMaskUV2 = 1 << kVertexChannelUV2,
    kVertexChannelMaskTangent = 1 << kVertexChannelTangent,
};

// Shader inputs a channel can be bound to. This device turns only position,
// colour, normal and the eight texture-coordinate sets into GL arrays.
enum ShaderChannelTarget
{
    kShaderTargetVertex = 1,
    kShaderTargetColor = 2,
    kShaderTargetNormal = 3,
    kShaderTargetAllTexCoords = 4, // as written in a pass; resolved to units before drawing
    kShaderTargetTexCoord0 = 5, // ... kShaderTargetTexCoord0 + 7 for unit 7
    kShaderTargetTangent = 7,
    kShaderTargetCount = 29
};

int GetVertexChannelSize(int channel);
// Bytes of one interleaved vertex holding the channels of channelMask.
int GetVertexStride(uint32_t channelMask);

// The source channel named in shader text ("VERTEX", "NORMAL", "COLOR",
// "TEXCOORD", "TEXCOORD1", "TANGENT", any case), or -1.
int ShaderChannelFromName(const char* name);

class ChannelAssigns
{
public:
    ChannelAssigns();

    void Bind(int source, int target);
    // The target goes back to unbound; the source mask keeps its bits.
    void Unbind(int target);
    void MergeWith(const ChannelAssigns& other);
    void RecomputeDirectlyWired();

    int GetSourceForTarget(int target) const { return m_Channels[target]; }
    uint32_t GetTargetMask() const { return m_TargetMask; }
    uint32_t GetSourceMask() const { return m_SourceMask; }
    // True while every binding is one the fixed-function device wires
    // directly (position, normal, colour, uv, uv2, tangent to their own
    // inputs); only such passes can reuse a vertex-array object.
    bool IsDirectlyWired() const { return m_DirectlyWired; }

private:
    int m_Channels[kShaderTargetCount];
    uint32_t m_TargetMask;
    uint32_t m_SourceMask;
    bool m_DirectlyWired;
};
