/*
 * Owns the shell's single surface and GL context and ties them to the rendering device, the player
 * loop and the orientation controller. InstallGLViewServices registers the callbacks first; the
 * device creation callback then opens the surface, makes the device and spreads the pixel size to
 * whoever needs it. Frames leave through the device, which is given PresentSurface as its present
 * service. Orientation changes come back through ShellOrientationHost and end in RecreateSurface.
 * All of it shares the one GLViewState, whose headless flag must be set before the surface is
 * created.
 */
#include "Classes/GLView.h"

#include "Classes/Orientation.h"
#include "Classes/ScreenshotCapture.h"
#include "Platform/App/AppSurface.h"
#include "PlatformDependent/iPhonePlayer/ScreenManager.h"
#include "PlatformDependent/iPhonePlayer/iPhoneInputImpl.h"
#include "PlatformDependent/iPhonePlayer/iPhoneKeyboard.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Misc/PlayerLoop.h"
#include "Runtime/Misc/PlayerLoopSeams.h"
#include "Runtime/Misc/PlayerSettings.h"
#include "Runtime/Misc/QualitySettings.h"

#include <EGL/egl.h>
#include <GLES/gl.h>
#include <GLES/glext.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>
#include <sstream>

namespace
{

// The reported device's screen in points.
const int kScreenPointsWidth = 320;
const int kScreenPointsHeight = 480;

struct GLViewState
{
    bool headless = true;
    AppSurface surface;
    float contentScale = 1.0f;
    int sampleCount = 0;
    bool discardSupported = false;
    bool multisampleSupported = false;
    bool surfaceReady = false;
    bool suppressPresent = false;
    bool playerInitialised = false;
};

GLViewState& State()
{
    // Constructed on the first call, so code that runs during static initialisation also finds a
    // complete object.
    static GLViewState s_State;
    return s_State;
}

class ShellOrientationHost : public OrientationHost
{
public:
    int GetRequestedOrientation() override
    {
        ScreenManager* screen = GetScreenManagerPtr();
        // Without a screen manager the answer is 0, which matches no orientation from 1 to 4, so
        // the controller neither rotates nor applies anything.
        return screen != nullptr ? screen->GetRequestedOrientation() : 0;
    }
    int GetAllowedAutorotateMask() override
    {
        ScreenManager* screen = GetScreenManagerPtr();
        // An empty mask allows no orientation under auto-rotation.
        return screen != nullptr ? screen->GetAllowedAutorotateMask() : 0;
    }
    void SetScreenOrientation(int orientation) override
    {
        if (ScreenManager* screen = GetScreenManagerPtr())
            screen->SetScreenOrientation(orientation);
    }
    bool UsesOSAutorotation() override
    {
        PlayerSettings* settings = GetPlayerSettingsPtr();
        return settings != nullptr && settings->useOSAutorotation;
    }
    // The leading :: here and in the next two methods selects the free function; without it the
    // method would call itself without end.
    void FinishRendering() override { ::FinishRendering(); }
    void RecreateSurface(int width, int height) override { ::RecreateSurface(width, height); }
    void SetSuppressPresent(bool suppress) override { ::SetSuppressPresent(suppress); }
    void StepPlayerLoop() override
    {
        // A paused player is not stepped, so an orientation change during a pause re-creates the
        // surface without rendering new frames.
        if (GetPlayerPause() == kPlayerRunning)
            PlayerLoop(false, true);
    }
    // Through the device, as every frame's present: it binds the window's
    // frame buffer for it while a render texture is the target.
    void PresentSurface() override
    {
        if (g_GfxDevice != nullptr)
            g_GfxDevice->PresentFrame();
        else
            ::PresentSurface();
    }
    void SetKeyboardAccessoriesHidden(bool) override {}
};

// The controller keeps a reference to the host. Declared in this order, the controller is
// destroyed first at exit, as in DestroyGLView.
std::unique_ptr<ShellOrientationHost> s_OrientationHost;
std::unique_ptr<OrientationController> s_Orientation;

// Missing settings count as target 0, so the default is scale 2, a surface of 640 x 960 pixels.
bool UsesRetinaScale()
{
    PlayerSettings* settings = GetPlayerSettingsPtr();
    int target = settings != nullptr ? settings->targetResolution : 0;
    return target == 0 || target == 2;
}

// Needs the surface's context to be current, since glViewport acts on it. The device is a
// parameter because CreateShellGfxDevice calls this before it has returned the new device to its
// caller; null is accepted.
void ApplySurfaceSize(GfxDevice* device, int width, int height)
{
    glViewport(0, 0, width, height);
    CheckGLError(__FILE__, __LINE__);
    // The draw budget counts fill in views of this size.
    if (device != nullptr)
        device->SetScreenSize(width, height);
    if (ScreenManager* screen = GetScreenManagerPtr())
        screen->SetScreenSize(width, height);
    // The cameras size themselves by the render manager's window rectangle.
    const ScreenRenderingHooks& hooks = GetScreenRenderingHooks();
    if (hooks.setWindowRect != nullptr)
        hooks.setWindowRect(Rectf(0.0f, 0.0f, float(width), float(height)));
}

// CreateWindowAndContext: the main screen's bounds at the content scale.
bool CreateWindowAndContext()
{
    GLViewState& state = State();
    PlayerSettings* settings = GetPlayerSettingsPtr();
    // GetOrientationController derives its scale by the same rule; the two must agree, or a
    // rotation would resize the surface to the wrong pixel size.
    state.contentScale = UsesRetinaScale() ? 2.0f : 1.0f;
    AppSurfaceSettings surfaceSettings;
    surfaceSettings.width = static_cast<int>(std::lround(kScreenPointsWidth * state.contentScale));
    surfaceSettings.height = static_cast<int>(std::lround(kScreenPointsHeight * state.contentScale));
    // Without player settings a 32-bit colour buffer is asked for.
    surfaceSettings.rgba8 = settings == nullptr || settings->use32BitDisplayBuffer;
    surfaceSettings.headless = state.headless;
    if (!state.surface.Create(surfaceSettings))
    {
        std::fprintf(stderr, "No OpenGL ES 1.1 context: %s\n", state.surface.GetError().c_str());
        return false;
    }
    // Without multisampling support the surface has no sample buffers.
    state.sampleCount = state.multisampleSupported ? GetDesiredSampleCount(0) : 0;
    SetTouchContentScale(state.contentScale);

    OrientationController& orientation = GetOrientationController();
    // Without settings nothing is suppressed, and the controller then lets the platform rotate.
    orientation.SetOSAutorotationSuppressed(settings != nullptr && !settings->useOSAutorotation);
    state.surfaceReady = true;
    // Set after Create has succeeded: until then DidRotateFromInterfaceOrientation skips
    // re-creating the surface.
    orientation.SetSurfaceReady(true);
    return true;
}

GfxDevice* CreateShellGfxDevice()
{
    if (!CreateWindowAndContext())
        return nullptr;
    GLViewState& state = State();
    // This file issues OpenGL ES 1.1 calls, so a context of another API yields no device.
    if (state.surface.GetAPI() != 1)
        return nullptr;
    GfxDevice* device = GfxDevice::Create();
    // Passes on the size the surface reports rather than the size asked for.
    ApplySurfaceSize(device, state.surface.GetWidth(), state.surface.GetHeight());
    return device;
}

// Tells the GPU that the depth and stencil contents of the finished frame
// need not be kept (the window's framebuffer: its colour is presented).
void DiscardDepthAndStencil()
{
    // Looked up once per process. EGL may return a non-null pointer for an extension the context
    // lacks, so the caller must test discardSupported as well.
    static PFNGLDISCARDFRAMEBUFFEREXTPROC s_Discard =
        reinterpret_cast<PFNGLDISCARDFRAMEBUFFEREXTPROC>(eglGetProcAddress("glDiscardFramebufferEXT"));
    if (s_Discard == nullptr)
        return;
    // These are the names for a window's default framebuffer; a framebuffer object takes the
    // attachment-point names instead. The window must therefore be bound here.
    const GLenum attachments[] = {GL_DEPTH_EXT, GL_STENCIL_EXT};
    s_Discard(GL_FRAMEBUFFER_OES, 2, attachments);
    CheckGLError(__FILE__, __LINE__);
}

void PresentFrameHook()
{
    if (g_GfxDevice != nullptr)
        g_GfxDevice->PresentFrame();
}

void ResetFrameStatisticsHook()
{
    if (g_GfxDevice != nullptr)
        g_GfxDevice->BeginFrameStats(true);
}

// Compares whole words: a plain substring search would also find "GL_EXT_discard_framebuffer"
// inside a longer name that starts with it. An empty string yields false.
bool HasExtensionWord(const std::string& extensions, const std::string& name)
{
    std::istringstream words(extensions);
    std::string word;
    while (words >> word)
    {
        if (word == name)
            return true;
    }
    return false;
}

} // namespace

