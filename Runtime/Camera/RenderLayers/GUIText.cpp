/*
 * Turns a UTF-8 string into textured quads and draws them for one camera. The text is converted to
 * UTF-16 units, which are kept between frames; drawing picks a font and material, has a TextLayout
 * write the quads into the device's dynamic vertex buffer, sets the matrices and draws that chunk
 * once per shader pass. GetScreenRect feeds the same layout settings to a bounds computation
 * instead. m_UnitsValid links text and units: Reset and reading stored data clear it, and the code
 * that uses the units converts first when it is clear.
 */
#include "Runtime/Camera/RenderLayers/GUIText.h"

#include <cmath>

#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/ObjectSerialize.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/DeviceMVPMatricesState.h"
#include "Runtime/Camera/RenderManager.h"
#include "Runtime/Filters/Misc/Font.h"
#include "Runtime/Filters/Misc/TextLayout.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/VBO.h"
#include "Runtime/GfxDevice/opengles/DynamicVBOGLES.h"
#include "Runtime/Graphics/Transform.h"
#include "Runtime/Shaders/IntShader.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Utilities/LogAssert.h"
#include "Runtime/Utilities/Word.h"

namespace
{

// Screen units per unit of transform scale of a scaled text.
const float kScaledTextUnit = 0.05f;
// Has to describe the layout of TextVertex, because Generate writes that type into the chunk
// requested with this mask.
const uint32_t kTextChannels = kVertexChannelMaskVertex | kVertexChannelMaskUV;

// Whether the missing built-in font (or its material) was reported.
bool s_ReportedDefaultFont = false;

} // namespace

GUIText::GUIText(BaseAllocator* allocator, ObjectCreationMode mode)
    : GUIElement(allocator, mode), m_PixelOffset(0.0f, 0.0f)
{
}

GUIText::~GUIText()
{
}

void GUIText::CleanupClass()
{
    // Lets a missing built-in font be reported again after the class is set up anew.
    s_ReportedDefaultFont = false;
}

void GUIText::Reset()
{
    Super::Reset();
    m_Text.clear();
    m_Anchor = 0;
    m_Alignment = 0;
    m_PixelOffset = Vector2f(0.0f, 0.0f);
    m_LineSpacing = 1.0f;
    m_TabSize = 4.0f;
    m_PixelCorrect = true;
    // m_Units still holds the old string here; the next use converts the emptied text.
    m_UnitsValid = false;
}

template <class TransferFunction> void GUIText::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    // The calls below fix the order of the stored fields, so moving one changes the stored form.
    transfer.SetVersion(3);
    transfer.Transfer(m_Text, "m_Text", kGUIElementFieldFlag);
    transfer.Transfer(m_Anchor, "m_Anchor", kGUIElementFieldFlag);
    transfer.Transfer(m_Alignment, "m_Alignment", kGUIElementFieldFlag);
    TRANSFER(m_PixelOffset);
    TRANSFER(m_LineSpacing);
    TRANSFER(m_TabSize);
    TRANSFER(m_Font);
    TRANSFER(m_Material);
    transfer.TransferWithTypeName(m_FontSize, "m_FontSize", kIntTypeName);
    transfer.TransferWithTypeName(m_FontStyle, "m_FontStyle", kIntTypeName);
    TRANSFER(m_PixelCorrect);
    transfer.Align();
    if (transfer.IsReading())
        m_UnitsValid = false;
}

IMPLEMENT_OBJECT_SERIALIZE(GUIText)

void GUIText::AwakeFromLoad(AwakeFromLoadMode mode)
{
    Super::AwakeFromLoad(mode);
    // Converting now reports malformed text at load instead of at its first draw.
    ConvertText();
}

void GUIText::SetText(const std::string& text)
{
    m_Text = text;
    ConvertText();
}

void GUIText::ConvertText()
{
    // Set before the conversion, so text that fails is tried and reported once, not again every
    // frame.
    m_UnitsValid = true;
    m_ReportedTooLong = false;
    if (!ConvertUTF8toUTF16(m_Text, m_Units))
    {
        // Drops whatever the failed conversion left; drawing and measuring both stop at empty
        // units.
        m_Units.clear();
        ErrorStringObject("GUIText: the text is not valid UTF-8; nothing is drawn.", this);
    }
}

// ---- Font and material -------------------------------------------------------------------

Font* GUIText::GetFont() const
{
    if (Font* font = m_Font.Resolve())
        return font;
    // Falls back on the font alone, since measuring needs no material.
    return GetBuiltinFont();
}

