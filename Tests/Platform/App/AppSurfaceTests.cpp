// The application's surface headless (a pbuffer on Mesa's surfaceless
// platform, whose swap does not wait for any display) and in a window on an
// X server of the test's own without a window manager (Xvfb).

#include "Platform/App/AppSurface.h"

#include <EGL/egl.h>
#include <EGL/eglext.h>
#include <GLES/gl.h>
#include <gtest/gtest.h>

// After GoogleTest: Xlib's macros (None, Bool, Status) would rename its names.
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

namespace
{

// Enough blended full-surface quads that drawing them takes the driver far
// longer than handing them over does.
void DrawSlowFrame()
{
    static const GLfloat kQuad[] = {-1.0f, -1.0f, 1.0f, -1.0f, -1.0f, 1.0f, 1.0f, 1.0f};
    glClear(GL_COLOR_BUFFER_BIT);
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glColor4f(0.5f, 0.25f, 0.75f, 0.1f);
    glEnableClientState(GL_VERTEX_ARRAY);
    glVertexPointer(2, GL_FLOAT, 0, kQuad);
    for (int layer = 0; layer < 60; ++layer)
        glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
    glDisableClientState(GL_VERTEX_ARRAY);
}

// Presenting a frame waits until the frame before it has been drawn: one
// frame in flight at most, so a frame loop cannot run ahead of the drawing
// and pile up frames (and the memory the driver keeps for each).
TEST(AppSurface, PresentingAFrameWaitsUntilTheFrameBeforeItIsDrawn)
{
    AppSurface surface;
    ASSERT_TRUE(surface.Create(AppSurfaceSettings())) << surface.GetError();
    EGLDisplay display = eglGetCurrentDisplay();
    auto createSync = reinterpret_cast<PFNEGLCREATESYNCKHRPROC>(eglGetProcAddress("eglCreateSyncKHR"));
    auto clientWaitSync =
        reinterpret_cast<PFNEGLCLIENTWAITSYNCKHRPROC>(eglGetProcAddress("eglClientWaitSyncKHR"));
    auto destroySync = reinterpret_cast<PFNEGLDESTROYSYNCKHRPROC>(eglGetProcAddress("eglDestroySyncKHR"));
    ASSERT_TRUE(createSync != nullptr && clientWaitSync != nullptr && destroySync != nullptr);
    for (int pair = 0; pair < 3; ++pair)
    {
        DrawSlowFrame();
        ASSERT_TRUE(surface.Present());
        // Signalled once the frame just presented has been drawn.
        EGLSyncKHR drawn = createSync(display, EGL_SYNC_FENCE_KHR, nullptr);
        ASSERT_NE(drawn, EGL_NO_SYNC_KHR);
        DrawSlowFrame();
        ASSERT_TRUE(surface.Present());
        EXPECT_EQ(clientWaitSync(display, drawn, 0, 0), EGL_CONDITION_SATISFIED_KHR) << "pair " << pair;
        destroySync(display, drawn);
    }
}

// The display buffer has the colour channels the game asked for, not
// merely at least as many bits: the driver offers deeper colour first
// (10-bit), into which it draws about a third slower. The display shows no
// alpha, so neither buffer has any.
TEST(AppSurface, TheDisplayBufferHasExactlyTheColourChannelsAskedFor)
{
    struct Case
    {
        bool rgba8;
        GLint red, green, blue, alpha;
    };
    for (const Case& wanted : {Case{true, 8, 8, 8, 0}, Case{false, 5, 6, 5, 0}})
    {
        AppSurface surface;
        AppSurfaceSettings settings;
        settings.rgba8 = wanted.rgba8;
        ASSERT_TRUE(surface.Create(settings)) << surface.GetError();
        GLint red = 0, green = 0, blue = 0, alpha = 0;
        glGetIntegerv(GL_RED_BITS, &red);
        glGetIntegerv(GL_GREEN_BITS, &green);
        glGetIntegerv(GL_BLUE_BITS, &blue);
        glGetIntegerv(GL_ALPHA_BITS, &alpha);
        EXPECT_EQ(red, wanted.red) << "rgba8 " << wanted.rgba8;
        EXPECT_EQ(green, wanted.green) << "rgba8 " << wanted.rgba8;
        EXPECT_EQ(blue, wanted.blue) << "rgba8 " << wanted.rgba8;
        EXPECT_EQ(alpha, wanted.alpha) << "rgba8 " << wanted.rgba8;
    }
}

// Xvfb on the first free display, for the life of the object; its size is
// the screen's. It runs no window manager, so nothing places windows but the
// program that makes them.
class VirtualDisplay
{
public:
    VirtualDisplay(int width, int height)
    {
        int pipeEnds[2];
        if (pipe(pipeEnds) != 0)
            return;
        const std::string screen = std::to_string(width) + "x" + std::to_string(height) + "x24";
        const std::string descriptor = std::to_string(pipeEnds[1]);
        m_Child = fork();
        if (m_Child == 0)
        {
            close(pipeEnds[0]);
            execl("/usr/bin/Xvfb", "Xvfb", "-displayfd", descriptor.c_str(), "-screen", "0", screen.c_str(),
                  "-nolisten", "tcp", (char*)nullptr);
            _exit(127);
        }
        close(pipeEnds[1]);
        // Xvfb writes its display's number once it takes clients; the read waits for it.
        FILE* output = fdopen(pipeEnds[0], "r");
        int number = -1;
        if (output != nullptr && std::fscanf(output, "%d", &number) == 1)
            m_Name = ":" + std::to_string(number);
        if (output != nullptr)
            std::fclose(output);
    }
    ~VirtualDisplay()
    {
        if (m_Child <= 0)
            return;
        kill(m_Child, SIGTERM);
        int status = 0;
        waitpid(m_Child, &status, 0);
    }
    VirtualDisplay(const VirtualDisplay&) = delete;
    VirtualDisplay& operator=(const VirtualDisplay&) = delete;

