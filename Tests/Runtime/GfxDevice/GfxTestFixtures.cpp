/*
 * Brings up a rendering device on a recording GL or a headless Mesa context, publishes it through
 * g_GfxDevice and takes it down again. The function table must be in place before
 * GfxDevice::Create, which also refills the global g_GraphicsCaps, so that record is put back to
 * its defaults once the device is gone. The suite fixture keeps context and device in file statics
 * and lends each test a shared pointer.
 */
#include "Tests/Runtime/GfxDevice/GfxTestFixtures.h"

#include <cstdlib>

void RecordedDeviceTest::CreateDevice(const std::string& extensions, int textureUnits)
{
    // Without this the old device would still be alive while Create runs, since reset deletes the
    // old object only after its argument is evaluated.
    m_Device.reset();
    m_GL.extensions = extensions;
    m_GL.integers[GL_MAX_TEXTURE_UNITS] = textureUnits;
    m_Device.reset(GfxDevice::Create());
    g_GfxDevice = m_Device.get();
    m_GL.Clear();
}

void RecordedDeviceTest::TearDown()
{
    g_GfxDevice = nullptr;
    m_Device.reset();
    g_GraphicsCaps = GraphicsCaps();
}

void MesaDeviceTest::SetUp()
{
    // A failure here leaves m_Device null; gtest then skips the test body but still runs TearDown.
    ASSERT_TRUE(m_Context.Create(kSize, kSize))
        << "no headless OpenGL ES 1.1 context: " << m_Context.GetError();
    g_GL = &GetSystemGLESFunctions();
    m_Device.reset(GfxDevice::Create());
    g_GfxDevice = m_Device.get();
}

void MesaDeviceTest::TearDown()
{
    g_GfxDevice = nullptr;
    // The device goes before the context, so GL calls made by its destruction still have a
    // context.
    m_Device.reset();
    m_Context.Destroy();
    g_GraphicsCaps = GraphicsCaps();
}

namespace
{
std::unique_ptr<HeadlessGLContext> s_SuiteContext;
std::shared_ptr<GfxDevice> s_SuiteDevice;
} // namespace

void MesaSuiteDeviceTest::SetUpTestSuite()
{
    s_SuiteContext.reset(new HeadlessGLContext());
    // On failure the context object is kept, because SetUp asks it for the error text.
    if (!s_SuiteContext->Create(kSize, kSize))
        return; // each test reports it
    g_GL = &GetSystemGLESFunctions();
    s_SuiteDevice.reset(GfxDevice::Create());
}

void MesaSuiteDeviceTest::TearDownTestSuite()
{
    s_SuiteDevice.reset();
    s_SuiteContext.reset();
    g_GraphicsCaps = GraphicsCaps();
}

void MesaSuiteDeviceTest::SetUp()
{
    ASSERT_TRUE(s_SuiteDevice) << "no headless OpenGL ES 1.1 context: " << s_SuiteContext->GetError();
    m_Device = s_SuiteDevice;
    g_GfxDevice = m_Device.get();
}

void MesaSuiteDeviceTest::TearDown()
{
    g_GfxDevice = nullptr;
    // Gives up this test's share only; s_SuiteDevice keeps the device, and the state set on it,
    // for the next test.
    m_Device.reset();
}

void MesaDeviceTest::DrawQuadOverView()
{
    m_Device->ImmediateBegin(kPrimitiveQuads);
    const float corners[4][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
    for (const auto& corner : corners)
    {
        m_Device->ImmediateTexCoordAll(corner[0], corner[1]);
        m_Device->ImmediateVertex(corner[0] * kSize, corner[1] * kSize, 0);
    }
    m_Device->ImmediateEnd();
}

void MesaDeviceTest::SetUpFlatView()
{
    m_Device->SetViewport(0, 0, kSize, kSize);
    Matrix4x4f projection;
    // One unit is one pixel, so a vertex at x = 32 lies in the middle of the view.
    projection.SetOrtho(0.0f, float(kSize), 0.0f, float(kSize), -1.0f, 1.0f);
    m_Device->SetProjectionMatrix(projection);
    m_Device->SetViewMatrix(Matrix4x4f::identity);

    DepthStateDesc noDepth;
    noDepth.depthFunc = kFuncDisabled;
    noDepth.depthWrite = false;
    m_Device->SetDepthState(m_Device->CreateDepthState(noDepth));
    RasterStateDesc noCulling;
    noCulling.cullMode = kCullOff;
    m_Device->SetRasterState(m_Device->CreateRasterState(noCulling));
    m_Device->SetBlendState(m_Device->CreateBlendState(BlendStateDesc()), 0.0f);
    m_Device->SetLighting(false, false, kColorMatDisabled);
    m_Device->DisableFog();
    m_Device->SetTextureStages(nullptr, nullptr);
}

Pixel MesaDeviceTest::ReadPixel(int x, int y) const
{
    uint8_t rgba[4] = {};
    m_Device->ReadPixels(x, y, 1, 1, rgba);
    return {rgba[0], rgba[1], rgba[2], rgba[3]};
}

::testing::AssertionResult PixelNear(const Pixel& actual, const Pixel& expected, int tolerance)
{
    // The tolerance is inclusive and per channel: with 3, 125 passes for 128 and 124 fails.
    for (int channel = 0; channel < 4; ++channel)
    {
        if (std::abs(actual[channel] - expected[channel]) > tolerance)
            return ::testing::AssertionFailure()
                   << "pixel (" << actual[0] << ", " << actual[1] << ", " << actual[2] << ", " << actual[3]
                   << ") is not (" << expected[0] << ", " << expected[1] << ", " << expected[2] << ", "
                   << expected[3] << ")";
    }
    return ::testing::AssertionSuccess();
}

VertexStreams IndexedPositions(float* positions, uint32_t vertexCount, uint16_t* indices, uint32_t indexCount)
{
    VertexStreams streams;
    // Only addresses are handed over, so the caller's arrays must outlive the use of the streams.
    streams.channels[kVertexChannelVertex] = positions;
    streams.indexData = indices;
    streams.indexElementSize = 2;
    streams.indexCount = indexCount;
    streams.vertexCount = vertexCount;
    return streams;
}
