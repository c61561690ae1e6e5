using KestromEngine;
using Anchor = SpriteRoot.AnchorPosition;

namespace UIKitTests
{
    // Sprites measured by a camera and drawn on Mesa. Each set-up runs
    // before the first frame; the driver steps one and then checks or draws.
    public static class SpriteDrawChecks
    {
        static TestSprite s_Sprite;

        // A pixel-perfect sprite of a whole 64 x 64 texture, 10 units in
        // front of the camera and off its axis.
        public static string SetUpPixelPerfect(Camera camera)
        {
            s_Sprite = Check.Sprite("Perfect", 0f, 0f, s =>
            {
                s.pixelPerfect = true;
                s.renderCamera = camera;
                s.anchor = Anchor.MiddleCenter;
                SPRITE_FRAME frame = new SPRITE_FRAME(0f);
                frame.uvs = new Rect(0f, 0f, 1f, 1f);
                s.frameInfo = frame;
            });
            s_Sprite.transform.position = new Vector3(0.75f, -0.5f, 10f);
            s_Sprite.SetTextureSize(64, 64);
            return "";
        }

        public static string PixelPerfectFrameSpans64Pixels(Camera camera)
        {
            Check check = new Check();
            check.Equal(true, s_Sprite.IsStarted(), "started");
            Vector3[] quad = s_Sprite.spriteMesh.vertices;
            Transform place = s_Sprite.transform;
            Vector3 topLeft = camera.WorldToScreenPoint(place.TransformPoint(quad[0]));
            Vector3 bottomRight = camera.WorldToScreenPoint(place.TransformPoint(quad[2]));
            check.Near(64f, bottomRight.x - topLeft.x, 1f, "width in screen pixels");
            check.Near(64f, topLeft.y - bottomRight.y, 1f, "height in screen pixels");
            return check.Failures();
        }

        // A 1 x 1 sprite at the origin showing the right cell of the
        // material's 64 x 64 atlas, tinted.
        public static string SetUpDrawn(Material material, Color tint)
        {
            s_Sprite = Check.Sprite("Drawn", 1f, 1f, s =>
            {
                Check.Add<MeshRenderer>(s.gameObject).sharedMaterial = material;
                s.anchor = Anchor.MiddleCenter;
                s.color = tint;
                SPRITE_FRAME frame = new SPRITE_FRAME(0f);
                frame.uvs = new Rect(0.5f, 0f, 0.5f, 1f);
                s.frameInfo = frame;
            });
            Check check = new Check();
            check.Equal(new Vector2(64f, 64f), s_Sprite.textureSize, "the texture size comes from the material");
            return check.Failures();
        }

        public static int DrawnObject()
        {
            return s_Sprite.gameObject.GetInstanceID();
        }

        public static void FillHalfFromLeft()
        {
            s_Sprite.SetHorizontalFillFromLeft(0.5f);
        }

        // Clipped to the world rectangle right of x = -0.25.
        public static void ClipLeftQuarter()
        {
            s_Sprite.ResetFill();
            s_Sprite.SetClippingRect(new Rect3D(new Rect(-0.25f, -2f, 4f, 4f)));
        }
    }
}
