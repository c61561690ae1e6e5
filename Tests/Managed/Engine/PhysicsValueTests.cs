using KestromEngine;
using NUnit.Framework;

namespace KestromEngine.Tests
{
    [TestFixture]
    public class PhysicsValueTests
    {
        [TestCase(0)]
        [TestCase(1 << 8)]
        [TestCase(-1)]
        [TestCase(int.MinValue)]
        [TestCase(~(1 << 8))]
        public void ALayerMaskKeepsItsIntBothWays(int bits)
        {
            LayerMask mask = bits;
            Assert.AreEqual(bits, mask.value);
            int back = mask;
            Assert.AreEqual(bits, back);
        }

        [Test]
        public void ANewRaycastHitNamesNoCollider()
        {
            Assert.IsTrue((object)new RaycastHit().collider == null);
        }
    }
}
