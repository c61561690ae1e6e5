/*
 * Asks the current GL context what it can do and records the answers in g_GraphicsCaps.
 * ReadGraphicsCaps drives it all: it makes sure the GL functions are loaded, drops the cached
 * extension string, then fills in strings, limits, texture formats and render-texture support.
 * Most answers come from whole-word searches of the extension string, which is fetched once and
 * shared. Where a name or limit alone is not enough, small GL objects are created, tested and
 * deleted again.
 */
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/opengles/GLESFunctions.h"
#include "Runtime/Utilities/LogAssert.h"

#include <algorithm>
#include <cstring>

namespace
{
std::string s_Extensions;
bool s_ExtensionsFetched = false;

// The returned pointer refers to s_Extensions, so it holds only until ReadGraphicsCaps clears that
// string.
const char* FetchExtensionString()
{
    if (!s_ExtensionsFetched)
    {
        // A null answer is asked for again next time rather than remembered.
        const GLubyte* extensions = g_GL->GetString(GL_EXTENSIONS);
        if (extensions == nullptr)
            return nullptr;
        s_Extensions = reinterpret_cast<const char*>(extensions);
        s_ExtensionsFetched = true;
    }
    return s_Extensions.c_str();
}

// Copies the driver's string, so the result does not depend on GL keeping it; a null answer gives
// the fallback.
std::string GLStringOr(GLenum name, const char* fallback)
{
    const GLubyte* value = g_GL->GetString(name);
    return value != nullptr ? std::string(reinterpret_cast<const char*>(value)) : std::string(fallback);
}

// Leaves the value untouched when the query fails, so the caller's
// preset stays in force.
void ReadInteger(GLenum name, int& value)
{
    GLint answer = value;
    g_GL->GetIntegerv(name, &answer);
    value = answer;
}

// Which 16-bit colour formats the GL can render into: each is tried as the
// colour attachment of a small frame buffer with a 16-bit depth buffer.
void ProbeRenderTextureFormats(GraphicsCaps& caps)
{
    struct Candidate
    {
        GLenum format;
        GLenum type;
        // Index into caps.supportsRenderTextureFormat that receives the result.
        int renderTextureFormat;
    };
    static const Candidate kCandidates[] = {
        {GL_RGB, GL_UNSIGNED_SHORT_5_6_5, 4},
        {GL_RGBA, GL_UNSIGNED_SHORT_4_4_4_4, 5},
        {GL_RGBA, GL_UNSIGNED_SHORT_5_5_5_1, 6},
    };
    const int kProbeSize = 8;

    // The bindings are saved so the probe can put back whatever the caller had bound.
    GLint previousFramebuffer = 0;
    GLint previousRenderbuffer = 0;
    g_GL->GetIntegerv(GL_FRAMEBUFFER_BINDING_OES, &previousFramebuffer);
    g_GL->GetIntegerv(GL_RENDERBUFFER_BINDING_OES, &previousRenderbuffer);

    GLuint framebuffer = 0;
    GLuint depthBuffer = 0;
    GLuint texture = 0;
    g_GL->GenFramebuffersOES(1, &framebuffer);
    g_GL->BindFramebufferOES(GL_FRAMEBUFFER_OES, framebuffer);
    g_GL->GenRenderbuffersOES(1, &depthBuffer);
    g_GL->BindRenderbufferOES(GL_RENDERBUFFER_OES, depthBuffer);
    g_GL->RenderbufferStorageOES(GL_RENDERBUFFER_OES, GL_DEPTH_COMPONENT16_OES, kProbeSize, kProbeSize);
    // One texture serves all candidates; each pass specifies its storage anew.
    g_GL->GenTextures(1, &texture);

    for (const Candidate& candidate : kCandidates)
    {
        g_GL->Enable(GL_TEXTURE_2D);
        g_GL->BindTexture(GL_TEXTURE_2D, texture);
        // The default minification filter expects mipmaps, and this texture has only level 0.
        g_GL->TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
        g_GL->TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
        g_GL->TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
        g_GL->TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
        // Null pixels allocate storage without uploading anything. OpenGL ES 1.x wants the
        // internal format equal to the pixel format, so the same value is passed twice.
        g_GL->TexImage2D(GL_TEXTURE_2D, 0, candidate.format, kProbeSize, kProbeSize, 0, candidate.format,
                         candidate.type, nullptr);
        g_GL->FramebufferTexture2DOES(GL_FRAMEBUFFER_OES, GL_COLOR_ATTACHMENT0_OES, GL_TEXTURE_2D, texture,
                                      0);
        g_GL->FramebufferRenderbufferOES(GL_FRAMEBUFFER_OES, GL_DEPTH_ATTACHMENT_OES, GL_RENDERBUFFER_OES,
                                         depthBuffer);
        caps.supportsRenderTextureFormat[candidate.renderTextureFormat] =
            g_GL->CheckFramebufferStatusOES(GL_FRAMEBUFFER_OES) == GL_FRAMEBUFFER_COMPLETE_OES;
        g_GL->BindTexture(GL_TEXTURE_2D, 0);
    }

    // Attachments are released and the old bindings restored before the deletes, so no deleted
    // object is still bound or attached.
    g_GL->FramebufferTexture2DOES(GL_FRAMEBUFFER_OES, GL_COLOR_ATTACHMENT0_OES, GL_TEXTURE_2D, 0, 0);
    g_GL->FramebufferRenderbufferOES(GL_FRAMEBUFFER_OES, GL_DEPTH_ATTACHMENT_OES, GL_RENDERBUFFER_OES, 0);
    g_GL->BindFramebufferOES(GL_FRAMEBUFFER_OES, previousFramebuffer);
    g_GL->BindRenderbufferOES(GL_RENDERBUFFER_OES, previousRenderbuffer);
    g_GL->DeleteFramebuffersOES(1, &framebuffer);
    g_GL->DeleteRenderbuffersOES(1, &depthBuffer);
    g_GL->DeleteTextures(1, &texture);
}

void ReadTextureFormatSupport(GraphicsCaps& caps)
{
    caps.supportsTextureFormat[5] = false;
    caps.supportsTextureFormat[8] = false;
    caps.supportsTextureFormat[9] = false;
    // The full S3TC extension covers formats 10 to 12, while the DXT1-only extension enables just
    // format 10.
    const bool s3tc = QueryGLExtension("GL_EXT_texture_compression_s3tc");
    caps.supportsTextureFormat[10] = s3tc || QueryGLExtension("GL_EXT_texture_compression_dxt1");
    caps.supportsTextureFormat[11] = s3tc;
    caps.supportsTextureFormat[12] = s3tc;
    const bool pvrtc = QueryGLExtension("GL_IMG_texture_compression_pvrtc");
    for (int format = 30; format <= 33; ++format)
        caps.supportsTextureFormat[format] = pvrtc;
    caps.supportsTextureFormat[34] = QueryGLExtension("GL_OES_compressed_ETC1_RGB8_texture");
    const bool atc = QueryGLExtension("GL_AMD_compressed_ATC_texture") ||
                     QueryGLExtension("GL_ATI_texture_compression_atitc");
    caps.supportsTextureFormat[35] = atc;
    caps.supportsTextureFormat[36] = atc;
}

// Tests the stronger support first, so a GL naming both kinds of extension reports kNPOTFull.
int ReadNPOTSupport()
{
    if (QueryGLExtension("GL_OES_texture_npot") || QueryGLExtension("GL_ARB_texture_non_power_of_two"))
        return kNPOTFull;
    if (QueryGLExtension("GL_APPLE_texture_2D_limited_npot") || QueryGLExtension("GL_IMG_texture_npot"))
        return kNPOTRestricted;
    return kNPOTNone;
}

// Some drivers name the extension without serving its entry points in an
// OpenGL ES 1.x context (Mesa's answer is no name and an invalid
// operation), so one array object is made and bound before trusting it.
bool VertexArrayObjectsWork()
{
    // The name and the entry points must both be present before any of those functions is called.
    if (!QueryGLExtension("GL_OES_vertex_array_object") || !g_GL->HasVertexArrayObjects())
        return false;
    // Errors left by earlier calls are dropped here, so the check at the end reflects only this
    // trial.
    ClearGLErrors();
    GLuint arrayObject = 0;
    g_GL->GenVertexArraysOES(1, &arrayObject);
    if (arrayObject == 0)
    {
        ClearGLErrors();
        return false;
    }
    g_GL->BindVertexArrayOES(arrayObject);
    // Back to the default array object before the delete, so later client-array calls do not land
    // in the trial object.
    g_GL->BindVertexArrayOES(0);
    g_GL->DeleteVertexArraysOES(1, &arrayObject);
    return !ClearGLErrors();
}

void PrintCapabilities(const GraphicsCaps& caps)
{
    PrintfConsole("Renderer: %s\n", caps.rendererString.c_str());
    PrintfConsole("Vendor:   %s\n", caps.vendorString.c_str());
    PrintfConsole("Version:  %s\n", caps.versionString.c_str());
    const char* extensions = FetchExtensionString();
    if (extensions != nullptr)
        PrintfConsole("%s\n", extensions);
    else
        PrintfConsole("glGetString(GL_EXTENSIONS) - failure\n");
}
} // namespace

