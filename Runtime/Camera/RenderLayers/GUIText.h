#pragma once
// GUIText: a screen-space text element. Its transform's position places the
// text in normalised screen coordinates; the shared TextLayout lays it out
// into the device's dynamic buffer every frame and the text's material
// draws it. Pixel-correct texts put one atlas texel on one pixel at a whole
// pixel position; scaled texts grow with the transform's scale (0.05 screen
// units per unit). The text comes only from data: it is converted to UTF-16
// once, when loaded. Main thread only.

#include <string>
#include <vector>

#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/Camera/RenderLayers/GUIElement.h"
#include "Runtime/Math/Vector2.h"

class Font;
class TextLayout;
namespace Kestrom
{
class Material;
}
using Kestrom::Material;

class GUIText : public GUIElement
{
    DECLARE_OBJECT_CLASS(GUIText, GUIElement)
    DECLARE_OBJECT_SERIALIZE()

public:
    GUIText(BaseAllocator* allocator, ObjectCreationMode mode);

    // The class clean-up: the built-in font is looked up (and its absence
    // reported) afresh.
    static void CleanupClass();

    void Reset() override;
    void AwakeFromLoad(AwakeFromLoadMode mode) override;

    void RenderGUIElement(const Rectf& camera) override;
    Rectf GetScreenRect(const Rectf& camera) override;

    // The font and material to draw with, after the fallbacks (the font's
    // default material, the built-in "Arial.ttf" and its material); either
    // may be null.
    void GetFontAndMaterial(Font*& outFont, Material*& outMaterial);
    // m_Font, else the built-in font.
    Font* GetFont() const;
    // Its own material, else its font's, else the built-in font's; null when none.
    Material* GetMaterial();
    void SetMaterial(Material* material);

    SInt16 GetAnchor() const { return m_Anchor; }
    SInt16 GetAlignment() const { return m_Alignment; }
    const Vector2f& GetPixelOffset() const { return m_PixelOffset; }
    float GetLineSpacing() const { return m_LineSpacing; }
    float GetTabSize() const { return m_TabSize; }
    int GetFontSize() const { return m_FontSize; }
    int GetFontStyle() const { return m_FontStyle; }
    bool GetPixelCorrect() const { return m_PixelCorrect; }

    // For the engine and tests; scripts cannot set the text.
    const std::string& GetText() const { return m_Text; }
    void SetText(const std::string& text);
    void SetFont(Font* font);
    void SetPixelCorrect(bool pixelCorrect) { m_PixelCorrect = pixelCorrect; }
    void SetPixelOffset(const Vector2f& offset) { m_PixelOffset = offset; }
    void SetAnchor(SInt16 anchor) { m_Anchor = anchor; }
    void SetAlignment(SInt16 alignment) { m_Alignment = alignment; }

protected:
    ~GUIText() override;

private:
    // The layout of the text for font.
    void FillLayout(Font& font, TextLayout& layout);
    // The text as code units; invalid UTF-8 leaves none, reported once.
    void ConvertText();

    std::string m_Text;
    SInt16 m_Anchor = 0;
    SInt16 m_Alignment = 0;
    Vector2f m_PixelOffset;
    float m_LineSpacing = 1.0f;
    float m_TabSize = 4.0f;
    PPtr<Font> m_Font;
    PPtr<Material> m_Material;
    int m_FontSize = 0;
    int m_FontStyle = 0;
    bool m_PixelCorrect = true;

    // Not stored.
    std::vector<UInt16> m_Units;
    bool m_UnitsValid = false;
    bool m_ReportedTooLong = false;
};
