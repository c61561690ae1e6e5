/*
 * Checks keyed animation curves of float, vector and quaternion values: evaluation with clamping,
 * evaluation with wrap codes, key editing, and the stored form. Most tests build a curve through
 * SetKeys or AddKey, evaluate it at chosen times and compare the result with values worked out by
 * hand. Caching shows in no return value, so the caching tests read a global count of segment
 * computations before and after a run of evaluations and compare the difference. The storage tests
 * write a curve to bytes and read it back, and also let a curve point straight into a resource
 * image.
 */
#include "Runtime/Animation/AnimationCurve.h"

#include "Runtime/Serialize/CacheWrap.h"
#include "Runtime/Utilities/File.h"
#include "Tests/Runtime/Animation/AnimationTestSupport.h"
#include "Tests/Runtime/Serialize/SerializeTestUtility.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <limits>
#include <unistd.h>

namespace
{

// A value of T with every component set to f.
template <class T>
T Splat(float f)
{
    T value;
    // Treats T as a plain run of floats, so T must consist of nothing but float components without
    // padding. For a quaternion, Splat(0.5) sets w as well as x, y and z, which makes the same
    // expected number usable for every component.
    float* components = reinterpret_cast<float*>(&value);
    for (size_t i = 0; i < sizeof(T) / sizeof(float); ++i)
        components[i] = f;
    return value;
}

template <class T>
void ExpectAllNear(const T& value, float expected, float tolerance, const char* what)
{
    const float* components = reinterpret_cast<const float*>(&value);
    for (size_t i = 0; i < sizeof(T) / sizeof(float); ++i)
        EXPECT_NEAR(components[i], expected, tolerance) << what << ", component " << i;
}

// The slopes default to zero, which makes a segment between two such keys ease in and out instead
// of running straight. Every component gets the same slope, so an infinite slope passed here is
// infinite in all of them.
template <class T>
KeyframeTpl<T> Key(float time, float value, float inSlope = 0.0f, float outSlope = 0.0f)
{
    KeyframeTpl<T> key(time, Splat<T>(value));
    key.inSlope = Splat<T>(inSlope);
    key.outSlope = Splat<T>(outSlope);
    return key;
}

// Keys at 0 (value 0) and 1 (value 1) with slope 1: the line v = t.
template <class Curve>
Curve Line()
{
    typedef typename Curve::Key K;
    // Takes the value type from the key's own member, so the caller names just the curve type and
    // the helper works for AnimationCurve as well as for AnimationCurveTpl of any tested type.
    typedef decltype(K::value) T;
    // With end values 0 and 1 and both slopes 1, the square and cube terms of the cubic cancel and
    // v = t remains. A wrong slope or a mixed-up segment length would bend the line and show up at
    // 0.25.
    const K keys[2] = {Key<T>(0, 0, 1, 1), Key<T>(1, 1, 1, 1)};
    Curve curve;
    curve.SetKeys(keys, 2);
    return curve;
}

// A running total that other tests also raise, so callers must compare differences and not
// absolute values.
size_t Computations()
{
    return GetAnimationCurveSegmentComputations();
}

} // namespace

// ---- All three value types --------------------------------------------------

template <class T>
class AnimationCurveTyped : public ::testing::Test
{
};
typedef ::testing::Types<float, Vector3f, Quaternionf> CurveValueTypes;
TYPED_TEST_SUITE(AnimationCurveTyped, CurveValueTypes);

TYPED_TEST(AnimationCurveTyped, EvaluateClampFollowsTheSegmentsAndClampsOutside)
{
    AnimationCurveTpl<TypeParam> curve = Line<AnimationCurveTpl<TypeParam>>();
    const struct
    {
        float time, expected;
    } cases[] = {{0.25f, 0.25f}, {0.5f, 0.5f}, {1.0f, 1.0f}, {-3.0f, 0.0f}, {7.0f, 1.0f}, {0.0f, 0.0f}};
    for (const auto& c : cases)
        ExpectAllNear(curve.EvaluateClamp(c.time), c.expected, 1e-6f, "line");

    AnimationCurveTpl<TypeParam> empty;
    // A curve without keys answers zero in every component, which for a quaternion means w is 0
    // too and not the identity. The tolerance is zero because nothing is interpolated here.
    ExpectAllNear(empty.EvaluateClamp(0.5f), 0.0f, 0.0f, "no keys");
    AnimationCurveTpl<TypeParam> one;
    one.AddKey(Key<TypeParam>(2, 3));
    for (float t : {-100.0f, 2.0f, 50.0f})
        ExpectAllNear(one.EvaluateClamp(t), 3.0f, 0.0f, "one key");
}

