using System;
using KestromEngine;
using NUnit.Framework;

namespace KestromEngine.Tests
{
    [TestFixture]
    public class QuaternionTests
    {
        // Quarter turns, sin and cos of 45 degrees in single precision.
        const float kHalfRoot2 = 0.707106769f;
        static readonly Quaternion s_QuarterAboutX = new Quaternion(kHalfRoot2, 0f, 0f, kHalfRoot2);
        static readonly Quaternion s_QuarterAboutZ = new Quaternion(0f, 0f, kHalfRoot2, kHalfRoot2);

        [Test]
        public void IdentityLeavesPointsAndRotationsUnchanged()
        {
            Vector3 point = new Vector3(1.5f, -2f, 7f);
            FloatAssert.Same(point, Quaternion.identity * point);
            Quaternion rotation = new Quaternion(0.1f, 0.2f, 0.3f, 0.9f);
            Assert.IsTrue(rotation.Equals(Quaternion.identity * rotation));
            Assert.IsTrue(rotation.Equals(rotation * Quaternion.identity));
        }

        // Computed by hand: a quarter turn about z takes x to y.
        [Test]
        public void QuarterTurnAboutZTakesXToY()
        {
            FloatAssert.Near(new Vector3(0f, 1f, 0f), s_QuarterAboutZ * new Vector3(1f, 0f, 0f), 1e-6f);
        }

        // Computed by hand: about x, z goes to -y; about z, -y goes to x.
        // So (z-turn * x-turn) takes z to x, and the other order takes z to -y.
        [Test]
        public void ProductAppliesRightOperandFirst()
        {
            Vector3 forward = new Vector3(0f, 0f, 1f);
            FloatAssert.Near(new Vector3(1f, 0f, 0f), (s_QuarterAboutZ * s_QuarterAboutX) * forward, 1e-6f);
            FloatAssert.Near(new Vector3(0f, -1f, 0f), (s_QuarterAboutX * s_QuarterAboutZ) * forward, 1e-6f);
            FloatAssert.Near(new Vector3(1f, 0f, 0f), s_QuarterAboutZ * (s_QuarterAboutX * forward), 1e-6f);
        }

        // Computed by hand: two quarter turns about z are a half turn, (0, 0, 1, 0).
        [Test]
        public void HamiltonProduct()
        {
            FloatAssert.Near(new Quaternion(0f, 0f, 1f, 0f), s_QuarterAboutZ * s_QuarterAboutZ, 1e-6f);
            // i * j = k, j * i = -k.
            Quaternion i = new Quaternion(1f, 0f, 0f, 0f);
            Quaternion j = new Quaternion(0f, 1f, 0f, 0f);
            Assert.IsTrue(new Quaternion(0f, 0f, 1f, 0f).Equals(i * j));
            Assert.IsTrue(new Quaternion(0f, 0f, -1f, 0f).Equals(j * i));
        }

        // Computed by hand for (0, 0, 2, 0): z2 = 4, zz = 8, so x maps to 1 - 8 = -7.
        [Test]
        public void NonUnitRotationScalesThePoint()
        {
            FloatAssert.Same(new Vector3(-7f, 0f, 0f), new Quaternion(0f, 0f, 2f, 0f) * new Vector3(1f, 0f, 0f));
        }

        // != holds when the dot product is at or below 0.999998987, the float
        // nearest 0.999999; the next float up is 0.999999046. The negated rotation
        // (dot -1) counts as different; a NaN dot product is never different.
        [TestCase(0f, 0f, 0f, 1f, false)]
        [TestCase(0f, 0f, 0f, 0.99999905f, false)]
        [TestCase(0f, 0f, 0f, 0.999998987f, true)]
        [TestCase(0f, 0f, 0f, -1f, true)]
        [TestCase(0f, 0f, 0f, 0f, true)]
        [TestCase(float.NaN, 0f, 0f, 1f, false)]
        public void InequalityAgainstIdentityByDotProduct(float x, float y, float z, float w, bool expectedDifferent)
        {
            Quaternion other = new Quaternion(x, y, z, w);
            Assert.AreEqual(expectedDifferent, Quaternion.identity != other);
            Assert.AreEqual(!expectedDifferent, Quaternion.identity == other);
        }

