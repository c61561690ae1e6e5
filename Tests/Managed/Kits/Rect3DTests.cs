using KestromEngine;
using NUnit.Framework;

namespace KestromUIKit.Tests
{
    [TestFixture]
    public class Rect3DTests
    {
        [Test]
        public void FromRectPlacesTheCornersAndGetRectGivesItBack()
        {
            Rect3D rect = new Rect3D(new Rect(1f, 2f, 4f, 3f));
            Assert.AreEqual(new Vector3(1f, 5f, 0f), rect.topLeft);
            Assert.AreEqual(new Vector3(5f, 5f, 0f), rect.topRight);
            Assert.AreEqual(new Vector3(1f, 2f, 0f), rect.bottomLeft);
            Assert.AreEqual(new Vector3(5f, 2f, 0f), rect.bottomRight);
            Assert.AreEqual(4f, rect.width);
            Assert.AreEqual(3f, rect.height);
            Assert.IsTrue(new Rect(1f, 2f, 4f, 3f).Equals(rect.GetRect()));
        }

        // A turned rectangle: bottomRight is derived from the three defining
        // corners, and the sizes are lengths along its own edges.
        [Test]
        public void FromPointsDerivesTheFourthCornerOfATurnedRectangle()
        {
            Rect3D rect = new Rect3D(new Vector3(0f, 0f, 0f), new Vector3(3f, 4f, 0f), new Vector3(-4f, 3f, 1f));
            Assert.AreEqual(new Vector3(-1f, 7f, 1f), rect.bottomRight);
            Assert.AreEqual(5f, rect.width, 1e-6f);
            Assert.AreEqual(Mathf.Sqrt(26f), rect.height, 1e-6f);
        }

        // The cached sizes follow every new set of corners.
        [Test]
        public void SizesAreMeasuredAgainAfterFromPointsAndMultFast()
        {
            Rect3D rect = new Rect3D(new Rect(0f, 0f, 2f, 1f));
            Assert.AreEqual(2f, rect.width);
            rect.FromPoints(new Vector3(0f, 1f, 0f), new Vector3(6f, 1f, 0f), Vector3.zero);
            Assert.AreEqual(6f, rect.width);
            Matrix4x4 scale = Matrix4x4.identity;
            scale.m00 = 0.5f;
            scale.m11 = 3f;
            rect.MultFast(scale);
            Assert.AreEqual(3f, rect.width);
            Assert.AreEqual(3f, rect.height);
            Assert.AreEqual(new Vector3(3f, 0f, 0f), rect.bottomRight);
        }

        [Test]
        public void MultiplyMovesACopyAndLeavesTheOriginal()
        {
            Rect3D rect = new Rect3D(new Rect(0f, 0f, 2f, 2f));
            Matrix4x4 move = Matrix4x4.identity;
            move.m03 = 10f;
            Rect3D moved = Rect3D.Multiply(rect, move);
            Assert.IsTrue(new Rect(10f, 0f, 2f, 2f).Equals(moved.GetRect()));
            Assert.AreEqual(new Vector3(12f, 0f, 0f), moved.bottomRight);
            Assert.IsTrue(new Rect(0f, 0f, 2f, 2f).Equals(rect.GetRect()));
        }
    }
}
