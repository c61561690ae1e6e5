/*
 * Holds four floats that can be reached by name, by index or through a raw pointer, with exact
 * comparison and a four-way dot product.
 */
#pragma once
// Four-component float vector.

#include "Runtime/Math/FloatConversion.h"

struct Vector4f
{
    float x, y, z, w;

    Vector4f() = default;
    constexpr Vector4f(float inX, float inY, float inZ, float inW) : x(inX), y(inY), z(inZ), w(inW) {}

    float* GetPtr() { return &x; }
    const float* GetPtr() const { return &x; }
    // i runs from 0 for x to 3 for w and is not checked; it relies on the declaration order.
    float& operator[](int i) { return (&x)[i]; }
    const float& operator[](int i) const { return (&x)[i]; }
    bool operator==(const Vector4f& v) const { return x == v.x && y == v.y && z == v.z && w == v.w; }
    bool operator!=(const Vector4f& v) const { return !(*this == v); }
};

// Empty rectangles and cleared parameter slots start from four zeros.
inline void ZeroVector4(Vector4f& outVector) { outVector = Vector4f(0.0f, 0.0f, 0.0f, 0.0f); }

inline float Dot(const Vector4f& a, const Vector4f& b) { return a.x * b.x + a.y * b.y + a.z * b.z + a.w * b.w; }
