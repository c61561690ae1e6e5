#include "Runtime/Math/Matrix3x3.h"
#include "Runtime/Math/Quaternion.h"
#include "Tests/Runtime/Math/MathTestUtility.h"

namespace
{
const Quaternionf kQuarterTurnX(kSqrtHalf, 0, 0, kSqrtHalf);
const Quaternionf kQuarterTurnZ(0, 0, kSqrtHalf, kSqrtHalf);
} // namespace

TEST(Quaternion, ProductAppliesTheRightOperandFirst)
{
    // Hand: i * j = k, j * i = -k (Hamilton).
    EXPECT_EQ(Quaternionf(1, 0, 0, 0) * Quaternionf(0, 1, 0, 0), Quaternionf(0, 0, 1, 0));
    EXPECT_EQ(Quaternionf(0, 1, 0, 0) * Quaternionf(1, 0, 0, 0), Quaternionf(0, 0, -1, 0));

    // Hand: z quarter turn takes x to y, then the x quarter turn takes y to z.
    EXPECT_TRUE(VectorNear(RotateVectorByQuat(kQuarterTurnX * kQuarterTurnZ, Vector3f::xAxis), Vector3f::zAxis, 1e-6f));
    // Reversed: x stays x under the x turn, then z takes it to y.
    EXPECT_TRUE(VectorNear(RotateVectorByQuat(kQuarterTurnZ * kQuarterTurnX, Vector3f::xAxis), Vector3f::yAxis, 1e-6f));
}

TEST(Quaternion, MatrixIsColumnMajorAndMatchesRotatedVectors)
{
    // Hand: entry 1 = 2(xy + zw) = 1 for the z quarter turn, i.e. row 1 of
    // column 0: the image of the x axis is the y axis.
    const Matrix3x3f m = RotationMatrix(kQuarterTurnZ);
    EXPECT_NEAR(m[1], 1.0f, 1e-6f);
    EXPECT_NEAR(m.Get(1, 0), 1.0f, 1e-6f);
    EXPECT_NEAR(m[3], -1.0f, 1e-6f) << "row 0, column 1: y goes to -x";

    // Points rotated directly and through the matrix agree to the last bit.
    const Quaternionf q = Normalize(Quaternionf(0.3f, -0.5f, 0.2f, 0.8f));
    const Vector3f v(1.5f, -2.0f, 0.25f);
    EXPECT_EQ(RotateVectorByQuat(q, v), RotationMatrix(q).MultiplyVector3(v));
}

struct MatrixToQuaternionCase
{
    Vector3f diagonal;
    float offDiagonal01;  // entries (0,1) and (1,0), symmetric
    Quaternionf expected;
    const char* source;
};

TEST(Quaternion, MatrixToQuaternionPicksTheLargestDiagonalEntry)
{
    const MatrixToQuaternionCase cases[] = {
        {{-1, 1, -1}, 0, {0, 1, 0, 0}, "boundary case: half turn about y, index 1"},
        {{1, -1, -1}, 0, {1, 0, 0, 0}, "hand: half turn about x, index 0"},
        {{-1, -1, 1}, 0, {0, 0, 1, 0}, "hand: half turn about z, index 2"},
        {{0, 0, -1}, 1, {kSqrtHalf, kSqrtHalf, 0, 0}, "hand: half turn about (1,1,0), tie keeps index 0"},
    };
    for (const MatrixToQuaternionCase& c : cases)
    {
        Matrix3x3f m = Diagonal3x3(c.diagonal);
        m.Get(0, 1) = m.Get(1, 0) = c.offDiagonal01;
        Quaternionf q;
        MatrixToQuaternion(m, q);
        EXPECT_TRUE(QuaternionNear(q, c.expected, 1e-6f)) << c.source;
    }

    // Positive trace: a round trip of a general rotation.
    const Quaternionf general = Normalize(Quaternionf(0.1f, 0.2f, -0.3f, 0.9f));
    Quaternionf back;
    MatrixToQuaternion(RotationMatrix(general), back);
    EXPECT_TRUE(QuaternionNear(back, general, 1e-6f));
}

struct EulerCase
{
    Vector3f radians;
    bool expectUnique;
    Vector3f expectedBack;
    const char* source;
};

