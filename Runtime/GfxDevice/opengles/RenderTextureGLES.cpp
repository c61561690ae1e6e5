// Frame-buffer-object surfaces behind render textures: colour and depth
// surfaces, switching render targets, copying the frame buffer into a
// texture, and destroying surfaces.

#include "Runtime/GfxDevice/GfxDevice.h"

#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/opengles/GLESFunctions.h"
#include "Runtime/GfxDevice/opengles/GfxDeviceState.h"
#include "Runtime/Graphics/TextureFormat.h"
#include "Runtime/Utilities/LogAssert.h"

namespace
{
// One row per render-texture format number, giving the glTexImage2D format and type and the pixel
// size for the memory charge. A row of zeros makes CreateRenderColorSurface treat the format as
// depth-only.
struct RenderTextureFormatGL
{
    GLenum format; // 0 = not a colour format of this device
    GLenum type;
    int bytesPerPixel;
};

// Render-texture colour formats 0-7.
const RenderTextureFormatGL kRenderTextureFormats[kRTFormatTableSize] = {
    {GL_RGBA, GL_UNSIGNED_BYTE, 4},
    {0, 0, 0},
    {0, 0, 0},
    {0, 0, 0},
    {GL_RGB, GL_UNSIGNED_SHORT_5_6_5, 2},
    {GL_RGBA, GL_UNSIGNED_SHORT_4_4_4_4, 2},
    {GL_RGBA, GL_UNSIGNED_SHORT_5_5_5_1, 2},
    {0, 0, 0},
};

// Fills what both kinds of surface share. The texture name now belongs to the surface:
// DestroyRenderSurface deletes it.
RenderSurface* NewSurface(int textureName, int width, int height, bool isPowerOfTwo, bool isColor, int format)
{
    RenderSurface* surface = new RenderSurface();
    surface->textureID = textureName;
    surface->width = width;
    surface->height = height;
    surface->isPowerOfTwo = isPowerOfTwo;
    surface->isColor = isColor;
    surface->format = format;
    return surface;
}

bool CanMakeSurface(bool isPowerOfTwo)
{
    return g_GraphicsCaps.hasRenderToTexture && (isPowerOfTwo || g_GraphicsCaps.npotSupport != kNPOTNone);
}

// Maps a renderbuffer's storage back to row numbers of kRenderTextureFormats: 4 is 5-6-5, 5 is
// 4-4-4-4, 6 is 5-5-5-1. Other storage reports format 0.
int RenderbufferFormatToRenderTextureFormat(GLint internalFormat)
{
    switch (internalFormat)
    {
    case GL_RGBA4_OES:
        return 5;
    case GL_RGB5_A1_OES:
        return 6;
    case GL_RGB565_OES:
        return 4;
    default:
        return 0;
    }
}
} // namespace

// Creates, on first need, the one framebuffer object the render textures share. SetRenderTargets
// swaps its attachments instead of keeping an object per surface.
void GfxDevice::EnsureFramebuffer()
{
    if (m_State->framebuffer != 0 || !g_GL->HasFramebufferObjects())
        return;
    GLuint framebuffer = 0;
    g_GL->GenFramebuffersOES(1, &framebuffer);
    m_State->framebuffer = int(framebuffer);
}

