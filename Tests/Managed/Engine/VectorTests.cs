using KestromEngine;
using NUnit.Framework;

namespace KestromEngine.Tests
{
    [TestFixture]
    public class VectorEqualityTests
    {
        // == holds when the squared distance is below 9.99999944e-11, the float
        // one step below 1e-10. Computed by hand in single precision:
        // 1e-5f = 9.99999975e-06 squares to 9.99999944e-11, the tolerance itself
        // (strict test: unequal); the next float down, 9.99999884e-06, squares to
        // 9.99999736e-11 (equal); 9e-6 squares to 8.1e-11 (equal).
        [TestCase(1e-5f, false)]
        [TestCase(9.99999884e-06f, true)]
        [TestCase(9e-6f, true)]
        [TestCase(0f, true)]
        [TestCase(1e-3f, false)]
        public void ToleranceIsStrictOnSquaredDistance(float offset, bool expectedEqual)
        {
            Vector3 origin = new Vector3(0f, 0f, 0f);
            Vector3 offsetVector = new Vector3(offset, 0f, 0f);
            Assert.AreEqual(expectedEqual, origin == offsetVector, "Vector3 ==");
            Assert.AreEqual(!expectedEqual, origin != offsetVector, "Vector3 !=");
            Assert.AreEqual(expectedEqual, new Vector2(0f, 0f) == new Vector2(0f, offset), "Vector2 ==");
            Assert.AreEqual(!expectedEqual, new Vector2(0f, 0f) != new Vector2(0f, offset), "Vector2 !=");
        }

        [Test]
        public void NearbyComponentsCompareEqual()
        {
            Assert.IsTrue(new Vector3(1f, 2f, 3f) == new Vector3(1f, 2f, 3.000001f));
            Assert.IsFalse(new Vector3(1f, 2f, 3f).Equals(new Vector3(1f, 2f, 3.000001f)));
        }

        [Test]
        public void NaNIsNeitherEqualNorUnequalButEqualsItsCopy()
        {
            Vector3 withNaN = new Vector3(float.NaN, 0f, 0f);
            Vector3 copy = withNaN;
            Assert.IsFalse(withNaN == copy);
            Assert.IsFalse(withNaN != copy);
            Assert.IsFalse(withNaN == Vector3.zero);
            Assert.IsFalse(withNaN != Vector3.zero);
            Assert.IsTrue(withNaN.Equals(copy));

            Vector2 flat = new Vector2(0f, float.NaN);
            Vector2 flatCopy = flat;
            Assert.IsFalse(flat == flatCopy);
            Assert.IsFalse(flat != flatCopy);
            Assert.IsTrue(flat.Equals(flatCopy));
            Assert.IsTrue(new Vector4(float.NaN, 1f, 2f, 3f).Equals(new Vector4(float.NaN, 1f, 2f, 3f)));
        }

        [Test]
        public void MinusZeroEqualsZeroButHashesApart()
        {
            Vector3 plus = new Vector3(0f, 0f, 0f);
            Vector3 minus = new Vector3(-0f, 0f, 0f);
            Assert.IsTrue(plus == minus);
            Assert.IsTrue(plus.Equals(minus));
            Assert.AreNotEqual(plus.GetHashCode(), minus.GetHashCode());
        }

        [Test]
        public void EqualsRejectsOtherTypesAndNull()
        {
            Assert.IsFalse(new Vector3(1f, 2f, 0f).Equals(new Vector2(1f, 2f)));
            Assert.IsFalse(new Vector2(1f, 2f).Equals(null));
            Assert.IsFalse(new Vector4(1f, 2f).Equals(new Vector3(1f, 2f, 0f)));
        }

        // Hand-computed from the bit patterns 1 = 3F800000, 2 = 40000000,
        // 3 = 40400000, 4 = 40800000, 0.5 = 3F000000, -1 = BF800000:
        // Vector2(0.5, 0.5): 3F000000 ^ (3F000000 << 2 = FC000000) = C3000000;
        // Vector3(1, 2, 3): 3F800000 ^ 00000000 ^ 10100000 = 2F900000;
        // Vector3(0, 0, -1): BF800000 >> 2 keeps the sign: EFE00000;
        // Vector4(1, 2, 3, 4): 2F900000 ^ (40800000 >> 1 = 20400000) = 0FD00000.
        [Test]
        public void HashesMixBitPatterns()
        {
            Assert.AreEqual(unchecked((int)0xC3000000), new Vector2(0.5f, 0.5f).GetHashCode());
            Assert.AreEqual(0x2F900000, new Vector3(1f, 2f, 3f).GetHashCode());
            Assert.AreEqual(unchecked((int)0xEFE00000), new Vector3(0f, 0f, -1f).GetHashCode());
            Assert.AreEqual(0x0FD00000, new Vector4(1f, 2f, 3f, 4f).GetHashCode());
        }
    }

    [TestFixture]
    public class VectorArithmeticTests
    {
        // Lengths of 1e-5 or less, and NaN lengths, normalise to zero; an
        // infinite length still divides (finite parts 0, infinite ones NaN).
        [TestCase(0f, 0f, 1e-6f, 0f, 0f, 0f)]
        [TestCase(0f, 0f, 1e-5f, 0f, 0f, 0f)]
        [TestCase(0f, 0f, 2e-5f, 0f, 0f, 1f)]
        [TestCase(3f, 0f, 4f, 0.6f, 0f, 0.8f)]
        [TestCase(float.NaN, 1f, 0f, 0f, 0f, 0f)]
        [TestCase(float.PositiveInfinity, 1f, 0f, float.NaN, 0f, 0f)]
        public void Normalize(float x, float y, float z, float nx, float ny, float nz)
        {
            Vector3 value = new Vector3(x, y, z);
            Vector3 expected = new Vector3(nx, ny, nz);
            FloatAssert.Same(expected, Vector3.Normalize(value));
            FloatAssert.Same(expected, value.normalized);
            FloatAssert.Same(new Vector3(x, y, z), value);
            value.Normalize();
            FloatAssert.Same(expected, value);
        }

