using NUnit.Framework;

namespace KestromUIKit.Tests
{
    // The scroll list's arithmetic. Unless said, the row is ten items 2 long
    // without gaps behind a window 5 long: 20 long, a play of 15.
    [TestFixture]
    public class ScrollListMathsTests
    {
        const float Row = 20f, Window = 5f, Play = 15f, Allowance = 1f / 6f;

        static float[] Trailing(bool horizontal)
        {
            float[] trailing = new float[10];
            for (int i = 0; i < trailing.Length; ++i)
                trailing[i] = horizontal ? -0.5f + 2f * i : 0.5f - 2f * i;
            return trailing;
        }

        [Test]
        public void TenItemsBehindAWindowOfFivePlayFifteenWithASixthAllowance()
        {
            Assert.AreEqual(Play, ScrollListMaths.PlayAmount(Row, 0f, Window));
            Assert.AreEqual(Allowance, ScrollListMaths.OverscrollAllowance(Window, Play), 1e-6f);
            Assert.AreEqual(7.5f, ScrollListMaths.RootOffset(Play, 0.5f));
            Assert.AreEqual(0f, ScrollListMaths.RootOffset(-3f, 0.5f), "a short row never moves");
            // Two more items keep the row where it was: 7.5 along a play of 19.
            Assert.AreEqual(7.5f / 19f, ScrollListMaths.ResizedFraction(Play, 0.5f, 19f), 1e-6f);
        }

        [Test]
        public void APlayOfZeroGivesQuotientsOfZero()
        {
            Assert.AreEqual(0f, ScrollListMaths.OverscrollAllowance(Window, 0f));
            Assert.AreEqual(0f, ScrollListMaths.ResizedFraction(3f, 0.5f, 0f));
            Assert.AreEqual(0f, ScrollListMaths.DragSpeed(-2f, 0f, 1f, true));
            Assert.AreEqual(0.25f, ScrollListMaths.DampedDragSpeed(0.25f, 0.5f, 0f));
            float fraction = 1.5f, speed = 0.5f;
            ScrollListMaths.Coast(ref fraction, ref speed, 0.166f, 0f);
            Assert.IsFalse(float.IsNaN(fraction) || float.IsInfinity(fraction) || float.IsNaN(speed));
        }

        // 64 px a frame at 32 px a unit is 2 units.
        [TestCase(-2f, true, 2f / 15f)]
        [TestCase(2f, true, -2f / 15f)]
        [TestCase(2f, false, 2f / 15f)]
        public void ADragMovesTheRowAgainstThePointer(float difference, bool horizontal, float speed)
        {
            Assert.AreEqual(speed, ScrollListMaths.DragSpeed(difference, Play, 1f, horizontal), 1e-6f);
        }

        [TestCase(1f, Allowance, 0f)]
        [TestCase(1f, Allowance / 2f, Allowance / 4f)]
        [TestCase(0f, -Allowance, 0f)]
        [TestCase(0f, -Allowance / 2f, -Allowance / 4f)]
        [TestCase(0.5f, 0.25f, 0.25f)]
        public void ADragPastAnEndIsDampedToNothingAtTheAllowance(float fraction, float speed, float damped)
        {
            Assert.AreEqual(damped, ScrollListMaths.DampedDragSpeed(speed, fraction, Allowance), 1e-6f);
        }

        // A step of 0.166 s keeps six tenths of the speed and springs all the
        // way back. A long frame (a pause, a level loading) bounds its step:
        // friction stops a thrown row instead of reversing it, and the spring
        // brings an overscrolled row to its end instead of past it.
        [TestCase(0.5f, 0.1f, 0.166f, 0.5f, 0.06f)]
        [TestCase(1.2f, 0f, 0.166f, 1f, 0f)]
        [TestCase(-0.2f, 0f, 0.166f, 0f, 0f)]
        [TestCase(0.5f, 0.1f, 0.083f, 0.5f, 0.08f)]
        [TestCase(-0.00005f, 0.0001f, 0.166f, 0f, 0f)]
        [TestCase(0.5f, 0.1f, 0.5f, 0.5f, 0f, TestName = "a half-second frame stops a thrown row")]
        [TestCase(0.5f, -0.1f, 2f, 0.5f, 0f, TestName = "a two-second frame stops a row thrown back")]
        [TestCase(1.2f, 0f, 2f, 1f, 0f, TestName = "a two-second frame springs to the far end, not past it")]
        [TestCase(-0.2f, 0f, 2f, 0f, 0f, TestName = "a two-second frame springs to the start, not past it")]
        [TestCase(1.1f, 0.05f, 0.5f, 1f, 0f, TestName = "a half-second frame past the end, thrown on")]
        public void CoastingKeepsSixTenthsAStepAndSpringsBackNeverPastTheEnd(float fraction, float speed, float frame,
                                                                             float restFraction, float restSpeed)
        {
            ScrollListMaths.Coast(ref fraction, ref speed, frame, Allowance);
            Assert.AreEqual(restFraction, fraction, 1e-6f);
            Assert.AreEqual(restSpeed, speed, 1e-6f);
        }