// The flag is copied into the surface settings at creation, so changing it later leaves an
// existing surface as it is.
void SetGLViewHeadless(bool headless)
{
    State().headless = headless;
}

bool IsGLViewHeadless()
{
    return State().headless;
}

void InstallGLViewServices()
{
    GfxDeviceShellServices services;
    services.createSurfaceAndDevice = &CreateShellGfxDevice;
    services.presentFrameWithStats = &PresentSurface;
    SetGfxDeviceShellServices(services);
    PlayerLoopSeams& seams = GetPlayerLoopSeams();
    // The loop presents through the device, not by calling PresentSurface directly. Both hooks do
    // nothing while there is no device.
    seams.graphics.presentFrame = &PresentFrameHook;
    seams.graphics.resetFrameStatistics = &ResetFrameStatisticsHook;
}

int GetSurfaceWidth()
{
    return State().surface.GetWidth();
}

int GetSurfaceHeight()
{
    return State().surface.GetHeight();
}

float GetContentScale()
{
    // The stored scale starts at 1 and outlives DestroyGLView, so the surface itself is asked
    // whether a scale applies.
    return State().surface.IsCreated() ? State().contentScale : 0.0f;
}

void QueryRenderingExtensions()
{
    GLViewState& state = State();
    state.discardSupported = QueryGLExtension("GL_EXT_discard_framebuffer");
    state.multisampleSupported = QueryGLExtension("GL_APPLE_framebuffer_multisample");
}

