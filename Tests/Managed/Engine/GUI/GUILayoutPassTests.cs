using System;
using KestromEngine;
using NUnit.Framework;

namespace KestromEngine.Tests
{
    // The four size passes over hand-built trees of entries and groups.
    [TestFixture]
    public class GUILayoutPassTests : GUIFixture
    {
        static GUILayoutGroup Row(params GUILayoutEntry[] children)
        {
            GUILayoutGroup row = new GUILayoutGroup();
            row.isVertical = false;
            foreach (GUILayoutEntry child in children)
                row.Add(child);
            return row;
        }

        static GUILayoutGroup Column(params GUILayoutEntry[] children)
        {
            GUILayoutGroup column = new GUILayoutGroup();
            foreach (GUILayoutEntry child in children)
                column.Add(child);
            return column;
        }

        static GUIStyle Style(int left, int right, int top, int bottom)
        {
            GUIStyle style = new GUIStyle();
            style.margin.left = left;
            style.margin.right = right;
            style.margin.top = top;
            style.margin.bottom = bottom;
            return style;
        }

        [TestCase(150f, new float[] { 0, 50, 100 }, 50f, TestName = "AtTheirWidthTheyLieSideBySide")]
        [TestCase(300f, new float[] { 0, 100, 200 }, 100f, TestName = "TheSpareWidthIsSharedByWeight")]
        public void ThreeEntriesOfFiftyInARow(float width, float[] xs, float eachWidth)
        {
            GUILayoutGroup row = Row(new GUILayoutEntry(50, 50, 10, 10, GUIStyle.none),
                                     new GUILayoutEntry(50, 50, 10, 10, GUIStyle.none),
                                     new GUILayoutEntry(50, 50, 10, 10, GUIStyle.none));
            row.CalcWidth();
            row.SetHorizontal(0, width);
            for (int i = 0; i < 3; ++i)
            {
                Assert.AreEqual(xs[i], row.entries[i].rect.x, "entry " + i);
                Assert.AreEqual(eachWidth, row.entries[i].rect.width, "entry " + i);
            }
        }

        [Test]
        public void AWeightOfTenThousandTakesNearlyAllTheSpareWidth()
        {
            GUILayoutEntry space = new GUILayoutEntry(0, 0, 0, 0, GUILayoutUtility.spaceStyle);
            space.stretchWidth = 10000;
            GUILayoutEntry button = new GUILayoutEntry(50, 50, 10, 10, GUIStyle.none);
            GUILayoutGroup row = Row(space, button);
            row.CalcWidth();
            row.SetHorizontal(0, 50 + 10001);
            Assert.AreEqual(10000, space.rect.width);
            Assert.AreEqual(51, button.rect.width);
            Assert.AreEqual(10000, button.rect.x);
        }

        [Test]
        public void AColumnOfSpacesKeepsNoOuterMargin()
        {
            GUILayoutGroup column = Column(new GUILayoutEntry(0, 0, 10, 10, GUILayoutUtility.spaceStyle),
                                           new GUILayoutEntry(0, 0, 10, 10, GUILayoutUtility.spaceStyle));
            column.CalcWidth();
            Assert.AreEqual(0, column.margin.left);
            Assert.AreEqual(0, column.margin.right);
            Assert.AreEqual(0, column.childMinWidth);
            Assert.AreEqual(0, column.minWidth);
        }

        [Test]
        public void AGroupWithoutStylePassesItsChildrensMarginsUp()
        {
            GUIStyle margins = Style(5, 7, 0, 0);
            GUILayoutGroup column = Column(new GUILayoutEntry(20, 20, 10, 10, margins));
            column.CalcWidth();
            Assert.AreEqual(5, column.margin.left);
            Assert.AreEqual(7, column.margin.right);
            Assert.AreEqual(20, column.minWidth, "the margins are outside the group");

            GUILayoutGroup fixedHeight = Column(new GUILayoutEntry(20, 20, 10, 10, margins));
            fixedHeight.ApplyOptions(new[] { GUILayout.Height(40) });
            fixedHeight.CalcWidth();
            Assert.AreEqual(0, fixedHeight.margin.left, "a height option keeps them inside");
            Assert.AreEqual(32, fixedHeight.minWidth, "as padding");
        }

        [Test]
        public void ARowsHeightLeavesOutItsChildrensTopAndBottomMargins()
        {
            GUIStyle margins = Style(0, 0, 4, 6);
            GUILayoutGroup row = Row(new GUILayoutEntry(20, 20, 16, 16, margins),
                                     new GUILayoutEntry(20, 20, 12, 12, margins));
            row.CalcHeight();
            Assert.AreEqual(16, row.minHeight);
            Assert.AreEqual(4, row.margin.top);
            Assert.AreEqual(6, row.margin.bottom);

            GUILayoutGroup column = Column(new GUILayoutEntry(20, 20, 16, 16, margins),
                                           new GUILayoutEntry(20, 20, 12, 12, margins));
            column.CalcHeight();
            Assert.AreEqual(16 + 6 + 12, column.minHeight, "a column counts the larger margin between");
        }

