#include "Runtime/Math/AABB.h"
#include "Runtime/Math/Color.h"
#include "Runtime/Math/Matrix3x3.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Math/Vector2.h"
#include "Runtime/Math/Vector4.h"
#include "Tests/Runtime/Math/MathTestUtility.h"

#include <cmath>
#include <limits>

// The shared constants are constant-initialised, so a unit's start-up code may
// read them whatever order the units start in.
static_assert(Vector3f::one.y == 1.0f && Vector3f::zAxis.z == 1.0f && Vector3f::zero.x == 0.0f, "");
static_assert(Vector2f::yAxis.y == 1.0f && Vector2f::infinityVec.x == Vector2f::infinity, "");
static_assert(Matrix4x4f::identity[0] == 1.0f && Matrix4x4f::identity[15] == 1.0f && Matrix4x4f::identity[1] == 0.0f,
              "");

TEST(MathConstants, HoldTheirValues)
{
    EXPECT_EQ(Vector3f::infinityVec, Vector3f(INFINITY, INFINITY, INFINITY));
    EXPECT_EQ(Vector3f::xAxis, Vector3f(1, 0, 0));
    EXPECT_EQ(Vector3f::yAxis, Vector3f(0, 1, 0));
    EXPECT_EQ(Vector2f::xAxis, Vector2f(1, 0));

    Matrix3x3f m3;
    m3.SetIdentity();
    for (int i = 0; i < 9; ++i)
        EXPECT_EQ(m3[i], (i % 4 == 0) ? 1.0f : 0.0f) << "entry " << i;

    Vector4f v(1, 2, 3, 4);
    ZeroVector4(v);
    EXPECT_EQ(v, Vector4f(0, 0, 0, 0));
}

struct NormalizeSafeCase
{
    Vector3f input;
    Vector3f expected;
    const char* source;
};

TEST(Vector3, NormalizeSafeTreatsLengthsUpToEpsilonAsZero)
{
    const NormalizeSafeCase cases[] = {
        {{0, 0, 1e-6f}, {0, 0, 0}, "boundary case: below 1e-5"},
        {{0, 0, 1e-5f}, {0, 0, 0}, "hand: length equal to 1e-5 is not above it"},
        {{0, 0, 2}, {0, 0, 1}, "boundary case"},
        {{3, 4, 0}, {0.6f, 0.8f, 0}, "hand: 3-4-5 triangle"},
    };
    for (const NormalizeSafeCase& c : cases)
        EXPECT_TRUE(VectorNear(NormalizeSafe(c.input), c.expected, 1e-7f)) << c.source;

    EXPECT_EQ(NormalizeSafe(Vector3f::zero, Vector3f::zAxis), Vector3f::zAxis) << "caller's fallback";
}

TEST(Vector3, AnyOrthogonalVectorIsUnitAndOrthogonal)
{
    // Hand: the z-heavy branch gives (0, -z, y) / |(y, z)|, the other (-y, x, 0) / |(x, y)|.
    EXPECT_TRUE(VectorNear(AnyOrthogonalVector(Vector3f::zAxis), Vector3f(0, -1, 0), 0));
    EXPECT_TRUE(VectorNear(AnyOrthogonalVector(Vector3f::xAxis), Vector3f(0, 1, 0), 0));

    const Vector3f inputs[] = {{0.2f, -0.3f, 0.9f}, {1, 1, 1}, {-5, 0.1f, 0.7f}, {0, 0, -3}};
    for (const Vector3f& n : inputs)
    {
        const Vector3f o = AnyOrthogonalVector(n);
        EXPECT_NEAR(Magnitude(o), 1.0f, 1e-6f);
        EXPECT_NEAR(Dot(o, n), 0.0f, 1e-6f);
    }
}

TEST(Vector3, OrthoNormalizeFallsBackForDegenerateInput)
{
    Vector3f a(2, 0, 0), b(1, 1, 0);
    OrthoNormalize(a, b);
    EXPECT_EQ(a, Vector3f(1, 0, 0));
    EXPECT_TRUE(VectorNear(b, Vector3f(0, 1, 0), 0));

    a = Vector3f(0, 0, 0);
    b = Vector3f(0, 0, 5);
    OrthoNormalize(a, b);
    EXPECT_EQ(a, Vector3f::xAxis) << "a too short: x axis";
    EXPECT_EQ(b, Vector3f::zAxis);

    a = Vector3f(0, 0, 3);
    b = Vector3f(0, 0, -7);
    OrthoNormalize(a, b);
    EXPECT_EQ(b, AnyOrthogonalVector(Vector3f::zAxis)) << "b parallel to a: any orthogonal vector";
}

struct ColorCase
{
    ColorRGBAf input;
    ColorRGBA32 expected;
    const char* source;
};

TEST(Color, FromColorRGBAfClampsThenRounds)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const ColorCase cases[] = {
        {{0, 1, 0.5f, -1}, {0, 255, 128, 0}, "hand: 0.5 * 255 + 0.5 = 128"},
        {{2, 0.998f, 0.002f, 1}, {255, 254, 1, 255}, "hand: 254.99 and 1.01 truncate"},
        {{nan, 0, 0, 1}, {0, 0, 0, 255}, "NaN clamps to 0 instead of an undefined conversion"},
    };
    for (const ColorCase& c : cases)
        EXPECT_EQ(ColorRGBA32::FromColorRGBAf(c.input), c.expected) << c.source;
}
