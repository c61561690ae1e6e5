/*
 * Draws and measures a GUI style: a background texture, then an image and text placed inside the
 * padding. Drawing snaps the rectangle to pixels and lets GetState choose the look; text editing
 * puts cursor, selection and composition marks between background and content. Drawing, cursor
 * placement, CalcSize and CalcHeight share GetGenerator for their text metrics. Colours, the
 * enabled flag and the default font come from one shared drawing state, and clipping narrows the
 * global clip rectangle, which must be put back afterwards.
 */
#include "Runtime/GUI/GUIStyle.h"
#include "Runtime/Math/FloatConversion.h"

#include <algorithm>
#include <cmath>

#include "Runtime/Camera/RenderLayers/GUITexture.h"
#include "Runtime/Filters/Misc/Font.h"
#include "Runtime/Filters/Misc/TextLayout.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GUI/GUIClip.h"
#include "Runtime/GUI/TextMeshGenerator2.h"
#include "Runtime/Graphics/BuiltinTextures.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Misc/ResourceManager.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Utilities/LogAssert.h"

namespace
{

const float kGUITabSize = 16.0f;

GUIDrawingState s_DrawingState;

// The material is kept by instance ID, so one destroyed from outside is noticed and made again.
struct GUIMaterialSlot
{
    const char* shaderName;
    int materialID;
};

GUIMaterialSlot s_BlitMaterial = {"Internal-GUITextureBlit.shader", 0};
GUIMaterialSlot s_ClipMaterial = {"Internal-GUITextureClip.shader", 0};
GUIMaterialSlot s_ClipTextMaterial = {"Internal-GUITextureClipText.shader", 0};

// Finds the slot's material or builds it from the built-in shader. When that fails the slot is
// left alone, so the next call tries again.
Material* GetGUIMaterial(GUIMaterialSlot& slot)
{
    if (Material* material = dynamic_pptr_cast<Material>(Object::IDToPointer(slot.materialID)))
        return material;
    Shader* shader = dynamic_pptr_cast<Shader>(GetBuiltinShader(slot.shaderName));
    Material* material = shader != nullptr ? Material::CreateMaterialFromShader(shader, kEngineObjectHideFlags) : nullptr;
    if (material == nullptr)
        return nullptr;
    slot.materialID = material->GetInstanceID();
    // GUI shaders multiply by the clip texture, so it is made along with the first material; later
    // calls find it alive.
    InitializeGUIClipTexture(material);
    return material;
}

ColorRGBAf Multiply(const ColorRGBAf& a, const ColorRGBAf& b)
{
    return ColorRGBAf(a.r * b.r, a.g * b.g, a.b * b.b, a.a * b.a);
}

// Half alpha while the GUI is disabled.
ColorRGBAf Dimmed(ColorRGBAf color)
{
    if (!s_DrawingState.enabled)
        color.a *= 0.5f;
    return color;
}

bool HasBackground(const GUIStyleState& state)
{
    return state.background.Resolve() != nullptr;
}

Vector2f ImageSize(Texture* image)
{
    return image != nullptr ? Vector2f(float(image->GetDataWidth()), float(image->GetDataHeight()))
                            : Vector2f(0.0f, 0.0f);
}

// How far the image shrinks to fit; between 0 and 1.
float FitScale(float a, float b)
{
    // Not above 1, so images are never enlarged, and 0 where text leaves no room. Room of 32 x 32
    // for an image of 64 x 32 gives min(0.5, 1) = 0.5.
    return std::clamp(std::min(a, b), 0.0f, 1.0f);
}

// Rectangles that do not meet give size 0, which SetGUIClipRect turns into a clip that shows
// nothing.
Rectf Intersect(const Rectf& a, const Rectf& b)
{
    const float x0 = std::max(a.x, b.x);
    const float y0 = std::max(a.y, b.y);
    const float x1 = std::min(a.GetXMax(), b.GetXMax());
    const float y1 = std::min(a.GetYMax(), b.GetYMax());
    return Rectf(x0, y0, std::max(x1 - x0, 0.0f), std::max(y1 - y0, 0.0f));
}

// An untextured-looking rectangle: the built-in white texture in colour.
void DrawWhiteRect(const Rectf& rect, const ColorRGBAf& color)
{
    DrawGUITexture_wrap(rect, GetWhiteTexture(), 0, 0, 0, 0, ColorRGBA32::FromColorRGBAf(color), GetGUIClipMaterial());
}

// Horizontal and vertical factors of a text anchor.
Vector2f AlignmentFactors(int anchor)
{
    // Anchors count row by row from the top left: 5 is column 2, row 1, giving (1, 0.5). Values
    // outside the range act like the top left.
    if (anchor < 0 || anchor > 8)
        return Vector2f(0.0f, 0.0f);
    return Vector2f(float(anchor % 3) * 0.5f, float(anchor / 3) * 0.5f);
}

// The size text and image take together where the style places the image;
// an unknown placement takes none.
Vector2f CombinedContentSize(int imagePosition, const Vector2f& textSize, const Vector2f& imageSize)
{
    // Side by side, widths add and the larger height counts; stacked, it is the other way round.
    // An image of 16 x 16 left of text of 40 x 12 takes 56 x 16.
    switch (imagePosition)
    {
    case GUIStyle::kImageLeft: return Vector2f(imageSize.x + textSize.x, std::max(imageSize.y, textSize.y));
    case GUIStyle::kImageAbove: return Vector2f(std::max(imageSize.x, textSize.x), imageSize.y + textSize.y);
    case GUIStyle::kImageOnly: return imageSize;
    case GUIStyle::kTextOnly: return textSize;
    default: return Vector2f(0.0f, 0.0f);
    }
}

} // namespace

