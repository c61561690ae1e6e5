/*
 * Builds, combines, inverts and applies 4x4 transforms. The setters overwrite all 16 entries and
 * return the matrix for chaining, while Scale and operator*= work on what is already there.
 * Rotations come from QuaternionToMatrix, which resets the rest of the matrix, so translation and
 * then scale are filled in after it. Products go through MultiplyMatrices4x4, and inversion runs
 * on its own augmented rows, which is why both can work in place.
 */
#include "Runtime/Math/Matrix4x4.h"

#include "Runtime/Math/Matrix3x3.h"

#include <utility>

Matrix4x4f& Matrix4x4f::SetIdentity()
{
    *this = identity;
    return *this;
}

Matrix4x4f& Matrix4x4f::SetZero()
{
    for (float& entry : m_Data)
        entry = 0.0f;
    return *this;
}

Matrix4x4f& Matrix4x4f::SetTranslate(const Vector3f& translation)
{
    SetIdentity();
    m_Data[12] = translation.x;
    m_Data[13] = translation.y;
    m_Data[14] = translation.z;
    return *this;
}

Matrix4x4f& Matrix4x4f::SetScale(const Vector3f& scale)
{
    SetIdentity();
    m_Data[0] = scale.x;
    m_Data[5] = scale.y;
    m_Data[10] = scale.z;
    return *this;
}

Matrix4x4f& Matrix4x4f::SetTR(const Vector3f& position, const Quaternionf& rotation)
{
    // This call also clears the translation and sets the bottom row, so it has to run before the
    // position is stored; nothing from the old matrix survives.
    QuaternionToMatrix(rotation, *this);
    m_Data[12] = position.x;
    m_Data[13] = position.y;
    m_Data[14] = position.z;
    return *this;
}

Matrix4x4f& Matrix4x4f::SetTRS(const Vector3f& position, const Quaternionf& rotation, const Vector3f& scale)
{
    SetTR(position, rotation);
    return Scale(scale);
}

Matrix4x4f& Matrix4x4f::SetTRInverse(const Vector3f& position, const Quaternionf& rotation)
{
    // The conjugate equals the inverse only for a unit quaternion, so rotation must be normalised.
    QuaternionToMatrix(Conjugate(rotation), *this);
    // MultiplyVector3 reads just the upper-left 3x3, which already holds R^T here. With a 90
    // degree turn about z and position (1, 0, 0), R^T position is (0, -1, 0) and the stored
    // translation is (0, 1, 0).
    const Vector3f translation = -MultiplyVector3(position);
    m_Data[12] = translation.x;
    m_Data[13] = translation.y;
    m_Data[14] = translation.z;
    return *this;
}

// Maps the box to -1..1 on each axis, looking down -z. With zNear 1 and zFar 3, entry 10 is -1 and
// entry 14 is -2, so z = -1 lands on -1 and z = -3 on 1. Opposite bounds must differ, since their
// differences are divisors.
Matrix4x4f& Matrix4x4f::SetOrtho(float left, float right, float bottom, float top, float zNear, float zFar)
{
    SetIdentity();
    const float width = right - left;
    const float height = top - bottom;
    const float depth = zFar - zNear;
    m_Data[0] = 2.0f / width;
    m_Data[12] = -(right + left) / width;
    m_Data[5] = 2.0f / height;
    m_Data[13] = -(top + bottom) / height;
    m_Data[10] = -2.0f / depth;
    m_Data[14] = -(zFar + zNear) / depth;
    return *this;
}

Matrix4x4f& Matrix4x4f::SetPerspective(float fieldOfView, float aspect, float zNear, float zFar)
{
    const float halfAngle = Deg2Rad(fieldOfView) * 0.5f;
    const float cotangent = std::cos(halfAngle) / std::sin(halfAngle);
    // Negative when zFar > zNear, the reverse of the sign in SetOrtho. For 1 and 3 it is -2,
    // giving entries 10 and 14 of -2 and -3: z = -1 yields -1 / 1 and z = -3 yields 3 / 3.
    const float depth = zNear - zFar;
    SetZero();
    m_Data[0] = cotangent / aspect;
    m_Data[5] = cotangent;
    m_Data[10] = (zFar + zNear) / depth;
    // Makes w equal to -z, so the later divide shrinks distant points; entry 15 must stay 0 for
    // this, hence SetZero and not SetIdentity.
    m_Data[11] = -1.0f;
    m_Data[14] = 2.0f * zNear * zFar / depth;
    return *this;
}

Matrix4x4f& Matrix4x4f::FromMatrix3x3(const Matrix3x3f& m)
{
    SetIdentity();
    for (int column = 0; column < 3; ++column)
        for (int row = 0; row < 3; ++row)
            Get(row, column) = m.Get(row, column);
    return *this;
}

Matrix4x4f& Matrix4x4f::Scale(const Vector3f& scale)
{
    for (int row = 0; row < 3; ++row)
    {
        m_Data[row] *= scale.x;
        m_Data[4 + row] *= scale.y;
        m_Data[8 + row] *= scale.z;
    }
    return *this;
}

Matrix4x4f& Matrix4x4f::operator*=(const Matrix4x4f& other)
{
    MultiplyMatrices4x4(this, &other, this);
    return *this;
}

