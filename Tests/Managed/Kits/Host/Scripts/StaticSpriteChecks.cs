using KestromEngine;

namespace UIKitTests
{
    // The static sprite's pixel rectangle, copies and edit-mode refresh. Its
    // sprites draw through their own mesh with no material, so each check
    // gives the texture size itself.
    public static class StaticSpriteChecks
    {
        static StaticSprite Sprite(string name, Vector2 corner, Vector2 size)
        {
            return Check.Sprite<StaticSprite>(name, 1f, 1f, s =>
            {
                s.imageCorner = corner;
                s.imageSize = size;
            });
        }

        // corner x, corner y, width, height -> uvRect on a 256 x 256 texture.
        static readonly float[][] s_Rectangles =
        {
            new float[] { 0, 255, 256, 256, 0, 0, 1, 1 },
            new float[] { 0, 127, 128, 128, 0, 1 - 127 / 255f, 0.5f, 0.5f },
            new float[] { 255, 255, 0, 0, 1, 0, 0, 0 },
        };

        public static string PixelRectangleToUVs()
        {
            Check check = new Check();
            foreach (float[] row in s_Rectangles)
            {
                StaticSprite sprite = Sprite("Image", new Vector2(row[0], row[1]), new Vector2(row[2], row[3]));
                check.Equal(new Rect(0f, 0f, 0f, 0f), sprite.uvRect, "no texture size: the zero rectangle");
                sprite.SetTextureSize(256, 256);
                sprite.InitUVs();
                string what = "corner (" + row[0] + ", " + row[1] + ") size " + row[2];
                check.Near(row[4], sprite.uvRect.x, 1e-6f, what + ": x");
                check.Near(row[5], sprite.uvRect.y, 1e-6f, what + ": y");
                check.Near(row[6], sprite.uvRect.width, 1e-6f, what + ": width");
                check.Near(row[7], sprite.uvRect.height, 1e-6f, what + ": height");
                check.Equal(sprite.uvRect, sprite.frameInfo.uvs, what + ": the image is the frame");
            }
            return check.Failures();
        }

        // An inset of 2 pixels: resizing widens the rectangle outward from
        // its inset corner; moving the corner insets all four sides again.
        public static string ResizeWidensAndMoveInsets()
        {
            Check check = new Check();
            StaticSprite sprite = Sprite("Inset", new Vector2(0f, 255f), new Vector2(128f, 128f));
            sprite.SetTextureSize(256, 256);
            sprite.InitUVs();
            sprite.SetPixelDimensions(2f, 2f);
            float d = 2f / 256f;
            check.Near(0.5f - 2f * d, sprite.uvRect.width, 1e-6f, "inset on both sides");
            sprite.SetImageSize(256, 256);
            check.Near(d, sprite.uvRect.x, 1e-6f, "resized: the corner stays inset");
            check.Near(1f, sprite.uvRect.width, 1e-6f, "resized: the full width from the inset corner");
            check.Near(1f + d, sprite.uvRect.xMax, 1e-6f, "resized: the right edge moved out by the inset");
            check.Near(1f + d, sprite.spriteMesh.uvs[3].x, 1e-6f, "the mesh shows it");
            sprite.SetImageCorner(0, 255);
            check.Near(d, sprite.uvRect.x, 1e-6f, "moved: left inset");
            check.Near(d, sprite.uvRect.y, 1e-6f, "moved: bottom inset");
            check.Near(1f - d, sprite.uvRect.xMax, 1e-6f, "moved: right inset");
            check.Near(1f - d, sprite.uvRect.yMax, 1e-6f, "moved: top inset");
            return check.Failures();
        }

        // No states; another class lends only the root's settings, another
        // static sprite its image and size too.
        public static string StatesAndCopies()
        {
            Check check = new Check();
            StaticSprite sprite = Sprite("Copy", new Vector2(4f, 8f), new Vector2(16f, 32f));
            check.Equal(-1, sprite.GetStateIndex("anything"), "no state index");
            Rect before = sprite.uvRect;
            sprite.SetState(3);
            check.Equal(before, sprite.uvRect, "SetState changes nothing");
            check.Equal(new Vector2(16f, 32f), sprite.GetDefaultPixelSize(null, null), "the default size is the image's");

            TestSprite other = Check.Sprite("Other", 3f, 2f, s => s.color = Color.yellow);
            sprite.Copy(other);
            check.Equal(Color.yellow, sprite.color, "the root's settings");
            check.Equal(new Vector2(4f, 8f), sprite.imageCorner, "its own corner kept");

            StaticSprite source = Sprite("Source", new Vector2(64f, 128f), new Vector2(8f, 8f));
            source.SetSize(5f, 4f);
            sprite.Copy(source);
            check.Equal(new Vector2(64f, 128f), sprite.imageCorner, "the source's corner");
            check.Equal(new Vector2(8f, 8f), sprite.imageSize, "the source's size");
            check.Equal(5f, sprite.width, "the source's width");
            check.Near(new Vector3(-2.5f, 2f, 0f), sprite.spriteMesh.vertices[0], "resized");

            StaticSprite made = StaticSprite.Create("Made", new Vector3(1f, 2f, 3f), Quaternion.Euler(0f, 0f, 90f));
            Check.Own(made.gameObject);
            check.Near(new Vector3(1f, 2f, 3f), made.transform.position, "created in place");
            check.True(made.spriteMesh is SpriteMeshData, "with its own mesh");
            return check.Failures();
        }

        // Edit mode: a changed corner is seen by the snapshot and applied.
        public static string EditModeSeesTheImage()
        {
            Check check = new Check();
            StaticSprite sprite = Sprite("Edited", new Vector2(0f, 255f), new Vector2(128f, 128f));
            sprite.SetTextureSize(256, 256);
            sprite.RefreshInEditor();
            check.True(sprite.settingsSnapshot is StaticSpriteSnapshot, "the static sprite's snapshot");
            sprite.imageCorner = new Vector2(128f, 255f);
            sprite.RefreshInEditor();
            check.Near(128f / 255f, sprite.uvRect.x, 1e-6f, "the moved corner applied");
            check.Equal(new Vector2(128f, 255f), ((StaticSpriteSnapshot)sprite.settingsSnapshot).imageCorner, "captured again");
            return check.Failures();
        }
    }
}
