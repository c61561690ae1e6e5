#pragma once
// The one rendering device: a fixed-function OpenGL ES 1.x device. It keeps
// a cache of the GL state it last set and touches GL only on a change;
// render states are shared, deduplicated objects compared by pointer. Every
// caller reaches it through g_GfxDevice.
//
// Sections: creation and frame; render states and fixed state; transforms
// and fixed-function lighting; texture stages; vertex buffers and immediate
// geometry. The GL side lives in Runtime/GfxDevice/opengles.

#include "Runtime/GfxDevice/BuiltinShaderParams.h"
#include "Runtime/GfxDevice/DrawFill.h"
#include "Runtime/GfxDevice/GfxDeviceTypes.h"
#include "Runtime/GfxDevice/GraphicsDrawBudget.h"
#include "Runtime/GfxDevice/GraphicsMemoryBudget.h"
#include "Runtime/GfxDevice/TextureCombiners.h"
#include "Runtime/Math/Color.h"
#include "Runtime/Math/Matrix4x4.h"

class ChannelAssigns;
class DynamicVBO;
class VBO;
struct GfxDeviceState;
struct RenderSurface;

// Immediate-geometry primitive kinds.
enum GfxPrimitiveType
{
    kPrimitiveTriangles = 0,
    kPrimitiveTriangleStrip = 1,
    kPrimitiveQuads = 2,
    kPrimitiveLines = 3,
};

enum
{
    kMaxSupportedTextureUnits = 8,
    kMaxSupportedVertexLights = 8,
    kGfxRendererOpenGLES = 7,
};

class GfxDevice
{
public:
    // Reads the capabilities of the current GL context, then makes the device.
    static GfxDevice* Create();

    GfxDevice();
    ~GfxDevice();
    GfxDevice(const GfxDevice&) = delete;
    GfxDevice& operator=(const GfxDevice&) = delete;

    // --- Creation and frame -------------------------------------------------
    // Marks every cached value "not set", so the next set of each state
    // reaches GL; brings GL to the reset values.
    void InvalidateState();
    void BeginFrame() {}
    void EndFrame() {}
    bool IsValidState() const { return true; }
    void FinishRendering();
    void PresentFrame();
    // Engine texture names: 1, 2, 3 ... never reused; safe from any thread.
    int CreateTextureID();
    bool GetInvertProjectionMatrix() const { return false; }
    void SetInvertProjectionMatrix(bool) {}
    // RGBA, unsigned bytes, rows bottom to top.
    bool ReadPixels(int x, int y, int width, int height, void* destination);
    // Opening a frame (start) also opens the draw budget's frame.
    void BeginFrameStats(bool start);
    GfxDeviceStats& GetStats() { return m_Stats; }
    int GetRendererKind() const { return m_RendererKind; }
    // Texture coordinates follow GL's bottom-up origin.
    bool UsesGLTextureCoords() const { return m_UsesGLTextureCoords; }

    // --- Render states and fixed state ---------------------------------------
    // Shared objects, made on first use and kept while the device lives.
    const DeviceBlendState* CreateBlendState(const BlendStateDesc& desc);
    const DeviceDepthState* CreateDepthState(const DepthStateDesc& desc);
    const DeviceRasterState* CreateRasterState(const RasterStateDesc& desc);
    void SetBlendState(const DeviceBlendState* state, float alphaRef);
    void SetDepthState(const DeviceDepthState* state);
    void SetRasterState(const DeviceRasterState* state);

    void SetViewport(int x, int y, int width, int height);
    void GetViewport(int outRect[4]) const;
    void SetScissorRect(int x, int y, int width, int height);
    void DisableScissor();
    // flags: GfxClearFlags.
    void Clear(int flags, const ColorRGBAf& color, float depth, int stencil);

    // --- Transforms and fixed-function lighting ------------------------------
    // GL's model-view matrix always holds view x world; setting the view
    // resets the world matrix to identity.
    void SetViewMatrix(const Matrix4x4f& matrix);
    void SetWorldMatrix(const Matrix4x4f& matrix);
    void SetProjectionMatrix(const Matrix4x4f& matrix);
    const Matrix4x4f& GetViewMatrix() const;
    const Matrix4x4f& GetWorldMatrix() const;
    const Matrix4x4f& GetProjectionMatrix() const;

    // mode: NormalizationMode; backface inverts the winding.
    void SetNormalizationBackface(int mode, bool backface);
    // The second flag is not used by this device; colorMaterial: ColorMaterialMode.
    void SetLighting(bool on, bool separateSpecular, int colorMaterial);
    void SetMaterial(const ColorRGBAf& ambient, const ColorRGBAf& diffuse, const ColorRGBAf& specular,
                     const ColorRGBAf& emission, float shininess);
    void SetAmbient(const ColorRGBAf& color);
    void SetLight(int index, const GfxLight& light);
    // Switches off lights from firstIndex up to the last supported one.
    void DisableLights(int firstIndex);
    // One slot; nothing for a slot out of range.
    void DisableLight(int index);
    // The current vertex colour; also the colour of following immediate vertices.
    void SetColor(const ColorRGBAf& color);
    void SetFog(const GfxFogParams& fog);
    void DisableFog();

