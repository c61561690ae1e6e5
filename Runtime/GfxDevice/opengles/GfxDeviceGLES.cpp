// The device object, its creation, the state cache and its reset, the
// render-state objects and the fixed state (viewport, scissor, clear).

#include "Runtime/GfxDevice/GfxDevice.h"

#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/opengles/DynamicVBOGLES.h"
#include "Runtime/GfxDevice/opengles/GLESFunctions.h"
#include "Runtime/GfxDevice/opengles/GfxDeviceState.h"
#include "Runtime/Utilities/LogAssert.h"

#include <algorithm>
#include <chrono>

// Set by CreateGfxDevice and deleted by DestroyGfxDevice; null before, after, and when the shell
// fails to make a device.
GfxDevice* g_GfxDevice = nullptr;

namespace
{
// Value copy of the shell's callbacks; a callback left null is tested for before use in
// CreateGfxDevice and PresentFrame.
GfxDeviceShellServices s_ShellServices;

// Marks a mode the GL cannot take in that position. Zero would not do as the marker, because
// GL_ZERO is 0 and is a valid factor.
const GLenum kNoBlendFactor = 0xFFFFFFFFu;

// Engine compare function -> GL (0 = test off).
const GLenum kCompareFunctionsGL[kFuncCount] = {0,          GL_NEVER,    GL_LESS,   GL_EQUAL, GL_LEQUAL,
                                                GL_GREATER, GL_NOTEQUAL, GL_GEQUAL, GL_ALWAYS};

// Engine blend mode -> GL factor; not every mode can be a source or a
// destination factor on this GL.
const GLenum kBlendSourceFactorsGL[kBlendCount] = {GL_ZERO,
                                                   GL_ONE,
                                                   GL_DST_COLOR,
                                                   kNoBlendFactor,
                                                   GL_ONE_MINUS_DST_COLOR,
                                                   GL_SRC_ALPHA,
                                                   kNoBlendFactor,
                                                   GL_DST_ALPHA,
                                                   GL_ONE_MINUS_DST_ALPHA,
                                                   GL_SRC_ALPHA_SATURATE,
                                                   GL_ONE_MINUS_SRC_ALPHA};
const GLenum kBlendDestinationFactorsGL[kBlendCount] = {GL_ZERO,
                                                        GL_ONE,
                                                        kNoBlendFactor,
                                                        GL_SRC_COLOR,
                                                        kNoBlendFactor,
                                                        GL_SRC_ALPHA,
                                                        GL_ONE_MINUS_SRC_COLOR,
                                                        GL_DST_ALPHA,
                                                        GL_ONE_MINUS_DST_ALPHA,
                                                        kNoBlendFactor,
                                                        GL_ONE_MINUS_SRC_ALPHA};

// An out-of-range function gives 0, so the test is turned off instead of the table being read past
// its end.
GLenum CompareFunctionToGL(int function)
{
    return function >= 0 && function < kFuncCount ? kCompareFunctionsGL[function] : 0;
}

// An out-of-range mode gives the same marker as an unsupported one, so ApplyBlendFactors treats
// both alike.
GLenum BlendFactorToGL(const GLenum (&table)[kBlendCount], int mode)
{
    return mode >= 0 && mode < kBlendCount ? table[mode] : kNoBlendFactor;
}

// The map owns the object through a unique_ptr, so the returned pointer stays valid while the map
// grows. Equal descriptions get the same pointer, which is what lets the setters compare states by
// address. outCreated tells the caller to work out the derived GL values, needed only once per
// object.
template <class Object, class Map, class Desc>
Object* FindOrInsertState(Map& map, const Desc& desc, bool& outCreated)
{
    auto found = map.find(desc);
    outCreated = found == map.end();
    if (!outCreated)
        return found->second.get();
    Object* object = new Object();
    object->sourceState = desc;
    map.emplace(desc, std::unique_ptr<Object>(object));
    return object;
}

double GetSecondsNow()
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}
} // namespace

// Nanoseconds on a steady clock: differences between two calls are never negative, but the value
// itself is no time of day.
int64_t GetGfxTicks()
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// The client frame fields are left alone, so clientFrameTime is not cleared here.
void GfxDeviceStats::ResetFrame()
{
    changes = StateChanges();
    redundantChanges = RedundantChanges();
    drawStats = DrawStats();
    batchStats = BatchStats();
}

