#pragma once
// Test fixtures of the rendering device: one on a GL recorder (what the
// state cache sends, and what it does not) and one on a real headless Mesa
// context (what pixels come out).

#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/VBO.h"
#include "Runtime/GfxDevice/opengles/GfxDeviceState.h"
#include "Tests/Runtime/GfxDevice/GLRecorder.h"
#include "Tests/Smoke/HeadlessGLContext.h"

#include <gtest/gtest.h>

#include <array>
#include <memory>
#include <string>

// A device made on a recorder that reports the given extensions and number
// of texture units; the calls of creation are cleared away.
class RecordedDeviceTest : public ::testing::Test
{
protected:
    void SetUp() override { CreateDevice("", 2); }
    void TearDown() override;
    void CreateDevice(const std::string& extensions, int textureUnits);
    GfxDeviceState& State() { return m_Device->GetState(); }

    GLRecorder m_GL;
    std::unique_ptr<GfxDevice> m_Device;
};

using Pixel = std::array<int, 4>;

// A 64x64 pbuffer with the system's GL, and a device on it. Pixels are read
// back from the pbuffer.
class MesaDeviceTest : public ::testing::Test
{
protected:
    static constexpr int kSize = 64;

    void SetUp() override;
    void TearDown() override;
    // An orthographic view of [0, 64] x [0, 64] and every cached state
    // that would hide what is drawn switched off.
    void SetUpFlatView();
    // A quad over the whole view, u and v running 0 to 1, in the current stages.
    void DrawQuadOverView();
    Pixel ReadPixel(int x, int y) const;

    HeadlessGLContext m_Context;
    // Shared with the suite's own in MesaSuiteDeviceTest.
    std::shared_ptr<GfxDevice> m_Device;
};

// The same with one context and device made before the suite's first test
// and kept until after its last, as the player keeps its one device for the
// whole run: for what the engine makes once per process on the device it
// finds then (the built-in textures), which a new device for each test
// would not hold.
class MesaSuiteDeviceTest : public MesaDeviceTest
{
protected:
    static void SetUpTestSuite();
    static void TearDownTestSuite();
    void SetUp() override;
    void TearDown() override;
};

// Streams of vertexCount positions (three floats each) drawn by indexCount
// 16-bit indices; further channels are the caller's to add.
VertexStreams IndexedPositions(float* positions, uint32_t vertexCount, uint16_t* indices, uint32_t indexCount);

::testing::AssertionResult PixelNear(const Pixel& actual, const Pixel& expected, int tolerance = 3);
