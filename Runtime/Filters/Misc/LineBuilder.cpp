/*
 * Turns a polyline into a ribbon of vertex pairs and blends the colours along it. BuildLineStrip
 * moves the points into camera space one after another, takes the ribbon's sideways offset from
 * ComputeSideVector, and gets a colour from EvaluateGradient or from a blend of the two end
 * colours. EvaluateGradient picks two neighbouring keys and leaves the mixing to LerpColorRGBA32.
 * No state is kept between calls: the caller supplies the vertex memory, the matrix and the
 * optional bounds through LineParameters.
 */
#include "Runtime/Filters/Misc/LineBuilder.h"

#include <cmath>

template <class TransferFunction>
void Gradient::Transfer(TransferFunction& transfer)
{
    // Each key is transferred as a field of its own, so these strings are part of the stored
    // format and must stay in key order.
    static const char* const kNames[kKeyCount] = {"m_Color[0]", "m_Color[1]", "m_Color[2]", "m_Color[3]",
                                                  "m_Color[4]"};
    for (int i = 0; i < kKeyCount; ++i)
        transfer.Transfer(keys[i], kNames[i]);
}
INSTANTIATE_TEMPLATE_TRANSFER(Gradient)

template <class TransferFunction>
void LineParameters::Transfer(TransferFunction& transfer)
{
    transfer.Transfer(startWidth, "startWidth", 0x800);
    transfer.Transfer(endWidth, "endWidth", 0x800);
    transfer.Transfer(startColor, "m_StartColor", 0x800);
    transfer.Transfer(endColor, "m_EndColor", 0x800);
}
INSTANTIATE_TEMPLATE_TRANSFER(LineParameters)

namespace
{
uint32_t Pack(const ColorRGBA32& c)
{
    return uint32_t(c.r) | uint32_t(c.g) << 8 | uint32_t(c.b) << 16 | uint32_t(c.a) << 24;
}

ColorRGBA32 Unpack(uint32_t c)
{
    return ColorRGBA32(uint8_t(c), uint8_t(c >> 8), uint8_t(c >> 16), uint8_t(c >> 24));
}

ColorRGBA32 SwizzleIfBGRA(const ColorRGBA32& c, bool bgra)
{
    return bgra ? ColorRGBA32(c.b, c.g, c.r, c.a) : c;
}
} // namespace

ColorRGBA32 LerpColorRGBA32(const ColorRGBA32& a, const ColorRGBA32& b, int weight)
{
    // The nine-bit mask lets 256 through, which gives b exactly; the weight must lie in 0..256, or
    // the inverse wraps around.
    const uint32_t w = uint32_t(weight) & 0x1FFu;
    const uint32_t inverse = 256u - w;
    const uint32_t ca = Pack(a), cb = Pack(b);
    // Red and blue sit 16 bits apart and a product is at most 255 x 256 = 65280, so neither
    // channel carries into the other. Blending 255 to 0 at weight 128 gives 32640 >> 8 = 127.
    const uint32_t redBlue = (((ca & 0x00FF00FFu) * inverse + (cb & 0x00FF00FFu) * w) >> 8) & 0x00FF00FFu;
    // Green and alpha were shifted down before the multiplication, so the high byte of each
    // product already lies in its final place and needs no shift back.
    const uint32_t greenAlpha = (((ca >> 8) & 0x00FF00FFu) * inverse + ((cb >> 8) & 0x00FF00FFu) * w) & 0xFF00FF00u;
    return Unpack(redBlue | greenAlpha);
}

ColorRGBA32 EvaluateGradient(const Gradient& gradient, float t)
{
    // NaN and values outside [0, 1] stay on the ends: no undefined conversion.
    const float clamped = t > 0.0f ? (t < 1.0f ? t : 1.0f) : 0.0f;
    // The factor is 2^18 - 1, so t = 1 gives segment 3 with weight 255 and segment + 1 never
    // passes the last key.
    const uint32_t x = uint32_t(clamped * 262143.0f);
    const uint32_t segment = x >> 16;
    const int weight = int((x >> 8) & 0xFFu);
    return LerpColorRGBA32(gradient.keys[segment], gradient.keys[segment + 1], weight);
}

Vector3f ComputeSideVector(const Vector3f& c, const Vector3f& d, float halfWidth)
{
    const float x = c.y * d.z - c.z * d.y;
    const float y = c.z * d.x - c.x * d.z;
    const float lengthSquared = x * x + y * y;
    // A line running straight along the view ray has no sideways direction; the zero scale avoids
    // the division and lets both edges meet at the point.
    const float scale = lengthSquared > 0.0f ? halfWidth / std::sqrt(lengthSquared) : 0.0f;
    return Vector3f(x * scale, y * scale, 0.0f);
}

void BuildLineStrip(const LineParameters& parameters, const Vector3f* points, int count, bool bgraColors)
{
    const Matrix4x4f& m = parameters.worldToCamera;
    LineVertex* out = parameters.outVertices;
    const ColorRGBAf startColor(parameters.startColor.r / 255.0f, parameters.startColor.g / 255.0f,
                                parameters.startColor.b / 255.0f, parameters.startColor.a / 255.0f);
    const ColorRGBAf endColor(parameters.endColor.r / 255.0f, parameters.endColor.g / 255.0f,
                              parameters.endColor.b / 255.0f, parameters.endColor.a / 255.0f);
    const float lastIndex = float(count - 1);

    Vector3f next = m.MultiplyPoint3(points[0]);
    Vector3f d = next - m.MultiplyPoint3(points[1]);
    for (int i = 0; i < count; ++i)
    {
        const float t = float(i) / lastIndex;
        const Vector3f c = next;
        // The last point has no successor, so it keeps the direction of the segment before it.
        if (i < count - 1)
        {
            next = m.MultiplyPoint3(points[i + 1]);
            d = c - next;
        }
        const float halfWidth = ((1.0f - t) * parameters.startWidth + t * parameters.endWidth) * 0.5f;
        const Vector3f side = ComputeSideVector(c, d, halfWidth);

        const ColorRGBA32 color =
            parameters.gradient != nullptr
                ? EvaluateGradient(*parameters.gradient, t)
                : ColorRGBA32::FromColorRGBAf(Lerp(startColor, endColor, t));
        const ColorRGBA32 written = SwizzleIfBGRA(color, bgraColors);

        out[0].position = c - side;
        out[0].color = written;
        out[0].u = t;
        out[0].v = 1.0f;
        out[1].position = c + side;
        out[1].color = written;
        out[1].u = t;
        out[1].v = 0.0f;
        out += 2;
        // The bounds take the points as they were passed in, not their camera-space positions.
        if (parameters.outBounds != nullptr)
            parameters.outBounds->Encapsulate(points[i]);
    }
    if (parameters.outBounds != nullptr)
        parameters.outBounds->Encapsulate(points[count - 1]);
}
