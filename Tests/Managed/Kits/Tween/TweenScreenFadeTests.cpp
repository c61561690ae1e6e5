// The screen fade overlay in the embedded runtime: made once, kept until
// destroyed, moved in depth, re-textured, its screen-sized texture, and the
// fades that tween its colour (scenarios in TweenUpdateScripts.cs); the
// screen is 480 x 320.

#include <vector>

#include <gtest/gtest.h>
#include <mono/metadata/object.h>

#include "PlatformDependent/iPhonePlayer/ScreenManager.h"
#include "Runtime/Camera/RenderLayers/GUITexture.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Graphics/TextureFormat.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Runtime/Scripting/ScriptingUtility.h"
#include "Tests/Common/LogCapture.h"
#include "Tests/Managed/Kits/Tween/TweenTestSupport.h"

namespace
{

// Checks the overlay through scenarios of the managed class TweenUpdateCalls, without drawing
// anything: state is read from the overlay's GUITexture, from the textures and from the text the
// scripts return. The scripts remember the overlay between calls, so the fixture makes them forget
// it before and after each test. Except where a missing overlay is the point, a test adds one
// first and then swaps, moves, fades or removes it. Textures the scripts make are gathered in
// m_Textures and destroyed by the fixture.
class TweenScreenFade : public TweenTest
{
protected:
    void SetUp() override
    {
        TweenTest::SetUp();
        CreateScreenManager();
        // The scripts' screen texture takes this size, so it has to be set before a scenario makes
        // one.
        GetScreenManager().SetScreenSize(480, 320);
        Fade("ForgetOverlay");
    }

    void TearDown() override
    {
        // Asked for before ForgetOverlay, which drops the scripts' reference to it. The textures
        // are destroyed after the overlay that uses them.
        if (GameObject* overlay = Overlay())
            DestroyObjectHighLevel(overlay);
        Fade("ForgetOverlay");
        TweenTest::TearDown();
        for (Texture2D* texture : m_Textures)
            DestroySingleObject(texture);
        DestroyScreenManager();
    }

    static MonoObject* Fade(const char* method, std::initializer_list<void*> arguments = {})
    {
        return CallIn("TweenUpdateCalls", method, arguments);
    }

    // Null when the scripts hold no overlay, which TearDown relies on.
    static GameObject* Overlay() { return dynamic_cast<GameObject*>(MonoObjectToObject(Fade("Overlay"))); }

    static Texture* TextureOf(GameObject* overlay) { return overlay->QueryComponent<GUITexture>()->GetTexture(); }

    // A screen texture the scripts made, destroyed after the test.
    Texture2D* ScreenTexture(float* color)
    {
        // The argument is the address of four floats, red to alpha, read by the managed side as
        // one colour.
        auto* texture = dynamic_cast<Texture2D*>(MonoObjectToObject(Fade("ScreenTexture", {color})));
        if (texture != nullptr)
            m_Textures.push_back(texture);
        return texture;
    }

