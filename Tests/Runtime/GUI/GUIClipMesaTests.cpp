// The immediate-mode GUI drawing on Mesa (EGL pbuffer, 480 x 320), pixels
// read back: a style's nine-sliced background and its label inside a clip
// that cuts them, with nothing drawn past the clip's edge (glyphs included),
// and the GUI matrix scaling what is drawn.

#include <algorithm>
#include <cmath>
#include <utility>
#include <vector>

#include "PlatformDependent/iPhonePlayer/ScreenManager.h"
#include "Runtime/Filters/Misc/TextLayout.h"
#include "Runtime/GUI/GUIClip.h"
#include "Runtime/GUI/GUIStyle.h"
#include "Runtime/GUI/TextMeshGenerator2.h"
#include "Tests/Runtime/Camera/MesaDeviceSupport.h"
#include "Tests/Runtime/Camera/RenderLayers/GUILayerTestSupport.h"

namespace
{

const int kWidth = 480;
const int kHeight = 320;
const int kRepaint = 7;

MesaDevice* GetMesa()
{
    return ProcessMesaDevice(kWidth, kHeight);
}

class GUIClipMesaTest : public GUILayerFixture
{
protected:
    void SetUp() override
    {
        ASSERT_NE(nullptr, GetMesa());
        GUILayerFixture::SetUp();
        CreateScreenManager();
        GetScreenManager().SetScreenSize(kWidth, kHeight);
        GfxDevice& device = GetMesa()->Device();
        device.SetViewport(0, 0, kWidth, kHeight);
        device.SetWorldMatrix(Matrix4x4f::identity);
        device.Clear(kGfxClearColor | kGfxClearDepth, ColorRGBAf(0, 0, 0, 0), 1.0f, 0);
        ResetGUIDrawingState();

        // A white background with a 4-pixel red frame, sliced by 4.
        Texture2D& background = MakeTexture(16, 16);
        UInt8* texels = background.GetRawImageData();
        for (int y = 0; y < 16; ++y)
        {
            for (int x = 0; x < 16; ++x)
            {
                const bool frame = x < 4 || y < 4 || x >= 12 || y >= 12;
                UInt8* texel = texels + (y * 16 + x) * 4;
                texel[0] = 255;
                texel[1] = texel[2] = frame ? 0 : 255;
                texel[3] = 255;
            }
        }
        background.GetSettings().m_FilterMode = kTexFilterNearest;
        background.GetSettings().m_WrapMode = kTexWrapClamp;
        background.UpdateImageData();
        m_Style.states[GUIStyle::kNormal].background = &background;
        m_Style.states[GUIStyle::kNormal].textColor = ColorRGBAf(0, 0, 1, 1);
        m_Style.border = GUIRectOffset{4, 4, 4, 4};
        m_Style.padding = GUIRectOffset{6, 6, 6, 6};
    }
    void TearDown() override
    {
        GetGUIClipState().EndThroughException();
        TextMeshGenerator2::Flush();
        DestroyScreenManager();
        GUILayerFixture::TearDown();
    }

    void BeginRepaint()
    {
        m_Clip.Begin(m_Event, kRepaint);
    }
    void Read()
    {
        m_Pixels.assign(size_t(kWidth) * kHeight * 4, 0);
        ASSERT_TRUE(GetMesa()->Device().ReadPixels(0, 0, kWidth, kHeight, m_Pixels.data()));
    }
    // GUI coordinates: y down from the top of the screen.
    int Channel(int x, int y, int channel) const
    {
        return m_Pixels[(size_t(kHeight - 1 - y) * kWidth + x) * 4 + channel];
    }
    // The first column from x0 rightwards, in row y, without any colour; -1 for none.
    int FirstDarkColumn(int x0, int x1, int y) const
    {
        for (int x = x0; x < x1; ++x)
        {
            if (Channel(x, y, 0) + Channel(x, y, 1) + Channel(x, y, 2) == 0)
                return x;
        }
        return -1;
    }

    // A point-sampled texture of one colour.
    Texture2D& SolidTexture(int width, int height, UInt8 r, UInt8 g, UInt8 b)
    {
        Texture2D& texture = MakeTexture(width, height);
        UInt8* texels = texture.GetRawImageData();
        for (int i = 0; i < width * height; ++i)
        {
            texels[i * 4 + 0] = r;
            texels[i * 4 + 1] = g;
            texels[i * 4 + 2] = b;
            texels[i * 4 + 3] = 255;
        }
        texture.GetSettings().m_FilterMode = kTexFilterNearest;
        texture.GetSettings().m_WrapMode = kTexWrapClamp;
        texture.UpdateImageData();
        return texture;
    }
    // A style with no background, padding or clipping; its text in colour.
    GUIStyle PlainStyle(const ColorRGBAf& textColor)
    {
        GUIStyle style;
        style.states[GUIStyle::kNormal].textColor = textColor;
        return style;
    }
    // The columns [first, last] in row y where channel is above 128; (-1, -1) for none.
    std::pair<int, int> ColumnsLit(int y, int channel) const
    {
        int first = -1, last = -1;
        for (int x = 0; x < kWidth; ++x)
        {
            if (Channel(x, y, channel) > 128)
            {
                if (first < 0)
                    first = x;
                last = x;
            }
        }
        return {first, last};
    }