TYPED_TEST(AnimationCurveTyped, InfiniteSlopesStepAndNonFiniteTimesAnswerTheEnds)
{
    AnimationCurveTpl<TypeParam> curve;
    // The infinite slopes face each other across the one segment, so it holds the left value 2
    // right up to time 1, where the value 5 takes over. Feeding infinity into the cubic would give
    // infinities or NaN instead.
    const KeyframeTpl<TypeParam> keys[2] = {Key<TypeParam>(0, 2, 0, kInf), Key<TypeParam>(1, 5, kInf, 0)};
    curve.SetKeys(keys, 2);
    for (float t : {0.0f, 0.3f, 0.99f})
        ExpectAllNear(curve.EvaluateClamp(t), 2.0f, 0.0f, "stepped");

    // Puts the segment into the cache before the count is read, so that the later evaluation at
    // 0.6 can be answered without a new computation.
    curve.EvaluateClamp(0.5f);
    const size_t before = Computations();
    // Positive infinity answers the last key, while negative infinity and NaN answer the first.
    // None of the three may compute a segment or replace the cached one, which is why the count is
    // checked both here and after the next finite time.
    ExpectAllNear(curve.EvaluateClamp(kInf), 5.0f, 0.0f, "+inf");
    ExpectAllNear(curve.EvaluateClamp(-kInf), 2.0f, 0.0f, "-inf");
    ExpectAllNear(curve.EvaluateClamp(kNaN), 2.0f, 0.0f, "NaN");
    EXPECT_EQ(before, Computations());
    // The cached segment survived them.
    ExpectAllNear(curve.EvaluateClamp(0.6f), 2.0f, 0.0f, "cached");
    EXPECT_EQ(before, Computations());
}

TYPED_TEST(AnimationCurveTyped, NearbyTimesReuseTheCachedSegment)
{
    typedef AnimationCurveTpl<TypeParam> Curve;
    Curve curve;
    for (int i = 0; i < 10; ++i)
        curve.AddKey(Key<TypeParam>(float(i), float(i * i)));
    const size_t start = Computations();
    curve.EvaluateClamp(3.1f);
    curve.EvaluateClamp(3.5f);
    curve.EvaluateClamp(3.9f);
    // The times 3.1, 3.5 and 3.9 all lie between the keys at 3 and 4, so the first one computes
    // the segment and the other two reuse it.
    EXPECT_EQ(start + 1, Computations());
    curve.EvaluateClamp(4.2f);  // the next segment, found from the hint
    curve.EvaluateClamp(8.5f);  // far away: bisection
    EXPECT_EQ(start + 3, Computations());
    ExpectAllNear(curve.EvaluateClamp(8.0f), 64.0f, 1e-4f, "at a key");

    // Changing keys drops the cache.
    curve.AddKey(Key<TypeParam>(8.25f, 0));
    // Read after the key is added, so that the difference covers the next evaluation alone. Time
    // 8.0 was inside the segment cached a moment ago, so without the cache being dropped the count
    // would not move.
    const size_t afterAdd = Computations();
    curve.EvaluateClamp(8.0f);
    EXPECT_EQ(afterAdd + 1, Computations());
}

TEST(AnimationCurve, AQuaternionSegmentStepsWhenAnyComponentOfItsSlopeIsInfinite)
{
    AnimationCurveQuat curve;
    KeyframeTpl<Quaternionf> left(0.0f, Quaternionf(0, 0, 0, 1));
    KeyframeTpl<Quaternionf> right(1.0f, Quaternionf(1, 1, 1, 0));
    left.outSlope = Quaternionf(1, 1, 1, kInf);
    curve.AddKey(left);
    curve.AddKey(right);
    // One infinite component, here w of the left key's outgoing slope, holds the whole quaternion
    // at the left value. Stepping w alone would mix components from two different rotations.
    EXPECT_EQ(Quaternionf(0, 0, 0, 1), curve.EvaluateClamp(0.5f));

    // A vector curve steps only the component with the infinite slope.
    AnimationCurveVec3 vectors;
    KeyframeTpl<Vector3f> from(0.0f, Vector3f(0, 0, 0));
    from.outSlope = Vector3f(0, 0, kInf);
    vectors.AddKey(from);
    vectors.AddKey(KeyframeTpl<Vector3f>(1.0f, Vector3f(1, 1, 1)));
    const Vector3f middle = vectors.EvaluateClamp(0.5f);
    // With zero slopes the cubic at the middle is 3 * 0.25 - 2 * 0.125 = 0.5, so x interpolates
    // normally while z stays at the left key's 0.
    EXPECT_NEAR(0.5f, middle.x, 1e-6f);
    EXPECT_EQ(0.0f, middle.z);
}

