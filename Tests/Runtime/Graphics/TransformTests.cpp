// The transform: local and world poses, the world matrix cache, the
// hierarchy, change masks, paths and the stored form.

#include "Runtime/BaseClasses/Tags.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Runtime/Serialize/TransferUtility.h"
#include "Runtime/Serialize/TypeTree.h"
#include "Tests/Runtime/Graphics/SceneTestSupport.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <random>
#include <string>

namespace
{

// Entries compared relative to their size: deep products grow.
::testing::AssertionResult MatricesNear(const Matrix4x4f& expected, const Matrix4x4f& actual,
                                        float tolerance = 1e-4f)
{
    for (int i = 0; i < 16; ++i)
    {
        // An entry of 250 may be off by 0.025 at the default tolerance, while entries below 1 in
        // size get the plain 1e-4. Without the floor of 1, an expected 0 would demand an exact
        // match.
        float allowed = tolerance * std::fmax(1.0f, std::fabs(expected[i]));
        // Written as "not within" instead of "greater than": a NaN compares false with everything,
        // so this form reports it as a mismatch where the other would let it pass.
        if (!(std::fabs(expected[i] - actual[i]) <= allowed))
            return ::testing::AssertionFailure()
                   << "entry " << i << ": expected " << expected[i] << ", got " << actual[i];
    }
    return ::testing::AssertionSuccess();
}

::testing::AssertionResult VectorsNear(const Vector3f& expected, const Vector3f& actual,
                                       float tolerance = 1e-4f)
{
    for (int i = 0; i < 3; ++i)
    {
        // The tolerance is absolute, so callers widen it themselves for positions far from the
        // origin. The negated comparison makes a NaN fail, as in MatricesNear.
        if (!(std::fabs(expected[i] - actual[i]) <= tolerance))
            return ::testing::AssertionFailure()
                   << "component " << i << ": expected " << expected[i] << ", got " << actual[i];
    }
    return ::testing::AssertionSuccess();
}

// The same rotation: q and -q are equal rotations.
::testing::AssertionResult RotationsNear(const Quaternionf& expected, const Quaternionf& actual,
                                         float tolerance = 1e-4f)
{
    // For unit quaternions the dot product is the cosine of half the angle between them, so the
    // default 1e-4 lets about 1.6 degrees through. Both arguments must have unit length: there is
    // no upper bound on the dot product, and a longer quaternion would pass too easily.
    float dot = std::fabs(Dot(expected, actual));
    if (dot >= 1.0f - tolerance)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "rotations differ, |dot| = " << dot;
}

// Adds the value as four bytes, lowest first: 1 becomes 01 00 00 00. The cast to unsigned keeps
// the right shift of negative instance IDs well defined, so -1 becomes four FF bytes.
void AppendInt(std::vector<UInt8>& bytes, SInt32 value)
{
    for (int i = 0; i < 4; ++i)
        bytes.push_back(UInt8(UInt32(value) >> (8 * i)));
}

void AppendFloat(std::vector<UInt8>& bytes, float value)
{
    // The bits are copied with memcpy because reading a float through an integer pointer is
    // undefined behaviour. 1.0f has the bits 0x3F800000 and ends up as 00 00 80 3F.
    SInt32 bits;
    std::memcpy(&bits, &value, sizeof(bits));
    AppendInt(bytes, bits);
}

// The stored form of a transform with an identity pose and the given links (instance IDs, 0 for none).
std::vector<UInt8> StoredTransform(const std::vector<int>& childIDs, int fatherID)
{
    // The order of the appends is the format, since nothing in the bytes names a field. The size
    // is 60 bytes plus 8 for each child, so one child gives 68; a field added to the stored
    // transform has to be added at the same place here.
    std::vector<UInt8> bytes;
    // A reference takes two integers, the instance ID and then a zero. Two zeros are therefore one
    // empty reference, the one to the game object.
    for (int reference : {0, 0})
        AppendInt(bytes, reference);
    // Ten floats in stored order: the rotation as x, y, z, w with w = 1, then the position, then
    // the scale of 1 on each axis.
    for (float value : {0.0f, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f, 0.0f, 1.0f, 1.0f, 1.0f})
        AppendFloat(bytes, value);
    // The count comes before the entries and must match them, or the reader would take the
    // father's reference for a child or the other way round.
    AppendInt(bytes, SInt32(childIDs.size()));
    for (int child : childIDs)
    {
        AppendInt(bytes, child);
        AppendInt(bytes, 0);
    }
    AppendInt(bytes, fatherID);
    AppendInt(bytes, 0);
    return bytes;
}

// Builds the matrix from the three local values alone, so that the expected results don't come
// from the world matrix code under test. DeepChainWorldMatricesAreTheProductOfTheLocalOnes also
// relies on this leaving the cache empty.
Matrix4x4f LocalMatrix(const Transform& transform)
{
    Matrix4x4f matrix;
    matrix.SetTRS(transform.GetLocalPosition(), transform.GetLocalRotation(), transform.GetLocalScale());
    return matrix;
}

// Draws poses from a seeded generator, so a failure can be repeated with the same build. The
// distribution's algorithm and the order in which the constructor arguments are drawn are left
// open by C++, so tests should compute their expected values from the poses and not write down
// numbers.
class RandomPoses
{
public:
    explicit RandomPoses(unsigned seed) : m_Generator(seed) {}

    float Uniform(float low, float high)
    {
        // A new distribution on each call carries nothing over; the sequence advances through
        // m_Generator alone.
        return std::uniform_real_distribution<float>(low, high)(m_Generator);
    }
    Vector3f Position() { return Vector3f(Uniform(-2, 2), Uniform(-2, 2), Uniform(-2, 2)); }
    Quaternionf Rotation()
    {
        // Four independent numbers are almost never a unit quaternion, hence the normalization
        // before use as a rotation.
        return NormalizeSafe(Quaternionf(Uniform(-1, 1), Uniform(-1, 1), Uniform(-1, 1), Uniform(-1, 1)));
    }
    // Factors close to 1 keep products of long chains in a range where float comparisons still
    // mean something: over 40 levels an axis grows at most about 45 times (1.1 to the 40th).
    // Drawing each axis on its own makes the scale non-uniform in practice, which the chain tests
    // count on.
    Vector3f Scale() { return Vector3f(Uniform(0.9f, 1.1f), Uniform(0.9f, 1.1f), Uniform(0.9f, 1.1f)); }

private:
    std::mt19937 m_Generator;
};

class TransformTest : public SceneTest
{
protected:
    // A chain of loose transforms, root first, each with a random pose.
    std::vector<Transform*> MakeChain(int length, unsigned seed)
    {
        RandomPoses poses(seed);
        std::vector<Transform*> chain;
        for (int i = 0; i < length; ++i)
        {
            Transform& transform = MakeLooseTransform();
            // The pose is set before the parent, and kLocalPoseStays then keeps it as the local
            // pose. A mode that keeps the world pose would recompute these values from the father
            // and bring in rounding.
            transform.SetLocalTRS(poses.Position(), poses.Rotation(), poses.Scale());
            if (!chain.empty())
                transform.SetParent(chain.back(), kLocalPoseStays);
            chain.push_back(&transform);
        }
        return chain;
    }
};

} // namespace

TEST(TransformScaleType, FollowsTheToleranceAndSignRules)
{
    struct Case
    {
        Vector3f scale;
        int expected;
    };
    // No comparison with a NaN holds, so this value shows which result is left when none of the
    // tests on a scale succeeds.
    const float nan = std::nanf("");
    // A difference of 0.00005 from 1 still counts as no scale. UniformScale is reported for equal
    // positive axes: three axes of -1 or of 0 are equal and still come out non-uniform. The
    // odd-negative bit is set when the product of the axes isn't positive, as with 1 * -2 * 3 =
    // -6, and so also for a zero or NaN axis.
    const Case cases[] = {
        {{1, 1.00005f, 1}, NoScale},
        {{1, 1, 1}, NoScale},
        {{2, 2, 2}, UniformScale},
        {{-1, -1, -1}, NonUniformScale | OddNegativeScale},
        {{1, 2, 3}, NonUniformScale},
        {{1, -2, 3}, NonUniformScale | OddNegativeScale},
        {{1, 0, 3}, NonUniformScale | OddNegativeScale},
        {{1, nan, 3}, NonUniformScale | OddNegativeScale},
        {{0, 0, 0}, NonUniformScale | OddNegativeScale},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.scale.x << ", " << c.scale.y << ", " << c.scale.z);
        EXPECT_EQ(c.expected, ComputeScaleType(c.scale));
    }
}

// ---- World matrix cache ----------------------------------------------------------------------------

