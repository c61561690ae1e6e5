/*
 * Turns a texture and a rectangle into vertices in the device's dynamic buffer and draws them,
 * either as a plain quad or as a nine-slice grid. Two routes share the edge snapping, the slice
 * filling and the texture scaling: DrawGUITexture writes the texture into the material's own
 * properties on each draw, while a GUITexture element keeps a property sheet and rebuilds it when
 * its texture, colour, size or mip limit changes. Both routes get a chunk, fill it, release it and
 * then draw it once per shader pass. GetGUITextureMaterial must have run before the default
 * shader's id can be used.
 */
#include "Runtime/Camera/RenderLayers/GUITexture.h"

#include <algorithm>
#include <cmath>

#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/ObjectSerialize.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/DeviceMVPMatricesState.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/VBO.h"
#include "Runtime/Graphics/Texture.h"
#include "Runtime/Graphics/TextureFormat.h"
#include "Runtime/Graphics/Transform.h"
#include "Runtime/Misc/ResourceManager.h"
#include "Runtime/Shaders/IntShader.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/PropertySheet.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/TexEnv.h"
#include "Runtime/Utilities/LogAssert.h"

namespace
{

// Must list the same data, in step with GUITextureVertex, because chunk memory is cast straight to
// that struct: 12 bytes of position, 4 of colour and 8 of texture coordinate.
const uint32_t kGUITextureChannels =
    kVertexChannelMaskVertex | kVertexChannelMaskColor | kVertexChannelMaskUV;
const int kQuadTriangles = 2;
// Nine cells of two triangles each, which is the 54 slice indexes divided by three.
const int kSliceTriangles = 18;

// Instance ids rather than pointers, so each use looks the object up again and a material that has
// gone is made anew instead of being reached through a stale pointer.
int s_DefaultMaterialID = 0;
int s_DefaultShaderID = 0;

// The two triangles share the edge from vertex 1 to vertex 2. The order matches a slice cell's, so
// both shapes wind the same way.
const UInt16 kQuadIndices[kGUITextureQuadIndices] = {0, 2, 1, 1, 2, 3};

FastPropertyName MainTexName()
{
    // Set up on the first call, so the name is not initialised during static construction.
    static FastPropertyName s_Name = []
    {
        FastPropertyName name;
        name.Init("_MainTex");
        return name;
    }();
    return s_Name;
}

Shader* GetGUITextureShader()
{
    // Called for its side effect: it fills s_DefaultShaderID, which the next line reads.
    GetGUITextureMaterial();
    return dynamic_pptr_cast<Shader>(Object::IDToPointer(s_DefaultShaderID));
}

// Mip levels the master texture limit takes off a texture that has them.
int GUIMipLimit(const Texture& texture)
{
    // The upper bound of 31 keeps the result a valid shift count for a 32-bit int in
    // ScaleForPaddedSide.
    return texture.HasMipMap() ? std::clamp(Texture::GetMasterTextureLimit(), 0, 31) : 0;
}

float ScaleForPaddedSide(int dataSide, int uploadedSide, int limit)
{
    // Both sides are shifted before dividing, so the fraction is that of the mip level in use. An
    // image side of 100 in an uploaded side of 128 with limit 1 gives 50 / 64 = 0.78125. If the
    // shift leaves no uploaded texels, the scale falls back to 1 and the division by zero is
    // avoided.
    const int uploaded = uploadedSide >> limit;
    return uploaded > 0 ? float(dataSide >> limit) / float(uploaded) : 1.0f;
}

void DrawChunkWithEveryPass(Material& material, DynamicVBO& vbo, int triangles)
{
    // The chunk is filled once and drawn again for each pass; a pass that yields no channels is
    // skipped without ending the loop.
    const int passes = material.GetPassCount();
    for (int pass = 0; pass < passes; ++pass)
    {
        if (const ChannelAssigns* channels = material.SetPass(pass))
            vbo.DrawChunk(*channels, triangles);
    }
}

} // namespace

// ---- Shared geometry -------------------------------------------------------------------

float SnapGUIEdge(float value)
{
    // Adding a half makes the truncation below round to the nearest pixel: 2.4 becomes 2.9 and
    // gives 2, while -1.2 becomes -0.7, is pushed to about -1.7 and gives -1.
    float shifted = value + 0.5f;
    // Truncation floors a negative value once it is pushed down.
    if (shifted < 0.0f)
        shifted -= 0.99999994f;
    return std::trunc(shifted);
}

