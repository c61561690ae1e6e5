#pragma once
// A headless Mesa context of the given size with the device on it and the
// shader kit's texture stages installed, for the Mesa tests of the camera,
// mesh and GUI targets.

#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/opengles/GLESFunctions.h"
#include "Runtime/Shaders/PropertySheet.h"
#include "Runtime/Shaders/ShaderPass.h"
#include "Tests/Smoke/HeadlessGLContext.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

class MesaDevice
{
public:
    // False (with the reason in error) when no context can be made.
    bool Create(int size, std::string& error) { return Create(size, size, error); }
    bool Create(int width, int height, std::string& error)
    {
        if (!m_Context.Create(width, height))
        {
            error = m_Context.GetError();
            return false;
        }
        m_Width = width;
        m_Height = height;
        m_PreviousGL = g_GL;
        g_GL = &GetSystemGLESFunctions();
        m_Device.reset(GfxDevice::Create());
        g_GfxDevice = m_Device.get();
        ShaderKit::InitShaderKit();
        ShaderKit::InstallTextureStageServices();
        return true;
    }
    void Destroy()
    {
        SetTextureStageServices(TextureStageServices());
        g_GfxDevice = nullptr;
        m_Device.reset();
        m_Context.Destroy();
        g_GL = m_PreviousGL;
        g_GraphicsCaps = GraphicsCaps();
    }
    GfxDevice& Device() { return *m_Device; }

    // The whole context as the viewport, and an orthographic projection over
    // [-1, 1]^2 with depths 0 to 10 in front of the camera.
    void UseFrontOrthographicView()
    {
        m_Device->SetViewport(0, 0, m_Width, m_Height);
        Matrix4x4f projection;
        projection.SetIdentity();
        projection[10] = -0.2f;
        projection[14] = -1.0f;
        m_Device->SetProjectionMatrix(projection);
    }

private:
    HeadlessGLContext m_Context;
    GLESFunctions* m_PreviousGL = nullptr;
    std::unique_ptr<GfxDevice> m_Device;
    int m_Width = 0;
    int m_Height = 0;
};

// One context and device for the whole process, made at the first call (the
// size of later calls is not looked at), for programs that parse their
// built-in shaders once against it. Null, with the failure added to the
// running test, when no context can be made.
inline MesaDevice* ProcessMesaDevice(int width, int height)
{
    static MesaDevice* s_Mesa = [width, height]
    {
        MesaDevice* mesa = new MesaDevice();
        std::string error;
        if (!mesa->Create(width, height, error))
        {
            ADD_FAILURE() << error;
            delete mesa;
            return static_cast<MesaDevice*>(nullptr);
        }
        return mesa;
    }();
    return s_Mesa;
}