TEST_F(TransformTest, DeepChainWorldMatricesAreTheProductOfTheLocalOnes)
{
    // Longer than the 32 levels that are handled without an allocation, so a single query from the
    // leaf has to cope with the remaining levels as well.
    const int kLength = 40;
    std::vector<Transform*> chain = MakeChain(kLength, 7);
    std::vector<Matrix4x4f> expected(kLength);
    expected[0] = LocalMatrix(*chain[0]);
    for (int i = 1; i < kLength; ++i)
    {
        Matrix4x4f local = LocalMatrix(*chain[i]);
        // The father's matrix stands on the left: a point is taken through the child's local
        // matrix first and then through those of its ancestors. Swapping the operands would give a
        // different matrix as soon as a level has a rotation.
        MultiplyMatrices4x4(&expected[i - 1], &local, &expected[i]);
    }
    // Reading the local values must not have filled any cache. Otherwise the checks after the
    // query couldn't show that the query was what filled them.
    for (Transform* transform : chain)
        ASSERT_FALSE(transform->HasCachedMatrix());

    Matrix4x4f leaf;
    // The returned bits describe the scale of the whole chain, not of the leaf alone. Non-uniform
    // and uniform exclude each other, so one uneven level is enough to rule out UniformScale for
    // everything under it.
    int bits = chain.back()->CalculateTransformMatrix(leaf);
    EXPECT_TRUE(MatricesNear(expected.back(), leaf));
    EXPECT_TRUE(bits & NonUniformScale);
    EXPECT_FALSE(bits & UniformScale);

    // The one query fills every cache on the way, beyond the 32 that need no allocation too.
    for (int i = 0; i < kLength; ++i)
    {
        SCOPED_TRACE(i);
        EXPECT_TRUE(chain[i]->HasCachedMatrix());
        EXPECT_TRUE(MatricesNear(expected[i], chain[i]->GetLocalToWorldMatrix()));
    }
    // The world position walked up the chain agrees with the cached matrix.
    EXPECT_TRUE(VectorsNear(leaf.GetPosition(), chain.back()->GetPosition(), 1e-3f));

    // A change at the root invalidates every cache below it.
    chain[0]->SetLocalPosition(chain[0]->GetLocalPosition() + Vector3f(5, 0, 0));
    // The loop includes the changed root itself, whose own matrix is just as outdated as those
    // below it.
    for (Transform* transform : chain)
        EXPECT_FALSE(transform->HasCachedMatrix());
    // Asking in the middle of the chain shows that the matrix is rebuilt from the new root
    // position and not from an old cache higher up.
    Matrix4x4f moved = chain[20]->GetLocalToWorldMatrix();
    // Entry 12 is the x translation. The root has no father, so its position is a world position,
    // and adding 5 to its x moves each descendant by exactly 5 in world x, whatever the rotations
    // and scales between them.
    EXPECT_NEAR(expected[20][12] + 5.0f, moved[12], 1e-3f);
}

TEST_F(TransformTest, WorldQueriesAgreeWithTheMatrices)
{
    std::vector<Transform*> chain = MakeChain(5, 11);
    Transform& leaf = *chain.back();
    // This matrix is the reference for the rest of the test, so the pose of the chain must not
    // change after this point.
    Matrix4x4f world = leaf.GetLocalToWorldMatrix();
    const Vector3f point(0.5f, -1.25f, 2.0f);

    EXPECT_TRUE(VectorsNear(world.GetPosition(), leaf.GetPosition()));
    EXPECT_TRUE(VectorsNear(world.MultiplyPoint3(point), leaf.TransformPoint(point)));
    // A conversion followed by its inverse must return the point, which catches a wrong order of
    // rotation, scale and translation even where the one-way result looks plausible.
    EXPECT_TRUE(VectorsNear(point, leaf.InverseTransformPoint(leaf.TransformPoint(point))));
    EXPECT_TRUE(VectorsNear(point, leaf.InverseTransformDirection(leaf.TransformDirection(point))));

    Matrix4x4f roundTrip;
    Matrix4x4f worldToLocal = leaf.GetWorldToLocalMatrix();
    // The inverse is multiplied on the left, world to local after local to world, and the result
    // has to be the identity. This holds with rotated, unevenly scaled fathers, where inverting
    // rotation and scale separately for the whole chain would not do.
    MultiplyMatrices4x4(&worldToLocal, &world, &roundTrip);
    EXPECT_TRUE(MatricesNear(Matrix4x4f::identity, roundTrip, 1e-4f));

    Vector3f position;
    Quaternionf rotation;
    // The combined getter has to give the same as the two single ones, so a change to one of the
    // walks up the fathers must be made in the others too.
    leaf.GetPositionAndRotation(position, rotation);
    EXPECT_TRUE(VectorsNear(leaf.GetPosition(), position));
    EXPECT_TRUE(RotationsNear(leaf.GetRotation(), rotation));
    Matrix4x4f noScale;
    leaf.CalculateTransformMatrixNoScale(noScale);
    EXPECT_TRUE(MatricesNear(leaf.GetLocalToWorldMatrixNoScale(), noScale));

    // The upper 3x3 of the world matrix is the world rotation-and-scale.
    Matrix3x3f rotationAndScale = leaf.GetWorldRotationAndScale();
    for (int column = 0; column < 3; ++column)
        for (int row = 0; row < 3; ++row)
            EXPECT_NEAR(world.Get(row, column), rotationAndScale.Get(row, column), 1e-4f);
}

// Past 32 fathers the world queries go on from an ancestor's cached state;
// on either side of that line they agree with the product of the local matrices.
TEST_F(TransformTest, WorldQueriesOfDeepChainsAgreeWithTheMatrices)
{
    // Long enough that the leaf has 99 fathers, far beyond the 32 after which an ancestor's cached
    // state is used.
    const int kLength = 100;
    std::vector<Transform*> chain = MakeChain(kLength, 23);
    Matrix4x4f expected = LocalMatrix(*chain[0]);
    Quaternionf rotation = chain[0]->GetLocalRotation();
    for (int i = 1; i < kLength; ++i)
    {
        // The product goes to a matrix of its own and is copied back afterwards, so the
        // multiplication never writes to an operand it is still reading.
        Matrix4x4f local = LocalMatrix(*chain[i]), product;
        MultiplyMatrices4x4(&expected, &local, &product);
        expected = product;
        // World rotations are composed like the matrices, the father's on the left. Scale plays no
        // part in this product.
        rotation = rotation * chain[i]->GetLocalRotation();
        // The expected values are built up at every level but compared at two: level 20 has 20
        // fathers and stays below the line of 32, level 99 lies well past it.
        if (i != 20 && i != kLength - 1)
            continue;
        SCOPED_TRACE(i);
        Transform& leaf = *chain[i];
        // Twice: the first query fills the caches the second reads.
        for (int pass = 0; pass < 2; ++pass)
        {
            const Vector3f point(0.5f, -1.25f, 2.0f);
            // Wider tolerances than in the short-chain test, since rounding errors add up over as
            // many as 99 multiplications and grow with the distance from the origin.
            EXPECT_TRUE(VectorsNear(expected.GetPosition(), leaf.GetPosition(), 1e-2f));
            EXPECT_TRUE(VectorsNear(expected.MultiplyPoint3(point), leaf.TransformPoint(point), 1e-2f));
            EXPECT_TRUE(VectorsNear(point, leaf.InverseTransformPoint(leaf.TransformPoint(point)), 1e-2f));
            EXPECT_TRUE(RotationsNear(rotation, leaf.GetRotation()));
            Vector3f position;
            Quaternionf walked;
            leaf.GetPositionAndRotation(position, walked);
            EXPECT_TRUE(VectorsNear(expected.GetPosition(), position, 1e-2f));
            EXPECT_TRUE(RotationsNear(rotation, walked));
            Matrix3x3f rotationAndScale = leaf.GetWorldRotationAndScale();
            for (int column = 0; column < 3; ++column)
                for (int row = 0; row < 3; ++row)
                    EXPECT_NEAR(expected.Get(row, column), rotationAndScale.Get(row, column), 1e-3f);
            Matrix4x4f roundTrip, worldToLocal = leaf.GetWorldToLocalMatrix();
            MultiplyMatrices4x4(&worldToLocal, &expected, &roundTrip);
            EXPECT_TRUE(MatricesNear(Matrix4x4f::identity, roundTrip, 1e-3f));
            Matrix4x4f uniform;
            float uniformScale;
            // The combined scale of these chains is non-uniform, and in that case the function
            // leaves the scale out of the matrix. The result is therefore compared with the matrix
            // without scale; ScaleMatricesSeparateNonUniformScale shows the uniform case.
            leaf.CalculateTransformMatrixUniformScale(uniform, uniformScale);
            EXPECT_TRUE(MatricesNear(leaf.GetLocalToWorldMatrixNoScale(), uniform, 1e-3f));
        }
    }
}