void QueryRenderingExtensionsFrom(const std::string& extensions)
{
    GLViewState& state = State();
    state.discardSupported = HasExtensionWord(extensions, "GL_EXT_discard_framebuffer");
    state.multisampleSupported = HasExtensionWord(extensions, "GL_APPLE_framebuffer_multisample");
}

bool IsDiscardSupported()
{
    return State().discardSupported;
}

bool IsMultisampleSupported()
{
    return State().multisampleSupported;
}

int GetDesiredSampleCount(int fallback)
{
    if (!State().playerInitialised)
        return fallback;
    QualitySettings* quality = GetQualitySettingsPtr();
    int antiAliasing = quality != nullptr ? quality->GetCurrent().antiAliasing : 0;
    // A quality value of 8 becomes 4 and -1 becomes 0, while 3 passes unchanged; missing quality
    // settings give 0.
    return std::clamp(antiAliasing, 0, 4);
}

void SetPlayerInitialised(bool initialised)
{
    State().playerInitialised = initialised;
}

int GetSurfaceSampleCount()
{
    return State().sampleCount;
}

// True also when nothing was pending, so false signals a real failure.
bool CaptureScreenshotOfSurface()
{
    if (!IsScreenshotPending())
        return true;
    // The path is copied before the request is cancelled, and the request is cancelled before the
    // capture, so a failing capture is not tried again at the next present.
    const std::string path = GetPendingScreenshotPath();
    CancelScreenshot();
    return CaptureSurfaceToPath(path);
}

bool CaptureSurfaceToPath(const std::string& path)
{
    GLViewState& state = State();
    if (!state.surface.IsCreated())
        return false;
    return CaptureScreenshotToPath(path, 0.0f, 0.0f, static_cast<float>(state.surface.GetWidth()),
                                   static_cast<float>(state.surface.GetHeight()));
}

// The order matters: the context is made current, a pending screenshot reads the frame while the
// back buffer still holds it, depth and stencil are discarded, then the buffers are swapped. While
// presents are suppressed a pending screenshot stays pending. A failed screenshot does not hold
// back the frame.
void PresentSurface()
{
    GLViewState& state = State();
    if (state.suppressPresent || !state.surface.IsCreated())
        return;
    state.surface.MakeCurrent();
    // The window's framebuffer is single-sampled here: Mesa offers no
    // multisampled renderbuffers to resolve from.
    CaptureScreenshotOfSurface();
    if (state.discardSupported)
        DiscardDepthAndStencil();
    if (!state.surface.Present())
        std::printf("failed to present renderbuffer (%s:%i)\n", __FILE__, __LINE__);
    // The sample count follows the quality setting where the surface can
    // multisample at all.
    if (state.multisampleSupported)
        state.sampleCount = GetDesiredSampleCount(0);
}

void SetSuppressPresent(bool suppress)
{
    State().suppressPresent = suppress;
}

void FinishRendering()
{
    if (g_GfxDevice != nullptr)
        g_GfxDevice->FinishRendering();
}

// When the resize fails, the viewport, the device and the screen manager keep the old size.
void RecreateSurface(int width, int height)
{
    GLViewState& state = State();
    if (!state.surface.Resize(width, height))
    {
        std::puts("FAILED allocating render buffer storage from gles context");
        return;
    }
    ApplySurfaceSize(g_GfxDevice, width, height);
}

// Reads one error per call, and glGetError clears what it returns. The printed place is that of
// the check, so the failing call may lie anywhere between the previous check and this one.
void CheckGLError(const char* file, int line)
{
    GLenum error = glGetError();
    if (error != GL_NO_ERROR)
        std::printf("OpenGLES error 0x%04X in %s:%i\n", static_cast<unsigned>(error), file, line);
}

// Made on first use with the portrait size in pixels, 640 x 960 at scale 2. The scale is read just
// then; later changes to the setting do not reach an existing controller.
OrientationController& GetOrientationController()
{
    if (!s_Orientation)
    {
        s_OrientationHost.reset(new ShellOrientationHost());
        const float scale = UsesRetinaScale() ? 2.0f : 1.0f;
        s_Orientation.reset(new OrientationController(*s_OrientationHost,
                                                      static_cast<int>(kScreenPointsWidth * scale),
                                                      static_cast<int>(kScreenPointsHeight * scale)));
    }
    return *s_Orientation;
}

// The controller goes before the host it refers to. A later GetOrientationController call builds a
// new one, back in portrait and with its surface marked not ready.
void DestroyGLView()
{
    State().surface.Destroy();
    State().surfaceReady = false;
    s_Orientation.reset();
    s_OrientationHost.reset();
}
