/*
 * Replaces the GL function table with one that writes down each call and answers queries from the
 * recorder's own fields. The constructor points g_GL at a table filled with generic stubs, then
 * overrides the entries that must return something or keep data. Those overrides still go through
 * the stub first, so the call is in the record before it is answered. Table entries are plain
 * functions without an object, so they find their recorder through s_Active. Tests then search the
 * recorded calls by name and leading arguments.
 */
#include "Tests/Runtime/GfxDevice/GLRecorder.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <sstream>
#include <type_traits>

namespace
{
// The stubs use this without a null check, so the table may only be called while a recorder lives.
GLRecorder* s_Active = nullptr;

// Gives every argument one type, so a call's arguments fit in a single vector. A double holds
// 32-bit integers and enums exactly, so they can be compared with ==; pointers are kept as their
// address.
template <class T> double ToNumber(T value)
{
    if constexpr (std::is_pointer_v<T>)
        return double(reinterpret_cast<uintptr_t>(value));
    else
        return double(value);
}

// Copies the data behind a const GLfloat* and does nothing for other argument types. The length is
// not known from the call, so four floats are read, or 16 for LoadMatrixf; the caller's array must
// be at least that long. It relies on call.name being set already.
template <class T> void CaptureFloats(GLCall& call, T value)
{
    if constexpr (std::is_same_v<T, const GLfloat*>)
    {
        if (value == nullptr)
            return;
        const size_t count = call.name == "LoadMatrixf" ? 16 : 4;
        call.floats.assign(value, value + count);
    }
}

// Tag makes every GL function its own instantiation. Without it, functions of the same signature
// would share one Call and could not tell their names apart. The specialization below splits the
// function pointer type into result and arguments.
template <class Tag, class Signature> struct Stub;

template <class Tag, class Result, class... Args> struct Stub<Tag, Result (*)(Args...)>
{
    static Result Call(Args... args)
    {
        GLCall call;
        call.name = Tag::Name();
        call.args = {ToNumber(args)...};
        (CaptureFloats(call, args), ...);
        s_Active->Record(std::move(call));
        // A stub that must return something gives the zero value of its type: 0 or a null pointer.
        if constexpr (!std::is_void_v<Result>)
            return Result();
    }
};

// Makes one tag for each function in the two lists, carrying its name without the gl prefix. The
// tests search for that spelling.
#define KESTROM_RECORDER_TAG(returnType, name, parameters)                                                   \
    struct Tag##name                                                                                         \
    {                                                                                                        \
        static const char* Name() { return #name; }                                                          \
    };
KESTROM_GLES_CORE_FUNCTIONS(KESTROM_RECORDER_TAG)
KESTROM_GLES_EXTENSION_FUNCTIONS(KESTROM_RECORDER_TAG)
#undef KESTROM_RECORDER_TAG

// Queries: recorded like every call, then answered.
const GLubyte* GL_APIENTRY AnswerGetString(GLenum name)
{
    Stub<TagGetString, const GLubyte* (*)(GLenum)>::Call(name);
    GLRecorder* recorder = s_Active;
    if (recorder->nullStrings)
        return nullptr;
    const std::string* text = nullptr;
    switch (name)
    {
    case GL_RENDERER:
        text = &recorder->renderer;
        break;
    case GL_VENDOR:
        text = &recorder->vendor;
        break;
    case GL_VERSION:
        text = &recorder->version;
        break;
    case GL_EXTENSIONS:
        text = &recorder->extensions;
        break;
    default:
        return nullptr;
    }
    // The pointer refers to the recorder's own string, so it is valid until that string changes or
    // the recorder is destroyed.
    return reinterpret_cast<const GLubyte*>(text->c_str());
}

void GL_APIENTRY AnswerGetIntegerv(GLenum name, GLint* data)
{
    Stub<TagGetIntegerv, void (*)(GLenum, GLint*)>::Call(name, data);
    // A name missing from the map leaves the caller's variable as it was.
    auto found = s_Active->integers.find(name);
    if (found != s_Active->integers.end())
        *data = found->second;
}

GLenum GL_APIENTRY AnswerCheckFramebufferStatusOES(GLenum target)
{
    Stub<TagCheckFramebufferStatusOES, GLenum (*)(GLenum)>::Call(target);
    return s_Active->framebufferStatus;
}

// Bytes of an uncompressed upload of the format and type.
size_t UploadBytes(GLsizei width, GLsizei height, GLenum format, GLenum type)
{
    // Types other than GL_UNSIGNED_BYTE are counted as packed 16-bit texels, so 4 by 4 gives 32
    // bytes whatever the format.
    if (type != GL_UNSIGNED_BYTE)
        return size_t(width) * height * 2;
    // Rows are taken as tightly packed: 2 by 2 in RGB is 12 bytes, with no padding for alignment.
    const size_t channels = format == GL_RGBA ? 4 : format == GL_RGB ? 3 : 1;
    return size_t(width) * height * channels;
}

void GL_APIENTRY AnswerTexImage2D(GLenum target, GLint level, GLint internalFormat, GLsizei width, GLsizei height,
                                  GLint border, GLenum format, GLenum type, const void* pixels)
{
    Stub<TagTexImage2D, decltype(GLESFunctions::TexImage2D)>::Call(target, level, internalFormat, width, height,
                                                                   border, format, type, pixels);
    // Null pixels only reserve storage in GL, so the recorded call keeps empty bytes. Otherwise
    // LastCall is the entry the stub has just added, and the texels are copied because the caller
    // may free them afterwards.
    if (pixels != nullptr)
    {
        const uint8_t* bytes = static_cast<const uint8_t*>(pixels);
        s_Active->LastCall().bytes.assign(bytes, bytes + UploadBytes(width, height, format, type));
    }
}

void GL_APIENTRY AnswerTexSubImage2D(GLenum target, GLint level, GLint x, GLint y, GLsizei width, GLsizei height,
                                     GLenum format, GLenum type, const void* pixels)
{
    Stub<TagTexSubImage2D, decltype(GLESFunctions::TexSubImage2D)>::Call(target, level, x, y, width, height, format,
                                                                         type, pixels);
    const uint8_t* bytes = static_cast<const uint8_t*>(pixels);
    s_Active->LastCall().bytes.assign(bytes, bytes + UploadBytes(width, height, format, type));
}

void GL_APIENTRY AnswerCompressedTexImage2D(GLenum target, GLint level, GLenum internalFormat, GLsizei width,
                                            GLsizei height, GLint border, GLsizei size, const void* data)
{
    Stub<TagCompressedTexImage2D, decltype(GLESFunctions::CompressedTexImage2D)>::Call(
        target, level, internalFormat, width, height, border, size, data);
    const uint8_t* bytes = static_cast<const uint8_t*>(data);
    s_Active->LastCall().bytes.assign(bytes, bytes + size);
}

void GL_APIENTRY AnswerBindTexture(GLenum target, GLuint texture)
{
    Stub<TagBindTexture, decltype(GLESFunctions::BindTexture)>::Call(target, texture);
    // As in GL, a name becomes a texture when it is first bound, not when it is generated, so
    // IsTexture is false in between. Zero is the default texture and never counts.
    if (texture != 0)
        s_Active->textures.insert(texture);
}

void GL_APIENTRY AnswerDeleteTextures(GLsizei count, const GLuint* textures)
{
    Stub<TagDeleteTextures, decltype(GLESFunctions::DeleteTextures)>::Call(count, textures);
    for (GLsizei i = 0; i < count; ++i)
        s_Active->textures.erase(textures[i]);
}

GLboolean GL_APIENTRY AnswerIsTexture(GLuint texture)
{
    Stub<TagIsTexture, decltype(GLESFunctions::IsTexture)>::Call(texture);
    return s_Active->textures.count(texture) ? GL_TRUE : GL_FALSE;
}

void GL_APIENTRY AnswerGetRenderbufferParameterivOES(GLenum target, GLenum name, GLint* data)
{
    Stub<TagGetRenderbufferParameterivOES, decltype(GLESFunctions::GetRenderbufferParameterivOES)>::Call(target,
                                                                                                        name, data);
    if (name == GL_RENDERBUFFER_INTERNAL_FORMAT_OES)
        *data = s_Active->renderbufferInternalFormat;
}

// One counter serves buffers, textures, framebuffers, renderbuffers and vertex arrays, so a name
// handed out for one kind is not repeated for another. With failGenBuffers set, buffers alone get
// 0 and the counter stays put.
template <class Tag> void GL_APIENTRY AnswerGenNames(GLsizei count, GLuint* names)
{
    Stub<Tag, void (*)(GLsizei, GLuint*)>::Call(count, names);
    const bool fail = std::is_same_v<Tag, TagGenBuffers> && s_Active->failGenBuffers;
    for (GLsizei i = 0; i < count; ++i)
        names[i] = fail ? 0 : s_Active->nextName++;
}
} // namespace

GLRecorder* GLRecorder::Active()
{
    return s_Active;
}

// The table and recorder in use are saved before either is replaced, which lets recorders nest.
GLRecorder::GLRecorder() : m_Previous(g_GL), m_PreviousActive(s_Active)
{
#define KESTROM_RECORDER_STUB(returnType, name, parameters)                                                  \
    m_Table.name = &Stub<Tag##name, decltype(m_Table.name)>::Call;
    // This fill has to come before the assignments below, or it would overwrite the answering
    // functions with plain stubs.
    KESTROM_GLES_CORE_FUNCTIONS(KESTROM_RECORDER_STUB)
    KESTROM_GLES_EXTENSION_FUNCTIONS(KESTROM_RECORDER_STUB)
#undef KESTROM_RECORDER_STUB
    m_Table.GetString = &AnswerGetString;
    m_Table.GetIntegerv = &AnswerGetIntegerv;
    m_Table.CheckFramebufferStatusOES = &AnswerCheckFramebufferStatusOES;
    m_Table.GenBuffers = &AnswerGenNames<TagGenBuffers>;
    m_Table.GenTextures = &AnswerGenNames<TagGenTextures>;
    m_Table.GenFramebuffersOES = &AnswerGenNames<TagGenFramebuffersOES>;
    m_Table.GenRenderbuffersOES = &AnswerGenNames<TagGenRenderbuffersOES>;
    m_Table.GenVertexArraysOES = &AnswerGenNames<TagGenVertexArraysOES>;
    m_Table.TexImage2D = &AnswerTexImage2D;
    m_Table.TexSubImage2D = &AnswerTexSubImage2D;
    m_Table.CompressedTexImage2D = &AnswerCompressedTexImage2D;
    m_Table.BindTexture = &AnswerBindTexture;
    m_Table.DeleteTextures = &AnswerDeleteTextures;
    m_Table.IsTexture = &AnswerIsTexture;
    m_Table.GetRenderbufferParameterivOES = &AnswerGetRenderbufferParameterivOES;
    // Default limits for GetIntegerv; a test that needs others changes the map before the device
    // asks.
    integers[GL_MAX_TEXTURE_UNITS] = 2;
    integers[GL_MAX_TEXTURE_SIZE] = 2048;
    integers[GL_MAX_RENDERBUFFER_SIZE_OES] = 2048;
    s_Active = this;
    // The table is a member, so g_GL is only valid for this object's lifetime.
    g_GL = &m_Table;
}

GLRecorder::~GLRecorder()
{
    // Nested recorders must be destroyed in reverse order of creation, or this would bring back a
    // table that is already gone.
    g_GL = m_Previous;
    s_Active = m_PreviousActive;
}

int GLRecorder::Count(const std::string& name) const
{
    int count = 0;
    for (const GLCall& call : m_Calls)
        count += call.name == name ? 1 : 0;
    return count;
}

// Returns copies in call order, so they stay valid while more calls are recorded.
std::vector<GLCall> GLRecorder::Find(const std::string& name) const
{
    std::vector<GLCall> found;
    for (const GLCall& call : m_Calls)
    {
        if (call.name == name)
            found.push_back(call);
    }
    return found;
}

int GLRecorder::CountWith(const std::string& name, const std::vector<double>& leadingArgs) const
{
    int count = 0;
    for (const GLCall& call : m_Calls)
    {
        // Shorter calls are skipped first because std::equal reads as many arguments as
        // leadingArgs has. Arguments beyond that are ignored, so {GL_LIGHT1, GL_POSITION} matches
        // whatever follows, and an empty list matches every call of the name. The comparison is
        // exact: 0.25 matches, but a float 0.1f does not equal the double 0.1.
        if (call.name != name || call.args.size() < leadingArgs.size())
            continue;
        if (std::equal(leadingArgs.begin(), leadingArgs.end(), call.args.begin()))
            ++count;
    }
    return count;
}

bool GLRecorder::Has(const std::string& name, const std::vector<double>& leadingArgs) const
{
    return CountWith(name, leadingArgs) > 0;
}

std::string GLRecorder::Describe() const
{
    std::ostringstream text;
    for (const GLCall& call : m_Calls)
    {
        // Enums print as decimal numbers, so enabling GL_LIGHTING reads glEnable(2896). Captured
        // floats and bytes are left out.
        text << "gl" << call.name << "(";
        for (size_t i = 0; i < call.args.size(); ++i)
            text << (i ? ", " : "") << call.args[i];
        text << ")\n";
    }
    return text.str();
}