// The cycle test walks up from the new father and down this subtree in
// step: both ways must find a cycle, whichever is shorter.
TEST_F(TransformTest, CyclesAreFoundThroughDeepChainsAndWideSubtrees)
{
    // In a plain chain the subtree of the root and the way up from the leaf are equally long, 99
    // steps each.
    std::vector<Transform*> chain = MakeChain(100, 3);
    EXPECT_FALSE(chain[0]->SetParent(chain[99]));
    // The new father is the transform's own child, so the walk up ends after one step although 49
    // levels hang below.
    EXPECT_FALSE(chain[50]->SetParent(chain[51], kLocalPoseStays));
    // Fifty children directly under one transform make a subtree that is costly to search
    // downwards, while the way up from each leaf is one step.
    Transform& wide = MakeLooseTransform();
    std::vector<Transform*> leaves;
    for (int i = 0; i < 50; ++i)
    {
        leaves.push_back(&MakeLooseTransform());
        leaves.back()->SetParent(&wide, kLocalPoseStays);
    }
    // The chain now hangs under the last leaf, so chain[99] lies 101 levels below wide and the
    // upward walk is the long one.
    chain[0]->SetParent(leaves.back(), kLocalPoseStays);
    EXPECT_FALSE(wide.SetParent(chain[99], kLocalPoseStays));
    EXPECT_FALSE(wide.SetParent(leaves[10], kLocalPoseStays));
    // The refused calls must leave wide a root, or the depths compared below would no longer be
    // finite.
    EXPECT_EQ(nullptr, wide.GetParent());
    // Allowed, although both transforms are under the same root: leaves[10] has no children, so no
    // descendant of it can be the new father.
    EXPECT_TRUE(leaves[10]->SetParent(chain[99], kLocalPoseStays));
    // Both depths include the two levels above the chain, and the subtraction removes them: 99
    // levels apart, plus 1, gives the 100 transforms of the untouched chain.
    EXPECT_EQ(100, chain[99]->GetHierarchyDepth() - chain[0]->GetHierarchyDepth() + 1);
}

TEST_F(TransformTest, MirroredFathersSetTheOddNegativeBitByParity)
{
    struct Case
    {
        Vector3f fatherScale;
        Vector3f childScale;
        bool odd;
    };
    // Mirrored axes are counted over the whole chain. One axis is odd; two cancel, whether both
    // belong to the father or one to each transform. The last row shows that scales other than 1
    // don't disturb the count.
    const Case cases[] = {
        {{-1, 1, 1}, {1, 1, 1}, true},
        {{-1, -1, 1}, {1, 1, 1}, false},
        {{-1, 1, 1}, {1, -1, 1}, false},
        {{2, 2, 2}, {1, 1, -3}, true},
    };
    for (const Case& c : cases)
    {
        Transform& father = MakeLooseTransform();
        Transform& child = MakeLooseTransform();
        child.SetParent(&father, kLocalPoseStays);
        // The scales are set after the parent, so the child's result depends on the father's
        // change reaching it.
        father.SetLocalScale(c.fatherScale);
        child.SetLocalScale(c.childScale);
        Matrix4x4f matrix;
        int bits = child.CalculateTransformMatrix(matrix);
        EXPECT_EQ(c.odd, (bits & OddNegativeScale) != 0);
        // A second query is the cached copy with the same bits.
        EXPECT_EQ(bits, child.CalculateTransformMatrix(matrix));
    }
}

TEST_F(TransformTest, ScaleMatricesSeparateNonUniformScale)
{
    Transform& father = MakeLooseTransform();
    Transform& child = MakeLooseTransform();
    child.SetParent(&father, kLocalPoseStays);
    father.SetLocalPosition(Vector3f(1, 2, 3));
    // The quarter turn puts a rotation into the matrix, so that dropping the scale can be told
    // apart from dropping the whole 3x3 part.
    father.SetLocalEulerAngles(Vector3f(0, 90, 0));

    father.SetLocalScale(Vector3f(2, 2, 2));
    child.SetLocalScale(Vector3f(3, 3, 3));
    Matrix4x4f matrix;
    float uniformScale = 0;
    int bits = child.CalculateTransformMatrixUniformScale(matrix, uniformScale);
    EXPECT_EQ(UniformScale, bits);
    // The scales of father and child multiply: 2 * 3 = 6 on each axis. With a uniform result the
    // matrix keeps the scale, which is why the next check compares it with the full world matrix.
    EXPECT_FLOAT_EQ(6.0f, uniformScale);
    EXPECT_TRUE(MatricesNear(child.GetLocalToWorldMatrix(), matrix));

    // Under the father's 2 this gives a combined scale of (2, 8, 2). The matrix then comes without
    // scale and the reported factor is 1, so a caller has to apply the rest with the matrix of
    // CalculateNonUniformScaleMatrix.
    child.SetLocalScale(Vector3f(1, 4, 1));
    bits = child.CalculateTransformMatrixUniformScale(matrix, uniformScale);
    EXPECT_EQ(NonUniformScale, bits);
    EXPECT_FLOAT_EQ(1.0f, uniformScale);
    EXPECT_TRUE(MatricesNear(child.GetLocalToWorldMatrixNoScale(), matrix));

    Matrix4x4f scaleOnly;
    child.CalculateNonUniformScaleMatrix(scaleOnly);
    Matrix4x4f expected;
    // The complete combined scale, 2 * 1, 2 * 4 and 2 * 1, not just the part in which the axes
    // differ.
    expected.SetScale(Vector3f(2, 8, 2));
    EXPECT_TRUE(MatricesNear(expected, scaleOnly));

    // With the child at 1 the combined scale is the father's uniform (2, 2, 2).
    // CalculateNonUniformScaleMatrix answers with the identity, as there is nothing non-uniform to
    // apply, whereas CalculateScaleMatrix still gives the factor of 2.
    child.SetLocalScale(Vector3f(1, 1, 1));
    child.CalculateNonUniformScaleMatrix(scaleOnly);
    EXPECT_TRUE(MatricesNear(Matrix4x4f::identity, scaleOnly));
    child.CalculateScaleMatrix(scaleOnly);
    expected.SetScale(Vector3f(2, 2, 2));
    EXPECT_TRUE(MatricesNear(expected, scaleOnly));
}

TEST_F(TransformTest, ZeroScaleInvertsToZero)
{
    Transform& transform = MakeLooseTransform();
    // The zero on y flattens that axis, so no true inverse exists. The inverse factor for it is
    // taken as 0 in place of 1 / 0: the point (2, 7, 2) becomes 2 / 2 = 1, 0 and 2 / 4 = 0.5.
    transform.SetLocalScale(Vector3f(2, 0, 4));
    EXPECT_TRUE(VectorsNear(Vector3f(1, 0, 0.5f), transform.InverseTransformPoint(Vector3f(2, 7, 2))));
    Matrix4x4f worldToLocal = transform.GetWorldToLocalMatrix();
    // An infinity in one entry would turn into NaN in the next multiplication with a zero, so each
    // entry has to be finite.
    EXPECT_TRUE(IsFinite(worldToLocal));
    EXPECT_EQ(0.0f, worldToLocal.Get(1, 1));
}

// ---- Local setters -----------------------------------------------------------------------------------

TEST_F(TransformTest, EulerAnglesRoundTripInDegrees)
{
    Transform& transform = MakeLooseTransform();
    transform.SetLocalEulerAngles(Vector3f(0, 90, 0));
    EXPECT_TRUE(VectorsNear(Vector3f(0, 90, 0), transform.GetLocalEulerAngles(), 1e-3f));
    // Angles are read back from the rotation, not remembered as given: -30 comes back as 330.
    transform.SetLocalEulerAngles(Vector3f(-30, 0, 0));
    EXPECT_TRUE(VectorsNear(Vector3f(330, 0, 0), transform.GetLocalEulerAngles(), 1e-3f));

    // Setters keep the rotation unit length; a zero rotation becomes the identity.
    transform.SetLocalRotation(Quaternionf(0, 2, 0, 0));
    // Compared exactly, because dividing by the length of 2 loses no bits.
    EXPECT_EQ(Quaternionf(0, 1, 0, 0), transform.GetLocalRotation());
    transform.SetLocalRotation(Quaternionf(0, 0, 0, 0));
    EXPECT_EQ(Quaternionf::identity(), transform.GetLocalRotation());
}

