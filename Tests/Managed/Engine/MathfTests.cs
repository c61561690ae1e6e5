using System;
using KestromEngine;
using NUnit.Framework;

namespace KestromEngine.Tests
{
    [TestFixture]
    public class MathfRoundingTests
    {
        // Computed by hand: floor, then halves go to the even neighbour.
        // -0.5: floor -1 is odd, so -1 + 1 = +0 (not -0).
        [TestCase(0.5f, 0f)]
        [TestCase(1.5f, 2f)]
        [TestCase(2.5f, 2f)]
        [TestCase(3.5f, 4f)]
        [TestCase(-0.5f, 0f)]
        [TestCase(-1.5f, -2f)]
        [TestCase(-2.5f, -2f)]
        [TestCase(2.4999998f, 2f)]
        [TestCase(2.5000002f, 3f)]
        [TestCase(-0.4f, 0f)]
        [TestCase(float.PositiveInfinity, float.PositiveInfinity)]
        [TestCase(float.NaN, float.NaN)]
        public void RoundGoesToEvenNeighbourOnHalves(float value, float expected)
        {
            FloatAssert.Same(expected, Mathf.Round(value));
        }

        // Computed by hand; beyond the 32-bit range the nearest extreme, NaN gives 0.
        // 2147483520 is the largest float below 2^31.
        [TestCase(2.5f, 2)]
        [TestCase(3.5f, 4)]
        [TestCase(-0.5f, 0)]
        [TestCase(-2.5f, -2)]
        [TestCase(3e9f, int.MaxValue)]
        [TestCase(-3e9f, int.MinValue)]
        [TestCase(2147483520f, 2147483520)]
        [TestCase(2147483648f, int.MaxValue)]
        [TestCase(float.NaN, 0)]
        [TestCase(float.NegativeInfinity, int.MinValue)]
        public void RoundToIntSaturates(float value, int expected)
        {
            Assert.AreEqual(expected, Mathf.RoundToInt(value));
        }

        [TestCase(-0.5f, -1)]
        [TestCase(0.99999994f, 0)]
        [TestCase(-2147483648f, int.MinValue)]
        [TestCase(3e9f, int.MaxValue)]
        [TestCase(-3e9f, int.MinValue)]
        [TestCase(float.PositiveInfinity, int.MaxValue)]
        [TestCase(float.NaN, 0)]
        public void FloorToIntSaturates(float value, int expected)
        {
            Assert.AreEqual(expected, Mathf.FloorToInt(value));
        }

        [TestCase(0f, 1f)]
        [TestCase(-0f, 1f)]
        [TestCase(float.NaN, -1f)]
        [TestCase(-1e-30f, -1f)]
        public void SignCountsMinusZeroAsPositiveAndNaNAsNegative(float value, float expected)
        {
            FloatAssert.Same(expected, Mathf.Sign(value));
        }

        [TestCase(-0f, -0f)]
        [TestCase(-3f, 3f)]
        [TestCase(float.NaN, float.NaN)]
        [TestCase(float.NegativeInfinity, float.PositiveInfinity)]
        public void AbsKeepsMinusZeroAndNaN(float value, float expected)
        {
            FloatAssert.Same(expected, Mathf.Abs(value));
        }

        [Test]
        public void AbsOfSmallestIntRaisesOverflowWithMessage()
        {
            Assert.AreEqual(5, Mathf.Abs(-5));
            OverflowException raised = Assert.Throws<OverflowException>(() => Mathf.Abs(int.MinValue));
            Assert.IsNotEmpty(raised.Message);
        }

        // Only the first argument can be passed over by a failed comparison.
        [TestCase(float.NaN, 1f, 1f, 1f)]
        [TestCase(1f, float.NaN, float.NaN, float.NaN)]
        [TestCase(-0f, 0f, 0f, 0f)]
        [TestCase(2f, 3f, 2f, 3f)]
        public void MinAndMaxWithNaNDependOnArgumentOrder(float a, float b, float expectedMin, float expectedMax)
        {
            FloatAssert.Same(expectedMin, Mathf.Min(a, b), "Min");
            FloatAssert.Same(expectedMax, Mathf.Max(a, b), "Max");
        }