ColorRGBA32 GUIVertexColor(ColorRGBA32 color)
{
    // Swapping twice would restore the original order, so each drawing route calls this exactly
    // once, just before the colour goes into vertices.
    if (g_GraphicsCaps.needsBGRAVertexColors)
        std::swap(color.r, color.b);
    return color;
}

void FillGUITextureSliceVertices(const GUITextureSliceGrid& grid, ColorRGBA32 color,
                                 GUITextureVertex* outVertices, UInt16* outIndices)
{
    // Vertex number is row * 4 + column, so adding 1 moves to the next column and adding 4 to the
    // next row; the indexes below depend on that. The caller provides room for 16 vertices and 54
    // indexes.
    for (int row = 0; row < 4; ++row)
    {
        for (int column = 0; column < 4; ++column)
        {
            GUITextureVertex& vertex = outVertices[row * 4 + column];
            vertex.position = Vector3f(grid.x[column], grid.y[row], 0.0f);
            vertex.color = color;
            vertex.uv = Vector2f(grid.u[column], grid.v[row]);
        }
    }
    // The first corner of each cell. Vertices 3, 7 and 11 are missing because they end a row and
    // have no column after them. The middle cell starts at 5 and becomes triangles 5, 9, 6 and 6,
    // 9, 10.
    static const UInt16 kCellCorners[9] = {0, 1, 2, 4, 5, 6, 8, 9, 10};
    for (int cell = 0; cell < 9; ++cell)
    {
        const UInt16 k = kCellCorners[cell];
        UInt16* out = outIndices + cell * 6;
        out[0] = k;
        out[1] = UInt16(k + 4);
        out[2] = UInt16(k + 1);
        out[3] = UInt16(k + 1);
        out[4] = UInt16(k + 4);
        out[5] = UInt16(k + 5);
    }
}

// ---- Immediate drawing ---------------------------------------------------------------------

Material* GetGUITextureMaterial()
{
    if (Material* material = dynamic_pptr_cast<Material>(Object::IDToPointer(s_DefaultMaterialID)))
        return material;
    Shader* shader = dynamic_pptr_cast<Shader>(GetBuiltinShader("Internal-GUITexture.shader"));
    if (shader == nullptr)
        return nullptr;
    Material* material = Material::CreateMaterialFromShader(shader, kEngineObjectHideFlags);
    if (material == nullptr)
        return nullptr;
    // The ids are stored after both the shader and the material are known to exist, so a failed
    // attempt records nothing and the next call tries again.
    s_DefaultMaterialID = material->GetInstanceID();
    s_DefaultShaderID = shader->GetInstanceID();
    return material;
}

void SetGUITextureScale(ShaderKit::PropertySheet& sheet, Texture& texture, int dataWidth, int dataHeight)
{
    const FastPropertyName name = MainTexName();
    ShaderKit::TexEnv* env = sheet.SetTexture(name, &texture);
    ShaderKit::TexEnvProperty& property = sheet.GetOrCreateTextureProperty(name);
    float scaleX = 1.0f, scaleY = 1.0f;
    // A power-of-two texture, or one that is not 2D, skips this block and keeps scale 1 and the
    // handle SetTexture bound.
    if (texture.GetDimension() == kTexDim2D && (!IsPowerOfTwo(dataWidth) || !IsPowerOfTwo(dataHeight)))
    {
        const int limit = GUIMipLimit(texture);
        scaleX = ScaleForPaddedSide(dataWidth, texture.GetGLWidth(), limit) * texture.GetUVScaleX();
        scaleY = ScaleForPaddedSide(dataHeight, texture.GetGLHeight(), limit) * texture.GetUVScaleY();
        if (env != nullptr)
            env->SetTextureHandle(texture.GetUnscaledTextureID(), scaleX, scaleY);
    }
    // Written even when the scale is 1, because the sheet may still hold the scale of an earlier
    // texture: DrawGUITexture reuses one material for many textures.
    if (property.scaleOffset != nullptr)
    {
        property.scaleOffset[0] = scaleX;
        property.scaleOffset[1] = scaleY;
        property.scaleOffset[2] = 0.0f;
        property.scaleOffset[3] = 0.0f;
    }
}

