/*
 * Pins down the conventions of the 4x4 and 3x3 matrices: column-major storage, column vectors,
 * product order, projection ranges and what inversion leaves behind on failure. Expected values
 * are either worked out by hand or composed from simpler operations through Product. A tolerance
 * of 0 is used where two paths must agree exactly, a small one where rounding may differ. Several
 * tests also pass one matrix as both input and output, which callers may do.
 */
#include "Runtime/Math/Matrix3x3.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Tests/Runtime/Math/MathTestUtility.h"

namespace
{
// Each entry equals its own index, so a value read from a wrong place shows where it came from.
Matrix4x4f Counting()
{
    float entries[16];
    for (int i = 0; i < 16; ++i)
        entries[i] = static_cast<float>(i);
    return Matrix4x4f(entries);
}

// Returns a * b in a fresh matrix so that products can be nested; the aliasing checks call
// MultiplyMatrices4x4 directly instead.
Matrix4x4f Product(const Matrix4x4f& a, const Matrix4x4f& b)
{
    Matrix4x4f out;
    MultiplyMatrices4x4(&a, &b, &out);
    return out;
}

const Vector3f kPosition(1, 2, 3);
const Vector3f kScale(2, 3, 4);
// Three different angles, so a mixed-up axis is not hidden by symmetry.
Quaternionf GeneralRotation() { return EulerToQuaternion(Vector3f(0.3f, 0.4f, 0.5f)); }
} // namespace

TEST(Matrix4x4, ColumnMajorLayout)
{
    const Matrix4x4f m = Counting();
    // For example, row 1 of column 2 is stored at index 4 * 2 + 1 = 9 and must read 9.
    for (int row = 0; row < 4; ++row)
        for (int column = 0; column < 4; ++column)
            EXPECT_EQ(m.Get(row, column), static_cast<float>(4 * column + row));

    // The translation fills the last column, indices 12 to 14, and not the last row.
    Matrix4x4f t;
    t.SetTranslate(Vector3f(7, 8, 9));
    EXPECT_EQ(t[12], 7.0f);
    EXPECT_EQ(t[13], 8.0f);
    EXPECT_EQ(t[14], 9.0f);
    EXPECT_EQ(t.MultiplyPoint3(Vector3f(1, 1, 1)), Vector3f(8, 9, 10)) << "p' = M p";
    EXPECT_EQ(t.MultiplyVector3(Vector3f(1, 1, 1)), Vector3f(1, 1, 1)) << "directions ignore translation";
}

TEST(Matrix4x4, ProductOrderAndAliasing)
{
    Matrix4x4f translate, scale;
    translate.SetTranslate(Vector3f(1, 2, 3));
    scale.SetScale(Vector3f(2, 2, 2));
    // Hand: T * S scales first: (1,1,1) -> (2,2,2) -> (3,4,5); S * T -> (2,3,4) -> (4,6,8).
    EXPECT_EQ(Product(translate, scale).MultiplyPoint3(Vector3f(1, 1, 1)), Vector3f(3, 4, 5));
    EXPECT_EQ(Product(scale, translate).MultiplyPoint3(Vector3f(1, 1, 1)), Vector3f(4, 6, 8));

    // Hand: entry (0,0) of Counting * Counting is row 0 (0,4,8,12) . column 0 (0,1,2,3) = 56.
    const Matrix4x4f a = Counting();
    Matrix4x4f b;
    b.SetTRS(kPosition, GeneralRotation(), kScale);
    EXPECT_EQ(Product(a, a)[0], 56.0f);

    // The reference result goes to a separate matrix. Writing over the left factor, over the right
    // one or through *= must then match it exactly, which fails if an input entry is overwritten
    // before its last use.
    const Matrix4x4f expected = Product(a, b);
    Matrix4x4f intoA = a;
    MultiplyMatrices4x4(&intoA, &b, &intoA);
    Matrix4x4f intoB = b;
    MultiplyMatrices4x4(&a, &intoB, &intoB);
    Matrix4x4f selfTimes = a;
    selfTimes *= b;
    EXPECT_TRUE(MatrixNear(intoA, expected, 0));
    EXPECT_TRUE(MatrixNear(intoB, expected, 0));
    EXPECT_TRUE(MatrixNear(selfTimes, expected, 0));
}