        [Test]
        public void ZeroQuaternionDiffersFromItself()
        {
            Quaternion zero = new Quaternion(0f, 0f, 0f, 0f);
            Quaternion copy = zero;
            Assert.IsTrue(zero != copy);
            Assert.IsTrue(zero.Equals(copy));
        }

        [Test]
        public void EqualsAndHash()
        {
            Quaternion withNaN = new Quaternion(float.NaN, 0f, 0f, 1f);
            Assert.IsTrue(withNaN.Equals(withNaN));
            Assert.IsFalse(Quaternion.identity.Equals(new Vector4(0f, 0f, 0f, 1f)));
            // Hand-computed: 3F800000 >> 1 = 1FC00000.
            Assert.AreEqual(0x1FC00000, Quaternion.identity.GetHashCode());
            Assert.AreEqual(new Vector4(1f, 2f, 3f, 4f).GetHashCode(), new Quaternion(1f, 2f, 3f, 4f).GetHashCode());
            Assert.AreEqual(0.5f * 0.5f + 0.5f, Quaternion.Dot(new Quaternion(0.5f, 0f, 0f, 1f), new Quaternion(0.5f, 7f, 0f, 0.5f)));
        }
    }

    [TestFixture]
    public class Matrix4x4Tests
    {
        // The element at storage position i holds i, so every read shows which
        // position it reached.
        static Matrix4x4 PositionMatrix()
        {
            Matrix4x4 m;
            m.m00 = 0f; m.m10 = 1f; m.m20 = 2f; m.m30 = 3f;
            m.m01 = 4f; m.m11 = 5f; m.m21 = 6f; m.m31 = 7f;
            m.m02 = 8f; m.m12 = 9f; m.m22 = 10f; m.m32 = 11f;
            m.m03 = 12f; m.m13 = 13f; m.m23 = 14f; m.m33 = 15f;
            return m;
        }

        static Matrix4x4 Translation(float x, float y, float z)
        {
            Matrix4x4 m = Matrix4x4.identity;
            m.m03 = x;
            m.m13 = y;
            m.m23 = z;
            return m;
        }

        static Matrix4x4 UniformScale(float scale)
        {
            Matrix4x4 m = Matrix4x4.identity;
            m.m00 = scale;
            m.m11 = scale;
            m.m22 = scale;
            return m;
        }

        // Only the storage position row + 4 * column is checked: (4, 0) reads
        // position 4 (m01) instead of failing.
        [TestCase(1, 2, 9f)]
        [TestCase(3, 3, 15f)]
        [TestCase(0, 0, 0f)]
        [TestCase(4, 0, 4f)]
        [TestCase(-1, 1, 3f)]
        public void ElementReadsStoragePosition(int row, int column, float expected)
        {
            Assert.AreEqual(expected, PositionMatrix()[row, column]);
        }

        [TestCase(0, 4)]
        [TestCase(-1, 0)]
        [TestCase(3, 4)]
        public void ElementOutsideStorageRaisesIndexError(int row, int column)
        {
            IndexOutOfRangeException raised =
                Assert.Throws<IndexOutOfRangeException>(() => { float unused = PositionMatrix()[row, column]; });
            Assert.IsNotEmpty(raised.Message);
        }

        [TestCase(16)]
        [TestCase(-1)]
        [TestCase(int.MinValue)]
        public void IndexOutsideStorageRaisesIndexError(int index)
        {
            Assert.Throws<IndexOutOfRangeException>(() => { float unused = PositionMatrix()[index]; });
        }

