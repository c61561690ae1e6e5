#pragma once
// The camera-facing ribbon builder of the line and trail renderers and the
// colour operations beside it: the particle renderer takes the side vector
// for back-stretched particles and the animator the byte-colour blend.

#include "Runtime/Math/AABB.h"
#include "Runtime/Math/Color.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Serialize/SerializeUtility.h"

// One ribbon vertex. 24 bytes: the channels position, colour and UV in the
// streaming buffer's order.
struct LineVertex
{
    Vector3f position;
    ColorRGBA32 color;
    float u, v;
};
static_assert(sizeof(LineVertex) == 24, "line vertices are 24 bytes");

// Five evenly spaced colour keys; key 0 at t = 0.
struct Gradient
{
    DECLARE_SERIALIZE(Gradient)
    enum
    {
        kKeyCount = 5
    };
    ColorRGBA32 keys[kKeyCount];
};

// What BuildLineStrip reads and where it writes; only the widths and the two
// colours are stored.
struct LineParameters
{
    DECLARE_SERIALIZE(LineParameters)

    LineVertex* outVertices = nullptr;
    MinMaxAABB* outBounds = nullptr;
    const Gradient* gradient = nullptr; // set: colours come from it
    ColorRGBA32 startColor = ColorRGBA32(255, 255, 255, 255);
    ColorRGBA32 endColor = ColorRGBA32(255, 255, 255, 255);
    Matrix4x4f worldToCamera = Matrix4x4f::identity;
    float startWidth = 1.0f;
    float endWidth = 1.0f;
};

// Per channel a + (b - a) x weight / 256, two channels at a time in 8.8
// fixed point.
ColorRGBA32 LerpColorRGBA32(const ColorRGBA32& a, const ColorRGBA32& b, int weight);
// t in [0, 1] over the five keys: an 18-bit position, its top two bits the
// segment and the next eight the weight.
ColorRGBA32 EvaluateGradient(const Gradient& gradient, float t);
// The camera-space side of a ribbon at c running along d: the x and y of
// c x d scaled to halfWidth (zero when they have no length), z = 0.
Vector3f ComputeSideVector(const Vector3f& c, const Vector3f& d, float halfWidth);

// Two vertices per point (2 x count, count at least 2) into
// parameters.outVertices, in camera space through parameters.worldToCamera:
// width and colour run from the first point to the last, u from 0 to 1,
// v = 1 on one edge and 0 on the other. The bounds output, when set, grows
// by every point.
void BuildLineStrip(const LineParameters& parameters, const Vector3f* points, int count, bool bgraColors);
