// The progress bar and the scroll list drawn on Mesa through one sprite
// batch of the strip material (Scripts/CompositeChecks.cs,
// CompositeMesaChecks): a bar at 0.25 splits its pixels at a quarter, and a
// list half way shows its items' colours only inside its window.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Runtime/Filters/Deformation/SkinnedMeshFilter.h"
#include "Runtime/Scripting/ScriptingUtility.h"
#include "Runtime/Shaders/Material.h"
#include "Tests/Managed/Kits/Host/SpriteMesaTest.h"

namespace
{

const std::vector<int> kCompositeRed = {255, 0, 0};
const std::vector<int> kCompositeGreen = {0, 255, 0};
const std::vector<int> kCompositeBlue = {0, 0, 255};
const std::vector<int> kCompositeClear = {0, 0, 0};

class CompositeMesa : public SpriteMesaTest
{
protected:
    // The checks' scene made with the strip material, then drawn: the
    // scripts' frame, the batch skinned as the culler would have it.
    void MakeAndDraw(const char* method)
    {
        Material* strip = dynamic_cast<Material*>(Load(5));
        ASSERT_NE(nullptr, strip);
        void* arguments[] = {ObjectToMonoObject(strip)};
        ASSERT_EQ("", Run("CompositeMesaChecks", method, arguments));
        RunFrame();
        Renderer* batch = DrawnRenderer("CompositeMesaChecks");
        ASSERT_NE(nullptr, batch);
        batch->RendererBecameVisible();
        RunFrame();
        SkinnedMeshRenderer::UpdateSkinAndFinish();
        Draw("CompositeMesaChecks");
    }
};

class ProgressBarMesa : public CompositeMesa
{
};
class ScrollListMesa : public CompositeMesa
{
};

// The bar spans columns 0 to 63: the filled quarter ends at column 16.
TEST_F(ProgressBarMesa, ABatchedBarAtAQuarterSplitsItsPixelsAtAQuarter)
{
    MakeAndDraw("MakeBarAtAQuarter");
    for (int column : {1, 8, 14})
        ExpectColourNear(kCompositeRed, Pixel(column), "filled, column " + std::to_string(column));
    for (int column : {18, 40, 62})
        ExpectColourNear(kCompositeBlue, Pixel(column), "empty, column " + std::to_string(column));
}

// The window spans columns 16 to 47; half way, items 3 (red) and 6 (red)
// are cut at its edges, 4 (green) and 5 (blue) whole inside it.
TEST_F(ScrollListMesa, ABatchedListHalfWayShowsItsItemsOnlyInsideTheWindow)
{
    MakeAndDraw("MakeListHalfWay");
    ExpectColourNear(kCompositeRed, Pixel(17), "item 3 inside the window");
    ExpectColourNear(kCompositeGreen, Pixel(25), "item 4");
    ExpectColourNear(kCompositeBlue, Pixel(38), "item 5");
    ExpectColourNear(kCompositeRed, Pixel(46), "item 6 inside the window");
    for (int column : {2, 12, 14, 50, 54, 62})
        EXPECT_EQ(kCompositeClear, Pixel(column)) << "outside the window, column " << column;
    EXPECT_EQ(kCompositeClear, Pixel(25, 44)) << "above the items";
}

} // namespace