    const std::string& GetName() const { return m_Name; }

private:
    pid_t m_Child = -1;
    std::string m_Name;
};

struct ScreenRect
{
    int left = -1, top = -1, right = -1, bottom = -1; // right and bottom excluded
};

// Where the screen shows pixels of one pure primary colour (the test paints
// the window green, its top rows red): their bounds in a grab of the whole
// screen.
enum class Primary
{
    kRed,
    kGreen,
};

ScreenRect FindOnScreen(const std::string& displayName, Primary colour)
{
    ScreenRect found;
    Display* display = XOpenDisplay(displayName.c_str());
    if (display == nullptr)
        return found;
    XSync(display, False);
    const int width = DisplayWidth(display, DefaultScreen(display));
    const int height = DisplayHeight(display, DefaultScreen(display));
    XImage* image = XGetImage(display, DefaultRootWindow(display), 0, 0, unsigned(width), unsigned(height),
                              AllPlanes, ZPixmap);
    const unsigned long pixel = image == nullptr          ? 0
                                : colour == Primary::kRed ? image->red_mask
                                                          : image->green_mask;
    for (int y = 0; image != nullptr && y < height; ++y)
    {
        for (int x = 0; x < width; ++x)
        {
            if (XGetPixel(image, x, y) != pixel)
                continue;
            if (found.left < 0 || x < found.left)
                found.left = x;
            if (found.top < 0)
                found.top = y;
            found.right = std::max(found.right, x + 1);
            found.bottom = y + 1;
        }
    }
    if (image != nullptr)
        XDestroyImage(image);
    XCloseDisplay(display);
    return found;
}

// The window green, its top rows (where the game's HUD is) red.
void PaintWindow(int width, int height, int topRows)
{
    glClearColor(0.0f, 1.0f, 0.0f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    glEnable(GL_SCISSOR_TEST);
    glScissor(0, height - topRows, width, topRows);
    glClearColor(1.0f, 0.0f, 0.0f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    glDisable(GL_SCISSOR_TEST);
}

// A window is centred on its display when made and after each resize; one
// taller than the display keeps its top rows, where the game's HUD is, on
// it (X without a window manager keeps a resized window's corner where it
// was: a landscape turn left the portrait window's 80 rows above the top).
TEST(AppSurfaceWindow, AWindowIsCentredOnItsDisplayAndKeepsItsTopRowsOnIt)
{
    VirtualDisplay screen(1280, 800);
    ASSERT_FALSE(screen.GetName().empty()) << "Xvfb did not start";
    setenv("DISPLAY", screen.GetName().c_str(), 1);
    AppSurfaceSettings settings;
    settings.headless = false;
    AppSurface surface;
    ASSERT_TRUE(surface.Create(settings)) << surface.GetError();
    const struct
    {
        int width, height;
        ScreenRect shown;
    } kSizes[] = {
        {640, 960, {320, 0, 960, 800}},   // as made: portrait, taller than the screen
        {960, 640, {160, 80, 1120, 720}}, // turned to landscape
        {640, 960, {320, 0, 960, 800}},   // and back
    };
    const int kTopRows = 4;
    for (const auto& size : kSizes)
    {
        if (size.width != surface.GetWidth())
        {
            ASSERT_TRUE(surface.Resize(size.width, size.height)) << surface.GetError();
        }
        PaintWindow(size.width, size.height, kTopRows);
        ASSERT_TRUE(surface.Present());
        const ScreenRect top = FindOnScreen(screen.GetName(), Primary::kRed);
        const ScreenRect body = FindOnScreen(screen.GetName(), Primary::kGreen);
        const std::string what = std::to_string(size.width) + "x" + std::to_string(size.height);
        EXPECT_EQ(size.shown.left, top.left) << what;
        EXPECT_EQ(size.shown.top, top.top) << what;
        EXPECT_EQ(size.shown.top + kTopRows, body.top) << what;
        EXPECT_EQ(size.shown.right, body.right) << what;
        EXPECT_EQ(size.shown.bottom, body.bottom) << what;
    }
    surface.Destroy();
    unsetenv("DISPLAY");
}

} // namespace