    UTF16String Text(const std::string& text)
    {
        m_Units.assign(text.begin(), text.end());
        return UTF16String(m_Units.data(), int(m_Units.size()));
    }

    GUIStyle m_Style;
    GUIClipState& m_Clip = GetGUIClipState();
    Vector2f m_Mouse = Vector2f(0.0f, 0.0f);
    Vector2f m_Delta = Vector2f(0.0f, 0.0f);
    GUIClipEvent m_Event = {&m_Mouse, &m_Delta};
    std::vector<UInt8> m_Pixels;
    std::vector<UInt16> m_Units;
};

} // namespace

TEST_F(GUIClipMesaTest, AClipCutsTheBackgroundAndTheLabelAtItsEdge)
{
    BeginRepaint();
    // The clip from (100, 100), 80 wide; the box runs from 10 to 210 inside it.
    m_Clip.Push(m_Event, kRepaint, Rectf(100.0f, 100.0f, 80.0f, 60.0f), Vector2f(0.0f, 0.0f),
                Vector2f(0.0f, 0.0f), false);
    m_Style.Draw(Rectf(10.0f, 10.0f, 200.0f, 40.0f), Text("MMMMMMMMMMMMMMMM"), nullptr, false, false, false, false);
    m_Clip.Pop(m_Event, kRepaint);
    m_Clip.End(kRepaint);
    Read();

    // The frame's left slice and the white middle inside the clip.
    EXPECT_EQ(255, Channel(112, 125, 0));
    EXPECT_EQ(0, Channel(112, 125, 1));
    EXPECT_EQ(255, Channel(120, 141, 1));
    // Nothing past the clip's right edge (x 180) or above its top (y 100).
    EXPECT_EQ(180, FirstDarkColumn(175, 200, 146));
    for (int x = 180; x < 320; x += 3)
        ASSERT_EQ(0, Channel(x, 130, 0) + Channel(x, 130, 1) + Channel(x, 130, 2)) << x;
    EXPECT_EQ(0, Channel(150, 98, 0));

    // The label's glyphs: blue ink on the white middle within the clip, none past it.
    int inked = 0;
    for (int y = 116; y < 150; ++y)
    {
        for (int x = 116; x < 180; ++x)
            inked += Channel(x, y, 2) > 200 && Channel(x, y, 0) < 100;
    }
    EXPECT_GT(inked, 20);
}

TEST_F(GUIClipMesaTest, TheGUIMatrixScalesTheBox)
{
    BeginRepaint();
    Matrix4x4f doubled;
    doubled.SetScale(Vector3f(2.0f, 2.0f, 1.0f));
    m_Clip.SetMatrix(m_Event, kRepaint, doubled);
    m_Style.Draw(Rectf(20.0f, 20.0f, 40.0f, 30.0f), UTF16String(), nullptr, false, false, false, false);
    m_Clip.End(kRepaint);
    Read();
    // (20, 20, 40, 30) becomes (40, 40, 80, 60).
    EXPECT_EQ(255, Channel(41, 41, 0));
    EXPECT_EQ(255, Channel(118, 98, 0));
    EXPECT_EQ(255, Channel(80, 70, 1));
    EXPECT_EQ(0, Channel(38, 70, 0));
    EXPECT_EQ(0, Channel(121, 70, 0));
    EXPECT_EQ(0, Channel(80, 101, 0));
}