GUIDrawingState& GetGUIDrawingState()
{
    return s_DrawingState;
}

void ResetGUIDrawingState()
{
    s_DrawingState = GUIDrawingState();
}

Material* GetGUIBlitMaterial()
{
    return GetGUIMaterial(s_BlitMaterial);
}

Material* GetGUIClipMaterial()
{
    return GetGUIMaterial(s_ClipMaterial);
}

Material* GetGUIClipTextMaterial()
{
    return GetGUIMaterial(s_ClipTextMaterial);
}

void CleanupGUIStyleClass()
{
    // The materials are ours; their shaders are built-in resources.
    for (GUIMaterialSlot* slot : {&s_BlitMaterial, &s_ClipMaterial, &s_ClipTextMaterial})
    {
        if (Object* material = Object::IDToPointer(slot->materialID))
            DestroySingleObject(material);
        slot->materialID = 0;
    }
}

// ---- Fonts and generators -------------------------------------------------------------------------

Font* GUIStyle::GetFont() const
{
    // The style's own font wins, then the drawing state's default, then the built-in one. Callers
    // must cope with null when even that is missing.
    if (Font* own = font.Resolve())
        return own;
    if (Font* fallback = s_DrawingState.defaultFont.Resolve())
        return fallback;
    if (Font* builtin = GetBuiltinFont())
        return builtin;
    LogString("Couldn't load default font or font material!");
    return nullptr;
}

void GUIStyle::SetDefaultFont(Font* font)
{
    s_DrawingState.defaultFont = font != nullptr ? font : GetBuiltinFont();
}