TEST_F(TransformTest, RotateAroundTurnsInWorldOrLocalSpace)
{
    Transform& father = MakeLooseTransform();
    Transform& child = MakeLooseTransform();
    child.SetParent(&father, kLocalPoseStays);
    // The father's tilt makes the world's y axis differ from the child's local one; with an
    // upright father a mix-up of the two spaces would go unnoticed.
    father.SetLocalEulerAngles(Vector3f(90, 0, 0));

    const float quarterTurn = kHalfPI;
    child.RotateAround(Vector3f(0, 1, 0), quarterTurn);
    // The child has no local rotation yet, so its world rotation starts out as the father's. A
    // turn in world space is applied after that and stands on the left.
    Quaternionf expected = AxisAngleToQuaternion(Vector3f(0, 1, 0), quarterTurn) * father.GetRotation();
    EXPECT_TRUE(RotationsNear(expected, child.GetRotation()));

    Quaternionf before = child.GetLocalRotation();
    // An axis of length zero has no direction, and normalizing it would divide by zero. The call
    // leaves the rotation exactly as it was, and an axis of length 1e-4 is also treated as too
    // short.
    child.RotateAround(Vector3f(0, 0, 0), quarterTurn);
    EXPECT_EQ(before, child.GetLocalRotation());
    child.RotateAroundLocal(Vector3f(0, 0, 1e-4f), quarterTurn);
    EXPECT_EQ(before, child.GetLocalRotation());

    // The length of the axis has no effect on the angle: an axis of 2 turns as far as the unit
    // axis it is compared with. The turn is multiplied on the left of the local rotation, so the
    // axis is given in the father's space.
    child.RotateAroundLocal(Vector3f(0, 0, 2), quarterTurn);
    EXPECT_TRUE(RotationsNear(AxisAngleToQuaternion(Vector3f(0, 0, 1), quarterTurn) * before,
                              child.GetLocalRotation()));
}

TEST_F(TransformTest, WorldSettersConvertThroughTheFather)
{
    Transform& father = MakeLooseTransform();
    Transform& child = MakeLooseTransform();
    child.SetParent(&father, kLocalPoseStays);
    // An offset, a rotation and a scale together, so that a setter which forgets to undo one of
    // them ends up at a visibly wrong pose.
    father.SetLocalTRS(Vector3f(1, 2, 3), EulerToQuaternion(Vector3f(0.3f, 1.1f, -0.4f)), Vector3f(2, 2, 2));

    const Vector3f position(-4, 5, 0.5f);
    const Quaternionf rotation = EulerToQuaternion(Vector3f(1.0f, 0.2f, 0.7f));
    child.SetPosition(position);
    // The position is checked after the rotation has been set as well, so setting the rotation
    // must not move the transform.
    child.SetRotation(rotation);
    EXPECT_TRUE(VectorsNear(position, child.GetPosition()));
    EXPECT_TRUE(RotationsNear(rotation, child.GetRotation()));

    child.SetPositionAndRotation(Vector3f(0, 0, 0), Quaternionf::identity());
    EXPECT_TRUE(VectorsNear(Vector3f(0, 0, 0), child.GetPosition()));
    EXPECT_TRUE(RotationsNear(Quaternionf::identity(), child.GetRotation()));

    // The silent form leaves a valid cache valid: the physics manager writes poses back this way.
    Matrix4x4f cached = child.GetLocalToWorldMatrix();
    ASSERT_TRUE(child.HasCachedMatrix());
    child.SetPositionAndRotationSilently(position, rotation);
    EXPECT_TRUE(child.HasCachedMatrix());
    // The position is worked out from the new local values while the matrix still comes from the
    // cache. For x this means -4 here against the old value near 0 below; whoever uses the silent
    // form has to live with this difference until the cache is next invalidated.
    EXPECT_TRUE(VectorsNear(position, child.GetPosition()));
    EXPECT_EQ(cached[12], child.GetLocalToWorldMatrix()[12]);
}

// ---- Hierarchy -------------------------------------------------------------------------------------------

TEST_F(TransformTest, ReparentingKeepsTheWorldPoseOrTheLocalValues)
{
    Transform& oldFather = MakeLooseTransform();
    Transform& newFather = MakeLooseTransform();
    Transform& child = MakeLooseTransform();
    child.SetParent(&oldFather, kLocalPoseStays);
    // Both fathers are scaled uniformly. An uneven scale in a rotated father could shear the
    // child, and no set of position, rotation and scale could then reproduce its world pose.
    oldFather.SetLocalTRS(Vector3f(1, 0, 0), EulerToQuaternion(Vector3f(0, 0.5f, 0)), Vector3f(2, 2, 2));
    newFather.SetLocalTRS(Vector3f(0, 3, -1), EulerToQuaternion(Vector3f(0.25f, 0, 0.75f)),
                          Vector3f(0.5f, 0.5f, 0.5f));
    child.SetLocalTRS(Vector3f(0, 1, 2), EulerToQuaternion(Vector3f(0.1f, 0.2f, 0.3f)), Vector3f(1, 3, 1));

    Vector3f position = child.GetPosition();
    Quaternionf rotation = child.GetRotation();
    Matrix3x3f rotationAndScale = child.GetWorldRotationAndScale();
    // The world pose is kept by recomputing the local one. The child's scale of (1, 3, 1) under a
    // father of 2 is (2, 6, 2) in the world, which under the new father of 0.5 needs a local scale
    // of (4, 12, 4).
    ASSERT_TRUE(child.SetParent(&newFather, kWorldPositionStays));
    EXPECT_EQ(&newFather, child.GetParent());
    EXPECT_EQ(0, oldFather.GetChildrenCount());
    ASSERT_EQ(1, newFather.GetChildrenCount());
    EXPECT_TRUE(VectorsNear(position, child.GetPosition()));
    EXPECT_TRUE(RotationsNear(rotation, child.GetRotation()));
    // Comparing the full 3x3 part covers the scale too, which the position and rotation checks
    // above don't see.
    Matrix3x3f after = child.GetWorldRotationAndScale();
    for (int i = 0; i < 9; ++i)
        EXPECT_NEAR(rotationAndScale[i], after[i], 1e-4f) << i;

    Vector3f localPosition = child.GetLocalPosition();
    Quaternionf localRotation = child.GetLocalRotation();
    Vector3f localScale = child.GetLocalScale();
    ASSERT_TRUE(child.SetParent(&oldFather, kLocalPoseStays));
    // Exact comparisons: with kLocalPoseStays the local values aren't recomputed, so not even
    // rounding may change them.
    EXPECT_EQ(localPosition, child.GetLocalPosition());
    EXPECT_EQ(localRotation, child.GetLocalRotation());
    EXPECT_EQ(localScale, child.GetLocalScale());

    // A null father is a valid argument and makes the child a root; the old father's list has to
    // lose it in the same call.
    ASSERT_TRUE(child.SetParent(nullptr));
    EXPECT_EQ(nullptr, child.GetParent());
    EXPECT_EQ(0, oldFather.GetChildrenCount());
}

TEST_F(TransformTest, CyclesAreRefusedAndNothingChanges)
{
    Transform& root = MakeLooseTransform();
    Transform& middle = MakeLooseTransform();
    Transform& leaf = MakeLooseTransform();
    middle.SetParent(&root, kLocalPoseStays);
    leaf.SetParent(&middle, kLocalPoseStays);
    root.SetLocalPosition(Vector3f(1, 2, 3));
    // Fills the root's cache, so that the checks at the end can tell whether a refused call
    // invalidated it.
    Matrix4x4f before = root.GetLocalToWorldMatrix();

    EXPECT_FALSE(root.SetParent(&leaf));
    // A transform counts as part of its own subtree, so it can't be its own father.
    EXPECT_FALSE(root.SetParent(&root));
    EXPECT_FALSE(middle.SetParent(&leaf, kLocalPoseStays));
    EXPECT_EQ(nullptr, root.GetParent());
    EXPECT_EQ(&root, middle.GetParent());
    ASSERT_EQ(1, root.GetChildrenCount());
    EXPECT_EQ(&middle, root.GetChild(0));
    EXPECT_EQ(1, middle.GetChildrenCount());
    // This has to be asked before the matrix is read on the next line, since reading it would fill
    // the cache again and hide an invalidation.
    EXPECT_TRUE(root.HasCachedMatrix());
    EXPECT_EQ(before[12], root.GetLocalToWorldMatrix()[12]);
}