    // texGen: TexGenMode; identity replaces the matrix by identity.
    void SetTextureTransform(int unit, int dimension, int texGen, bool identity, const Matrix4x4f& matrix);
    // Loads the texture matrices of the enabled units (with the emulated
    // coordinate generation); every draw calls it just before drawing.
    void ApplyTextureMatrices();
    bool UnitTexGenFromNormals(int unit) const;
    bool UnitTexGenFromPositions(int unit) const;
    bool AnyTexGenFromPositions() const;
    bool AnyTexGenFromNormals() const;

    BuiltinShaderParams& GetBuiltinParamValues() { return m_BuiltinParams; }
    BuiltinMatrixParamIndices& GetBuiltinMatrixParamIndices() { return m_BuiltinMatrixParamIndices; }
    // This device runs no GPU programs.
    bool IsGpuProgramSupported(const void* program) const { return false; }

    // --- Texture stages --------------------------------------------------------
    // Null when the device cannot express the stage list. The two flags are
    // not used by this device.
    TextureCombiners* CreateTextureCombiners(int count, const ShaderKit::TextureStage* stages,
                                             const ShaderKit::PropertySheet* sheet,
                                             bool hasVertexColorOrLighting, bool usesAddSpecular);
    void DeleteTextureCombiners(TextureCombiners*& combiners);
    void SetTextureStages(const TextureCombiners* combiners, const ShaderKit::PropertySheet* sheet);
    // Binds a 2D texture on a unit (the dimension is not used).
    void BindTexture(int unit, int textureName, int dimension);
    void SetTextureBias(int unit, float bias);
    void InvalidateTexEnvCache();

    // --- Graphics memory ---------------------------------------------------------
    // Every texture, render surface and depth surface below is charged to
    // this budget before the GL makes it (GraphicsMemoryBudget.h).
    GraphicsMemoryBudget& GetMemoryBudget() { return m_MemoryBudget; }

    // --- Draw work ---------------------------------------------------------------
    // Every draw below is admitted by this budget before the GL is asked for
    // it; a refused draw is skipped (GraphicsDrawBudget.h).
    GraphicsDrawBudget& GetDrawBudget() { return m_DrawBudget; }
    // Admits a draw of these triangles to the frame's budget with the fill
    // of the extent measure() returns, asked only when the frame is metered
    // (measuring reads the draw's vertices).
    template <class Measure> bool AdmitDraw(int64_t triangles, Measure&& measure)
    {
        if (!m_DrawBudget.IsMetering())
            return true;
        return m_DrawBudget.Admit(triangles, EstimateScreens(measure(), GetClipFromObject()) * ViewsPerViewport());
    }
    // The window's size in pixels, told by the shell: the budget's view.
    void SetScreenSize(int width, int height);
    // The pixels of the viewport in views of the screen: a draw filling the
    // viewport of a 4096 x 4096 render texture fills as many views as that
    // texture holds screens. An unset viewport counts the whole target; an
    // unknown screen counts viewports as views.
    double ViewsPerViewport() const;
    // Projection x view x world: where the next draw's vertices land.
    Matrix4x4f GetClipFromObject() const;

    // --- Textures ----------------------------------------------------------------
    // Texture names are the engine's (CreateTextureID); data holds mipCount
    // levels of the format, largest first. The top skipLevels levels, and
    // levels larger than the device allows, are not uploaded. False (logged)
    // when nothing was uploaded: bad arguments, or levels past the memory
    // budget; the name then holds no texture.
    bool UploadTexture2D(int textureName, int dimension, const uint8_t* data, int width, int height, int format,
                         int mipCount, bool unused, int skipLevels);
    // Charges what an upload of these levels will hold to the name, in place
    // of what it held; false (logged once per shape) past the memory budget,
    // the name then holding nothing. UploadTexture2D does it itself; a caller
    // that makes large copies before uploading asks first.
    bool ChargeTexture2D(int textureName, int width, int height, int format, int mipCount, int skipLevels);
    // Whether UploadTexture2D hands levels of a compressed format to the GL as
    // they are, rather than decoding them in software first.
    bool UploadsCompressed(int format) const;
    // A rectangle of one level of an uncompressed format.
    void UploadTextureSubData2D(int textureName, const uint8_t* data, int mipLevel, int x, int y, int width,
                                int height, int format);
    // This device has neither; both report it and upload nothing.
    void UploadTexture3D(int textureName, const uint8_t* data, int width, int height, int depth, int format,
                         int mipCount);
    void UploadTextureCube(int textureName, const uint8_t* data, int faceDataSize, int size, int format,
                           int mipCount);
    // filter: TextureFilterMode, wrap: TextureWrapMode.
    void SetTextureParams(int textureName, int dimension, int filter, int wrap, int anisoLevel, bool hasMipMap);
    void DeleteTexture(int textureName);
    bool IsTexture(int textureName) const;