        [TestCase(4, 9, 4, 9)]
        [TestCase(-7, -7, -7, -7)]
        public void IntegerMinAndMax(int a, int b, int expectedMin, int expectedMax)
        {
            Assert.AreEqual(expectedMin, Mathf.Min(a, b));
            Assert.AreEqual(expectedMax, Mathf.Max(a, b));
            Assert.AreEqual(expectedMin, Mathf.Min(b, a));
            Assert.AreEqual(expectedMax, Mathf.Max(b, a));
        }

        [Test]
        public void PowAnswersNaNForNaNAndForUnitBaseWithInfiniteExponent()
        {
            Assert.AreEqual(8f, Mathf.Pow(2f, 3f));
            Assert.IsNaN(Mathf.Pow(1f, float.PositiveInfinity));
            Assert.IsNaN(Mathf.Pow(-1f, float.NegativeInfinity));
            Assert.IsNaN(Mathf.Pow(float.NaN, 0f));
            Assert.IsNaN(Mathf.Pow(1f, float.NaN));
            Assert.AreEqual(0f, Mathf.Pow(0.5f, float.PositiveInfinity));
        }

        // Only the ratio of two logarithms is used, so any fixed base serves.
        [Test]
        public void LogRatioGivesExponent()
        {
            Assert.AreEqual(10f, Mathf.Log(1024f) / Mathf.Log(2f), 1e-5f);
            Assert.AreEqual(float.NegativeInfinity, Mathf.Log(0f));
            Assert.IsNaN(Mathf.Log(-1f));
        }

        [Test]
        public void TranscendentalsNarrowToSinglePrecision()
        {
            // Computed by hand: sin(pi/2) = 1, cos(0) = 1, asin(1) = pi/2, atan(1) = pi/4.
            Assert.AreEqual(1f, Mathf.Sin(1.57079637f));
            Assert.AreEqual(1f, Mathf.Cos(0f));
            Assert.AreEqual(1.57079637f, Mathf.Asin(1f));
            Assert.AreEqual(0.785398185f, Mathf.Atan(1f));
            Assert.AreEqual(3f, Mathf.Sqrt(9f));
            Assert.IsNaN(Mathf.Sqrt(-1f));
            FloatAssert.Same(-3f, Mathf.Floor(-2.5f));
        }
    }

    [TestFixture]
    public class MathfClampingTests
    {
        // The minimum is tested first, so with min > max the result depends on
        // which test the value fails.
        [TestCase(5f, 10f, 0f, 10f)]
        [TestCase(15f, 10f, 0f, 0f)]
        [TestCase(-1f, 0f, 1f, 0f)]
        [TestCase(0.25f, 0f, 1f, 0.25f)]
        [TestCase(float.NaN, 0f, 1f, float.NaN)]
        public void ClampTestsMinimumFirst(float value, float min, float max, float expected)
        {
            FloatAssert.Same(expected, Mathf.Clamp(value, min, max));
        }

        [TestCase(5, 10, 0, 10)]
        [TestCase(15, 10, 0, 0)]
        [TestCase(3, 0, 7, 3)]
        public void IntegerClampTestsMinimumFirst(int value, int min, int max, int expected)
        {
            Assert.AreEqual(expected, Mathf.Clamp(value, min, max));
        }

        [TestCase(-1f, 0f)]
        [TestCase(2f, 1f)]
        [TestCase(0.5f, 0.5f)]
        [TestCase(float.NaN, float.NaN)]
        public void Clamp01(float value, float expected)
        {
            FloatAssert.Same(expected, Mathf.Clamp01(value));
        }

        [TestCase(0f, 10f, 2f, 10f)]
        [TestCase(0f, 10f, -1f, 0f)]
        [TestCase(0f, 10f, 0.25f, 2.5f)]
        [TestCase(10f, 0f, 0.25f, 7.5f)]
        public void LerpClampsT(float from, float to, float t, float expected)
        {
            Assert.AreEqual(expected, Mathf.Lerp(from, to, t));
        }

