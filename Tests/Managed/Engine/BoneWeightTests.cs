using System.Reflection;
using KestromEngine;
using NUnit.Framework;

namespace KestromEngine.Tests
{
    [TestFixture]
    public class BoneWeightTests
    {
        // Only weight0 and boneIndex0 have setters; the rest are set as a mesh read would.
        static BoneWeight Make(float w0, float w1, float w2, float w3, int b0, int b1, int b2, int b3)
        {
            object boxed = new BoneWeight();
            string[] names = { "m_Weight0", "m_Weight1", "m_Weight2", "m_Weight3" };
            float[] weights = { w0, w1, w2, w3 };
            int[] bones = { b0, b1, b2, b3 };
            for (int i = 0; i < 4; ++i)
            {
                typeof(BoneWeight).GetField(names[i], BindingFlags.Instance | BindingFlags.NonPublic).SetValue(boxed, weights[i]);
                typeof(BoneWeight).GetField("m_BoneIndex" + i, BindingFlags.Instance | BindingFlags.NonPublic)
                    .SetValue(boxed, bones[i]);
            }
            return (BoneWeight)boxed;
        }

        [Test]
        public void EqualIndicesAndWeightsAreEqualAndHashAlike()
        {
            BoneWeight a = Make(0.5f, 0.25f, 0.125f, 0.125f, 1, 2, 3, 4);
            BoneWeight b = Make(0.5f, 0.25f, 0.125f, 0.125f, 1, 2, 3, 4);
            Assert.IsTrue(a.Equals(b));
            Assert.AreEqual(a.GetHashCode(), b.GetHashCode());
            // Indices and weights mixed at their own shifts, floats by their bit patterns.
            Assert.AreEqual(203423755, a.GetHashCode());
        }

        [TestCase(0.5f, 0.25f, 0.125f, 0.125f, 1, 2, 3, 5)]
        [TestCase(0.5f, 0.25f, 0.125f, 0.25f, 1, 2, 3, 4)]
        [TestCase(0.5f, 0.25f, 0.125f, 0.125f, 2, 1, 3, 4)]
        public void AnyDifferentIndexOrWeightIsUnequal(float w0, float w1, float w2, float w3, int b0, int b1, int b2,
                                                        int b3)
        {
            Assert.IsFalse(Make(0.5f, 0.25f, 0.125f, 0.125f, 1, 2, 3, 4).Equals(Make(w0, w1, w2, w3, b0, b1, b2, b3)));
        }

        [Test]
        public void OnlyABoneWeightCanBeEqual()
        {
            Assert.IsFalse(new BoneWeight().Equals(new Vector4(0, 0, 0, 0)));
            Assert.IsFalse(new BoneWeight().Equals(null));
        }

        [Test]
        public void TheSettersWriteTheFirstWeightAndBone()
        {
            BoneWeight weight = new BoneWeight();
            weight.weight0 = 0.75f;
            weight.boneIndex0 = 9;
            Assert.AreEqual(Make(0.75f, 0, 0, 0, 9, 0, 0, 0), weight);
        }
    }
}
