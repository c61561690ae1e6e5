using KestromEngine;
using NUnit.Framework;

namespace KestromEngine.Tests
{
    [TestFixture]
    public class ColorTests
    {
        // Each channel is limited to [0, 1], scaled by 255 and truncated.
        // Computed by hand: 0.5 * 255 = 127.5 -> 127; 0.999 * 255 = 254.745 -> 254;
        // 1.2 and +infinity limit to 1 -> 255; -1 limits to 0; NaN becomes 0.
        [TestCase(0.5f, 1.2f, -1f, 1f, 127, 255, 0, 255)]
        [TestCase(0.999f, 0f, 1f, 0.003921569f, 254, 0, 255, 1)]
        [TestCase(float.NaN, float.PositiveInfinity, float.NegativeInfinity, float.NaN, 0, 255, 0, 0)]
        public void ToColor32LimitsAndTruncates(float r, float g, float b, float a, int r8, int g8, int b8, int a8)
        {
            Color32 converted = new Color(r, g, b, a);
            Assert.AreEqual(r8, converted.r, "r");
            Assert.AreEqual(g8, converted.g, "g");
            Assert.AreEqual(b8, converted.b, "b");
            Assert.AreEqual(a8, converted.a, "a");
        }

        // 235/255 and 4/255 divided at run time in single precision.
        [Test]
        public void YellowIsExactFloatOfByteFractions()
        {
            float full = 255f;
            float green = 235f;
            float blue = 4f;
            Color yellow = Color.yellow;
            FloatAssert.Same(green / full, yellow.g);
            FloatAssert.Same(blue / full, yellow.b);
            FloatAssert.Same(0.921568632f, yellow.g);
            FloatAssert.Same(0.0156862754f, yellow.b);
            Assert.AreEqual(1f, yellow.r);
            Assert.AreEqual(1f, yellow.a);
        }

        [Test]
        public void NamedColors()
        {
            Assert.IsTrue(new Color(1f, 0f, 0f, 1f).Equals(Color.red));
            Assert.IsTrue(new Color(0f, 0f, 1f, 1f).Equals(Color.blue));
            Assert.IsTrue(new Color(1f, 1f, 1f, 1f).Equals(Color.white));
            Assert.IsTrue(new Color(0f, 0f, 0f, 1f).Equals(Color.black));
            Assert.IsTrue(new Color(0.5f, 0.5f, 0.5f, 1f).Equals(Color.grey));
            Assert.AreEqual(1f, new Color(0.1f, 0.2f, 0.3f).a);
        }

        [TestCase(2f, 1f)]
        [TestCase(-1f, 0f)]
        [TestCase(0.25f, 0.25f)]
        public void LerpClampsTAndBlendsAlpha(float t, float expected)
        {
            Color blended = Color.Lerp(new Color(0f, 0f, 0f, 0f), Color.white, t);
            Assert.IsTrue(new Color(expected, expected, expected, expected).Equals(blended));
        }

        [Test]
        public void AdditionIsNotLimited()
        {
            Color sum = new Color(0.75f, 0.5f, 0f, 1f) + new Color(0.5f, 0.25f, 2f, 1f);
            Assert.IsTrue(new Color(1.25f, 0.75f, 2f, 2f).Equals(sum));
        }

        [Test]
        public void HashIsTheVector4HashAndEqualsIsExact()
        {
            Color color = new Color(0.1f, 0.2f, 0.3f, 0.4f);
            Vector4 asVector = color;
            Assert.IsTrue(new Vector4(0.1f, 0.2f, 0.3f, 0.4f).Equals(asVector));
            Assert.AreEqual(asVector.GetHashCode(), color.GetHashCode());
            Assert.IsTrue(new Color(float.NaN, 0f, 0f, 1f).Equals(new Color(float.NaN, 0f, 0f, 1f)));
            Assert.IsFalse(color.Equals(asVector));
            Assert.IsFalse(color.Equals(new Color(0.1f, 0.2f, 0.3f, 0.40000004f)));
        }

        [Test]
        public void Color32KeepsFieldByFieldEquality()
        {
            Assert.IsTrue(new Color32(1, 2, 3, 4).Equals(new Color32(1, 2, 3, 4)));
            Assert.IsFalse(new Color32(1, 2, 3, 4).Equals(new Color32(1, 2, 3, 5)));
            Assert.AreEqual(new Color32(9, 8, 7, 6).GetHashCode(), new Color32(9, 8, 7, 6).GetHashCode());
        }
    }
}