TEST_F(GUIClipMesaTest, AnImageLeftOfItsTextShrinksToLeaveTheTextRoom)
{
    GUIStyle style = PlainStyle(ColorRGBAf(0, 0, 1, 1));
    const UTF16String label = Text("MMMM");
    TextMeshGenerator2* generator = style.GetGenerator(Rectf(), label, nullptr);
    ASSERT_NE(nullptr, generator);
    const float textWidth = generator->GetBlockRect().width;
    ASSERT_GT(textWidth, 30.0f);
    Texture2D& image = SolidTexture(64, 64, 0, 255, 0);

    BeginRepaint();
    style.Draw(Rectf(100.0f, 100.0f, 100.0f, 100.0f), label, &image, false, false, false, false);
    m_Clip.End(kRepaint);
    Read();
    // Scaled by (100 - text width) / 64 from the upper-left corner.
    const int side = int(std::floor(100.0f - textWidth + 0.5f));
    EXPECT_EQ(std::make_pair(100, 100 + side - 1), ColumnsLit(100 + side / 2, 1));
    EXPECT_EQ(255, Channel(120, 100 + side - 1, 1));
    EXPECT_EQ(0, Channel(120, 100 + side, 1));
    // The text starts one pixel right of the image.
    int firstInk = -1;
    for (int y = 100; y < 200 && firstInk < 0; ++y)
    {
        for (int x = 100 + side; x < 200; ++x)
        {
            if (Channel(x, y, 2) > 64)
            {
                firstInk = firstInk < 0 ? x : std::min(firstInk, x);
                break;
            }
        }
    }
    EXPECT_GE(firstInk, 100 + side + 1);
    EXPECT_LE(firstInk, 100 + side + 4);
}

TEST_F(GUIClipMesaTest, TextClippingCutsAtTheContentAndADisabledGUIDrawsAtHalfAlpha)
{
    GUIStyle style = PlainStyle(ColorRGBAf(1, 1, 1, 1));
    const UTF16String label = Text("MMMMMMMMMMMM");
    for (int clipping : {0, 1})
    {
        GetMesa()->Device().Clear(kGfxClearColor, ColorRGBAf(0, 0, 0, 0), 1.0f, 0);
        style.textClipping = clipping;
        BeginRepaint();
        style.Draw(Rectf(100.0f, 100.0f, 50.0f, 30.0f), label, nullptr, false, false, false, false);
        m_Clip.End(kRepaint);
        Read();
        int pastContent = 0;
        for (int y = 100; y < 130; ++y)
        {
            for (int x = 150; x < 260; ++x)
                pastContent += Channel(x, y, 0) > 64;
        }
        if (clipping != 0)
            EXPECT_EQ(0, pastContent);
        else
            EXPECT_GT(pastContent, 20);
    }

    // The background's colour over black, at half alpha while disabled.
    Texture2D& white = SolidTexture(4, 4, 255, 255, 255);
    GUIStyle box = PlainStyle(ColorRGBAf(0, 0, 0, 0));
    box.states[GUIStyle::kNormal].background = &white;
    GetGUIDrawingState().enabled = false;
    BeginRepaint();
    box.Draw(Rectf(300.0f, 100.0f, 20.0f, 20.0f), UTF16String(), nullptr, true, true, false, true);
    m_Clip.End(kRepaint);
    Read();
    EXPECT_NEAR(128, Channel(310, 110, 0), 3);
}

TEST_F(GUIClipMesaTest, ASelectionOverTwoLinesAndACursorAtTheRightEdge)
{
    GUIStyle style = PlainStyle(ColorRGBAf(0, 0, 0, 0));
    style.wordWrap = true;
    const UTF16String text = Text("MMM MMM MMM");
    const Rectf rect(100.0f, 100.0f, 70.0f, 80.0f);
    const Vector2f a = style.GetCursorPixelPosition(rect, text, nullptr, 1);
    const Vector2f b = style.GetCursorPixelPosition(rect, text, nullptr, 5);
    ASSERT_GT(b.y, a.y);
    const float h = style.GetLineHeight();

    BeginRepaint();
    style.DrawWithTextSelection(rect, text, nullptr, false, false, false, true, false, 1, 5, ColorRGBAf(1, 0, 0, 1),
                                ColorRGBAf(0, 1, 0, 1));
    m_Clip.End(kRepaint);
    Read();
    // The first line's piece runs to the content's right edge, the second's from its left edge to b.
    EXPECT_EQ(std::make_pair(int(a.x), 169), ColumnsLit(int(a.y + h / 2), 1));
    EXPECT_EQ(std::make_pair(100, int(b.x)), ColumnsLit(int(b.y + h / 2), 1));

    // A cursor after the last character of a text that fills the rectangle.
    GetMesa()->Device().Clear(kGfxClearColor, ColorRGBAf(0, 0, 0, 0), 1.0f, 0);
    GUIStyle field = PlainStyle(ColorRGBAf(0, 0, 0, 0));
    const UTF16String word = Text("MMM");
    const float width = field.CalcSize(word, nullptr).x;
    BeginRepaint();
    field.DrawWithTextSelection(Rectf(100.0f, 100.0f, width, 20.0f), word, nullptr, false, false, false, true, false,
                                3, 3, ColorRGBAf(1, 0, 0, 1), ColorRGBAf(0, 1, 0, 1));
    m_Clip.End(kRepaint);
    Read();
    const int right = 100 + int(width);
    EXPECT_EQ(std::make_pair(right - 1, right - 1), ColumnsLit(108, 0));
}
