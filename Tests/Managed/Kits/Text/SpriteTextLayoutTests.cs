using KestromEngine;
using NUnit.Framework;
using Anchor = SpriteText.KindA;
using Alignment = SpriteText.KindB;

namespace KestromUIKit.Tests
{
    // Quads, corners, clipping and the caret. The monospace font at 0.1 world
    // units per texel: every glyph 0.8 x 1 at (0.1, -0.2) from the pen, an
    // advance of 1; the nominal size 1, the base 0.8.
    [TestFixture]
    public class SpriteTextLayoutTests : KitFakes
    {
        const float LineSpan = 1.5f;
        static readonly BitmapFont s_Mono = TextFixtures.Load(TextFixtures.Monospace());

        static SpriteTextLayout Layout(Anchor anchor, Alignment alignment, int capacity)
        {
            SpriteTextLayout layout = new SpriteTextLayout();
            layout.font = s_Mono;
            layout.worldUnitsPerTexel = 0.1f;
            layout.uvToWorld = new Vector2(10f, 10f);
            layout.characterSize = 1f;
            layout.lineSpan = LineSpan;
            layout.anchor = anchor;
            layout.alignment = alignment;
            layout.EnlargeMesh(capacity);
            return layout;
        }

        static void Lay(SpriteTextLayout layout, string shown)
        {
            layout.LayoutText(shown, true);
        }

        static void AssertNear(Vector3 expected, Vector3 actual, string what)
        {
            Assert.IsTrue(Vector3.Distance(expected, actual) < 1e-5f, what + ": expected " + expected + " but was " + actual);
        }

        static void AssertGlyphAt(SpriteTextLayout layout, int slot, float left, float top, string what)
        {
            Vector3[] v = layout.vertices;
            float z = layout.offsetZ;
            AssertNear(new Vector3(left, top, z), v[4 * slot], what + " top-left");
            AssertNear(new Vector3(left, top - 1f, z), v[4 * slot + 1], what + " bottom-left");
            AssertNear(new Vector3(left + 0.8f, top - 1f, z), v[4 * slot + 2], what + " bottom-right");
            AssertNear(new Vector3(left + 0.8f, top, z), v[4 * slot + 3], what + " top-right");
        }

        static void AssertZero(SpriteTextLayout layout, int slot)
        {
            for (int k = 0; k < 4; ++k)
                Assert.AreEqual(Vector3.zero, layout.vertices[4 * slot + k], "slot " + slot);
        }

        [Test]
        public void TwoLinesFillTheirSlotsAndTheLineFeedsSlotStaysEmpty()
        {
            SpriteTextLayout layout = Layout(Anchor.UpperLeft, Alignment.Left, 8);
            for (int i = 0; i < layout.vertices.Length; ++i)
                layout.vertices[i] = Vector3.one;
            Lay(layout, "ab\nc");
            AssertGlyphAt(layout, 0, 0.1f, -0.2f, "a");
            AssertGlyphAt(layout, 1, 1.1f, -0.2f, "b");
            AssertZero(layout, 2);
            AssertGlyphAt(layout, 3, 0.1f, -0.2f - LineSpan, "c");
            for (int slot = 4; slot < 8; ++slot)
                AssertZero(layout, slot);
            Assert.AreEqual(new[] { 0, 3, 1, 3, 2, 1 }, new[] { layout.triangles[0], layout.triangles[1], layout.triangles[2],
                                                                 layout.triangles[3], layout.triangles[4], layout.triangles[5] });
            Assert.AreEqual(11, layout.triangles[6 * 2 + 1], "slot 2's top-right");
        }