namespace
{
// Counts come from meshes, which may be damaged or huge: a frame's totals
// stop at the largest int instead of overflowing.
void AddCount(int& total, int amount)
{
    // Added in 64 bits, where two ints cannot overflow: 2147483600 + 100 gives 2147483700, which
    // is stored as 2147483647.
    const int64_t sum = int64_t(total) + amount;
    total = sum > INT32_MAX ? INT32_MAX : (sum < INT32_MIN ? INT32_MIN : int(sum));
}
} // namespace

void GfxDeviceStats::AddBatch(int objects, int primitives, int vertices, int64_t fillTicks)
{
    AddCount(batchStats.batches, 1);
    AddCount(batchStats.objects, objects);
    AddCount(batchStats.primitives, primitives);
    AddCount(batchStats.vertices, vertices);
    batchStats.fillTime += fillTicks;
}

// One draw call is counted even when no triangles are passed. The two triangle totals are kept
// apart, and drawnTriangles comes last, after the ticks.
void GfxDeviceStats::AddDrawCall(int triangles, int vertices, int64_t ticks, int drawnTriangles)
{
    AddCount(drawStats.drawCalls, 1);
    AddCount(drawStats.triangles, triangles);
    AddCount(drawStats.drawnTriangles, drawnTriangles);
    AddCount(drawStats.vertices, vertices);
    drawStats.drawTime += ticks;
}

// --- Creation and frame -------------------------------------------------------

void SetGfxDeviceShellServices(const GfxDeviceShellServices& services)
{
    s_ShellServices = services;
}

const GfxDeviceShellServices& GetGfxDeviceShellServices()
{
    return s_ShellServices;
}

// The shell has to register its services first. Its callback makes the surface as well as the
// device, and a null result is stored and reported as false. The old pointer is overwritten, so an
// existing device has to be destroyed before this is called again.
bool CreateGfxDevice()
{
    if (s_ShellServices.createSurfaceAndDevice == nullptr)
    {
        ErrorString(
            "Cannot create the rendering device: the application shell has not provided a rendering surface");
        return false;
    }
    g_GfxDevice = s_ShellServices.createSurfaceAndDevice();
    return g_GfxDevice != nullptr;
}

void DestroyGfxDevice()
{
    // Deleting null does nothing, so a second call is harmless.
    delete g_GfxDevice;
    g_GfxDevice = nullptr;
}

// The order matters: the function table comes first, then the capabilities, because the
// constructor resets as many texture units as g_GraphicsCaps reports. The caller owns the result;
// g_GfxDevice is not set here.
GfxDevice* GfxDevice::Create()
{
    EnsureGLESFunctions();
    ReadGraphicsCaps();
    return new GfxDevice();
}

GfxDevice::GfxDevice()
    : m_State(nullptr), m_FogMode(kStateNotSet), m_FogColor(-1.0f, -1.0f, -1.0f, -1.0f), m_FogStart(-1.0f),
      m_FogEnd(-1.0f), m_FogDensity(-1.0f), m_RendererKind(kGfxRendererOpenGLES), m_UsesGLTextureCoords(true)
{
    EnsureGLESFunctions();
    PrintfConsole("Creating OpenGLES1.x graphics device\n");
    m_State = new GfxDeviceState();
    // Dereferences m_State and sends GL calls, so the state must already be allocated and a GL
    // context current on this thread.
    InvalidateState();
    m_Stats.ResetFrame();
}

GfxDevice::~GfxDevice()
{
    delete m_State;
}

// Changes only the cached values, back to those the constructor starts with; nothing is sent to
// the GL.
void GfxDevice::InvalidateFogCache()
{
    m_FogMode = kStateNotSet;
    m_FogColor = ColorRGBAf(-1.0f, -1.0f, -1.0f, -1.0f);
    m_FogStart = -1.0f;
    m_FogEnd = -1.0f;
    m_FogDensity = -1.0f;
}

// Brings the cache and the GL into agreement. Fog is switched off after the reset, and only then
// are the mode and density recorded as known; fog colour, start and end keep their unset values.
void GfxDevice::InvalidateState()
{
    InvalidateFogCache();
    ResetState();
    g_GL->Fogf(GL_FOG_DENSITY, 0.0f);
    g_GL->Disable(GL_FOG);
    m_FogMode = kFogDisabled;
    m_FogDensity = 0.0f;
}

