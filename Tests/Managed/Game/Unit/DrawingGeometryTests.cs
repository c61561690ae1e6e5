using System.Collections.Generic;
using KestromEngine;
using NUnit.Framework;

namespace KestromGame.Tests
{
    // A drawn line's geometry as plain code: the smoothing of its points, the
    // ribbon's vertices, texture coordinates and indices, and the test of
    // whether the body's motion crosses it.
    [TestFixture]
    public class DrawingGeometryTests
    {
        const float Tolerance = 1e-5f;

        static List<Vector3> Points(params float[] xy)
        {
            List<Vector3> points = new List<Vector3>();
            for (int i = 0; i < xy.Length; i += 2)
                points.Add(new Vector3(xy[i], xy[i + 1], 0.0f));
            return points;
        }

        static List<Vector3> Resampled(List<Vector3> raw)
        {
            List<Vector3> smoothed = new List<Vector3> { new Vector3(9.0f, 9.0f, 9.0f) };
            PathRibbon.Resample(raw.ToArray(), raw.Count, smoothed);
            return smoothed;
        }

        static void Near(Vector3 expected, Vector3 actual, string what)
        {
            Assert.That((expected - actual).magnitude < Tolerance, what + ": expected " + expected + " but was " + actual);
        }

        [Test]
        public void TwoPointsOneApartGiveNineTailSamplesAndSixteenTriangles()
        {
            List<Vector3> smoothed = Resampled(Points(0, 0, 1, 0));
            Assert.AreEqual(9, smoothed.Count);
            for (int i = 0; i < 9; ++i)
                Near(new Vector3((i + 1) * 0.1f, 0.0f, 0.0f), smoothed[i], "sample " + i);
            int[] indices = new int[(smoothed.Count - 1) * 6];
            PathRibbon.WriteIndices(smoothed.Count, indices);
            Assert.AreEqual(16, indices.Length / 3);
        }

        // A finger dragged far off the view: the samples stop at the most a
        // resample makes, one more than a mesh takes, wherever the far point lies.
        [TestCase(1e9f)]
        [TestCase(3e38f)]
        [TestCase(float.PositiveInfinity)]
        public void AFarPointGivesNoMoreThanTheMostSamples(float far)
        {
            Assert.AreEqual(PathRibbon.MaxSamples, Resampled(Points(0, 0, far, 0)).Count);
            Assert.AreEqual(PathRibbon.MaxSamples, Resampled(Points(0, 0, 1, 0, far, 0, 2, 1)).Count);
            Assert.Greater(2 * PathRibbon.MaxSamples, PathRibbon.MaxVertices, "a line cut short is still too long for a mesh");
        }

        // 0.25 / 0.1 in single precision lies just below 2.5: two steps, one sample, too few for a mesh.
        [Test]
        public void TwoPointsAQuarterApartGiveOneSample()
        {
            List<Vector3> smoothed = Resampled(Points(0, 0, 0.25f, 0));
            Assert.AreEqual(1, smoothed.Count);
            Near(new Vector3(0.125f, 0.0f, 0.0f), smoothed[0], "the middle");
        }

        [TestCase(0)]
        [TestCase(1)]
        public void FewerThanTwoPointsAreTakenAsTheyStand(int count)
        {
            List<Vector3> raw = Points(3, 4);
            raw.RemoveRange(count, raw.Count - count);
            CollectionAssert.AreEqual(raw, Resampled(raw));
        }

        // The corner (0,0) (1,0) (1,1): the curve (2t - t^2, t^2) at t = 0.1
        // .. 0.45 (t = 0 and 0.05 lie within 0.1 of the start), then a tail
        // of 9 steps from the sample at 0.45 to the last point.
        [Test]
        public void ARightAngleGivesItsCurveSamplesThenTheTail()
        {
            List<Vector3> smoothed = Resampled(Points(0, 0, 1, 0, 1, 1));
            Assert.AreEqual(16, smoothed.Count);
            for (int i = 0; i < 8; ++i)
            {
                float t = 0.1f + 0.05f * i;
                Near(new Vector3(2 * t - t * t, t * t, 0.0f), smoothed[i], "curve sample " + i);
            }
            Vector3 start = new Vector3(0.6975f, 0.2025f, 0.0f);
            Vector3 end = new Vector3(1.0f, 1.0f, 0.0f);
            for (int i = 1; i <= 8; ++i)
                Near(start + (end - start) * (i / 9.0f), smoothed[7 + i], "tail sample " + i);
        }

        // Each corner ends at its sample at t = 0.45, which starts the next
        // corner's curve; the parameter carries over.
        [Test]
        public void EveryCornerStartsFromThePreviousCornersLastSample()
        {
            List<Vector3> smoothed = Resampled(Points(0, 0, 1, 0, 1, 1, 2, 1));
            Assert.That(smoothed.Count > 16);
            Vector3 secondStart = new Vector3(0.6975f, 0.2025f, 0.0f);
            foreach (Vector3 sample in smoothed)
                Assert.That(sample.x <= 2.0f && sample.y <= 1.0f && sample.x >= 0.0f, "inside the corners: " + sample);
            Near(secondStart, smoothed[7], "the first corner's last sample");
            Assert.That((smoothed[8] - secondStart).magnitude > 0.1f, "the next kept sample is over 0.1 from its start");
        }

