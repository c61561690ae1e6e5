#pragma once
// A GL table whose every call does nothing and returns zero: the device's
// CPU cost without a driver behind it.

#include "Runtime/GfxDevice/opengles/GLESFunctions.h"

namespace NoopGL
{
template <class F>
struct Noop;
template <class R, class... A>
struct Noop<R(A...)>
{
    static R GL_APIENTRY Call(A...) { return R(); }
};
} // namespace NoopGL

inline GLESFunctions MakeNoopGLTable()
{
    GLESFunctions table;
#define KESTROM_NOOP(returnType, name, parameters) table.name = &NoopGL::Noop<returnType parameters>::Call;
    KESTROM_GLES_CORE_FUNCTIONS(KESTROM_NOOP)
    KESTROM_GLES_EXTENSION_FUNCTIONS(KESTROM_NOOP)
#undef KESTROM_NOOP
    return table;
}
