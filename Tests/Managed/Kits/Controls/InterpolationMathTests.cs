using KestromEngine;
using NUnit.Framework;

namespace KestromUIKit.Tests
{
    // The kit's easing and interpolation helpers against values worked out by hand.
    [TestFixture]
    public class InterpolationMathTests
    {
        const float Close = 1e-5f;

        [TestCase(0f, 10f, 0.5f, 5f)]
        [TestCase(0f, 10f, 0.25f, 1.5625f)]
        // Outside [0, 1] the cubic turns back; what is clamped is its value.
        [TestCase(0f, 10f, -1f, 10f)]
        [TestCase(0f, 10f, 2f, 0f)]
        public void HermiteEaseClampsTheCurvesValue(float s, float e, float t, float expected)
        {
            Assert.AreEqual(expected, InterpolationMath.HermiteEase(s, e, t), Close);
        }

        // An empty range is a step at its edge, not NaN.
        [TestCase(0.5f, 0f, 1f, 0.5f)]
        [TestCase(2f, 0f, 1f, 1f)]
        [TestCase(-1f, 0f, 1f, 0f)]
        [TestCase(0.25f, 0f, 1f, 0.15625f)]
        [TestCase(0.9f, 1f, 1f, 0f)]
        [TestCase(1f, 1f, 1f, 1f)]
        [TestCase(1.1f, 1f, 1f, 1f)]
        public void SmoothStep(float x, float min, float max, float expected)
        {
            Assert.AreEqual(expected, InterpolationMath.SmoothStep(x, min, max), Close);
        }

        [TestCase(0f, 0f)]
        [TestCase(0.5f, 1.05102f)]
        [TestCase(1f, 1f)]
        [TestCase(-3f, 0f)]
        public void OvershootEaseStartsSwingsPastAndSettles(float t, float expected)
        {
            Assert.AreEqual(expected, InterpolationMath.OvershootEase(0f, 1f, t), 1e-4f);
        }

        [TestCase(350f, 10f, 0.5f, 360f)]
        [TestCase(10f, 350f, 0.5f, 0f)]
        [TestCase(10f, 50f, 0.5f, 30f)]
        [TestCase(10f, 50f, 2f, 90f)]
        public void LerpDegreesGoesTheShortWayUnwrapped(float s, float e, float t, float expected)
        {
            Assert.AreEqual(expected, InterpolationMath.LerpDegrees(s, e, t), Close);
            Assert.AreEqual(expected, AngleInterpolation.LerpDegrees(s, e, t), Close);
        }

        [Test]
        public void LogEaseRisesFromStartToJustPastTheEnd()
        {
            Assert.AreEqual(0f, AngleInterpolation.LogEase(0f, 1f, 0f), Close);
            Assert.AreEqual(1.0021607f, AngleInterpolation.LogEase(0f, 1f, 1f), Close);
        }

        // 6.28, not 2π: sin(6.28) is not 0.
        [Test]
        public void BounceCurveUsesItsOwnFrequency()
        {
            Assert.AreEqual(0.0031853f, InterpolationMath.BounceCurve(0f), 1e-6f);
            Assert.AreEqual(0f, InterpolationMath.BounceCurve(1f), Close);
        }

        [Test]
        public void SineAndCosineEasesAndTheUnclampedLerp()
        {
            Assert.AreEqual(1f, InterpolationMath.SineEaseOut(0f, 1f, 1f), Close);
            Assert.AreEqual(0.7071068f, InterpolationMath.SineEaseOut(0f, 1f, 0.5f), Close);
            Assert.AreEqual(0.2928932f, InterpolationMath.CosineEaseIn(0f, 1f, 0.5f), Close);
            Assert.AreEqual(3f, InterpolationMath.LerpUnclamped(1f, 2f, 2f), Close);
        }

        [Test]
        public void ClosestPointsOnALineAndOnASegment()
        {
            Vector3 start = new Vector3(0f, 0f, 0f), end = new Vector3(2f, 0f, 0f);
            Vector3 beyond = new Vector3(5f, 3f, 0f);
            Assert.AreEqual(new Vector3(5f, 0f, 0f), InterpolationMath.ClosestPointOnLine(start, end, beyond));
            Assert.AreEqual(end, InterpolationMath.ClosestPointOnSegment(start, end, beyond));
            Assert.AreEqual(start, InterpolationMath.ClosestPointOnSegment(start, end, new Vector3(-4f, 1f, 0f)));
            Assert.AreEqual(new Vector3(1f, 0f, 0f), InterpolationMath.ClosestPointOnSegment(start, end, new Vector3(1f, 7f, 0f)));
        }

        // Shorter than Normalize can turn into a direction: the start, not NaN.
        [Test]
        public void AVanishingLineGivesItsStart()
        {
            Vector3 start = new Vector3(1f, 2f, 3f), end = new Vector3(1f, 2f, 3.000001f);
            Assert.AreEqual(start, InterpolationMath.ClosestPointOnLine(start, end, Vector3.zero));
            Assert.AreEqual(start, InterpolationMath.ClosestPointOnSegment(start, start, Vector3.one));
        }

        [Test]
        public void NearlyEqualIsStrictlyWithinTheRange()
        {
            Assert.IsTrue(InterpolationMath.NearlyEqual(1f, 1.05f, 0.1f));
            Assert.IsFalse(InterpolationMath.NearlyEqual(1f, 1f, 0f));
            Assert.IsFalse(InterpolationMath.NearlyEqual(Vector3.one, Vector3.one, 0f));
            Assert.IsTrue(InterpolationMath.NearlyEqual(Vector3.zero, new Vector3(0.3f, 0.4f, 0f), 0.51f));
            Assert.IsFalse(InterpolationMath.NearlyEqual(Vector3.zero, new Vector3(0.3f, 0.4f, 0f), 0.5f));
        }

        [Test]
        public void AnglesPerAxisTurnTheShortWayWithTheParameterClamped()
        {
            Vector3 turned = AngleInterpolation.LerpAnglesPerAxis(new Vector3(350f, 10f, 0f), new Vector3(10f, 350f, 90f), 0.5f);
            Assert.AreEqual(360f, turned.x, Close);
            Assert.AreEqual(0f, turned.y, Close);
            Assert.AreEqual(45f, turned.z, Close);
            Assert.AreEqual(90f, AngleInterpolation.LerpAnglesPerAxis(Vector3.zero, new Vector3(90f, 0f, 0f), 3f).x, Close);
        }
    }
}
