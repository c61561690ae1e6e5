/*
 * Replays each recorded GL call as the memory accesses it implies. The recorder passes every call
 * to Heard, which matches it by name and keeps the bound buffers, buffer sizes and array pointers
 * in State current. A draw then walks its vertices through ReadVertices and ReadVertex using that
 * state, so binds, uploads and pointer calls count only if they came before the draw. Client
 * memory is really read, while a range in a buffer object is only compared with the size of its
 * last upload. State outlives ForgetCalls, so bindings and array pointers carry over from one
 * input to the next.
 */
#include "Tests/Fuzz/FuzzGLDevice.h"

#include "Runtime/GfxDevice/opengles/GLESFunctions.h"
#include "Runtime/Shaders/PropertySheet.h"
#include "Runtime/Shaders/ShaderPass.h"
#include "Tests/Runtime/GfxDevice/GLRecorder.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace
{
// Sections: what the GL holds - reading an array - the calls.

const int kTextureUnits = 2;

[[noreturn]] void Refuse(const char* what, double a, double b)
{
    std::fprintf(stderr, "FuzzGLDevice: %s (%g, %g)\n", what, a, b);
    std::abort();
}

// One client array as the last pointer call set it.
struct ArrayPointer
{
    // Changed by EnableClientState and DisableClientState alone; a new pointer call leaves it as
    // it was.
    bool enabled = false;
    unsigned int buffer = 0; // the GL_ARRAY_BUFFER bound when it was set
    uintptr_t pointer = 0;   // an address, or an offset into the buffer
    size_t elementBytes = 0;
    // 0 means tightly packed; ReadVertex then steps by elementBytes.
    size_t stride = 0;
};

size_t TypeBytes(GLenum type)
{
    switch (type)
    {
    case GL_UNSIGNED_BYTE:
    case GL_BYTE:
        return 1;
    case GL_SHORT:
    case GL_UNSIGNED_SHORT:
        return 2;
    // Floats land here, as does every type not listed above.
    default:
        return 4;
    }
}

// Bytes a compressed upload of the format must have, or 0 for a format
// this table does not know.
size_t CompressedBytes(GLenum format, size_t width, size_t height)
{
    // Partly covered blocks count whole: 5 x 4 texels are 2 x 1 blocks, so 16 bytes at 8 a block
    // and 32 at 16.
    const size_t blocks = ((width + 3) / 4) * ((height + 3) / 4);
    switch (format)
    {
    case GL_ETC1_RGB8_OES:
    case GL_COMPRESSED_RGB_S3TC_DXT1_EXT:
        return blocks * 8;
    case 0x83F2: // DXT3
    case 0x83F3: // DXT5
        return blocks * 16;
    case GL_COMPRESSED_RGB_PVRTC_4BPPV1_IMG:
    case GL_COMPRESSED_RGBA_PVRTC_4BPPV1_IMG:
        // PVRTC has a smallest stored size: a 4 x 4 picture counts as 8 x 8, (64 * 4 + 7) / 8 = 32
        // bytes. The 2-bit form below widens to 16 x 8, also 32 bytes.
        return (std::max<size_t>(width, 8) * std::max<size_t>(height, 8) * 4 + 7) / 8;
    case GL_COMPRESSED_RGB_PVRTC_2BPPV1_IMG:
    case GL_COMPRESSED_RGBA_PVRTC_2BPPV1_IMG:
        return (std::max<size_t>(width, 16) * std::max<size_t>(height, 8) * 2 + 7) / 8;
    default:
        return 0;
    }
}
} // namespace

struct FuzzGLDevice::State
{
    GLRecorder gl;
    std::unique_ptr<GfxDevice> device;
    unsigned int arrayBuffer = 0;
    unsigned int elementBuffer = 0;
    // An index into texCoords, already clamped by Heard, not the GL enum.
    int clientUnit = 0;
    std::map<unsigned int, size_t> bufferSizes;
    ArrayPointer vertices, normals, colors, texCoords[kTextureUnits];
    // Volatile, so the compiler cannot drop the reads that feed it.
    volatile uint8_t sink = 0;

    ArrayPointer* ArrayOf(GLenum array)
    {
        switch (array)
        {
        case GL_VERTEX_ARRAY: return &vertices;
        case GL_NORMAL_ARRAY: return &normals;
        case GL_COLOR_ARRAY: return &colors;
        case GL_TEXTURE_COORD_ARRAY: return &texCoords[clientUnit];
        default: return nullptr;
        }
    }

    // ---- Reading an array ----

    void ReadBytes(uintptr_t address, size_t count)
    {
        const volatile uint8_t* bytes = reinterpret_cast<const volatile uint8_t*>(address);
        for (size_t i = 0; i < count; ++i)
            sink = sink ^ bytes[i];
    }

    // With pointer 12, stride 32 and 12-byte elements, vertex 2 starts at 76 and ends at 88, so a
    // buffer of 80 bytes is refused.
    void ReadVertex(const ArrayPointer& array, size_t index)
    {
        if (!array.enabled)
            return;
        const size_t step = array.stride != 0 ? array.stride : array.elementBytes;
        const size_t at = array.pointer + index * step;
        if (array.buffer == 0)
        {
            ReadBytes(at, array.elementBytes);
            return;
        }
        auto found = bufferSizes.find(array.buffer);
        // A buffer never filled, or deleted since, has size 0, so any element read from it is
        // refused.
        const size_t size = found != bufferSizes.end() ? found->second : 0;
        if (at + array.elementBytes > size)
            Refuse("a draw reads past its vertex buffer (vertex, buffer bytes)", double(index), double(size));
    }