void DrawGUITexture(const Rectf& screen, Texture* texture, const Rectf& uv, int left, int right, int top,
                    int bottom, ColorRGBA32 color, Material* material)
{
    // Fetched ahead of the argument checks, so even a call that draws nothing creates the default
    // material.
    Material* defaultMaterial = GetGUITextureMaterial();
    if (texture == nullptr)
    {
        ErrorString("DrawGUITexture: texture is null");
        return;
    }
    if (material == nullptr)
        material = defaultMaterial;
    if (material == nullptr || g_GfxDevice == nullptr)
        return;
    // A quad whose every vertex has alpha 0 shows nothing where the
    // material blends by it (GUI.color faded out).
    if (material->DrawsNothing(color.a == 0))
        return;
    // Follows the alpha test, which is unaffected by the order since the swap leaves alpha alone.
    color = GUIVertexColor(color);

    const float x0 = SnapGUIEdge(screen.x);
    const float x1 = SnapGUIEdge(screen.x + screen.width);
    const float y0 = SnapGUIEdge(screen.y);
    const float y1 = SnapGUIEdge(screen.y + screen.height);
    // One non-zero border is enough to choose the grid; the chunk size, the filling and the
    // triangle count below must all follow this same choice.
    const bool sliced = left != 0 || right != 0 || top != 0 || bottom != 0;
    const int vertexCount = sliced ? kGUITextureSliceVertices : kGUITextureQuadVertices;
    const int indexCount = sliced ? kGUITextureSliceIndices : kGUITextureQuadIndices;

    DynamicVBO& vbo = g_GfxDevice->GetDynamicVBO();
    void* vertexMemory = nullptr;
    void* indexMemory = nullptr;
    // Without a chunk there is nothing to fill or release, so the draw is dropped.
    if (!vbo.GetChunk(kGUITextureChannels, vertexCount, indexCount, DynamicVBO::kDrawIndexedTriangles,
                      &vertexMemory, &indexMemory))
        return;
    GUITextureVertex* vertices = static_cast<GUITextureVertex*>(vertexMemory);
    UInt16* indices = static_cast<UInt16*>(indexMemory);
    if (sliced)
    {
        // Converts borders from texels to texture coordinates: a border of 8 on a texture 64 wide
        // covers 8 / 64 = 0.125. The minimum of 1 avoids dividing by a zero size.
        const float texelU = 1.0f / float(std::max(texture->GetDataWidth(), 1));
        const float texelV = 1.0f / float(std::max(texture->GetDataHeight(), 1));
        // Rows from the screen rectangle's bottom edge (y1 in GUI space), which
        // shows the bottom of the texture.
        const GUITextureSliceGrid grid = {
            {x0, x0 + float(left), x1 - float(right), x1},
            {y1, y1 - float(bottom), y0 + float(top), y0},
            {uv.x, uv.x + float(left) * texelU, uv.x + uv.width - float(right) * texelU, uv.x + uv.width},
            {uv.y, uv.y + float(bottom) * texelV, uv.y + uv.height - float(top) * texelV, uv.y + uv.height}};
        FillGUITextureSliceVertices(grid, color, vertices, indices);
    }
    else
    {
        // Corners run bottom left, bottom right, top left, top right. With y down, y1 is the
        // bottom edge, and it is paired with the lowest v.
        const float xs[4] = {x0, x1, x0, x1};
        const float ys[4] = {y1, y1, y0, y0};
        const float us[4] = {uv.x, uv.x + uv.width, uv.x, uv.x + uv.width};
        const float vs[4] = {uv.y, uv.y, uv.y + uv.height, uv.y + uv.height};
        for (int i = 0; i < kGUITextureQuadVertices; ++i)
        {
            vertices[i].position = Vector3f(xs[i], ys[i], 0.0f);
            vertices[i].color = color;
            vertices[i].uv = Vector2f(us[i], vs[i]);
        }
        std::copy(kQuadIndices, kQuadIndices + kGUITextureQuadIndices, indices);
    }
    // Ends the writing: vertices and indexes must be complete here, before the passes draw the
    // chunk.
    vbo.ReleaseChunk(vertexCount, indexCount);

    // Changes the material's own properties, so it must come before the passes are set, and the
    // material still refers to this texture after the draw.
    SetGUITextureScale(material->GetProperties(), *texture, texture->GetDataWidth(),
                       texture->GetDataHeight());
    DrawChunkWithEveryPass(*material, vbo, sliced ? kSliceTriangles : kQuadTriangles);
}

void DrawGUITexture_wrap(const Rectf& screen, Texture* texture, int left, int right, int top, int bottom,
                         ColorRGBA32 color, Material* material)
{
    DrawGUITexture(screen, texture, Rectf(0.0f, 0.0f, 1.0f, 1.0f), left, right, top, bottom, color, material);
}

void DrawGUITextureNoBorders(const Rectf& screen, Texture* texture, ColorRGBA32 color, Material* material)
{
    DrawGUITexture(screen, texture, Rectf(0.0f, 0.0f, 1.0f, 1.0f), 0, 0, 0, 0, color, material);
}

// ---- GUITexture ------------------------------------------------------------------------------