// Font and material fall back separately: a text with its own font but no usable material keeps
// that font and takes the built-in font's material. On return both are set or both are null.
void GUIText::GetFontAndMaterial(Font*& outFont, Material*& outMaterial)
{
    outFont = m_Font.Resolve();
    outMaterial = m_Material.Resolve();
    if (outMaterial == nullptr && outFont != nullptr)
        outMaterial = outFont->GetMaterial().Resolve();
    if (outFont != nullptr && outMaterial != nullptr)
        return;

    Font* builtin = GetBuiltinFont();
    Material* builtinMaterial = builtin != nullptr ? builtin->GetMaterial().Resolve() : nullptr;
    if (builtin == nullptr || builtinMaterial == nullptr)
    {
        // The flag is shared by all texts, so a missing default gives one log line, not one per
        // text and frame.
        if (!s_ReportedDefaultFont)
        {
            s_ReportedDefaultFont = true;
            LogString(builtin == nullptr ? "Couldn't load default font!"
                                         : "Couldn't load default font material!");
        }
        // Clears even the half that was found, so callers never get a font without a material or
        // the reverse.
        outFont = nullptr;
        outMaterial = nullptr;
        return;
    }
    if (outFont == nullptr)
        outFont = builtin;
    if (outMaterial == nullptr)
        outMaterial = builtinMaterial;
}

void GUIText::SetMaterial(Material* material)
{
    m_Material = material;
}

void GUIText::SetFont(Font* font)
{
    m_Font = font;
}

Material* GUIText::GetMaterial()
{
    // Its own, else its font's, else the built-in font's, whatever the font.
    if (Material* material = m_Material.Resolve())
        return material;
    if (Font* font = m_Font.Resolve())
    {
        if (Material* material = font->GetMaterial().Resolve())
            return material;
    }
    // Reached when neither the text nor its font gives a material, so the result is the built-in
    // font's or null. Asking this first would lose the text's own material when it has no font and
    // the built-in one is missing.
    Font* font;
    Material* material;
    GetFontAndMaterial(font, material);
    return material;
}

// ---- Drawing -------------------------------------------------------------------------------

void GUIText::FillLayout(Font& font, TextLayout& layout)
{
    // Drawing and measuring both fill their layout here, which keeps the measured bounds in step
    // with the drawn quads.
    if (!m_UnitsValid)
        ConvertText();
    layout.SetFont(&font);
    layout.UseText(m_Units.data(), m_Units.size());
    layout.offsetZ = 0.0f;
    layout.alignment = m_Alignment;
    layout.anchor = m_Anchor;
    layout.characterSize = !m_PixelCorrect && !font.IsGridFont() ? kRectFontCharacterScale : 1.0f;
    layout.lineSpacing = m_LineSpacing;
    // The tab size counts the font's tab units: 4 with a unit of 8 gives 32.
    layout.tabSize = m_TabSize * font.GetTabUnit();
    layout.pixelCorrect = m_PixelCorrect;
    layout.fontSize = m_FontSize;
    layout.fontStyle = m_FontStyle;
}

