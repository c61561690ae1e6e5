#pragma once
// A cheap estimate of the pixels a draw fills, asked of every draw the
// device meters: the box of the vertices the draw reads, projected and
// clipped to the viewport, times how many layers deep its triangles lie in
// that box as the view sees it (their area seen along the view over the
// box's, at least one). The box alone would take a thousand quads stacked
// in one mesh for one layer; the layers keep that a thousand, however far
// apart along the view the quads lie. Counted in viewport areas: the device
// scales them to the pixels of its target.
//
// The vertices' box rather than a renderer's bounds: every path reaches the
// device with vertices (meshes, skinned meshes, batches, particles, lines,
// the GUI's quads), not all with bounds, and stored or skinned bounds need
// not hold what is drawn.

#include "Runtime/Math/Matrix4x4.h"

#include <cstdint>

struct DrawExtent
{
    float min[3] = {0, 0, 0};
    float max[3] = {0, 0, 0};
    // The triangles' area seen along each axis: the sums of their area
    // vectors' components, each taken positive. Seen along a direction d,
    // the triangles cover at most facing . |d| (|d| taken per component).
    double facing[3] = {0, 0, 0};
    int64_t triangles = 0;
    bool empty = true;  // no vertex read

    void AddPoint(const float point[3]);
    // Adds the corners to the box and the triangle's area to facing.
    void AddTriangle(const float a[3], const float b[3], const float c[3]);
    // Adds the ends to the box; a line adds no area.
    void AddLine(const float a[3], const float b[3]);
};

// Viewport areas the extent fills drawn through clipFromObject (projection
// x view x world). A box reaching behind the eye, or one whose figures are
// not finite, counts as the whole viewport; one wholly outside a clip plane
// as nothing.
double EstimateScreens(const DrawExtent& extent, const Matrix4x4f& clipFromObject);
