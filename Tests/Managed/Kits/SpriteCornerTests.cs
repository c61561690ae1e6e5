using KestromEngine;
using NUnit.Framework;
using Anchor = SpriteRoot.AnchorPosition;
using Plane = SpriteRoot.SpritePlane;
using Winding = SpriteRoot.WindingOrder;

namespace KestromUIKit.Tests
{
    // The quad's corners: the anchor table, the winding mirror and the
    // vertex writes on each plane.
    [TestFixture]
    public class SpriteCornerTests : KitFakes
    {
        static readonly Vector2 s_Scale = new Vector2(0.5f, 0.5f);
        static readonly Vector2 s_TopLeftOffset = new Vector2(-1f, 1f);
        static readonly Vector2 s_BottomRightOffset = new Vector2(1f, -1f);

        static void Corners(Anchor anchor, float w, float h, Winding winding, out Vector3 topLeft, out Vector3 bottomRight)
        {
            topLeft = bottomRight = Vector3.zero;
            SpriteGeometry.AnchorCorners(anchor, w, h, s_Scale, s_TopLeftOffset, s_BottomRightOffset, ref topLeft,
                                         ref bottomRight);
            SpriteGeometry.ApplyWinding(winding, ref topLeft, ref bottomRight);
        }

        // Every anchor on every plane in both windings, against corners worked
        // out from the anchor's column (left, centre, right) and row (upper,
        // middle, lower); the default frame makes TextureOffset the centre.
        [Test]
        public void CornersOverAnchorsPlanesAndWindings()
        {
            const float w = 4f, h = 2f;
            Vector3 offset = new Vector3(10f, 20f, 30f);
            Vector3[] quad = new Vector3[4];
            for (int a = 0; a <= 9; ++a)
            {
                int column = a == 9 ? 1 : a % 3, row = a == 9 ? 1 : a / 3;
                float left = -0.5f * column * w, top = 0.5f * row * h;
                foreach (Winding winding in new[] { Winding.Clockwise, Winding.CounterClockwise })
                {
                    float sign = winding == Winding.CounterClockwise ? -1f : 1f;
                    float l = sign * left, r = sign * (left + w), t = top, b = top - h;
                    Vector3 topLeft, bottomRight;
                    Corners((Anchor)a, w, h, winding, out topLeft, out bottomRight);
                    foreach (Plane plane in new[] { Plane.XY, Plane.XZ, Plane.ZY })
                    {
                        string what = (Anchor)a + " " + winding + " " + plane;
                        Assert.IsTrue(SpriteGeometry.WriteQuad(quad, plane, offset, topLeft, bottomRight), what);
                        float[] xs = { l, l, r, r }, ys = { t, b, b, t };
                        for (int k = 0; k < 4; ++k)
                        {
                            Vector3 expected = plane == Plane.XY ? new Vector3(10f + xs[k], 20f + ys[k], 30f)
                                             : plane == Plane.XZ ? new Vector3(10f + xs[k], 20f, 30f + ys[k])
                                                                 : new Vector3(10f, 20f + ys[k], 30f + xs[k]);
                            Assert.AreEqual(expected, quad[k], what + " vertex " + k);
                        }
                    }
                }
            }
        }

        [Test]
        public void CounterClockwiseMirrorsAnUpperLeftQuad()
        {
            Vector3 topLeft, bottomRight;
            Corners(Anchor.UpperLeft, 2f, 1f, Winding.CounterClockwise, out topLeft, out bottomRight);
            Assert.AreEqual(0f, topLeft.x);
            Assert.AreEqual(-2f, bottomRight.x);
        }

        [Test]
        public void TextureOffsetFollowsTheFrameOffsets()
        {
            Vector3 topLeft = Vector3.zero, bottomRight = Vector3.zero;
            SpriteGeometry.AnchorCorners(Anchor.TextureOffset, 4f, 2f, new Vector2(0.25f, 0.5f), new Vector2(-2f, 0.5f),
                                         new Vector2(1f, -1.5f), ref topLeft, ref bottomRight);
            Assert.AreEqual(new Vector3(-2f, 0.5f, 0f), topLeft);
            Assert.AreEqual(new Vector3(1f, -1.5f, 0f), bottomRight);
        }

        [Test]
        public void AnUnknownAnchorKeepsTheCornersAndAnUnknownPlaneWritesNothing()
        {
            Vector3 topLeft = new Vector3(-7f, 7f, 0f), bottomRight = new Vector3(7f, -7f, 0f);
            SpriteGeometry.AnchorCorners((Anchor)12, 4f, 2f, s_Scale, s_TopLeftOffset, s_BottomRightOffset, ref topLeft,
                                         ref bottomRight);
            Assert.AreEqual(new Vector3(-7f, 7f, 0f), topLeft);
            Assert.AreEqual(new Vector3(7f, -7f, 0f), bottomRight);

            Vector3[] quad = { Vector3.one, Vector3.one, Vector3.one, Vector3.one };
            Assert.IsFalse(SpriteGeometry.WriteQuad(quad, (Plane)5, Vector3.zero, topLeft, bottomRight));
            CollectionAssert.AreEqual(new[] { Vector3.one, Vector3.one, Vector3.one, Vector3.one }, quad);
        }

        // Vertex 0 and 2 span the quad; the axis off the plane is the offset's.
        [TestCase(Plane.XY, 1f, -2f, 5f)]
        [TestCase(Plane.XZ, 1f, 9f, -2f)]
        [TestCase(Plane.ZY, 8f, -2f, 1f)]
        [TestCase((Plane)7, 1f, -2f, 5f)]
        public void CenterPointOnEachPlane(Plane plane, float x, float y, float z)
        {
            Vector3 a = new Vector3(0f, -1f, 0f), c = new Vector3(2f, -3f, 2f);
            if (plane == Plane.XZ)
            {
                a = new Vector3(0f, 0f, -1f);
                c = new Vector3(2f, 0f, -3f);
            }
            Assert.AreEqual(new Vector3(x, y, z), SpriteGeometry.CenterPoint(plane, a, c, new Vector3(8f, 9f, 5f)));
        }
    }
}
