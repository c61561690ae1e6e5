#pragma once
// Scalar helpers shared by the math types. Everything is single precision:
// the constants are the float values the engine has always used, so results
// derived from them (angles in degrees, wrapped Euler angles) stay the same.

#include <cmath>
#include <limits>

constexpr float kPI = 3.14159265358979323846f;
constexpr float kTwoPI = 6.2831855f;
constexpr float kHalfPI = 1.5707964f;
// Lengths at or below this count as zero in every normalisation.
constexpr float kMathEpsilon = 1e-5f;
constexpr float kFloatInfinity = std::numeric_limits<float>::infinity();

inline float Deg2Rad(float degrees) { return degrees * 0.017453294f; }
inline float Rad2Deg(float radians) { return radians * 57.295776f; }

inline float Abs(float value) { return std::fabs(value); }
inline float Sqr(float value) { return value * value; }
inline float FloatMin(float a, float b) { return a < b ? a : b; }
inline float FloatMax(float a, float b) { return a > b ? a : b; }
inline bool IsFinite(float value) { return std::isfinite(value); }
// To the nearest whole number, halves up (pixel snapping).
inline float RoundHalfUp(float value) { return std::floor(value + 0.5f); }

// Strictly within epsilon.
inline bool CompareApproximately(float a, float b, float epsilon) { return Abs(a - b) < epsilon; }

// NaN clamps to 0, so byte conversions built on it never see an unordered value.
inline float Clamp01(float value)
{
    if (!(value > 0.0f))
        return 0.0f;
    return value < 1.0f ? value : 1.0f;
}
