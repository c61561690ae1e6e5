using System;
using NUnit.Framework;

namespace KestromGame.Tests
{
    // The simplex noise field: its floor rule, range, shift and a pinned grid.
    [TestFixture]
    public class NoiseTests : GameFakes
    {
        [TearDown]
        public void Unshift()
        {
            SimplexNoise.SetOffset(0, 0);
        }

        [TestCase(0.0f, -1)]
        [TestCase(-1.0f, -2)]
        [TestCase(-2.0f, -3)]
        [TestCase(0.5f, 0)]
        [TestCase(2.0f, 2)]
        [TestCase(-0.5f, -1)]
        public void FloorIndexTakesOneBelowForZeroAndNegatives(float v, int index)
        {
            Assert.AreEqual(index, SimplexNoise.FloorIndex(v));
        }

        [Test]
        public void ThePermutationIsOneOfAll256ValuesDoubled()
        {
            bool[] seen = new bool[256];
            foreach (int value in SimplexNoise.permutationBase)
                seen[value] = true;
            Assert.AreEqual(256, SimplexNoise.permutationBase.Length);
            Assert.That(Array.TrueForAll(seen, s => s), "every value once");
            for (int i = 0; i < 512; ++i)
                Assert.AreEqual(SimplexNoise.permutationBase[i & 255], SimplexNoise.permutation[i]);
        }

        [Test]
        public void Noise01StaysWithinZeroAndOne()
        {
            float low = 1.0f;
            float high = 0.0f;
            for (int y = -200; y < 200; ++y)
            {
                for (int x = -200; x < 200; ++x)
                {
                    float v = SimplexNoise.Noise01(x * 0.137f, y * 0.071f);
                    low = Math.Min(low, v);
                    high = Math.Max(high, v);
                }
            }
            Assert.That(low >= 0.0f && high <= 1.0f, low + " .. " + high);
            Assert.That(high - low > 0.8f, "the field spans most of the range: " + low + " .. " + high);
        }

        [Test]
        public void AnOffsetShiftsTheWholeField()
        {
            float[] unshifted = new float[10];
            for (int i = 0; i < 10; ++i)
                unshifted[i] = SimplexNoise.Noise(i * 0.3f + 3.0f, i * 0.7f);
            SimplexNoise.SetOffset(3, 0);
            for (int i = 0; i < 10; ++i)
                Assert.AreEqual(unshifted[i], SimplexNoise.Noise(i * 0.3f, i * 0.7f), "sample " + i);
        }

        // Level layout depends on every bit of the field: any change to the
        // tables or the corner arithmetic moves this value.
        [Test]
        public void A64By64GridHashesToItsPinnedValue()
        {
            uint hash = 2166136261;
            for (int y = 0; y < 64; ++y)
            {
                for (int x = 0; x < 64; ++x)
                {
                    int bits = BitConverter.ToInt32(BitConverter.GetBytes(SimplexNoise.Noise(x * 0.25f - 8.0f, y * 0.25f - 8.0f)), 0);
                    hash = (hash ^ (uint)bits) * 16777619;
                }
            }
            Assert.AreEqual(PinnedGridHash, hash.ToString("x8"));
        }

        const string PinnedGridHash = "eb1a1e6d";
    }
}
