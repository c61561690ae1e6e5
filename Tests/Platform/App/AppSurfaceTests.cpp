// The application's surface headless: a pbuffer on Mesa's surfaceless
// platform, whose swap does not wait for any display.

#include "Platform/App/AppSurface.h"

#include <EGL/egl.h>
#include <EGL/eglext.h>
#include <GLES/gl.h>
#include <gtest/gtest.h>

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
    auto clientWaitSync = reinterpret_cast<PFNEGLCLIENTWAITSYNCKHRPROC>(eglGetProcAddress("eglClientWaitSyncKHR"));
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

} // namespace
