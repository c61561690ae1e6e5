#pragma once
// 4x4 float matrix, column-major: row r, column c is entry 4c + r; the
// translation is entries 12-14 and points are column vectors (p' = M p).

#include "Runtime/Math/Quaternion.h"
#include "Runtime/Math/Vector3.h"

#include <cstddef>

class Matrix3x3f;

class Matrix4x4f
{
public:
    Matrix4x4f() = default;
    explicit constexpr Matrix4x4f(const float (&entries)[16])
        : m_Data{entries[0], entries[1], entries[2],  entries[3],  entries[4],  entries[5],  entries[6],  entries[7],
                 entries[8], entries[9], entries[10], entries[11], entries[12], entries[13], entries[14], entries[15]}
    {
    }

    float& Get(int row, int column) { return m_Data[column * 4 + row]; }
    float Get(int row, int column) const { return m_Data[column * 4 + row]; }
    float& operator[](int index) { return m_Data[index]; }
    constexpr float operator[](int index) const { return m_Data[index]; }
    float* GetPtr() { return m_Data; }
    const float* GetPtr() const { return m_Data; }

    Matrix4x4f& SetIdentity();
    Matrix4x4f& SetZero();
    Matrix4x4f& SetTranslate(const Vector3f& translation);
    Matrix4x4f& SetScale(const Vector3f& scale);
    // T * R.
    Matrix4x4f& SetTR(const Vector3f& position, const Quaternionf& rotation);
    // T * R * S.
    Matrix4x4f& SetTRS(const Vector3f& position, const Quaternionf& rotation, const Vector3f& scale);
    // The inverse of T * R, built directly: R^T and -R^T position.
    Matrix4x4f& SetTRInverse(const Vector3f& position, const Quaternionf& rotation);
    Matrix4x4f& SetOrtho(float left, float right, float bottom, float top, float zNear, float zFar);
    // Vertical field of view in degrees.
    Matrix4x4f& SetPerspective(float fieldOfView, float aspect, float zNear, float zFar);
    // The 3x3 in the upper left, no translation, entry 15 = 1.
    Matrix4x4f& FromMatrix3x3(const Matrix3x3f& m);

    // self = self * diag(scale, 1): scales the first three columns.
    Matrix4x4f& Scale(const Vector3f& scale);
    // self = self * other.
    Matrix4x4f& operator*=(const Matrix4x4f& other);

    Vector3f GetPosition() const { return Vector3f(m_Data[12], m_Data[13], m_Data[14]); }

    // M (p, 1) without the perspective row.
    Vector3f MultiplyPoint3(const Vector3f& p) const
    {
        return Vector3f(m_Data[0] * p.x + m_Data[4] * p.y + m_Data[8] * p.z + m_Data[12],
                        m_Data[1] * p.x + m_Data[5] * p.y + m_Data[9] * p.z + m_Data[13],
                        m_Data[2] * p.x + m_Data[6] * p.y + m_Data[10] * p.z + m_Data[14]);
    }
    // The upper-left 3x3 times v (directions: no translation).
    Vector3f MultiplyVector3(const Vector3f& v) const
    {
        return Vector3f(m_Data[0] * v.x + m_Data[4] * v.y + m_Data[8] * v.z,
                        m_Data[1] * v.x + m_Data[5] * v.y + m_Data[9] * v.z,
                        m_Data[2] * v.x + m_Data[6] * v.y + m_Data[10] * v.z);
    }
    // M (p, 1) divided by its w; false (and zero) when w is too close to 0 to divide by.
    bool PerspectiveMultiplyPoint3(const Vector3f& p, Vector3f& outPoint) const;

    static const Matrix4x4f identity;

private:
    float m_Data[16];
};

inline constexpr Matrix4x4f Matrix4x4f::identity{{1.0f, 0.0f, 0.0f, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f,
                                                  0.0f, 0.0f, 1.0f, 0.0f, 0.0f, 0.0f, 0.0f, 1.0f}};

// out = a * b. out may be the same matrix as a or b.
inline void MultiplyMatrices4x4(const Matrix4x4f* a, const Matrix4x4f* b, Matrix4x4f* out)
{
    const float* lhs = a->GetPtr();
    const float* rhs = b->GetPtr();
    float product[16];
    for (int column = 0; column < 4; ++column)
    {
        const float b0 = rhs[column * 4 + 0];
        const float b1 = rhs[column * 4 + 1];
        const float b2 = rhs[column * 4 + 2];
        const float b3 = rhs[column * 4 + 3];
        for (int row = 0; row < 4; ++row)
            product[column * 4 + row] = lhs[row] * b0 + lhs[4 + row] * b1 + lhs[8 + row] * b2 + lhs[12 + row] * b3;
    }
    float* result = out->GetPtr();
    for (int i = 0; i < 16; ++i)
        result[i] = product[i];
}

// Skinning: out[i] = base * a[i] * b[i].
void MultiplyMatrixArrayWithBase4x4(const Matrix4x4f& base, const Matrix4x4f* a, const Matrix4x4f* b,
                                    Matrix4x4f* out, size_t count);

inline void CopyMatrix(const Matrix4x4f& source, Matrix4x4f& destination) { destination = source; }

// Every entry strictly within epsilon.
bool CompareApproximately(const Matrix4x4f& a, const Matrix4x4f& b, float epsilon);
// No entry is NaN or infinite.
bool IsFinite(const Matrix4x4f& m);

// Gauss-Jordan elimination with partial pivoting. A singular matrix (a pivot
// of exactly 0) gives false and an all-zero destination. source and
// destination may be the same matrix.
bool InvertMatrix4x4_Full(const Matrix4x4f& source, Matrix4x4f& destination);

// Points through the whole matrix; in and out may be the same array.
void TransformPoints3x4(const Matrix4x4f& m, const Vector3f* in, Vector3f* out, size_t count);
// Directions through the upper-left 3x3; in and out may be the same array.
void TransformPoints3x3(const Matrix4x4f& m, const Vector3f* in, Vector3f* out, size_t count);
