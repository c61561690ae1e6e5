using System;
using KestromEngine;
using NUnit.Framework;

namespace TweenKit.Tests
{
    // The path spline without the engine: control points, evaluation,
    // measuring and the path object's copy.
    [TestFixture]
    public class TweenPathTests
    {
        static Vector3 V(float x, float y, float z) { return new Vector3(x, y, z); }

        static void AreNear(Vector3 expected, Vector3 actual, double tolerance, string what)
        {
            Assert.AreEqual(expected.x, actual.x, tolerance, what + " x");
            Assert.AreEqual(expected.y, actual.y, tolerance, what + " y");
            Assert.AreEqual(expected.z, actual.z, tolerance, what + " z");
        }

        // The uniform Catmull-Rom segment in doubles, for one coordinate.
        static double Segment(double a, double b, double c, double d, double u)
        {
            return 0.5 * ((-a + 3 * b - 3 * c + d) * u * u * u + (2 * a - 5 * b + 4 * c - d) * u * u + (-a + c) * u + 2 * b);
        }

        static Vector3 Reference(Vector3[] controls, int segment, double u)
        {
            Vector3 a = controls[segment], b = controls[segment + 1], c = controls[segment + 2], d = controls[segment + 3];
            return V((float)Segment(a.x, b.x, c.x, d.x, u), (float)Segment(a.y, b.y, c.y, d.y, u),
                     (float)Segment(a.z, b.z, c.z, d.z, u));
        }

        // The polyline through samples + 1 points of the curve, in doubles.
        static double Polyline(Vector3[] path, int samples)
        {
            Vector3[] controls = Tween.BuildSplineControlPoints(path);
            int sections = controls.Length - 3;
            double length = 0;
            Vector3 previous = controls[1];
            for (int i = 1; i <= samples; ++i)
            {
                double t = (double)i / samples * sections;
                int segment = Math.Min((int)Math.Floor(t), sections - 1);
                Vector3 current = Reference(controls, segment, t - segment);
                double dx = current.x - previous.x, dy = current.y - previous.y, dz = current.z - previous.z;
                length += Math.Sqrt(dx * dx + dy * dy + dz * dz);
                previous = current;
            }
            return length;
        }

        [Test]
        public void TwoPointsMakeAStraightSegmentBetweenReflectedEnds()
        {
            Vector3[] path = { V(0, 0, 0), V(10, 0, 0) };
            Vector3[] controls = Tween.BuildSplineControlPoints(path);
            Assert.AreEqual(new[] { V(-10, 0, 0), V(0, 0, 0), V(10, 0, 0), V(20, 0, 0) }, controls);
            AreNear(V(5, 0, 0), Tween.GetPathPoint(path, 0.5f), 1e-5, "middle");
            Assert.AreEqual(10.0, Tween.MeasurePath(path), 1e-4);
            Assert.AreEqual(V(0, 0, 0), path[0], "the path is not changed");
        }

        [Test]
        public void AClosedPathLeadsWithThePointBeforeTheJointAndTrailsWithTheOneAfter()
        {
            Vector3 a = V(0, 0, 0), b = V(10, 0, 0), c = V(5, 8, 0);
            Vector3[] controls = Tween.BuildSplineControlPoints(new[] { a, b, c, a });
            Assert.AreEqual(6, controls.Length);
            Assert.AreEqual(c, controls[0]);
            Assert.AreEqual(b, controls[5]);
        }

        [Test]
        public void ThreePointsPassTheMiddleAtHalfEndOnTheLastAndExtrapolatePastIt()
        {
            Vector3[] path = { V(0, 0, 0), V(10, 5, 0), V(20, 0, 3) };
            Vector3[] controls = Tween.BuildSplineControlPoints(path);
            Assert.AreEqual(path[1], Tween.EvaluateSpline(controls, 0.5f), "u = 0 of the second segment is exact");
            AreNear(path[0], Tween.EvaluateSpline(controls, 0f), 1e-5, "start");
            AreNear(path[2], Tween.EvaluateSpline(controls, 1f), 1e-5, "end: the last segment at u = 1");
            AreNear(Reference(controls, 1, 2.0), Tween.EvaluateSpline(controls, 1.5f), 1e-4, "1.5: u = 2");
        }

        // A strongly bent path, where 40 and 60 samples measure apart.
        [Test]
        public void MeasuringTakesTwentySamplesPerPathPoint()
        {
            Vector3[] path = { V(0, 0, 0), V(10, 10, 0), V(20, 0, 0) };
            double sixty = Polyline(path, 60), forty = Polyline(path, 40);
            Assert.Greater(sixty - forty, 1e-3, "the sample counts are told apart");
            Assert.AreEqual(sixty, Tween.MeasurePath(path), 1e-4);
        }

        [Test]
        public void ThePathObjectKeepsItsOwnCopyAndEvaluatesBetweenTheInnerPoints()
        {
            Vector3[] points = { V(-1, 0, 0), V(0, 0, 0), V(4, 2, 0), V(5, 0, 1) };
            TweenPathData data = new TweenPathData(points);
            points[1] = V(100, 100, 100);
            Assert.AreEqual(V(0, 0, 0), data.points[1], "a copy");
            AreNear(V(0, 0, 0), data.PointAt(0f), 1e-6, "0");
            AreNear(V(4, 2, 0), data.PointAt(1f), 1e-5, "1: the one section at u = 1");

            Vector3[] six = { V(0, 0, 0), V(1, 2, 0), V(3, 3, 1), V(6, 1, 0), V(8, 4, 2), V(9, 9, 9) };
            AreNear(Reference(six, 1, 0.5), new TweenPathData(six).PointAt(0.5f), 1e-5, "section 1, u = 0.5");
        }

        [Test]
        public void ANegativePercentageOrTooFewPointsHaveNoSegment()
        {
            Vector3[] path = { V(0, 0, 0), V(10, 0, 0) };
            Assert.Throws<IndexOutOfRangeException>(() => Tween.GetPathPoint(path, -0.1f));
            Assert.Throws<IndexOutOfRangeException>(() => Tween.GetPathPoint(new[] { V(1, 2, 3) }, 0f));
            Assert.Throws<IndexOutOfRangeException>(() => Tween.MeasurePath(new Vector3[0]));
        }
    }
}
