using KestromEngine;
using NUnit.Framework;

namespace KestromUIKit.Tests
{
    // Split bars and slider knobs: fractions of the track, the knob's place
    // per anchor, and the knob following a drag step by step.
    [TestFixture]
    public class BarMathsTests
    {
        [Test]
        public void ATenWideBarWithInsetOneHasATrackOfEight()
        {
            float inset = BarMaths.InsetFraction(1f, 10f);
            Assert.AreEqual(0.1f, inset, 1e-6f);
            Assert.AreEqual(0.8f, BarMaths.UsableFraction(inset), 1e-6f);
            Assert.AreEqual(8f, BarMaths.TrackLength(10f, 1f));
            Assert.AreEqual(0.5f, BarMaths.SplitAt(inset, BarMaths.UsableFraction(inset), 0.5f), 1e-6f);
            Assert.AreEqual(0.5f, BarMaths.ValueFromPosition(0f, -4f, 8f));
        }

        // A track of no length never divides: fractions and values are 0.
        [TestCase(10f, 5f)]
        [TestCase(10f, 6f)]
        [TestCase(0f, 0f)]
        [TestCase(0f, 1f)]
        public void ATrackWithoutLengthGivesZeroNotNaN(float width, float inset)
        {
            float fraction = BarMaths.InsetFraction(inset, width);
            Assert.AreEqual(0f, fraction);
            Assert.AreEqual(1f, BarMaths.UsableFraction(fraction));
            Assert.AreEqual(0f, BarMaths.TrackLength(width, inset));
            Assert.AreEqual(0f, BarMaths.ValueFromPosition(3f, 1f, BarMaths.TrackLength(width, inset)));
        }

        [TestCase(0, 1f, -2f)]
        [TestCase(1, -4f, -2f)]
        [TestCase(2, -9f, -2f)]
        [TestCase(3, 1f, 0f)]
        [TestCase(4, -4f, 0f)]
        [TestCase(5, -9f, 0f)]
        [TestCase(6, 1f, 2f)]
        [TestCase(7, -4f, 2f)]
        [TestCase(8, -9f, 2f)]
        [TestCase(9, -4f, 0f)]
        [TestCase(10, 0f, 0f)]
        [TestCase(-1, 0f, 0f)]
        public void TheKnobStartsAtTheBarsLeftEndPlusTheInset(int anchor, float x, float y)
        {
            Vector3 place = BarMaths.KnobBasePosition(anchor, 10f, 4f, 1f, 0.1f);
            Assert.AreEqual(x, place.x, 1e-6f);
            Assert.AreEqual(y, place.y, 1e-6f);
            Assert.AreEqual(-0.1f, place.z, 1e-6f);
        }

        // Ten wide, inset 1, a knob 1 wide at value 0.5: the pointer pressed at
        // x 0 and dragged to 2, 4, 6 and back to 4.
        [Test]
        public void TheKnobMovesByStepsStopsAtTheEndAndFollowsBackFromHalfAKnobPast()
        {
            const float origin = -4f, track = 8f, half = 0.5f;
            float knob = 0f, last = 0f;
            float[] drags = { 0f, 2f, 4f, 6f, 4f };
            float[] values = { 0.5f, 0.75f, 1f, 1f, 0.9375f };
            for (int i = 0; i < drags.Length; ++i)
            {
                knob = BarMaths.DraggedKnobX(knob, drags[i] - last, origin, track);
                last = BarMaths.HeldDragX(drags[i], origin, half, track);
                Assert.AreEqual(values[i], BarMaths.ValueFromPosition(knob, origin, track), 1e-6f, "drag " + i);
            }
        }
    }
}