        [Test]
        public void ColumnsAreConsecutiveStorage()
        {
            Assert.IsTrue(new Vector4(8f, 9f, 10f, 11f).Equals(PositionMatrix().GetColumn(2)));
            for (int i = 0; i < 16; ++i)
                Assert.AreEqual((float)i, PositionMatrix()[i]);
            Assert.Throws<IndexOutOfRangeException>(() => PositionMatrix().GetColumn(4));
        }

        // Computed by hand: translate by (1, 2, 3) after scaling by 2 takes
        // (1, 1, 1) to (3, 4, 5); the other order gives 2 * (2, 3, 4) = (4, 6, 8).
        [Test]
        public void ProductAppliesRightOperandFirst()
        {
            Vector3 point = new Vector3(1f, 1f, 1f);
            Matrix4x4 translate = Translation(1f, 2f, 3f);
            Matrix4x4 scale = UniformScale(2f);
            FloatAssert.Same(new Vector3(3f, 4f, 5f), (translate * scale).MultiplyPoint3x4(point));
            FloatAssert.Same(new Vector3(4f, 6f, 8f), (scale * translate).MultiplyPoint3x4(point));
            FloatAssert.Same(new Vector3(3f, 4f, 5f), (translate * scale).MultiplyPoint(point));
        }

        // Computed by hand: element (R, C) of P * P is the sum over k of
        // (R + 4k)(k + 4C); e.g. (0, 0) = 0*0 + 4*1 + 8*2 + 12*3 = 56 and
        // (3, 3) = 3*12 + 7*13 + 11*14 + 15*15 = 506.
        [Test]
        public void ProductSumsRowsTimesColumns()
        {
            Matrix4x4 square = PositionMatrix() * PositionMatrix();
            Assert.AreEqual(56f, square[0, 0]);
            Assert.AreEqual(62f, square[1, 0]);
            Assert.AreEqual(506f, square[3, 3]);
            Assert.AreEqual(152f, square[0, 1]);
            Assert.IsTrue(PositionMatrix().Equals(Matrix4x4.identity * PositionMatrix()));
            Assert.IsTrue(PositionMatrix().Equals(PositionMatrix() * Matrix4x4.identity));
        }

        [Test]
        public void MultiplyPointDividesByW()
        {
            Matrix4x4 halving = Translation(2f, 4f, 6f);
            halving.m33 = 2f;
            FloatAssert.Same(new Vector3(1.5f, 2.5f, 3.5f), halving.MultiplyPoint(new Vector3(1f, 1f, 1f)));
            FloatAssert.Same(new Vector3(3f, 5f, 7f), halving.MultiplyPoint3x4(new Vector3(1f, 1f, 1f)));

            Matrix4x4 flat = Translation(2f, 0f, 0f);
            flat.m33 = 0f;
            Vector3 projected = flat.MultiplyPoint(new Vector3(1f, 0f, 0f));
            Assert.IsTrue(float.IsPositiveInfinity(projected.x));
            Assert.IsTrue(float.IsNaN(projected.y));
        }

        [Test]
        public void EqualsComparesColumnsWithNaNEqualToItself()
        {
            Matrix4x4 withNaN = PositionMatrix();
            withNaN.m21 = float.NaN;
            Matrix4x4 copy = withNaN;
            Assert.IsTrue(withNaN.Equals(copy));
            Assert.IsFalse(withNaN.Equals(PositionMatrix()));
            Assert.IsFalse(PositionMatrix().Equals(PositionMatrix().GetColumn(0)));
        }

        // The four column hashes are mixed as the vectors mix their components.
        [Test]
        public void HashMixesColumnHashes()
        {
            Matrix4x4 m = PositionMatrix();
            int expected = m.GetColumn(0).GetHashCode() ^ (m.GetColumn(1).GetHashCode() << 2) ^
                           (m.GetColumn(2).GetHashCode() >> 2) ^ (m.GetColumn(3).GetHashCode() >> 1);
            Assert.AreEqual(expected, m.GetHashCode());
        }
    }
}
