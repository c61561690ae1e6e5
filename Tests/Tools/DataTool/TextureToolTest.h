#pragma once
// The data tool's tests that make real textures: a device over the GL
// recorder, whose size limits the textures are checked against.

#include <memory>

#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Tests/Runtime/GfxDevice/GLRecorder.h"
#include "Tests/Tools/DataTool/DataToolTestSupport.h"

class TextureToolTest : public DataToolTest
{
protected:
    void SetUp() override
    {
        DataToolTest::SetUp();
        m_GL.integers[GL_MAX_TEXTURE_SIZE] = 4096;
        m_GL.integers[GL_MAX_TEXTURE_UNITS] = 2;
        m_Device.reset(GfxDevice::Create());
        g_GfxDevice = m_Device.get();
    }
    void TearDown() override
    {
        DataToolTest::TearDown();
        g_GfxDevice = nullptr;
        m_Device.reset();
        g_GraphicsCaps = GraphicsCaps();
    }

    GLRecorder m_GL;
    std::unique_ptr<GfxDevice> m_Device;
};
