using System;
using System.Runtime.InteropServices;
using KestromEngine;
using NUnit.Framework;

namespace KestromEngine.Tests
{
    // Records the engine copies to and from native memory as they stand keep
    // the native sizes.
    [TestFixture]
    public class RecordLayoutTests
    {
        [TestCase(typeof(Particle), 48)]
        [TestCase(typeof(Resolution), 12)]
        [TestCase(typeof(Color32), 4)]
        public void NativeSize(Type record, int bytes)
        {
            Assert.That(Marshal.SizeOf(record), Is.EqualTo(bytes));
        }

        [Test]
        public void ParticleFieldsLieInTheNativeOrder()
        {
            Assert.That((int)Marshal.OffsetOf(typeof(Particle), "velocity"), Is.EqualTo(12));
            Assert.That((int)Marshal.OffsetOf(typeof(Particle), "size"), Is.EqualTo(24));
            Assert.That((int)Marshal.OffsetOf(typeof(Particle), "startEnergy"), Is.EqualTo(40));
            Assert.That((int)Marshal.OffsetOf(typeof(Particle), "color"), Is.EqualTo(44));
        }
    }
}
