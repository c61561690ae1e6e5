using KestromEngine;
using NUnit.Framework;

namespace KestromUIKit.Tests
{
    // Texture pixels to UVs and the UV writes of a quad.
    [TestFixture]
    public class SpriteUVTests : KitFakes
    {
        static readonly Vector2 s_Texture = new Vector2(64f, 64f);

        [Test]
        public void PixelCornersMapToTheTextureCorners()
        {
            Assert.AreEqual(new Vector2(0f, 1f), SpriteGeometry.PixelCoordToUV(s_Texture, new Vector2(0f, 0f)));
            Assert.AreEqual(new Vector2(1f, 0f), SpriteGeometry.PixelCoordToUV(s_Texture, new Vector2(63f, 63f)));
        }

        [TestCase(0f, 64f)]
        [TestCase(64f, 0f)]
        public void AnUnknownTextureSizeGivesZero(float w, float h)
        {
            Vector2 size = new Vector2(w, h);
            Assert.AreEqual(Vector2.zero, SpriteGeometry.PixelCoordToUV(size, new Vector2(3f, 3f)));
            Assert.AreEqual(Vector2.zero, SpriteGeometry.PixelSizeToUV(size, new Vector2(3f, 3f)));
        }

        [Test]
        public void AOnePixelInsetOnA64TextureIsOne64thEachSide()
        {
            Vector2 inset = SpriteGeometry.PixelSizeToUV(s_Texture, new Vector2(1f, 1f));
            Assert.AreEqual(new Vector2(1f / 64f, 1f / 64f), inset);
            Rect r = SpriteGeometry.Inset(new Rect(0f, 0f, 1f, 1f), inset);
            Assert.AreEqual(1f / 64f, r.x);
            Assert.AreEqual(1f / 64f, r.y);
            Assert.AreEqual(1f - 2f / 64f, r.width, 1e-6f);
            Assert.AreEqual(1f - 2f / 64f, r.height, 1e-6f);
        }

        [Test]
        public void UVsGoTopLeftBottomLeftBottomRightTopRight()
        {
            Vector2[] uvs = new Vector2[4];
            SpriteGeometry.WriteUVs(uvs, new Rect(0.25f, 0.5f, 0.5f, 0.25f));
            CollectionAssert.AreEqual(new[] { new Vector2(0.25f, 0.75f), new Vector2(0.25f, 0.5f),
                                              new Vector2(0.75f, 0.5f), new Vector2(0.75f, 0.75f) }, uvs);
        }

        // Pixel rows count down, so a pixel rectangle gives a negative UV
        // height and, pixel-perfect, a negative quad height; the two cancel:
        // the vertex higher on screen still takes the higher texture row.
        [Test]
        public void PixelCoordinateUVsDrawUpright()
        {
            Vector2 topLeftUV = SpriteGeometry.PixelCoordToUV(s_Texture, new Vector2(0f, 0f));
            Vector2 bottomRightUV = SpriteGeometry.PixelCoordToUV(s_Texture, new Vector2(32f, 16f));
            Rect uvRect = new Rect(topLeftUV.x, topLeftUV.y, bottomRightUV.x - topLeftUV.x, bottomRightUV.y - topLeftUV.y);
            Assert.Less(uvRect.height, 0f);

            float unitsPerTexel = 0.01f;
            Vector3 topLeft = Vector3.zero, bottomRight = Vector3.zero;
            SpriteGeometry.AnchorCorners(SpriteRoot.AnchorPosition.MiddleCenter, unitsPerTexel * uvRect.width * 64f,
                                         unitsPerTexel * uvRect.height * 64f, new Vector2(0.5f, 0.5f),
                                         new Vector2(-1f, 1f), new Vector2(1f, -1f), ref topLeft, ref bottomRight);
            Vector3[] quad = new Vector3[4];
            Vector2[] uvs = new Vector2[4];
            SpriteGeometry.WriteQuad(quad, SpriteRoot.SpritePlane.XY, Vector3.zero, topLeft, bottomRight);
            SpriteGeometry.WriteUVs(uvs, uvRect);
            for (int k = 0; k < 4; ++k)
            {
                int other = k ^ 1; // the vertex above or below
                if (quad[k].y > quad[other].y)
                    Assert.Greater(uvs[k].y, uvs[other].y, "vertex " + k);
            }
            Assert.AreEqual(1f, Mathf.Max(uvs[0].y, uvs[1].y));
        }
    }
}