    // --- Render surfaces and targets ---------------------------------------------
    // Null when the GL cannot make the surface or the memory budget refuses
    // it (one logged error); outBytes receives its memory.
    RenderSurface* CreateRenderColorSurface(int textureName, int width, int height, bool isPowerOfTwo, bool isCube,
                                            bool mipmap, int format, int& outBytes);
    RenderSurface* CreateRenderDepthSurface(int textureName, int width, int height, int depthFormat,
                                            bool isPowerOfTwo, int& outBytes);
    // Deletes the surface's GL objects and the record, gives its memory back,
    // nulls the reference and resets the state cache. Destroying the active
    // surface switches to the main frame buffer first, with a warning.
    void DestroyRenderSurface(RenderSurface*& surface);
    // Both surfaces: render into them; otherwise back to the main frame
    // buffer. False when nothing changed.
    bool SetRenderTargets(RenderSurface* color, RenderSurface* depth, int level);
    RenderSurface* GetActiveRenderColorSurface() const;
    RenderSurface* GetActiveRenderDepthSurface() const;
    // The render-texture format of the active target, 0 when unknown.
    int GetActiveRenderTargetFormat();
    bool IsActiveRenderTargetColor() const;
    // Copies a rectangle of the current frame buffer into the colour surface's texture.
    void CopyRenderSurfaceToTexture(RenderSurface* color, RenderSurface* depth, int x, int y, int width, int height);

    // --- Vertex buffers and immediate geometry --------------------------------
    VBO* CreateVBO();
    void DeleteVBO(VBO* vbo);
    DynamicVBO& GetDynamicVBO();

    void ImmediateBegin(int primitiveType);
    void ImmediateVertex(float x, float y, float z);
    void ImmediateTexCoordAll(float u, float v);
    void ImmediateColor(float r, float g, float b, float a);
    void ImmediateEnd();

    // --- GL-side helpers shared by the device's units -------------------------
    // Not for callers outside the device.
    GfxDeviceState& GetState() { return *m_State; }
    void ResetState();
    void ApplyFrontFace();
    void ActivateTextureUnit(int unit);
    void ApplyCombiner(int unit, uint32_t colorCombiner, uint32_t alphaCombiner);
    void UpdateTexGenUnitBits(int unit);
    void BindVertexArrays(const ChannelAssigns& channels, void* const* streams, int stride,
                          uint32_t missingSources);
    void DisableClientArrays();

private:
    void InvalidateFogCache();
    void ApplyBlendFactors(const BlendStateDesc& desc);
    void ApplyAlphaTest(const DeviceBlendState& state, float alphaRef);
    void ApplyColorWriteMask(int mask);
    bool ActiveRenderTargetHasColor() const;
    void LoadModelViewMatrix();
    void SetMaterialColor(float cached[4], const ColorRGBAf& color, bool forceOpaque, unsigned int glName);
    void DisableUnusedTextureUnits(int firstUnit);
    void EnsureFramebuffer();
    void SwitchToMainFramebuffer(const RenderSurface* previousColor);

    // Charges a texture name's uploaded levels, giving back what it held.
    bool ChargeTexture(int textureName, int64_t bytes, int width, int height, int format);
    void ReleaseTextureCharge(int textureName);

    GfxDeviceState* m_State;
    GraphicsMemoryBudget m_MemoryBudget;
    GraphicsDrawBudget m_DrawBudget;
    BuiltinShaderParams m_BuiltinParams;
    int m_FogMode; // -1 = not yet set
    ColorRGBAf m_FogColor;
    float m_FogStart;
    float m_FogEnd;
    float m_FogDensity;
    GfxDeviceStats m_Stats;
    int m_ScreenSize[2] = {0, 0};
    int m_RendererKind;
    bool m_UsesGLTextureCoords;
    BuiltinMatrixParamIndices m_BuiltinMatrixParamIndices;
};

// The process-wide device; null until creation.
extern GfxDevice* g_GfxDevice;

// What the application shell lends the device: the surface (with its GL
// context) that the device draws into, and presenting a finished frame.
struct GfxDeviceShellServices
{
    // Creates the GL surface and context and, for an OpenGL ES 1.x context,
    // the device (GfxDevice::Create); null on failure.
    GfxDevice* (*createSurfaceAndDevice)() = nullptr;
    // Hands the frame's statistics to the shell, which presents the frame.
    void (*presentFrameWithStats)() = nullptr;
    // Copies the frame buffer into the given attachments itself when the
    // shell renders multisampled (and resolves); true when it did. Unset
    // means "not done": the device copies.
    bool (*copyMultisampledSurface)(int framebuffer, int colorTexture, int colorRenderBuffer, int depthTexture,
                                    int depthRenderBuffer) = nullptr;
};
const GfxDeviceShellServices& GetGfxDeviceShellServices();
void SetGfxDeviceShellServices(const GfxDeviceShellServices& services);

// Asks the shell for the surface and device and keeps it in g_GfxDevice;
// true when a device exists.
bool CreateGfxDevice();
// Deletes g_GfxDevice and clears the pointer.
void DestroyGfxDevice();
