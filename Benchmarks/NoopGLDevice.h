#pragma once
// The device on a GL table whose every call does nothing and returns zero
// (buffer names aside): the device's CPU cost without a driver behind it.
// The device is made on a GL recorder (8 lights, 2 texture units) with the
// shader kit's texture stages installed; Silence switches the calls to the
// no-op table.

#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/opengles/GLESFunctions.h"
#include "Runtime/Shaders/PropertySheet.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/ShaderPass.h"
#include "Tests/Runtime/GfxDevice/GLRecorder.h"

#include <memory>

namespace NoopGL
{
template <class F>
struct Noop;
template <class R, class... A>
struct Noop<R(A...)>
{
    static R GL_APIENTRY Call(A...) { return R(); }
};
} // namespace NoopGL

// Buffer names are handed out as a driver would, so that meshes keep
// buffers of their own and draw from them.
inline void GL_APIENTRY NoopGenBuffers(GLsizei count, GLuint* names)
{
    static GLuint s_Next = 0;
    for (GLsizei i = 0; i < count; ++i)
        names[i] = ++s_Next;
}

inline GLESFunctions MakeNoopGLTable()
{
    GLESFunctions table;
#define KESTROM_NOOP(returnType, name, parameters) table.name = &NoopGL::Noop<returnType parameters>::Call;
    KESTROM_GLES_CORE_FUNCTIONS(KESTROM_NOOP)
    KESTROM_GLES_EXTENSION_FUNCTIONS(KESTROM_NOOP)
#undef KESTROM_NOOP
    table.GenBuffers = &NoopGenBuffers;
    return table;
}

class NoopGLDevice
{
public:
    NoopGLDevice() : m_Recorder(new GLRecorder()), m_Noop(MakeNoopGLTable())
    {
        m_Recorder->integers[GL_MAX_LIGHTS] = 8;
        m_Recorder->integers[GL_MAX_TEXTURE_UNITS] = 2;
        m_Device.reset(GfxDevice::Create());
        g_GfxDevice = m_Device.get();
        ShaderKit::InitShaderKit();
        ShaderKit::InstallTextureStageServices();
    }
    // Shaders go with the device: the default shader's passes hold its states.
    ~NoopGLDevice()
    {
        if (m_RecordingTable != nullptr)
            g_GL = m_RecordingTable;
        Shader::StaticCleanup();
        g_GfxDevice = nullptr;
        m_Device.reset();
        m_Recorder.reset();
    }
    NoopGLDevice(const NoopGLDevice&) = delete;
    NoopGLDevice& operator=(const NoopGLDevice&) = delete;

    void Silence()
    {
        m_RecordingTable = g_GL;
        g_GL = &m_Noop;
    }

private:
    std::unique_ptr<GLRecorder> m_Recorder;
    std::unique_ptr<GfxDevice> m_Device;
    GLESFunctions m_Noop;
    GLESFunctions* m_RecordingTable = nullptr;
};
