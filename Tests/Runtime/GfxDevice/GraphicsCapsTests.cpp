// Capabilities read from a recorded GL: limits, extension matching, the
// render-texture probe and the fallbacks when GL gives no strings.

#include "Runtime/Utilities/LogAssert.h"
#include "Tests/Runtime/GfxDevice/GfxTestFixtures.h"

using GraphicsCapsReading = RecordedDeviceTest;

// The arrays pair up: 16 comes down to 8, 0 is raised to 1 and 4 passes unchanged. The limits are
// read when a device is created, so each value needs a new one.
TEST_F(GraphicsCapsReading, TextureUnitsAreLimitedToOneThroughEight)
{
    const int reported[] = {16, 0, 4};
    const int expected[] = {8, 1, 4};
    for (int i = 0; i < 3; ++i)
    {
        CreateDevice("", reported[i]);
        EXPECT_EQ(g_GraphicsCaps.maxTexUnits, expected[i]) << "GL reports " << reported[i];
    }
}

TEST_F(GraphicsCapsReading, ExtensionsMatchOnlyAsWholeWords)
{
    // The first name merely begins with GL_OES_texture_npot. A plain substring search would find
    // it and report full support, which is why npotSupport is expected to stay kNPOTNone below.
    CreateDevice("GL_OES_texture_npot_extra GL_EXT_texture_lod_bias GL_OES_depth24", 2);
    EXPECT_TRUE(QueryGLExtension("GL_EXT_texture_lod_bias"));
    EXPECT_TRUE(QueryGLExtension("GL_OES_depth24"));
    EXPECT_FALSE(QueryGLExtension("GL_OES_texture_npot")) << "a prefix of another name";
    EXPECT_FALSE(QueryGLExtension("texture_lod_bias")) << "a suffix of another name";
    EXPECT_FALSE(QueryGLExtension("GL_EXT_texture_lod_bias GL_OES_depth24")) << "names with a space";
    EXPECT_FALSE(QueryGLExtension(""));
    EXPECT_FALSE(QueryGLExtension(nullptr));
    EXPECT_TRUE(g_GraphicsCaps.hasMipLevelBias);
    EXPECT_TRUE(g_GraphicsCaps.hasDepth24);
    EXPECT_EQ(g_GraphicsCaps.npotSupport, kNPOTNone);
}

TEST_F(GraphicsCapsReading, NonPowerOfTwoSupportTakesTheBestExtension)
{
    CreateDevice("GL_IMG_texture_npot", 2);
    EXPECT_EQ(g_GraphicsCaps.npotSupport, kNPOTRestricted);
    // With both names present the full support wins over the restricted one.
    CreateDevice("GL_OES_texture_npot GL_IMG_texture_npot", 2);
    EXPECT_EQ(g_GraphicsCaps.npotSupport, kNPOTFull);
}

TEST_F(GraphicsCapsReading, CompressedFormatsFollowTheirExtensions)
{
    CreateDevice("GL_EXT_texture_compression_dxt1 GL_OES_compressed_ETC1_RGB8_texture", 2);
    // The indices are texture format numbers. Format 4 is available although no extension is
    // listed for it, while 5 is not.
    EXPECT_TRUE(g_GraphicsCaps.supportsTextureFormat[10]);
    EXPECT_FALSE(g_GraphicsCaps.supportsTextureFormat[11]);
    EXPECT_FALSE(g_GraphicsCaps.supportsTextureFormat[30]);
    EXPECT_TRUE(g_GraphicsCaps.supportsTextureFormat[34]);
    EXPECT_FALSE(g_GraphicsCaps.supportsTextureFormat[5]);
    EXPECT_TRUE(g_GraphicsCaps.supportsTextureFormat[4]);

    // Has to be set before CreateDevice, which reads it. The integers stay configured across
    // devices; the extension string is replaced on every call.
    m_GL.integers[GL_MAX_TEXTURE_MAX_ANISOTROPY_EXT] = 2;
    CreateDevice("GL_IMG_texture_compression_pvrtc GL_EXT_texture_filter_anisotropic", 2);
    EXPECT_TRUE(g_GraphicsCaps.supportsTextureFormat[33]);
    EXPECT_TRUE(g_GraphicsCaps.hasAnisoFilter);
    EXPECT_EQ(g_GraphicsCaps.maxAnisoLevel, 2);
}