    void ReadVertices(size_t index)
    {
        ReadVertex(vertices, index);
        ReadVertex(normals, index);
        ReadVertex(colors, index);
        for (const ArrayPointer& texCoord : texCoords)
            ReadVertex(texCoord, index);
    }

    void Draw(size_t count, const GLCall& call)
    {
        // Arguments are recorded as doubles, which hold an address exactly up to 2^53.
        const uintptr_t indices = uintptr_t(call.args[3]);
        // With an element buffer bound, the argument would be an offset into it, and reading it as
        // an address would be wrong.
        if (elementBuffer != 0)
            Refuse("indices from an element buffer", double(elementBuffer), 0);
        for (size_t i = 0; i < count; ++i)
        {
            uint16_t index;
            ReadBytes(indices + i * 2, 2);
            // Copied rather than dereferenced, so the index address need not be aligned.
            std::memcpy(&index, reinterpret_cast<const void*>(indices + i * 2), 2);
            ReadVertices(index);
        }
    }

    // ---- The calls ----

    void Heard(const GLCall& call)
    {
        const std::vector<double>& a = call.args;
        const std::string& name = call.name;
        if (name == "BindBuffer")
            (GLenum(a[0]) == GL_ARRAY_BUFFER ? arrayBuffer : elementBuffer) = unsigned(a[1]);
        else if (name == "BufferData" && GLenum(a[0]) == GL_ARRAY_BUFFER)
        {
            // Null data only reserves storage: there is nothing to read, but the size still
            // counts.
            if (a[2] != 0)
                ReadBytes(uintptr_t(a[2]), size_t(a[1]));
            bufferSizes[arrayBuffer] = size_t(a[1]);
        }
        else if (name == "DeleteBuffers")
        {
            const GLuint* names = reinterpret_cast<const GLuint*>(uintptr_t(a[1]));
            for (size_t i = 0; i < size_t(a[0]); ++i)
                bufferSizes.erase(names[i]);
        }
        else if (name == "ClientActiveTexture")
            clientUnit = std::min(std::max(int(a[0]) - GL_TEXTURE0, 0), kTextureUnits - 1);
        else if (name == "EnableClientState" || name == "DisableClientState")
        {
            if (ArrayPointer* array = ArrayOf(GLenum(a[0])))
                array->enabled = name == "EnableClientState";
        }
        else if (name == "VertexPointer" || name == "ColorPointer" || name == "TexCoordPointer")
            Point(name == "VertexPointer" ? vertices : name == "ColorPointer" ? colors : texCoords[clientUnit],
                  size_t(a[0]) * TypeBytes(GLenum(a[1])), size_t(a[2]), uintptr_t(a[3]));
        else if (name == "NormalPointer")
            Point(normals, 3 * TypeBytes(GLenum(a[0])), size_t(a[1]), uintptr_t(a[2]));
        else if (name == "DrawElements")
        {
            // Draw steps two bytes per index, so other index types must not reach it.
            if (GLenum(a[2]) != GL_UNSIGNED_SHORT)
                Refuse("indices the GL cannot draw (type)", a[2], 0);
            Draw(size_t(a[1]), call);
        }
        else if (name == "DrawArrays")
        {
            // First 4 and count 3 read vertices 4, 5 and 6.
            for (size_t i = 0; i < size_t(a[2]); ++i)
                ReadVertices(size_t(a[1]) + i);
        }
        else if (name == "CompressedTexImage2D")
        {
            const size_t expected = CompressedBytes(GLenum(a[2]), size_t(a[3]), size_t(a[4]));
            // An expected size of 0 marks a format the table lacks, which passes unchecked.
            if (expected != 0 && expected != size_t(a[6]))
                Refuse("a compressed upload of a size the GL refuses (bytes, expected)", a[6], double(expected));
        }
    }

    void Point(ArrayPointer& array, size_t elementBytes, size_t stride, uintptr_t pointer)
    {
        // The buffer is captured now, as in GL: binding another one later does not move this
        // array.
        array.buffer = arrayBuffer;
        array.pointer = pointer;
        array.elementBytes = elementBytes;
        array.stride = stride;
    }
};

FuzzGLDevice& FuzzGLDevice::Get()
{
    // Never deleted, so no destructor runs at exit and the recorder's callback keeps a valid this.
    static FuzzGLDevice* s_Device = new FuzzGLDevice();
    return *s_Device;
}

FuzzGLDevice::FuzzGLDevice() : m_State(new State())
{
    // Extensions, limits and the callback are set before Create, so whatever it queries finds them
    // and the buffers it binds or fills are tracked. The global device is set before the shader
    // kit starts, and the last step drops the calls start-up recorded.
    m_State->gl.extensions = "GL_OES_compressed_ETC1_RGB8_texture GL_EXT_texture_compression_dxt1";
    m_State->gl.integers[GL_MAX_TEXTURE_UNITS] = kTextureUnits;
    m_State->gl.integers[GL_MAX_LIGHTS] = 8;
    m_State->gl.onCall = [this](const GLCall& call) { m_State->Heard(call); };
    m_State->device.reset(GfxDevice::Create());
    g_GfxDevice = m_State->device.get();
    ShaderKit::InitShaderKit();
    ShaderKit::InstallTextureStageServices();
    ForgetCalls();
}

GfxDevice& FuzzGLDevice::Device()
{
    return *m_State->device;
}

void FuzzGLDevice::ForgetCalls()
{
    m_State->gl.Clear();
    m_State->device->GetStats().ResetFrame();
}
