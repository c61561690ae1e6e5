// Turning a pass's channel bindings into GL client-array state, filtered
// through one process-wide mask of enabled arrays; and the device's vertex
// buffer factory.

#include "Runtime/GfxDevice/GfxDevice.h"

#include "Runtime/GfxDevice/ChannelAssigns.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/opengles/DynamicVBOGLES.h"
#include "Runtime/GfxDevice/opengles/GLESDraw.h"
#include "Runtime/GfxDevice/opengles/GLESFunctions.h"
#include "Runtime/GfxDevice/opengles/GfxDeviceState.h"
#include "Runtime/GfxDevice/opengles/VBOGLES.h"

#include <algorithm>

namespace
{
// One bit per shader target, matching what GL has enabled in the array object bound at the moment.
// BindVertexArrays compares against it to skip redundant calls, so code that switches client
// arrays or array objects elsewhere has to keep it in step.
uint32_t s_ClientArrays = 0;

struct ChannelFormatGL
{
    GLint components;
    GLenum type;
};
// Indexed by source channel, not by shader target, so the rows must stay in the order of the
// vertex channel constants.
const ChannelFormatGL kChannelFormats[kVertexChannelCount] = {
    {3, GL_FLOAT}, {3, GL_FLOAT}, {4, GL_UNSIGNED_BYTE}, {2, GL_FLOAT}, {2, GL_FLOAT}, {4, GL_FLOAT}};

uint32_t TargetBit(int target)
{
    return 1u << target;
}

// Turns one fixed array on (pointing it at its source) or off, as wanted.
template <class PointArray>
void BindFixedArray(GLenum array, int target, uint32_t wanted, uint32_t enable, uint32_t disable,
                    PointArray pointArray)
{
    if ((wanted & TargetBit(target)) != 0)
    {
        if ((enable & TargetBit(target)) != 0)
            g_GL->EnableClientState(array);
        // The pointer is set even when the array is already on, since it may still refer to
        // another mesh's buffer or stride.
        pointArray();
    }
    else if ((disable & TargetBit(target)) != 0)
    {
        g_GL->DisableClientState(array);
    }
}

// Feeds positions (object- and eye-linear units) or normals (sphere-map
// units) as three-component texture coordinates.
void BindTexGenArrays(const GfxDeviceState& state, bool fromPositions, int stride, const void* pointer)
{
    for (int unit = 0; unit < g_GraphicsCaps.maxTexUnits; ++unit)
    {
        const TextureUnitStateGLES& unitState = state.textures[unit];
        const bool generates = fromPositions ? unitState.texGenFromPositions : unitState.texGenFromNormals;
        if (!unitState.enabled || !generates)
            continue;
        g_GL->ClientActiveTexture(GL_TEXTURE0 + unit);
        g_GL->EnableClientState(GL_TEXTURE_COORD_ARRAY);
        g_GL->TexCoordPointer(3, GL_FLOAT, stride, pointer);
        // Recorded so that a later BindVertexArrays sees the array as on and disables it once no
        // pass wants it.
        s_ClientArrays |= TargetBit(kShaderTargetTexCoord0 + unit);
    }
}
} // namespace

// Handed out by reference because GLESVBO::Draw zeroes the mask for a fresh array object and puts
// the old value back after unbinding it.
uint32_t& ClientArrayMaskGLES()
{
    return s_ClientArrays;
}

