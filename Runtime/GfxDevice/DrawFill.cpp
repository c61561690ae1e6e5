#include "Runtime/GfxDevice/DrawFill.h"

#include <algorithm>
#include <cmath>

void DrawExtent::AddPoint(const float point[3])
{
    for (int axis = 0; axis < 3; ++axis)
    {
        min[axis] = empty ? point[axis] : std::min(min[axis], point[axis]);
        max[axis] = empty ? point[axis] : std::max(max[axis], point[axis]);
    }
    empty = false;
}

void DrawExtent::AddTriangle(const float a[3], const float b[3], const float c[3])
{
    AddPoint(a);
    AddPoint(b);
    AddPoint(c);
    const double u[3] = {double(b[0]) - a[0], double(b[1]) - a[1], double(b[2]) - a[2]};
    const double v[3] = {double(c[0]) - a[0], double(c[1]) - a[1], double(c[2]) - a[2]};
    const double cross[3] = {u[1] * v[2] - u[2] * v[1], u[2] * v[0] - u[0] * v[2], u[0] * v[1] - u[1] * v[0]};
    for (int axis = 0; axis < 3; ++axis)
        facing[axis] += 0.5 * std::fabs(cross[axis]);
    ++triangles;
}

void DrawExtent::AddLine(const float a[3], const float b[3])
{
    AddPoint(a);
    AddPoint(b);
}

namespace
{
// The eye in object space, homogeneous: the point the projection sends to
// the centre of every view plane (clip x = y = w = 0), the null vector of
// clip rows 0, 1 and 3. w is 0 for an orthographic camera: xyz is then the
// view's direction.
void EyeOf(const Matrix4x4f& m, double eye[4])
{
    const int rows[3] = {0, 1, 3};
    double a[3][4];
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 4; ++c)
            a[r][c] = m.Get(rows[r], c);
    // Each component the signed 3 x 3 minor without that column.
    for (int skip = 0; skip < 4; ++skip)
    {
        int cols[3];
        for (int c = 0, k = 0; c < 4; ++c)
            if (c != skip)
                cols[k++] = c;
        const double minor = a[0][cols[0]] * (a[1][cols[1]] * a[2][cols[2]] - a[1][cols[2]] * a[2][cols[1]]) -
                             a[0][cols[1]] * (a[1][cols[0]] * a[2][cols[2]] - a[1][cols[2]] * a[2][cols[0]]) +
                             a[0][cols[2]] * (a[1][cols[0]] * a[2][cols[1]] - a[1][cols[1]] * a[2][cols[0]]);
        eye[skip] = (skip % 2 == 0) ? minor : -minor;
    }
}

// Layers of triangles the box holds as the view sees them: the area the
// triangles show along a line of sight over the area the box shows along it.
// Seen along d, the triangles show at most facing . |d| and the box exactly
// sections . |d|. The lines of sight through the box run from the eye to its
// points; each component of |d| over them lies in a range, and the ratio
// is largest at a corner of those ranges, so the largest over the eight
// corners bounds every line of sight (an orthographic view has one). Depth
// along the view cannot hide layers: the quads one behind another that an
// orthographic camera draws each the view's size count one each. A single
// triangle or a closed shape counts one or two; no more than the triangle
// count, as no triangle shows more than the box.
double LayersSeen(const DrawExtent& extent, const Matrix4x4f& clipFromObject)
{
    const double size[3] = {double(extent.max[0]) - extent.min[0], double(extent.max[1]) - extent.min[1],
                            double(extent.max[2]) - extent.min[2]};
    const double sections[3] = {size[1] * size[2], size[2] * size[0], size[0] * size[1]};
    const double triangles = double(std::max<int64_t>(extent.triangles, 1));
    double eye[4];
    EyeOf(clipFromObject, eye);
    // The range of each component of |eye - w * point| over the box.
    double low[3], high[3];
    for (int axis = 0; axis < 3; ++axis)
    {
        const double a = eye[axis] - eye[3] * extent.min[axis];
        const double b = eye[axis] - eye[3] * extent.max[axis];
        high[axis] = std::max(std::fabs(a), std::fabs(b));
        low[axis] = (a <= 0) != (b <= 0) || a == 0 || b == 0 ? 0 : std::min(std::fabs(a), std::fabs(b));
    }
    double layers = 1;
    bool finite = true;
    for (int corner = 0; corner < 8; ++corner)
    {
        double shown = 0, boxShown = 0;
        for (int axis = 0; axis < 3; ++axis)
        {
            const double d = (corner >> axis) & 1 ? high[axis] : low[axis];
            shown += extent.facing[axis] * d;
            boxShown += sections[axis] * d;
        }
        finite = finite && std::isfinite(shown) && std::isfinite(boxShown);
        if (boxShown > 0)
            layers = std::max(layers, shown / boxShown);
    }
    if (!finite || !std::isfinite(layers))
        return triangles;
    return std::min(layers, triangles);
}

struct ClipPoint
{
    double x, y, z, w;
};

ClipPoint ToClip(const Matrix4x4f& m, double x, double y, double z)
{
    return {m.Get(0, 0) * x + m.Get(0, 1) * y + m.Get(0, 2) * z + m.Get(0, 3),
            m.Get(1, 0) * x + m.Get(1, 1) * y + m.Get(1, 2) * z + m.Get(1, 3),
            m.Get(2, 0) * x + m.Get(2, 1) * y + m.Get(2, 2) * z + m.Get(2, 3),
            m.Get(3, 0) * x + m.Get(3, 1) * y + m.Get(3, 2) * z + m.Get(3, 3)};
}

// The share of the viewport the box's corners span, clipped to it.
double ViewportShare(const DrawExtent& extent, const Matrix4x4f& clipFromObject)
{
    // Outside when every corner is beyond the same clip plane.
    unsigned outsideAll = 0x3F;
    bool behindEye = false;
    bool finite = true;
    double low[2] = {1, 1};
    double high[2] = {-1, -1};
    for (int corner = 0; corner < 8; ++corner)
    {
        const ClipPoint p = ToClip(clipFromObject, (corner & 1) ? extent.max[0] : extent.min[0],
                                   (corner & 2) ? extent.max[1] : extent.min[1],
                                   (corner & 4) ? extent.max[2] : extent.min[2]);
        finite = finite && std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z) && std::isfinite(p.w);
        const unsigned outside = (p.x < -p.w ? 1u : 0u) | (p.x > p.w ? 2u : 0u) | (p.y < -p.w ? 4u : 0u) |
                                 (p.y > p.w ? 8u : 0u) | (p.z < -p.w ? 16u : 0u) | (p.z > p.w ? 32u : 0u);
        outsideAll &= outside;
        if (p.w <= 1e-6)
        {
            behindEye = true;
            continue;
        }
        low[0] = std::min(low[0], p.x / p.w);
        low[1] = std::min(low[1], p.y / p.w);
        high[0] = std::max(high[0], p.x / p.w);
        high[1] = std::max(high[1], p.y / p.w);
    }
    if (!finite)
        return 1;
    if (outsideAll != 0)
        return 0;
    if (behindEye)
        return 1;
    double share = 1;
    for (int axis = 0; axis < 2; ++axis)
        share *= std::max(0.0, std::min(high[axis], 1.0) - std::max(low[axis], -1.0)) / 2;
    return share;
}
} // namespace

double EstimateScreens(const DrawExtent& extent, const Matrix4x4f& clipFromObject)
{
    if (extent.empty)
        return 0;
    const double share = ViewportShare(extent, clipFromObject);
    return share > 0 ? share * LayersSeen(extent, clipFromObject) : 0;
}
