/*
 * Describes OpenGL ES 1.1 as a struct of function pointers, with a global pointer to the table
 * that calls go through. Two macro lists hold each entry point's return type, name and parameters
 * once; the struct's members and the loader's assignments are both expanded from them, so the two
 * cannot drift apart. EnsureGLESFunctions has to run, or a table has to be installed, before
 * anything dereferences g_GL, ClearGLErrors included. Framebuffer and vertex array support is then
 * asked of the table itself through its two Has methods.
 */
#pragma once
// The one table through which the device reaches OpenGL ES. Every GL call of
// the device goes through g_GL, so tests can put a recorder in its place and
// check exactly what the state cache sends, or leave the real library in it
// and check pixels. Only GL-specific code includes this header.

#include <GLES/gl.h>
#include <GLES/glext.h>

// Core OpenGL ES 1.1 entry points: X(return type, name without "gl", parameters).
#define KESTROM_GLES_CORE_FUNCTIONS(X)                                                                       \
    X(void, ActiveTexture, (GLenum texture))                                                                 \
    X(void, AlphaFunc, (GLenum func, GLfloat ref))                                                           \
    X(void, BindBuffer, (GLenum target, GLuint buffer))                                                      \
    X(void, BindTexture, (GLenum target, GLuint texture))                                                    \
    X(void, BlendFunc, (GLenum sfactor, GLenum dfactor))                                                     \
    X(void, BufferData, (GLenum target, GLsizeiptr size, const void* data, GLenum usage))                    \
    X(void, Clear, (GLbitfield mask))                                                                        \
    X(void, ClearColor, (GLfloat red, GLfloat green, GLfloat blue, GLfloat alpha))                           \
    X(void, ClearDepthf, (GLfloat depth))                                                                    \
    X(void, ClearStencil, (GLint s))                                                                         \
    X(void, ClientActiveTexture, (GLenum texture))                                                           \
    X(void, Color4f, (GLfloat red, GLfloat green, GLfloat blue, GLfloat alpha))                              \
    X(void, ColorMask, (GLboolean red, GLboolean green, GLboolean blue, GLboolean alpha))                    \
    X(void, ColorPointer, (GLint size, GLenum type, GLsizei stride, const void* pointer))                    \
    X(void, CompressedTexImage2D,                                                                            \
      (GLenum target, GLint level, GLenum internalformat, GLsizei width, GLsizei height, GLint border,       \
       GLsizei imageSize, const void* data))                                                                 \
    X(void, CopyTexSubImage2D,                                                                               \
      (GLenum target, GLint level, GLint xoffset, GLint yoffset, GLint x, GLint y, GLsizei width,            \
       GLsizei height))                                                                                      \
    X(void, CullFace, (GLenum mode))                                                                         \
    X(void, DeleteBuffers, (GLsizei n, const GLuint* buffers))                                               \
    X(void, DeleteTextures, (GLsizei n, const GLuint* textures))                                             \
    X(void, DepthFunc, (GLenum func))                                                                        \
    X(void, DepthMask, (GLboolean flag))                                                                     \
    X(void, Disable, (GLenum cap))                                                                           \
    X(void, DisableClientState, (GLenum array))                                                              \
    X(void, DrawArrays, (GLenum mode, GLint first, GLsizei count))                                           \
    X(void, DrawElements, (GLenum mode, GLsizei count, GLenum type, const void* indices))                    \
    X(void, Enable, (GLenum cap))                                                                            \
    X(void, EnableClientState, (GLenum array))                                                               \
    X(void, Finish, ())                                                                                      \
    X(void, Fogf, (GLenum pname, GLfloat param))                                                             \
    X(void, Fogfv, (GLenum pname, const GLfloat* params))                                                    \
    X(void, Fogx, (GLenum pname, GLfixed param))                                                             \
    X(void, FrontFace, (GLenum mode))                                                                        \
    X(void, GenBuffers, (GLsizei n, GLuint * buffers))                                                       \
    X(void, GenTextures, (GLsizei n, GLuint * textures))                                                     \
    X(GLenum, GetError, ())                                                                                  \
    X(void, GetIntegerv, (GLenum pname, GLint * data))                                                       \
    X(const GLubyte*, GetString, (GLenum name))                                                              \
    X(void, Hint, (GLenum target, GLenum mode))                                                              \
    X(GLboolean, IsTexture, (GLuint texture))                                                                \
    X(void, LightModelf, (GLenum pname, GLfloat param))                                                      \
    X(void, LightModelfv, (GLenum pname, const GLfloat* params))                                             \
    X(void, Lightf, (GLenum light, GLenum pname, GLfloat param))                                             \
    X(void, Lightfv, (GLenum light, GLenum pname, const GLfloat* params))                                    \
    X(void, LoadIdentity, ())                                                                                \
    X(void, LoadMatrixf, (const GLfloat* m))                                                                 \
    X(void, Materialf, (GLenum face, GLenum pname, GLfloat param))                                           \
    X(void, Materialfv, (GLenum face, GLenum pname, const GLfloat* params))                                  \
    X(void, MatrixMode, (GLenum mode))                                                                       \
    X(void, NormalPointer, (GLenum type, GLsizei stride, const void* pointer))                               \
    X(void, PixelStorei, (GLenum pname, GLint param))                                                        \
    X(void, PolygonOffset, (GLfloat factor, GLfloat units))                                                  \
    X(void, ReadPixels,                                                                                      \
      (GLint x, GLint y, GLsizei width, GLsizei height, GLenum format, GLenum type, void* pixels))           \
    X(void, Scissor, (GLint x, GLint y, GLsizei width, GLsizei height))                                      \
    X(void, TexCoordPointer, (GLint size, GLenum type, GLsizei stride, const void* pointer))                 \
    X(void, TexEnvf, (GLenum target, GLenum pname, GLfloat param))                                           \
    X(void, TexEnvfv, (GLenum target, GLenum pname, const GLfloat* params))                                  \
    X(void, TexEnvi, (GLenum target, GLenum pname, GLint param))                                             \
    X(void, TexImage2D,                                                                                      \
      (GLenum target, GLint level, GLint internalformat, GLsizei width, GLsizei height, GLint border,        \
       GLenum format, GLenum type, const void* pixels))                                                      \
    X(void, TexParameteri, (GLenum target, GLenum pname, GLint param))                                       \
    X(void, TexSubImage2D,                                                                                   \
      (GLenum target, GLint level, GLint xoffset, GLint yoffset, GLsizei width, GLsizei height,              \
       GLenum format, GLenum type, const void* pixels))                                                      \
    X(void, VertexPointer, (GLint size, GLenum type, GLsizei stride, const void* pointer))                   \
    X(void, Viewport, (GLint x, GLint y, GLsizei width, GLsizei height))