// Forgets the cached state, then sends a known baseline without comparing against the cache, since
// the GL may have been changed behind it.
void GfxDevice::ResetState()
{
    GfxDeviceState& state = *m_State;
    state.Invalidate();
    for (int unit = 0; unit < g_GraphicsCaps.maxTexUnits; ++unit)
    {
        // Enabling and disabling GL_TEXTURE_2D acts on the active unit, so each unit is selected
        // before it is switched off.
        g_GL->ActiveTexture(GL_TEXTURE0 + unit);
        g_GL->Disable(GL_TEXTURE_2D);
        state.textures[unit].Invalidate();
    }
    // The loop leaves the last unit active, GL_TEXTURE1 when there are two, so the first is
    // selected again.
    g_GL->ActiveTexture(GL_TEXTURE0);

    for (int light = 0; light < kMaxSupportedVertexLights; ++light)
        g_GL->Disable(GL_LIGHT0 + light);
    g_GL->Disable(GL_LIGHTING);
    g_GL->Hint(GL_FOG_HINT, GL_NICEST);
    g_GL->LightModelf(GL_LIGHT_MODEL_TWO_SIDE, 0.0f);

    // Set before ApplyFrontFace, which reads both flags; being equal, they select GL_CW.
    state.backface = false;
    state.userBackface = false;
    ApplyFrontFace();
    DisableClientArrays();
}

void GfxDevice::FinishRendering()
{
    g_GL->Finish();
}

void GfxDevice::PresentFrame()
{
    if (s_ShellServices.presentFrameWithStats == nullptr)
        return;
    // A camera drawing into a render texture last leaves that texture the
    // target into the next frame. The shell captures, discards the depth of
    // and presents the window's frame buffer: it is bound for them (the
    // discard names the window's attachments, which a texture's frame
    // buffer rejects), then the target is bound again.
    const GfxDeviceState& state = *m_State;
    // With either surface missing no framebuffer call is made, here or after presenting, so this
    // path does not need the extension entry points.
    const bool offscreen = state.activeColorSurface != nullptr && state.activeDepthSurface != nullptr;
    if (offscreen)
        g_GL->BindFramebufferOES(GL_FRAMEBUFFER_OES, GLuint(state.defaultFramebuffer));
    s_ShellServices.presentFrameWithStats();
    if (offscreen)
        g_GL->BindFramebufferOES(GL_FRAMEBUFFER_OES, GLuint(state.framebuffer));
}

// Takes a number without any GL call. fetch_add returns the old value, so a counter at 4 yields 5
// and is left at 5.
int GfxDevice::CreateTextureID()
{
    // Sequentially consistent: textures made on the loading thread take
    // names too, and every name must be unique.
    return m_State->nextTextureID.fetch_add(1) + 1;
}

// The destination must hold four bytes per pixel: 16x8 needs 512 bytes. True means that the call
// was sent; GL errors are not looked at.
bool GfxDevice::ReadPixels(int x, int y, int width, int height, void* destination)
{
    if (destination == nullptr || width <= 0 || height <= 0)
    {
        ErrorString(
            FormatString("ReadPixels needs a destination and a positive size (got %dx%d)", width, height));
        return false;
    }
    g_GL->ReadPixels(x, y, width, height, GL_RGBA, GL_UNSIGNED_BYTE, destination);
    return true;
}

// Calls come in pairs, true at the start and false at the end; the end adds the time since the
// last start. The subtraction is done in double before narrowing to float, as a large clock value
// would lose its small differences in a float.
void GfxDevice::BeginFrameStats(bool start)
{
    if (start)
    {
        m_Stats.clientFrameStart = GetSecondsNow();
        m_Stats.clientFrameActive = true;
        m_DrawBudget.BeginFrame();
        return;
    }
    m_Stats.clientFrameTime += static_cast<float>(GetSecondsNow() - m_Stats.clientFrameStart);
    m_Stats.clientFrameActive = false;
}

// --- Render states -------------------------------------------------------------

const DeviceBlendState* GfxDevice::CreateBlendState(const BlendStateDesc& desc)
{
    bool created = false;
    DeviceBlendState* state = FindOrInsertState<DeviceBlendState>(m_State->blendStates, desc, created);
    // Derived from the description, which is the map key, so a state found again already has it.
    // The device state keeps ownership of what is returned.
    if (created)
        state->alphaFunc = CompareFunctionToGL(desc.alphaTest);
    return state;
}

