// Proves that this machine renders with OpenGL ES 1.1 and no window: the
// fixed-function pipeline draws a triangle into a pbuffer and the pixels are
// read back.

#include "Tests/Smoke/HeadlessGLContext.h"

#include <GLES/gl.h>
#include <gtest/gtest.h>

#include <array>
#include <cstdlib>

namespace
{
// The pbuffer and the viewport are both this many pixels on a side, so window coordinates run from
// 0 to 63 and the sample points are written as fractions of it.
constexpr int kSize = 64;
// Slack per channel in 8-bit steps, for rounding in the renderer: against an expected 255, a value
// of 253 passes and 252 fails.
constexpr int kTolerance = 2;

using Pixel = std::array<int, 4>;

// Needs a current context. Window coordinates start at the lower left. The buffer starts at zero,
// so a read that writes nothing gives (0, 0, 0, 0), whose alpha matches neither expected colour.
Pixel ReadPixel(int x, int y)
{
    GLubyte rgba[4] = {};
    glReadPixels(x, y, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, rgba);
    return {rgba[0], rgba[1], rgba[2], rgba[3]};
}

::testing::AssertionResult PixelNear(const Pixel& actual, const Pixel& expected)
{
    for (int channel = 0; channel < 4; ++channel)
    {
        if (std::abs(actual[channel] - expected[channel]) > kTolerance)
            return ::testing::AssertionFailure()
                   << "pixel (" << actual[0] << ", " << actual[1] << ", " << actual[2] << ", " << actual[3]
                   << ") differs from (" << expected[0] << ", " << expected[1] << ", " << expected[2] << ", "
                   << expected[3] << ") in channel " << channel;
    }
    return ::testing::AssertionSuccess();
}
} // namespace

TEST(GlesSmoke, FixedFunctionTriangleIsReadBack)
{
    HeadlessGLContext context;
    ASSERT_TRUE(context.Create(kSize, kSize))
        << "no headless OpenGL ES 1.1 context: " << context.GetError()
        << " (is Mesa's EGL installed and EGL_PLATFORM=surfaceless set?)";

    const char* version = reinterpret_cast<const char*>(glGetString(GL_VERSION));
    ASSERT_NE(version, nullptr);
    EXPECT_NE(std::string(version).find("OpenGL ES-CM 1.1"), std::string::npos) << version;

    glViewport(0, 0, kSize, kSize);
    // With both matrices set to identity, the vertices below are already clip coordinates from -1
    // to 1.
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glDisable(GL_DEPTH_TEST);
    glClearColor(0.0f, 0.0f, 1.0f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);

    // Lower-left half of the viewport: the diagonal splits it from the clear colour.
    const GLfloat triangle[] = {-1.0f, -1.0f, 1.0f, -1.0f, -1.0f, 1.0f};
    glEnableClientState(GL_VERTEX_ARRAY);
    // The pointer refers to the local array, which the draw call reads, so the array must stay
    // alive until then.
    glVertexPointer(2, GL_FLOAT, 0, triangle);
    glColor4f(1.0f, 0.0f, 0.0f, 1.0f);
    glDrawArrays(GL_TRIANGLES, 0, 3);
    glDisableClientState(GL_VERTEX_ARRAY);
    glFinish();
    ASSERT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));

    // Pixel 16 has its centre at 16.5 / 64 * 2 - 1 = -0.48 on both axes. The sum is below 0, the
    // diagonal's side of the triangle. Pixel 48 lies at 0.52, sum above 0, so it keeps the blue
    // clear colour.
    EXPECT_TRUE(PixelNear(ReadPixel(kSize / 4, kSize / 4), {255, 0, 0, 255})) << "inside the triangle";
    EXPECT_TRUE(PixelNear(ReadPixel(kSize * 3 / 4, kSize * 3 / 4), {0, 0, 255, 255})) << "outside the triangle";
}
