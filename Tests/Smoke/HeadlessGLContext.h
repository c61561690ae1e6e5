#pragma once
// An OpenGL ES 1.1 context with no window, for tests that render and read
// pixels back: a bare EGL pbuffer on whatever display EGL gives here
// (Mesa's surfaceless platform when EGL_PLATFORM=surfaceless is set).

#include <EGL/egl.h>

#include <string>

class HeadlessGLContext
{
public:
    HeadlessGLContext() = default;
    ~HeadlessGLContext();
    HeadlessGLContext(const HeadlessGLContext&) = delete;
    HeadlessGLContext& operator=(const HeadlessGLContext&) = delete;

    // Makes the context current on this thread. On failure returns false and
    // GetError() says which EGL step failed and with what code.
    bool Create(int width, int height);
    void Destroy();

    bool IsCurrent() const { return m_Context != EGL_NO_CONTEXT; }
    const std::string& GetError() const { return m_Error; }
    int GetWidth() const { return m_Width; }
    int GetHeight() const { return m_Height; }

private:
    bool OpenDisplay();
    bool Fail(const char* step);

    EGLDisplay m_Display = EGL_NO_DISPLAY;
    EGLSurface m_Surface = EGL_NO_SURFACE;
    EGLContext m_Context = EGL_NO_CONTEXT;
    int m_Width = 0;
    int m_Height = 0;
    std::string m_Error;
};
