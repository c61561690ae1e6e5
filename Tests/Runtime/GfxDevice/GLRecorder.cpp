#include "Tests/Runtime/GfxDevice/GLRecorder.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <sstream>
#include <type_traits>

namespace
{
GLRecorder* s_Active = nullptr;

template <class T> double ToNumber(T value)
{
    if constexpr (std::is_pointer_v<T>)
        return double(reinterpret_cast<uintptr_t>(value));
    else
        return double(value);
}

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
        if constexpr (!std::is_void_v<Result>)
            return Result();
    }
};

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
    return reinterpret_cast<const GLubyte*>(text->c_str());
}

void GL_APIENTRY AnswerGetIntegerv(GLenum name, GLint* data)
{
    Stub<TagGetIntegerv, void (*)(GLenum, GLint*)>::Call(name, data);
    auto found = s_Active->integers.find(name);
    if (found != s_Active->integers.end())
        *data = found->second;
}

GLenum GL_APIENTRY AnswerCheckFramebufferStatusOES(GLenum target)
{
    Stub<TagCheckFramebufferStatusOES, GLenum (*)(GLenum)>::Call(target);
    return s_Active->framebufferStatus;
}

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

GLRecorder::GLRecorder() : m_Previous(g_GL), m_PreviousActive(s_Active)
{
#define KESTROM_RECORDER_STUB(returnType, name, parameters)                                                  \
    m_Table.name = &Stub<Tag##name, decltype(m_Table.name)>::Call;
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
    integers[GL_MAX_TEXTURE_UNITS] = 2;
    integers[GL_MAX_TEXTURE_SIZE] = 2048;
    integers[GL_MAX_RENDERBUFFER_SIZE_OES] = 2048;
    s_Active = this;
    g_GL = &m_Table;
}

GLRecorder::~GLRecorder()
{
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
        text << "gl" << call.name << "(";
        for (size_t i = 0; i < call.args.size(); ++i)
            text << (i ? ", " : "") << call.args[i];
        text << ")\n";
    }
    return text.str();
}