        [Test]
        public void ANarrowerWrappedTextIsTaller()
        {
            GUIStyle wrapping = new GUIStyle();
            wrapping.wordWrap = true;
            GUIContent text = new GUIContent(new string('w', 20));
            float[] heights = new float[2];
            float[] widths = { 160, 40 };
            for (int i = 0; i < 2; ++i)
            {
                GUIWordWrapEntry entry = new GUIWordWrapEntry(wrapping, text, null);
                GUILayoutGroup column = Column(entry);
                column.CalcWidth();
                Assert.AreEqual(160, entry.maxWidth, "measured when no width is given");
                column.SetHorizontal(0, widths[i]);
                column.CalcHeight();
                heights[i] = entry.minHeight;
            }
            Assert.AreEqual(16, heights[0]);
            Assert.AreEqual(64, heights[1]);
        }

        [Test]
        public void AWrappedTextKeepsTheHeightItsOptionsForce()
        {
            GUIStyle wrapping = new GUIStyle();
            wrapping.wordWrap = true;
            GUIWordWrapEntry entry = new GUIWordWrapEntry(wrapping, new GUIContent(new string('w', 20)),
                                                          new[] { GUILayout.Height(30) });
            entry.SetHorizontal(0, 40);
            entry.CalcHeight();
            Assert.AreEqual(30, entry.minHeight);
            Assert.AreEqual(30, entry.maxHeight);
        }

        [Test]
        public void AnEmptyGroupStoresItsVerticalPlaceAndStops()
        {
            GUILayoutGroup empty = Column();
            empty.SetVertical(5, 40);
            Assert.AreEqual(5, empty.rect.y);
            Assert.AreEqual(40, empty.rect.height);
        }

        // (kind, value, expected min width, max width, min height, max height, stretch width, stretch height),
        // from an entry of 10-20 × 30-40 that stretches sideways.
        [TestCase(0, 15f, 15f, 15f, 30f, 40f, 0, 0, TestName = "FixedWidth")]
        [TestCase(1, 35f, 10f, 20f, 35f, 35f, 1, 0, TestName = "FixedHeight")]
        [TestCase(2, 25f, 25f, 25f, 30f, 40f, 1, 0, TestName = "MinWidthRaisesTheMaximum")]
        [TestCase(3, 5f, 5f, 5f, 30f, 40f, 0, 0, TestName = "MaxWidthLowersTheMinimum")]
        [TestCase(4, 50f, 10f, 20f, 50f, 50f, 1, 0, TestName = "MinHeightRaisesTheMaximum")]
        [TestCase(5, 32f, 10f, 20f, 30f, 32f, 1, 0, TestName = "MaxHeight")]
        [TestCase(6, 3, 10f, 20f, 30f, 40f, 3, 0, TestName = "StretchWidth")]
        [TestCase(7, 2, 10f, 20f, 30f, 40f, 1, 2, TestName = "StretchHeight")]
        [TestCase(9, "anything", 10f, 20f, 30f, 40f, 1, 0, TestName = "KindsWithoutEffect")]
        [TestCase(13, 4, 10f, 20f, 30f, 40f, 1, 0, TestName = "SpacingLeavesAnEntry")]
        public void AnOptionChangesAnEntry(int kind, object value, float minWidth, float maxWidth, float minHeight,
                                           float maxHeight, int stretchWidth, int stretchHeight)
        {
            GUILayoutEntry entry = new GUILayoutEntry(10, 20, 30, 40, GUIStyle.none,
                                                      new[] { new GUILayoutOption(kind, value) });
            Assert.AreEqual(new[] { minWidth, maxWidth, minHeight, maxHeight },
                            new[] { entry.minWidth, entry.maxWidth, entry.minHeight, entry.maxHeight });
            Assert.AreEqual(stretchWidth, entry.stretchWidth);
            Assert.AreEqual(stretchHeight, entry.stretchHeight);
        }

        [Test]
        public void AMaximumBelowTheMinimumBecomesIt()
        {
            GUILayoutEntry entry = new GUILayoutEntry(10, 5, 30, 0, GUIStyle.none, new GUILayoutOption[0]);
            Assert.AreEqual(10, entry.maxWidth);
            Assert.AreEqual(0, entry.maxHeight, "no maximum is left alone");
        }