// Finds the text mesh for this style's settings. A null result means no font, or a wrapping style
// that shows just its image; callers treat it as no text.
TextMeshGenerator2* GUIStyle::GetGenerator(const Rectf& rect, const UTF16String& text, Texture* image) const
{
    Font* styleFont = GetFont();
    if (styleFont == nullptr)
        return nullptr;
    // A wrap width of 0 leaves the lines unbroken, so the rectangle plays no part here.
    if (!wordWrap)
        return TextMeshGenerator2::Get(text, styleFont, alignment, 0.0f, kGUITabSize, fontSize, fontStyle);
    if (imagePosition == kImageOnly)
        return nullptr;
    const Rectf content = padding.Remove(rect);
    float wrapWidth = content.width;
    if (imagePosition == kImageLeft && image != nullptr)
    {
        // The image takes its fitted width off the line. Content of 100 x 20 with an image of 40 x
        // 40 fits at min(2.5, 0.5) = 0.5, so 20 goes to the image and the text wraps at 80.
        const Vector2f size = ImageSize(image);
        if (size.x > 0.0f && size.y > 0.0f)
            wrapWidth -= RoundHalfUp(FitScale(content.width / size.x, content.height / size.y) * size.x);
    }
    const bool ownFont = font.Resolve() != nullptr;
    return TextMeshGenerator2::Get(text, styleFont, alignment, wrapWidth, kGUITabSize, ownFont ? fontSize : 0,
                                   ownFont ? fontStyle : 0);
}

float GUIStyle::GetFontLineHeight() const
{
    Font* styleFont = GetFont();
    return styleFont != nullptr ? styleFont->GetLineSpacingForSize(fontSize) : 0.0f;
}

float GUIStyle::GetLineHeight() const
{
    return GetFontLineHeight();
}

// ---- States ---------------------------------------------------------------------------------------

const GUIStyleState& GUIStyle::GetState(bool hover, bool active, bool on, bool focus) const
{
    // Later tests override earlier ones: hover, then focus, then active. A state counts only if
    // its background resolves. The states of an on control lie in the same order from kOnNormal,
    // so the offsets serve both halves.
    const int base = on ? kOnNormal : kNormal;
    const GUIStyleState* candidate = nullptr;
    auto counts = [this, base](int offset) { return HasBackground(states[base + offset]); };
    if (hover && counts(kHover))
        candidate = &states[base + kHover];
    if (focus)
    {
        // Focus without a background of its own borrows the hover look, even with the mouse
        // elsewhere.
        if (counts(kFocused))
            candidate = &states[base + kFocused];
        else if (counts(kHover))
            candidate = &states[base + kHover];
    }
    // Both flags are needed: a press dragged off the control loses the active look.
    if (active && hover && counts(kActive))
        candidate = &states[base + kActive];
    // A disabled GUI ignores pointer and focus; Dimmed does the rest when drawing.
    if (!s_DrawingState.enabled)
        candidate = nullptr;
    if (candidate != nullptr && HasBackground(*candidate))
        return *candidate;
    // With on set, counts looks from kOnNormal, so this asks for the on state's own background.
    // Without one the plain normal state serves, whether or not it has a background.
    if (on && counts(kNormal))
        return states[kOnNormal];
    return states[kNormal];
}

// A fixed size of 0 means not fixed, and the caller's size stands.
Rectf GUIStyle::GetStyleRect(const Rectf& rect) const
{
    return Rectf(rect.x, rect.y, fixedWidth != 0.0f ? fixedWidth : rect.width,
                 fixedHeight != 0.0f ? fixedHeight : rect.height);
}

// ---- Drawing --------------------------------------------------------------------------------------

void GUIStyle::Draw(const Rectf& rect, const UTF16String& text, Texture* image, bool hover, bool active, bool on,
                    bool focus) const
{
    const Rectf styled = GetStyleRect(rect);
    // Rounds the edges and not the size, so boxes that share an edge still meet. From x 10.4 and
    // width 20.4 come edges 10 and 31, a width of 21.
    const float x0 = RoundHalfUp(styled.x), x1 = RoundHalfUp(styled.x + styled.width);
    const float y0 = RoundHalfUp(styled.y), y1 = RoundHalfUp(styled.y + styled.height);
    const Rectf snapped(x0, y0, x1 - x0, y1 - y0);
    const GUIStyleState& state = GetState(hover, active, on, focus);
    DrawBackground(snapped, state);
    DrawContent(snapped, text, image, state);
}

