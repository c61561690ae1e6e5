#include "Runtime/Math/Matrix3x3.h"

#include "Runtime/Math/Matrix4x4.h"

#include <utility>

Matrix3x3f& Matrix3x3f::SetIdentity()
{
    SetZero();
    m_Data[0] = m_Data[4] = m_Data[8] = 1.0f;
    return *this;
}

Matrix3x3f& Matrix3x3f::SetZero()
{
    for (float& entry : m_Data)
        entry = 0.0f;
    return *this;
}

Matrix3x3f& Matrix3x3f::SetScale(const Vector3f& scale)
{
    SetZero();
    m_Data[0] = scale.x;
    m_Data[4] = scale.y;
    m_Data[8] = scale.z;
    return *this;
}

Matrix3x3f& Matrix3x3f::FromMatrix4x4(const Matrix4x4f& m)
{
    for (int column = 0; column < 3; ++column)
        for (int row = 0; row < 3; ++row)
            Get(row, column) = m.Get(row, column);
    return *this;
}

Matrix3x3f& Matrix3x3f::SetAxes(const Vector3f& x, const Vector3f& y, const Vector3f& z)
{
    const Vector3f* axes[3] = {&x, &y, &z};
    for (int column = 0; column < 3; ++column)
        for (int row = 0; row < 3; ++row)
            Get(row, column) = (*axes[column])[row];
    return *this;
}

Matrix3x3f& Matrix3x3f::SetBasisTransposed(const Vector3f& x, const Vector3f& y, const Vector3f& z)
{
    SetAxes(x, y, z);
    return Transpose();
}

Matrix3x3f& Matrix3x3f::Transpose()
{
    std::swap(Get(0, 1), Get(1, 0));
    std::swap(Get(0, 2), Get(2, 0));
    std::swap(Get(1, 2), Get(2, 1));
    return *this;
}

Matrix3x3f& Matrix3x3f::operator*=(const Matrix3x3f& other)
{
    Matrix3x3f product;
    for (int column = 0; column < 3; ++column)
        for (int row = 0; row < 3; ++row)
            product.Get(row, column) = Get(row, 0) * other.Get(0, column) + Get(row, 1) * other.Get(1, column) +
                                       Get(row, 2) * other.Get(2, column);
    *this = product;
    return *this;
}

bool Matrix3x3f::Invert()
{
    Matrix4x4f embedded;
    embedded.FromMatrix3x3(*this);
    const bool invertible = InvertMatrix4x4_Full(embedded, embedded);
    FromMatrix4x4(embedded);
    return invertible;
}

Matrix3x3f& Matrix3x3f::InvertTranspose()
{
    Invert();
    return Transpose();
}

// Möller and Hughes, "Efficiently Building a Matrix to Rotate One Vector to
// Another" (1999). The near-parallel thresholds are compared in double
// precision as that method publishes them.
Matrix3x3f& Matrix3x3f::SetFromToRotation(const Vector3f& from, const Vector3f& to)
{
    const double kParallelLimit = 1.0 - 1e-6;
    const float e = Dot(from, to);
    if (static_cast<double>(e) > kParallelLimit)
        return SetIdentity();

    if (static_cast<double>(e) < -kParallelLimit)
    {
        // Opposite vectors: turn half way round an axis orthogonal to from.
        Vector3f left(0.0f, from.z, -from.y);
        if (static_cast<double>(Dot(left, left)) < 1e-6)
            left = Vector3f(-from.z, 0.0f, from.x);
        left = Normalize(left);
        const Vector3f up = Cross(left, from);

        // Maps the basis (from, up, left) to (-from, up, -left): -f f^T + u u^T - l l^T.
        for (int column = 0; column < 3; ++column)
            for (int row = 0; row < 3; ++row)
                Get(row, column) = -from[row] * from[column] + up[row] * up[column] - left[row] * left[column];
        return *this;
    }

    // e I + h v v^T + [v]x, with v = from x to and h = (1 - e) / |v|^2.
    const Vector3f v = Cross(from, to);
    const float h = (1.0f - e) / Dot(v, v);
    const float hvx = h * v.x;
    const float hvz = h * v.z;
    const float hvxy = hvx * v.y;
    const float hvxz = hvx * v.z;
    const float hvyz = hvz * v.y;

    Get(0, 0) = e + hvx * v.x;
    Get(0, 1) = hvxy - v.z;
    Get(0, 2) = hvxz + v.y;
    Get(1, 0) = hvxy + v.z;
    Get(1, 1) = e + h * v.y * v.y;
    Get(1, 2) = hvyz - v.x;
    Get(2, 0) = hvxz - v.y;
    Get(2, 1) = hvyz + v.x;
    Get(2, 2) = e + hvz * v.z;
    return *this;
}