const DeviceDepthState* GfxDevice::CreateDepthState(const DepthStateDesc& desc)
{
    bool created = false;
    DeviceDepthState* state = FindOrInsertState<DeviceDepthState>(m_State->depthStates, desc, created);
    if (created)
        state->depthFunc = CompareFunctionToGL(desc.depthFunc);
    return state;
}

// Raster states hold no derived GL value, so whether the object is new does not matter here.
const DeviceRasterState* GfxDevice::CreateRasterState(const RasterStateDesc& desc)
{
    bool created = false;
    return FindOrInsertState<DeviceRasterState>(m_State->rasterStates, desc, created);
}

bool GfxDevice::ActiveRenderTargetHasColor() const
{
    return !m_State->activeTargetIsDepthOnly;
}

void GfxDevice::ApplyColorWriteMask(int mask)
{
    if (mask == m_State->colorWriteMask)
        return;
    g_GL->ColorMask((mask & kColorWriteR) != 0, (mask & kColorWriteG) != 0, (mask & kColorWriteB) != 0,
                    (mask & kColorWriteA) != 0);
    m_State->colorWriteMask = mask;
}

void GfxDevice::ApplyBlendFactors(const BlendStateDesc& desc)
{
    GfxDeviceState& state = *m_State;
    const GLenum source = BlendFactorToGL(kBlendSourceFactorsGL, desc.srcBlend);
    const GLenum destination = BlendFactorToGL(kBlendDestinationFactorsGL, desc.dstBlend);
    const GLenum sourceAlpha = BlendFactorToGL(kBlendSourceFactorsGL, desc.srcBlendAlpha);
    const GLenum destinationAlpha = BlendFactorToGL(kBlendDestinationFactorsGL, desc.dstBlendAlpha);

    bool expressible = true;
    // The destination is checked first and the source only if it passed, so a mode that fails on
    // both sides raises one message. The alpha factors are not checked, as they are never sent.
    if (destination == kNoBlendFactor)
    {
        AssertString("Blend mode not supported by OpenGLES! Check destination factor");
        expressible = false;
    }
    else if (source == kNoBlendFactor)
    {
        AssertString("Blend mode not supported by OpenGLES! Check source factor");
        expressible = false;
    }

    // One and zero copy the source unchanged, which is the same as no blending. An inexpressible
    // mode is also drawn unblended.
    const bool blendingOff = !expressible || (source == GL_ONE && destination == GL_ZERO &&
                                              sourceAlpha == GL_ONE && destinationAlpha == GL_ZERO);
    // The cached factors stay as they are, matching what the GL still holds, so going back to the
    // same factors later needs only the Enable.
    if (blendingOff)
    {
        if (state.blendEnabled != 0)
        {
            g_GL->Disable(GL_BLEND);
            state.blendEnabled = 0;
        }
        return;
    }

    // GL ES 1.x has one factor pair; the alpha pair is only remembered.
    if (int(source) != state.srcBlend || int(destination) != state.dstBlend ||
        int(sourceAlpha) != state.srcBlendAlpha || int(destinationAlpha) != state.dstBlendAlpha)
    {
        g_GL->BlendFunc(source, destination);
        state.srcBlend = int(source);
        state.dstBlend = int(destination);
        state.srcBlendAlpha = int(sourceAlpha);
        state.dstBlendAlpha = int(destinationAlpha);
    }
    if (state.blendEnabled != 1)
    {
        g_GL->Enable(GL_BLEND);
        state.blendEnabled = 1;
    }
}

void GfxDevice::ApplyAlphaTest(const DeviceBlendState& blendState, float alphaRef)
{
    GfxDeviceState& state = *m_State;
    GLenum function = blendState.alphaFunc;
    // On PowerVR an alpha test costs the tile renderer its hidden-surface
    // removal; a test that would discard next to nothing is dropped.
    if (g_GraphicsCaps.isPowerVR && blendState.sourceState.alphaTest == kFuncGreater && alphaRef <= 0.01f)
        function = 0;
    // With the test off the reference value has no effect, so only its record changes. That record
    // still matters: SetBlendState compares against it to decide whether it can return early.
    if (int(function) == state.alphaFunc && (function == 0 || alphaRef == state.alphaValue))
    {
        state.alphaValue = alphaRef;
        return;
    }
    if (function == 0)
    {
        g_GL->Disable(GL_ALPHA_TEST);
    }
    else
    {
        g_GL->AlphaFunc(function, alphaRef);
        // Going from one function to another, such as GL_GREATER to GL_LESS, needs no Enable; it
        // is sent only when the test was off or its state unknown.
        if (state.alphaFunc <= 0)
            g_GL->Enable(GL_ALPHA_TEST);
    }
    state.alphaFunc = int(function);
    state.alphaValue = alphaRef;
}