void GUIText::RenderGUIElement(const Rectf& camera)
{
    if (!m_UnitsValid)
        ConvertText();
    if (m_Units.empty() || g_GfxDevice == nullptr)
        return;
    Font* font;
    Material* material;
    GetFontAndMaterial(font, material);
    Transform* transform = GetElementTransform();
    // A text whose colour has faded to alpha 0 shows nothing.
    if (font == nullptr || material == nullptr || transform == nullptr || material->DrawsNothing())
        return;
    // Four vertices a code unit must stay within 16-bit indexes.
    if (m_Units.size() > size_t(kDynamicVBOMaxQuads))
    {
        // One report per text: the flag stays set until ConvertText runs for new text.
        if (!m_ReportedTooLong)
        {
            m_ReportedTooLong = true;
            ErrorStringObject(FormatString("GUIText: %u characters are more than the %d one text can draw.",
                                           unsigned(m_Units.size()), int(kDynamicVBOMaxQuads)),
                              this);
        }
        return;
    }

    TextLayout layout;
    FillLayout(*font, layout);
    DynamicVBO& vbo = g_GfxDevice->GetDynamicVBO();
    const uint32_t units = uint32_t(m_Units.size());
    void* vertexMemory = nullptr;
    void* indexMemory = nullptr;
    // Reserves the worst case, a quad for every code unit: 10 units ask for 40 vertices and 60
    // indices. Generate then returns the counts it really used.
    if (!vbo.GetChunk(kTextChannels, units * 4, units * 6, DynamicVBO::kDrawIndexedTriangles, &vertexMemory,
                      &indexMemory))
        return;
    int vertexCount = 0;
    int indexCount = 0;
    AABB bounds;
    layout.Generate(static_cast<TextVertex*>(vertexMemory), static_cast<UInt16*>(indexMemory), vertexCount,
                    indexCount, bounds);
    // The chunk is handed back even when no quad came out, and before any draw from it; hence the
    // test for zero indices follows.
    vbo.ReleaseChunk(uint32_t(vertexCount), uint32_t(indexCount));
    if (indexCount == 0)
        return;

    // Must be constructed before either branch below loads a matrix, or it would capture the
    // text's matrices instead of the caller's.
    DeviceMVPMatricesState savedMatrices;
    const Vector3f position = transform->GetPosition();
    Matrix4x4f view;
    if (m_PixelCorrect)
    {
        LoadPixelMatrix(Rectf(0.0f, 0.0f, camera.width, camera.height), true);
        // Rounds the origin to a whole pixel: width 800, position 0.5 and offset 10 give
        // floor(410.5) = 410. A fractional origin would put glyph texels between pixels.
        const float x = std::floor(m_PixelOffset.x + position.x * camera.width + 0.5f);
        const float y = std::floor(m_PixelOffset.y + position.y * camera.height + 0.5f);
        // Layout units are font texels here; a texel scale of 2 makes each one half a pixel.
        const float texel = 1.0f / font->GetCellTexelScale();
        view.SetTranslate(Vector3f(x, y, 0.0f));
        view.Scale(Vector3f(texel, texel, 1.0f));
    }
    else
    {
        Matrix4x4f projection;
        // The screen spans 0 to 1 on both axes, so scaled text keeps its share of the picture at
        // any resolution. Pixel offsets are therefore divided by the camera's size below: 80
        // pixels of 800 become 0.1.
        projection.SetOrtho(0.0f, 1.0f, 0.0f, 1.0f, -1.0f, 100.0f);
        g_GfxDevice->SetProjectionMatrix(projection);
        const Vector3f scale = transform->GetWorldScaleLossy();
        view.SetTranslate(Vector3f(position.x + m_PixelOffset.x / camera.width,
                                   position.y + m_PixelOffset.y / camera.height, 0.0f));
        // A transform scale of 2 makes one layout unit 0.1 of the screen. The scale acts on the
        // vertices before the translation, so it leaves the text's position alone.
        view.Scale(Vector3f(kScaledTextUnit * scale.x, kScaledTextUnit * scale.y, 1.0f));
    }
    g_GfxDevice->SetViewMatrix(view);

    Shader* shader = material->GetShader();
    ShaderKit::IntShader* parsed = shader != nullptr ? shader->GetShaderKitShader() : nullptr;
    // Without a shader or its parsed form there are no passes and nothing is drawn.
    const int passes =
        parsed != nullptr ? parsed->GetFirstSubShaderPassCount() : 0;
    for (int pass = 0; pass < passes; ++pass)
    {
        // Every pass draws the same chunk; a pass that yields no channels is skipped. The count is
        // in triangles, so 60 indices make 20.
        if (const ChannelAssigns* channels = material->SetPassWithShader(pass, shader, 0))
            vbo.DrawChunk(*channels, indexCount / 3);
    }
}

Rectf GUIText::GetScreenRect(const Rectf& camera)
{
    if (!m_UnitsValid)
        ConvertText();
    Font* font = GetFont();
    Transform* transform = GetElementTransform();
    // Returns an empty rectangle at the origin when there is nothing to measure.
    if (m_Units.empty() || font == nullptr || transform == nullptr)
        return Rectf(0.0f, 0.0f, 0.0f, 0.0f);
    TextLayout layout;
    FillLayout(*font, layout);
    const AABB bounds = layout.ComputeBounds();
    const Vector3f centre = bounds.GetCenter();
    const Vector3f extent = bounds.GetExtent();
    RenderManager* manager = GetRenderManagerPtr();
    // Without a render manager the camera's rectangle stands in for the window.
    const Rectf window = manager != nullptr ? manager->GetWindowRect() : camera;
    const Vector3f position = transform->GetPosition();
    if (!m_PixelCorrect)
    {
        const Vector3f lossy = transform->GetWorldScaleLossy();
        const Vector2f scale(kScaledTextUnit * lossy.x, kScaledTextUnit * lossy.y);
        // Works in 0 to 1 units and converts to pixels at the end. With position 0.5, no offset,
        // centre 0, extent 4 and transform scale 1, halfX is 0.2; a window 800 wide gives x = 240
        // and width 320.
        const float centreX = m_PixelOffset.x / camera.width + position.x + centre.x * scale.x;
        const float centreY = m_PixelOffset.y / camera.height + position.y + centre.y * scale.y;
        const float halfX = extent.x * scale.x;
        const float halfY = extent.y * scale.y;
        return Rectf((centreX - halfX) * window.width, (centreY - halfY) * window.height,
                     2.0f * halfX * window.width, 2.0f * halfY * window.height);
    }
    const float k = 1.0f / font->GetCellTexelScale();
    // Only the origin is rounded, as in drawing; the bounds are added unrounded. An origin of 410
    // with centre 30, extent 30 and k 0.5 gives x = 410 and width 30.
    const float x =
        std::floor(m_PixelOffset.x + window.width * position.x + 0.5f) + centre.x * k - extent.x * k;
    const float y =
        std::floor(m_PixelOffset.y + window.height * position.y + 0.5f) + centre.y * k - extent.y * k;
    return Rectf(x, y, 2.0f * extent.x * k, 2.0f * extent.y * k);
}
