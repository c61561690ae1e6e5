/*
 * Brings up an EGL display, a pbuffer and an OpenGL ES 1.x context in that order, and makes them
 * current on the calling thread. Each step needs the handle of the one before it, and the first
 * that fails goes through Fail, which records the error and undoes whatever was already made.
 * Destroy is the single way down: Create calls it first, Fail calls it on an error and the
 * destructor calls it last. A display handle other than EGL_NO_DISPLAY is what tells it that there
 * is something to release.
 */
#include "Tests/Smoke/HeadlessGLContext.h"

#include <EGL/eglext.h>

#include <cstdio>
#include <cstring>

namespace
{
// Matches whole words of the space-separated list, so a name that is only the start of a longer
// extension does not count. A null list holds nothing.
bool HasExtension(const char* extensions, const char* name)
{
    if (extensions == nullptr)
        return false;
    const size_t length = std::strlen(name);
    for (const char* at = std::strstr(extensions, name); at != nullptr; at = std::strstr(at + length, name))
    {
        const bool startsWord = at == extensions || at[-1] == ' ';
        const bool endsWord = at[length] == '\0' || at[length] == ' ';
        if (startsWord && endsWord)
            return true;
    }
    return false;
}
} // namespace

HeadlessGLContext::~HeadlessGLContext()
{
    Destroy();
}

// The EGL error is read before Destroy, whose own EGL calls would replace it. Returns false so
// that a caller can return its result directly.
bool HeadlessGLContext::Fail(const char* step)
{
    char code[32];
    std::snprintf(code, sizeof(code), "0x%04X", static_cast<unsigned>(eglGetError()));
    m_Error = std::string(step) + " failed (EGL error " + code + ")";
    Destroy();
    return false;
}

// The surfaceless platform needs no X server or render node; the default
// display is the fallback for EGL builds that lack the platform extension.
bool HeadlessGLContext::OpenDisplay()
{
    // EGL without client extensions returns null here, which HasExtension takes as an empty list.
    const char* clientExtensions = eglQueryString(EGL_NO_DISPLAY, EGL_EXTENSIONS);
    if (HasExtension(clientExtensions, "EGL_MESA_platform_surfaceless"))
    {
        auto getPlatformDisplay = reinterpret_cast<PFNEGLGETPLATFORMDISPLAYEXTPROC>(
            eglGetProcAddress("eglGetPlatformDisplayEXT"));
        if (getPlatformDisplay != nullptr)
            m_Display = getPlatformDisplay(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr);
    }
    // Reached both when the extension is absent and when the platform call gave no display.
    if (m_Display == EGL_NO_DISPLAY)
        m_Display = eglGetDisplay(EGL_DEFAULT_DISPLAY);
    if (m_Display == EGL_NO_DISPLAY)
        return false;

    EGLint major = 0;
    EGLint minor = 0;
    if (eglInitialize(m_Display, &major, &minor) == EGL_TRUE)
        return true;
    // Forgetting the display keeps Destroy from terminating one that was never initialised.
    m_Display = EGL_NO_DISPLAY;
    return false;
}

bool HeadlessGLContext::Create(int width, int height)
{
    Destroy();
    m_Error.clear();
    if (!OpenDisplay())
        return Fail("opening an EGL display");
    if (eglBindAPI(EGL_OPENGL_ES_API) != EGL_TRUE)
        return Fail("eglBindAPI(EGL_OPENGL_ES_API)");

    const EGLint configAttributes[] = {
        EGL_SURFACE_TYPE, EGL_PBUFFER_BIT,
        EGL_RENDERABLE_TYPE, EGL_OPENGL_ES_BIT,
        EGL_RED_SIZE, 8, EGL_GREEN_SIZE, 8, EGL_BLUE_SIZE, 8, EGL_ALPHA_SIZE, 8,
        EGL_DEPTH_SIZE, 16,
        EGL_NONE};
    EGLConfig config = nullptr;
    EGLint configCount = 0;
    // eglChooseConfig also succeeds when nothing matches, so the count has to be checked as well.
    if (eglChooseConfig(m_Display, configAttributes, &config, 1, &configCount) != EGL_TRUE || configCount < 1)
        return Fail("eglChooseConfig (pbuffer, OpenGL ES 1.x, RGBA8)");

    const EGLint surfaceAttributes[] = {EGL_WIDTH, width, EGL_HEIGHT, height, EGL_NONE};
    m_Surface = eglCreatePbufferSurface(m_Display, config, surfaceAttributes);
    if (m_Surface == EGL_NO_SURFACE)
        return Fail("eglCreatePbufferSurface");

    const EGLint contextAttributes[] = {EGL_CONTEXT_CLIENT_VERSION, 1, EGL_NONE};
    m_Context = eglCreateContext(m_Display, config, EGL_NO_CONTEXT, contextAttributes);
    if (m_Context == EGL_NO_CONTEXT)
        return Fail("eglCreateContext (OpenGL ES 1.1)");

    if (eglMakeCurrent(m_Display, m_Surface, m_Surface, m_Context) != EGL_TRUE)
        return Fail("eglMakeCurrent");
    m_Width = width;
    m_Height = height;
    return true;
}

void HeadlessGLContext::Destroy()
{
    if (m_Display == EGL_NO_DISPLAY)
        return;
    // A context or surface that is still current is only marked for deletion, so both are released
    // from the thread first.
    eglMakeCurrent(m_Display, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
    if (m_Context != EGL_NO_CONTEXT)
        eglDestroyContext(m_Display, m_Context);
    if (m_Surface != EGL_NO_SURFACE)
        eglDestroySurface(m_Display, m_Surface);
    eglTerminate(m_Display);
    // Resetting the handles makes a second Destroy a no-op and lets Create start afresh.
    m_Display = EGL_NO_DISPLAY;
    m_Surface = EGL_NO_SURFACE;
    m_Context = EGL_NO_CONTEXT;
    m_Width = 0;
    m_Height = 0;
}