void GUIStyle::DrawWithTextSelection(const Rectf& rect, const UTF16String& text, Texture* image, bool hover,
                                     bool active, bool on, bool focus, bool composition, int first, int last,
                                     const ColorRGBAf& cursorColor, const ColorRGBAf& selectionColor) const
{
    const Rectf styled = GetStyleRect(rect);
    const Rectf snapped(RoundHalfUp(styled.x), RoundHalfUp(styled.y), RoundHalfUp(styled.width), RoundHalfUp(styled.height));
    const GUIStyleState& state = GetState(hover, active, on, focus);
    DrawBackground(snapped, state);
    // The marks go down between background and content, so the text stays readable on top of them.
    if (focus)
    {
        // A composition is underlined instead of highlighted; setting first to last then leaves
        // DrawCursorAndSelection a plain cursor at its end.
        if (composition)
        {
            DrawComposition(snapped, text, image, first, last, state);
            first = last;
        }
        DrawCursorAndSelection(snapped, text, image, first, last, cursorColor, selectionColor);
    }
    DrawContent(snapped, text, image, state);
}

void GUIStyle::DrawBackground(const Rectf& rect, const GUIStyleState& state) const
{
    Texture* background = state.background.Resolve();
    if (background == nullptr)
        return;
    const ColorRGBAf color = Dimmed(Multiply(s_DrawingState.color, s_DrawingState.backgroundColor));
    // Overflow lets the background reach past the layout rectangle without moving the content: 3
    // on the left and 2 on the right make it 5 wider.
    const Rectf grown(rect.x - overflow.left, rect.y - overflow.top, rect.width + overflow.left + overflow.right,
                      rect.height + overflow.top + overflow.bottom);
    DrawGUITexture_wrap(grown, background, border.left, border.right, border.top, border.bottom,
                        ColorRGBA32::FromColorRGBAf(color), GetGUIClipMaterial());
}