        // W 2, H = 2 lines of 1 plus one gap of 0.5.
        [TestCase(Anchor.UpperLeft, 0f, 0f)]
        [TestCase(Anchor.MiddleLeft, 0f, 1.25f)]
        [TestCase(Anchor.MiddleCenter, -1f, 1.25f)]
        [TestCase(Anchor.LowerRight, -2f, 2.5f)]
        [TestCase((Anchor)12, 0f, 0f)]
        public void TheAnchorPlacesTheBlocksCorners(Anchor anchor, float left, float top)
        {
            SpriteTextLayout layout = Layout(anchor, Alignment.Left, 4);
            layout.offsetZ = 2f;
            Lay(layout, "ab\nc");
            AssertNear(new Vector3(left, top, 2f), layout.topLeft, "top-left");
            AssertNear(new Vector3(left + 2f, top - 2.5f, 2f), layout.bottomRight, "bottom-right");
            Assert.AreEqual(2f, layout.totalWidth);
            AssertGlyphAt(layout, 3, left + 0.1f, top - 0.2f - LineSpan, "c");
        }

        [Test]
        public void AlignmentMovesEachLineWithinTheBlock()
        {
            SpriteTextLayout layout = Layout(Anchor.UpperLeft, Alignment.Right, 5);
            Lay(layout, "abc\nd");
            AssertGlyphAt(layout, 4, 2.1f, -0.2f - LineSpan, "right");
            layout.alignment = Alignment.Center;
            Lay(layout, "abc\nd");
            AssertGlyphAt(layout, 4, 1.1f, -0.2f - LineSpan, "centre");
        }

        [Test]
        public void OneLineIgnoresAlignmentAndItsBottomRightLiesAtZeroDepth()
        {
            SpriteTextLayout layout = Layout(Anchor.UpperLeft, Alignment.Right, 2);
            layout.offsetZ = 3f;
            Lay(layout, "ab");
            Assert.AreEqual(new Vector3(0.1f, -0.2f, 3f), layout.vertices[0]);
            Assert.AreEqual(3f, layout.topLeft.z);
            AssertNear(new Vector3(2f, -1f, 0f), layout.bottomRight, "bottom-right");
        }

        [Test]
        public void AMissingCharacterHasAZeroQuadAndNoAdvance()
        {
            SpriteTextLayout layout = Layout(Anchor.UpperLeft, Alignment.Left, 3);
            Lay(layout, "a\u00e9b");
            Vector3[] v = layout.vertices;
            Assert.AreEqual(v[4], v[6], "no width");
            Assert.AreEqual(v[4], v[5], "no height");
            AssertGlyphAt(layout, 2, 1.1f, -0.2f, "b");
        }

        [Test]
        public void KerningMovesThePen()
        {
            SpriteTextLayout layout = Layout(Anchor.UpperLeft, Alignment.Left, 2);
            layout.font = TextFixtures.Load(TextFixtures.Monospace('A', 'V', -3));
            Lay(layout, "AV");
            AssertGlyphAt(layout, 1, 0.8f, -0.2f, "V after A");
        }

        // The clip spans x 0.5 to 1: a's right half stays, b lies outside.
        [Test]
        public void ClippingCutsQuadsAndTheirUVsAndPullsTheCornersIn()
        {
            SpriteTextLayout layout = Layout(Anchor.UpperLeft, Alignment.Left, 2);
            layout.clipped = true;
            layout.localClipRect = new Rect(0.5f, -10f, 0.5f, 20f);
            Lay(layout, "ab");
            Vector3[] v = layout.vertices;
            Assert.AreEqual(0.5f, v[0].x, 1e-6f);
            Assert.AreEqual(0.5f, v[1].x, 1e-6f);
            Assert.AreEqual(0.9f, v[2].x, 1e-6f);
            Rect glyph = s_Mono.GetChar('a').uvRect;
            Assert.AreEqual(glyph.x + glyph.width * 0.5f, layout.uvs[0].x, 1e-6f, "half the texture area");
            Assert.AreEqual(glyph.x + glyph.width, layout.uvs[2].x, 1e-6f);
            Assert.AreEqual(0f, v[6].x - v[4].x, 1e-6f, "b has no width");
            Assert.AreEqual(0.5f, layout.topLeft.x, 1e-6f);
            Assert.AreEqual(1f, layout.bottomRight.x, 1e-6f);
            Assert.AreEqual(0f, layout.unclippedTopLeft.x);
            Assert.AreEqual(2f, layout.unclippedBottomRight.x, 1e-6f);
        }