        [TestCase(1.5f, 10f)]
        [TestCase(1f, 10f)]
        [TestCase(-1f, 0f)]
        [TestCase(0.25f, 2.5f)]
        [TestCase(float.NaN, float.NaN)]
        public void LerpClampsT(float t, float expectedX)
        {
            Vector3 result = Vector3.Lerp(new Vector3(0f, 4f, 0f), new Vector3(10f, 4f, 0f), t);
            FloatAssert.Same(expectedX, result.x);
            if (!float.IsNaN(t))
                FloatAssert.Same(4f, result.y);
        }

        [Test]
        public void MinAndMaxFollowArgumentOrderForNaN()
        {
            Vector3 withNaN = new Vector3(float.NaN, 1f, 1f);
            FloatAssert.Same(new Vector3(0f, 0f, 0f), Vector3.Min(withNaN, Vector3.zero));
            FloatAssert.Same(new Vector3(float.NaN, 0f, 0f), Vector3.Min(Vector3.zero, withNaN));
            FloatAssert.Same(new Vector3(0f, 1f, 1f), Vector3.Max(withNaN, Vector3.zero));
            FloatAssert.Same(new Vector3(float.NaN, 1f, 1f), Vector3.Max(Vector3.zero, withNaN));
        }

        [Test]
        public void DivisionByZeroGivesInfinityAndNaN()
        {
            Vector2 infinite = new Vector2(5f, 5f) / 0f;
            Assert.IsTrue(float.IsPositiveInfinity(infinite.x) && float.IsPositiveInfinity(infinite.y));
            Vector2 undefined = new Vector2(0f, 0f) / 0f;
            Assert.IsTrue(float.IsNaN(undefined.x) && float.IsNaN(undefined.y));
            Assert.IsTrue(float.IsNegativeInfinity((new Vector3(-1f, 0f, 0f) / 0f).x));
        }

        [Test]
        public void ConversionsDropAndFillComponents()
        {
            Vector2 flat = new Vector3(1f, 2f, 3f);
            Vector3 back = flat;
            FloatAssert.Same(new Vector3(1f, 2f, 0f), back);
            Vector3 fromFour = new Vector4(1f, 2f, 3f, 4f);
            FloatAssert.Same(new Vector3(1f, 2f, 3f), fromFour);
            Vector4 shortForm = new Vector4(5f, 6f);
            Assert.AreEqual(0f, shortForm.z);
            Assert.AreEqual(0f, shortForm.w);
            FloatAssert.Same(new Vector3(7f, 8f, 0f), new Vector3(7f, 8f));
        }

        // Computed by hand: (2, 3, 6) has length 7; (1, 2, 3) to (4, 6, 3) is a 3-4-5 triangle.
        [Test]
        public void LengthsDistanceAndDot()
        {
            Vector3 a = new Vector3(2f, 3f, 6f);
            Assert.AreEqual(49f, a.sqrMagnitude);
            Assert.AreEqual(49f, Vector3.SqrMagnitude(a));
            Assert.AreEqual(7f, a.magnitude);
            Assert.AreEqual(7f, Vector3.Magnitude(a));
            Assert.AreEqual(5f, Vector3.Distance(new Vector3(1f, 2f, 3f), new Vector3(4f, 6f, 3f)));
            Assert.AreEqual(2f * 1f + 3f * -2f + 6f * 0.5f, Vector3.Dot(a, new Vector3(1f, -2f, 0.5f)));
            Assert.AreEqual(11f, Vector2.Dot(new Vector2(1f, 2f), new Vector2(3f, 4f)));
            Assert.AreEqual(25f, new Vector2(3f, 4f).sqrMagnitude);
            Assert.AreEqual(25f, Vector2.SqrMagnitude(new Vector2(-3f, 4f)));
        }

        [Test]
        public void ComponentOperators()
        {
            Vector3 a = new Vector3(1f, 2f, 3f);
            Vector3 b = new Vector3(4f, -5f, 0.5f);
            FloatAssert.Same(new Vector3(5f, -3f, 3.5f), a + b);
            FloatAssert.Same(new Vector3(-3f, 7f, 2.5f), a - b);
            FloatAssert.Same(new Vector3(-1f, -2f, -3f), -a);
            FloatAssert.Same(new Vector3(2f, 4f, 6f), a * 2f);
            FloatAssert.Same(new Vector3(2f, 4f, 6f), 2f * a);
            FloatAssert.Same(new Vector3(0.5f, 1f, 1.5f), a / 2f);
            FloatAssert.Same(new Vector3(4f, -10f, 1.5f), Vector3.Scale(a, b));

            Vector2 c = new Vector2(1f, -2f);
            Vector2 sum = c + new Vector2(2f, 2f);
            Vector2 scaled = 3f * -c - new Vector2(1f, 1f);
            Assert.AreEqual(3f, sum.x);
            Assert.AreEqual(0f, sum.y);
            Assert.AreEqual(-4f, scaled.x);
            Assert.AreEqual(5f, scaled.y);
            Assert.AreEqual(0.5f, (c * 0.5f).x);
        }
    }
}