// Measures the text first, fits the image into the room, aligns the two as one block, then draws
// them, inside a narrower clip if the block is too large.
void GUIStyle::DrawContent(const Rectf& rect, const UTF16String& text, Texture* image,
                           const GUIStyleState& state) const
{
    const Rectf content = padding.Remove(rect);
    TextMeshGenerator2* generator = nullptr;
    Vector2f textSize(0.0f, 0.0f);
    if (imagePosition != kImageOnly && text.length > 0)
    {
        generator = GetGenerator(rect, text, image);
        if (generator != nullptr)
            textSize = Vector2f(generator->GetBlockRect().width, generator->GetBlockRect().height);
    }
    Vector2f imageSize = imagePosition != kTextOnly ? ImageSize(image) : Vector2f(0.0f, 0.0f);

    auto scaleImage = [&imageSize](float k) { imageSize = Vector2f(RoundHalfUp(k * imageSize.x), RoundHalfUp(k * imageSize.y)); };
    // A missing image has width 0 and would be divided by below.
    if (imageSize.x > 0.0f)
    {
        switch (imagePosition)
        {
        case kImageLeft:
            // The text keeps its width and the image gets the rest. Content of 100 x 20, text 70
            // wide and an image of 40 x 40 give min(30 / 40, 20 / 40) = 0.5, an image of 20 x 20.
            scaleImage(FitScale((content.width - textSize.x) / imageSize.x, content.height / imageSize.y));
            break;
        case kImageAbove:
            scaleImage(FitScale(content.width / imageSize.x, (content.height - textSize.y) / imageSize.y));
            break;
        case kImageOnly:
            scaleImage(std::min(std::min(content.width / imageSize.x, content.height / imageSize.y), 1.0f));
            break;
        default:
            break;
        }
    }
    const Vector2f size = CombinedContentSize(imagePosition, textSize, imageSize);

    const Vector2f factors = AlignmentFactors(alignment);
    // The anchor shares out the spare room: content 100 wide, a block 60 wide and factor 0.5 move
    // the block in by 20. A block larger than the content makes the room negative, so a centred
    // one sticks out on both sides.
    const Vector2f position(RoundHalfUp(content.x + (content.width - size.x) * factors.x + contentOffset.x),
                            RoundHalfUp(content.y + (content.height - size.y) * factors.y + contentOffset.y));

    const ColorRGBAf contentColor = Multiply(s_DrawingState.color, s_DrawingState.contentColor);
    // Text takes the state's colour on top of the shared ones; the image does not follow the
    // state.
    const ColorRGBAf textColor = Dimmed(Multiply(state.textColor, contentColor));
    const ColorRGBAf imageColor = Dimmed(contentColor);

    Rectf imageRect, textRect;
    switch (imagePosition)
    {
    case kImageLeft:
        if (imageSize.x > 0.0f)
            imageRect = Rectf(position.x, position.y + (size.y - imageSize.y) * 0.5f, imageSize.x, imageSize.y);
        if (textSize.x > 0.0f)
            textRect = Rectf(image != nullptr ? position.x + imageSize.x + 1.0f : position.x,
                             position.y + (size.y - textSize.y) * 0.5f, textSize.x, textSize.y);
        break;
    case kImageAbove:
        if (imageSize.x > 0.0f)
            imageRect = Rectf(RoundHalfUp(position.x + (size.x - imageSize.x) * 0.5f), position.y, imageSize.x, imageSize.y);
        if (textSize.x > 0.0f)
            textRect = Rectf(RoundHalfUp(position.x + (size.x - textSize.x) * 0.5f), position.y + imageSize.y, textSize.x,
                             textSize.y);
        break;
    case kImageOnly:
        if (imageSize.x > 0.0f)
            imageRect = Rectf(RoundHalfUp(position.x + (size.x - imageSize.x) * 0.5f), position.y, imageSize.x, imageSize.y);
        break;
    case kTextOnly:
        if (textSize.x > 0.0f)
            textRect = Rectf(position.x, position.y, textSize.x, textSize.y);
        break;
    default:
        break;
    }

    const bool clips = textClipping != 0 && (size.x > content.width || size.y > content.height);
    // A copy, since GetGUIClipRect returns a reference to the very rectangle that SetGUIClipRect
    // overwrites.
    const Rectf previousClip = GetGUIClipRect();
    if (clips)
    {
        const Rectf cut(content.x + contentOffset.x + clipOffset.x, content.y + contentOffset.y + clipOffset.y,
                        content.width, content.height);
        // Cut with the current clip, so the content cannot show outside the group or scroll view
        // around it.
        SetGUIClipRect(Intersect(cut, previousClip));
    }
    // A generator exists only if GetFont found a font, so the dereference holds.
    if (textRect.width != 0.0f && generator != nullptr)
        DrawTextMesh(textRect, *generator, *GetFont(), textColor);
    if (imageRect.width != 0.0f)
        DrawGUITexture_wrap(imageRect, image, 0, 0, 0, 0, ColorRGBA32::FromColorRGBAf(imageColor),
                            GetGUIClipMaterial());
    if (clips)
        SetGUIClipRect(previousClip);
}