TEST_F(TransformTest, HierarchyQueriesAndChildOrder)
{
    Transform& root = MakeLooseTransform();
    Transform& first = MakeLooseTransform();
    Transform& second = MakeLooseTransform();
    Transform& grandchild = MakeLooseTransform();
    first.SetParent(&root);
    second.SetParent(&root);
    grandchild.SetParent(&second);

    EXPECT_EQ(&root, grandchild.GetRoot());
    EXPECT_EQ(&root, root.GetRoot());
    // The depth counts the fathers above a transform: two for the grandchild, none for the root.
    EXPECT_EQ(2, grandchild.GetHierarchyDepth());
    EXPECT_EQ(0, root.GetHierarchyDepth());
    EXPECT_TRUE(grandchild.IsChildOf(&root));
    // A transform is a child of itself in this query. Callers that want true descendants must
    // exclude that case themselves.
    EXPECT_TRUE(grandchild.IsChildOf(&grandchild));
    EXPECT_FALSE(grandchild.IsChildOf(&first));
    // An index just past the end and a negative one both give null, so a loop over children may
    // run until null.
    EXPECT_EQ(nullptr, root.GetChild(2));
    EXPECT_EQ(nullptr, root.GetChild(-1));

    // The same father again moves the child to the end.
    first.SetParent(&root);
    EXPECT_EQ(&second, root.GetChild(0));
    EXPECT_EQ(&first, root.GetChild(1));
    EXPECT_EQ(&first, root.FindChildEntry(&first)->Resolve());
    // The search covers direct children and doesn't descend, so a grandchild yields the end of the
    // list and must not be dereferenced.
    EXPECT_EQ(root.GetChildren().end(), root.FindChildEntry(&grandchild));

    // Removing from the parent touches only the father's list.
    second.RemoveFromParent();
    EXPECT_EQ(1, root.GetChildrenCount());
    // The child still names its old father after the call, so the two sides disagree until the
    // caller sets the other link. SetParent is the call that keeps both sides in step.
    EXPECT_EQ(&root, second.GetParent());
}

// Children leave from the middle, the ends and at random, and join, in
// rounds: after each step the list answers every index, the count and each
// child's own entry as a plain vector of the same children does.
TEST_F(TransformTest, ChildListKeepsItsOrderWhateverLeavesAndJoins)
{
    Transform& father = MakeLooseTransform();
    std::vector<Transform*> expected;
    // The output of this engine is fixed by the C++ standard, so the same children leave in the
    // same order on every platform.
    std::minstd_rand random(11);
    auto join = [&]()
    {
        Transform& child = MakeLooseTransform();
        child.SetParent(&father, kLocalPoseStays);
        expected.push_back(&child);
    };
    // The transform leaves its father first and the vector second, because erasing shifts the
    // later entries and the index would then name another child.
    auto leave = [&](size_t index)
    {
        expected[index]->SetParent(nullptr, kLocalPoseStays);
        expected.erase(expected.begin() + index);
    };
    // A failed ASSERT returns from this lambda and not from the test, so one defect may be
    // reported again by the later checks.
    auto check = [&]()
    {
        ASSERT_EQ(int(expected.size()), father.GetChildrenCount());
        for (size_t index = 0; index < expected.size(); ++index)
        {
            ASSERT_EQ(expected[index], father.GetChild(int(index))) << index;
            // A lookup by child has to find the same entry as the lookup by index. Positions that
            // weren't updated after a removal show up here.
            ASSERT_EQ(expected[index], father.FindChildEntry(expected[index])->Resolve());
        }
    };
    for (int round = 0; round < 4; ++round)
    {
        // The first round makes 200 children. Each later round starts from the 46 left over and
        // tops them up, so new entries join a list that already has gaps behind it.
        while (expected.size() < 200)
            join();
        check();
        // Middle out, interleaved with index reads and a join now and then.
        for (int step = 0; step < 120; ++step)
        {
            // 120 children leave and 8 join, at steps 0, 17 and so on to 119, which takes the list
            // from 200 down to 88.
            leave(expected.size() / 2);
            if (step % 17 == 0)
                join();
            // Checking at just some of the steps leaves runs of removals without a read between
            // them, so work put off until the next read is tested as well.
            if (step % 29 == 0)
                check();
        }
        check();
        // From 88 children, 40 random ones leave and 48 remain. The test for an empty list guards
        // the remainder in the body, which would otherwise divide by zero if the counts above were
        // lowered.
        for (int step = 0; step < 40 && !expected.empty(); ++step)
            leave(random() % expected.size());
        check();
        leave(0);
        // The size is read after the front child has left, so this is the last index of the
        // shortened list. At least two children must be present at this point.
        leave(expected.size() - 1);
        check();
    }
    // Empties the list completely and then adds one child, as the first entry after that has no
    // neighbour to be placed behind.
    while (!expected.empty())
        leave(random() % expected.size());
    check();
    join();
    check();
}

TEST_F(TransformTest, DetachChildrenKeepsTheirWorldPoses)
{
    Transform& root = MakeLooseTransform();
    Transform& a = MakeLooseTransform();
    Transform& b = MakeLooseTransform();
    a.SetParent(&root);
    b.SetParent(&root);
    // Set after both children have joined, so their local values are still the untouched ones and
    // the whole change of their world pose comes from the root.
    root.SetLocalTRS(Vector3f(4, 0, 0), EulerToQuaternion(Vector3f(0, 1, 0)), Vector3f(2, 2, 2));
    a.SetLocalPosition(Vector3f(1, 1, 1));
    Vector3f aPosition = a.GetPosition();

    root.DetachChildren();
    EXPECT_EQ(0, root.GetChildrenCount());
    EXPECT_EQ(nullptr, a.GetParent());
    EXPECT_EQ(nullptr, b.GetParent());
    EXPECT_TRUE(VectorsNear(aPosition, a.GetPosition()));
    // The child had a local scale of 1 under a root of 2. To look the same without that father, it
    // has to take over the 2 itself.
    EXPECT_TRUE(VectorsNear(Vector3f(2, 2, 2), a.GetLocalScale()));
}

// ---- Change masks
// -------------------------------------------------------------------------------------------

TEST_F(TransformTest, ChangeMasksReachListenersAndDescendants)
{
    Transform& father = MakeTransform("Father");
    Transform& child = MakeTransform("Child", &father);
    Transform& grandchild = MakeTransform("Grandchild", &child);
    Transform& other = MakeTransform("Other");
    TestComponent& fatherListener = AddListener(father, "father");
    TestComponent& childListener = AddListener(child, "child");
    TestComponent& grandchildListener = AddListener(grandchild, "grandchild");

    // Holds one change and the masks each of the three listeners should receive, in order of
    // arrival. An empty list means the listener must hear nothing.
    struct Step
    {
        const char* what;
        std::function<void()> change;
        std::vector<int> father, child, grandchild;
    };
    // Descendants receive the sender's mask with the position bit, 1, added, since an ancestor's
    // turn also moves them: 2 arrives as 3, 32 as 33, 16 as 17. Fathers hear nothing of a child's
    // change. Keeping the world pose sends rotation, position, scale and the new father one after
    // another, while keeping the local values sends a single 43, which is 32 + 8 + 2 + 1. The
    // steps build on each other: the second reparenting undoes the first.
    const Step steps[] = {
        {"local position", [&] { father.SetLocalPosition(Vector3f(1, 0, 0)); }, {1}, {1}, {1}},
        {"local rotation",
         [&] { father.SetLocalRotation(EulerToQuaternion(Vector3f(0, 1, 0))); },
         {2},
         {3},
         {3}},
        {"local scale", [&] { father.SetLocalScale(Vector3f(2, 2, 2)); }, {11}, {11}, {11}},
        {"TRS",
         [&] { child.SetLocalTRS(Vector3f(0, 1, 0), Quaternionf::identity(), Vector3f(1, 1, 1)); },
         {},
         {11},
         {11}},
        {"position and rotation",
         [&] { child.SetPositionAndRotation(Vector3f(0, 0, 0), Quaternionf::identity()); },
         {},
         {3},
         {3}},
        {"silent pose",
         [&] { child.SetPositionAndRotationSilently(Vector3f(1, 1, 1), Quaternionf::identity()); },
         {},
         {},
         {}},
        {"new father, world pose kept",
         [&] { child.SetParent(&other, kWorldPositionStays); },
         {},
         {2, 1, 11, 32},
         {3, 1, 11, 33}},
        {"new father, local values kept", [&] { child.SetParent(&father, kLocalPoseStays); }, {}, {43}, {43}},
        {"sent directly", [&] { child.SendTransformChanged(16); }, {}, {16}, {17}},
    };
    for (const Step& step : steps)
    {
        SCOPED_TRACE(step.what);
        // Cleared before each change, which also drops what was received while the scene was being
        // set up.
        fatherListener.masks.clear();
        childListener.masks.clear();
        grandchildListener.masks.clear();
        step.change();
        EXPECT_EQ(step.father, fatherListener.masks);
        EXPECT_EQ(step.child, childListener.masks);
        EXPECT_EQ(step.grandchild, grandchildListener.masks);
    }
}

