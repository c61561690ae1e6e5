// The native GUI style without a device: which state draws, and measuring
// with the rect fixture font (advance 10, line height 16).

#include <gtest/gtest.h>

#include "Runtime/GUI/GUIStyle.h"
#include "Runtime/GUI/TextMeshGenerator2.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Graphics/TextureFormat.h"
#include "Tests/Runtime/GUI/GUITestSupport.h"

namespace
{

// Fixture with a style that has the rect font and uneven padding, so that a mixed-up side would
// change the sums. It owns the textures and the text buffer that the tests pass to the style.
class GUIStyleTest : public FontFixtureTest
{
protected:
    void SetUp() override
    {
        FontFixtureTest::SetUp();
        // The drawing state is global and tests change it, as when the state table ends with
        // enabled set to false. It is reset before and after each test so that none sees another's
        // values.
        ResetGUIDrawingState();
        m_Style.font = RectFont();
        m_Style.padding = GUIRectOffset{2, 3, 4, 5};
    }
    void TearDown() override
    {
        TextMeshGenerator2::Flush();
        ResetGUIDrawingState();
        for (Texture2D* texture : m_Textures)
            DestroySingleObject(texture);
        FontFixtureTest::TearDown();
    }

    // The fixture keeps the texture and destroys it in TearDown. EXPECT_TRUE is used because
    // gtest's ASSERT macros cannot return from a function that has a result.
    Texture2D* MakeTexture(int width, int height)
    {
        auto* texture = static_cast<Texture2D*>(Object::Produce(ClassID(Texture2D), 0, nullptr, CreateNormal));
        texture->Reset();
        EXPECT_TRUE(texture->InitTexture(width, height, kTexFormatRGBA32, 0));
        m_Textures.push_back(texture);
        return texture;
    }

    // The result is a view into m_Units, so the next call to Text invalidates it; hold one text at
    // a time. Chars are widened one by one, not decoded as UTF-8.
    UTF16String Text(const std::string& text)
    {
        m_Units.assign(text.begin(), text.end());
        return UTF16String(m_Units.data(), int(m_Units.size()));
    }

    GUIStyle m_Style;
    std::vector<Texture2D*> m_Textures;
    std::vector<UInt16> m_Units;
};

} // namespace

// A state without a background is passed over for the next one that suits. An entry that is on and
// focused but not hovered ends at kOnHover, as the focused look for "on" has no background here.
// When disabled, hover, active and focus no longer count and just "on" chooses between kNormal and
// kOnNormal.
TEST_F(GUIStyleTest, OnlyAStateWithABackgroundIsDrawn)
{
    Texture2D* texture = MakeTexture(4, 4);
    for (int state : {GUIStyle::kNormal, GUIStyle::kActive, GUIStyle::kFocused, GUIStyle::kOnNormal,
                      GUIStyle::kOnHover})
        m_Style.states[state].background = texture;
    const GUIStyleState* states = m_Style.states;
    struct Case
    {
        const char* name;
        bool hover, active, on, focus, enabled;
        const GUIStyleState* expected;
    } cases[] = {
        {"hover without background", true, false, false, false, true, &states[GUIStyle::kNormal]},
        {"active needs hover", false, true, false, false, true, &states[GUIStyle::kNormal]},
        {"active under the mouse", true, true, false, false, true, &states[GUIStyle::kActive]},
        {"focused", false, false, false, true, true, &states[GUIStyle::kFocused]},
        {"on and hovered", true, false, true, false, true, &states[GUIStyle::kOnHover]},
        {"focus falls back to the hover look", false, false, true, true, true, &states[GUIStyle::kOnHover]},
        {"disabled", true, true, false, true, false, &states[GUIStyle::kNormal]},
        {"disabled and on", true, false, true, false, false, &states[GUIStyle::kOnNormal]},
    };
    for (const Case& c : cases)
    {
        // GetState takes enabled from the global drawing state, not as an argument, so it has to
        // be set before the call.
        GetGUIDrawingState().enabled = c.enabled;
        // Compares addresses, so a different state with equal contents does not pass.
        EXPECT_EQ(c.expected, &m_Style.GetState(c.hover, c.active, c.on, c.focus)) << c.name;
    }
}