void GUIStyle::DrawTextMesh(const Rectf& rect, TextMeshGenerator2& generator, Font& textFont, const ColorRGBAf& color)
{
    Material* material = GetGUIClipTextMaterial();
    if (material == nullptr || g_GfxDevice == nullptr)
        return;
    static FastPropertyName s_Color, s_MainTex;
    if (s_Color.index == -1)
    {
        s_Color.Init("_Color");
        s_MainTex.Init("_MainTex");
    }
    material->SetColor(s_Color, color);
    Texture* atlas = textFont.GetTexture();
    if (atlas == nullptr)
    {
        if (Material* fontMaterial = textFont.GetMaterial().Resolve())
            atlas = fontMaterial->GetTexture(s_MainTex);
    }
    // Colour and texture sit on one material shared by the text drawn here, so both must be set
    // for each mesh before SetPass.
    material->SetTexture(s_MainTex, atlas);
    // A text faded to alpha 0 (GUI.color or its style's) shows nothing.
    if (material->DrawsNothing())
        return;

    GfxDevice& device = *g_GfxDevice;
    // Saved here and put back at the end, because the GUI draws that follow rely on the identity
    // view set up for the repaint.
    const Matrix4x4f savedView = device.GetViewMatrix();
    const Matrix4x4f savedWorld = device.GetWorldMatrix();
    const Vector2f origin = generator.GetTextOffset(rect);
    const float scale = textFont.GetCellTexelScale();
    Matrix4x4f view;
    view.SetTranslate(Vector3f(origin.x, origin.y, 0.0f));
    // The mesh is larger than its GUI size by scale, so a scale of 2 halves it. Eye space comes
    // out in GUI units, which the clip texture matrix expects.
    view.Scale(Vector3f(1.0f / scale, 1.0f / scale, 1.0f));
    device.SetViewMatrix(view);
    const int passes = material->GetPassCount();
    for (int pass = 0; pass < passes; ++pass)
    {
        if (const ChannelAssigns* channels = material->SetPass(pass))
            generator.Render(*channels);
    }
    device.SetViewMatrix(savedView);
    device.SetWorldMatrix(savedWorld);
}

// ---- Text editing ---------------------------------------------------------------------------------

Vector2f GUIStyle::GetCursorPixelPosition(const Rectf& rect, const UTF16String& text, Texture* image,
                                          int index) const
{
    TextMeshGenerator2* generator = GetGenerator(rect, text, image);
    if (generator == nullptr)
        return Vector2f(0.0f, 0.0f);
    // The result includes clipOffset; the methods that draw a cursor, selection or underline
    // subtract it again.
    return generator->GetCursorPosition(padding.Remove(rect), index) + contentOffset + clipOffset;
}

int GUIStyle::GetCursorStringIndex(const Rectf& rect, const UTF16String& text, Texture* image,
                                   const Vector2f& position) const
{
    TextMeshGenerator2* generator = GetGenerator(rect, text, image);
    if (generator == nullptr)
        return 0;
    // Takes off the same two offsets that GetCursorPixelPosition adds, so a position from there
    // can be looked up here.
    return generator->GetCursorIndex(padding.Remove(rect), position - contentOffset - clipOffset);
}

void GUIStyle::DrawCursor(const Rectf& rect, const UTF16String& text, Texture* image, int index,
                          const ColorRGBAf& color) const
{
    if (!s_DrawingState.enabled)
        return;
    const Vector2f p = GetCursorPixelPosition(rect, text, image, index);
    DrawWhiteRect(Rectf(p.x - clipOffset.x, p.y - clipOffset.y, 1.0f, GetFontLineHeight()),
                  Multiply(color, s_DrawingState.color));
}

// Narrows the clip for a style that clips and returns the one before. The caller must restore it
// under the same textClipping test.
Rectf GUIStyle::BeginEditingClip(const Rectf& content) const
{
    const Rectf previous = GetGUIClipRect();
    if (textClipping != 0)
    {
        Rectf cut = Intersect(content, previous);
        cut.x += contentOffset.x + clipOffset.x;
        cut.y += contentOffset.y + clipOffset.y;
        SetGUIClipRect(cut);
    }
    return previous;
}

