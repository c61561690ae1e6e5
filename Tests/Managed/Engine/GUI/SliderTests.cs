using System;
using KestromEngine;
using NUnit.Framework;

namespace KestromEngine.Tests
{
    // Sliders and scrollbars driven event by event; the fake clock decides
    // when held troughs and arrows repeat.
    [TestFixture]
    public class SliderTests : GUIFixture
    {
        GUIStyle m_Trough;
        GUIStyle m_Thumb;

        [SetUp]
        public void MakeStyles()
        {
            m_Trough = new GUIStyle();
            m_Thumb = new GUIStyle();
            m_Thumb.fixedWidth = 10;
        }

        float SliderPass(EventType type, float x, float y, Rect position, float value, float size, float start,
                         float end)
        {
            float result = value;
            Pass(type, x, y, () => {
                int id = GUIUtility.GetControlID(GUI.sliderHash, FocusType.Pointer, position);
                result = GUI.Slider(position, value, size, start, end, m_Trough, m_Thumb, true, id);
            });
            return result;
        }

        Rect LastThumbDraw()
        {
            return native.draws[native.draws.Count - 1].position;
        }

        void Advance(int milliseconds)
        {
            native.clock = native.clock.AddMilliseconds(milliseconds);
        }

        [Test]
        public void AReversedSliderPutsItsStartAtTheLeftAfterThePadding()
        {
            m_Trough.padding.left = 5;
            m_Trough.padding.right = 5;
            Rect position = new Rect(0, 0, 120, 20);
            SliderPass(EventType.Repaint, 0, 0, position, 10, 0, 10, 0);
            Assert.AreEqual(5, LastThumbDraw().x);
            SliderPass(EventType.Repaint, 0, 0, position, 0, 0, 10, 0);
            Assert.AreEqual(105, LastThumbDraw().x);
            Assert.AreEqual(115, LastThumbDraw().xMax, "the far end stops at the padding");
        }

        [Test]
        public void AVerticalSliderRunsDownwardsAndDragsAlongY()
        {
            m_Thumb.fixedHeight = 10;
            Rect position = new Rect(0, 0, 20, 110);
            float value = 50;
            Func<EventType, float, float> pass = (type, y) => {
                Pass(type, 10, y, () => value = GUI.VerticalSlider(position, value, 0, 100, m_Trough, m_Thumb));
                return value;
            };
            pass(EventType.Repaint, 0);
            Assert.AreEqual(new Rect(0, 50, 20, 10), LastThumbDraw());
            pass(EventType.MouseDown, 55);
            Assert.AreEqual(70, pass(EventType.MouseDrag, 75));
        }

        [Test]
        public void ASmallThumbIsDraggedWithinSixPixelsOfItsCentreAndJumpedToBeyond()
        {
            // Thumb 4 x 4 at x 50, y 8: its centre is (52, 10).
            m_Thumb.fixedWidth = 4;
            m_Trough.padding.top = 8;
            m_Trough.padding.bottom = 8;
            Rect position = new Rect(0, 0, 104, 20);
            Assert.AreEqual(50, SliderPass(EventType.MouseDown, 57.5f, 15.5f, position, 50, 0, 0, 100));
            Assert.IsFalse(GUI.changed, "a press on the thumb starts a drag");
            Assert.AreEqual(60, SliderPass(EventType.MouseDrag, 67.5f, 15.5f, position, 50, 0, 0, 100));
            SliderPass(EventType.MouseUp, 67.5f, 15.5f, position, 60, 0, 0, 100);
            Assert.AreEqual(0, GUIUtility.hotControl);

            Assert.AreEqual(56.5f, SliderPass(EventType.MouseDown, 58.5f, 10, position, 50, 0, 0, 100));
            Assert.IsTrue(GUI.changed, "beyond the square the slider jumps");
        }

        [Test]
        public void ATroughTouchPagesTowardsItOrJumpsAndDragsWithoutPaging()
        {
            Rect position = new Rect(0, 0, 110, 20);
            // Size 10 over 0..100 at 1 pixel a value: the thumb spans x 0..20.
            Assert.AreEqual(9, SliderPass(EventType.MouseDown, 80, 10, position, 0, 10, 0, 100), 1e-5f);
            SliderPass(EventType.MouseUp, 80, 10, position, 9, 10, 0, 100);

            native.pageScrollbars = false;
            Assert.AreEqual(70, SliderPass(EventType.MouseDown, 80, 10, position, 0, 10, 0, 100));
            Assert.AreEqual(80, SliderPass(EventType.MouseDrag, 90, 10, position, 70, 10, 0, 100));

            native.pageScrollbars = true;
            SliderPass(EventType.MouseUp, 90, 10, position, 80, 10, 0, 100);
            Assert.AreEqual(75, SliderPass(EventType.MouseDown, 80, 10, position, 0, 0, 0, 100),
                            "a plain slider (size 0) never pages: it jumps");
        }

