// The shapes the mesh build form generates, so that the engine's own
// primitive meshes and test terrains are made by the project rather than
// imported. Y is up; a triangle's front is the side its vertices turn
// anticlockwise around when seen from outside (its normal is
// Cross(v1 - v0, v2 - v0)). Sizes are the usual primitives': a sphere of
// radius 0.5; a capsule and a cylinder of radius 0.5 and height 2; a unit
// cube; a square grid in the XZ plane (a plane, or a terrain with heights).

#include "Tools/DataTool/MeshShapes.h"

#include <cmath>

namespace
{

const float kPi = 3.14159265358979f;

// One ring of a shape turned about the Y axis.
struct LatheRing
{
    float y;
    float radius;
    // The surface normal's upward and outward parts.
    float normalUp;
    float normalOut;
    float v;
};

void AddVertex(MeshShape& shape, const Vector3f& position, const Vector3f& normal, const Vector2f& uv)
{
    shape.vertices.push_back(position);
    shape.normals.push_back(normal);
    shape.uv.push_back(uv);
}

void AddTriangle(MeshShape& shape, UInt32 a, UInt32 b, UInt32 c)
{
    shape.triangles.insert(shape.triangles.end(), {a, b, c});
}

// Rings from the top down, each of segments + 1 vertices (the seam is
// doubled for its texture coordinates); a ring of radius 0 is a pole and
// gets no degenerate triangles.
void AddLathe(MeshShape& shape, const std::vector<LatheRing>& rings, int segments)
{
    const UInt32 first = UInt32(shape.vertices.size());
    const UInt32 perRing = UInt32(segments + 1);
    for (const LatheRing& ring : rings)
        for (int j = 0; j <= segments; ++j)
        {
            const float angle = 2.0f * kPi * float(j % segments) / float(segments);
            const float c = std::cos(angle), s = std::sin(angle);
            AddVertex(shape, Vector3f(ring.radius * c, ring.y, ring.radius * s),
                      Vector3f(ring.normalOut * c, ring.normalUp, ring.normalOut * s),
                      Vector2f(float(j) / float(segments), ring.v));
        }
    for (size_t i = 0; i + 1 < rings.size(); ++i)
        for (UInt32 j = 0; j < UInt32(segments); ++j)
        {
            const UInt32 upper = first + UInt32(i) * perRing + j, lower = upper + perRing;
            if (rings[i].radius > 0.0f)
                AddTriangle(shape, upper, upper + 1, lower);
            if (rings[i + 1].radius > 0.0f)
                AddTriangle(shape, upper + 1, lower + 1, lower);
        }
}

// A hemisphere's rings of radius r about height centre, from the pole to
// the equator (upper) or from the equator to the pole; v runs with height.
void AddHemisphereRings(std::vector<LatheRing>& rings, float r, float centre, float totalHeight, int count, bool upper)
{
    for (int i = 0; i <= count; ++i)
    {
        const int step = upper ? i : count + i;
        const float theta = kPi * float(step) / float(2 * count);
        const bool pole = step == 0 || step == 2 * count;
        const float up = std::cos(theta), out = pole ? 0.0f : std::sin(theta);
        const float y = centre + r * up;
        rings.push_back({y, r * out, up, out, y / totalHeight + 0.5f});
    }
}

void MakeSphere(MeshShape& shape, int segments, int rings)
{
    std::vector<LatheRing> lathe;
    for (int i = 0; i <= rings; ++i)
    {
        const float theta = kPi * float(i) / float(rings);
        const float up = std::cos(theta), out = (i == 0 || i == rings) ? 0.0f : std::sin(theta);
        lathe.push_back({0.5f * up, 0.5f * out, up, out, 1.0f - float(i) / float(rings)});
    }
    AddLathe(shape, lathe, segments);
}

void MakeCapsule(MeshShape& shape, int segments, int rings)
{
    const int half = rings / 2 > 0 ? rings / 2 : 1;
    std::vector<LatheRing> lathe;
    AddHemisphereRings(lathe, 0.5f, 0.5f, 2.0f, half, true);
    AddHemisphereRings(lathe, 0.5f, -0.5f, 2.0f, half, false);
    AddLathe(shape, lathe, segments);
}

// A flat disc at height y facing up or down.
void AddCap(MeshShape& shape, float y, bool up, int segments)
{
    const UInt32 centre = UInt32(shape.vertices.size());
    const Vector3f normal(0.0f, up ? 1.0f : -1.0f, 0.0f);
    AddVertex(shape, Vector3f(0.0f, y, 0.0f), normal, Vector2f(0.5f, 0.5f));
    for (int j = 0; j < segments; ++j)
    {
        const float angle = 2.0f * kPi * float(j) / float(segments);
        const float c = std::cos(angle), s = std::sin(angle);
        AddVertex(shape, Vector3f(0.5f * c, y, 0.5f * s), normal, Vector2f(0.5f + 0.5f * c, 0.5f + 0.5f * s));
    }
    for (UInt32 j = 0; j < UInt32(segments); ++j)
    {
        const UInt32 here = centre + 1 + j, next = centre + 1 + (j + 1) % UInt32(segments);
        if (up)
            AddTriangle(shape, centre, next, here);
        else
            AddTriangle(shape, centre, here, next);
    }
}

void MakeCylinder(MeshShape& shape, int segments)
{
    AddLathe(shape, {{1.0f, 0.5f, 0.0f, 1.0f, 1.0f}, {-1.0f, 0.5f, 0.0f, 1.0f, 0.0f}}, segments);
    AddCap(shape, 1.0f, true, segments);
    AddCap(shape, -1.0f, false, segments);
}

void MakeCube(MeshShape& shape)
{
    // Each face's normal and two edge directions whose cross product it is.
    struct Face
    {
        Vector3f normal, u, v;
    };
    const Vector3f x(1, 0, 0), y(0, 1, 0), z(0, 0, 1);
    const Face faces[] = {{x, y, z}, {-x, z, y}, {y, z, x}, {-y, x, z}, {z, x, y}, {-z, y, x}};
    for (const Face& face : faces)
    {
        const UInt32 first = UInt32(shape.vertices.size());
        const Vector3f centre = face.normal * 0.5f, u = face.u * 0.5f, v = face.v * 0.5f;
        AddVertex(shape, centre - u - v, face.normal, Vector2f(0, 0));
        AddVertex(shape, centre + u - v, face.normal, Vector2f(1, 0));
        AddVertex(shape, centre + u + v, face.normal, Vector2f(1, 1));
        AddVertex(shape, centre - u + v, face.normal, Vector2f(0, 1));
        AddTriangle(shape, first, first + 1, first + 2);
        AddTriangle(shape, first, first + 2, first + 3);
    }
}

// Rows run along X, one row per Z step, both from -size / 2.
bool MakeGrid(MeshShape& shape, const MeshShapeSource& source, std::string& problem)
{
    const int cells = source.cells;
    const size_t side = size_t(cells) + 1;
    if (cells < 1 || cells > 1000 || !(source.size > 0.0f) || !std::isfinite(source.size))
    {
        problem = "a grid needs 1 to 1000 cells and a positive size";
        return false;
    }
    if (!source.heights.empty() && source.heights.size() != side * side)
    {
        problem = "a grid of " + std::to_string(cells) + " cells needs " + std::to_string(side * side) +
                  " heights, not " + std::to_string(source.heights.size());
        return false;
    }
    const float step = source.size / float(cells), start = -0.5f * source.size;
    for (size_t k = 0; k < side; ++k)
        for (size_t i = 0; i < side; ++i)
        {
            const float height = source.heights.empty() ? 0.0f : source.heights[k * side + i];
            AddVertex(shape, Vector3f(start + float(i) * step, height, start + float(k) * step), Vector3f(0, 1, 0),
                      Vector2f(float(i) / float(cells), float(k) / float(cells)));
        }
    for (UInt32 k = 0; k < UInt32(cells); ++k)
        for (UInt32 i = 0; i < UInt32(cells); ++i)
        {
            const UInt32 a = k * UInt32(side) + i, b = a + 1, c = a + UInt32(side), d = c + 1;
            AddTriangle(shape, a, c, b);
            AddTriangle(shape, b, c, d);
        }
    shape.needsNormals = !source.heights.empty();
    return true;
}

} // namespace

bool MakeMeshShape(const MeshShapeSource& source, MeshShape& shape, std::string& problem)
{
    shape = MeshShape();
    const bool round = source.kind == "sphere" || source.kind == "capsule" || source.kind == "cylinder";
    if (round && (source.segments < 3 || source.segments > 1000 || source.rings < 2 || source.rings > 1000))
    {
        problem = "a round shape needs 3 to 1000 segments and 2 to 1000 rings";
        return false;
    }
    if (source.kind == "sphere")
        MakeSphere(shape, source.segments, source.rings);
    else if (source.kind == "capsule")
        MakeCapsule(shape, source.segments, source.rings);
    else if (source.kind == "cylinder")
        MakeCylinder(shape, source.segments);
    else if (source.kind == "cube")
        MakeCube(shape);
    else if (source.kind == "grid")
        return MakeGrid(shape, source, problem);
    else
    {
        problem = "unknown shape \"" + source.kind + "\" (sphere, capsule, cylinder, cube or grid)";
        return false;
    }
    return true;
}
