/*
 * Captures a small off-screen frame of known colours and decodes the written PNG with libpng to
 * check it. ScreenshotTest owns the temporary folder, the GL context and the device, and points
 * XDG_DATA_HOME at the folder so that requested names land below it. A request only marks a shot
 * as pending; a later capture call reads the pixels and stores them. The remaining tests need no
 * fixture: they cover which addresses may be opened, the copy buffer, and the parsing of GL
 * extension names.
 */
#include "Classes/ScreenshotCapture.h"

#include "Classes/GLView.h"
#include "Classes/PlayerEntryPoints.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Utilities/File.h"
#include "Tests/Common/LogCapture.h"
#include "Tests/Smoke/HeadlessGLContext.h"

#include <GLES/gl.h>
#include <gtest/gtest.h>
#include <png.h>

#include <cstdlib>
#include <memory>
#include <vector>

namespace
{

// An 8 x 4 frame: red on top, blue in the bottom two rows (GL counts rows
// from the bottom).
class ScreenshotTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        char pattern[] = "/tmp/kestrom-screenshot-XXXXXX";
        ASSERT_NE(nullptr, mkdtemp(pattern));
        m_Folder = pattern;
        // Documents() builds its paths on this, so both must name the same folder.
        setenv("XDG_DATA_HOME", m_Folder.c_str(), 1);
        // The context comes before the device and the GL calls below, which need a current one.
        ASSERT_TRUE(m_Context.Create(8, 4)) << m_Context.GetError();
        m_Device.reset(GfxDevice::Create());
        g_GfxDevice = m_Device.get();
        glClearColor(1.0f, 0.0f, 0.0f, 1.0f);
        glClear(GL_COLOR_BUFFER_BIT);
        glEnable(GL_SCISSOR_TEST);
        // glClear respects the scissor box, so the second clear paints just rows 0 and 1 from the
        // bottom and leaves the upper two red.
        glScissor(0, 0, 8, 2);
        glClearColor(0.0f, 0.0f, 1.0f, 1.0f);
        glClear(GL_COLOR_BUFFER_BIT);
        glDisable(GL_SCISSOR_TEST);
    }
    void TearDown() override
    {
        // A request that a test left pending would otherwise be captured by the next one.
        CancelScreenshot();
        // Taken down in reverse: the global pointer first, so that it never dangles, then the
        // device, then the context the device was made in.
        g_GfxDevice = nullptr;
        m_Device.reset();
        m_Context.Destroy();
        unsetenv("XDG_DATA_HOME");
        RemoveRecursive(m_Folder);
    }
    std::string Documents(const std::string& name) const { return m_Folder + "/kestrom/Documents/" + name; }

    std::string m_Folder;
    HeadlessGLContext m_Context;
    std::unique_ptr<GfxDevice> m_Device;
};

struct DecodedPNG
{
    png_uint_32 width = 0, height = 0;
    int channels = 0, bitDepth = 0;
    std::vector<png_byte> rgb; // top row first
};

bool DecodePNG(const std::string& path, DecodedPNG& decoded)
{
    png_image image = {};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&image, path.c_str()))
        return false;
    decoded.width = image.width;
    decoded.height = image.height;
    // The file's own channels and depth must be read before format is set to RGB below, since that
    // overwrites them.
    decoded.channels = PNG_IMAGE_SAMPLE_CHANNELS(image.format);
    decoded.bitDepth = PNG_IMAGE_SAMPLE_COMPONENT_SIZE(image.format) * 8;
    image.format = PNG_FORMAT_RGB;
    // PNG_IMAGE_SIZE follows the format just set: 8 x 4 pixels of 3 bytes make 96.
    decoded.rgb.resize(PNG_IMAGE_SIZE(image));
    // A row stride of 0 tells libpng that the rows are packed without gaps, which the index
    // arithmetic in the tests relies on.
    return png_image_finish_read(&image, nullptr, decoded.rgb.data(), 0, nullptr) != 0;
}

} // namespace

TEST_F(ScreenshotTest, TheFrameIsStoredUprightAsAnRGBPNG)
{
    ASSERT_TRUE(RequestScreenshot("shot.png"));
    EXPECT_TRUE(CaptureScreenshotIfPending(0.0f, 0.0f, 8.9f, 4.2f)); // fractions are truncated
    EXPECT_FALSE(IsScreenshotPending());
    DecodedPNG png;
    ASSERT_TRUE(DecodePNG(Documents("shot.png"), png));
    EXPECT_EQ(8u, png.width);
    EXPECT_EQ(4u, png.height);
    EXPECT_EQ(3, png.channels);
    EXPECT_EQ(8, png.bitDepth);
    const png_byte* top = &png.rgb[0];
    // The fourth and last row: 3 rows of 8 pixels of 3 bytes put it at byte 72.
    const png_byte* bottom = &png.rgb[3 * 8 * 3];
    EXPECT_EQ((std::vector<int>{255, 0, 0}), (std::vector<int>{top[0], top[1], top[2]}));
    EXPECT_EQ((std::vector<int>{0, 0, 255}), (std::vector<int>{bottom[0], bottom[1], bottom[2]}));
    EXPECT_FALSE(IsFileCreated(Documents("shot.png.tmp")));
}

TEST_F(ScreenshotTest, TwoRequestsInOneFrameWriteOnlyTheSecond)
{
    // There is one pending slot, so the second request replaces the first before anything is
    // written.
    ASSERT_TRUE(RequestScreenshot("first.png"));
    ASSERT_TRUE(RequestScreenshot("second.png"));
    CaptureScreenshotIfPending(0.0f, 0.0f, 8.0f, 4.0f);
    EXPECT_FALSE(IsFileCreated(Documents("first.png")));
    EXPECT_TRUE(IsFileCreated(Documents("second.png")));
}

