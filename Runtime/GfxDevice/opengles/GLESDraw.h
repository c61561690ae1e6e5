#pragma once
// One GL draw as the device issues it: its primitive mode, its element
// count and, for an indexed draw, its 16-bit indices. Each draw path (mesh
// buffers, the dynamic buffer, immediate geometry) maps its own mode to
// one of these, so the frame's draw budget counts what the GL is really
// asked for, in one place, whatever the path.

#include "Runtime/GfxDevice/opengles/GLESFunctions.h"

#include <cstdint>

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
