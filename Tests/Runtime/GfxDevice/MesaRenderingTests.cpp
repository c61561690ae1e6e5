// The device on a real OpenGL ES 1.1 context (Mesa llvmpipe, 64x64
// pbuffer): what it draws, read back with glReadPixels.

#include "Runtime/GfxDevice/ChannelAssigns.h"
#include "Runtime/GfxDevice/VBO.h"
#include "Runtime/Utilities/LogAssert.h"
#include "Tests/Runtime/GfxDevice/FakeTextureStages.h"
#include "Tests/Runtime/GfxDevice/GfxTestFixtures.h"

#include <cmath>
#include <cstring>
#include <limits>

namespace
{
// The background of these tests; no quad is drawn in this colour, so a pure blue pixel was left
// uncovered.
const ColorRGBAf kBlue(0.0f, 0.0f, 1.0f, 1.0f);

// Written straight into the chunk's memory, so the fields must keep the chunk's interleaved
// layout: three floats of position, then four colour bytes, 16 bytes a vertex.
struct ColoredVertex
{
    float position[3];
    uint8_t color[4];
};

// As above for position and normal, 24 bytes a vertex.
struct LitVertex
{
    float position[3];
    float normal[3];
};

ChannelAssigns PositionAndColor()
{
    ChannelAssigns channels;
    channels.Bind(kVertexChannelVertex, kShaderTargetVertex);
    channels.Bind(kVertexChannelColor, kShaderTargetColor);
    return channels;
}

// A quad chunk of the dynamic buffer for count vertices of the channels.
template <class Vertex> Vertex* GetQuadChunk(GfxDevice& device, uint32_t channelMask, uint32_t count)
{
    void* vertices = nullptr;
    void* indices = nullptr;
    // No indices are asked for, so that pointer goes unused. The mask must describe the same
    // channels as Vertex, because the cast below checks nothing.
    if (!device.GetDynamicVBO().GetChunk(channelMask, count, 0, DynamicVBO::kDrawQuads, &vertices, &indices))
        return nullptr;
    return static_cast<Vertex*>(vertices);
}

// Fills one quad of the chunk as the rectangle [x0, x1] x [y0, y1] at depth z.
template <class Vertex> void PutQuad(Vertex* vertices, float x0, float y0, float x1, float y1, float z)
{
    // The corners go round the rectangle, as a quad needs. Only positions are written; colours or
    // normals are up to the caller.
    const float corners[4][2] = {{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}};
    for (int i = 0; i < 4; ++i)
    {
        vertices[i].position[0] = corners[i][0];
        vertices[i].position[1] = corners[i][1];
        vertices[i].position[2] = z;
    }
}
} // namespace

using MesaRendering = MesaDeviceTest;

TEST_F(MesaRendering, CapabilityLinesArePrintedAndMesaFillsTheRecord)
{
    // SetUp's device printed its lines before the capture began, so it is destroyed and a second
    // one is made on the same context.
    m_Device.reset();
    SetConsoleGate([] { return true; });
    ::testing::internal::CaptureStdout();
    m_Device.reset(GfxDevice::Create());
    const std::string printed = ::testing::internal::GetCapturedStdout();
    ResetConsoleForTesting();
    // The global still named the device destroyed above.
    g_GfxDevice = m_Device.get();

    // Compared with the record rather than a fixed text, so the test does not depend on which
    // renderer Mesa reports.
    EXPECT_NE(printed.find("Renderer: " + g_GraphicsCaps.rendererString + "\n"), std::string::npos)
        << printed;
    EXPECT_NE(printed.find("Vendor:   " + g_GraphicsCaps.vendorString + "\n"), std::string::npos);
    EXPECT_NE(printed.find("Version:  OpenGL ES-CM 1.1"), std::string::npos);
    EXPECT_NE(printed.find("GL_OES_framebuffer_object"), std::string::npos) << "the extension line";
    EXPECT_NE(printed.find("Creating OpenGLES1.x graphics device\n"), std::string::npos);

    EXPECT_GE(g_GraphicsCaps.maxTexUnits, 2);
    EXPECT_LE(g_GraphicsCaps.maxTexUnits, 8);
    EXPECT_TRUE(g_GraphicsCaps.hasRenderToTexture);
    EXPECT_TRUE(g_GraphicsCaps.supportsRenderTextureFormat[4]) << "RGB 5-6-5 renders on Mesa";
    EXPECT_FALSE(g_GraphicsCaps.isPowerVR);
}