// A scripted play fails on a shot that was not written; a capture into a
// path of its own leaves the pending request for the present.
TEST_F(ScreenshotTest, ANameInAMissingFolderFailsToStoreAndDropsTheRequest)
{
    LogCapture log;
    ASSERT_TRUE(RequestScreenshot("missing/shot.png"));
    EXPECT_FALSE(CaptureScreenshotIfPending(0.0f, 0.0f, 8.0f, 4.0f));
    EXPECT_TRUE(log.Contains("Failed to store screen shot"));
    // The failed store has used up the request, so it is not tried again on the next frame.
    EXPECT_FALSE(IsScreenshotPending());
    ASSERT_TRUE(RequestScreenshot("kept.png"));
    // Takes a full path and reports its own result. Neither this failure nor the success below
    // touches the pending "kept.png".
    EXPECT_FALSE(CaptureScreenshotToPath(m_Folder + "/missing/now.png", 0.0f, 0.0f, 8.0f, 4.0f));
    EXPECT_TRUE(CaptureScreenshotToPath(m_Folder + "/now.png", 0.0f, 0.0f, 8.0f, 4.0f));
    EXPECT_TRUE(IsFileCreated(m_Folder + "/now.png"));
    EXPECT_TRUE(IsScreenshotPending()) << "the script's request waits for the present";
    EXPECT_TRUE(CaptureScreenshotIfPending(0.0f, 0.0f, 8.0f, 4.0f));
    EXPECT_TRUE(IsFileCreated(Documents("kept.png")));
    EXPECT_TRUE(CaptureScreenshotIfPending(0.0f, 0.0f, 8.0f, 4.0f)); // nothing pending
}

TEST_F(ScreenshotTest, NamesThatLeaveTheDocumentsFolderAreRefused)
{
    LogCapture log;
    // An absolute path, a direct climb, a climb hidden behind a folder (a/.. cancels out, the next
    // .. leaves) and an empty name. Each is refused when requested, before anything is pending.
    for (const char* name : {"/tmp/shot.png", "../shot.png", "a/../../shot.png", ""})
    {
        EXPECT_FALSE(RequestScreenshot(name)) << name;
        EXPECT_FALSE(IsScreenshotPending()) << name;
    }
    EXPECT_EQ(4, log.Count("Refusing the screen shot"));
}

TEST_F(ScreenshotTest, AnEmptyRectangleFailsToCapture)
{
    LogCapture log;
    // Unlike RequestScreenshot, this takes a full path and does not place it under the Documents
    // folder.
    RequestScreenshotAtPath(m_Folder + "/empty.png");
    // A width of 0 fails at the capture step, with a different message from a failed store, and no
    // file is created.
    EXPECT_FALSE(CaptureScreenshotIfPending(0.0f, 0.0f, 0.0f, 4.0f));
    EXPECT_TRUE(log.Contains("Failed to capture screen shot"));
    EXPECT_FALSE(IsFileCreated(m_Folder + "/empty.png"));
}

TEST(PlayerServices, OnlyWebAndMailAddressesAreOpened)
{
    struct Case
    {
        const char* url;
        bool openable;
    } cases[] = {{"http://example.org", true},  {"HTTPS://example.org/a?b", true}, {"mailto:a@example.org", true},
                 {"file:///etc/passwd", false}, {"javascript:alert(1)", false},    {"-h", false},
                 {"http://", false},            {"", false},                       {"ftp://example.org", false}};
    for (const Case& c : cases)
        EXPECT_EQ(c.openable, IsOpenableURL(c.url)) << c.url;
    LogCapture log;
    EXPECT_FALSE(OpenURL("file:///etc/passwd"));
    EXPECT_TRUE(log.Contains("only http, https and mailto"));
}

TEST(PlayerServices, TheCopyBufferKeepsItsTextUntilReplaced)
{
    SetCopyBuffer("kept");
    EXPECT_EQ("kept", GetCopyBuffer());
    // Read twice to show that reading does not empty the buffer.
    EXPECT_EQ("kept", GetCopyBuffer());
    SetCopyBuffer("");
    EXPECT_EQ("", GetCopyBuffer());
    EXPECT_FALSE(IsGLESAPIEnabled(2));
    EXPECT_TRUE(IsGLESAPIEnabled(1));
}

TEST(GLViewExtensions, AFakedExtensionStringTurnsOnDiscardAndMultisampling)
{
    // The names come from the argument, so no GL context is needed. Each call replaces the result
    // of the one before.
    QueryRenderingExtensionsFrom("GL_OES_framebuffer_object GL_EXT_discard_framebuffer GL_APPLE_framebuffer_multisample");
    EXPECT_TRUE(IsDiscardSupported());
    EXPECT_TRUE(IsMultisampleSupported());
    // Whole names only.
    QueryRenderingExtensionsFrom("GL_EXT_discard_framebuffer_x XGL_APPLE_framebuffer_multisample");
    // Each listed name contains a real one, with a suffix or a prefix added, so a plain substring
    // search would report both as supported.
    EXPECT_FALSE(IsDiscardSupported());
    EXPECT_FALSE(IsMultisampleSupported());
    // Before the player has started the fallback holds.
    EXPECT_EQ(3, GetDesiredSampleCount(3));
}
