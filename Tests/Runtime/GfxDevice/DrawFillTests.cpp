// The fill estimate of a draw: the viewport share of its vertices' box
// times the layers its triangles lie in that box as the view sees it.

#include "Runtime/GfxDevice/DrawFill.h"

#include <gtest/gtest.h>

#include <functional>
#include <limits>

namespace
{
// Two triangles of a square from (x0, y0) to (x1, y1) at depth z.
void AddSquare(DrawExtent& extent, float x0, float y0, float x1, float y1, float z)
{
    const float corners[4][3] = {{x0, y0, z}, {x1, y0, z}, {x1, y1, z}, {x0, y1, z}};
    extent.AddTriangle(corners[0], corners[1], corners[2]);
    extent.AddTriangle(corners[0], corners[2], corners[3]);
}

// The twelve triangles of a cube's faces.
void AddCube(DrawExtent& extent, float low, float high)
{
    for (int axis = 0; axis < 3; ++axis)
    {
        for (float side : {low, high})
        {
            float corners[4][3];
            for (int corner = 0; corner < 4; ++corner)
            {
                corners[corner][axis] = side;
                corners[corner][(axis + 1) % 3] = (corner == 1 || corner == 2) ? high : low;
                corners[corner][(axis + 2) % 3] = corner >= 2 ? high : low;
            }
            extent.AddTriangle(corners[0], corners[1], corners[2]);
            extent.AddTriangle(corners[0], corners[2], corners[3]);
        }
    }
}

Matrix4x4f LookingDownMinusZ()
{
    Matrix4x4f projection;
    projection.SetPerspective(90.0f, 1.0f, 0.5f, 100.0f);
    return projection;
}

// An orthographic view down -z, a thousand units deep.
Matrix4x4f OrthographicDownMinusZ()
{
    Matrix4x4f projection;
    projection.SetOrtho(-1, 1, -1, 1, 0.5f, 1000.0f);
    return projection;
}

// Squares filling the view at each depth from the first, step apart.
void AddSquaresAlongZ(DrawExtent& extent, int count, float first, float step)
{
    for (int layer = 0; layer < count; ++layer)
        AddSquare(extent, -1, -1, 1, 1, first + step * layer);
}

TEST(DrawFill, ViewportShareTimesLayersDeep)
{
    const float infinity = std::numeric_limits<float>::infinity();
    struct Case
    {
        const char* name;
        std::function<void(DrawExtent&)> build;
        Matrix4x4f clipFromObject;
        double screens;
    };
    const Case cases[] = {
        {"nothing drawn", [](DrawExtent&) {}, Matrix4x4f::identity, 0},
        {"a square filling the view", [](DrawExtent& e) { AddSquare(e, -1, -1, 1, 1, 0); }, Matrix4x4f::identity, 1},
        {"a quarter of the view", [](DrawExtent& e) { AddSquare(e, 0, 0, 1, 1, 0); }, Matrix4x4f::identity, 0.25},
        {"clipped to the view", [](DrawExtent& e) { AddSquare(e, -5, 0, 5, 9, 0); }, Matrix4x4f::identity, 0.5},
        {"beyond a side", [](DrawExtent& e) { AddSquare(e, 1.5f, -1, 3, 1, 0); }, Matrix4x4f::identity, 0},
        {"beyond the far plane", [](DrawExtent& e) { AddSquare(e, -1, -1, 1, 1, 2); }, Matrix4x4f::identity, 0},
        {"ten squares stacked in one draw",
         [](DrawExtent& e) {
             for (int layer = 0; layer < 10; ++layer)
                 AddSquare(e, -1, -1, 1, 1, 0.001f * layer);
         },
         Matrix4x4f::identity, 10},
        {"a closed cube: its front and its back", [](DrawExtent& e) { AddCube(e, 0, 1); }, Matrix4x4f::identity,
         0.5},
        {"a single triangle counts its box",
         [](DrawExtent& e) {
             const float a[3] = {-1, -1, 0}, b[3] = {1, -1, 0}, c[3] = {-1, 1, 0};
             e.AddTriangle(a, b, c);
         },
         Matrix4x4f::identity, 1},
        {"seen in perspective", [](DrawExtent& e) { AddSquare(e, -1, -1, 1, 1, -2); }, LookingDownMinusZ(), 0.25},
        {"reaching behind the eye: the whole view",
         [](DrawExtent& e) {
             const float ahead[3] = {0.1f, 0.1f, -3};
             AddSquare(e, 0.1f, 0.1f, 0.2f, 0.2f, 1);
             e.AddPoint(ahead);
         },
         LookingDownMinusZ(), 1},
        {"wholly behind the eye", [](DrawExtent& e) { AddSquare(e, -1, -1, 1, 1, 3); }, LookingDownMinusZ(), 0},
        // An orthographic camera draws each the view's size however far:
        // spreading the layers along the view hides none of them.
        {"twenty squares 50 apart along an orthographic view",
         [](DrawExtent& e) { AddSquaresAlongZ(e, 20, -1, -50); }, OrthographicDownMinusZ(), 20},
        {"the same squares side by side", [](DrawExtent& e) {
             for (int layer = 0; layer < 20; ++layer)
                 AddSquare(e, -1 + 0.1f * layer, -1, -0.9f + 0.1f * layer, 1, -1);
         },
         OrthographicDownMinusZ(), 1},
        // The eye among the layers: every line of sight is bounded, the one
        // through them all too.
        {"twelve squares around the eye, in perspective",
         [](DrawExtent& e) { AddSquaresAlongZ(e, 12, 1, -2); }, LookingDownMinusZ(), 12},
        {"the ground under a perspective eye: one layer", [](DrawExtent& e) {
             const float corners[4][3] = {{-10, -1, 10}, {10, -1, 10}, {10, -1, -10}, {-10, -1, -10}};
             e.AddTriangle(corners[0], corners[1], corners[2]);
             e.AddTriangle(corners[0], corners[2], corners[3]);
         },
         LookingDownMinusZ(), 1},
        {"a vertex at infinity: the view, each triangle a layer",
         [&](DrawExtent& e) { AddSquare(e, -1, -1, infinity, 1, 0); }, Matrix4x4f::identity, 2},
    };
    for (const Case& test : cases)
    {
        SCOPED_TRACE(test.name);
        DrawExtent extent;
        test.build(extent);
        EXPECT_NEAR(EstimateScreens(extent, test.clipFromObject), test.screens, 0.05 * test.screens + 1e-6);
    }
}
} // namespace