TEST(Matrix4x4, TRSIsTranslateRotateScale)
{
    const Quaternionf rotation = GeneralRotation();
    Matrix4x4f t, r, s, trs;
    t.SetTranslate(kPosition);
    QuaternionToMatrix(rotation, r);
    s.SetScale(kScale);
    trs.SetTRS(kPosition, rotation, kScale);
    EXPECT_TRUE(MatrixNear(trs, Product(Product(t, r), s), 1e-6f));
    // Indices 3, 7, 11 and 15 form the bottom row, which must be exactly 0, 0, 0, 1 for an affine
    // matrix.
    EXPECT_EQ(trs[3], 0.0f);
    EXPECT_EQ(trs[7], 0.0f);
    EXPECT_EQ(trs[11], 0.0f);
    EXPECT_EQ(trs[15], 1.0f);

    Matrix4x4f tr, trInverse;
    tr.SetTR(kPosition, rotation);
    trInverse.SetTRInverse(kPosition, rotation);
    EXPECT_TRUE(MatrixNear(Product(trInverse, tr), Matrix4x4f::identity, 1e-6f));

    // Scaling on the right gives (T * R) * S: the columns grow by 2, 3 and 4 while the translation
    // column stays as it was.
    Matrix4x4f scaled = tr;
    scaled.Scale(kScale);
    EXPECT_TRUE(MatrixNear(scaled, trs, 0)) << "Scale multiplies the first three columns";
}

TEST(Matrix4x4, Projections)
{
    // Hand: 2/(4-0) = 0.5, -(4+0)/4 = -1, 2/2 = 1, -(2+0)/2 = -1, -2/(1+1) = -1, -(1-1)/2 = 0.
    Matrix4x4f ortho;
    ortho.SetOrtho(0, 4, 0, 2, -1, 1);
    // Each group of four is one column, so the offsets -1, -1, 0 stand in the last group.
    const float orthoExpected[16] = {0.5f, 0, 0, 0, 0, 1, 0, 0, 0, 0, -1, 0, -1, -1, 0, 1};
    EXPECT_TRUE(MatrixNear(ortho, Matrix4x4f(orthoExpected), 0));

    // Hand: fov 90 gives cot(45) = 1; (3+1)/(1-3) = -2; 2*1*3/(1-3) = -3.
    Matrix4x4f perspective;
    perspective.SetPerspective(90, 2, 1, 3);
    // The first entry is cot(45) / aspect = 1 / 2. The -1 at index 11 makes w equal to -z, as the
    // camera looks down the negative z axis.
    const float perspectiveExpected[16] = {0.5f, 0, 0, 0, 0, 1, 0, 0, 0, 0, -2, -1, 0, 0, -3, 0};
    EXPECT_TRUE(MatrixNear(perspective, Matrix4x4f(perspectiveExpected), 1e-6f));

    Vector3f projected;
    // At z = -1 the product gives z = 2 - 3 = -1 and w = 1, so -1 after the division; at z = -3 it
    // gives 6 - 3 = 3 and w = 3, so 1.
    ASSERT_TRUE(perspective.PerspectiveMultiplyPoint3(Vector3f(0, 0, -1), projected));
    EXPECT_TRUE(VectorNear(projected, Vector3f(0, 0, -1), 1e-6f)) << "near plane maps to -1";
    ASSERT_TRUE(perspective.PerspectiveMultiplyPoint3(Vector3f(0, 0, -3), projected));
    EXPECT_TRUE(VectorNear(projected, Vector3f(0, 0, 1), 1e-6f)) << "far plane maps to +1";
    // A point at z = 0 has no projection: the call reports failure and sets the output to zero,
    // replacing the result of the call before.
    EXPECT_FALSE(perspective.PerspectiveMultiplyPoint3(Vector3f(1, 1, 0), projected)) << "w = 0";
    EXPECT_EQ(projected, Vector3f::zero);
}

struct SingularCase
{
    float entries[16];
    const char* source;
};

