/*
 * Does componentwise arithmetic, products and lengths on a pair of floats, all inline. The free
 * operators build new values, while the compound ones change their left side and return it. Length
 * is built in steps: Magnitude takes the root of SqrMagnitude, which is the Dot of the vector with
 * itself.
 */
#pragma once
// Two-component float vector (stored as "x", "y").

#include "Runtime/Math/FloatConversion.h"

struct Vector2f
{
    float x, y;

    // A plain local made this way has unset components, so write both before reading either.
    Vector2f() = default;
    constexpr Vector2f(float inX, float inY) : x(inX), y(inY) {}

    // i must be 0 for x or 1 for y. The index steps from x to the member after it, so the
    // declaration order matters.
    float& operator[](int i) { return (&x)[i]; }
    const float& operator[](int i) const { return (&x)[i]; }

    Vector2f& operator+=(const Vector2f& v) { x += v.x; y += v.y; return *this; }
    Vector2f& operator-=(const Vector2f& v) { x -= v.x; y -= v.y; return *this; }
    Vector2f& operator*=(float s) { x *= s; y *= s; return *this; }
    Vector2f& operator/=(float s) { x /= s; y /= s; return *this; }
    Vector2f operator-() const { return Vector2f(-x, -y); }
    // Exact, with no tolerance: a NaN component makes a vector unequal even to itself.
    bool operator==(const Vector2f& v) const { return x == v.x && y == v.y; }
    bool operator!=(const Vector2f& v) const { return !(*this == v); }

    // Only declared here, because the struct is still incomplete inside its own body; the values
    // follow below it.
    static const Vector2f infinityVec;
    static const Vector2f zero;
    static const Vector2f xAxis;
    static const Vector2f yAxis;
    static constexpr float infinity = kFloatInfinity;
};

// Constant-initialised: no unit depends on another unit's start-up order for them.
inline constexpr Vector2f Vector2f::infinityVec{kFloatInfinity, kFloatInfinity};
inline constexpr Vector2f Vector2f::zero{0.0f, 0.0f};
inline constexpr Vector2f Vector2f::xAxis{1.0f, 0.0f};
inline constexpr Vector2f Vector2f::yAxis{0.0f, 1.0f};

inline Vector2f operator+(const Vector2f& a, const Vector2f& b) { return Vector2f(a.x + b.x, a.y + b.y); }
inline Vector2f operator-(const Vector2f& a, const Vector2f& b) { return Vector2f(a.x - b.x, a.y - b.y); }
inline Vector2f operator*(const Vector2f& v, float s) { return Vector2f(v.x * s, v.y * s); }
inline Vector2f operator*(float s, const Vector2f& v) { return Vector2f(v.x * s, v.y * s); }
inline Vector2f operator/(const Vector2f& v, float s) { return Vector2f(v.x / s, v.y / s); }

inline float Dot(const Vector2f& a, const Vector2f& b) { return a.x * b.x + a.y * b.y; }
inline float SqrMagnitude(const Vector2f& v) { return Dot(v, v); }
inline float Magnitude(const Vector2f& v) { return std::sqrt(SqrMagnitude(v)); }
inline Vector2f Scale(const Vector2f& a, const Vector2f& b) { return Vector2f(a.x * b.x, a.y * b.y); }
// t is not clamped, so values outside 0 to 1 extrapolate. From 2 to 10 with t = 0.25 a component
// becomes 1.5 + 2.5 = 4.
inline Vector2f Lerp(const Vector2f& from, const Vector2f& to, float t) { return from * (1.0f - t) + to * t; }