// ---- Float curve evaluation with wrap codes -------------------------------------

TEST(AnimationCurve, EvaluateWrapsByTheCodes)
{
    struct Case
    {
        const char* what;
        int preMode, postMode;
        // The time inside the keys, 0 to 1, whose value the wrapped time must reproduce. For
        // instance 2.25 loops to 2.25 - 2 = 0.25, and 1.25 in ping-pong mirrors to 2 - 1.25 =
        // 0.75.
        float time, sameAs;
    };
    const Case cases[] = {
        {"repeat after the end", kWrapModeLoop, kWrapModeLoop, 2.25f, 0.25f},
        {"repeat before the start", kWrapModeLoop, kWrapModeLoop, -0.75f, 0.25f},
        {"ping-pong one period after", kWrapModePingPong, kWrapModePingPong, 1.25f, 0.75f},
        {"ping-pong two periods after", kWrapModePingPong, kWrapModePingPong, 2.25f, 0.25f},
        {"ping-pong before the start", kWrapModePingPong, kWrapModePingPong, -0.25f, 0.25f},
        {"clamp after", kWrapModeOnce, kWrapModeClampForever, 9.0f, 1.0f},
        {"clamp before", kWrapModeDefault, kWrapModeOnce, -9.0f, 0.0f},
    };
    for (const Case& c : cases)
    {
        // An S-shaped segment, so that mirrored and shifted times differ.
        AnimationCurve curve;
        const Keyframe keys[2] = {Keyframe(0, 0), Keyframe(1, 1)};
        curve.SetKeys(keys, 2);
        curve.SetPreInfinity(c.preMode);
        curve.SetPostInfinity(c.postMode);
        // A separate curve supplies the expected value, so the curve under test starts with no
        // cached segment and its wrapped interval cannot be hidden by an earlier evaluation inside
        // the keys.
        AnimationCurve reference;
        reference.SetKeys(keys, 2);
        EXPECT_NEAR(reference.Evaluate(c.sameAs), curve.Evaluate(c.time), 1e-5f) << c.what;
    }
}

TEST(AnimationCurve, EvaluateCachesConstantAndRepeatedIntervals)
{
    AnimationCurve curve = Line<AnimationCurve>();
    // Before the first key with clamp: [t - 1000, first) is one constant segment.
    size_t start = Computations();
    // Evaluating at -10 caches the constant stretch from -1010 up to the first key at 0. Time -510
    // falls inside it, while -1011 lies one unit below its start and needs a second computation.
    EXPECT_EQ(0.0f, curve.Evaluate(-10.0f));
    EXPECT_EQ(0.0f, curve.Evaluate(-510.0f));
    EXPECT_EQ(start + 1, Computations());
    EXPECT_EQ(0.0f, curve.Evaluate(-1011.0f));
    EXPECT_EQ(start + 2, Computations());

    // A repeated period is cached where it lies: [2, 3) after evaluating 2.25.
    curve.SetPostInfinity(kWrapModeLoop);
    start = Computations();
    // Line makes the value equal to the wrapped time, so 2.25 gives 0.25 and 2.9 gives 0.9. The
    // start of the interval belongs to it, so 2.0 is answered from the cache with 0, but 3.25 lies
    // in the next period.
    EXPECT_NEAR(0.25f, curve.Evaluate(2.25f), 1e-6f);
    EXPECT_NEAR(0.9f, curve.Evaluate(2.9f), 1e-6f);
    EXPECT_NEAR(0.0f, curve.Evaluate(2.0f), 1e-6f);
    EXPECT_EQ(start + 1, Computations());
    EXPECT_NEAR(0.25f, curve.Evaluate(3.25f), 1e-6f);
    EXPECT_EQ(start + 2, Computations());
}