bool QueryGLExtension(const char* name)
{
    // Extension names are separated by spaces, so a name containing one could never match a single
    // word.
    if (name == nullptr || *name == '\0' || std::strchr(name, ' ') != nullptr)
        return false;
    const char* extensions = FetchExtensionString();
    if (extensions == nullptr)
        return false;
    const size_t length = std::strlen(name);
    // A hit inside a longer word does not end the search. Looking for GL_OES_depth24 in
    // "GL_OES_depth24x GL_OES_depth24", the first hit is followed by x and rejected; the search
    // resumes one character on and accepts the second.
    for (const char* at = std::strstr(extensions, name); at != nullptr; at = std::strstr(at + 1, name))
    {
        const bool startsWord = at == extensions || at[-1] == ' ';
        const bool endsWord = at[length] == '\0' || at[length] == ' ';
        if (startsWord && endsWord)
            return true;
    }
    return false;
}

void ReadGraphicsCaps()
{
    // Must come first, since everything below calls through g_GL.
    EnsureGLESFunctions();
    // A new context may have other extensions than the one seen before.
    s_ExtensionsFetched = false;
    s_Extensions.clear();

    GraphicsCaps& caps = g_GraphicsCaps;
    caps.rendererString = GLStringOr(GL_RENDERER, "OpenGLES");
    caps.vendorString = GLStringOr(GL_VENDOR, "POWERVR");
    caps.versionString = GLStringOr(GL_VERSION, "MBXlite");
    caps.driverVersionString = caps.versionString;
    // Only the three strings are filled in by now; this call also fetches the extension string
    // that later queries reuse.
    PrintCapabilities(caps);

    caps.shaderCapsLevel = 6;
    caps.maxLights = 8;
    caps.hasAnisoFilter = QueryGLExtension("GL_EXT_texture_filter_anisotropic");
    // 1 stays in force when the extension is absent or the query fails.
    caps.maxAnisoLevel = 1;
    if (caps.hasAnisoFilter)
        ReadInteger(GL_MAX_TEXTURE_MAX_ANISOTROPY_EXT, caps.maxAnisoLevel);
    caps.maxProgramTextureParams = 0;

    int textureUnits = 1;
    ReadInteger(GL_MAX_TEXTURE_UNITS, textureUnits);
    // Kept within 1 to 8, because the cached texture units and the immediate vertex's coordinate
    // sets are arrays of 8. An answer of 16 becomes 8 and 0 becomes 1.
    caps.maxTexUnits = std::min(std::max(textureUnits, 1), 8);
    caps.maxTextureSize = 1024;
    ReadInteger(GL_MAX_TEXTURE_SIZE, caps.maxTextureSize);
    // A GL without frame buffer objects does not know this query, and the preset 1024 then
    // remains.
    caps.maxRenderTextureSize = 1024;
    ReadInteger(GL_MAX_RENDERBUFFER_SIZE_OES, caps.maxRenderTextureSize);

    caps.hasMipLevelBias = QueryGLExtension("GL_EXT_texture_lod_bias");
    caps.hasMipMaxLevel = QueryGLExtension("GL_APPLE_texture_max_level");
    caps.hasFixedFunction = true;
    caps.hasSrcDstColorBlend = true;
    caps.hasSeparateAlphaBlend = false;
    caps.hasRenderTargetMipmaps = false;

    ReadTextureFormatSupport(caps);
    caps.hasCubeMaps = false;
    caps.has3DTextures = false;
    caps.npotSupport = ReadNPOTSupport();

    // Rendering into textures needs the frame-buffer-object entry points; a
    // GL that lacks them must not be asked to use them.
    caps.hasRenderToTexture = g_GL->HasFramebufferObjects();
    // Format 0 is reported without a trial. Formats 1 to 6 start as false, and the probe then
    // overwrites only 4, 5 and 6.
    caps.supportsRenderTextureFormat[0] = true;
    for (int format = 1; format <= 6; ++format)
        caps.supportsRenderTextureFormat[format] = false;
    if (caps.hasRenderToTexture)
        ProbeRenderTextureFormats(caps);

    caps.needsBGRAVertexColors = false;
    caps.hasVertexArrayObject = VertexArrayObjectsWork();
    caps.hasDepth24 = QueryGLExtension("GL_OES_depth24");
    // The match is case-sensitive and made on the renderer string, so the "OpenGLES" fallback
    // gives false.
    caps.isPowerVR = caps.rendererString.find("PowerVR") != std::string::npos;
    caps.hasCompressOnLoad = false;
    caps.has16BitAlphaTextures = false;
}
