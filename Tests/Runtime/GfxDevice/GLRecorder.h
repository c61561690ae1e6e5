#pragma once
// A GL function table that records every call instead of drawing: while a
// GLRecorder lives it is the device's g_GL. Queries get the answers the
// test configures (strings, integers, frame-buffer completeness, names).

#include "Runtime/GfxDevice/opengles/GLESFunctions.h"

#include <cstdint>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

struct GLCall
{
    std::string name;          // without "gl", e.g. "BlendFunc"
    std::vector<double> args;  // numbers as they are, pointers as addresses
    std::vector<float> floats; // the values behind a float-pointer argument (16 for matrices, else 4)
    std::vector<uint8_t> bytes; // the pixels of a texture upload
};

class GLRecorder
{
public:
    GLRecorder();
    ~GLRecorder();
    GLRecorder(const GLRecorder&) = delete;
    GLRecorder& operator=(const GLRecorder&) = delete;

    const std::vector<GLCall>& Calls() const { return m_Calls; }
    void Clear() { m_Calls.clear(); }
    int Count(const std::string& name) const;
    std::vector<GLCall> Find(const std::string& name) const;
    // Whether a call of that name with exactly these leading arguments was made.
    bool Has(const std::string& name, const std::vector<double>& leadingArgs) const;
    int CountWith(const std::string& name, const std::vector<double>& leadingArgs) const;
    std::string Describe() const;

    // Answers.
    std::string renderer = "Recorder";
    std::string vendor = "Test";
    std::string version = "OpenGL ES-CM 1.1";
    std::string extensions;
    bool nullStrings = false;
    std::map<GLenum, GLint> integers;
    GLenum framebufferStatus = GL_FRAMEBUFFER_COMPLETE_OES;
    GLuint nextName = 1;
    bool failGenBuffers = false;
    // Texture names that exist: bound and not deleted since (glIsTexture).
    std::set<GLuint> textures;
    GLint renderbufferInternalFormat = 0;
    // Runs as each call is recorded, while the memory its pointer arguments
    // name is still the caller's (what a draw reads from client arrays).
    std::function<void(const GLCall&)> onCall;

    // Used by the recording stubs.
    static GLRecorder* Active();
    void Record(GLCall&& call)
    {
        m_Calls.push_back(std::move(call));
        if (onCall)
            onCall(m_Calls.back());
    }
    GLCall& LastCall() { return m_Calls.back(); }

private:
    GLESFunctions m_Table;
    GLESFunctions* m_Previous;
    GLRecorder* m_PreviousActive;
    std::vector<GLCall> m_Calls;
};