// A repeated period is shifted by a rounded offset: its cached interval
// could end one float step inside the keys (before them) or begin one step
// inside (after them), and answer the next time there from the wrong period.
TEST(AnimationCurve, ARepeatedPeriodNeverAnswersForTimesInsideTheKeys)
{
    struct Case
    {
        const char* what;
        float firstKey, lastKey;
        float wrappedTime, insideTime, expected;
    };
    // In the first row the period is 0.9, so 0.09 wraps to 0.99 near the end of the keys;
    // answering 0.1 from that period would give almost 1 instead of 0. In the second row 2.1001
    // wraps to 0.9001, and answering the step below 1.3 from that period would give almost 0
    // instead of 1.
    const Case cases[] = {
        {"pre-wrap loop, then the first key", 0.1f, 1.0f, 0.09f, 0.1f, 0.0f},
        {"post-wrap loop, then just before the last key", 0.1f, 1.3f, 2.1001f, std::nextafter(1.3f, 0.0f), 1.0f},
    };
    for (const Case& c : cases)
    {
        AnimationCurve curve;
        const Keyframe keys[2] = {Keyframe(c.firstKey, 0), Keyframe(c.lastKey, 1)};
        curve.SetKeys(keys, 2);
        curve.SetPreInfinity(kWrapModeLoop);
        curve.SetPostInfinity(kWrapModeLoop);
        // The result is dropped because this call just fills the cache with the wrapped period.
        // The order matters: evaluating the inside time first would leave nothing wrong to reuse.
        curve.Evaluate(c.wrappedTime);
        EXPECT_NEAR(c.expected, curve.Evaluate(c.insideTime), 1e-4f) << c.what;
    }
}

TEST(AnimationCurve, EvaluateEdgeCases)
{
    AnimationCurve empty;
    EXPECT_EQ(0.0f, empty.Evaluate(3.0f));
    AnimationCurve one;
    one.AddKey(Keyframe(1, 7));
    EXPECT_EQ(7.0f, one.Evaluate(-5.0f));
    EXPECT_EQ(7.0f, one.Evaluate(kNaN));

    // Keys 0.00001 apart are a segment 0.0001 long: with zero slopes the
    // cubic is evaluated over that length, not divided by almost nothing.
    AnimationCurve close;
    const Keyframe keys[2] = {Keyframe(0, 0), Keyframe(0.00001f, 1)};
    close.SetKeys(keys, 2);
    // Here u = 0.05, so the expected value is 0.0075 - 0.00025 = 0.00725. Dividing by the true key
    // distance of 0.00001 would place the time halfway and give 0.5.
    const float u = 0.000005f / 0.0001f;
    EXPECT_NEAR(3 * u * u - 2 * u * u * u, close.Evaluate(0.000005f), 1e-5f);

    // Non-finite times answer an end under every code and never search.
    for (int mode : {kWrapModeLoop, kWrapModePingPong, kWrapModeClampForever})
    {
        AnimationCurve curve = Line<AnimationCurve>();
        curve.SetPreInfinity(mode);
        curve.SetPostInfinity(mode);
        EXPECT_EQ(0.0f, curve.Evaluate(kNaN)) << mode;
        EXPECT_EQ(0.0f, curve.Evaluate(-kInf)) << mode;
        EXPECT_EQ(1.0f, curve.Evaluate(kInf)) << mode;
    }
}

TEST(AnimationCurve, WrapModesMapOntoTheStoredCodes)
{
    const struct
    {
        // The mapping loses information: loop is stored as 1 and ping-pong as 0, but once,
        // default, clamp forever and an unknown mode such as 77 are all stored as 2 and read back
        // as 8. Code that needs the exact mode it set cannot get it back from the curve.
        int given, code, readBack;
    } cases[] = {{kWrapModeLoop, 1, 2}, {kWrapModePingPong, 0, 4}, {kWrapModeOnce, 2, 8},
                 {kWrapModeDefault, 2, 8}, {kWrapModeClampForever, 2, 8}, {77, 2, 8}};
    for (const auto& c : cases)
    {
        AnimationCurve curve;
        curve.SetPreInfinity(c.given);
        curve.SetPostInfinity(c.given);
        EXPECT_EQ(c.code, curve.GetPreInfinityCode()) << c.given;
        EXPECT_EQ(c.code, curve.GetPostInfinityCode()) << c.given;
        EXPECT_EQ(c.readBack, curve.GetPreInfinity()) << c.given;
        EXPECT_EQ(c.readBack, curve.GetPostInfinity()) << c.given;
    }
}

// ---- Editing keys ------------------------------------------------------------