// Returns early only when both the state object and the reference match. Null is recorded but
// sends nothing, so the next real state is processed in full against the finer caches below.
void GfxDevice::SetBlendState(const DeviceBlendState* blendState, float alphaRef)
{
    GfxDeviceState& state = *m_State;
    if (blendState == state.currentBlendState && alphaRef == state.alphaValue)
        return;
    state.currentBlendState = blendState;
    if (blendState == nullptr)
        return;
    const BlendStateDesc& desc = blendState->sourceState;
    // A target without colour gets mask 0 whatever the state asks for. This is worked out only
    // past the early return, so currentBlendState must be cleared for the same state to have its
    // mask applied again.
    ApplyColorWriteMask(ActiveRenderTargetHasColor() ? desc.renderTargetWriteMask : 0);
    ApplyBlendFactors(desc);
    ApplyAlphaTest(*blendState, alphaRef);
}

void GfxDevice::SetDepthState(const DeviceDepthState* depthState)
{
    GfxDeviceState& state = *m_State;
    if (depthState == state.currentDepthState)
        return;
    state.currentDepthState = depthState;
    if (depthState == nullptr)
        return;

    const int function = int(depthState->depthFunc);
    // Function 0 means no depth test. From 0 to GL_LEQUAL sends DepthFunc and Enable; from
    // GL_LEQUAL to GL_LESS sends DepthFunc alone.
    if (function != state.depthFunc)
    {
        if (function == 0)
        {
            g_GL->Disable(GL_DEPTH_TEST);
        }
        else
        {
            g_GL->DepthFunc(depthState->depthFunc);
            if (state.depthFunc <= 0)
                g_GL->Enable(GL_DEPTH_TEST);
        }
        state.depthFunc = function;
    }
    const int write = depthState->sourceState.depthWrite ? 1 : 0;
    if (write != state.depthWrite)
    {
        g_GL->DepthMask(write ? GL_TRUE : GL_FALSE);
        state.depthWrite = write;
    }
}

void GfxDevice::SetRasterState(const DeviceRasterState* rasterState)
{
    GfxDeviceState& state = *m_State;
    // No early return on an equal pointer, unlike blend and depth states; the cached fields below
    // decide what is sent.
    state.currentRasterState = rasterState;
    if (rasterState == nullptr)
        return;

    const RasterStateDesc& desc = rasterState->sourceState;
    if (desc.cullMode != state.culling)
    {
        switch (desc.cullMode)
        {
        case kCullFront:
            g_GL->CullFace(GL_FRONT);
            g_GL->Enable(GL_CULL_FACE);
            break;
        case kCullBack:
            g_GL->CullFace(GL_BACK);
            g_GL->Enable(GL_CULL_FACE);
            break;
        case kCullOff:
            g_GL->Disable(GL_CULL_FACE);
            break;
        default:
            break;
        }
        state.culling = desc.cullMode;
    }

    const float units = static_cast<float>(desc.depthBias);
    // Factor and units are compared and sent as a pair. Offsetting is switched off only when both
    // are zero, so factor 0 with units -1 keeps it on.
    if (desc.slopeScaledDepthBias != state.polygonOffsetFactor || units != state.polygonOffsetUnits)
    {
        g_GL->PolygonOffset(desc.slopeScaledDepthBias, units);
        if (desc.slopeScaledDepthBias != 0.0f || units != 0.0f)
            g_GL->Enable(GL_POLYGON_OFFSET_FILL);
        else
            g_GL->Disable(GL_POLYGON_OFFSET_FILL);
        state.polygonOffsetFactor = desc.slopeScaledDepthBias;
        state.polygonOffsetUnits = units;
    }
}