TEST_F(GraphicsCapsReading, TheProbeDecidesThe16BitRenderFormatsAndRestoresBindings)
{
    // Stand for objects bound before the probe runs. They are not 0, so a probe that merely
    // unbound its own objects would fail the checks for 7 and 9 below.
    m_GL.integers[GL_FRAMEBUFFER_BINDING_OES] = 7;
    m_GL.integers[GL_RENDERBUFFER_BINDING_OES] = 9;
    CreateDevice("", 2);
    EXPECT_TRUE(g_GraphicsCaps.supportsRenderTextureFormat[0]);
    EXPECT_TRUE(g_GraphicsCaps.supportsRenderTextureFormat[4]);
    EXPECT_TRUE(g_GraphicsCaps.supportsRenderTextureFormat[6]);
    EXPECT_FALSE(g_GraphicsCaps.supportsRenderTextureFormat[1]);
    EXPECT_TRUE(g_GraphicsCaps.supportsRenderTextureFormat[7]);

    m_GL.framebufferStatus = GL_FRAMEBUFFER_INCOMPLETE_ATTACHMENT_OES;
    GLRecorder& recorder = m_GL;
    // CreateDevice would clear the log after creation, so the device is made by hand here.
    // Clearing between destruction and creation leaves only the calls of the new device, which
    // makes the counts of exactly 1 below meaningful.
    m_Device.reset();
    recorder.Clear();
    m_Device.reset(GfxDevice::Create());
    for (int format = 4; format <= 6; ++format)
        EXPECT_FALSE(g_GraphicsCaps.supportsRenderTextureFormat[format]) << format;
    EXPECT_TRUE(recorder.Has("BindFramebufferOES", {GL_FRAMEBUFFER_OES, 7}));
    EXPECT_TRUE(recorder.Has("BindRenderbufferOES", {GL_RENDERBUFFER_OES, 9}));
    // One deletion of each kind: the probe has to clean up its objects even when the frame buffer
    // is incomplete.
    EXPECT_EQ(recorder.Count("DeleteFramebuffersOES"), 1);
    EXPECT_EQ(recorder.Count("DeleteRenderbuffersOES"), 1);
    EXPECT_EQ(recorder.Count("DeleteTextures"), 1);
}

TEST_F(GraphicsCapsReading, MissingStringsFallBackAndEveryExtensionTestFails)
{
    m_GL.nullStrings = true;
    // Set before the device is created, because the capability lines are printed during creation,
    // and reset right after so that it does not reach later tests.
    SetConsoleGate([] { return true; });
    ::testing::internal::CaptureStdout();
    // The extension is configured, yet with no strings from GL it must not be found: hasDepth24 is
    // expected to be false.
    CreateDevice("GL_OES_depth24", 2);
    const std::string printed = ::testing::internal::GetCapturedStdout();
    ResetConsoleForTesting();

    EXPECT_EQ(g_GraphicsCaps.rendererString, "OpenGLES");
    EXPECT_EQ(g_GraphicsCaps.vendorString, "POWERVR");
    EXPECT_EQ(g_GraphicsCaps.versionString, "MBXlite");
    EXPECT_EQ(g_GraphicsCaps.driverVersionString, "MBXlite");
    EXPECT_FALSE(g_GraphicsCaps.hasDepth24);
    EXPECT_FALSE(g_GraphicsCaps.isPowerVR) << "the fallback vendor is not a renderer name";
    EXPECT_NE(printed.find("Renderer: OpenGLES\n"), std::string::npos) << printed;
    EXPECT_NE(printed.find("glGetString(GL_EXTENSIONS) - failure\n"), std::string::npos) << printed;
}

TEST_F(GraphicsCapsReading, PowerVRIsTheRendererName)
{
    // The vendor stays "Test", so the flag can only come from the renderer name. The limits
    // checked below are expected without this test configuring any integers for them.
    m_GL.renderer = "PowerVR MBX";
    CreateDevice("", 2);
    EXPECT_TRUE(g_GraphicsCaps.isPowerVR);
    EXPECT_EQ(g_GraphicsCaps.maxTextureSize, 2048);
    EXPECT_EQ(g_GraphicsCaps.maxLights, 8);
    EXPECT_EQ(g_GraphicsCaps.maxProgramTextureParams, 0);
    EXPECT_TRUE(g_GraphicsCaps.hasSrcDstColorBlend);
    EXPECT_FALSE(g_GraphicsCaps.hasSeparateAlphaBlend);
    EXPECT_TRUE(g_GraphicsCaps.hasRenderToTexture);
}