TEST(AnimationCurve, AddKeyRefusesADuplicateTime)
{
    AnimationCurve curve = Line<AnimationCurve>();
    EXPECT_EQ(1, curve.AddKey(Keyframe(0.5f, 9)));
    // AddKey returns the index of the new key, or -1 when a key already has that time. The refusal
    // leaves the existing key alone, so its value stays 9 and not 3.
    EXPECT_EQ(-1, curve.AddKey(Keyframe(0.5f, 3)));
    ASSERT_EQ(3, curve.GetKeyCount());
    EXPECT_EQ(9.0f, curve.GetKey(1).value);
    EXPECT_EQ(0, curve.AddKey(Keyframe(-1, 0)));
    EXPECT_EQ(4, curve.AddKey(Keyframe(2, 0)));
}

TEST(AnimationCurve, MoveKeyKeepsTheKeysSortedAndNeverLosesAKey)
{
    struct Case
    {
        // A successful move returns the new index: taking key 0 out of 0, 1, 2, 3 and putting it
        // at 2.5 gives 1, 2, 2.5, 3 and index 2. A move onto or too near another key is refused,
        // and the key keeps its old index and time, so the count stays four either way.
        const char* what;
        int index;
        float newTime;
        int expectedIndex;
        float expectedTime;
    };
    // Keys at 0, 1, 2, 3.
    const Case cases[] = {
        {"into another segment", 0, 2.5f, 2, 2.5f},
        {"within 0.00001 of an interior key", 0, 2.000001f, 0, 0.0f},
        {"exactly onto the remaining last key", 1, 3.0f, 1, 1.0f},
        {"exactly onto the remaining first key", 2, 0.0f, 2, 2.0f},
        {"past the last key", 0, 9.0f, 3, 9.0f},
    };
    for (const Case& c : cases)
    {
        AnimationCurve curve;
        for (int i = 0; i < 4; ++i)
            curve.AddKey(Keyframe(float(i), float(i)));
        Keyframe moved = curve.GetKey(c.index);
        moved.time = c.newTime;
        EXPECT_EQ(c.expectedIndex, curve.MoveKey(c.index, moved)) << c.what;
        ASSERT_EQ(4, curve.GetKeyCount()) << c.what;
        EXPECT_EQ(c.expectedTime, curve.GetKey(c.expectedIndex).time) << c.what;
        for (int i = 1; i < 4; ++i)
            EXPECT_LT(curve.GetKey(i - 1).time, curve.GetKey(i).time) << c.what;
    }
}

TEST(AnimationCurve, SmoothedKeysTakeTheirNeighboursSlopes)
{
    AnimationCurve curve;
    EXPECT_EQ(0, curve.AddKeySmoothed(0, 0));
    EXPECT_EQ(1, curve.AddKeySmoothed(2, 0));
    EXPECT_EQ(1, curve.AddKeySmoothed(1, 1));
    // The points are (0, 0), (1, 1) and (2, 0), so the left segment rises by 1 and the right one
    // falls by 1. Inserting the middle key must also refresh the slopes of its neighbours: the
    // ends take 1 and -1, and the middle averages them to 0.
    EXPECT_FLOAT_EQ(1.0f, curve.GetKey(0).outSlope);
    EXPECT_FLOAT_EQ(0.0f, curve.GetKey(1).inSlope);
    EXPECT_FLOAT_EQ(-1.0f, curve.GetKey(2).inSlope);
    // Bias leans the middle key to one side.
    curve.RecalculateSplineSlope(1, 1.0f);
    EXPECT_FLOAT_EQ(1.0f, curve.GetKey(1).outSlope);
    // The range is half open: keys 0 and 1 go, and the key at time 2 is left as the new index 0.
    curve.RemoveKeys(0, 2);
    EXPECT_EQ(1, curve.GetKeyCount());
    EXPECT_EQ(2.0f, curve.GetKey(0).time);
}

// ---- Stored form -------------------------------------------------------------