TEST_F(TransformTest, OnlyGameObjectsWithListenersAreAsked)
{
    Transform& quiet = MakeTransform("Quiet");
    // Without a listener beside it, a transform declares no interest in the notification, so its
    // game object can be passed over when changes are sent.
    EXPECT_EQ(0, quiet.GetSupportedMessages());
    EXPECT_EQ(0, quiet.GetGameObject()->GetSupportedMessages() & kTransformChangedNotification);
    AddListener(quiet, "listener");
    // The answer follows the components on the game object, so adding one later must bring it up
    // to date.
    EXPECT_EQ(kTransformChangedNotification, quiet.GetSupportedMessages());
    EXPECT_NE(0, quiet.GetGameObject()->GetSupportedMessages() & kTransformChangedNotification);
}

// Waking moves nothing: the descendants' caches are cleared but only the
// woken transform's own listeners hear of it (a cloned or activated
// hierarchy wakes every level, and telling each one's subtree was quadratic).
TEST_F(TransformTest, AwakeningNotifiesUnlessLoadedFromAFile)
{
    Transform& father = MakeTransform("Father");
    Transform& child = MakeTransform("Child", &father);
    TestComponent& fatherListener = AddListener(father, "father");
    TestComponent& childListener = AddListener(child, "child");
    struct Case
    {
        AwakeFromLoadMode mode;
        std::vector<int> expected;
    };
    // The two load modes send nothing to the father's listener; copying, activating and creating
    // send one mask of 11, position, rotation and scale together.
    const Case cases[] = {
        {kAwakeFromMainThreadLoad, {}}, {kAwakeFromThreadedLoad, {}}, {kAwakeFromCopy, {11}},
        {kAwakeFromActivation, {11}},   {kAwakeFromCreate, {11}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.mode);
        // Refills the caches of the child and, on the way up, of the father. Without this, the
        // checks that waking cleared them would succeed from the second case on without showing
        // anything.
        child.GetLocalToWorldMatrix();
        fatherListener.masks.clear();
        childListener.masks.clear();
        father.AwakeFromLoad(c.mode);
        EXPECT_EQ(c.expected, fatherListener.masks);
        EXPECT_TRUE(childListener.masks.empty());
        EXPECT_FALSE(father.HasCachedMatrix());
        EXPECT_FALSE(child.HasCachedMatrix());
    }
}

TEST_F(TransformTest, BroadcastReachesDescendantsDepthFirst)
{
    Transform& root = MakeTransform("Root");
    Transform& a = MakeTransform("A", &root);
    Transform& a1 = MakeTransform("A1", &a);
    Transform& b = MakeTransform("B", &root);
    // Each listener carries the name of its transform, so the journal tells who received the
    // message and in what order.
    for (Transform* transform : {&root, &a, &a1, &b})
        AddListener(*transform, transform->GetName());
    SceneJournal().clear();

    MessageData data(5, kMessageDataInt);
    root.BroadcastMessageAny(kOnTransformChanged, data);
    // A father comes before its children, and a whole branch is finished before the next sibling:
    // A1 is reached before B.
    std::vector<std::string> expected = {"Root:OnTransformChanged 5", "A:OnTransformChanged 5",
                                         "A1:OnTransformChanged 5", "B:OnTransformChanged 5"};
    EXPECT_EQ(expected, SceneJournal());
}

// ---- Paths
// ------------------------------------------------------------------------------------------------------

TEST_F(TransformTest, RelativeAndAbsolutePathsResolve)
{
    Transform& root = MakeTransform("Root");
    Transform& a = MakeTransform("a", &root);
    Transform& b = MakeTransform("b", &a);
    Transform& c = MakeTransform("c", &root);
    // The name begins like a step to the father. Only a segment that is exactly ".." may be taken
    // as that step.
    Transform& dotted = MakeTransform("..x", &root);
    Transform& otherRoot = MakeTransform("Holder");
    Transform& nestedRoot = MakeTransform("Nested", &otherRoot);
    // Enough children for a name lookup to index the root's, one of them a
    // second "a": the first of a name decides, indexed or walked.
    MakeTransform("a", &root);
    std::vector<std::string> fillers;
    // Together with the four named children these bring the root to 24, enough for the name lookup
    // to build its index.
    for (int index = 0; index < 20; ++index)
        fillers.push_back("f" + std::to_string(index));
    for (const std::string& filler : fillers)
        MakeTransform(filler.c_str(), &root);

    struct Case
    {
        const char* what;
        const Transform* from; // null: the active-object search
        const char* path;
        const Transform* expected;
    };
    // The first row also decides between the two children called "a", as only the first has a
    // child "b". A leading slash starts at the roots even when the search begins at a transform.
    // Without the slash and without a transform, an object at any depth matches, so "Nested" is
    // found and "/Nested" isn't. A step up from a root yields null and not the root itself.
    const Case cases[] = {
        {"child then grandchild", &root, "a/b", &b},
        {"sibling", &a, "../c", &c},
        {"father", &a, "..", &root},
        {"father of a root", &root, "..", nullptr},
        {"up and down twice", &b, "../../c", &c},
        {"a child named like a step up", &root, "..x", &dotted},
        {"no such child", &root, "a/zz", nullptr},
        {"whole names only", &root, "a/bb", nullptr},
        {"absolute from a transform", &b, "/Root/c", &c},
        {"absolute", nullptr, "/Root/a/b", &b},
        {"any active object", nullptr, "Nested", &nestedRoot},
        {"roots only", nullptr, "/Nested", nullptr},
        {"the root itself", nullptr, "/Root", &root},
        {"empty", nullptr, "/", nullptr},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        Transform* found = c.from != nullptr ? c.from->FindRelativeTransformWithPath(c.path)
                                             : FindActiveTransformWithPath(c.path);
        EXPECT_EQ(c.expected, found);
        // A fresh lookup for each case, so no index from an earlier path can help or mislead the
        // next one. The result with a lookup must equal the one without.
        Transform::NameLookup names;
        if (c.from != nullptr)
            EXPECT_EQ(c.expected, c.from->FindRelativeTransformWithPath(c.path, &names)) << "through a lookup";
    }

    b.GetGameObject()->Deactivate(kNormalDeactivate);
    // The search from the roots sees active objects only, while the search from a transform
    // follows the hierarchy whatever the state of the objects.
    EXPECT_EQ(nullptr, FindActiveTransformWithPath("/Root/a/b"));
    EXPECT_EQ(&b, root.FindRelativeTransformWithPath("a/b"));
}

// A name that is only a prefix of the first segment does not match: "A" is
// not the object of "AB/x", even when A has a child B with a child x.
TEST_F(TransformTest, ActivePathsMatchWholeNames)
{
    // A, B and x are the decoy: their names run together as "ABx", so comparing characters without
    // regard to where a segment ends would arrive at the wrong x.
    Transform& a = MakeTransform("A");
    Transform& b = MakeTransform("B", &a);
    MakeTransform("x", &b);
    Transform& ab = MakeTransform("AB");
    Transform& abx = MakeTransform("x", &ab);
    EXPECT_EQ(&abx, FindActiveTransformWithPath("AB/x"));
    EXPECT_EQ(&abx, FindActiveTransformWithPath("/AB/x"));
    // The other direction: the short name must not pick up "AB", which merely begins with it.
    EXPECT_EQ(&a, FindActiveTransformWithPath("A"));
}

TEST_F(TransformTest, TaggedObjectsAreSearchedFirst)
{
    Transform& untagged = MakeTransform("Twin");
    Transform& tagged = MakeTransform("Twin");
    // While neither has a tag, the one created first is found. The expectation after tagging is
    // thus a real change of order and not the initial one.
    EXPECT_EQ(&untagged, FindActiveTransformWithPath("Twin"));
    tagged.GetGameObject()->SetTag(kPlayerTag);
    EXPECT_EQ(&tagged, FindActiveTransformWithPath("Twin"));
}

// A path is followed one name at a time, however long: 5,000 names reach the
// transform 4,999 levels down. Only starting over from the roots ("a//b")
// nests, and more than 2,000 starts are refused with a logged error.
TEST_F(TransformTest, PathsOfAnyLengthAreFollowedAndRestartsFromTheRootsAreBounded)
{
    const int kLevels = 5000;
    Transform* father = &MakeTransform("n");
    Transform& top = *father;
    for (int depth = 1; depth < kLevels; ++depth)
        father = &MakeTransform("n", father);
    // The path is relative to top and doesn't name it, so 4,999 names, one fewer than there are
    // levels, lead to the deepest transform.
    std::string path = "n";
    for (int segment = 1; segment < kLevels - 1; ++segment)
        path += "/n";
    Transform* found = top.FindRelativeTransformWithPath(path.c_str());
    // Fatal on failure, because the next line follows the pointer.
    ASSERT_NE(nullptr, found);
    EXPECT_EQ(kLevels - 1, found->GetHierarchyDepth());
    path += "/n";
    // One name more than there are levels below top: the walk runs out of children and gives null.
    EXPECT_EQ(nullptr, top.FindRelativeTransformWithPath(path.c_str()));

    // Builds a path with the given number of restarts: a count of 2 gives "n//n//n". Each restart
    // finds top again, the root named "n", however deep the earlier segments led.
    auto restarts = [](int count)
    {
        std::string restarting = "n";
        for (int restart = 0; restart < count; ++restart)
            restarting += "//n";
        return restarting;
    };
    LogCapture log;
    // The two counts lie on either side of the limit of 2,000. Below it the path resolves without
    // a message; above it the answer is null with exactly one error, not one for each restart.
    EXPECT_EQ(&top, top.FindRelativeTransformWithPath(restarts(1999).c_str()));
    EXPECT_EQ(0u, log.Size());
    EXPECT_EQ(nullptr, top.FindRelativeTransformWithPath(restarts(2001).c_str()));
    EXPECT_EQ(1, log.CountOfType(LogType_Error));
}