RenderSurface* GfxDevice::CreateRenderColorSurface(int textureName, int width, int height, bool isPowerOfTwo,
                                                   bool isCube, bool mipmap, int format, int& outBytes)
{
    outBytes = 0;
    if (!CanMakeSurface(isPowerOfTwo) || isCube || format < 0 || format >= kRTFormatTableSize ||
        !g_GraphicsCaps.supportsRenderTextureFormat[format] || width <= 0 || height <= 0)
        return nullptr;
    const RenderTextureFormatGL& gl = kRenderTextureFormats[format];
    const bool mipmapped = mipmap && g_GraphicsCaps.hasRenderTargetMipmaps;
    const bool depthOnly = IsDepthRTFormat(format) || gl.format == 0;
    // Widened before multiplying so that large sizes cannot overflow an int. A 256x256 target in
    // format 0 takes 262144 bytes; a mipmap chain adds a third, 87381, for 349525.
    int64_t bytes = depthOnly ? 0 : int64_t(width) * height * gl.bytesPerPixel;
    if (mipmapped && g_GL->GenerateMipmapOES != nullptr)
        bytes += bytes / 3;
    // Charged after the other checks, since nothing below returns null: the charge then stays with
    // the surface until DestroyRenderSurface gives it back.
    if (!FitsInt32Size(bytes) ||
        !m_MemoryBudget.Take(bytes, kGraphicsMemoryRenderTexture, width, height, format))
        return nullptr;
    EnsureFramebuffer();
    RenderSurface* surface = NewSurface(textureName, width, height, isPowerOfTwo, true, format);
    surface->mipmap = mipmapped;
    surface->chargedBytes = bytes;
    if (depthOnly)
    {
        // A depth-only target renders into its depth surface alone.
        surface->textureID = 0;
        // The caller's texture name is not taken over here, so destroying this surface will not
        // delete it, and outBytes stays 0.
        return surface;
    }
    BindTexture(0, textureName, kTexDim2D);
    // GL's default minification filter expects mipmaps and would leave a single-level texture
    // incomplete. Limited NPOT support also demands edge clamping.
    g_GL->TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    g_GL->TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    g_GL->TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    g_GL->TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    g_GL->TexImage2D(GL_TEXTURE_2D, 0, GLint(gl.format), width, height, 0, gl.format, gl.type, nullptr);
    // Allocates the lower levels now; SetRenderTargets refreshes those of a power-of-two target
    // when it is left.
    if (surface->mipmap && g_GL->GenerateMipmapOES != nullptr)
        g_GL->GenerateMipmapOES(GL_TEXTURE_2D);
    outBytes = int(bytes);
    m_Stats.renderTextureBytes += outBytes;
    return surface;
}

RenderSurface* GfxDevice::CreateRenderDepthSurface(int textureName, int width, int height, int depthFormat,
                                                   bool isPowerOfTwo, int& outBytes)
{
    outBytes = 0;
    if (!CanMakeSurface(isPowerOfTwo) || width <= 0 || height <= 0)
        return nullptr;
    // Sixteen bits serve for a depth texture, for depth format 1, and where the device has no
    // 24-bit depth. The 24-bit case is charged at 4 bytes a pixel: 512x512 takes 1048576 bytes
    // against 524288.
    const bool sixteenBits = textureName != 0 || depthFormat == 1 || !g_GraphicsCaps.hasDepth24;
    // With neither a texture name nor a depth format there is no storage to make: a surface is
    // still returned, charged 0 bytes and given no renderbuffer.
    const int64_t bytes = textureName == 0 && depthFormat == 0 ? 0 : int64_t(width) * height * (sixteenBits ? 2 : 4);
    if (!FitsInt32Size(bytes) || !m_MemoryBudget.Take(bytes, kGraphicsMemoryDepthSurface, width, height, depthFormat))
        return nullptr;
    EnsureFramebuffer();
    RenderSurface* surface = NewSurface(textureName, width, height, isPowerOfTwo, false, depthFormat);
    surface->chargedBytes = bytes;
    if (textureName != 0)
    {
        BindTexture(0, textureName, kTexDim2D);
        g_GL->TexImage2D(GL_TEXTURE_2D, 0, GL_DEPTH_COMPONENT16_OES, width, height, 0, GL_DEPTH_COMPONENT16_OES,
                         GL_UNSIGNED_BYTE, nullptr);
    }
    else if (depthFormat != 0)
    {
        GLuint renderBuffer = 0;
        g_GL->GenRenderbuffersOES(1, &renderBuffer);
        g_GL->BindRenderbufferOES(GL_RENDERBUFFER_OES, renderBuffer);
        g_GL->RenderbufferStorageOES(GL_RENDERBUFFER_OES, sixteenBits ? GL_DEPTH_COMPONENT16_OES : GL_DEPTH_COMPONENT24_OES,
                                     width, height);
        surface->renderBuffer = int(renderBuffer);
    }
    outBytes = int(bytes);
    m_Stats.renderTextureBytes += outBytes;
    return surface;
}