        // Two vertices a point relative to the origin, right then left of the
        // drawing direction; u falls by 0.2 a unit.
        [Test]
        public void VerticesFlankEachPointAndUFallsWithLength()
        {
            List<Vector3> points = Points(11, 5, 12, 5, 12, 7);
            Vector3[] vertices = new Vector3[6];
            Vector2[] uvs = new Vector2[6];
            PathRibbon.WriteVertices(points, new Vector3(10, 5, 0), vertices, uvs);
            Near(new Vector3(1.0f, -0.5f, 0.0f), vertices[0], "right of the first point");
            Near(new Vector3(1.0f, 0.5f, 0.0f), vertices[1], "left of the first point");
            Near(new Vector3(2.0f, -0.5f, 0.0f), vertices[2], "right of the second");
            Near(new Vector3(2.5f, 2.0f, 0.0f), vertices[4], "right of the third, heading up");
            Near(new Vector3(1.5f, 2.0f, 0.0f), vertices[5], "left of the third");
            float[] expectedU = { 0.0f, 0.0f, -0.2f, -0.2f, -0.4f, -0.4f };
            for (int i = 0; i < 6; ++i)
            {
                Assert.AreEqual(expectedU[i], uvs[i].x, Tolerance, "u of vertex " + i);
                Assert.AreEqual(i % 2, uvs[i].y, "v of vertex " + i);
            }
        }

        [Test]
        public void IndicesWindTwoTrianglesASpan()
        {
            int[] indices = new int[12];
            PathRibbon.WriteIndices(3, indices);
            CollectionAssert.AreEqual(new[] { 2, 1, 0, 1, 2, 3, 4, 3, 2, 3, 4, 5 }, indices);
        }

        [Test]
        public void BezierClampsItsParameter()
        {
            Vector3 a = new Vector3(0, 0, 0);
            Vector3 b = new Vector3(1, 0, 0);
            Vector3 c = new Vector3(1, 1, 0);
            Assert.AreEqual(a, PathStroke.Bezier(a, b, c, -1.0f));
            Assert.AreEqual(c, PathStroke.Bezier(a, b, c, 2.0f));
            Near(new Vector3(0.75f, 0.25f, 0.0f), PathStroke.Bezier(a, b, c, 0.5f), "the middle");
        }

        // A vertical line x = 2 from y = -1 to 3 in four segments; the body's
        // motion vector a from pos. The first crossed segment wins.
        [TestCase(0.0f, 0.5f, 3.0f, 0.0f, 1, TestName = "MotionThroughTheSecondSegmentCrossesIt")]
        [TestCase(0.0f, 2.5f, 3.0f, 0.0f, 3, TestName = "MotionThroughTheLastSegmentCrossesIt")]
        [TestCase(0.0f, 0.5f, 1.5f, 0.0f, -1, TestName = "MotionStoppingShortCrossesNothing")]
        [TestCase(1.5f, 0.5f, 1.0f, 0.0f, 1, TestName = "AUnitMotionReachesALineHalfAUnitAhead")]
        [TestCase(3.0f, 0.5f, 3.0f, 0.0f, -1, TestName = "MotionAwayCrossesNothing")]
        [TestCase(2.0f, -3.0f, 0.0f, 9.0f, -1, TestName = "MotionAlongTheLineIsParallelAndCrossesNothing")]
        [TestCase(0.0f, 5.0f, 3.0f, 0.0f, -1, TestName = "MotionAboveTheLineCrossesNothing")]
        [TestCase(0.0f, 0.5f, 0.0f, 0.0f, -1, TestName = "NoMotionCrossesNothing")]
        public void CrossingTable(float x, float y, float ax, float ay, int expected)
        {
            List<Vector3> line = Points(2, -1, 2, 0, 2, 1, 2, 2, 2, 3);
            Assert.AreEqual(expected, PathStroke.FindCrossing(line.ToArray(), line.Count, new Vector3(x, y, 5.0f),
                                                              new Vector3(ax, ay, 0.0f)));
        }

        [Test]
        public void ALineOfOnePointHasNoSegmentToCross()
        {
            Vector3[] one = { new Vector3(2, 0, 0), new Vector3(2, 5, 0) };
            Assert.AreEqual(-1, PathStroke.FindCrossing(one, 1, new Vector3(0, 0, 0), new Vector3(5, 0, 0)),
                            "only the first point counts");
            Assert.AreEqual(-1, PathStroke.FindCrossing(one, 0, new Vector3(0, 0, 0), new Vector3(5, 0, 0)));
        }
    }
}