TEST(Matrix4x4, InverseRefusesSingularMatrices)
{
    const SingularCase cases[] = {
        {{0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 1, 2, 3, 1}, "boundary case: zero column"},
        {{0}, "hand: zero matrix"},
        // Row 1 = 2 * row 0: eliminating with pivot 2 leaves row 0 exactly zero.
        {{1, 2, 0, 0, 2, 4, 0, 0, 3, 6, 1, 0, 4, 8, 0, 1}, "hand: dependent rows"},
    };
    Matrix4x4f zero;
    zero.SetZero();
    for (const SingularCase& c : cases)
    {
        // Starting from identity shows that a refused inversion really writes zeros and does not
        // just leave the output alone.
        Matrix4x4f inverse = Matrix4x4f::identity;
        EXPECT_FALSE(InvertMatrix4x4_Full(Matrix4x4f(c.entries), inverse)) << c.source;
        EXPECT_TRUE(MatrixNear(inverse, zero, 0)) << c.source;
    }
}

TEST(Matrix4x4, InverseOfTRSAndPivoting)
{
    Matrix4x4f trs;
    trs.SetTRS(kPosition, GeneralRotation(), kScale);
    // Hand: (T R S)^-1 = S^-1 (T R)^-1.
    Matrix4x4f trInverse, inverseScale;
    trInverse.SetTRInverse(kPosition, GeneralRotation());
    // The reciprocals 1/2, 1/3 and 1/4 undo the scale. The expected inverse is thus built without
    // the general elimination that is under test.
    inverseScale.SetScale(Vector3f(1.0f / kScale.x, 1.0f / kScale.y, 1.0f / kScale.z));
    const Matrix4x4f expected = Product(inverseScale, trInverse);

    Matrix4x4f inverse;
    ASSERT_TRUE(InvertMatrix4x4_Full(trs, inverse));
    EXPECT_TRUE(MatrixNear(inverse, expected, 1e-6f));
    EXPECT_TRUE(MatrixNear(Product(inverse, trs), Matrix4x4f::identity, 1e-6f));

    Matrix4x4f inPlace = trs;
    ASSERT_TRUE(InvertMatrix4x4_Full(inPlace, inPlace));
    EXPECT_TRUE(MatrixNear(inPlace, inverse, 0)) << "source and destination may be one matrix";

    // Zero diagonal: only row exchanges find the pivots. Hand: a permutation is its own transpose's inverse.
    const float swapEntries[16] = {0, 1, 0, 0, 1, 0, 0, 0, 0, 0, 0, 1, 0, 0, 1, 0};
    // The matrix swaps x with y and z with w, so applying it twice changes nothing and it is its
    // own inverse. All pivots are 1, hence the exact comparison.
    ASSERT_TRUE(InvertMatrix4x4_Full(Matrix4x4f(swapEntries), inverse));
    EXPECT_TRUE(MatrixNear(inverse, Matrix4x4f(swapEntries), 0));
}

TEST(Matrix4x4, PointArraysAndSkinningProducts)
{
    Matrix4x4f trs;
    trs.SetTRS(kPosition, GeneralRotation(), kScale);
    Vector3f points[2] = {{1, 0, 0}, {0, 2, -1}};
    // The points are transformed in place below, so the expected values need this copy of the
    // inputs.
    const Vector3f original[2] = {points[0], points[1]};
    Vector3f directions[2];
    TransformPoints3x3(trs, original, directions, 2);
    TransformPoints3x4(trs, points, points, 2);
    for (int i = 0; i < 2; ++i)
    {
        EXPECT_EQ(points[i], trs.MultiplyPoint3(original[i]));
        // Taking the position off the full transform leaves only the rotated and scaled part; the
        // subtraction rounds, hence the wider tolerance.
        EXPECT_TRUE(VectorNear(directions[i], trs.MultiplyPoint3(original[i]) - kPosition, 1e-5f)) << "no translation";
    }

    Matrix4x4f base, a[2], b[2], out[2];
    base.SetTranslate(Vector3f(5, 0, 0));
    // The two slots hold different matrices, so mixing up the indices or swapping a with b changes
    // the result.
    a[0] = trs;
    a[1] = Counting();
    b[0].SetScale(Vector3f(3, 3, 3));
    b[1] = trs;
    // Each output is (base * a[i]) * b[i]. The grouping matters for the exact comparison, since
    // float products grouped otherwise can round differently.
    MultiplyMatrixArrayWithBase4x4(base, a, b, out, 2);
    for (int i = 0; i < 2; ++i)
        EXPECT_TRUE(MatrixNear(out[i], Product(Product(base, a[i]), b[i]), 0));
}