        // Computed by hand: from < to maps linearly, from > to maps reversed,
        // equal ends answer 0.
        [TestCase(10f, 20f, 15f, 0.5f)]
        [TestCase(10f, 20f, 5f, 0f)]
        [TestCase(10f, 20f, 25f, 1f)]
        [TestCase(20f, 10f, 15f, 0.5f)]
        [TestCase(20f, 10f, 25f, 0f)]
        [TestCase(20f, 10f, 5f, 1f)]
        [TestCase(20f, 10f, 12f, 0.8f)]
        [TestCase(10f, 10f, 10f, 0f)]
        [TestCase(float.NaN, 10f, 10f, 0f)]
        public void InverseLerp(float from, float to, float value, float expected)
        {
            Assert.AreEqual(expected, Mathf.InverseLerp(from, to, value), 1e-7f);
        }

        // Computed by hand: 0 + 3 steps; within reach lands on the target; a
        // negative step moves away.
        [TestCase(0f, 10f, 3f, 3f)]
        [TestCase(0f, 2f, 3f, 2f)]
        [TestCase(0f, 10f, -3f, -3f)]
        [TestCase(10f, 0f, 4f, 6f)]
        [TestCase(0f, float.NaN, 1f, -1f)]
        public void MoveTowards(float current, float target, float maxDelta, float expected)
        {
            FloatAssert.Same(expected, Mathf.MoveTowards(current, target, maxDelta));
        }
    }

    [TestFixture]
    public class MathfAngleTests
    {
        [TestCase(-1f, 360f, 359f)]
        [TestCase(720f, 360f, 0f)]
        [TestCase(370f, 360f, 10f)]
        [TestCase(1f, -360f, -359f)]
        [TestCase(7.5f, 2.5f, 0f)]
        public void RepeatWrapsIntoLength(float t, float length, float expected)
        {
            Assert.AreEqual(expected, Mathf.Repeat(t, length));
        }

        [Test]
        public void RepeatWithZeroLengthIsNaN()
        {
            Assert.IsNaN(Mathf.Repeat(5f, 0f));
        }

        // Computed by hand: the difference wrapped into (-180, 180]; exactly 180
        // stays +180 whichever way round.
        [TestCase(10f, 350f, -20f)]
        [TestCase(350f, 10f, 20f)]
        [TestCase(0f, 180f, 180f)]
        [TestCase(0f, -180f, 180f)]
        [TestCase(0f, 190f, -170f)]
        [TestCase(0f, 540f, 180f)]
        [TestCase(-720f, 90f, 90f)]
        public void DeltaAngle(float current, float target, float expected)
        {
            Assert.AreEqual(expected, Mathf.DeltaAngle(current, target));
        }

        // The result is not wrapped: 350 towards 10 at t = 0.5 gives 360.
        [TestCase(350f, 10f, 0.5f, 360f)]
        [TestCase(10f, 350f, 0.5f, 0f)]
        [TestCase(0f, 90f, 2f, 90f)]
        public void LerpAngleTakesShortWayUnwrapped(float a, float b, float t, float expected)
        {
            Assert.AreEqual(expected, Mathf.LerpAngle(a, b, t));
        }

        [TestCase(350f, 10f, 5f, 355f)]
        [TestCase(350f, 10f, 50f, 370f)]
        [TestCase(10f, 350f, 5f, 5f)]
        public void MoveTowardsAngleTakesShortWay(float current, float target, float maxDelta, float expected)
        {
            Assert.AreEqual(expected, Mathf.MoveTowardsAngle(current, target, maxDelta));
        }
    }

    [TestFixture]
    public class MathfApproximatelyTests
    {
        // Tolerance 1e-6 * max(|a|, |b|), never below 8 * 2^-149 (a subnormal).
        // Computed by hand near 1: the float spacing is 2^-23, so
        // 1 + 8 * 2^-23 = 1.00000095 differs by 9.54e-7 < 1.00000095e-6 (equal) and
        // 1 + 9 * 2^-23 = 1.00000107 differs by 1.07e-6 > 1.00000107e-6 (unequal).
        [TestCase(0f, 0f, true)]
        [TestCase(1f, 1.0000005f, true)]
        [TestCase(1f, 1.000002f, false)]
        [TestCase(1f, 1.00000095f, true)]
        [TestCase(1f, 1.0000011f, false)]
        [TestCase(1.0000011f, 1f, false)]
        [TestCase(100f, 100.00005f, true)]
        [TestCase(100f, 100.0002f, false)]
        [TestCase(-1f, -1.00000095f, true)]
        [TestCase(0f, float.Epsilon * 7, true)]
        [TestCase(0f, float.Epsilon * 8, false)]
        [TestCase(float.NaN, float.NaN, false)]
        [TestCase(1f, float.NaN, false)]
        [TestCase(float.PositiveInfinity, float.PositiveInfinity, false)]
        public void Approximately(float a, float b, bool expected)
        {
            Assert.AreEqual(expected, Mathf.Approximately(a, b));
        }
    }