TEST_F(MesaRendering, AQuadChunkDrawsWholeQuadsOnly)
{
    SetUpFlatView();
    m_Device->Clear(kGfxClearColor | kGfxClearDepth, kBlue, 1.0f, 0);

    // Two quads and two stray vertices that must not make a third.
    DynamicVBO& dynamic = m_Device->GetDynamicVBO();
    ColoredVertex* vertices =
        GetQuadChunk<ColoredVertex>(*m_Device, kVertexChannelMaskVertex | kVertexChannelMaskColor, 10);
    ASSERT_NE(vertices, nullptr);
    PutQuad(vertices, 0, 0, 32, 64, 0);
    PutQuad(vertices + 4, 32, 0, 64, 32, 0);
    PutQuad(vertices + 8, 32, 32, 64, 64, 0); // only two of these four are released
    const uint8_t red[4] = {255, 0, 0, 255};
    const uint8_t green[4] = {0, 255, 0, 255};
    for (int i = 0; i < 10; ++i)
        std::memcpy(vertices[i].color, i < 4 ? red : green, 4);
    // Ten vertices hold two whole quads, 10 / 4 = 2, and leave vertices 8 and 9 over. DrawChunk
    // gets 4 for the two quads, as it gets 2 for the single quad of the lighting test.
    dynamic.ReleaseChunk(10, 0);
    dynamic.DrawChunk(PositionAndColor(), 4);

    // One pixel in each area: the left half is the red quad, the lower right the green one, and
    // the upper right is where a third quad would appear.
    EXPECT_TRUE(PixelNear(ReadPixel(10, 50), {255, 0, 0, 255}));
    EXPECT_TRUE(PixelNear(ReadPixel(50, 10), {0, 255, 0, 255}));
    EXPECT_TRUE(PixelNear(ReadPixel(50, 50), {0, 0, 255, 255})) << "no quad from the stray vertices";
    // Both quads go out in a single draw call.
    EXPECT_EQ(m_Device->GetStats().drawStats.drawCalls, 1);
}

// A NaN channel counts as 0 (converting NaN to a byte is undefined; the
// sanitizer build stops there).
TEST_F(MesaRendering, AnImmediateColorChannelThatIsNaNCountsAsZero)
{
    SetUpFlatView();
    m_Device->Clear(kGfxClearColor, kBlue, 1.0f, 0);
    const float nan = std::numeric_limits<float>::quiet_NaN();
    m_Device->ImmediateBegin(kPrimitiveQuads);
    // Red and blue are NaN and must become 0. As the background is blue, a pixel without blue also
    // proves that the quad was drawn.
    m_Device->ImmediateColor(nan, 1.0f, nan, 1.0f);
    m_Device->ImmediateVertex(8, 8, 0);
    m_Device->ImmediateVertex(24, 8, 0);
    m_Device->ImmediateVertex(24, 24, 0);
    m_Device->ImmediateVertex(8, 24, 0);
    m_Device->ImmediateEnd();
    EXPECT_TRUE(PixelNear(ReadPixel(16, 16), {0, 255, 0, 255}));
}

// Alternates immediate drawing and mesh drawing, so each has to cope with the GL state the other
// leaves behind. The first quad is wiped by the later clear and is checked only for being gone.
TEST_F(MesaRendering, AnImmediateQuadAndAMeshBufferDraw)
{
    SetUpFlatView();
    m_Device->Clear(kGfxClearColor, kBlue, 1.0f, 0);

    m_Device->ImmediateBegin(kPrimitiveQuads);
    m_Device->ImmediateColor(1.0f, 1.0f, 0.0f, 1.0f);
    m_Device->ImmediateVertex(8, 8, 0);
    m_Device->ImmediateVertex(24, 8, 0);
    m_Device->ImmediateVertex(24, 24, 0);
    m_Device->ImmediateVertex(8, 24, 0);
    m_Device->ImmediateEnd();

    // A mesh triangle from a GL buffer object, drawn twice so the second draw
    // goes through the vertex-array object the first one recorded.
    float positions[9] = {32, 32, 0, 64, 32, 0, 32, 64, 0};
    uint8_t colors[12] = {255, 0, 255, 255, 255, 0, 255, 255, 255, 0, 255, 255};
    uint16_t indices[3] = {0, 1, 2};
    VertexStreams streams = IndexedPositions(positions, 3, indices, 3);
    streams.channels[kVertexChannelColor] = colors;
    VBO* mesh = m_Device->CreateVBO();
    mesh->UpdateVertexData(streams);
    mesh->UpdateIndexData(streams);
    mesh->DrawSubset(PositionAndColor(), 0, 3, false, 1, 0, 3, 0);
    // Wipes the first mesh draw, so the magenta pixel below can only come from the second.
    m_Device->Clear(kGfxClearColor, kBlue, 1.0f, 0);
    mesh->DrawSubset(PositionAndColor(), 0, 3, false, 1, 0, 3, 0);
    m_Device->DeleteVBO(mesh);

    EXPECT_TRUE(PixelNear(ReadPixel(16, 16), {0, 0, 255, 255})) << "cleared after the immediate quad";
    // The triangle's long edge is the line x + y = 96. The point (36, 36) adds up to 72 and lies
    // inside; (60, 60) adds up to 120 and lies outside.
    EXPECT_TRUE(PixelNear(ReadPixel(36, 36), {255, 0, 255, 255})) << "the mesh triangle";
    EXPECT_TRUE(PixelNear(ReadPixel(60, 60), {0, 0, 255, 255})) << "beyond the triangle's diagonal";

    // The same quad once more, now after the mesh's buffers have been used and deleted.
    m_Device->ImmediateBegin(kPrimitiveQuads);
    m_Device->ImmediateColor(1.0f, 1.0f, 0.0f, 1.0f);
    m_Device->ImmediateVertex(8, 8, 0);
    m_Device->ImmediateVertex(24, 8, 0);
    m_Device->ImmediateVertex(24, 24, 0);
    m_Device->ImmediateVertex(8, 24, 0);
    m_Device->ImmediateEnd();
    EXPECT_TRUE(PixelNear(ReadPixel(16, 16), {255, 255, 0, 255})) << "the immediate quad";
    EXPECT_TRUE(PixelNear(ReadPixel(4, 4), {0, 0, 255, 255}));
    // GL holds an error until it is asked for, so one check at the end covers the calls of the
    // whole test.
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
}