TEST(Quaternion, EulerRoundTripsAndGimbalBranch)
{
    const EulerCase cases[] = {
        {{0, kHalfPI, 0}, true, {0, kHalfPI, 0}, "boundary case"},
        {{0.3f, 0.4f, 0.5f}, true, {0.3f, 0.4f, 0.5f}, "round trip of a general rotation"},
        {{-0.5f, 0, 0}, true, {kTwoPI - 0.5f, 0, 0}, "hand: negative angles wrap by 2 pi"},
        {{kHalfPI, 0, 0}, false, {kHalfPI, 0, 0}, "boundary case: m12 = -1, gimbal"},
        {{kHalfPI, 0.5f, 0}, false, {kHalfPI, 0.5f, 0}, "hand: m01 = sin y, m00 = cos y"},
        {{-kHalfPI, 0.5f, 0}, false, {kTwoPI - kHalfPI, 0.5f, 0}, "hand: m12 = +1, y = atan2(-m01, m00)"},
    };
    for (const EulerCase& c : cases)
    {
        const Quaternionf q = EulerToQuaternion(c.radians);
        Vector3f back;
        EXPECT_EQ(MatrixToEuler(RotationMatrix(q), back), c.expectUnique) << c.source;
        EXPECT_TRUE(VectorNear(back, c.expectedBack, 1e-5f)) << c.source;
        EXPECT_TRUE(VectorNear(QuaternionToEuler(q), c.expectedBack, 1e-5f)) << c.source;
    }
}

TEST(Quaternion, GimbalDecompositionStillRebuildsTheRotation)
{
    // At gimbal lock z folds into y; the angles must still mean the same rotation.
    const Vector3f inputs[] = {{kHalfPI, 0.2f, 0.3f}, {-kHalfPI, -0.7f, 1.1f}};
    for (const Vector3f& radians : inputs)
    {
        const Quaternionf q = EulerToQuaternion(radians);
        Vector3f back;
        EXPECT_FALSE(MatrixToEuler(RotationMatrix(q), back));
        EXPECT_EQ(back.z, 0.0f);
        EXPECT_TRUE(SameRotation(EulerToQuaternion(back), q, 1e-5f));
    }
}

TEST(Quaternion, EulerOrderIsYThenXThenZ)
{
    // Hand: qY(90) * qX(90) = (0.5, 0.5, -0.5, 0.5); x goes to x under X, then to -z under Y.
    const Quaternionf q = EulerToQuaternion(Vector3f(kHalfPI, kHalfPI, 0));
    EXPECT_TRUE(QuaternionNear(q, Quaternionf(0.5f, 0.5f, -0.5f, 0.5f), 1e-6f));
    EXPECT_TRUE(VectorNear(RotateVectorByQuat(q, Vector3f::xAxis), Vector3f(0, 0, -1), 1e-6f));
}

struct WrapCase
{
    float input;
    float expected;
    const char* source;
};

TEST(Quaternion, MakeEulerPositiveWrapsOnceWithTolerance)
{
    const WrapCase cases[] = {
        {-0.00005f, -0.00005f, "boundary case: inside the tolerance"},
        {-0.001f, kTwoPI - 0.001f, "boundary case"},
        {6.2831f, 6.2831f - kTwoPI, "boundary case"},
        {6.2830853f, 6.2830853f, "hand: the upper limit itself stays"},
        {3.0f, 3.0f, "hand: in range"},
        {-7.0f, -7.0f + kTwoPI, "hand: one correction at most"},
    };
    for (const WrapCase& c : cases)
    {
        Vector3f angles(c.input, c.input, c.input);
        MakeEulerPositive(angles);
        EXPECT_EQ(angles, Vector3f(c.expected, c.expected, c.expected)) << c.source;
    }
}

TEST(Quaternion, AxisAngleAgreesWithEuler)
{
    // Same rotation: a quarter turn about y.
    EXPECT_TRUE(QuaternionNear(AxisAngleToQuaternion(Vector3f::yAxis, kHalfPI),
                               EulerToQuaternion(Vector3f(0, kHalfPI, 0)), 1e-7f));

    // Hand: 120 degrees about (1,1,1)/sqrt(3) is (0.5, 0.5, 0.5, 0.5) and cycles x -> y -> z;
    // its matrix has columns (0,1,0), (0,0,1), (1,0,0), so y = atan2(1, 0), z = atan2(1, 0).
    const Quaternionf cycle = AxisAngleToQuaternion(Normalize(Vector3f(1, 1, 1)), 2.0f * kPI / 3.0f);
    EXPECT_TRUE(QuaternionNear(cycle, Quaternionf(0.5f, 0.5f, 0.5f, 0.5f), 1e-6f));
    EXPECT_TRUE(VectorNear(RotateVectorByQuat(cycle, Vector3f::xAxis), Vector3f::yAxis, 1e-6f));
    EXPECT_TRUE(VectorNear(QuaternionToEuler(cycle), Vector3f(0, kHalfPI, kHalfPI), 1e-5f));
}

