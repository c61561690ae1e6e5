#pragma once
// The application's drawing surface: an OpenGL ES 1.1 context through EGL on
// Mesa, drawing into a window SDL2 made (X11) or, headless, into a pbuffer
// with no display at all (Mesa's surfaceless platform). Either surface is the
// framebuffer that is presented: framebuffer 0, colour RGBA8 or RGB565, 16-bit
// depth; presenting swaps it. SDL's events run in both modes (the offscreen
// video driver when headless). Its header names no SDL or EGL type.
// Main thread only.

#include <string>

struct AppSurfaceSettings
{
    int width = 640; // pixels
    int height = 960;
    bool rgba8 = true; // else RGB565
    bool headless = true;
    std::string title = "Kestrom";
};

class AppSurface
{
public:
    AppSurface();
    ~AppSurface();
    AppSurface(const AppSurface&) = delete;
    AppSurface& operator=(const AppSurface&) = delete;

    // Makes the context current. False, with GetError() saying which step
    // failed, when no OpenGL ES 1.x context can be made.
    bool Create(const AppSurfaceSettings& settings);
    void Destroy();

    // A new surface of the given size for the same context (an aspect flip):
    // the window is resized, the pbuffer made again. False when it failed.
    // A window, made or resized, is centred on its display and kept inside
    // it (its top left corner on the display where it is larger).
    bool Resize(int width, int height);
    bool MakeCurrent();
    // True when another context than this one is current on the thread.
    bool IsAnotherContextCurrent() const;
    // Shows the finished frame; false when the swap failed. Waits until the
    // frame before it has been drawn: one frame is in flight at most.
    bool Present();

    bool IsCreated() const;
    bool IsHeadless() const { return m_Settings.headless; }
    int GetWidth() const { return m_Width; }
    int GetHeight() const { return m_Height; }
    // OpenGL ES 1 (the only API made here).
    int GetAPI() const { return 1; }
    const std::string& GetError() const { return m_Error; }

    struct Native;

private:
    bool Fail(const std::string& step);
    bool OpenDisplay();
    bool CreateDrawable(int width, int height);
    bool HasFrameFences() const;
    void WaitForFrameBeforeThis();

    AppSurfaceSettings m_Settings;
    Native* m_Native;
    int m_Width = 0;
    int m_Height = 0;
    std::string m_Error;
};