        [Test]
        public void ClippingAtTheTopAndBottomCutsVertically()
        {
            SpriteTextLayout layout = Layout(Anchor.UpperLeft, Alignment.Left, 1);
            layout.clipped = true;
            // The glyph spans y -0.2 to -1.2; the clip keeps -0.7 to 5.
            layout.localClipRect = new Rect(-5f, -0.7f, 10f, 5.7f);
            Lay(layout, "a");
            Rect glyph = s_Mono.GetChar('a').uvRect;
            Assert.AreEqual(-0.7f, layout.vertices[1].y, 1e-6f);
            Assert.AreEqual(glyph.y + glyph.height * 0.5f, layout.uvs[1].y, 1e-6f);
            layout.localClipRect = new Rect(-5f, 0f, 10f, 5f);
            Lay(layout, "a");
            Assert.AreEqual(layout.vertices[0].y, layout.vertices[1].y, "wholly below: no height");
        }

        [Test]
        public void AShorterTextKeepsTheBuffersAndZeroesTheRest()
        {
            SpriteTextLayout layout = Layout(Anchor.UpperLeft, Alignment.Left, 20);
            Lay(layout, new string('a', 20));
            Vector3[] buffer = layout.vertices;
            Lay(layout, "aaaaa");
            Assert.AreSame(buffer, layout.vertices);
            Assert.AreEqual(20, layout.capacity);
            for (int slot = 5; slot < 20; ++slot)
                AssertZero(layout, slot);
        }

        [Test]
        public void AClearedMeshIsAllZeroInTheBaseColour()
        {
            SpriteTextLayout layout = Layout(Anchor.MiddleCenter, Alignment.Left, 2);
            Lay(layout, "ab");
            layout.color = new Color(0.2f, 0.4f, 0.6f, 1f);
            layout.ClearMesh();
            for (int i = 0; i < 8; ++i)
            {
                Assert.AreEqual(Vector3.zero, layout.vertices[i]);
                Assert.AreEqual(layout.color, layout.vertexColors[i]);
            }
            Assert.AreEqual(Vector3.zero, layout.topLeft);
            Assert.AreEqual(Vector3.zero, layout.unclippedBottomRight);
        }

        // "aaaaa\nb": W 5, the short line L 1.
        [Test]
        public void TheCaretFollowsAnchorAndAlignment()
        {
            SpriteTextLayout layout = Layout(Anchor.MiddleCenter, Alignment.Right, 7);
            const string shown = "aaaaa\nb";
            Lay(layout, shown);
            float baseline2 = -2f * LineSpan + (LineSpan - 0.8f) + layout.BlockHeight(2) / 2f;
            AssertNear(new Vector3(5f / 2f - 1f, baseline2, 0f), layout.GetCaretLocalPosition(shown, 6), "short line's start");
            AssertNear(new Vector3(2.5f, baseline2, 0f), layout.GetCaretLocalPosition(shown, 7), "past the end");
            layout.anchor = Anchor.UpperLeft;
            layout.alignment = Alignment.Left;
            Lay(layout, shown);
            AssertNear(new Vector3(2f, -LineSpan + (LineSpan - 0.8f), 0f), layout.GetCaretLocalPosition(shown, 2),
                       "inside the first line");
            AssertNear(new Vector3(5f, -LineSpan + (LineSpan - 0.8f), 0f), layout.GetCaretLocalPosition(shown, 5),
                       "on the line feed: after the line's last character");
            AssertNear(new Vector3(0f, -0.8f, 0f), layout.GetCaretLocalPosition("", 0), "an empty text");
        }
    }
}