void GfxDevice::DestroyRenderSurface(RenderSurface*& surface)
{
    if (surface == nullptr)
        return;
    // Leave the surface before its texture goes: switching back generates
    // the outgoing colour surface's mipmaps, which would bind its name again.
    if (surface == m_State->activeColorSurface || surface == m_State->activeDepthSurface)
    {
        WarningString("RenderTexture warning: Destroying active render texture. Switching to main context.");
        SetRenderTargets(nullptr, nullptr, -1);
    }
    if (surface->textureID != 0)
        DeleteTexture(surface->textureID);
    if (surface->renderBuffer != 0)
    {
        const GLuint renderBuffer = GLuint(surface->renderBuffer);
        g_GL->DeleteRenderbuffersOES(1, &renderBuffer);
    }
    // The figure taken at creation goes back unchanged, which keeps the budget and the statistics
    // balanced.
    m_MemoryBudget.Give(surface->chargedBytes);
    m_Stats.renderTextureBytes -= int(surface->chargedBytes);
    delete surface;
    surface = nullptr;
    InvalidateState();
}

// Binds the platform's framebuffer again, first clearing the attachments of the framebuffer object
// being left. Detaching acts on whichever framebuffer is bound, so it has to come before the final
// bind.
void GfxDevice::SwitchToMainFramebuffer(const RenderSurface* previousColor)
{
    GfxDeviceState& state = *m_State;
    // Old errors are cleared so that the GetError below speaks for the binding query alone. If
    // that query fails, the default is assumed to be bound and nothing is detached.
    ClearGLErrors();
    GLint bound = state.defaultFramebuffer;
    g_GL->GetIntegerv(GL_FRAMEBUFFER_BINDING_OES, &bound);
    if (g_GL->GetError() != GL_NO_ERROR)
        bound = state.defaultFramebuffer;
    if (bound != state.defaultFramebuffer)
    {
        if (previousColor != nullptr && previousColor->textureID == 0)
            g_GL->FramebufferRenderbufferOES(GL_FRAMEBUFFER_OES, GL_COLOR_ATTACHMENT0_OES, GL_RENDERBUFFER_OES, 0);
        else
            g_GL->FramebufferTexture2DOES(GL_FRAMEBUFFER_OES, GL_COLOR_ATTACHMENT0_OES, GL_TEXTURE_2D, 0, 0);
        g_GL->FramebufferRenderbufferOES(GL_FRAMEBUFFER_OES, GL_DEPTH_ATTACHMENT_OES, GL_RENDERBUFFER_OES, 0);
    }
    g_GL->BindFramebufferOES(GL_FRAMEBUFFER_OES, GLuint(state.defaultFramebuffer));
}

// Returns true when a switch was made, false when the targets are already current or the device
// lacks framebuffer objects. Rendering off screen takes both surfaces; if either is null, the main
// framebuffer is bound.
bool GfxDevice::SetRenderTargets(RenderSurface* color, RenderSurface* depth, int level)
{
    GfxDeviceState& state = *m_State;
    if (color == state.activeColorSurface && depth == state.activeDepthSurface && level == state.activeLevel)
        return false;
    if (!g_GL->HasFramebufferObjects())
        return false;
    // A negative value means the platform's framebuffer is not known yet. It is read before the
    // first switch, while still bound, because its name is not 0 on every platform.
    if (state.defaultFramebuffer < 0)
    {
        GLint framebuffer = 0;
        g_GL->GetIntegerv(GL_FRAMEBUFFER_BINDING_OES, &framebuffer);
        state.defaultFramebuffer = framebuffer;
    }
    ++m_Stats.changes.renderTargetChanges;

    RenderSurface* previousColor = state.activeColorSurface;
    if (color != nullptr && depth != nullptr)
    {
        EnsureFramebuffer();
        g_GL->BindFramebufferOES(GL_FRAMEBUFFER_OES, GLuint(state.framebuffer));
        if (color->textureID != 0)
            g_GL->FramebufferTexture2DOES(GL_FRAMEBUFFER_OES, GL_COLOR_ATTACHMENT0_OES, GL_TEXTURE_2D,
                                          GLuint(color->textureID), 0);
        else if (color->renderBuffer != 0)
            g_GL->FramebufferRenderbufferOES(GL_FRAMEBUFFER_OES, GL_COLOR_ATTACHMENT0_OES, GL_RENDERBUFFER_OES,
                                             GLuint(color->renderBuffer));
        // Attaching renderbuffer 0 clears the attachment, so a depth surface without storage does
        // not inherit the previous target's depth buffer.
        if (depth->textureID != 0)
            g_GL->FramebufferTexture2DOES(GL_FRAMEBUFFER_OES, GL_DEPTH_ATTACHMENT_OES, GL_TEXTURE_2D,
                                          GLuint(depth->textureID), 0);
        else
            g_GL->FramebufferRenderbufferOES(GL_FRAMEBUFFER_OES, GL_DEPTH_ATTACHMENT_OES, GL_RENDERBUFFER_OES,
                                             GLuint(depth->renderBuffer));
    }
    else
    {
        SwitchToMainFramebuffer(previousColor);
    }

    // The outgoing target's image is final now that it is no longer drawn to, so its lower levels
    // are rebuilt from level 0 here. This changes the texture bound on unit 0.
    if (previousColor != nullptr && previousColor->isPowerOfTwo && previousColor->mipmap &&
        previousColor->textureID != 0 && g_GL->GenerateMipmapOES != nullptr)
    {
        BindTexture(0, previousColor->textureID, kTexDim2D);
        g_GL->GenerateMipmapOES(GL_TEXTURE_2D);
    }

    state.activeColorSurface = color;
    state.activeDepthSurface = depth;
    state.activeLevel = level;
    state.activeTargetIsDepthOnly = color != nullptr && IsDepthRTFormat(color->format);
    // The colour mask depends on the target: the next blend state re-applies it.
    state.currentBlendState = nullptr;
    return true;
}