void GUIStyle::DrawCursorAndSelection(const Rectf& rect, const UTF16String& text, Texture* image, int first,
                                      int last, const ColorRGBAf& cursorColor,
                                      const ColorRGBAf& selectionColor) const
{
    if (!s_DrawingState.enabled)
        return;
    const float h = GetFontLineHeight();
    const Rectf content = padding.Remove(rect);
    const Rectf previousClip = BeginEditingClip(content);
    if (first == last)
    {
        const Vector2f p = GetCursorPixelPosition(rect, text, image, first);
        float x = p.x - clipOffset.x;
        // A cursor after the last character at the right edge would be cut off.
        if (first == text.length && x >= rect.x + rect.width)
            x -= 1.0f;
        DrawWhiteRect(Rectf(x, p.y - clipOffset.y, 1.0f, h), Multiply(cursorColor, s_DrawingState.color));
    }
    else
    {
        // Sorted, so a selection made backwards, with last before first, gives the same boxes.
        const Vector2f a = GetCursorPixelPosition(rect, text, image, std::min(first, last)) - clipOffset;
        const Vector2f b = GetCursorPixelPosition(rect, text, image, std::max(first, last)) - clipOffset;
        const ColorRGBAf color = Multiply(selectionColor, s_DrawingState.color);
        if (a.y == b.y)
        {
            DrawWhiteRect(Rectf(a.x, a.y, b.x - a.x + 1.0f, h), color);
        }
        else
        {
            // Three boxes: from a to the right edge, the full lines between, and from the left
            // edge to b. With h 16, a.y 0 and b.y 48 the middle one starts at 16 and is 32 high;
            // on neighbouring lines its height is 0.
            DrawWhiteRect(Rectf(a.x, a.y, content.x + content.width - a.x, h), color);
            DrawWhiteRect(Rectf(content.x, a.y + h, content.width, b.y - a.y - h), color);
            if (b.x != content.x)
                DrawWhiteRect(Rectf(content.x, b.y, b.x - content.x + 1.0f, h), color);
        }
    }
    if (textClipping != 0)
        SetGUIClipRect(previousClip);
}

void GUIStyle::DrawComposition(const Rectf& rect, const UTF16String& text, Texture* image, int first, int last,
                               const GUIStyleState& state) const
{
    if (!s_DrawingState.enabled)
        return;
    const float h = GetFontLineHeight();
    const Rectf content = padding.Remove(rect);
    const Rectf previousClip = BeginEditingClip(content);
    const ColorRGBAf color = Multiply(Multiply(state.textColor, s_DrawingState.color), s_DrawingState.contentColor);
    const Vector2f a = GetCursorPixelPosition(rect, text, image, std::min(first, last)) - clipOffset;
    const Vector2f b = GetCursorPixelPosition(rect, text, image, std::max(first, last)) - clipOffset;
    // Thickness grows with the font but stays at least a pixel. For h 20 it is 1, as 0.6 would be
    // too thin, and the line lies at 19 - 1 = 18; for h 40 it is 1.2, at 36.8.
    const float thickness = std::max(1.0f, 0.03f * h);
    const float underline = 0.95f * h - thickness;
    const float lineStep = std::ceil(h);
    float x = a.x, y = a.y;
    // A line height below one pixel would never reach the last line: only
    // its piece is drawn then.
    while (lineStep >= 1.0f && y < b.y - 0.01f)
    {
        DrawWhiteRect(Rectf(x, y + underline, content.x + content.width - x + 1.0f, thickness), color);
        y += lineStep;
        // Lines after the first start at the left edge of the content.
        x = content.x;
    }
    DrawWhiteRect(Rectf(x, y + underline, b.x - x + 1.0f, thickness), color);
    if (textClipping != 0)
        SetGUIClipRect(previousClip);
}

// ---- Measuring ------------------------------------------------------------------------------------

