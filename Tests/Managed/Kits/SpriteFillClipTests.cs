using KestromEngine;
using NUnit.Framework;

namespace KestromUIKit.Tests
{
    // Fill and clipping move the corners and trim the frame's UVs by the
    // same fractions. The quad is 2 x 2 around the origin unless said.
    [TestFixture]
    public class SpriteFillClipTests : KitFakes
    {
        static readonly Rect s_Frame = new Rect(0.25f, 0.5f, 0.5f, 0.25f);
        static readonly Vector2 s_Whole = new Vector2(1f, 1f);

        Vector3 m_TopLeft, m_BottomRight;
        float m_ClipLeft, m_ClipRight, m_ClipTop, m_ClipBottom;

        [SetUp]
        public void CentredQuad()
        {
            m_TopLeft = new Vector3(-1f, 1f, 0f);
            m_BottomRight = new Vector3(1f, -1f, 0f);
            m_ClipLeft = m_ClipRight = m_ClipTop = m_ClipBottom = 0.125f;
        }

        void Clip(Rect clip)
        {
            SpriteGeometry.Clip(ref m_TopLeft, ref m_BottomRight, clip, ref m_ClipLeft, ref m_ClipRight, ref m_ClipTop,
                                ref m_ClipBottom);
        }

        static void AreEqual(Rect expected, Rect actual)
        {
            string what = "expected " + expected + " but was " + actual;
            Assert.AreEqual(expected.x, actual.x, 1e-6f, what);
            Assert.AreEqual(expected.y, actual.y, 1e-6f, what);
            Assert.AreEqual(expected.width, actual.width, 1e-6f, what);
            Assert.AreEqual(expected.height, actual.height, 1e-6f, what);
        }

        // Fill from the left keeps the left half: the right edge moves in and
        // the UVs keep the frame's left half.
        [Test]
        public void HalfFillFromTheLeftKeepsTheLeftHalfOfQuadAndFrame()
        {
            Vector2 keepRightHalf = new Vector2(0.5f, 1f);
            SpriteGeometry.Fill(ref m_TopLeft, ref m_BottomRight, s_Whole, keepRightHalf);
            Assert.AreEqual(new Vector3(-1f, 1f, 0f), m_TopLeft);
            Assert.AreEqual(new Vector3(0f, -1f, 0f), m_BottomRight);
            AreEqual(new Rect(s_Frame.x, s_Frame.y, s_Frame.width / 2f, s_Frame.height),
                     SpriteGeometry.FilledUVs(s_Frame, s_Whole, keepRightHalf, 1f, 1f, 1f, 1f));
        }

        // Fill from the bottom moves the top edge down and keeps the frame's bottom quarter.
        [Test]
        public void QuarterFillFromTheBottomKeepsTheBottomQuarter()
        {
            Vector2 keepQuarterHeight = new Vector2(1f, 0.25f);
            SpriteGeometry.Fill(ref m_TopLeft, ref m_BottomRight, keepQuarterHeight, s_Whole);
            Assert.AreEqual(new Vector3(-1f, -0.5f, 0f), m_TopLeft);
            Assert.AreEqual(new Vector3(1f, -1f, 0f), m_BottomRight);
            AreEqual(new Rect(s_Frame.x, s_Frame.y, s_Frame.width, s_Frame.height / 4f),
                     SpriteGeometry.FilledUVs(s_Frame, keepQuarterHeight, s_Whole, 1f, 1f, 1f, 1f));
        }

        // Filled and clipped (a progress bar cut by a scroll list's window):
        // the texture shown is the part of the frame under the visible quad,
        // as it lies under the whole quad, whichever edges fill and clip move.
        [TestCase(1f, 0.6f, 1f, 1f, -0.5f, -5f, 10f, 10f, TestName = "fill from the left, clip the left")]
        [TestCase(1f, 0.6f, 1f, 1f, -5f, -5f, 4.9f, 10f, TestName = "fill from the left, clip the right")]
        [TestCase(0.6f, 1f, 1f, 1f, 0f, -5f, 10f, 10f, TestName = "fill from the right, clip the left")]
        [TestCase(0.6f, 1f, 1f, 1f, -5f, -5f, 5.5f, 10f, TestName = "fill from the right, clip the right")]
        [TestCase(1f, 1f, 0.6f, 1f, -5f, -5f, 10f, 5f, TestName = "fill from the bottom, clip the top")]
        [TestCase(1f, 1f, 0.6f, 1f, -5f, -0.5f, 10f, 10f, TestName = "fill from the bottom, clip the bottom")]
        [TestCase(1f, 1f, 1f, 0.6f, -5f, 0f, 10f, 10f, TestName = "fill from the top, clip the bottom")]
        [TestCase(1f, 1f, 1f, 0.6f, -5f, -5f, 10f, 5.5f, TestName = "fill from the top, clip the top")]
        public void AFilledAndClippedQuadShowsTheFrameUnderIt(float keepFromRight, float keepFromLeft,
                                                              float keepFromBottom, float keepFromTop, float x, float y,
                                                              float w, float h)
        {
            Vector2 fillTopLeft = new Vector2(keepFromRight, keepFromBottom);
            Vector2 fillBottomRight = new Vector2(keepFromLeft, keepFromTop);
            SpriteGeometry.Fill(ref m_TopLeft, ref m_BottomRight, fillTopLeft, fillBottomRight);
            Clip(new Rect(x, y, w, h));
            // The whole quad spans -1 to 1 on both axes.
            AreEqual(new Rect(s_Frame.x + s_Frame.width * (m_TopLeft.x + 1f) / 2f,
                              s_Frame.y + s_Frame.height * (m_BottomRight.y + 1f) / 2f,
                              s_Frame.width * (m_BottomRight.x - m_TopLeft.x) / 2f,
                              s_Frame.height * (m_TopLeft.y - m_BottomRight.y) / 2f),
                     SpriteGeometry.FilledUVs(s_Frame, fillTopLeft, fillBottomRight, m_ClipLeft, m_ClipRight,
                                              m_ClipTop, m_ClipBottom));
        }