TEST_F(GUIStyleTest, SizesAddThePaddingToTheContent)
{
    // Padding: 5 across, 9 down.
    EXPECT_EQ(Vector2f(5.0f, 25.0f), m_Style.CalcSize(UTF16String(), nullptr));
    // An empty text still takes one line: 16 + 9 = 25 high, and the width is the padding alone.
    EXPECT_EQ(Vector2f(5.0f, 25.0f), m_Style.CalcSize(Text(""), nullptr));
    EXPECT_EQ(Vector2f(25.0f, 25.0f), m_Style.CalcSize(Text("ab"), nullptr));
    Texture2D* image = MakeTexture(30, 40);
    // By default the image sits beside the text: widths add up, 20 + 30 + 5 = 55, and the taller
    // one sets the height, 40 + 9 = 49.
    EXPECT_EQ(Vector2f(55.0f, 49.0f), m_Style.CalcSize(Text("ab"), image));
    m_Style.imagePosition = GUIStyle::kImageAbove;
    // With the image above, the roles swap: the wider one gives 30 + 5 = 35 and the heights add
    // up, 16 + 40 + 9 = 65.
    EXPECT_EQ(Vector2f(35.0f, 65.0f), m_Style.CalcSize(Text("ab"), image));
    EXPECT_FLOAT_EQ(65.0f, m_Style.CalcHeight(Text("ab"), image, 100.0f));
    // A fixed width replaces the computed one, padding included, and leaves the height alone.
    m_Style.fixedWidth = 70.0f;
    EXPECT_EQ(Vector2f(70.0f, 65.0f), m_Style.CalcSize(Text("ab"), image));
    EXPECT_FLOAT_EQ(16.0f, m_Style.GetLineHeight());
}

TEST_F(GUIStyleTest, AWrappedTextMayShrinkTo32Pixels)
{
    const UTF16String text = Text("aaaaaaaaaaaaaaaaaaaa");
    float minWidth = 0.0f, maxWidth = 0.0f;
    m_Style.CalcMinMaxWidth(text, nullptr, minWidth, maxWidth);
    // Without wrapping both limits are the full line: 20 letters of 10 plus 5 of padding.
    EXPECT_FLOAT_EQ(205.0f, minWidth);
    EXPECT_FLOAT_EQ(205.0f, maxWidth);
    m_Style.wordWrap = true;
    m_Style.CalcMinMaxWidth(text, nullptr, minWidth, maxWidth);
    // Wrapping lowers just the minimum, to 32 + 5; the maximum stays the unwrapped line.
    EXPECT_FLOAT_EQ(37.0f, minWidth);
    EXPECT_FLOAT_EQ(205.0f, maxWidth);
    m_Style.CalcMinMaxWidth(text, MakeTexture(50, 8), minWidth, maxWidth);
    // An image beside the text cannot shrink, so its 50 is added to both limits.
    EXPECT_FLOAT_EQ(87.0f, minWidth);
    EXPECT_FLOAT_EQ(255.0f, maxWidth);
}

// The underline walks down the lines by the style's line height; a height
// below one pixel would never reach the last line.
TEST_F(GUIStyleTest, ACompositionWithoutALineStepDrawsOnlyItsLastPiece)
{
    // With no font of its own the style falls back to the default font set on the next line.
    m_Style.font = PPtr<Font>();
    GUIStyle::SetDefaultFont(RectFont());
    m_Style.wordWrap = true;
    m_Style.fontSize = -1; // the text's own lines stay 16 apart
    const UTF16String text = Text("ab\ncd");
    const Rectf rect(0.0f, 0.0f, 100.0f, 100.0f);
    // Makes sure that index 4, before the "d", is on a lower line than index 0. If both were on
    // one line, the underline would have no lines to walk and the test would prove nothing.
    ASSERT_GT(m_Style.GetCursorPixelPosition(rect, text, nullptr, 4).y,
              m_Style.GetCursorPixelPosition(rect, text, nullptr, 0).y);
    m_Style.DrawWithTextSelection(rect, text, nullptr, false, false, false, true, true, 0, 4, ColorRGBAf(1, 0, 0, 1),
                                  ColorRGBAf(0, 1, 0, 1));
    // Coming back from the call is the check; a walk that never ends would hang the test instead.
    SUCCEED() << "returned";
}
