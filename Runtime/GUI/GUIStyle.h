#pragma once
// The native GUI style: how an immediate-mode control looks and how big its
// content is. The managed style keeps every setting and copies them here
// whenever they change; drawing and measuring happen here. A control picks
// one of eight visual states, draws the state's background sliced by the
// border, then lays its text and image out inside the padding (alignment,
// offsets, image position) and cuts what overflows when text clipping is on
// (through the clip rectangle and clip texture, GUIClip.h). Text goes through
// the cached text generator, textures through DrawGUITexture.
//
// Also here: the GUI-wide colours and enabled flag the managed GUI sets
// before drawing, the default font, and the three GUI materials. Rectangles
// are in the current clip's GUI coordinates. Main thread only.

#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/GUI/UTF16String.h"
#include "Runtime/Math/Color.h"
#include "Runtime/Math/Rect.h"
#include "Runtime/Math/Vector2.h"

class Font;
class Texture;
class TextMeshGenerator2;
namespace Kestrom
{
class Material;
}

struct GUIStyleState
{
    PPtr<Texture> background;
    ColorRGBAf textColor = ColorRGBAf(0.0f, 0.0f, 0.0f, 1.0f);
};

struct GUIRectOffset
{
    int left = 0;
    int right = 0;
    int top = 0;
    int bottom = 0;

    // The rectangle shrunk by the offsets.
    Rectf Remove(const Rectf& rect) const
    {
        return Rectf(rect.x + left, rect.y + top, rect.width - left - right, rect.height - top - bottom);
    }
};

// The GUI-wide values the managed GUI writes before drawing.
struct GUIDrawingState
{
    ColorRGBAf color = ColorRGBAf(1.0f, 1.0f, 1.0f, 1.0f);
    ColorRGBAf backgroundColor = ColorRGBAf(1.0f, 1.0f, 1.0f, 1.0f);
    ColorRGBAf contentColor = ColorRGBAf(1.0f, 1.0f, 1.0f, 1.0f);
    bool enabled = true;
    PPtr<Font> defaultFont;
};

GUIDrawingState& GetGUIDrawingState();
// Back to white colours, enabled and no default font (tests, shutdown).
void ResetGUIDrawingState();

class GUIStyle
{
public:
    enum State
    {
        kNormal,
        kHover,
        kActive,
        kFocused,
        kOnNormal,
        kOnHover,
        kOnActive,
        kOnFocused,
        kStateCount
    };
    enum ImagePosition
    {
        kImageLeft,
        kImageAbove,
        kImageOnly,
        kTextOnly
    };

    void Draw(const Rectf& rect, const UTF16String& text, Texture* image, bool hover, bool active, bool on,
              bool focus) const;
    void DrawWithTextSelection(const Rectf& rect, const UTF16String& text, Texture* image, bool hover, bool active,
                               bool on, bool focus, bool composition, int first, int last,
                               const ColorRGBAf& cursorColor, const ColorRGBAf& selectionColor) const;
    void DrawCursor(const Rectf& rect, const UTF16String& text, Texture* image, int index,
                    const ColorRGBAf& color) const;

    Vector2f CalcSize(const UTF16String& text, Texture* image) const;
    float CalcHeight(const UTF16String& text, Texture* image, float width) const;
    void CalcMinMaxWidth(const UTF16String& text, Texture* image, float& outMin, float& outMax) const;
    float GetLineHeight() const;
    Vector2f GetCursorPixelPosition(const Rectf& rect, const UTF16String& text, Texture* image, int index) const;
    int GetCursorStringIndex(const Rectf& rect, const UTF16String& text, Texture* image,
                             const Vector2f& position) const;

    // The style's font, else the GUI default font, else the built-in one;
    // null (logged) when there is none at all.
    Font* GetFont() const;
    // The font (null: the built-in "Arial.ttf") becomes the GUI default font.
    static void SetDefaultFont(Font* font);

    // The state drawn for the flags; the normal one when the chosen one has no background.
    const GUIStyleState& GetState(bool hover, bool active, bool on, bool focus) const;
    // Null for image position 2 (image only) with word wrap, or without any font.
    TextMeshGenerator2* GetGenerator(const Rectf& rect, const UTF16String& text, Texture* image) const;

    GUIStyleState states[kStateCount];
    GUIRectOffset border;
    GUIRectOffset margin;
    GUIRectOffset padding;
    GUIRectOffset overflow;
    PPtr<Font> font;
    int alignment = 0;
    bool wordWrap = false;
    int textClipping = 0;
    int imagePosition = kImageLeft;
    Vector2f contentOffset = Vector2f(0.0f, 0.0f);
    Vector2f clipOffset = Vector2f(0.0f, 0.0f);
    float fixedWidth = 0.0f;
    float fixedHeight = 0.0f;
    int fontSize = 0;
    int fontStyle = 0;

private:
    Rectf GetStyleRect(const Rectf& rect) const;
    void DrawBackground(const Rectf& rect, const GUIStyleState& state) const;
    void DrawContent(const Rectf& rect, const UTF16String& text, Texture* image, const GUIStyleState& state) const;
    void DrawCursorAndSelection(const Rectf& rect, const UTF16String& text, Texture* image, int first, int last,
                                const ColorRGBAf& cursorColor, const ColorRGBAf& selectionColor) const;
    void DrawComposition(const Rectf& rect, const UTF16String& text, Texture* image, int first, int last,
                         const GUIStyleState& state) const;
    // Cuts the editing geometry at the content rectangle (text clipping on);
    // returns the clip rectangle to restore.
    Rectf BeginEditingClip(const Rectf& content) const;
    float GetFontLineHeight() const;
    static void DrawTextMesh(const Rectf& rect, TextMeshGenerator2& generator, Font& font, const ColorRGBAf& color);
};

// The GUI materials, made once from the built-in shaders
// "Internal-GUITextureBlit.shader" (unblended), "Internal-GUITextureClip.shader"
// (blended, cut by the clip texture) and "Internal-GUITextureClipText.shader"
// (text, cut by the clip texture); null without the shader.
Kestrom::Material* GetGUIBlitMaterial();
Kestrom::Material* GetGUIClipMaterial();
Kestrom::Material* GetGUIClipTextMaterial();
// Destroys the materials (engine shutdown, test programs' ends).
void CleanupGUIStyleClass();