// ---- Stored form
// ---------------------------------------------------------------------------------------------------

TEST_F(TransformTest, TransferRoundTripsThroughTheBinaryVisitors)
{
    Transform& father = MakeLooseTransform();
    Transform& source = MakeLooseTransform();
    Transform& first = MakeLooseTransform();
    Transform& second = MakeLooseTransform();
    source.SetParent(&father, kLocalPoseStays);
    first.SetParent(&source, kLocalPoseStays);
    second.SetParent(&source, kLocalPoseStays);
    source.SetLocalTRS(Vector3f(1.5f, -2, 3), EulerToQuaternion(Vector3f(0.1f, 0.2f, 0.3f)),
                       Vector3f(1, 2, 3));

    std::vector<UInt8> bytes;
    WriteObjectToVector(source, bytes);
    // Component reference, rotation, position, scale, two children, father.
    EXPECT_EQ(8u + 16u + 12u + 12u + 4u + 2u * 8u + 8u, bytes.size());

    // Made after the source was written, so nothing the copy holds can have influenced the bytes.
    Transform& copy = MakeLooseTransform();
    ReadObjectFromVector(copy, bytes);
    EXPECT_EQ(source.GetLocalRotation(), copy.GetLocalRotation());
    EXPECT_EQ(source.GetLocalPosition(), copy.GetLocalPosition());
    EXPECT_EQ(source.GetLocalScale(), copy.GetLocalScale());
    // The scale type isn't among the stored fields, so reading has to work it out from the scale
    // of (1, 2, 3).
    EXPECT_EQ(NonUniformScale, copy.GetScaleType());
    ASSERT_EQ(2, copy.GetChildrenCount());
    // Read references stay instance IDs until first followed.
    EXPECT_TRUE(copy.GetChildren()[0].IsTagged());
    // The entry has to be examined before GetChild follows it on the next line, which replaces the
    // ID with the object.
    EXPECT_EQ(first.GetInstanceID(), copy.GetChildren()[0].GetInstanceID());
    EXPECT_EQ(&first, copy.GetChild(0));
    EXPECT_FALSE(copy.GetChildren()[0].IsTagged());
    EXPECT_EQ(&second, copy.GetChild(1));
    // Reading sets the links of the copy alone. Both children still name the source as their
    // father, so this is no finished hierarchy until CheckConsistency has dealt with it.
    EXPECT_EQ(&father, copy.GetParent());

    std::vector<UInt8> again;
    WriteObjectToVector(copy, again);
    // The child entries have been followed by now and the source's were never IDs, yet both must
    // be written as the same instance IDs.
    EXPECT_EQ(bytes, again);
}

TEST_F(TransformTest, TypeTreeNamesTheFieldsAndTheirFlags)
{
    Transform& transform = MakeLooseTransform();
    TypeTree root;
    GenerateTypeTree(transform, root);
    EXPECT_EQ("Transform", root.typeName);
    struct Case
    {
        const char* path;
        const char* typeName;
        UInt32 flags;
    };
    // The dotted path leads through the levels inside a field: the elements of the children's
    // vector are reached through its array and data nodes.
    const Case cases[] = {
        {"m_GameObject", "PPtr<GameObject>", 0x10061},
        {"m_LocalRotation", "Quaternionf", 0x800},
        {"m_LocalPosition", "Vector3f", 0x800},
        {"m_LocalScale", "Vector3f", 0x800},
        {"m_Children", "vector", 0x10061},
        {"m_Children.Array.data", "PPtr<Transform>", 0x10061},
        {"m_Father", "PPtr<Transform>", 0x10081},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.path);
        const TypeTree* node = FindTypeTreeNodeByPath(root, c.path);
        ASSERT_NE(nullptr, node);
        EXPECT_EQ(c.typeName, node->typeName);
        // Only the listed bits are required; further bits on a node don't fail the test.
        EXPECT_EQ(c.flags, node->metaFlags & c.flags);
    }
    // The father has to be the last of six fields, the order that StoredTransform writes by hand.
    // A new field breaks this check first and is a reminder to extend the handwritten bytes.
    ASSERT_EQ(6u, root.children.size());
    EXPECT_EQ("m_Father", root.children.back().fieldName);
}

TEST_F(TransformTest, ReferencesFollowChildrenAndDropAnUncopiedFather)
{
    Transform& father = MakeLooseTransform();
    Transform& root = MakeLooseTransform();
    Transform& child = MakeLooseTransform();
    Transform& grandchild = MakeLooseTransform();
    root.SetParent(&father, kLocalPoseStays);
    child.SetParent(&root, kLocalPoseStays);
    grandchild.SetParent(&child, kLocalPoseStays);

    std::set<SInt32> collected;
    CollectPPtrs(root, collected);
    // The walk takes in the starting transform and goes down through all levels, but not up:
    // including the father would drag the surrounding hierarchy into a copy.
    EXPECT_EQ((std::set<SInt32>{root.GetInstanceID(), child.GetInstanceID(), grandchild.GetInstanceID()}),
              collected);

    // Remapping for a copy: the children map, the father outside the copied set is cleared.
    const int copiedChild = -900000;
    InstanceIDRemapTable table = {{child.GetInstanceID(), copiedChild}};
    std::sort(table.begin(), table.end());
    // Only the root's own references are rewritten. Its father has no entry in the table and is
    // cleared, so a copy doesn't stay tied to the original's parent.
    RemapPPtrs(root, table, 0);
    EXPECT_EQ(nullptr, root.GetParent());
    ASSERT_EQ(1, root.GetChildrenCount());
    // The mapped child is examined as an entry and not through GetChild, since no object with the
    // new ID exists that could be followed.
    EXPECT_TRUE(root.GetChildren()[0].IsTagged());
    EXPECT_EQ(copiedChild, root.GetChildren()[0].GetInstanceID());
}

// Children leave from the front, the back and anywhere between, and join
// again at the end, in a random order checked against a plain list: the
// order scripts see stays the list's, and every child can still be found
// and taken out (each keeps its slot as the others move).
TEST_F(TransformTest, ChildrenLeaveFromAnyPlaceAndTheOthersKeepTheirOrder)
{
    Transform& father = MakeTransform("Father");
    std::vector<Transform*> expected;
    std::vector<Transform*> all;
    for (int i = 0; i < 40; ++i)
    {
        all.push_back(&MakeTransform("Child", &father));
        expected.push_back(all.back());
    }
    std::mt19937 random(7);
    for (int step = 0; step < 600; ++step)
    {
        // The choice is made among all 40, whether listed or not, so the same child leaves and
        // returns many times over the 600 steps and the length of the list keeps varying.
        Transform* chosen = all[random() % all.size()];
        std::vector<Transform*>::iterator listed = std::find(expected.begin(), expected.end(), chosen);
        if (listed != expected.end())
        {
            // The father's list and the vector are separate, so the iterator found above is still
            // valid after the child has left its father.
            chosen->SetParent(nullptr);
            expected.erase(listed);
        }
        else
        {
            // A returning child goes to the end, not back to its former place, just as in the
            // vector.
            chosen->SetParent(&father);
            expected.push_back(chosen);
        }
        std::vector<Transform*> children;
        for (int child = 0; child < father.GetChildrenCount(); ++child)
            children.push_back(father.GetChild(child));
        ASSERT_EQ(expected, children) << step;
    }
    // Front first, as a destroyed hierarchy or a script's loop over child 0 takes them.
    while (father.GetChildrenCount() > 0)
    {
        Transform* first = father.GetChild(0);
        first->SetParent(nullptr);
        EXPECT_EQ(nullptr, first->GetParent());
        EXPECT_EQ(father.GetChildren().end(), father.FindChildEntry(first));
    }
}

