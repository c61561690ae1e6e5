#include "Platform/App/AppSurface.h"

#include <EGL/egl.h>
#include <EGL/eglext.h>
#include <SDL.h>
#include <SDL_syswm.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <vector>

struct AppSurface::Native
{
    EGLDisplay display = EGL_NO_DISPLAY;
    EGLConfig config = nullptr;
    EGLSurface surface = EGL_NO_SURFACE;
    EGLContext context = EGL_NO_CONTEXT;
    SDL_Window* window = nullptr;
    bool sdlVideo = false;
    bool sdlEvents = false;
    // The fence after the last frame presented (EGL_KHR_fence_sync), and
    // the display's fence calls; null where the display has none.
    EGLSyncKHR frameFence = EGL_NO_SYNC_KHR;
    PFNEGLCREATESYNCKHRPROC createSync = nullptr;
    PFNEGLCLIENTWAITSYNCKHRPROC clientWaitSync = nullptr;
    PFNEGLDESTROYSYNCKHRPROC destroySync = nullptr;
};

namespace
{

bool HasWord(const char* list, const char* word)
{
    if (list == nullptr)
        return false;
    const size_t length = std::strlen(word);
    for (const char* at = std::strstr(list, word); at != nullptr; at = std::strstr(at + length, word))
    {
        if ((at == list || at[-1] == ' ') && (at[length] == '\0' || at[length] == ' '))
            return true;
    }
    return false;
}

// Centred on the display the window is on, and inside it: where the window
// is larger, its top left corner stays on the display, so the top rows,
// where the game's HUD is, show. X without a window manager keeps a resized
// window's corner where it was, and centres no window itself.
void PlaceWindowOnItsDisplay(SDL_Window* window)
{
    const int display = SDL_GetWindowDisplayIndex(window);
    SDL_Rect bounds;
    if (display < 0 || SDL_GetDisplayUsableBounds(display, &bounds) != 0)
        return;
    int width = 0, height = 0;
    SDL_GetWindowSize(window, &width, &height);
    SDL_SetWindowPosition(window, bounds.x + std::max(0, (bounds.w - width) / 2),
                          bounds.y + std::max(0, (bounds.h - height) / 2));
}

// The config whose colour channels are exactly the ones asked for. EGL
// lists deeper colour first (a 10-bit config satisfies "at least 8"), into
// which Mesa's software rasteriser draws the game's frames about a third
// slower: the display buffer a game asks for is what it gets. With no exact
// match, EGL's first choice.
EGLConfig ExactColourConfig(EGLDisplay display, const EGLConfig* configs, EGLint count, const EGLint (&rgba)[4])
{
    const EGLint channels[4] = {EGL_RED_SIZE, EGL_GREEN_SIZE, EGL_BLUE_SIZE, EGL_ALPHA_SIZE};
    for (EGLint i = 0; i < count; ++i)
    {
        bool exact = true;
        for (int channel = 0; channel < 4 && exact; ++channel)
        {
            EGLint size = -1;
            exact = eglGetConfigAttrib(display, configs[i], channels[channel], &size) == EGL_TRUE &&
                    size == rgba[channel];
        }
        if (exact)
            return configs[i];
    }
    return configs[0];
}

EGLDisplay GetPlatformDisplay(EGLenum platform, void* nativeDisplay)
{
    if (!HasWord(eglQueryString(EGL_NO_DISPLAY, EGL_EXTENSIONS), "EGL_EXT_platform_base"))
        return EGL_NO_DISPLAY;
    auto getPlatformDisplay =
        reinterpret_cast<PFNEGLGETPLATFORMDISPLAYEXTPROC>(eglGetProcAddress("eglGetPlatformDisplayEXT"));
    return getPlatformDisplay != nullptr ? getPlatformDisplay(platform, nativeDisplay, nullptr) : EGL_NO_DISPLAY;
}

} // namespace

AppSurface::AppSurface() : m_Native(new Native())
{
}

AppSurface::~AppSurface()
{
    Destroy();
    delete m_Native;
}

bool AppSurface::IsCreated() const
{
    return m_Native->context != EGL_NO_CONTEXT;
}

bool AppSurface::Fail(const std::string& step)
{
    char code[32];
    std::snprintf(code, sizeof(code), "0x%04X", static_cast<unsigned>(eglGetError()));
    m_Error = step + " failed (EGL error " + code + ")";
    Destroy();
    return false;
}