        [Test]
        public void AThumbLargerThanTheRangeClampsToTheMinimumFirst()
        {
            Rect position = new Rect(0, 0, 110, 20);
            // Range 0..10, size 20: the maximum (-10) is below the minimum, and
            // the thumb covers the trough, so any press drags from -10.
            Assert.AreEqual(5, SliderPass(EventType.MouseDown, 50, 10, position, 5, 20, 0, 10));
            Assert.AreEqual(0, SliderPass(EventType.MouseDrag, 60, 10, position, 5, 20, 0, 10), "-9 is below 0");
            Assert.AreEqual(-10, SliderPass(EventType.MouseDrag, 250, 10, position, 5, 20, 0, 10), "10 is above -10");
        }

        [Test]
        public void AnEmptyRangeDrawsItsThumbAtTheStartAndDragsToTheClampedValue()
        {
            Rect position = new Rect(0, 0, 110, 20);
            SliderPass(EventType.Repaint, 50, 10, position, 5, 0, 5, 5);
            Rect thumb = LastThumbDraw();
            Assert.IsFalse(float.IsNaN(thumb.x) || float.IsNaN(thumb.width));
            Assert.AreEqual(new Rect(0, 0, 10, 20), thumb);
            Assert.AreEqual(5, SliderPass(EventType.MouseDown, 50, 10, position, 5, 0, 5, 5));
            Assert.AreEqual(0, GUIUtility.hotControl, "an empty slider ignores presses");

            // A drag that began on a range which then became empty.
            SliderPass(EventType.MouseDown, 5, 10, position, 0, 0, 0, 100);
            Assert.AreEqual(5, SliderPass(EventType.MouseDrag, 60, 10, position, 7, 0, 5, 5));
        }

        [Test]
        public void AHeldTroughPagesAtOnceAfter250MsThenEvery30UntilTheThumbReachesTheFinger()
        {
            Rect position = new Rect(0, 0, 110, 20);
            float value = SliderPass(EventType.MouseDown, 100, 10, position, 0, 10, 0, 100);
            Assert.AreEqual(9, value, 1e-4f);
            Advance(249);
            Assert.AreEqual(value, SliderPass(EventType.Repaint, 100, 10, position, value, 10, 0, 100));
            Advance(1);
            value = SliderPass(EventType.Repaint, 100, 10, position, value, 10, 0, 100);
            Assert.AreEqual(18, value, 1e-4f);
            Advance(29);
            Assert.AreEqual(value, SliderPass(EventType.Repaint, 100, 10, position, value, 10, 0, 100));
            int pages = 0;
            while (GUIUtility.hotControl != 0 && pages < 20)
            {
                Advance(30);
                value = SliderPass(EventType.Repaint, 100, 10, position, value, 10, 0, 100);
                ++pages;
            }
            Assert.AreEqual(0, GUIUtility.hotControl, "the hold ends under the finger");
            Assert.GreaterOrEqual(value, 80f);
            Assert.Greater(native.repaintRequests, 0);
        }

        // ---- Scrollbars ---------------------------------------------------------------------------------

        float ScrollbarPass(EventType type, float x, float value, float size, float left, float right)
        {
            float result = value;
            Pass(type, x, 10, () => {
                GUISkin current = GUI.skin;
                current.horizontalScrollbarLeftButton.fixedWidth = 10;
                current.horizontalScrollbarRightButton.fixedWidth = 10;
                current.horizontalScrollbarThumb.fixedWidth = 10;
                result = GUI.HorizontalScrollbar(new Rect(0, 0, 120, 20), value, size, left, right);
            });
            return result;
        }

        [Test]
        public void AHeldArrowStepsAtOnceAfter250MsThenEvery30AndTheReleaseEndsTheHold()
        {
            float value = ScrollbarPass(EventType.MouseDown, 115, 0, 10, 0, 100);
            Assert.AreEqual(0, value);
            float[] expected = { 10, 10, 20, 20, 30 };
            int[] waits = { 0, 249, 1, 29, 1 };
            for (int i = 0; i < expected.Length; ++i)
            {
                Advance(waits[i]);
                value = ScrollbarPass(EventType.Repaint, 115, value, 10, 0, 100);
                Assert.AreEqual(expected[i], value, "repaint " + i);
            }
            Assert.AreNotEqual(0, GUI.scrollControlID);
            ScrollbarPass(EventType.MouseUp, 115, value, 10, 0, 100);
            Assert.AreEqual(0, GUI.scrollControlID);
            Assert.IsEmpty(native.warnings, "the skin has every part of the bar");
        }

        [Test]
        public void AReversedScrollbarStepsBackwardsAndClampsIntoRightToLeftMinusSize()
        {
            float value = ScrollbarPass(EventType.MouseDown, 115, 5, 10, 100, 0);
            Assert.AreEqual(0, ScrollbarPass(EventType.Repaint, 115, value, 10, 100, 0), "5 - 10 clamps to 0");
            ScrollbarPass(EventType.MouseUp, 115, 0, 10, 100, 0);
            value = ScrollbarPass(EventType.MouseDown, 5, 85, 10, 100, 0);
            Assert.AreEqual(90, ScrollbarPass(EventType.Repaint, 5, value, 10, 100, 0), "85 + 10 clamps to 90");
        }
    }
}
