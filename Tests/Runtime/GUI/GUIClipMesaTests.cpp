// The immediate-mode GUI drawing on Mesa (EGL pbuffer, 480 x 320), pixels
// read back: a style's nine-sliced background and its label inside a clip
// that cuts them, with nothing drawn past the clip's edge (glyphs included),
// and the GUI matrix scaling what is drawn.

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
    static MesaDevice* s_Mesa = []
    {
        MesaDevice* mesa = new MesaDevice();
        std::string error;
        if (!mesa->Create(kWidth, kHeight, error))
        {
            ADD_FAILURE() << error;
            delete mesa;
            return static_cast<MesaDevice*>(nullptr);
        }
        return mesa;
    }();
    return s_Mesa;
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