RenderSurface* GfxDevice::GetActiveRenderColorSurface() const
{
    return m_State->activeColorSurface;
}

RenderSurface* GfxDevice::GetActiveRenderDepthSurface() const
{
    return m_State->activeDepthSurface;
}

// With no active colour surface, the format is read from the currently bound renderbuffer, if the
// entry point exists. Formats that are out of range or unsupported come back as 0, which is also a
// real format number.
int GfxDevice::GetActiveRenderTargetFormat()
{
    int format = 0;
    if (m_State->activeColorSurface != nullptr)
    {
        format = m_State->activeColorSurface->format;
    }
    else if (g_GL->GetRenderbufferParameterivOES != nullptr)
    {
        GLint internalFormat = 0;
        g_GL->GetRenderbufferParameterivOES(GL_RENDERBUFFER_OES, GL_RENDERBUFFER_INTERNAL_FORMAT_OES, &internalFormat);
        format = RenderbufferFormatToRenderTextureFormat(internalFormat);
    }
    const bool supported = format >= 0 && format < kRTFormatTableSize && g_GraphicsCaps.supportsRenderTextureFormat[format];
    return supported ? format : 0;
}

// No active colour surface means the main framebuffer, which counts as a colour target.
bool GfxDevice::IsActiveRenderTargetColor() const
{
    const RenderSurface* color = m_State->activeColorSurface;
    return color == nullptr || !IsDepthRTFormat(color->format);
}

// Reads from the bound framebuffer: x and y are the corner of the source rectangle, and the pixels
// land at the origin of the texture's level 0.
void GfxDevice::CopyRenderSurfaceToTexture(RenderSurface* color, RenderSurface* depth, int x, int y, int width,
                                           int height)
{
    if (color == nullptr)
    {
        ErrorString("Cannot copy the frame buffer: no colour surface to copy into");
        return;
    }
    const GfxDeviceShellServices& shell = GetGfxDeviceShellServices();
    // The platform may do the copy itself: a true result ends it here, false falls through to the
    // plain GL copy. A surface that does not exist is passed as name 0.
    if (shell.copyMultisampledSurface != nullptr)
    {
        const int colorTexture = IsDepthRTFormat(color->format) ? 0 : color->textureID;
        const int depthTexture = depth != nullptr ? depth->textureID : 0;
        const int depthRenderBuffer = depth != nullptr ? depth->renderBuffer : 0;
        if (shell.copyMultisampledSurface(m_State->framebuffer, colorTexture, color->renderBuffer, depthTexture,
                                          depthRenderBuffer))
            return;
    }
    BindTexture(0, color->textureID, kTexDim2D);
    g_GL->PixelStorei(GL_UNPACK_ALIGNMENT, 1);
    g_GL->CopyTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, x, y, width, height);
}
