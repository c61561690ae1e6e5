/*
 * Fills the system function table on first use and keeps the global pointer that selects the table
 * in use. A table installed beforehand stays, and the system one is then not loaded by
 * EnsureGLESFunctions.
 */
#include "Runtime/GfxDevice/opengles/GLESFunctions.h"

#include <EGL/egl.h>

GLESFunctions* g_GL = nullptr;

namespace
{
void LoadSystemFunctions(GLESFunctions& table)
{
    // Core entry points are linked from libGLESv1_CM itself; extension ones
    // are only reachable through EGL and may be missing.
#define KESTROM_GLES_LINKED(returnType, name, parameters) table.name = &gl##name;
    // For Clear this expands to table.Clear = &glClear, so a core name the library lacks fails the
    // build.
    KESTROM_GLES_CORE_FUNCTIONS(KESTROM_GLES_LINKED)
#undef KESTROM_GLES_LINKED
#define KESTROM_GLES_LOOKED_UP(returnType, name, parameters)                                                 \
    table.name = reinterpret_cast<decltype(table.name)>(eglGetProcAddress("gl" #name));
    KESTROM_GLES_EXTENSION_FUNCTIONS(KESTROM_GLES_LOOKED_UP)
#undef KESTROM_GLES_LOOKED_UP
}
} // namespace

GLESFunctions& GetSystemGLESFunctions()
{
    static GLESFunctions s_System;
    static bool s_Loaded = false;
    if (!s_Loaded)
    {
        LoadSystemFunctions(s_System);
        s_Loaded = true;
    }
    return s_System;
}

void EnsureGLESFunctions()
{
    if (g_GL == nullptr)
        g_GL = &GetSystemGLESFunctions();
}

bool ClearGLErrors()
{
    // Needs g_GL set; at most 16 errors are dropped per call.
    bool hadError = false;
    for (int i = 0; i < 16 && g_GL->GetError() != GL_NO_ERROR; ++i)
        hadError = true;
    return hadError;
}