        [Test]
        public void ACoveringClipKeepsEveryFractionAndTheQuad()
        {
            Clip(new Rect(-5f, -5f, 10f, 10f));
            Assert.AreEqual(new[] { 1f, 1f, 1f, 1f }, new[] { m_ClipLeft, m_ClipRight, m_ClipTop, m_ClipBottom });
            Assert.AreEqual(new Vector3(-1f, 1f, 0f), m_TopLeft);
            Assert.AreEqual(new Vector3(1f, -1f, 0f), m_BottomRight);
            AreEqual(s_Frame, SpriteGeometry.ClippedUVs(s_Frame, 1f, 1f, 1f, 1f));
        }

        // Each edge in turn with half the quad outside: half remains, and the
        // UVs lose the same half of the frame.
        [TestCase(0f, -5f, 10f, 10f, 0f, 1f, 1f, -1f, 0.5f, 1f, 1f, 1f)]
        [TestCase(-5f, -5f, 5f, 10f, -1f, 1f, 0f, -1f, 1f, 0.5f, 1f, 1f)]
        [TestCase(-5f, -5f, 10f, 5f, -1f, 0f, 1f, -1f, 1f, 1f, 0.5f, 1f)]
        [TestCase(-5f, 0f, 10f, 10f, -1f, 1f, 1f, 0f, 1f, 1f, 1f, 0.5f)]
        public void HalfOutsideAnEdgeKeepsHalf(float x, float y, float w, float h, float left, float top, float right,
                                               float bottom, float clipLeft, float clipRight, float clipTop, float clipBottom)
        {
            Clip(new Rect(x, y, w, h));
            Assert.AreEqual(new Vector3(left, top, 0f), m_TopLeft);
            Assert.AreEqual(new Vector3(right, bottom, 0f), m_BottomRight);
            Assert.AreEqual(new[] { clipLeft, clipRight, clipTop, clipBottom },
                            new[] { m_ClipLeft, m_ClipRight, m_ClipTop, m_ClipBottom });
            Rect uvs = SpriteGeometry.ClippedUVs(s_Frame, m_ClipLeft, m_ClipRight, m_ClipTop, m_ClipBottom);
            Assert.AreEqual(s_Frame.width * (clipLeft + clipRight - 1f), uvs.width, 1e-6f);
            Assert.AreEqual(s_Frame.height * (clipTop + clipBottom - 1f), uvs.height, 1e-6f);
            Assert.AreEqual(s_Frame.x + s_Frame.width * (1f - clipLeft), uvs.x, 1e-6f);
            Assert.AreEqual(s_Frame.y + s_Frame.height * (1f - clipBottom), uvs.y, 1e-6f);
        }

        // A quad wholly right of the clip collapses onto the clip's right
        // edge; wholly below it, onto its bottom edge.
        [Test]
        public void AQuadWhollyOutsideCollapsesOntoTheEdge()
        {
            Clip(new Rect(-10f, -1f, 5f, 2f));
            Assert.AreEqual(-5f, m_TopLeft.x);
            Assert.AreEqual(-5f, m_BottomRight.x);
            Assert.LessOrEqual(m_ClipRight, 0f);

            CentredQuad();
            Clip(new Rect(-1f, 3f, 2f, 2f));
            Assert.AreEqual(3f, m_TopLeft.y);
            Assert.AreEqual(3f, m_BottomRight.y);
            Assert.LessOrEqual(m_ClipBottom, 0f);
        }

        // A degenerate quad would divide by zero; NaN edges compare false.
        // Neither clips, and a degenerate quad keeps its fractions as they were.
        [Test]
        public void ZeroSizeOrNaNEdgesNeverClip()
        {
            m_BottomRight.x = m_TopLeft.x;
            Clip(new Rect(-0.5f, -0.5f, 1f, 1f));
            Assert.AreEqual(new Vector3(-1f, 1f, 0f), m_TopLeft);
            Assert.AreEqual(new Vector3(-1f, -1f, 0f), m_BottomRight);
            Assert.AreEqual(0.125f, m_ClipLeft);

            CentredQuad();
            Clip(new Rect(float.NaN, float.NaN, float.NaN, float.NaN));
            Assert.AreEqual(new Vector3(-1f, 1f, 0f), m_TopLeft);
            Assert.AreEqual(new Vector3(1f, -1f, 0f), m_BottomRight);
            Assert.AreEqual(new[] { 1f, 1f, 1f, 1f }, new[] { m_ClipLeft, m_ClipRight, m_ClipTop, m_ClipBottom });
        }
    }
}