TEST_F(TransformTest, CheckConsistencyRepairsLoadedData)
{
    Transform& father = MakeLooseTransform();
    Transform& repaired = MakeLooseTransform();
    Transform& kept = MakeLooseTransform();
    Transform& stranger = MakeLooseTransform();
    Transform& strangersFather = MakeLooseTransform();
    // A sound link on the child's side: kept names repaired as its father, which is what lets its
    // entry survive the check.
    kept.SetParent(&repaired, kLocalPoseStays);
    stranger.SetParent(&strangersFather, kLocalPoseStays);
    const int missingID = -777778;

    // The stored form of a damaged transform: bad floats, a father that does not
    // list it, a child that cannot be loaded and one that has another parent.
    const float nan = std::nanf("");
    const float infinity = kFloatInfinity;
    std::vector<UInt8> bytes;
    for (int reference : {0, 0})
        AppendInt(bytes, reference);
    // In stored order this is a rotation of (0, 0, infinity, 2), a position of (NaN, 1, -infinity)
    // and a scale of (1, NaN, 1).
    for (float value : {0.0f, 0.0f, infinity, 2.0f, nan, 1.0f, -infinity, 1.0f, nan, 1.0f})
        AppendFloat(bytes, value);
    AppendInt(bytes, 3);
    for (int child : {kept.GetInstanceID(), missingID, stranger.GetInstanceID()})
    {
        AppendInt(bytes, child);
        AppendInt(bytes, 0);
    }
    AppendInt(bytes, father.GetInstanceID());
    AppendInt(bytes, 0);

    LogCapture log;
    ReadObjectFromVector(repaired, bytes);
    // Determined while reading, before any repair: the NaN in the scale leads to the same bits as
    // in the table of ComputeScaleType.
    EXPECT_EQ(NonUniformScale | OddNegativeScale, repaired.GetScaleType());
    repaired.CheckConsistency();

    // A rotation with a bad component is replaced as a whole, as its parts mean nothing alone.
    // Position and scale lose only the bad components, which become 0, so the 1 in the position
    // survives.
    EXPECT_EQ(Quaternionf::identity(), repaired.GetLocalRotation());
    EXPECT_EQ(Vector3f(0, 1, 0), repaired.GetLocalPosition());
    EXPECT_EQ(Vector3f(1, 0, 1), repaired.GetLocalScale());
    ASSERT_EQ(1, repaired.GetChildrenCount());
    EXPECT_EQ(&kept, repaired.GetChild(0));
    // The father named in the data exists and forms no loop, so the missing entry is added to its
    // list and the link isn't dropped.
    ASSERT_EQ(1, father.GetChildrenCount());
    EXPECT_EQ(&repaired, father.GetChild(0));
    EXPECT_EQ(1, log.Count("CheckConsistency: Transform child can't be loaded"));
    EXPECT_EQ(1, log.Count("CheckConsistency: Transform child has another parent"));
    // The stranger's own father keeps it: the child's link decides where it belongs, and only the
    // list that claimed it wrongly is corrected.
    EXPECT_EQ(1, strangersFather.GetChildrenCount());

    // A consistent transform is left as it is.
    log.Clear();
    // A second pass must find nothing to do. In particular, the father's list must not receive the
    // same child again.
    repaired.CheckConsistency();
    EXPECT_EQ(0u, log.Size());
    EXPECT_EQ(1, father.GetChildrenCount());
}

// Damaged hierarchies as a file could hold them: each would make the walks
// down the children (cache invalidation on wake-up) recurse without end.
TEST_F(TransformTest, WakingLoadedDataBreaksHierarchyLoops)
{
    const int kNone = -1;
    // Describes a transform by indexes into the case's list of nodes, since instance IDs aren't
    // known before the objects exist.
    struct Node
    {
        std::vector<int> children;
        int father;
    };
    struct Case
    {
        const char* name;
        std::vector<Node> stored;
        std::vector<Node> repaired;
        int loops, otherParents, listedTwice;
    };
    // In a father loop the first node woken drops its father and the rest of the chain stays. In
    // the three-link case node 0 loses father 1, which leaves 0 above 2 above 1, and node 1's
    // entry for 0 goes without a message of its own. Where just the child lists form the loop,
    // each entry whose child names another father, or none, is removed and counted under
    // otherParents.
    const Case cases[] = {
        {"own child and own father", {{{0}, 0}}, {{{}, kNone}}, 1, 0, 0},
        {"own child", {{{0}, kNone}}, {{{}, kNone}}, 0, 1, 0},
        {"A child of B child of A", {{{1}, 1}, {{0}, 0}}, {{{1}, kNone}, {{}, 0}}, 1, 0, 0},
        {"child lists without fathers", {{{1}, kNone}, {{0}, kNone}}, {{{}, kNone}, {{}, kNone}}, 0, 2, 0},
        {"a three-link father loop",
         {{{2}, 1}, {{0}, 2}, {{1}, 0}},
         {{{2}, kNone}, {{}, 2}, {{1}, 0}},
         1,
         0,
         0},
        {"a child listed twice", {{{1, 1}, kNone}, {{}, 0}}, {{{1}, kNone}, {{}, 0}}, 0, 0, 1},
        // Woken as a batch: the root's wake-up walks a child list not yet repaired.
        {"a loop below the first woken",
         {{{1}, kNone}, {{2}, 0}, {{1}, 1}},
         {{{1}, kNone}, {{2}, 0}, {{}, 1}},
         0,
         1,
         0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        std::vector<Transform*> nodes;
        // All nodes are made before any data is read, because a node may refer to one that comes
        // later in the list.
        for (size_t i = 0; i < c.stored.size(); ++i)
            nodes.push_back(&MakeLooseTransform());
        auto idOf = [&nodes](int index) { return index == kNone ? 0 : nodes[index]->GetInstanceID(); };

        LogCapture log;
        // Each node gets its stored links before the first is woken. The wake-up looks at the
        // links of other nodes, so waking them one by one while reading would test half-loaded
        // hierarchies.
        for (size_t i = 0; i < nodes.size(); ++i)
        {
            std::vector<int> childIDs;
            for (int child : c.stored[i].children)
                childIDs.push_back(idOf(child));
            ReadObjectFromVector(*nodes[i], StoredTransform(childIDs, idOf(c.stored[i].father)));
        }
        // Woken in index order, and the expected results depend on it: starting with another node
        // would cut a father loop at a different place.
        for (Transform* node : nodes)
            node->AwakeFromLoad(kAwakeFromThreadedLoad);

        for (size_t i = 0; i < nodes.size(); ++i)
        {
            SCOPED_TRACE(i);
            Transform* expectedFather = c.repaired[i].father == kNone ? nullptr : nodes[c.repaired[i].father];
            EXPECT_EQ(expectedFather, nodes[i]->GetParent());
            std::vector<Transform*> children;
            for (int child = 0; child < nodes[i]->GetChildrenCount(); ++child)
                children.push_back(nodes[i]->GetChild(child));
            std::vector<Transform*> expectedChildren;
            for (int child : c.repaired[i].children)
                expectedChildren.push_back(nodes[child]);
            // Order and number both count, so an entry left in twice is caught as well as one that
            // is missing.
            EXPECT_EQ(expectedChildren, children);
        }
        EXPECT_EQ(
            c.loops,
            log.Count("CheckConsistency: Transform hierarchy loops back on itself, the parent is dropped"));
        EXPECT_EQ(c.otherParents, log.Count("CheckConsistency: Transform child has another parent"));
        EXPECT_EQ(c.listedTwice, log.Count("CheckConsistency: Transform child is listed twice"));
        // The repaired hierarchy is walked as any other.
        nodes[0]->GetRoot()->SendTransformChanged(kPositionChanged);
    }
}

TEST_F(TransformTest, CheckConsistencyBreaksAFatherLoop)
{
    Transform& a = MakeLooseTransform();
    Transform& b = MakeLooseTransform();
    // Sets up the sound half of the hierarchy, with b below a on both sides. The data read next
    // adds the false link from a up to b.
    b.SetParent(&a, kLocalPoseStays);
    // What a damaged file leaves: each is the other's father.
    ReadObjectFromVector(a, StoredTransform({b.GetInstanceID()}, b.GetInstanceID()));

    LogCapture log;
    // Called directly, without a wake-up, so the repair doesn't depend on anything else that
    // waking does.
    a.CheckConsistency();
    EXPECT_EQ(nullptr, a.GetParent());
    EXPECT_EQ(&a, b.GetParent());
    // The loop has to be found before a missing child is added to its father. In the other order a
    // would be entered in b's list, as the repaired transform is in its father's in
    // CheckConsistencyRepairsLoadedData.
    EXPECT_EQ(0, b.GetChildrenCount());
    // The true half is untouched: b stays below a, and just the link that closed the loop is gone.
    ASSERT_EQ(1, a.GetChildrenCount());
    EXPECT_EQ(1,
              log.Count("CheckConsistency: Transform hierarchy loops back on itself, the parent is dropped"));
}
