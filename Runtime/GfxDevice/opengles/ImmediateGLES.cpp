// Immediate geometry: a short list of vertices built one call at a time
// and drawn with client-side arrays (blits, simple overlays).

#include "Runtime/GfxDevice/GfxDevice.h"

#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/opengles/GLESDraw.h"
#include "Runtime/GfxDevice/opengles/GLESFunctions.h"
#include "Runtime/GfxDevice/opengles/GfxDeviceState.h"
#include "Runtime/Math/FloatConversion.h"

#include <algorithm>
#include <cstddef>

namespace
{
// NaN counts as 0: converting it to an integer is undefined.
uint8_t ColorByte(float value)
{
    return static_cast<uint8_t>(Clamp01(value) * 255.0f);
}

int PrimitiveBoundary(int mode)
{
    return mode == kPrimitiveTriangles ? 3 : 4;
}

// The GL draw of count vertices in mode: quads as indexed triangles, whole
// quads only, so the indices never reach past the vertices held.
GLESDraw ImmediateDraw(int mode, int count, const uint16_t* quadIndices)
{
    switch (mode)
    {
    case kPrimitiveTriangles:
        return {GL_TRIANGLES, count, nullptr};
    case kPrimitiveTriangleStrip:
        return {GL_TRIANGLE_STRIP, count, nullptr};
    case kPrimitiveQuads:
        return {GL_TRIANGLES, int64_t(std::min(count / 4, int(kImmediateQuadCount))) * kQuadIndicesPerQuad,
                quadIndices};
    case kPrimitiveLines:
        return {GL_LINES, count, nullptr};
    default:
        return {};
    }
}
} // namespace

void GfxDevice::ImmediateBegin(int primitiveType)
{
    ImmediateModeGLES& immediate = m_State->immediate;
    immediate.mode = primitiveType;
    immediate.vertices.clear();
}

void GfxDevice::ImmediateVertex(float x, float y, float z)
{
    ImmediateModeGLES& immediate = m_State->immediate;
    const size_t count = immediate.vertices.size();
    if (count > kImmediateFlushThreshold && count % PrimitiveBoundary(immediate.mode) == 0)
    {
        // A strip goes on from its last two vertices, so no triangle is lost
        // at the seam; the carried pair starts on an even vertex (the list is
        // a multiple of 4), which keeps the winding of what follows.
        const bool strip = immediate.mode == kPrimitiveTriangleStrip;
        const ImmediateVertexGLES carried[2] = {immediate.vertices[count - 2], immediate.vertices[count - 1]};
        const int mode = immediate.mode;
        ImmediateEnd();
        ImmediateBegin(mode);
        if (strip)
            immediate.vertices.insert(immediate.vertices.end(), carried, carried + 2);
    }
    immediate.current.position[0] = x;
    immediate.current.position[1] = y;
    immediate.current.position[2] = z;
    immediate.vertices.push_back(immediate.current);
}

void GfxDevice::ImmediateTexCoordAll(float u, float v)
{
    ImmediateVertexGLES& current = m_State->immediate.current;
    for (float* texCoord : current.texCoords)
    {
        texCoord[0] = u;
        texCoord[1] = v;
    }
}

void GfxDevice::ImmediateColor(float r, float g, float b, float a)
{
    uint8_t* color = m_State->immediate.current.color;
    color[0] = ColorByte(r);
    color[1] = ColorByte(g);
    color[2] = ColorByte(b);
    color[3] = ColorByte(a);
}

void GfxDevice::ImmediateEnd()
{
    ImmediateModeGLES& immediate = m_State->immediate;
    const int count = static_cast<int>(immediate.vertices.size());
    const GLESDraw draw = ImmediateDraw(immediate.mode, count, immediate.quadIndices);
    // Charged before anything else, an empty draw too: it cost its caller
    // the whole way here.
    const int64_t primitives = draw.IssuedPrimitives();
    const auto measure = [&] {
        GLESPositions positions;
        positions.base = reinterpret_cast<const uint8_t*>(immediate.vertices.data()) +
                         offsetof(ImmediateVertexGLES, position);
        positions.stride = sizeof(ImmediateVertexGLES);
        positions.components = 3;
        positions.count = uint32_t(count);
        return MeasureDrawExtent(draw, positions);
    };
    if (!AdmitDraw(primitives, measure) || draw.IsEmpty())
    {
        immediate.vertices.clear();
        return;
    }

    const ImmediateVertexGLES* first = immediate.vertices.data();
    const GLsizei stride = sizeof(ImmediateVertexGLES);
    g_GL->BindBuffer(GL_ARRAY_BUFFER, 0);
    g_GL->EnableClientState(GL_VERTEX_ARRAY);
    g_GL->VertexPointer(3, GL_FLOAT, stride, first->position);
    g_GL->EnableClientState(GL_NORMAL_ARRAY);
    g_GL->NormalPointer(GL_FLOAT, stride, first->normal);
    g_GL->EnableClientState(GL_COLOR_ARRAY);
    g_GL->ColorPointer(4, GL_UNSIGNED_BYTE, stride, first->color);
    for (int unit = 0; unit < g_GraphicsCaps.maxTexUnits; ++unit)
    {
        g_GL->ClientActiveTexture(GL_TEXTURE0 + unit);
        g_GL->EnableClientState(GL_TEXTURE_COORD_ARRAY);
        g_GL->TexCoordPointer(2, GL_FLOAT, stride, first->texCoords[unit]);
    }
    ApplyTextureMatrices();

    draw.Issue();
    m_Stats.AddDrawCall(int(primitives), count, 0, int(primitives));
    DisableClientArrays();
    immediate.vertices.clear();
}
