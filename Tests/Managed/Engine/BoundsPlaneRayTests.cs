using KestromEngine;
using NUnit.Framework;

namespace KestromEngine.Tests
{
    [TestFixture]
    public class BoundsTests
    {
        [Test]
        public void SizeIsTwiceExtents()
        {
            Bounds bounds = new Bounds(new Vector3(0f, 0f, 0f), new Vector3(2f, 4f, 6f));
            FloatAssert.Same(new Vector3(1f, 2f, 3f), bounds.extents);
            FloatAssert.Same(new Vector3(2f, 4f, 6f), bounds.size);
            FloatAssert.Same(new Vector3(-1f, -2f, -3f), bounds.min);
            FloatAssert.Same(new Vector3(1f, 2f, 3f), bounds.max);
        }

        // Computed by hand: corners (-1, -2, -3) and (5, 2, 3) give extents
        // (3, 2, 3) and center (2, 0, 0).
        [Test]
        public void EncapsulateGrowsToThePoint()
        {
            Bounds bounds = new Bounds(new Vector3(0f, 0f, 0f), new Vector3(2f, 4f, 6f));
            bounds.Encapsulate(new Vector3(5f, 0f, 0f));
            FloatAssert.Same(new Vector3(2f, 0f, 0f), bounds.center);
            FloatAssert.Same(new Vector3(3f, 2f, 3f), bounds.extents);
            bounds.Encapsulate(new Vector3(0f, 1f, 0f));
            FloatAssert.Same(new Vector3(3f, 2f, 3f), bounds.extents);
        }

        [Test]
        public void MinAndMaxSettersKeepTheOtherCorner()
        {
            Bounds bounds = new Bounds(new Vector3(0f, 0f, 0f), new Vector3(2f, 2f, 2f));
            bounds.min = new Vector3(-3f, -1f, -1f);
            FloatAssert.Same(new Vector3(-1f, 0f, 0f), bounds.center);
            FloatAssert.Same(new Vector3(2f, 1f, 1f), bounds.extents);
            bounds.max = new Vector3(1f, 1f, 7f);
            FloatAssert.Same(new Vector3(-3f, -1f, -1f), bounds.min);
            FloatAssert.Same(new Vector3(1f, 1f, 7f), bounds.max);
            bounds.center = new Vector3(10f, 0f, 0f);
            bounds.extents = new Vector3(-1f, 0f, 0f);
            FloatAssert.Same(new Vector3(11f, 0f, 0f), bounds.min);
        }

        [Test]
        public void EqualsAndHashGoThroughVectors()
        {
            Bounds a = new Bounds(new Vector3(1f, 2f, 3f), new Vector3(2f, 2f, 2f));
            Bounds b = new Bounds(new Vector3(1f, 2f, 3f), new Vector3(2f, 2f, 2f));
            Assert.IsTrue(a.Equals(b));
            Assert.IsFalse(a.Equals(new Bounds(new Vector3(1f, 2f, 3f), new Vector3(2f, 2f, 2.5f))));
            Assert.AreEqual(a.center.GetHashCode() ^ (a.extents.GetHashCode() << 2), a.GetHashCode());
        }
    }

    [TestFixture]
    public class PlaneAndRayTests
    {
        // The distance uses the normal as passed: (0, 2, 0) through (0, 1, 0)
        // gives -2, so the point it was built through lies 1 below the plane.
        [TestCase(0f, 2f, 0f, -2f, -1f)]
        [TestCase(0f, 1f, 0f, -1f, 0f)]
        [TestCase(0f, 0f, 0f, 0f, 0f)]
        public void DistanceTakesUnnormalisedNormal(float nx, float ny, float nz, float expectedDistance,
                                                    float expectedToPoint)
        {
            Vector3 point = new Vector3(0f, 1f, 0f);
            Plane plane = new Plane(new Vector3(nx, ny, nz), point);
            FloatAssert.Same(Vector3.Normalize(new Vector3(nx, ny, nz)), plane.normal);
            Assert.AreEqual(expectedDistance, plane.distance);
            Assert.AreEqual(expectedToPoint, plane.GetDistanceToPoint(point));

            plane.SetNormalAndPosition(new Vector3(nx, ny, nz), new Vector3(0f, 3f, 0f));
            Assert.AreEqual(expectedDistance * 3f, plane.distance);
        }

        [Test]
        public void SettersStoreAsGiven()
        {
            Plane plane = new Plane(new Vector3(0f, 1f, 0f), Vector3.zero);
            plane.normal = new Vector3(0f, 3f, 0f);
            plane.distance = 1f;
            FloatAssert.Same(new Vector3(0f, 3f, 0f), plane.normal);
            Assert.AreEqual(7f, plane.GetDistanceToPoint(new Vector3(5f, 2f, 0f)));
        }

        // Against the plane y = 0, normal up. Computed by hand: enter = distance
        // along the ray to the plane; behind the origin it is negative, parallel
        // rays write 0.
        [TestCase(0f, 5f, 0f, 0f, -1f, 0f, true, 5f)]
        [TestCase(0f, 5f, 0f, 1f, 0f, 0f, false, 0f)]
        [TestCase(0f, 5f, 0f, 0f, 1f, 0f, false, -5f)]
        [TestCase(0f, 0f, 0f, 0f, -1f, 0f, false, 0f)]
        [TestCase(0f, 4f, 0f, 3f, -4f, 0f, true, 5f)]
        [TestCase(0f, 5f, 0f, 0f, 0f, 0f, false, 0f)]
        public void Raycast(float ox, float oy, float oz, float dx, float dy, float dz, bool expectedHit,
                            float expectedEnter)
        {
            Plane ground = new Plane(new Vector3(0f, 1f, 0f), Vector3.zero);
            float enter = float.NaN;
            bool hit = ground.Raycast(new Ray(new Vector3(ox, oy, oz), new Vector3(dx, dy, dz)), out enter);
            Assert.AreEqual(expectedHit, hit);
            Assert.AreEqual(expectedEnter, enter, 1e-6f);
        }

        [Test]
        public void PlaneWithZeroNormalNeverHits()
        {
            Plane degenerate = new Plane(Vector3.zero, new Vector3(1f, 2f, 3f));
            FloatAssert.Same(Vector3.zero, degenerate.normal);
            Assert.AreEqual(0f, degenerate.distance);
            float enter;
            Assert.IsFalse(degenerate.Raycast(new Ray(Vector3.zero, Vector3.up), out enter));
            Assert.AreEqual(0f, enter);
        }

        // Lengths of 1e-5 or less become (0, 0, 0).
        [TestCase(0f, 0f, 0f, 0f, 0f, 0f)]
        [TestCase(0f, 1e-6f, 0f, 0f, 0f, 0f)]
        [TestCase(0f, 0f, -4f, 0f, 0f, -1f)]
        [TestCase(3f, 4f, 0f, 0.6f, 0.8f, 0f)]
        public void RayNormalisesDirection(float dx, float dy, float dz, float ex, float ey, float ez)
        {
            Ray ray = new Ray(new Vector3(1f, 2f, 3f), new Vector3(dx, dy, dz));
            FloatAssert.Same(new Vector3(ex, ey, ez), ray.direction);
            FloatAssert.Same(new Vector3(1f, 2f, 3f), ray.origin);
        }
    }
}