// Headless: Mesa's surfaceless platform, which needs no X server. In a
// window: the X11 display the SDL window lives on.
bool AppSurface::OpenDisplay()
{
    Native& native = *m_Native;
    if (m_Settings.headless)
    {
        if (HasWord(eglQueryString(EGL_NO_DISPLAY, EGL_EXTENSIONS), "EGL_MESA_platform_surfaceless"))
            native.display = GetPlatformDisplay(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY);
        if (native.display == EGL_NO_DISPLAY)
            native.display = eglGetDisplay(EGL_DEFAULT_DISPLAY);
    }
    else
    {
        SDL_SysWMinfo info;
        SDL_VERSION(&info.version);
        if (SDL_GetWindowWMInfo(native.window, &info) && info.subsystem == SDL_SYSWM_X11)
            native.display = GetPlatformDisplay(EGL_PLATFORM_X11_EXT, info.info.x11.display);
    }
    if (native.display == EGL_NO_DISPLAY)
        return false;
    if (eglInitialize(native.display, nullptr, nullptr) != EGL_TRUE)
    {
        native.display = EGL_NO_DISPLAY;
        return false;
    }
    if (HasWord(eglQueryString(native.display, EGL_EXTENSIONS), "EGL_KHR_fence_sync"))
    {
        native.createSync = reinterpret_cast<PFNEGLCREATESYNCKHRPROC>(eglGetProcAddress("eglCreateSyncKHR"));
        native.clientWaitSync =
            reinterpret_cast<PFNEGLCLIENTWAITSYNCKHRPROC>(eglGetProcAddress("eglClientWaitSyncKHR"));
        native.destroySync =
            reinterpret_cast<PFNEGLDESTROYSYNCKHRPROC>(eglGetProcAddress("eglDestroySyncKHR"));
    }
    return true;
}

bool AppSurface::Create(const AppSurfaceSettings& settings)
{
    Destroy();
    m_Settings = settings;
    m_Error.clear();
    Native& native = *m_Native;

    // SDL's event queue serves both modes; headless, the offscreen video
    // driver stands in for a display (and is not kept for a window made
    // after a headless surface).
    if (settings.headless)
        SDL_SetHint(SDL_HINT_VIDEODRIVER, "offscreen");
    else
        SDL_ResetHint(SDL_HINT_VIDEODRIVER);
    native.sdlVideo = SDL_InitSubSystem(SDL_INIT_VIDEO) == 0;
    native.sdlEvents = native.sdlVideo || SDL_InitSubSystem(SDL_INIT_EVENTS) == 0;
    if (!settings.headless)
    {
        if (!native.sdlVideo)
            return Fail(std::string("SDL video (") + SDL_GetError() + ")");
        native.window = SDL_CreateWindow(settings.title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                                         settings.width, settings.height, SDL_WINDOW_SHOWN);
        if (native.window == nullptr)
            return Fail(std::string("SDL window (") + SDL_GetError() + ")");
    }

    if (!OpenDisplay())
        return Fail("opening an EGL display");
    if (eglBindAPI(EGL_OPENGL_ES_API) != EGL_TRUE)
        return Fail("eglBindAPI(EGL_OPENGL_ES_API)");
    // The display shows no alpha, so its buffer has none: what is drawn over
    // it blends as over an opaque screen.
    const EGLint rgb888[4] = {8, 8, 8, 0};
    const EGLint rgb565[4] = {5, 6, 5, 0};
    const EGLint(&colour)[4] = settings.rgba8 ? rgb888 : rgb565;
    const EGLint configAttributes[] = {
        EGL_SURFACE_TYPE, settings.headless ? EGL_PBUFFER_BIT : EGL_WINDOW_BIT,
        EGL_RENDERABLE_TYPE, EGL_OPENGL_ES_BIT,
        EGL_RED_SIZE, colour[0], EGL_GREEN_SIZE, colour[1], EGL_BLUE_SIZE, colour[2],
        EGL_DEPTH_SIZE, 16,
        EGL_NONE};
    EGLint configCount = 0;
    if (eglChooseConfig(native.display, configAttributes, nullptr, 0, &configCount) != EGL_TRUE || configCount < 1)
        return Fail("eglChooseConfig (OpenGL ES 1.x)");
    std::vector<EGLConfig> configs(configCount);
    if (eglChooseConfig(native.display, configAttributes, configs.data(), configCount, &configCount) != EGL_TRUE ||
        configCount < 1)
        return Fail("eglChooseConfig (OpenGL ES 1.x)");
    native.config = ExactColourConfig(native.display, configs.data(), configCount, colour);
    const EGLint contextAttributes[] = {EGL_CONTEXT_CLIENT_VERSION, 1, EGL_NONE};
    native.context = eglCreateContext(native.display, native.config, EGL_NO_CONTEXT, contextAttributes);
    if (native.context == EGL_NO_CONTEXT)
        return Fail("eglCreateContext (OpenGL ES 1.1)");
    if (!CreateDrawable(settings.width, settings.height))
        return Fail("creating the EGL surface");
    if (!MakeCurrent())
        return Fail("eglMakeCurrent");
    return true;
}

