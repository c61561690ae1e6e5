#pragma once
// Rotation quaternion, stored x, y, z, w (w last). q1 * q2 is the Hamilton
// product: applied to a vector it applies q2 first. Euler angles are radians
// in the order Y * X * Z (Z applied first).

#include "Runtime/Math/Vector3.h"

class Matrix3x3f;
class Matrix4x4f;

struct Quaternionf
{
    float x, y, z, w;

    Quaternionf() = default;
    constexpr Quaternionf(float inX, float inY, float inZ, float inW) : x(inX), y(inY), z(inZ), w(inW) {}

    static constexpr Quaternionf identity() { return Quaternionf(0.0f, 0.0f, 0.0f, 1.0f); }

    float* GetPtr() { return &x; }
    const float* GetPtr() const { return &x; }
    float& operator[](int i) { return (&x)[i]; }
    const float& operator[](int i) const { return (&x)[i]; }

    Quaternionf operator-() const { return Quaternionf(-x, -y, -z, -w); }
    bool operator==(const Quaternionf& q) const { return x == q.x && y == q.y && z == q.z && w == q.w; }
    bool operator!=(const Quaternionf& q) const { return !(*this == q); }
};

inline Quaternionf operator+(const Quaternionf& a, const Quaternionf& b)
{
    return Quaternionf(a.x + b.x, a.y + b.y, a.z + b.z, a.w + b.w);
}
inline Quaternionf operator-(const Quaternionf& a, const Quaternionf& b)
{
    return Quaternionf(a.x - b.x, a.y - b.y, a.z - b.z, a.w - b.w);
}
inline Quaternionf operator*(const Quaternionf& q, float s) { return Quaternionf(q.x * s, q.y * s, q.z * s, q.w * s); }
inline Quaternionf operator/(const Quaternionf& q, float s) { return Quaternionf(q.x / s, q.y / s, q.z / s, q.w / s); }

// Hamilton product; the result applies b first, then a.
inline Quaternionf operator*(const Quaternionf& a, const Quaternionf& b)
{
    return Quaternionf(a.w * b.x + a.x * b.w + a.y * b.z - a.z * b.y,
                       a.w * b.y + a.y * b.w + a.z * b.x - a.x * b.z,
                       a.w * b.z + a.z * b.w + a.x * b.y - a.y * b.x,
                       a.w * b.w - a.x * b.x - a.y * b.y - a.z * b.z);
}

inline Quaternionf Conjugate(const Quaternionf& q) { return Quaternionf(-q.x, -q.y, -q.z, q.w); }
inline float Dot(const Quaternionf& a, const Quaternionf& b) { return a.x * b.x + a.y * b.y + a.z * b.z + a.w * b.w; }
inline float SqrMagnitude(const Quaternionf& q) { return Dot(q, q); }
inline float Magnitude(const Quaternionf& q) { return std::sqrt(SqrMagnitude(q)); }
inline Quaternionf Normalize(const Quaternionf& q) { return q / Magnitude(q); }
// Identity when shorter than the engine epsilon.
inline Quaternionf NormalizeSafe(const Quaternionf& q)
{
    const float length = Magnitude(q);
    return length < kMathEpsilon ? Quaternionf::identity() : q / length;
}

// Rotation by angle (radians) about a unit axis.
inline Quaternionf AxisAngleToQuaternion(const Vector3f& unitAxis, float angle)
{
    const float halfAngle = angle * 0.5f;
    const float s = std::sin(halfAngle);
    return Quaternionf(unitAxis.x * s, unitAxis.y * s, unitAxis.z * s, std::cos(halfAngle));
}

// The nine rotation entries of q in column-major order (3c + r), without
// normalising q.
inline void QuaternionToRotationEntries(const Quaternionf& q, float outEntries[9])
{
    const float x2 = q.x * 2.0f, y2 = q.y * 2.0f, z2 = q.z * 2.0f;
    const float xx = q.x * x2, yy = q.y * y2, zz = q.z * z2;
    const float xy = q.x * y2, xz = q.x * z2, yz = q.y * z2;
    const float wx = q.w * x2, wy = q.w * y2, wz = q.w * z2;

    outEntries[0] = 1.0f - (yy + zz);
    outEntries[1] = xy + wz;
    outEntries[2] = xz - wy;
    outEntries[3] = xy - wz;
    outEntries[4] = 1.0f - (xx + zz);
    outEntries[5] = yz + wx;
    outEntries[6] = xz + wy;
    outEntries[7] = yz - wx;
    outEntries[8] = 1.0f - (xx + yy);
}

// The vector multiplied by the rotation matrix of q, so that rotating points
// and building matrices agree to the last bit.
inline Vector3f RotateVectorByQuat(const Quaternionf& q, const Vector3f& v)
{
    float m[9];
    QuaternionToRotationEntries(q, m);
    return Vector3f(m[0] * v.x + m[3] * v.y + m[6] * v.z,
                    m[1] * v.x + m[4] * v.y + m[7] * v.z,
                    m[2] * v.x + m[5] * v.y + m[8] * v.z);
}

// No normalisation: a non-unit q gives a scaled, sheared matrix.
void QuaternionToMatrix(const Quaternionf& q, Matrix3x3f& outMatrix);
// Fills the rotation part; translation 0, entry 15 = 1.
void QuaternionToMatrix(const Quaternionf& q, Matrix4x4f& outMatrix);
// m must be a rotation matrix; the result is normalised.
void MatrixToQuaternion(const Matrix3x3f& m, Quaternionf& outQuaternion);

Quaternionf EulerToQuaternion(const Vector3f& radians);
// Angles wrapped into [0, 2 pi) within 1e-4.
Vector3f QuaternionToEuler(const Quaternionf& q);
// False at gimbal lock (|m12| >= 0.999), where z is 0 and y takes the whole turn.
bool MatrixToEuler(const Matrix3x3f& m, Vector3f& outRadians);
// One 2 pi correction per angle toward [0, 2 pi).
void MakeEulerPositive(Vector3f& inOutRadians);

// False, leaving the output untouched, for a zero view or an up vector
// parallel to the view.
bool LookRotationToMatrix(const Vector3f& view, const Vector3f& up, Matrix3x3f& outMatrix);
bool LookRotation(const Vector3f& view, const Vector3f& up, Quaternionf& outQuaternion);

// Both vectors unit length.
Quaternionf FromToQuaternion(const Vector3f& from, const Vector3f& to);
// Any lengths; identity when either is shorter than the engine epsilon.
Quaternionf FromToQuaternionSafe(const Vector3f& from, const Vector3f& to);

// Shortest-arc interpolation; normalised linear blend when the rotations are close.
Quaternionf Slerp(const Quaternionf& q1, const Quaternionf& q2, float t);