TEST_F(MesaRendering, LightsSetThroughTheDeviceLightTheSurface)
{
    SetUpFlatView();
    const ColorRGBAf black(0, 0, 0, 1);
    // Ambient light and all material colours but one are black, so the pixels show the light's own
    // colour scaled by its angle to the surface. This has to come after SetUpFlatView, which
    // switches lighting off.
    m_Device->SetAmbient(black);
    m_Device->SetLighting(true, false, kColorMatDisabled);
    m_Device->SetMaterial(black, ColorRGBAf(1, 1, 1, 1), black, black, 0.0f);

    auto drawLitQuad = [&]
    {
        m_Device->Clear(kGfxClearColor, kBlue, 1.0f, 0);
        DynamicVBO& dynamic = m_Device->GetDynamicVBO();
        LitVertex* vertices =
            GetQuadChunk<LitVertex>(*m_Device, kVertexChannelMaskVertex | kVertexChannelMaskNormal, 4);
        // A failed assertion leaves only the lambda; the test itself goes on to its pixel checks.
        ASSERT_NE(vertices, nullptr);
        PutQuad(vertices, 0, 0, 64, 64, 0);
        for (int i = 0; i < 4; ++i)
        {
            // The normal points along +z, towards the viewer.
            vertices[i].normal[0] = 0.0f;
            vertices[i].normal[1] = 0.0f;
            vertices[i].normal[2] = 1.0f;
        }
        dynamic.ReleaseChunk(4, 0);
        ChannelAssigns channels;
        channels.Bind(kVertexChannelVertex, kShaderTargetVertex);
        channels.Bind(kVertexChannelNormal, kShaderTargetNormal);
        dynamic.DrawChunk(channels, 2);
    };

    // A directional light shining straight at the surface.
    GfxLight light = {};
    // The vector is the way the light travels: (0, 0, -1) meets the normal (0, 0, 1) head on and
    // gives the full colour. 0.5 * 255 is about 128 and 0.25 * 255 about 64.
    light.position[2] = -1.0f;
    light.color[0] = 1.0f;
    light.color[1] = 0.5f;
    light.color[2] = 0.25f;
    light.color[3] = 1.0f;
    light.spotAngle = -1.0f;
    m_Device->SetLight(0, light);
    drawLitQuad();
    EXPECT_TRUE(PixelNear(ReadPixel(32, 32), {255, 128, 64, 255}));

    // Tilted by 60 degrees the surface gets half the light.
    light.position[1] = -std::sqrt(0.75f);
    // 0.75 + 0.25 = 1 keeps the direction at unit length. Its cosine with the normal is 0.5, which
    // halves 255, 128, 64 to 128, 64, 32.
    light.position[2] = -0.5f;
    m_Device->SetLight(0, light);
    drawLitQuad();
    EXPECT_TRUE(PixelNear(ReadPixel(32, 32), {128, 64, 32, 255}));

    // With the light off and no ambient light the quad turns black; blue would mean it was not
    // drawn at all.
    m_Device->DisableLights(0);
    drawLitQuad();
    EXPECT_TRUE(PixelNear(ReadPixel(32, 32), {0, 0, 0, 255}));
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
}