TEST(Quaternion, LookRotation)
{
    Quaternionf q;
    ASSERT_TRUE(LookRotation(Vector3f::zAxis, Vector3f::yAxis, q));
    EXPECT_TRUE(QuaternionNear(q, Quaternionf::identity(), 1e-7f));

    // Hand: looking along +x is a quarter turn about y (z goes to x).
    ASSERT_TRUE(LookRotation(Vector3f(5, 0, 0), Vector3f::yAxis, q));
    EXPECT_TRUE(QuaternionNear(q, Quaternionf(0, kSqrtHalf, 0, kSqrtHalf), 1e-6f));

    const Quaternionf untouched(1, 2, 3, 4);
    q = untouched;
    EXPECT_FALSE(LookRotation(Vector3f::zero, Vector3f::yAxis, q)) << "zero view";
    EXPECT_FALSE(LookRotation(Vector3f(0, 3, 0), Vector3f::yAxis, q)) << "up parallel to view";
    EXPECT_FALSE(LookRotation(Vector3f::zAxis, Vector3f::zero, q)) << "zero up";
    EXPECT_EQ(q, untouched);
}

TEST(Quaternion, FromToRotation)
{
    // Hand: x to y is a quarter turn about z.
    EXPECT_TRUE(QuaternionNear(FromToQuaternion(Vector3f::xAxis, Vector3f::yAxis), kQuarterTurnZ, 1e-6f));

    // Hand: left = (0, 0, 0) for from = x, so left = (0, 0, 1), up = (0, 1, 0);
    // the matrix is diag(-1, 1, -1): a half turn about y.
    const Quaternionf opposite = FromToQuaternionSafe(Vector3f(3, 0, 0), Vector3f(-1, 0, 0));
    EXPECT_TRUE(SameRotation(opposite, Quaternionf(0, 1, 0, 0), 1e-6f));

    const Vector3f from = Normalize(Vector3f(0.3f, -0.4f, 0.8f));
    EXPECT_TRUE(VectorNear(RotateVectorByQuat(FromToQuaternion(from, -from), from), -from, 1e-5f));
    const Vector3f to = Normalize(Vector3f(-0.9f, 0.1f, 0.2f));
    EXPECT_TRUE(VectorNear(RotateVectorByQuat(FromToQuaternion(from, to), from), to, 1e-5f));

    EXPECT_EQ(FromToQuaternionSafe(Vector3f::zero, Vector3f::xAxis), Quaternionf::identity());
    EXPECT_EQ(FromToQuaternionSafe(Vector3f::xAxis, Vector3f(0, 1e-6f, 0)), Quaternionf::identity());

    Matrix3x3f nearlyParallel;
    nearlyParallel.SetFromToRotation(Vector3f::xAxis, Normalize(Vector3f(1, 1e-3f, 0)));
    Matrix3x3f identity;
    identity.SetIdentity();
    for (int i = 0; i < 9; ++i)
        EXPECT_EQ(nearlyParallel[i], identity[i]) << "within 1e-6 of parallel: identity";
}

TEST(Quaternion, SlerpTakesTheShortArc)
{
    const Quaternionf identity = Quaternionf::identity();
    const Quaternionf eighthTurnZ(0, 0, std::sin(kPI / 8), std::cos(kPI / 8));
    EXPECT_TRUE(QuaternionNear(Slerp(identity, kQuarterTurnZ, 0.5f), eighthTurnZ, 1e-6f)) << "hand: half of 90 degrees";
    EXPECT_TRUE(QuaternionNear(Slerp(identity, -kQuarterTurnZ, 0.5f), eighthTurnZ, 1e-6f)) << "-q is the same rotation";
    EXPECT_TRUE(QuaternionNear(Slerp(identity, kQuarterTurnZ, 0), identity, 1e-6f));
    EXPECT_TRUE(QuaternionNear(Slerp(identity, kQuarterTurnZ, 1), kQuarterTurnZ, 1e-6f));

    // Close rotations take the normalised linear branch and stay unit length.
    const Quaternionf close = AxisAngleToQuaternion(Vector3f::xAxis, 0.1f);
    const Quaternionf blended = Slerp(identity, close, 0.5f);
    EXPECT_NEAR(Magnitude(blended), 1.0f, 1e-6f);
    EXPECT_TRUE(SameRotation(blended, AxisAngleToQuaternion(Vector3f::xAxis, 0.05f), 1e-5f));
}

TEST(Quaternion, NormalizeSafeGivesIdentityBelowEpsilon)
{
    EXPECT_EQ(NormalizeSafe(Quaternionf(0, 0, 0, 5e-6f)), Quaternionf::identity());
    EXPECT_TRUE(QuaternionNear(NormalizeSafe(Quaternionf(0, 0, 0, -2)), Quaternionf(0, 0, 0, -1), 0));
    EXPECT_TRUE(QuaternionNear(Normalize(Quaternionf(1, 1, 1, 1)), Quaternionf(0.5f, 0.5f, 0.5f, 0.5f), 0));
}