bool AppSurface::CreateDrawable(int width, int height)
{
    Native& native = *m_Native;
    if (native.surface != EGL_NO_SURFACE)
    {
        eglMakeCurrent(native.display, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
        eglDestroySurface(native.display, native.surface);
        native.surface = EGL_NO_SURFACE;
    }
    if (m_Settings.headless)
    {
        const EGLint attributes[] = {EGL_WIDTH, width, EGL_HEIGHT, height, EGL_NONE};
        native.surface = eglCreatePbufferSurface(native.display, native.config, attributes);
    }
    else
    {
        SDL_SetWindowSize(native.window, width, height);
        PlaceWindowOnItsDisplay(native.window);
        SDL_SysWMinfo info;
        SDL_VERSION(&info.version);
        if (SDL_GetWindowWMInfo(native.window, &info) && info.subsystem == SDL_SYSWM_X11)
        {
            EGLNativeWindowType handle = static_cast<EGLNativeWindowType>(info.info.x11.window);
            native.surface = eglCreateWindowSurface(native.display, native.config, handle, nullptr);
        }
    }
    if (native.surface == EGL_NO_SURFACE)
        return false;
    m_Width = width;
    m_Height = height;
    return true;
}

bool AppSurface::Resize(int width, int height)
{
    if (!IsCreated())
        return false;
    if (!CreateDrawable(width, height))
    {
        m_Error = "re-creating the EGL surface failed";
        return false;
    }
    return MakeCurrent();
}

bool AppSurface::MakeCurrent()
{
    Native& native = *m_Native;
    return eglMakeCurrent(native.display, native.surface, native.surface, native.context) == EGL_TRUE;
}

bool AppSurface::IsAnotherContextCurrent() const
{
    EGLContext current = eglGetCurrentContext();
    return current != EGL_NO_CONTEXT && current != m_Native->context;
}

bool AppSurface::Present()
{
    Native& native = *m_Native;
    if (native.surface == EGL_NO_SURFACE)
        return false;
    WaitForFrameBeforeThis();
    const bool swapped = eglSwapBuffers(native.display, native.surface) == EGL_TRUE;
    if (HasFrameFences())
        native.frameFence = native.createSync(native.display, EGL_SYNC_FENCE_KHR, nullptr);
    return swapped;
}

bool AppSurface::HasFrameFences() const
{
    const Native& native = *m_Native;
    return native.createSync != nullptr && native.clientWaitSync != nullptr && native.destroySync != nullptr;
}

// At most one frame in flight, as a device's swap chain allows. The driver
// keeps every frame handed to it (its commands, binned, and their data)
// until it has drawn that frame, and a swap that does not wait for the
// display (a pbuffer's) lets a frame loop run ahead of the drawing: the
// frames in flight, and the memory they hold, would pile up to the
// driver's own limit. So the previous frame must be drawn before this one
// is handed over; without fences, every frame is.
void AppSurface::WaitForFrameBeforeThis()
{
    Native& native = *m_Native;
    if (!HasFrameFences())
    {
        eglWaitClient();
        return;
    }
    if (native.frameFence == EGL_NO_SYNC_KHR)
        return;
    native.clientWaitSync(native.display, native.frameFence, EGL_SYNC_FLUSH_COMMANDS_BIT_KHR,
                          EGL_FOREVER_KHR);
    native.destroySync(native.display, native.frameFence);
    native.frameFence = EGL_NO_SYNC_KHR;
}

void AppSurface::Destroy()
{
    Native& native = *m_Native;
    if (native.display != EGL_NO_DISPLAY)
    {
        if (native.frameFence != EGL_NO_SYNC_KHR)
            native.destroySync(native.display, native.frameFence);
        eglMakeCurrent(native.display, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
        if (native.context != EGL_NO_CONTEXT)
            eglDestroyContext(native.display, native.context);
        if (native.surface != EGL_NO_SURFACE)
            eglDestroySurface(native.display, native.surface);
        eglTerminate(native.display);
    }
    if (native.window != nullptr)
        SDL_DestroyWindow(native.window);
    if (native.sdlVideo)
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
    else if (native.sdlEvents)
        SDL_QuitSubSystem(SDL_INIT_EVENTS);
    native = Native();
    m_Width = 0;
    m_Height = 0;
}