    // A texture may be listed only once, since TearDown destroys every entry.
    std::vector<Texture2D*> m_Textures;
};

TEST_F(TweenScreenFade, ASecondOverlayIsRefusedAndTheFirstKeepsItsTexture)
{
    float black[] = {0, 0, 0, 1}, white[] = {1, 1, 1, 1};
    Texture2D* first = ScreenTexture(black);
    Texture2D* second = ScreenTexture(white);
    ASSERT_NE(nullptr, first);
    // The overlay starts at the middle of the screen, at depth 999999 and with alpha 0, so it
    // stays unseen until a fade.
    EXPECT_EQ("True True True TweenScreenFade 0.5,0.5,999999 0.5,0.5,0.5,0",
              String(Fade("AddTwice", {ObjectToMonoObject(first), ObjectToMonoObject(second)})));
    GameObject* overlay = Overlay();
    ASSERT_NE(nullptr, overlay);
    EXPECT_EQ(first, TextureOf(overlay));
    Fade("Swap", {ObjectToMonoObject(second)});
    EXPECT_EQ(second, TextureOf(overlay));
    int depth = 5;
    // The depth is the z of the position; x and y must not change.
    EXPECT_EQ("0.5,0.5,5", String(Fade("SetDepth", {&depth})));
}

// Destruction completes at the end of the frame: until then the old overlay still counts.
TEST_F(TweenScreenFade, AnOverlayRemovedCountsUntilTheEndOfTheFrame)
{
    ASSERT_TRUE(*static_cast<MonoBoolean*>(mono_object_unbox(Fade("AddNew"))));
    GameObject* first = Overlay();
    // Noted now because the pointer is no longer valid once the frame has ended, while the id can
    // still be looked up.
    int firstID = first->GetInstanceID();
    // The texture outlives its overlay, so it is handed to TearDown here.
    m_Textures.push_back(static_cast<Texture2D*>(TextureOf(first)));
    EXPECT_EQ("True", String(Fade("RemoveAndAdd")));
    RunFrame();
    ASSERT_TRUE(*static_cast<MonoBoolean*>(mono_object_unbox(Fade("AddNew"))));
    m_Textures.push_back(static_cast<Texture2D*>(TextureOf(Overlay())));
    EXPECT_NE(firstID, Overlay()->GetInstanceID());
    EXPECT_EQ(nullptr, Object::IDToPointer(firstID));
}

TEST_F(TweenScreenFade, TheScreenTextureIsTheScreensSizeAndEveryPixelTheColour)
{
    float red[] = {1, 0, 0, 1};
    Texture2D* texture = ScreenTexture(red);
    ASSERT_NE(nullptr, texture);
    EXPECT_EQ(480, texture->GetDataWidth());
    EXPECT_EQ(320, texture->GetDataHeight());
    EXPECT_EQ(kTexFormatARGB32, texture->GetTextureFormat());
    std::vector<uint8_t> pixels(size_t(480) * 320 * 4);
    ASSERT_TRUE(texture->GetPixels32Decompressed(0, pixels.data()));
    // Mismatches are counted and checked once, so a failure reports one number instead of up to
    // 153600 messages.
    size_t wrong = 0;
    for (size_t i = 0; i < pixels.size(); i += 4)
        wrong += pixels[i] != 255 || pixels[i + 1] != 0 || pixels[i + 2] != 0 || pixels[i + 3] != 255;
    EXPECT_EQ(0u, wrong);
}

TEST_F(TweenScreenFade, FadesTweenTheOverlaysAlphaOrNeedAnOverlay)
{
    float amount = 1.0f, time = 0.5f;
    LogCapture log;
    Fade("FadeTo", {&amount, &time});
    Fade("FadeFrom", {&amount, &time});
    EXPECT_EQ(2, log.Count("the screen fade overlay must be created first"));
    EXPECT_EQ(0, Count());

    float black[] = {0, 0, 0, 1};
    Texture2D* texture = ScreenTexture(black);
    // The second overlay is refused anyway, so the same texture can serve for both arguments.
    Fade("AddTwice", {ObjectToMonoObject(texture), ObjectToMonoObject(texture)});
    Fade("FadeTo", {&amount, &time});
    // The first frame steps at time 0 and the second at 0.25 s, half of the 0.5 s fade, so the
    // alpha is 0.5; the third frame ends it on 1.
    Frames(2);
    EXPECT_EQ("0.5,0.5,0.5,0.5", String(Fade("OverlayColor")));
    Frames(1);
    EXPECT_EQ("0.5,0.5,0.5,1", String(Fade("OverlayColor")));
    amount = 0.25f;
    Fade("FadeFrom", {&amount, &time});
    EXPECT_EQ("0.5,0.5,0.5,0.25", String(Fade("OverlayColor"))) << "from the amount at once";
    // The fade returns from 0.25 to 1, the alpha the overlay had when FadeFrom was called.
    Frames(3);
    EXPECT_EQ("0.5,0.5,0.5,1", String(Fade("OverlayColor")));
}

} // namespace
