using KestromEngine;
using NUnit.Framework;

namespace KestromEngine.Tests
{
    [TestFixture]
    public class RectTests
    {
        // The left and top edges are inside, the right and bottom edges outside.
        [TestCase(0f, 0f, true)]
        [TestCase(9.99f, 9.99f, true)]
        [TestCase(10f, 5f, false)]
        [TestCase(5f, 10f, false)]
        [TestCase(-0.01f, 5f, false)]
        [TestCase(float.NaN, 5f, false)]
        public void ContainsExcludesFarEdges(float x, float y, bool expected)
        {
            Assert.AreEqual(expected, new Rect(0f, 0f, 10f, 10f).Contains(new Vector2(x, y)));
        }

        [TestCase(5f, 5f)]
        [TestCase(3f, 3f)]
        [TestCase(1f, 1f)]
        public void NegativeSizeContainsNothing(float x, float y)
        {
            Rect inverted = Rect.MinMaxRect(5f, 5f, 1f, 1f);
            Assert.IsTrue(new Rect(5f, 5f, -4f, -4f).Equals(inverted));
            Assert.IsFalse(inverted.Contains(new Vector2(x, y)));
        }

        // Computed by hand: moving a minimum edge keeps the opposite edge, moving
        // a maximum edge changes only the size.
        [Test]
        public void EdgeSetters()
        {
            Rect rect = new Rect(0f, 0f, 10f, 10f);
            rect.xMin = 2f;
            Assert.IsTrue(new Rect(2f, 0f, 8f, 10f).Equals(rect));
            rect.xMax = 4f;
            Assert.IsTrue(new Rect(2f, 0f, 2f, 10f).Equals(rect));
            rect.yMin = -5f;
            Assert.IsTrue(new Rect(2f, -5f, 2f, 15f).Equals(rect));
            rect.yMax = 0f;
            Assert.IsTrue(new Rect(2f, -5f, 2f, 5f).Equals(rect));
            Assert.AreEqual(2f, rect.xMin);
            Assert.AreEqual(4f, rect.xMax);
            Assert.AreEqual(-5f, rect.yMin);
            Assert.AreEqual(0f, rect.yMax);
        }

        [Test]
        public void FieldAccessorsAndCopy()
        {
            Rect rect = new Rect(1f, 2f, 3f, 4f);
            rect.x = 5f;
            rect.y = 6f;
            rect.width = 7f;
            rect.height = 8f;
            Rect copy = new Rect(rect);
            Assert.AreEqual(5f, copy.x);
            Assert.AreEqual(6f, copy.y);
            Assert.AreEqual(7f, copy.width);
            Assert.AreEqual(8f, copy.height);
        }

        // != compares with ordinary float comparison, so a NaN field always
        // differs; Equals treats NaN as equal to NaN.
        [Test]
        public void NaNRectanglesDifferYetEqualEachOther()
        {
            Rect a = new Rect(float.NaN, 1f, 2f, 3f);
            Rect b = new Rect(float.NaN, 1f, 2f, 3f);
            Assert.IsTrue(a != b);
            Assert.IsFalse(a == b);
            Assert.IsTrue(a.Equals(b));
            Assert.IsFalse(new Rect(0f, 1f, 2f, 3f) != new Rect(-0f, 1f, 2f, 3f));
            Assert.IsTrue(new Rect(0f, 1f, 2f, 3f) != new Rect(0f, 1f, 2f, 3.5f));
        }

        // Hand-computed, mixed in the order x, width, y, height:
        // 3F800000 ^ (40400000 << 2 = 01000000) ^ (40000000 >> 2 = 10000000)
        // ^ (40800000 >> 1 = 20400000) = 0EC00000.
        [Test]
        public void HashMixesXWidthYHeight()
        {
            Assert.AreEqual(0x0EC00000, new Rect(1f, 2f, 3f, 4f).GetHashCode());
        }
    }
}
