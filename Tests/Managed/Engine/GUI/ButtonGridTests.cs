using System;
using KestromEngine;
using NUnit.Framework;

namespace KestromEngine.Tests
{
    // Toolbars and selection grids: hits, segment styles and whole-pixel cells.
    [TestFixture]
    public class ButtonGridTests : GUIFixture
    {
        static readonly Rect kBar = new Rect(0, 0, 300, 30);
        static readonly string[] kThree = { "A", "B", "C" };

        int ToolbarPass(EventType type, float x, int selected, string[] texts)
        {
            int result = selected;
            Pass(type, x, 15, () => {
                GUI.skin.button.margin.left = 10;
                GUI.skin.button.margin.right = 10;
                result = GUI.Toolbar(kBar, selected, texts);
            });
            return result;
        }

        [Test]
        public void AReleaseOutsideTheToolbarPicksTheNearestButtonAndSetsChanged()
        {
            Assert.AreEqual(0, ToolbarPass(EventType.MouseDown, 150, 0, kThree));
            Assert.AreNotEqual(0, GUIUtility.hotControl);
            Assert.AreEqual(0, ToolbarPass(EventType.MouseDrag, 500, 0, kThree));
            Pass(EventType.MouseUp, 400, 15, () => {
                Assert.AreEqual(2, GUI.Toolbar(kBar, 0, kThree));
                Assert.IsTrue(GUI.changed);
            });
            Assert.AreEqual(0, GUIUtility.hotControl);
        }

        [Test]
        public void APressBetweenButtonsStillHoldsTheGrid()
        {
            // Cells 0..93 and 103..197: x 98 is in the gap.
            ToolbarPass(EventType.MouseDown, 98, 0, kThree);
            Assert.AreNotEqual(0, GUIUtility.hotControl);
            Assert.AreEqual(0, ToolbarPass(EventType.MouseUp, 98, 2, kThree), "the nearest is the first");
        }

        [Test]
        public void SegmentStylesAreFirstAndLastForTwoButtonsAndTheStyleItselfForOne()
        {
            GUIStyle left = new GUIStyle { name = "buttonleft" };
            GUIStyle right = new GUIStyle { name = "buttonright" };
            native.skin.m_CustomStyles = new[] { left, right };
            IntPtr button = IntPtr.Zero;
            Pass(EventType.Repaint, 500, 15, () => {
                button = GUI.skin.button.m_Ptr;
                GUI.Toolbar(kBar, 1, new[] { "A", "B" });
            });
            Assert.AreEqual(left.m_Ptr, native.draws[0].style);
            Assert.AreEqual(right.m_Ptr, native.draws[1].style);
            Assert.IsTrue(native.draws[1].on, "the selected button is drawn last, on");
            native.draws.Clear();
            Pass(EventType.Repaint, 500, 15, () => GUI.Toolbar(kBar, 0, new[] { "A" }));
            Assert.AreEqual(button, native.draws[0].style);
        }

        [Test]
        public void ThreeCellsOfAHundredPixelsHaveWholeXAndWidth()
        {
            GUIStyle plain = new GUIStyle();
            Rect[] rects = GUI.ButtonGridRects(new Rect(0, 0, 100, 30), 3, 3, 100f / 3, 30, plain, plain, plain,
                                               plain);
            float[] xs = { 0, 33, 67 };
            float[] widths = { 33, 34, 33 };
            for (int i = 0; i < 3; ++i)
            {
                Assert.AreEqual(xs[i], rects[i].x, "x of " + i);
                Assert.AreEqual(widths[i], rects[i].width, "width of " + i);
            }
        }

        [Test]
        public void HorizontalSpacingFollowsTheFacingMargins()
        {
            GUIStyle first = new GUIStyle(), middle = new GUIStyle(), last = new GUIStyle();
            first.margin.right = 2;
            middle.margin.left = 3;
            middle.margin.right = 4;
            last.margin.left = 5;
            int[] columns = { 1, 2, 3, 5 };
            int[] expected = { 0, 5, 8, 16 };
            for (int i = 0; i < columns.Length; ++i)
                Assert.AreEqual(expected[i], GUI.GridHorizontalSpacing(columns[i], middle, first, middle, last),
                                columns[i] + " columns");
        }

        [Test]
        public void GridsOfRowsSelectByCellAndZeroColumnsRaise()
        {
            string[] four = { "1", "2", "3", "4" };
            Rect grid = new Rect(0, 0, 100, 100);
            Pass(EventType.MouseDown, 75, 75, () => GUI.SelectionGrid(grid, 0, four, 2));
            int picked = -1;
            Pass(EventType.MouseUp, 75, 75, () => picked = GUI.SelectionGrid(grid, 0, four, 2));
            Assert.AreEqual(3, picked);
            Pass(EventType.Repaint, 500, 500, () => GUI.SelectionGrid(grid, 7, four, 2));
            Assert.AreEqual(4, native.draws.Count);
            Assert.IsFalse(native.draws.Exists(d => d.on), "an index outside the grid selects nothing");
            Assert.Throws<DivideByZeroException>(() => Pass(EventType.Repaint, 0, 0,
                                                            () => GUI.SelectionGrid(grid, 0, four, 0)));
        }
    }
}