// Extension entry points, looked up at load time; null where the GL lacks them.
#define KESTROM_GLES_EXTENSION_FUNCTIONS(X)                                                                  \
    X(void, BindFramebufferOES, (GLenum target, GLuint framebuffer))                                         \
    X(void, BindRenderbufferOES, (GLenum target, GLuint renderbuffer))                                       \
    X(GLenum, CheckFramebufferStatusOES, (GLenum target))                                                    \
    X(void, DeleteFramebuffersOES, (GLsizei n, const GLuint* framebuffers))                                  \
    X(void, DeleteRenderbuffersOES, (GLsizei n, const GLuint* renderbuffers))                                \
    X(void, FramebufferRenderbufferOES,                                                                      \
      (GLenum target, GLenum attachment, GLenum renderbuffertarget, GLuint renderbuffer))                    \
    X(void, FramebufferTexture2DOES,                                                                         \
      (GLenum target, GLenum attachment, GLenum textarget, GLuint texture, GLint level))                     \
    X(void, GenFramebuffersOES, (GLsizei n, GLuint * framebuffers))                                          \
    X(void, GenRenderbuffersOES, (GLsizei n, GLuint * renderbuffers))                                        \
    X(void, GenerateMipmapOES, (GLenum target))                                                              \
    X(void, GetRenderbufferParameterivOES, (GLenum target, GLenum pname, GLint * params))                    \
    X(void, RenderbufferStorageOES, (GLenum target, GLenum internalformat, GLsizei width, GLsizei height))   \
    X(void, BindVertexArrayOES, (GLuint array))                                                              \
    X(void, DeleteVertexArraysOES, (GLsizei n, const GLuint* arrays))                                        \
    X(void, GenVertexArraysOES, (GLsizei n, GLuint * arrays))