        [Test]
        public void GroupOptionsRecordTheirAxisAndSetSpacing()
        {
            GUILayoutGroup group = Column();
            group.ApplyOptions(new[] { GUILayout.MaxWidth(80), new GUILayoutOption(13, 4) });
            Assert.IsTrue(group.widthOptionsGiven);
            Assert.IsFalse(group.heightOptionsGiven);
            Assert.AreEqual(4, group.spacing);
        }

        [Test]
        public void AnIntForAFloatOptionRaisesTheCastError()
        {
            Assert.Throws<InvalidCastException>(
                () => new GUILayoutEntry(0, 0, 0, 0, GUIStyle.none, new[] { new GUILayoutOption(0, 15) }));
        }

        [Test]
        public void TheDiagnosticTextShowsTheTreeIndented()
        {
            GUILayoutGroup column = Column(new GUILayoutEntry(20, 20, 10, 10, GUIStyle.none));
            string[] lines = column.ToString().Split('\n');
            Assert.AreEqual(3, lines.Length);
            StringAssert.Contains("GUILayoutGroup", lines[0]);
            StringAssert.StartsWith("    ", lines[1]);
            StringAssert.Contains("GUILayoutEntry", lines[1]);
            Assert.AreEqual("}", lines[2]);
        }

        // ---- The scroll group ---------------------------------------------------------------------

        GUIScrollGroup ScrollGroup(float contentWidth, float contentHeight)
        {
            GUIScrollGroup scroll = new GUIScrollGroup();
            scroll.Add(new GUILayoutEntry(contentWidth, contentWidth, contentHeight, contentHeight, GUIStyle.none));
            scroll.horizontalScrollbarStyle = new GUIStyle();
            scroll.horizontalScrollbarStyle.fixedHeight = 12;
            scroll.horizontalScrollbarStyle.margin.top = 2;
            scroll.verticalScrollbarStyle = new GUIStyle();
            scroll.verticalScrollbarStyle.fixedWidth = 10;
            scroll.verticalScrollbarStyle.margin.left = 3;
            return scroll;
        }

        [Test]
        public void AScrollGroupAsksForLittleAndRemembersItsContentsSize()
        {
            GUIScrollGroup scroll = ScrollGroup(100, 80);
            scroll.CalcWidth();
            Assert.AreEqual(100, scroll.calcMinWidth);
            Assert.AreEqual(32, scroll.minWidth);

            GUIScrollGroup sized = ScrollGroup(100, 80);
            sized.minWidth = 50;
            sized.maxWidth = 70;
            sized.CalcWidth();
            Assert.AreEqual(50, sized.minWidth, "a given minimum is kept");
            Assert.AreEqual(70, sized.maxWidth);
            Assert.AreEqual(0, sized.stretchWidth);
        }

        [Test]
        public void ContentWiderThanTheAreaGetsAHorizontalBar()
        {
            GUIScrollGroup scroll = ScrollGroup(100, 80);
            scroll.CalcWidth();
            scroll.SetHorizontal(0, 60);
            Assert.IsTrue(scroll.needsHorizontalScrollbar);
            Assert.AreEqual(100, scroll.clientWidth);
            Assert.AreEqual(100, scroll.entries[0].rect.width);
            Assert.AreEqual(60, scroll.rect.width);
            scroll.CalcHeight();
            Assert.AreEqual(80 + 12 + 2, scroll.calcMinHeight, "the bar's height is added");

            GUIScrollGroup fits = ScrollGroup(100, 80);
            fits.CalcWidth();
            fits.SetHorizontal(0, 150);
            Assert.IsFalse(fits.needsHorizontalScrollbar);
            Assert.AreEqual(150, fits.clientWidth);
        }

        [Test]
        public void ContentThatFitsTheHeightTakesTheVisibleHeight()
        {
            GUIScrollGroup scroll = ScrollGroup(100, 80);
            scroll.CalcWidth();
            scroll.SetHorizontal(0, 150);
            scroll.CalcHeight();
            scroll.SetVertical(0, 120);
            Assert.AreEqual(120, scroll.clientHeight);
            Assert.AreEqual(120, scroll.rect.height);
        }

        [Test]
        public void ContentTallerThanTheAreaIsLaidOutBesideTheVerticalBar()
        {
            GUIScrollGroup scroll = ScrollGroup(100, 80);
            scroll.CalcWidth();
            scroll.SetHorizontal(0, 150);
            scroll.CalcHeight();
            scroll.SetVertical(0, 50);
            Assert.AreEqual(150 - 10 - 3, scroll.clientWidth);
            Assert.AreEqual(150, scroll.rect.width, "the area keeps its width");
            Assert.AreEqual(80, scroll.clientHeight);
            Assert.AreEqual(50, scroll.rect.height, "and its height");
            Assert.AreEqual(80, scroll.entries[0].rect.height);
        }
    }
}
