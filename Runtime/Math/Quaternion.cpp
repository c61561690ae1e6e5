/*
 * Converts rotations between quaternions, matrices and Euler angles, and builds them from
 * directions or by interpolation. The matrix is the common middle form: Euler extraction, look
 * rotations and from-to rotations each create a Matrix3x3f first, and the latter two pass it to
 * MatrixToQuaternion. The entry formulas and the Y * X * Z order used here must agree, because the
 * extraction code reads particular entries by position.
 */
#include "Runtime/Math/Quaternion.h"

#include "Runtime/Math/Matrix3x3.h"
#include "Runtime/Math/Matrix4x4.h"

void QuaternionToMatrix(const Quaternionf& q, Matrix3x3f& outMatrix)
{
    QuaternionToRotationEntries(q, outMatrix.GetPtr());
}

void QuaternionToMatrix(const Quaternionf& q, Matrix4x4f& outMatrix)
{
    // The nine entries are packed three to a column and must be spread to four, so rotation[3]
    // goes to m[4].
    float rotation[9];
    QuaternionToRotationEntries(q, rotation);
    float* m = outMatrix.GetPtr();
    for (int column = 0; column < 3; ++column)
    {
        for (int row = 0; row < 3; ++row)
            m[column * 4 + row] = rotation[column * 3 + row];
        m[column * 4 + 3] = 0.0f;
    }
    m[12] = 0.0f;
    m[13] = 0.0f;
    m[14] = 0.0f;
    m[15] = 1.0f;
}

void MatrixToQuaternion(const Matrix3x3f& m, Quaternionf& outQuaternion)
{
    const float trace = m.Get(0, 0) + m.Get(1, 1) + m.Get(2, 2);
    Quaternionf q;
    // For a unit quaternion the trace is 4w^2 - 1, so this branch means |w| > 0.5. The root is
    // then 2w, and differences such as m21 - m12 = 4wx are divided by 4w.
    if (trace > 0.0f)
    {
        float s = std::sqrt(trace + 1.0f);
        q.w = 0.5f * s;
        s = 0.5f / s;
        q.x = (m.Get(2, 1) - m.Get(1, 2)) * s;
        q.y = (m.Get(0, 2) - m.Get(2, 0)) * s;
        q.z = (m.Get(1, 0) - m.Get(0, 1)) * s;
    }
    else
    {
        // Build from the largest diagonal entry so the square root is taken
        // of a value well away from zero.
        int i = m.Get(1, 1) > m.Get(0, 0) ? 1 : 0;
        if (m.Get(2, 2) > m.Get(i, i))
            i = 2;
        // Cyclic order keeps the signs below right for each i; i = 1 gives j = 2, k = 0.
        const int j = (i + 1) % 3;
        const int k = (j + 1) % 3;

        // The radicand is 4 q[i]^2. A half turn about y has diagonal (-1, 1, -1): i is 1, the root
        // is 2, and q becomes (0, 1, 0, 0).
        float s = std::sqrt(m.Get(i, i) - m.Get(j, j) - m.Get(k, k) + 1.0f);
        q[i] = 0.5f * s;
        s = 0.5f / s;
        q.w = (m.Get(k, j) - m.Get(j, k)) * s;
        q[j] = (m.Get(j, i) + m.Get(i, j)) * s;
        q[k] = (m.Get(k, i) + m.Get(i, k)) * s;
    }
    outQuaternion = Normalize(q);
}

Quaternionf EulerToQuaternion(const Vector3f& radians)
{
    const Vector3f half = radians * 0.5f;
    const Quaternionf qX(std::sin(half.x), 0.0f, 0.0f, std::cos(half.x));
    const Quaternionf qY(0.0f, std::sin(half.y), 0.0f, std::cos(half.y));
    const Quaternionf qZ(0.0f, 0.0f, std::sin(half.z), std::cos(half.z));
    return (qY * qX) * qZ;
}

Vector3f QuaternionToEuler(const Quaternionf& q)
{
    Matrix3x3f m;
    QuaternionToMatrix(q, m);
    Vector3f radians;
    MatrixToEuler(m, radians);
    return radians;
}