        [TestCase(0f, 0f, true)]
        [TestCase(1.001f, 0f, true)]
        [TestCase(1.002f, 0f, false)]
        [TestCase(-0.001f, 0f, false)]
        [TestCase(0.5f, 0.001f, false)]
        public void TheRowRestsBetweenTheEnds(float fraction, float speed, bool rests)
        {
            Assert.AreEqual(rests, ScrollListMaths.AtRest(fraction, speed));
        }

        [Test]
        public void AHeldFingerKeepsLessThanHalfTheThrowAFrame()
        {
            Assert.AreEqual(0.44666666f, ScrollListMaths.AverageSpeed(1f, 0f), 1e-6f);
        }

        // Edges for a row moved by the offset for the fraction.
        [TestCase(true, 0f, 0, 2)]
        [TestCase(true, 0.5f, 3, 6)]
        [TestCase(true, 1f, 7, 9)]
        [TestCase(false, 0f, 0, 2)]
        [TestCase(false, 0.5f, 3, 6)]
        [TestCase(false, 1f, 7, 9)]
        public void TheWindowShowsTheItemsReachingItsEdges(bool horizontal, float fraction, int first, int last)
        {
            float offset = ScrollListMaths.RootOffset(Play, fraction);
            float leading = horizontal ? -Window / 2f + offset : Window / 2f - offset;
            float far = horizontal ? Window / 2f + offset : -Window / 2f - offset;
            int shownFirst, shownLast;
            Assert.IsTrue(ScrollListMaths.VisibleRange(Trailing(horizontal), 10, fraction, leading, far, horizontal,
                                                       out shownFirst, out shownLast));
            Assert.AreEqual(first, shownFirst);
            Assert.AreEqual(last, shownLast);
        }

        [Test]
        public void ARowWhollyBeforeTheWindowShowsNothing()
        {
            int first, last;
            Assert.IsFalse(ScrollListMaths.VisibleRange(Trailing(true), 10, 0f, 100f, 105f, true, out first, out last));
            Assert.IsFalse(ScrollListMaths.VisibleRange(new float[0], 0, 0f, 0f, 1f, true, out first, out last));
        }

        // A fraction no finite number (a script's, or one a hostile scale
        // made) still searches from an item of the list, and a count past
        // the edges held reads none beyond them: the window at the start
        // shows the first three.
        [TestCase(float.NaN, 10)]
        [TestCase(float.PositiveInfinity, 10)]
        [TestCase(float.NegativeInfinity, 10)]
        [TestCase(-1e30f, 10)]
        [TestCase(0.5f, 1000)]
        public void AnyFractionOrCountSearchesOnlyTheEdgesHeld(float fraction, int count)
        {
            int first, last;
            Assert.IsTrue(ScrollListMaths.VisibleRange(Trailing(true), count, fraction, -Window / 2f, Window / 2f, true,
                                                       out first, out last));
            Assert.AreEqual(0, first);
            Assert.AreEqual(2, last);
        }

        [Test]
        public void TheLastItemAloneIsShownWhenItIsTheFirstToReach()
        {
            int first, last;
            Assert.IsTrue(ScrollListMaths.VisibleRange(Trailing(true), 10, 0f, 17f, 30f, true, out first, out last));
            Assert.AreEqual(9, first);
            Assert.AreEqual(9, last);
        }
    }
}