GUITexture::GUITexture(BaseAllocator* allocator, ObjectCreationMode mode)
    : GUIElement(allocator, mode), m_Color(0.5f, 0.5f, 0.5f, 0.5f), m_PixelInset(0.0f, 0.0f, 0.0f, 0.0f)
{
    m_CachedMipLimit = Texture::GetMasterTextureLimit();
}

GUITexture::~GUITexture()
{
    // The element owns its sheet; deleting null is harmless when none was made.
    delete m_Sheet;
}

void GUITexture::CleanupClass()
{
    // The shared material is ours; its shader is a built-in resource.
    if (Object* material = Object::IDToPointer(s_DefaultMaterialID))
        DestroySingleObject(material);
    s_DefaultMaterialID = 0;
    s_DefaultShaderID = 0;
}

void GUITexture::Reset()
{
    Super::Reset();
    m_Color = ColorRGBAf(0.5f, 0.5f, 0.5f, 0.5f);
    m_PixelInset = Rectf(0.0f, 0.0f, 0.0f, 0.0f);
    m_LeftBorder = m_RightBorder = m_TopBorder = m_BottomBorder = 0;
}

template <class TransferFunction> void GUITexture::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_Texture, "m_Texture", kGUIElementFieldFlag);
    transfer.Transfer(m_Color, "m_Color", kGUIElementFieldFlag);
    TRANSFER(m_PixelInset);
    transfer.TransferWithTypeName(m_LeftBorder, "m_LeftBorder", kIntTypeName);
    transfer.TransferWithTypeName(m_RightBorder, "m_RightBorder", kIntTypeName);
    transfer.TransferWithTypeName(m_TopBorder, "m_TopBorder", kIntTypeName);
    transfer.TransferWithTypeName(m_BottomBorder, "m_BottomBorder", kIntTypeName);
}

IMPLEMENT_OBJECT_SERIALIZE(GUITexture)

void GUITexture::AwakeFromLoad(AwakeFromLoadMode mode)
{
    Super::AwakeFromLoad(mode);
    // The size is cached first because ApplyTexture passes the cached width and height on to
    // SetGUITextureScale.
    CacheTextureSize(m_Texture.Resolve());
    ApplyTexture();
}

Texture* GUITexture::GetTexture() const
{
    return m_Texture.Resolve();
}

void GUITexture::CacheTextureSize(Texture* texture)
{
    if (texture == nullptr)
    {
        // With no texture to ask about mip maps, the plain limit is kept. The cached width and
        // height stay as they were; RenderGUIElement compares them again once a texture is
        // present.
        m_CachedMipLimit = Texture::GetMasterTextureLimit();
        return;
    }
    m_CachedWidth = texture->GetDataWidth();
    m_CachedHeight = texture->GetDataHeight();
    m_CachedMipLimit = GUIMipLimit(*texture);
}

void GUITexture::SetTexture(Texture* texture)
{
    // Stored before ApplyTexture, which resolves m_Texture rather than taking the pointer.
    m_Texture = texture;
    CacheTextureSize(texture);
    ApplyTexture();
}

void GUITexture::SetColor(const ColorRGBAf& color)
{
    m_Color = color;
    ApplyTexture();
}

void GUITexture::SetBorders(int left, int right, int top, int bottom)
{
    // No sheet is rebuilt, since borders affect just the grid that RenderGUIElement computes on
    // each draw.
    m_LeftBorder = left;
    m_RightBorder = right;
    m_TopBorder = top;
    m_BottomBorder = bottom;
}

void GUITexture::ApplyTexture()
{
    // Makes sure the default shader's id is set before it is looked up below.
    GetGUITextureMaterial();
    Texture* texture = m_Texture.Resolve();
    Shader* shader = dynamic_pptr_cast<Shader>(Object::IDToPointer(s_DefaultShaderID));
    if (texture == nullptr || shader == nullptr)
        return;
    // Reached when both texture and shader exist; otherwise the previous sheet stays. Pointers
    // from GetPropertySheet are invalid after this. If no new sheet can be made, m_Sheet is null
    // and RenderGUIElement draws nothing.
    delete m_Sheet;
    m_Sheet = shader->CreatePropertySheet();
    if (m_Sheet != nullptr)
        SetGUITextureScale(*m_Sheet, *texture, m_CachedWidth, m_CachedHeight);
}

