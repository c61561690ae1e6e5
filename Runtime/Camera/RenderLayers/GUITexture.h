#pragma once
// Textured GUI quads: the one way a texture reaches the screen in two
// dimensions. A plain quad, or a nine-slice grid whose borders keep their
// pixel size while the middle stretches. GUITexture is the screen-space
// element that draws one (through the camera's GUILayer); DrawGUITexture is
// the routine the immediate-mode GUI's styles and Graphics.DrawTexture call,
// in whatever pixel space is loaded (GUI space: y down).
//
// Vertices stream through the device's dynamic buffer: position, colour
// bytes, first texture coordinate (24 bytes each). The default material is
// made once from the built-in "Internal-GUITexture.shader". Main thread only.

#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/Camera/RenderLayers/GUIElement.h"
#include "Runtime/Math/Color.h"
#include "Runtime/Math/Vector2.h"
#include "Runtime/Math/Vector3.h"
#include "Runtime/Shaders/ShaderPropertyNames.h"

class Shader;
class Texture;
namespace Kestrom
{
class Material;
}
using Kestrom::Material;
namespace ShaderKit
{
class PropertySheet;
}

struct GUITextureVertex
{
    Vector3f position;
    ColorRGBA32 color;
    Vector2f uv;
};

enum
{
    kGUITextureQuadVertices = 4,
    kGUITextureQuadIndices = 6,
    kGUITextureSliceVertices = 16,
    kGUITextureSliceIndices = 54,
};

// A nine-slice grid: four column edges and four row edges (rows in the order
// the texture's v grows) with their texture coordinates.
struct GUITextureSliceGrid
{
    float x[4];
    float y[4];
    float u[4];
    float v[4];
};

// Snaps a rectangle edge to a whole pixel: floor(value + 0.5).
float SnapGUIEdge(float value);
// The grid's 16 vertices, row by row, and its 54 indexes.
void FillGUITextureSliceVertices(const GUITextureSliceGrid& grid, ColorRGBA32 color,
                                 GUITextureVertex* outVertices, UInt16* outIndices);
// The colour as the device wants its vertex colour bytes.
ColorRGBA32 GUIVertexColor(ColorRGBA32 color);

// ---- Immediate drawing -------------------------------------------------------------

// Draws texture into screen (pixels, y down) from the uv rectangle, the
// borders in pixels (= texels) kept unstretched; with every border 0 a plain
// quad. Each pass of material (none: the default GUI texture material).
void DrawGUITexture(const Rectf& screen, Texture* texture, const Rectf& uv, int left, int right, int top,
                    int bottom, ColorRGBA32 color, Material* material);
// The whole texture.
void DrawGUITexture_wrap(const Rectf& screen, Texture* texture, int left, int right, int top, int bottom,
                         ColorRGBA32 color, Material* material);
// The whole texture, no borders.
void DrawGUITextureNoBorders(const Rectf& screen, Texture* texture, ColorRGBA32 color, Material* material);

// The default material (hide flags 13), made on first use; null without the
// built-in shader.
Material* GetGUITextureMaterial();
// Binds texture as "_MainTex" of sheet. A non-power-of-two 2D texture of the
// given data size is bound through its padded copy, scaled to the part the
// image covers (mip levels the master limit skips taken off first).
void SetGUITextureScale(ShaderKit::PropertySheet& sheet, Texture& texture, int dataWidth, int dataHeight);

// ---- The screen-space element --------------------------------------------------------

class GUITexture : public GUIElement
{
    DECLARE_OBJECT_CLASS(GUITexture, GUIElement)
    DECLARE_OBJECT_SERIALIZE()

public:
    GUITexture(BaseAllocator* allocator, ObjectCreationMode mode);

    // The class clean-up: forgets the default material and shader.
    static void CleanupClass();

    void Reset() override;
    void AwakeFromLoad(AwakeFromLoadMode mode) override;

    void RenderGUIElement(const Rectf& camera) override;
    Rectf GetScreenRect(const Rectf& camera) override;

    const ColorRGBAf& GetColor() const { return m_Color; }
    void SetColor(const ColorRGBAf& color);
    Texture* GetTexture() const;
    void SetTexture(Texture* texture);
    // A fresh property sheet for the current texture and its scale.
    void ApplyTexture();

    const Rectf& GetPixelInset() const { return m_PixelInset; }
    void SetPixelInset(const Rectf& inset) { m_PixelInset = inset; }
    void SetBorders(int left, int right, int top, int bottom);
    int GetLeftBorder() const { return m_LeftBorder; }
    int GetRightBorder() const { return m_RightBorder; }
    int GetTopBorder() const { return m_TopBorder; }
    int GetBottomBorder() const { return m_BottomBorder; }
    // The sheet the element draws with (null before it has a texture).
    const ShaderKit::PropertySheet* GetPropertySheet() const { return m_Sheet; }

protected:
    ~GUITexture() override;

private:
    void CacheTextureSize(Texture* texture);

    PPtr<Texture> m_Texture;
    ColorRGBAf m_Color;
    Rectf m_PixelInset;
    int m_LeftBorder = 0;
    int m_RightBorder = 0;
    int m_TopBorder = 0;
    int m_BottomBorder = 0;

    // Not stored: the sheet and the texture's size and mip limit it was made for.
    ShaderKit::PropertySheet* m_Sheet = nullptr;
    int m_CachedWidth = 0;
    int m_CachedHeight = 0;
    int m_CachedMipLimit = 0;
};
