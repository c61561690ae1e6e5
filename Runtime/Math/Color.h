/*
 * Colour arithmetic works on unclamped floats, so sums and blends may leave [0, 1]. Range is
 * enforced only when FromColorRGBAf packs the channels into bytes.
 */
#pragma once
// Colours: ColorRGBAf (four floats, stored as "ColorRGBA" with "r", "g", "b",
// "a") and ColorRGBA32 (four bytes, the vertex colour format).

#include "Runtime/Math/FloatConversion.h"

#include <cstdint>

struct ColorRGBAf
{
    // GetPtr exposes these as consecutive floats starting at r, so their order matters to its
    // callers.
    float r, g, b, a;

    // A plain local declaration leaves the channels unset; fill them before reading.
    ColorRGBAf() = default;
    constexpr ColorRGBAf(float inR, float inG, float inB, float inA = 1.0f) : r(inR), g(inG), b(inB), a(inA) {}

    float* GetPtr() { return &r; }
    const float* GetPtr() const { return &r; }
    bool operator==(const ColorRGBAf& c) const { return r == c.r && g == c.g && b == c.b && a == c.a; }
    bool operator!=(const ColorRGBAf& c) const { return !(*this == c); }
};

inline ColorRGBAf operator+(const ColorRGBAf& x, const ColorRGBAf& y)
{
    return ColorRGBAf(x.r + y.r, x.g + y.g, x.b + y.b, x.a + y.a);
}
inline ColorRGBAf operator*(const ColorRGBAf& c, float s) { return ColorRGBAf(c.r * s, c.g * s, c.b * s, c.a * s); }
inline ColorRGBAf Lerp(const ColorRGBAf& from, const ColorRGBAf& to, float t)
{
    // t is not clamped: from 0.2 to 0.6 with t = 1.5 gives -0.1 + 0.9 = 0.8.
    return from * (1.0f - t) + to * t;
}

struct ColorRGBA32
{
    uint8_t r, g, b, a;

    ColorRGBA32() = default;
    constexpr ColorRGBA32(uint8_t inR, uint8_t inG, uint8_t inB, uint8_t inA) : r(inR), g(inG), b(inB), a(inA) {}

    // Each channel clamped to [0, 1] (NaN counts as 0), then value * 255 + 0.5 truncated.
    static ColorRGBA32 FromColorRGBAf(const ColorRGBAf& color)
    {
        return ColorRGBA32(ToByte(color.r), ToByte(color.g), ToByte(color.b), ToByte(color.a));
    }

    bool operator==(const ColorRGBA32& c) const { return r == c.r && g == c.g && b == c.b && a == c.a; }
    bool operator!=(const ColorRGBA32& c) const { return !(*this == c); }

private:
    // Adding 0.5 makes the truncating cast round: 0.5 gives 128, and 1 gives 255.5, stored as 255.
    static uint8_t ToByte(float channel) { return static_cast<uint8_t>(Clamp01(channel) * 255.0f + 0.5f); }
};