Rectf GUITexture::GetScreenRect(const Rectf& camera)
{
    Transform* transform = GetElementTransform();
    if (transform == nullptr)
        return Rectf(0.0f, 0.0f, 0.0f, 0.0f);
    const Vector3f position = transform->GetPosition();
    const Vector3f scale = transform->GetWorldScaleLossy();
    // The scale is a fraction of the camera's size centred on the position, and the inset adds
    // pixels. With width 800, position 0.5, scale 0.1, inset x -32 and inset width 64, left is -32
    // + 360 = 328 and right is 32 + 440 = 472.
    const float left = m_PixelInset.x + (position.x - scale.x * 0.5f) * camera.width;
    const float right = m_PixelInset.x + m_PixelInset.width + (position.x + scale.x * 0.5f) * camera.width;
    const float bottom = m_PixelInset.y + (position.y - scale.y * 0.5f) * camera.height;
    const float top = m_PixelInset.y + m_PixelInset.height + (position.y + scale.y * 0.5f) * camera.height;
    return Rectf(left, bottom, right - left, top - bottom);
}

void GUITexture::RenderGUIElement(const Rectf& camera)
{
    Texture* texture = m_Texture.Resolve();
    if (texture == nullptr || g_GfxDevice == nullptr)
        return;
    // Catches a texture whose size changed, or a new master texture limit, without anyone calling
    // SetTexture; the sheet's scale was computed from the old values.
    if (texture->GetDataWidth() != m_CachedWidth || texture->GetDataHeight() != m_CachedHeight ||
        GUIMipLimit(*texture) != m_CachedMipLimit)
    {
        CacheTextureSize(texture);
        ApplyTexture();
    }
    Shader* shader = GetGUITextureShader();
    // A texture faded to alpha 0 (a screen fade's overlay at rest) shows nothing.
    if (shader == nullptr || m_Sheet == nullptr ||
        shader->DrawsNothing(m_Sheet, ColorRGBA32::FromColorRGBAf(m_Color).a == 0))
        return;

    DeviceMVPMatricesState savedMatrices;
    // Covers the camera's size from (0, 0), leaving out its x and y, which agrees with
    // GetScreenRect using just width and height.
    LoadPixelMatrix(Rectf(0.0f, 0.0f, camera.width, camera.height), true);

    DynamicVBO& vbo = g_GfxDevice->GetDynamicVBO();
    void* vertexMemory = nullptr;
    void* indexMemory = nullptr;
    // The grid is used even when every border is 0. The columns are then x0, x0, x1, x1, so the
    // outer cells have no area and the middle one shows the whole texture.
    if (!vbo.GetChunk(kGUITextureChannels, kGUITextureSliceVertices, kGUITextureSliceIndices,
                      DynamicVBO::kDrawIndexedTriangles, &vertexMemory, &indexMemory))
        return;
    const Rectf rect = GetScreenRect(camera);
    const float x0 = SnapGUIEdge(rect.x);
    const float x1 = SnapGUIEdge(rect.x + rect.width);
    const float y0 = SnapGUIEdge(rect.y);
    const float y1 = SnapGUIEdge(rect.y + rect.height);
    // The cached size equals the texture's current one here, because of the comparison above.
    const float texelU = 1.0f / float(std::max(m_CachedWidth, 1));
    const float texelV = 1.0f / float(std::max(m_CachedHeight, 1));
    // This space has y up: the first row is the rectangle's bottom.
    const GUITextureSliceGrid grid = {
        {x0, x0 + float(m_LeftBorder), x1 - float(m_RightBorder), x1},
        {y0, y0 + float(m_BottomBorder), y1 - float(m_TopBorder), y1},
        {0.0f, float(m_LeftBorder) * texelU, 1.0f - float(m_RightBorder) * texelU, 1.0f},
        {0.0f, float(m_BottomBorder) * texelV, 1.0f - float(m_TopBorder) * texelV, 1.0f}};
    FillGUITextureSliceVertices(grid, GUIVertexColor(ColorRGBA32::FromColorRGBAf(m_Color)),
                                static_cast<GUITextureVertex*>(vertexMemory),
                                static_cast<UInt16*>(indexMemory));
    vbo.ReleaseChunk(kGUITextureSliceVertices, kGUITextureSliceIndices);

    // Passes are counted in the first subshader, matching the subshader index 0 given to
    // ApplyPass. A shader with no parsed form has no passes, so the filled chunk is not drawn.
    ShaderKit::IntShader* parsed = shader->GetShaderKitShader();
    const int passes =
        parsed != nullptr ? parsed->GetFirstSubShaderPassCount() : 0;
    for (int pass = 0; pass < passes; ++pass)
    {
        if (const ChannelAssigns* channels = shader->ApplyPass(0, pass, m_Sheet))
            vbo.DrawChunk(*channels, kSliceTriangles);
    }
}
