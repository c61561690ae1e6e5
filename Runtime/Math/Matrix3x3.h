#pragma once
// 3x3 float matrix, column-major: row r, column c is entry 3c + r. Rotations,
// rotation-and-scale of transforms, normal matrices.

#include "Runtime/Math/Vector3.h"

class Matrix4x4f;

class Matrix3x3f
{
public:
    Matrix3x3f() = default;

    float& Get(int row, int column) { return m_Data[column * 3 + row]; }
    float Get(int row, int column) const { return m_Data[column * 3 + row]; }
    float& operator[](int index) { return m_Data[index]; }
    float operator[](int index) const { return m_Data[index]; }
    float* GetPtr() { return m_Data; }
    const float* GetPtr() const { return m_Data; }

    Matrix3x3f& SetIdentity();
    Matrix3x3f& SetZero();
    Matrix3x3f& SetScale(const Vector3f& scale);
    // The upper-left 3x3 of m.
    Matrix3x3f& FromMatrix4x4(const Matrix4x4f& m);
    // The vectors become the columns.
    Matrix3x3f& SetAxes(const Vector3f& x, const Vector3f& y, const Vector3f& z);
    // The vectors become the rows.
    Matrix3x3f& SetBasisTransposed(const Vector3f& x, const Vector3f& y, const Vector3f& z);
    // The rotation that takes unit from to unit to (M from = to); a half turn
    // about an axis orthogonal to from when they are opposite.
    Matrix3x3f& SetFromToRotation(const Vector3f& from, const Vector3f& to);

    Matrix3x3f& Transpose();
    // self = self * other.
    Matrix3x3f& operator*=(const Matrix3x3f& other);
    // False for a singular matrix, which becomes all zeros.
    bool Invert();
    // The normal matrix: inverse, then transpose (zeros when singular).
    Matrix3x3f& InvertTranspose();

    Vector3f MultiplyVector3(const Vector3f& v) const
    {
        return Vector3f(m_Data[0] * v.x + m_Data[3] * v.y + m_Data[6] * v.z,
                        m_Data[1] * v.x + m_Data[4] * v.y + m_Data[7] * v.z,
                        m_Data[2] * v.x + m_Data[5] * v.y + m_Data[8] * v.z);
    }
    Vector3f GetColumn(int column) const
    {
        return Vector3f(m_Data[column * 3], m_Data[column * 3 + 1], m_Data[column * 3 + 2]);
    }

private:
    float m_Data[9];
};