bool MatrixToEuler(const Matrix3x3f& m, Vector3f& outRadians)
{
    // Y * X * Z puts -sin(x) in m12; near +-1 the y and z turns share one axis.
    const float m12 = m.Get(1, 2);
    bool unique = true;
    if (m12 < 0.999f && m12 > -0.999f)
    {
        // The range check keeps asin in its domain and cos(x) above zero. Both arguments of each
        // atan2 below carry that same cos(x) factor, so it cancels without flipping a quadrant.
        outRadians.x = std::asin(-m12);
        outRadians.y = std::atan2(m.Get(0, 2), m.Get(2, 2));
        outRadians.z = std::atan2(m.Get(1, 0), m.Get(1, 1));
    }
    else if (m12 <= -0.999f)
    {
        outRadians.x = kHalfPI;
        // With x at a quarter turn, m01 and m00 are sin(y - z) and cos(y - z), so only the
        // difference can be recovered. In the opposite case they are -sin(y + z) and cos(y + z),
        // hence the negated m01 there.
        outRadians.y = std::atan2(m.Get(0, 1), m.Get(0, 0));
        outRadians.z = 0.0f;
        unique = false;
    }
    else
    {
        outRadians.x = -kHalfPI;
        outRadians.y = std::atan2(-m.Get(0, 1), m.Get(0, 0));
        outRadians.z = 0.0f;
        unique = false;
    }
    // Also shifts negative results of asin and atan2, so an x of -pi/2 is returned as 3 pi/2.
    MakeEulerPositive(outRadians);
    return unique;
}

void MakeEulerPositive(Vector3f& inOutRadians)
{
    // The tolerance keeps angles that are zero up to rounding from jumping to 2 pi.
    const float negativeTolerance = -1e-4f;
    // About 1e-4 below 2 pi, so angles just short of a full turn fold back to roughly zero. An
    // input of 13 only drops to about 6.72, as a single turn is removed.
    const float upperLimit = 6.2830853f;
    for (int axis = 0; axis < 3; ++axis)
    {
        float& angle = inOutRadians[axis];
        if (angle < negativeTolerance)
            angle += kTwoPI;
        else if (angle > upperLimit)
            angle -= kTwoPI;
    }
}

bool LookRotationToMatrix(const Vector3f& view, const Vector3f& up, Matrix3x3f& outMatrix)
{
    const float viewLength = Magnitude(view);
    if (viewLength < kMathEpsilon)
        return false;
    const Vector3f z = view / viewLength;

    // The length is |up| times the sine of the angle to z, so up need not be unit length or
    // perpendicular to view. Up (0, 1, 0) with view (0, 0, 1) gives x = (1, 0, 0).
    Vector3f x = Cross(up, z);
    const float xLength = Magnitude(x);
    if (xLength < kMathEpsilon)
        return false;
    x /= xLength;

    const Vector3f y = Cross(z, x);
    // Perpendicular unit axes give length 1. NaN inputs slip past the length checks above but fail
    // here.
    if (!CompareApproximately(SqrMagnitude(y), 1.0f, 1e-6f))
        return false;

    outMatrix.SetAxes(x, y, z);
    return true;
}

bool LookRotation(const Vector3f& view, const Vector3f& up, Quaternionf& outQuaternion)
{
    Matrix3x3f m;
    if (!LookRotationToMatrix(view, up, m))
        return false;
    MatrixToQuaternion(m, outQuaternion);
    return true;
}

Quaternionf FromToQuaternion(const Vector3f& from, const Vector3f& to)
{
    Matrix3x3f m;
    m.SetFromToRotation(from, to);
    Quaternionf q;
    MatrixToQuaternion(m, q);
    return q;
}

Quaternionf FromToQuaternionSafe(const Vector3f& from, const Vector3f& to)
{
    const float fromLength = Magnitude(from);
    const float toLength = Magnitude(to);
    if (fromLength < kMathEpsilon || toLength < kMathEpsilon)
        return Quaternionf::identity();
    return FromToQuaternion(from / fromLength, to / toLength);
}

Quaternionf Slerp(const Quaternionf& q1, const Quaternionf& q2, float t)
{
    float cosAngle = Dot(q1, q2);
    Quaternionf target = q2;
    // q and -q are the same rotation; flipping the sign when the dot is negative takes the shorter
    // way round.
    if (cosAngle < 0.0f)
    {
        cosAngle = -cosAngle;
        target = -target;
    }
    // Close rotations: sin(angle) is too small to divide by safely.
    if (cosAngle >= 0.95f)
        return Normalize(q1 + (target - q1) * t);

    // For unit inputs cosAngle is now in [0, 0.95), so sinAngle is at least about 0.31. t is not
    // clamped; at 0 the weights are 1 and 0, at 1 they are reversed.
    const float angle = std::acos(cosAngle);
    const float sinAngle = std::sin(angle);
    return (q1 * std::sin((1.0f - t) * angle) + target * std::sin(t * angle)) / sinAngle;
}