// The stream pointers are taken relative to whatever GL_ARRAY_BUFFER the caller has bound: offsets
// into that buffer, or plain addresses when buffer 0 is bound. The caller therefore binds the
// buffer first.
void GfxDevice::BindVertexArrays(const ChannelAssigns& channels, void* const* streams, int stride,
                                 uint32_t missingSources)
{
    // A target fed by a missing source is left off rather than pointed at
    // nothing; texture units the GL does not have are never touched.
    uint32_t wanted = channels.GetTargetMask();
    for (int target = 0; target < kShaderTargetCount; ++target)
    {
        const int source = channels.GetSourceForTarget(target);
        // A target without a source reports a negative index, which must not reach the shift.
        if (source >= 0 && (missingSources & (1u << source)) != 0)
            wanted &= ~TargetBit(target);
    }
    for (int unit = g_GraphicsCaps.maxTexUnits; unit < kMaxSupportedTextureUnits; ++unit)
        wanted &= ~TargetBit(kShaderTargetTexCoord0 + unit);

    // With wanted 0101 and current 0011, enable is 0100 and disable is 0010; bit 0 stays on and
    // only gets a new pointer.
    const uint32_t enable = wanted & ~s_ClientArrays;
    const uint32_t disable = s_ClientArrays & ~wanted;
    // Neither lambda checks the source index, so they may run only for wanted targets, which
    // BindFixedArray ensures.
    auto format = [&](int target) { return kChannelFormats[channels.GetSourceForTarget(target)]; };
    auto pointer = [&](int target) { return streams[channels.GetSourceForTarget(target)]; };

    BindFixedArray(GL_VERTEX_ARRAY, kShaderTargetVertex, wanted, enable, disable,
                   [&]
                   {
                       g_GL->VertexPointer(format(kShaderTargetVertex).components,
                                           format(kShaderTargetVertex).type, stride,
                                           pointer(kShaderTargetVertex));
                   });
    BindFixedArray(GL_COLOR_ARRAY, kShaderTargetColor, wanted, enable, disable,
                   [&]
                   {
                       g_GL->ColorPointer(format(kShaderTargetColor).components,
                                          format(kShaderTargetColor).type, stride,
                                          pointer(kShaderTargetColor));
                   });
    BindFixedArray(
        GL_NORMAL_ARRAY, kShaderTargetNormal, wanted, enable, disable,
        [&] { g_GL->NormalPointer(format(kShaderTargetNormal).type, stride, pointer(kShaderTargetNormal)); });
    for (int unit = 0; unit < kMaxSupportedTextureUnits; ++unit)
    {
        const int target = kShaderTargetTexCoord0 + unit;
        if (((wanted | disable) & TargetBit(target)) == 0)
            continue;
        // Texture coordinate enables and pointers act on the selected client unit, so the unit is
        // chosen before either.
        g_GL->ClientActiveTexture(GL_TEXTURE0 + unit);
        BindFixedArray(GL_TEXTURE_COORD_ARRAY, target, wanted, enable, disable,
                       [&] {
                           g_GL->TexCoordPointer(format(target).components, format(target).type, stride,
                                                 pointer(target));
                       });
    }
    // Stored before the generated arrays are bound, because BindTexGenArrays adds its own bits on
    // top and this assignment would wipe them.
    s_ClientArrays = wanted;

    const uint32_t usedSources = channels.GetSourceMask() & ~missingSources;
    if (AnyTexGenFromPositions() && (usedSources & kVertexChannelMaskVertex) != 0)
        BindTexGenArrays(*m_State, true, stride, streams[kVertexChannelVertex]);
    if (AnyTexGenFromNormals() && (usedSources & kVertexChannelMaskNormal) != 0)
        BindTexGenArrays(*m_State, false, stride, streams[kVertexChannelNormal]);
}

void GfxDevice::DisableClientArrays()
{
    // Enables are recorded in the bound array object, so it is unbound first; otherwise the calls
    // below would alter a mesh's saved layout.
    if (g_GraphicsCaps.hasVertexArrayObject)
        g_GL->BindVertexArrayOES(0);
    // Everything is switched off without consulting the mask, so GL and the mask agree afterwards
    // whatever state they were in.
    g_GL->DisableClientState(GL_VERTEX_ARRAY);
    g_GL->DisableClientState(GL_COLOR_ARRAY);
    g_GL->DisableClientState(GL_NORMAL_ARRAY);
    for (int unit = 0; unit < g_GraphicsCaps.maxTexUnits; ++unit)
    {
        g_GL->ClientActiveTexture(GL_TEXTURE0 + unit);
        g_GL->DisableClientState(GL_TEXTURE_COORD_ARRAY);
    }
    s_ClientArrays = 0;
}

// Describes the positions for measuring a draw's extent on the CPU, so the streams must hold
// readable addresses, not buffer offsets. A pass with no vertex source, or one that is not float,
// gets a default result.
GLESPositions PassPositions(const ChannelAssigns& channels, void* const* streams, size_t stride, uint32_t count)
{
    GLESPositions positions;
    const int source = channels.GetSourceForTarget(kShaderTargetVertex);
    if (source < 0 || source >= kVertexChannelCount || kChannelFormats[source].type != GL_FLOAT)
        return positions;
    positions.base = static_cast<const uint8_t*>(streams[source]);
    positions.stride = stride;
    // At most x, y and z are kept: a four-float source yields 3, a two-float one stays at 2.
    positions.components = std::min<int>(kChannelFormats[source].components, 3);
    positions.count = count;
    return positions;
}

// The caller owns the result and returns it through DeleteVBO. The buffer keeps a reference to
// this device.
VBO* GfxDevice::CreateVBO()
{
    return new GLESVBO(*this);
}

void GfxDevice::DeleteVBO(VBO* vbo)
{
    delete vbo;
}

DynamicVBO& GfxDevice::GetDynamicVBO()
{
    // Created on first use and then shared by all callers; the device state keeps ownership.
    if (!m_State->dynamicVBO)
        m_State->dynamicVBO.reset(new DynamicGLESVBO(*this));
    return *m_State->dynamicVBO;
}
