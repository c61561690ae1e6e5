// Sprites seen through cameras: pixel-perfect sizing against a real camera
// in both projections, and an own-mesh sprite drawn on Mesa with the
// fixture's vertex-coloured, blended, unlit material: its texel times its
// colour, its fill and its clip edge.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Runtime/Camera/Camera.h"
#include "Runtime/Scripting/ScriptingUtility.h"
#include "Runtime/Shaders/Material.h"
#include "Tests/Managed/Kits/Host/SpriteMesaTest.h"

namespace
{

class SpriteCamera : public UIKitTest
{
};

TEST_F(SpriteCamera, APixelPerfectFrameSpansItsTexelsOnScreenInBothProjections)
{
    for (bool orthographic : {true, false})
    {
        SCOPED_TRACE(orthographic ? "orthographic" : "perspective");
        void* camera[] = {ObjectToMonoObject(&MakeCamera(orthographic))};
        ASSERT_EQ("", Run("SpriteDrawChecks", "SetUpPixelPerfect", camera));
        RunFrame();
        EXPECT_EQ("", Run("SpriteDrawChecks", "PixelPerfectFrameSpans64Pixels", camera));
        Run("Check", "DestroyMade");
    }
}

class SpriteMesa : public SpriteMesaTest
{
};

// The quad spans x -0.5..0.5: columns 16 to 47. Filled halfway from the
// left it ends at column 31; clipped at x = -0.25 it begins at column 24.
TEST_F(SpriteMesa, TheCellTimesTheTintThenAHalfFillThenAClip)
{
    Material* material = dynamic_cast<Material*>(Load(3));
    ASSERT_NE(nullptr, material);
    // The right cell is (0.8, 0.4, 1) in the fixture.
    ColorRGBAf tint(0.5f, 1.0f, 0.75f, 1);
    void* arguments[] = {ObjectToMonoObject(material), &tint};
    ASSERT_EQ("", Run("SpriteDrawChecks", "SetUpDrawn", arguments));
    RunFrame();

    const std::vector<int> shown = {int(0.8f * 0.5f * 255 + 0.5f), int(0.4f * 255 + 0.5f), int(0.75f * 255 + 0.5f)};
    const std::vector<int> clear = {0, 0, 0};
    Draw();
    ExpectColourNear(shown, Pixel(kSpriteMesaSize / 2), "centre");
    ExpectColourNear(shown, Pixel(17), "just inside the left edge");
    EXPECT_EQ(clear, Pixel(14)) << "just outside the left edge";
    EXPECT_EQ(clear, Pixel(kSpriteMesaSize / 2, 50)) << "just above the top edge";

    Run("SpriteDrawChecks", "FillHalfFromLeft");
    Draw();
    ExpectColourNear(shown, Pixel(30), "inside the filled half");
    EXPECT_EQ(clear, Pixel(33)) << "past the fill edge";

    Run("SpriteDrawChecks", "ClipLeftQuarter");
    Draw();
    EXPECT_EQ(clear, Pixel(22)) << "left of the clip edge";
    ExpectColourNear(shown, Pixel(26), "right of the clip edge");
    ExpectColourNear(shown, Pixel(46), "the right edge unclipped");
}

// Cells red, green, blue, white at 8 fps, the clock stepping 1/8 s a frame:
// the sprite's centre shows cell k in frame k, round and round.
TEST_F(SpriteMesa, AnAnimatedStripShowsCellKInFrameK)
{
    Material* material = dynamic_cast<Material*>(Load(5));
    ASSERT_NE(nullptr, material);
    void* arguments[] = {ObjectToMonoObject(material)};
    ASSERT_EQ("", Run("SpriteAnimChecks", "SetUpStrip", arguments));
    const std::vector<int> cells[] = {{255, 0, 0}, {0, 255, 0}, {0, 0, 255}, {255, 255, 255}};
    for (int frame = 0; frame < 7; ++frame)
    {
        if (frame > 0)
            StepFrame(0.125);
        Draw("SpriteAnimChecks");
        ExpectColourNear(cells[frame % 4], Pixel(kSpriteMesaSize / 2), ("frame " + std::to_string(frame)).c_str());
    }
}

} // namespace