bool Matrix4x4f::PerspectiveMultiplyPoint3(const Vector3f& p, Vector3f& outPoint) const
{
    const float w = m_Data[3] * p.x + m_Data[7] * p.y + m_Data[11] * p.z + m_Data[15];
    if (Abs(w) <= 1e-7f)
    {
        outPoint = Vector3f::zero;
        return false;
    }
    // The product is complete before outPoint is assigned, so p and outPoint may be the same
    // vector.
    outPoint = MultiplyPoint3(p) / w;
    return true;
}

void MultiplyMatrixArrayWithBase4x4(const Matrix4x4f& base, const Matrix4x4f* a, const Matrix4x4f* b,
                                    Matrix4x4f* out, size_t count)
{
    for (size_t i = 0; i < count; ++i)
    {
        // The temporary lets out be the same array as a or b. base is read again on every pass, so
        // it must not be an element of out when count exceeds 1.
        Matrix4x4f baseTimesA;
        MultiplyMatrices4x4(&base, &a[i], &baseTimesA);
        MultiplyMatrices4x4(&baseTimesA, &b[i], &out[i]);
    }
}

bool CompareApproximately(const Matrix4x4f& a, const Matrix4x4f& b, float epsilon)
{
    // A NaN entry fails the comparison, even against another NaN, and so do equal infinities,
    // because their difference is NaN.
    for (int i = 0; i < 16; ++i)
        if (!CompareApproximately(a[i], b[i], epsilon))
            return false;
    return true;
}

bool IsFinite(const Matrix4x4f& m)
{
    for (int i = 0; i < 16; ++i)
        if (!IsFinite(m[i]))
            return false;
    return true;
}

namespace
{
// One row of the augmented system [source | identity].
struct AugmentedRow
{
    // Entries 0-3 start as the source row and are reduced to the identity; entries 4-7 start as
    // the identity row and end as the inverse.
    float entries[8];

    // this -= factor * pivot, from the pivot's column on (entries left of it are 0 in both).
    void SubtractMultiple(const AugmentedRow& pivot, float factor, int fromColumn)
    {
        for (int c = fromColumn; c < 8; ++c)
            entries[c] -= factor * pivot.entries[c];
    }
};

// Looks only at rows from column down, as those above are already pivots. Taking the largest
// magnitude keeps each elimination factor at 1 or less, which limits rounding growth.
int FindPivotRow(const AugmentedRow rows[4], int column)
{
    int pivot = column;
    // Strictly greater: on a tie the earlier row stays the pivot.
    for (int row = column + 1; row < 4; ++row)
        if (Abs(rows[row].entries[column]) > Abs(rows[pivot].entries[column]))
            pivot = row;
    return pivot;
}
} // namespace

bool InvertMatrix4x4_Full(const Matrix4x4f& source, Matrix4x4f& destination)
{
    AugmentedRow rows[4];
    for (int row = 0; row < 4; ++row)
        for (int column = 0; column < 4; ++column)
        {
            rows[row].entries[column] = source.Get(row, column);
            rows[row].entries[4 + column] = row == column ? 1.0f : 0.0f;
        }

    // Forward elimination below each pivot.
    for (int column = 0; column < 4; ++column)
    {
        const int pivot = FindPivotRow(rows, column);
        // The pivot has the largest magnitude left in this column, so 0 here means no row can
        // supply one. The test is exact: a nearly singular matrix still passes and yields very
        // large entries.
        if (rows[pivot].entries[column] == 0.0f)
        {
            destination.SetZero();
            return false;
        }
        // Whole rows are swapped, so the right half records the exchange and the result needs no
        // reordering. For column values 0, 2, -4, 1 the third row moves up and the second is then
        // reduced with factor 2 / -4 = -0.5.
        std::swap(rows[column], rows[pivot]);
        for (int row = column + 1; row < 4; ++row)
        {
            const float entry = rows[row].entries[column];
            if (entry != 0.0f)
                rows[row].SubtractMultiple(rows[column], entry / rows[column].entries[column], column);
        }
    }

    // Back-substitution, from the last pivot up.
    for (int column = 3; column >= 0; --column)
    {
        // Once the row is scaled its pivot is 1, so the entries above it serve directly as
        // elimination factors.
        const float inversePivot = 1.0f / rows[column].entries[column];
        for (int c = column; c < 8; ++c)
            rows[column].entries[c] *= inversePivot;
        for (int row = 0; row < column; ++row)
        {
            const float entry = rows[row].entries[column];
            if (entry != 0.0f)
                rows[row].SubtractMultiple(rows[column], entry, column);
        }
    }

    for (int row = 0; row < 4; ++row)
        for (int column = 0; column < 4; ++column)
            destination.Get(row, column) = rows[row].entries[4 + column];
    return true;
}

// Uses MultiplyPoint3, so the bottom row is ignored and there is no divide by w; projections need
// PerspectiveMultiplyPoint3.
void TransformPoints3x4(const Matrix4x4f& m, const Vector3f* in, Vector3f* out, size_t count)
{
    for (size_t i = 0; i < count; ++i)
        out[i] = m.MultiplyPoint3(in[i]);
}

void TransformPoints3x3(const Matrix4x4f& m, const Vector3f* in, Vector3f* out, size_t count)
{
    for (size_t i = 0; i < count; ++i)
        out[i] = m.MultiplyVector3(in[i]);
}