TEST(AnimationCurve, StoredFormIsVersionTwoWithTheKeyBlock)
{
    AnimationCurve curve;
    Keyframe key(0.5f, 2.0f);
    key.inSlope = 3.0f;
    key.outSlope = 4.0f;
    curve.AddKey(key);
    curve.SetPostInfinity(kWrapModeLoop);
    std::vector<UInt8> bytes = WriteToBytes(curve);
    // The layout is the key count, then time, value, inSlope and outSlope, then the two wrap
    // codes, 28 bytes in all. The pre code was never set here, so 2 is also the default.
    const float expectedKey[4] = {0.5f, 2.0f, 3.0f, 4.0f};
    const SInt32 head = 1, pre = 2, post = 1;
    std::vector<UInt8> expected(reinterpret_cast<const UInt8*>(&head), reinterpret_cast<const UInt8*>(&head) + 4);
    expected.insert(expected.end(), reinterpret_cast<const UInt8*>(expectedKey), reinterpret_cast<const UInt8*>(expectedKey) + 16);
    expected.insert(expected.end(), reinterpret_cast<const UInt8*>(&pre), reinterpret_cast<const UInt8*>(&pre) + 4);
    expected.insert(expected.end(), reinterpret_cast<const UInt8*>(&post), reinterpret_cast<const UInt8*>(&post) + 4);
    EXPECT_EQ(expected, bytes);

    TypeTree tree;
    TypeTreeTransfer typeTree(tree, 0, &curve, SInt32(sizeof(curve)));
    typeTree.Transfer(curve, "Base");
    EXPECT_EQ("AnimationCurve", tree.typeName);
    EXPECT_EQ(2, tree.version);
    const TypeTree* value = FindTypeTreeNodeByPath(tree, "m_Curve.Array.data.value");
    ASSERT_NE(nullptr, value);
    EXPECT_EQ("float", value->typeName);

    // A vector curve's keys are 40 bytes on disk, read back whole.
    AnimationCurveVec3 vectors;
    vectors.AddKey(KeyframeTpl<Vector3f>(1.0f, Vector3f(1, 2, 3)));
    std::vector<UInt8> vectorBytes = WriteToBytes(vectors);
    // Four bytes for the count, 40 for the key (a 4-byte time and three vectors of 12 bytes) and 8
    // for the two wrap codes.
    EXPECT_EQ(4u + 40u + 8u, vectorBytes.size());
    AnimationCurveVec3 read;
    EXPECT_EQ(vectorBytes.size(), ReadFromBytes(vectorBytes, read));
    ASSERT_EQ(1, read.GetKeyCount());
    EXPECT_EQ(Vector3f(1, 2, 3), read.GetKey(0).value);
}

TEST(AnimationCurve, ACurveReadFromAResourceImageRefersToItUntilAKeyIsAdded)
{
    // Two float keys in the image, after 8 bytes of something else.
    const float image[10] = {-1, -1, 0, 10, 0, 0, 1, 20, 0, 0};
    char path[] = "/tmp/kestrom-curve-image-XXXXXX";
    // mkstemp fills in the X characters, so the path must be a writable array. The open descriptor
    // it returns is not needed, because the file is written by name below.
    const int descriptor = mkstemp(path);
    ASSERT_NE(-1, descriptor);
    close(descriptor);
    WriteBytesToFile(image, sizeof(image), path);
    {
        // The inner scope ends the lives of the curve, the group and the resource before the file
        // is removed. The curve is declared last and so goes first, while the image it may point
        // into still exists.
        ResourceImage resource(path, false);
        ResourceImageGroup group;
        group.resourceImages[kResourceImage] = &resource;
        std::vector<UInt8> bytes;
        for (SInt32 word : {2, 8, 1, 1})  // ri_size, ri_offset, pre, post
            bytes.insert(bytes.end(), reinterpret_cast<UInt8*>(&word), reinterpret_cast<UInt8*>(&word) + 4);

        AnimationCurve curve;
        EXPECT_EQ(bytes.size(), ReadFromBytes(bytes, curve, group));
        ASSERT_EQ(2, curve.GetKeyCount());
        EXPECT_TRUE(curve.RefersToExternalKeys());
        // Comparing addresses proves that the keys were not copied: the first key is the memory 8
        // bytes into the image. The image must therefore outlive the curve for as long as it
        // refers to it.
        EXPECT_EQ(reinterpret_cast<const Keyframe*>(resource.GetData() + 8), &curve.GetKey(0));
        EXPECT_NEAR(15.0f, curve.Evaluate(0.5f), 1e-5f);

        // Adding a key makes the curve take its own copy of the keys first. Float 6 of the image
        // is the second key's time and must still be 1, so the insertion did not write into the
        // shared image.
        curve.AddKey(Keyframe(2, 30));
        EXPECT_FALSE(curve.RefersToExternalKeys());
        EXPECT_EQ(20.0f, curve.GetKey(1).value);
        EXPECT_EQ(1.0f, reinterpret_cast<const float*>(resource.GetData())[6]);
        EXPECT_EQ(3, curve.GetKeyCount());
    }
    std::remove(path);
}