// Holds pointers only: no context, no cached GL state and nothing to free, so copying a table
// copies just the addresses. Each member starts out null. A hand-made table must therefore fill
// every entry that the code run against it will call, because the device calls core entries such
// as Finish, Clear or Viewport without testing them. A new entry point is added to one of the two
// lists, never here, and the choice of list decides how it is loaded: the core list by the address
// of a linked symbol, the extension list by a lookup by name at run time.
struct GLESFunctions
{
// For Clear this yields void(GL_APIENTRY* Clear)(GLbitfield mask) = nullptr; as one member.
// GL_APIENTRY carries the platform's calling convention into the pointer type, which has to agree
// with the declaration in gl.h for the loader's &glClear to be assignable. The parameter list is
// written with its own parentheses in the macro lists, so its commas do not split it into several
// macro arguments, and it can be pasted here unchanged as the parameter list of the pointer type.
// The semicolon is part of the macro, so list entries need no separator.
#define KESTROM_GLES_MEMBER(returnType, name, parameters) returnType(GL_APIENTRY* name) parameters = nullptr;
    // Members follow list order, core entries first. The member macro is dropped again after use
    // so that it does not leak into including files, while the two lists stay defined because the
    // loader expands them too. Entries are named without the gl prefix, which the loader adds:
    // Clear becomes the symbol glClear, and BindFramebufferOES becomes the string
    // "glBindFramebufferOES". A misspelled core entry is thus caught by the build, but a
    // misspelled extension entry compiles, since its name is only text passed to the lookup.
    KESTROM_GLES_CORE_FUNCTIONS(KESTROM_GLES_MEMBER)
    KESTROM_GLES_EXTENSION_FUNCTIONS(KESTROM_GLES_MEMBER)
#undef KESTROM_GLES_MEMBER

    bool HasFramebufferObjects() const
    {
        // All ten pointers have to be present, because creating, binding, attaching, checking and
        // deleting framebuffers and renderbuffers are only useful together: a table with nine of
        // them answers false. GenerateMipmapOES and GetRenderbufferParameterivOES are left out of
        // the test, so a true answer promises nothing about those two. The answer comes from the
        // pointers alone; no extension string is read and no GL call is made. It is worked out
        // afresh on each call, so it follows any change to the table's members.
        return GenFramebuffersOES && BindFramebufferOES && DeleteFramebuffersOES && FramebufferTexture2DOES &&
               FramebufferRenderbufferOES && CheckFramebufferStatusOES && GenRenderbuffersOES &&
               BindRenderbufferOES && DeleteRenderbuffersOES && RenderbufferStorageOES;
    }
    // Independent of HasFramebufferObjects: a GL may offer either extension without the other, so
    // one answer must not stand in for both. A table whose entries were never filled in answers
    // false, as its members are null by default. Code that gets false must not call through these
    // members, since that would be a call through a null pointer.
    bool HasVertexArrayObjects() const
    {
        // Generating, binding and deleting are needed as a set: with GenVertexArraysOES and
        // BindVertexArrayOES present but DeleteVertexArraysOES null, the answer is false, as names
        // could be made but not released.
        return GenVertexArraysOES && BindVertexArrayOES && DeleteVertexArraysOES;
    }
};

// The table in use. Null until the first device creation loads the system's
// library into it (or a test installs its own table first).
extern GLESFunctions* g_GL;

// The system's libGLESv1_CM, with the extension entry points that its EGL
// offers. The table lives as long as the process.
GLESFunctions& GetSystemGLESFunctions();

// Makes g_GL usable: keeps an installed table, else loads the system's.
void EnsureGLESFunctions();

// Reads and drops the pending GL errors through g_GL, a bounded number (a
// lost context may report one for ever); true when there was one.
bool ClearGLErrors();