Vector2f GUIStyle::CalcSize(const UTF16String& text, Texture* image) const
{
    if (fixedWidth != 0.0f && fixedHeight != 0.0f)
        return Vector2f(fixedWidth, fixedHeight);
    Vector2f textSize(0.0f, 0.0f);
    if (text.length > 0 && imagePosition != kImageOnly)
    {
        // Without word wrap the empty rectangle does not matter, since GetGenerator ignores it and
        // the text is measured on unbroken lines.
        if (TextMeshGenerator2* generator = GetGenerator(Rectf(0.0f, 0.0f, 0.0f, 0.0f), text, image))
            textSize = Vector2f(generator->GetBlockRect().width, generator->GetBlockRect().height);
    }
    const Vector2f imageSize = image != nullptr && imagePosition != kTextOnly ? ImageSize(image) : Vector2f(0.0f, 0.0f);
    Vector2f size = CombinedContentSize(imagePosition, textSize, imageSize);
    // Empty content still takes a line, so an empty text field does not collapse: a line height of
    // 16 with padding of 4 above and below makes it 24 high.
    if (image == nullptr && text.length == 0 && imagePosition != kImageOnly)
        size.y = GetFontLineHeight();
    // A fixed axis is used as it is; the other one gets the padding added.
    return Vector2f(fixedWidth != 0.0f ? fixedWidth : padding.left + padding.right + size.x,
                    fixedHeight != 0.0f ? fixedHeight : padding.top + padding.bottom + size.y);
}

float GUIStyle::CalcHeight(const UTF16String& text, Texture* image, float width) const
{
    if (fixedHeight != 0.0f)
        return fixedHeight;
    // The height is not known yet; 1000 is tall enough that usually only the width shrinks an
    // image beside wrapped text.
    TextMeshGenerator2* generator = GetGenerator(Rectf(0.0f, 0.0f, width, 1000.0f), text, image);
    const float textHeight = generator != nullptr ? generator->GetBlockRect().height : 0.0f;
    const float imageHeight = ImageSize(image).y;
    float height = 0.0f;
    switch (imagePosition)
    {
    case kImageLeft:
        height = std::max(textHeight, imageHeight);
        break;
    case kImageAbove:
        height = textHeight + imageHeight;
        break;
    case kImageOnly:
        height = imageHeight;
        break;
    case kTextOnly:
        height = textHeight;
        break;
    default:
        break;
    }
    return height + padding.top + padding.bottom;
}

void GUIStyle::CalcMinMaxWidth(const UTF16String& text, Texture* image, float& outMin, float& outMax) const
{
    if (fixedWidth != 0.0f)
    {
        outMin = outMax = fixedWidth;
        return;
    }
    float width = 0.0f;
    if (Font* styleFont = GetFont())
    {
        const bool ownFont = font.Resolve() != nullptr;
        // Measured with wrap width 0 even for a wrapping style, because the maximum is the width
        // of the unbroken text.
        if (TextMeshGenerator2* generator = TextMeshGenerator2::Get(
                text, styleFont, alignment, 0.0f, kGUITabSize, ownFont ? fontSize : 0, ownFont ? fontStyle : 0))
            width = generator->GetBlockRect().width;
    }
    outMax = width;
    // Wrapping text may shrink to 32, or to its own width if that is less: 200 gives 32 to 200,
    // and 20 gives 20 to 20.
    outMin = wordWrap ? std::min(width, 32.0f) : width;
    if (image != nullptr)
    {
        const float imageWidth = float(image->GetDataWidth());
        switch (imagePosition)
        {
        // Stacked, the wider part decides; with the image on the left its width is added to both
        // ends of the range, so 16 beside 32 to 200 makes 48 to 216.
        case kImageAbove:
            outMin = std::max(outMin, imageWidth);
            outMax = std::max(outMax, imageWidth);
            break;
        case kImageOnly:
            outMin = outMax = imageWidth;
            break;
        case kImageLeft:
            outMin += imageWidth;
            outMax += imageWidth;
            break;
        default:
            break;
        }
    }
    outMin += padding.left + padding.right;
    outMax += padding.left + padding.right;
}