void GfxDevice::ApplyFrontFace()
{
    GfxDeviceState& state = *m_State;
    // Each flag flips the winding, so two set flags cancel out: both true gives GL_CW, just one
    // gives GL_CCW.
    g_GL->FrontFace(state.backface == state.userBackface ? GL_CW : GL_CCW);
    if (state.culling != kStateNotSet && state.culling != kCullOff && state.currentRasterState != nullptr)
    {
        const DeviceRasterState* current = state.currentRasterState;
        SetRasterState(nullptr);
        SetRasterState(current);
    }
}

// --- Fixed state -----------------------------------------------------------------

void GfxDevice::SetViewport(int x, int y, int width, int height)
{
    // Recorded for GetViewport and ViewsPerViewport, and sent each time without comparing.
    int* viewport = m_State->viewport;
    viewport[0] = x;
    viewport[1] = y;
    viewport[2] = width;
    viewport[3] = height;
    g_GL->Viewport(x, y, width, height);
}

void GfxDevice::GetViewport(int outRect[4]) const
{
    for (int i = 0; i < 4; ++i)
        outRect[i] = m_State->viewport[i];
}

void GfxDevice::SetScreenSize(int width, int height)
{
    // Negative sizes become 0, which ViewsPerViewport takes as an unknown screen.
    m_ScreenSize[0] = std::max(width, 0);
    m_ScreenSize[1] = std::max(height, 0);
}

// Area of the viewport relative to the screen: 400x300 on 800x600 is 120000 / 480000 = 0.25. An
// unknown screen gives 1. The products are taken in double, so large sizes do not overflow an int.
double GfxDevice::ViewsPerViewport() const
{
    const double screen = double(m_ScreenSize[0]) * m_ScreenSize[1];
    if (screen <= 0)
        return 1;
    const int* viewport = m_State->viewport;
    if (viewport[2] > 0 && viewport[3] > 0)
        return double(viewport[2]) * viewport[3] / screen;
    // Without a viewport of positive size the active target's full area stands in, colour surface
    // before depth; with no target either, the answer is 1.
    const RenderSurface* target =
        m_State->activeColorSurface != nullptr ? m_State->activeColorSurface : m_State->activeDepthSurface;
    return target != nullptr ? double(target->width) * target->height / screen : 1;
}

void GfxDevice::SetScissorRect(int x, int y, int width, int height)
{
    GfxDeviceState& state = *m_State;
    // Only the enable is filtered through the cache; the rectangle is sent on every call.
    if (state.scissorEnabled != 1)
    {
        g_GL->Enable(GL_SCISSOR_TEST);
        state.scissorEnabled = 1;
    }
    state.scissorRect[0] = x;
    state.scissorRect[1] = y;
    state.scissorRect[2] = width;
    state.scissorRect[3] = height;
    g_GL->Scissor(x, y, width, height);
}

void GfxDevice::DisableScissor()
{
    GfxDeviceState& state = *m_State;
    if (state.scissorEnabled != 0)
    {
        g_GL->Disable(GL_SCISSOR_TEST);
        state.scissorEnabled = 0;
    }
}

// glClear obeys the write masks, so the colour and depth masks are opened before it. A colour
// request on a depth-only target is dropped: colour and depth flags together then clear depth
// alone.
void GfxDevice::Clear(int flags, const ColorRGBAf& color, float depth, int stencil)
{
    GfxDeviceState& state = *m_State;
    GLbitfield mask = 0;
    if ((flags & kGfxClearColor) != 0 && ActiveRenderTargetHasColor())
    {
        if (state.colorWriteMask != kColorWriteAll)
        {
            g_GL->ColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
            state.colorWriteMask = kColorWriteAll;
            // The next blend state must put its own mask back.
            state.currentBlendState = nullptr;
        }
        g_GL->ClearColor(color.r, color.g, color.b, color.a);
        mask |= GL_COLOR_BUFFER_BIT;
    }
    if ((flags & kGfxClearDepth) != 0)
    {
        g_GL->DepthMask(GL_TRUE);
        state.depthWrite = 1;
        // Forces the next SetDepthState past its pointer check, so a state that does not write
        // depth gets its mask back.
        state.currentDepthState = nullptr;
        g_GL->ClearDepthf(depth);
        mask |= GL_DEPTH_BUFFER_BIT;
    }
    if ((flags & kGfxClearStencil) != 0)
    {
        g_GL->ClearStencil(stencil);
        mask |= GL_STENCIL_BUFFER_BIT;
    }
    g_GL->Clear(mask);
}