TEST_F(MesaRendering, FogSetThroughTheDeviceBlendsTowardsTheFogColor)
{
    SetUpFlatView();
    auto drawRedQuadAt = [&](float z)
    {
        m_Device->Clear(kGfxClearColor, kBlue, 1.0f, 0);
        m_Device->ImmediateBegin(kPrimitiveQuads);
        m_Device->ImmediateColor(1.0f, 0.0f, 0.0f, 1.0f);
        m_Device->ImmediateVertex(0, 0, z);
        m_Device->ImmediateVertex(64, 0, z);
        m_Device->ImmediateVertex(64, 64, z);
        m_Device->ImmediateVertex(0, 64, z);
        m_Device->ImmediateEnd();
    };

    GfxFogParams fog;
    fog.mode = kFogLinear;
    fog.start = 0.0f;
    fog.end = 1.0f;
    // Green fog over a red quad: the two share no channel, so each shows its own part of the
    // blend.
    fog.color[1] = 1.0f;
    fog.color[3] = 1.0f;
    m_Device->SetFog(fog);
    // The view matrix is identity, so z = -0.5 is a distance of 0.5. Linear fog keeps (1 - 0.5) /
    // (1 - 0) = 0.5 of the red and adds half of the green, about 128 each.
    drawRedQuadAt(-0.5f); // half way into the fog
    EXPECT_TRUE(PixelNear(ReadPixel(32, 32), {128, 128, 0, 255}, 4));

    // The same quad without fog must be pure red, which shows that the green came from the fog
    // alone.
    m_Device->DisableFog();
    drawRedQuadAt(-0.5f);
    EXPECT_TRUE(PixelNear(ReadPixel(32, 32), {255, 0, 0, 255}));
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
}

TEST_F(MesaRendering, ATextureStageModulatesTheTextureWithTheVertexColor)
{
    FakeTextureStageServices services;
    SetUpFlatView();
    m_Device->Clear(kGfxClearColor, kBlue, 1.0f, 0);

    // A 2x2 texture: left column white, right column red.
    const int texture = m_Device->CreateTextureID();
    // Both rows are alike, so only the horizontal coordinate matters.
    const uint8_t texels[16] = {255, 255, 255, 255, 255, 0, 0, 255, 255, 255, 255, 255, 255, 0, 0, 255};
    glBindTexture(GL_TEXTURE_2D, GLuint(texture));
    // The default minifying filter needs mipmaps, and with level 0 alone the texture would count
    // as incomplete. Nearest filtering also keeps the two columns from mixing.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, 2, 2, 0, GL_RGBA, GL_UNSIGNED_BYTE, texels);
    // These GL calls bypass the device, so the binding is taken off again before the device sets
    // up its stages.
    glBindTexture(GL_TEXTURE_2D, 0);

    const uint32_t modulatePrimary =
        CombinerWord(1, kCombinerSourceTexture, kCombinerModulate, kCombinerSourcePrimaryColor);
    const ShaderKit::TextureStage stage = MakeStage(modulatePrimary, modulatePrimary, texture);
    TextureCombiners* combiners = m_Device->CreateTextureCombiners(1, &stage, nullptr, false, false);
    ASSERT_NE(combiners, nullptr);
    m_Device->SetTextureStages(combiners, nullptr);

    m_Device->ImmediateBegin(kPrimitiveQuads);
    // Halves red only: white becomes (128, 255, 255) and red becomes (128, 0, 0).
    m_Device->ImmediateColor(0.5f, 1.0f, 1.0f, 1.0f);
    const float corners[4][2] = {{0, 0}, {64, 0}, {64, 64}, {0, 64}};
    for (const auto& corner : corners)
    {
        // Positions divided by 64 run from 0 to 1. Pixel 16 samples u = 16.5 / 64, about 0.26, in
        // the white column, and pixel 48 about 0.76, in the red one.
        m_Device->ImmediateTexCoordAll(corner[0] / 64.0f, corner[1] / 64.0f);
        m_Device->ImmediateVertex(corner[0], corner[1], 0);
    }
    m_Device->ImmediateEnd();
    // Taken out of use before being deleted, so the device is not left with stages that no longer
    // exist.
    m_Device->SetTextureStages(nullptr, nullptr);
    m_Device->DeleteTextureCombiners(combiners);

    EXPECT_TRUE(PixelNear(ReadPixel(16, 32), {128, 255, 255, 255})) << "white texel times the vertex colour";
    EXPECT_TRUE(PixelNear(ReadPixel(48, 32), {128, 0, 0, 255})) << "red texel times the vertex colour";
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
}