TEST(Matrix4x4, CompareAndFiniteness)
{
    Matrix4x4f m = Matrix4x4f::identity;
    // One entry off the diagonal now differs from identity by exactly 0.5, which passes for 0.51
    // but not for 0.5.
    m[7] = 0.5f;
    EXPECT_TRUE(CompareApproximately(m, Matrix4x4f::identity, 0.51f));
    EXPECT_FALSE(CompareApproximately(m, Matrix4x4f::identity, 0.5f)) << "strictly less than epsilon";
    EXPECT_TRUE(IsFinite(m));
    m[9] = std::numeric_limits<float>::quiet_NaN();
    EXPECT_FALSE(IsFinite(m));
}

TEST(Matrix3x3, InverseTransposeAndAxes)
{
    Matrix3x3f rs = RotationMatrix(GeneralRotation());
    rs *= Diagonal3x3(kScale);
    // Invert works in place, so the original is kept for the product.
    Matrix3x3f inverse = rs;
    ASSERT_TRUE(inverse.Invert());
    Matrix3x3f product = rs;
    product *= inverse;
    // Indices 0, 4 and 8 are the diagonal of a 3x3 matrix, where the product with the inverse must
    // be 1.
    for (int i = 0; i < 9; ++i)
        EXPECT_NEAR(product[i], (i % 4 == 0) ? 1.0f : 0.0f, 1e-6f) << "entry " << i;

    // The normal matrix keeps normals perpendicular to transformed tangents.
    Matrix3x3f normalMatrix = rs;
    normalMatrix.InvertTranspose();
    const Vector3f tangent(1, 0, 0), normal(0, 1, 0);
    // The scale gives (2, 0, 0) for the tangent and its inverse gives (0, 1/3, 0) for the normal;
    // the rotation common to both keeps the right angle.
    EXPECT_NEAR(Dot(rs.MultiplyVector3(tangent), normalMatrix.MultiplyVector3(normal)), 0.0f, 1e-5f);

    // The zero on y makes the determinant 0, so Invert returns false and leaves all nine entries
    // zero.
    Matrix3x3f singular = Diagonal3x3(Vector3f(1, 0, 1));
    EXPECT_FALSE(singular.Invert());
    for (int i = 0; i < 9; ++i)
        EXPECT_EQ(singular[i], 0.0f);

    // The same three vectors go in as columns and as rows, so the two results are transposes of
    // each other.
    Matrix3x3f axes, basis;
    axes.SetAxes(Vector3f(1, 2, 3), Vector3f(4, 5, 6), Vector3f(7, 8, 9));
    basis.SetBasisTransposed(Vector3f(1, 2, 3), Vector3f(4, 5, 6), Vector3f(7, 8, 9));
    EXPECT_EQ(axes.GetColumn(1), Vector3f(4, 5, 6)) << "SetAxes: columns";
    EXPECT_EQ(basis.Get(1, 0), 4.0f) << "SetBasisTransposed: rows";
    EXPECT_EQ(basis.Get(1, 2), 6.0f);

    Matrix4x4f embedded;
    embedded.FromMatrix3x3(axes);
    // The second column is (4, 5, 6), so row 2 of column 1 is 6; the added last column must keep
    // translation 0 and corner 1.
    EXPECT_EQ(embedded.Get(2, 1), 6.0f);
    EXPECT_EQ(embedded[12], 0.0f);
    EXPECT_EQ(embedded[15], 1.0f);
    Matrix3x3f back;
    back.FromMatrix4x4(embedded);
    for (int i = 0; i < 9; ++i)
        EXPECT_EQ(back[i], axes[i]);
}
