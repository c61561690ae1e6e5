#pragma once
// One GL draw as the device issues it: its primitive mode, its element
// count and, for an indexed draw, its 16-bit indices. Each draw path (mesh
// buffers, the dynamic buffer, immediate geometry) maps its own mode to
// one of these, so the frame's draw budget counts what the GL is really
// asked for, in one place, whatever the path.

#include "Runtime/GfxDevice/DrawFill.h"
#include "Runtime/GfxDevice/opengles/GLESFunctions.h"

#include <cstddef>
#include <cstdint>

class ChannelAssigns;

struct GLESDraw
{
    GLenum mode = GL_TRIANGLES;
    int64_t count = 0;
    const uint16_t* indices = nullptr; // null: the arrays drawn in order

    // Triangles issued (lines for a line list): a partial trailing
    // primitive issues nothing.
    int64_t IssuedPrimitives() const
    {
        switch (mode)
        {
        case GL_TRIANGLES:
            return count / 3;
        case GL_TRIANGLE_STRIP:
            return count > 2 ? count - 2 : 0;
        case GL_LINES:
            return count / 2;
        default:
            return 0;
        }
    }

    // No elements: nothing for the GL to do.
    bool IsEmpty() const { return count <= 0; }

    // An empty draw asks nothing of the GL.
    void Issue() const
    {
        if (IsEmpty())
            return;
        if (indices != nullptr)
            g_GL->DrawElements(mode, GLsizei(count), GL_UNSIGNED_SHORT, indices);
        else
            g_GL->DrawArrays(mode, 0, GLsizei(count));
    }
};

// The positions a draw reads: count vertices from base, stride bytes apart,
// each of components floats (2 or 3; a missing z is 0).
struct GLESPositions
{
    const uint8_t* base = nullptr;
    size_t stride = 0;
    int components = 0;
    uint32_t count = 0;
};

// The positions a pass's vertex target reads from channels interleaved
// stride bytes apart (streams: each channel's first element, null when
// absent); none when it is wired to a channel that holds no coordinates.
GLESPositions PassPositions(const ChannelAssigns& channels, void* const* streams, size_t stride, uint32_t count);

// The extent of what the draw issues: its triangles (or lines), read
// through its indices; an index past the positions is passed over, as the
// GL has nothing sound to draw there.
DrawExtent MeasureDrawExtent(const GLESDraw& draw, const GLESPositions& positions);
