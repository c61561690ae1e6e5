/*
 * ComponentsNear does the comparing, and the typed wrappers only fix how many components it reads.
 * Its failure text goes through PrintToString, which finds the PrintTo overloads declared here for
 * the math types. SameRotation combines two such comparisons, and the last helpers build 3x3
 * matrices by value for use inside expressions.
 */
#pragma once
// Comparisons with a tolerance and printers for the math value types, so a
// failing case shows the numbers it got.

#include "Runtime/Math/Matrix3x3.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Math/Quaternion.h"
#include "Runtime/Math/Vector3.h"

#include <gtest/gtest.h>

#include <ostream>

inline void PrintTo(const Vector3f& v, std::ostream* out) { *out << "(" << v.x << ", " << v.y << ", " << v.z << ")"; }
inline void PrintTo(const Quaternionf& q, std::ostream* out)
{
    *out << "(" << q.x << ", " << q.y << ", " << q.z << ", " << q.w << ")";
}
inline void PrintTo(const Matrix4x4f& m, std::ostream* out)
{
    *out << "[";
    // Entries come out in index order, which for this matrix type means column after column.
    for (int i = 0; i < 16; ++i)
        *out << (i ? ", " : "") << m[i];
    *out << "]";
}

// Every component within tolerance (a NaN component never is).
template <class T>
::testing::AssertionResult ComponentsNear(const T& actual, const T& expected, int count, float tolerance)
{
    // Stops at the first component that is off. The limit is inclusive, so a tolerance of 0 asks
    // for equal values; two equal infinities still fail, because their difference is NaN.
    for (int i = 0; i < count; ++i)
        if (!(Abs(actual[i] - expected[i]) <= tolerance))
            return ::testing::AssertionFailure() << ::testing::PrintToString(actual) << " differs from "
                                                 << ::testing::PrintToString(expected) << " by more than "
                                                 << tolerance << " in component " << i;
    return ::testing::AssertionSuccess();
}

inline ::testing::AssertionResult VectorNear(const Vector3f& actual, const Vector3f& expected, float tolerance)
{
    return ComponentsNear(actual, expected, 3, tolerance);
}
inline ::testing::AssertionResult QuaternionNear(const Quaternionf& actual, const Quaternionf& expected, float tolerance)
{
    return ComponentsNear(actual, expected, 4, tolerance);
}
inline ::testing::AssertionResult MatrixNear(const Matrix4x4f& actual, const Matrix4x4f& expected, float tolerance)
{
    return ComponentsNear(actual, expected, 16, tolerance);
}

// q and -q are the same rotation.
inline ::testing::AssertionResult SameRotation(const Quaternionf& actual, const Quaternionf& expected, float tolerance)
{
    // The sign is flipped for all four components together: (0, 0, 0, 1) matches (0, 0, 0, -1),
    // but flipping only some of them gives another rotation.
    if (QuaternionNear(actual, expected, tolerance) || QuaternionNear(actual, -expected, tolerance))
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << ::testing::PrintToString(actual) << " is not the rotation "
                                         << ::testing::PrintToString(expected);
}

inline Matrix3x3f RotationMatrix(const Quaternionf& q)
{
    Matrix3x3f m;
    QuaternionToMatrix(q, m);
    return m;
}

inline Matrix3x3f Diagonal3x3(const Vector3f& diagonal)
{
    Matrix3x3f m;
    return m.SetScale(diagonal);
}

// Sine and cosine of 45 degrees, the values a quarter turn about an axis puts into a quaternion.
constexpr float kSqrtHalf = 0.70710678f;