    [TestFixture]
    public class MathfSmoothDampTests
    {
        const float kDeltaTime = 0.1f;

        // Expected values computed in single precision, rounding every
        // intermediate to float: omega = 2, x = 0.2,
        // e = 1 / (1 + 0.2 + 0.48*0.04 + 0.235*0.008) = 0.818947136,
        // change = -10, temp = -2, velocity = 4e = 3.27578855, output = 10 - 12e = 0.172634125.
        [Test]
        public void OneStepTowardsTarget()
        {
            float velocity = 0f;
            float output = Mathf.SmoothDamp(0f, 10f, ref velocity, 1f, float.PositiveInfinity, kDeltaTime);
            Assert.AreEqual(0.172634125f, output, 1e-6f);
            Assert.AreEqual(3.27578855f, velocity, 1e-6f);
        }

        // Computed the same way with maxSpeed 2: change is clamped to -2,
        // temp = -0.4, velocity = 0.8e = 0.655157745, output = 2 - 2.4e = 0.034526825.
        [Test]
        public void MaxSpeedLimitsTheChange()
        {
            float velocity = 0f;
            float output = Mathf.SmoothDamp(0f, 10f, ref velocity, 1f, 2f, kDeltaTime);
            Assert.AreEqual(0.034526825f, output, 1e-7f);
            Assert.AreEqual(0.655157745f, velocity, 1e-6f);
        }

        // The unguarded step would land at about 24.7; the guard returns the
        // target exactly and stops.
        [Test]
        public void StepThatWouldPassTargetLandsOnIt()
        {
            float velocity = 100f;
            float output = Mathf.SmoothDamp(9.99f, 10f, ref velocity, 1f, float.PositiveInfinity, 1f);
            FloatAssert.Same(10f, output);
            FloatAssert.Same(0f, velocity);
        }

        [Test]
        public void ZeroSmoothTimeBehavesAsSmallestSmoothTime()
        {
            float velocityZero = 1f;
            float velocitySmallest = 1f;
            float fromZero = Mathf.SmoothDamp(0f, 10f, ref velocityZero, 0f, float.PositiveInfinity, 0.01f);
            float fromSmallest = Mathf.SmoothDamp(0f, 10f, ref velocitySmallest, 0.0001f, float.PositiveInfinity, 0.01f);
            FloatAssert.Same(fromSmallest, fromZero);
            FloatAssert.Same(velocitySmallest, velocityZero);
            Assert.That(fromZero, Is.GreaterThan(9.99f).And.LessThan(10f));
        }

        // At the target with no frame time the guard fires and divides 0 by 0;
        // the NaN velocity is not caught.
        [Test]
        public void ZeroDeltaTimeAtTargetGivesNaNVelocity()
        {
            float velocity = 0f;
            FloatAssert.Same(10f, Mathf.SmoothDamp(10f, 10f, ref velocity, 1f, float.PositiveInfinity, 0f));
            Assert.IsNaN(velocity);
        }

        // From 350 towards 10 the target becomes 370: computed as above with
        // change = -20, output = 370 - 24e = 350.345276.
        [Test]
        public void AngleFormTakesShortWay()
        {
            float velocity = 0f;
            float output = Mathf.SmoothDampAngle(350f, 10f, ref velocity, 1f, float.PositiveInfinity, kDeltaTime);
            Assert.AreEqual(350.345276f, output, 1e-4f);
            Assert.AreEqual(6.55157709f, velocity, 1e-5f);
        }
    }
}
