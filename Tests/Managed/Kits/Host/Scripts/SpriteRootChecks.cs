using KestromEngine;
using Anchor = SpriteRoot.AnchorPosition;

namespace UIKitTests
{
    // Own-mesh sprites: the quad in the engine mesh, the switch to batching,
    // size requests, copies, and the fill and clip operations end to end.
    // A sprite whose Awake fails while s_Fail is set: the engine starts it all the same.
    public class SpriteFailingToWake : TestSprite
    {
        public static bool s_Fail;

        public override void Awake()
        {
            if (s_Fail)
                throw new System.InvalidOperationException("this sprite does not wake");
            base.Awake();
        }
    }

    public static class SpriteRootChecks
    {
        static readonly Rect s_Frame = new Rect(0.25f, 0.5f, 0.5f, 0.25f);
        static GameObject s_Holder;
        static GameObject s_Copy;

        // A holder of two sprites, and its copy, whose parts carry no copy's
        // name; the copy of the second fails to wake.
        public static string CopyAHolderOfSprites()
        {
            s_Holder = Check.Make("Holder", true);
            Check.Sprite("Child", 1f, 1f, null).transform.parent = s_Holder.transform;
            Check.Sprite<SpriteFailingToWake>("Sleepy", 1f, 1f, null).transform.parent = s_Holder.transform;
            SpriteFailingToWake.s_Fail = true;
            try
            {
                s_Copy = (GameObject)Object.Instantiate(s_Holder);
            }
            finally
            {
                SpriteFailingToWake.s_Fail = false;
            }
            Check.Own(s_Copy);
            return "";
        }

        public static string DestroyTheCopy()
        {
            Object.Destroy(s_Copy);
            return "";
        }

        // The copies started and went: the originals still have their meshes.
        public static string TheOriginalsKeepTheirMeshes()
        {
            Check check = new Check();
            foreach (Transform part in s_Holder.transform)
            {
                SpriteRoot sprite = (SpriteRoot)part.GetComponent(typeof(SpriteRoot));
                SpriteMeshData own = sprite.spriteMesh as SpriteMeshData;
                check.True(own != null && own.mesh != null, part.name + " has its mesh");
                try
                {
                    sprite.SetSize(2f, 2f);
                }
                catch (System.Exception exception)
                {
                    check.True(false, part.name + " threw " + exception.GetType().Name);
                }
            }
            return check.Failures();
        }

        public static string OwnMeshQuadInBothWindings()
        {
            Check check = new Check();
            Color orange = new Color(1f, 0.5f, 0f, 1f);
            foreach (SpriteRoot.WindingOrder winding in new[] { SpriteRoot.WindingOrder.Clockwise,
                                                                SpriteRoot.WindingOrder.CounterClockwise })
            {
                TestSprite sprite = Check.Sprite("Own", 2f, 1f, s =>
                {
                    s.anchor = Anchor.UpperLeft;
                    s.offset = new Vector3(1f, 0f, 0f);
                    s.color = orange;
                    s.winding = winding;
                });
                string what = winding + ": ";
                MeshFilter filter = (MeshFilter)sprite.GetComponent(typeof(MeshFilter));
                check.True(filter != null && sprite.renderer != null, what + "Awake adds a MeshFilter and a MeshRenderer");
                check.True(sprite.spriteMesh is SpriteMeshData, what + "the mesh object is the own mesh");
                if (filter == null)
                    continue;
                Mesh mesh = filter.sharedMesh;
                float right = winding == SpriteRoot.WindingOrder.Clockwise ? 3f : -1f;
                Vector3[] expected = { new Vector3(1f, 0f, 0f), new Vector3(1f, -1f, 0f), new Vector3(right, -1f, 0f),
                                       new Vector3(right, 0f, 0f) };
                Vector3[] vertices = mesh.vertices;
                check.Equal(4, vertices.Length, what + "vertex count");
                for (int k = 0; k < 4 && k < vertices.Length; ++k)
                    check.Near(expected[k], vertices[k], what + "vertex " + k);
                check.Equal("0 3 1 3 2 1", string.Join(" ", System.Array.ConvertAll(mesh.triangles, i => i.ToString())),
                            what + "triangles");
                Color first = mesh.colors[0];
                check.Near(0.5f, first.g, 1f / 255f, what + "vertex colour green");
                check.Equal(vertices.Length, sprite.GetVertices().Length, what + "GetVertices copies the mesh's");
            }
            return check.Failures();
        }

        public static string SetManagedDropsRendererAndFilterAtOnce()
        {
            Check check = new Check();
            TestSprite sprite = Check.Sprite("Switching", 1f, 1f, null);
            sprite.SetManaged(true);
            check.True(sprite.GetComponent(typeof(MeshFilter)) == null, "the MeshFilter is gone");
            check.True(sprite.renderer == null, "the renderer is gone");
            check.True(sprite.spriteMesh == null, "no mesh object until a manager assigns an entry");
            check.Equal(0, sprite.GetVertices().Length, "no vertices without an entry");
            sprite.SetDrawLayer(4);
            check.Equal(4, sprite.drawLayer, "a managed sprite without an entry stores its draw layer");
            sprite.SetManaged(false);
            check.True(sprite.spriteMesh is SpriteMeshData && sprite.renderer != null, "unmanaged again: an own mesh");
            sprite.SetDrawLayer(7);
            check.Equal(4, sprite.drawLayer, "an own-mesh sprite ignores draw layers");
            return check.Failures();
        }

        // An unknown plane stores no size and writes nothing, yet the handler
        // hears of the request; so does an unknown anchor keep its corners.
        public static string RequestsOnUnknownPlanesAndAnchors()
        {
            Check check = new Check();
            TestSprite sprite = Check.Sprite("Planes", 2f, 2f, s => s.anchor = Anchor.MiddleCenter);
            Vector3 before = sprite.spriteMesh.vertices[0];
            string heard = "";
            sprite.resizeHandler = (w, h, s) => heard += Check.Text(w) + "x" + Check.Text(h) + (s == sprite ? "" : "?");
            sprite.plane = (SpriteRoot.SpritePlane)5;
            sprite.SetSize(5f, 6f);
            check.Equal(2f, sprite.width, "width kept");
            check.Equal(before, sprite.spriteMesh.vertices[0], "vertex 0 kept");
            check.Equal("5x6", heard, "the handler heard the request");

            sprite.plane = SpriteRoot.SpritePlane.XY;
            sprite.SetAnchor((Anchor)12);
            check.Equal(before, sprite.spriteMesh.vertices[0], "an unknown anchor keeps the corners");
            return check.Failures();
        }

        // Zero-size UVs would make auto-resizing divide by zero.
        public static string ZeroUVSizeBecomesTiny()
        {
            Check check = new Check();
            TestSprite sprite = Check.Sprite("Tiny", 1f, 1f, null);
            sprite.uvRect = new Rect(0.5f, 0.5f, 0f, 0f);
            sprite.CalcSize();
            check.Equal(1e-7f, sprite.uvRect.width, "width");
            check.Equal(1e-7f, sprite.uvRect.height, "height");
            return check.Failures();
        }

        public static string CopyTakesSettingsButNotState()
        {
            Check check = new Check();
            TestSprite source = Check.Sprite("Source", 3f, 4f, s =>
            {
                s.plane = SpriteRoot.SpritePlane.XZ;
                s.winding = SpriteRoot.WindingOrder.CounterClockwise;
                s.offset = new Vector3(1f, 2f, 3f);
                s.anchor = Anchor.LowerRight;
                s.pixelDimensions = new Vector2(1f, 2f);
                s.autoResize = true;
                s.color = new Color(0f, 1f, 0f, 0.5f);
                s.drawLayer = 6;
            });
            source.SetUVs(s_Frame);
            TestSprite copy = Check.Sprite("Copy", 1f, 1f, null);
            Vector3 vertexBefore = copy.spriteMesh.vertices[0];
            SPRITE_FRAME frameBefore = copy.frameInfo;
            copy.Copy(source);
            check.Equal(source.plane, copy.plane, "plane");
            check.Equal(source.winding, copy.winding, "winding");
            check.Equal(source.offset, copy.offset, "offset");
            check.Equal(source.anchor, copy.anchor, "anchor");
            check.Equal(source.pixelDimensions, copy.pixelDimensions, "pixelDimensions");
            check.Equal(true, copy.autoResize, "autoResize");
            check.Equal(source.uvRect, copy.uvRect, "uvRect");
            check.Equal(3f, copy.width, "width");
            check.Equal(4f, copy.height, "height");
            check.Equal(6, copy.drawLayer, "drawLayer");
            check.Equal(source.color, copy.color, "color");
            check.Equal(frameBefore.uvs, copy.frameInfo.uvs, "the frame is not copied");
            check.Equal(vertexBefore, copy.spriteMesh.vertices[0], "the size is not applied");
            return check.Failures();
        }

        // Fill from the left on a 2-unit centred sprite, through the sprite.
        public static string FillSettersMoveCornersAndUVs()
        {
            Check check = new Check();
            TestSprite sprite = Check.Sprite("Bar", 2f, 2f, s => s.anchor = Anchor.MiddleCenter);
            sprite.SetUVs(s_Frame);
            sprite.SetHorizontalFillFromLeft(0.5f);
            Vector3[] quad = sprite.spriteMesh.vertices;
            check.Near(new Vector3(-1f, 1f, 0f), quad[0], "half: top-left");
            check.Near(new Vector3(0f, -1f, 0f), quad[2], "half: bottom-right");
            Vector2[] uvs = sprite.spriteMesh.uvs;
            check.Near(s_Frame.x, uvs[0].x, 1e-6f, "half: left UV");
            check.Near(s_Frame.x + s_Frame.width / 2f, uvs[2].x, 1e-6f, "half: right UV");

            sprite.SetHorizontalFillFromLeft(1f);
            check.Equal(false, sprite.filled, "1 switches fill off");
            check.Equal(s_Frame, sprite.uvRect, "1 restores the frame");
            check.Near(new Vector3(1f, -1f, 0f), sprite.spriteMesh.vertices[2], "1 restores the corner");

            sprite.SetVerticalFillFromTop(-0.3f);
            check.Equal(0f, sprite.fillBottomRight.y, "-0.3 is limited to 0");
            sprite.SetVerticalFillFromTop(1.7f);
            check.Equal(1f, sprite.fillBottomRight.y, "1.7 is limited to 1");
            check.Equal(false, sprite.filled, "and switches fill off");
            return check.Failures();
        }

        // Clipping against a world rectangle: half off the left keeps half of
        // the quad and of the UVs; after Unclip a fill shows what a sprite
        // never clipped shows.
        public static string ClipThenUnclipThenFill()
        {
            Check check = new Check();
            TestSprite clippedSprite = Check.Sprite("Clipped", 2f, 2f, s => s.anchor = Anchor.MiddleCenter);
            TestSprite plainSprite = Check.Sprite("Plain", 2f, 2f, s => s.anchor = Anchor.MiddleCenter);
            clippedSprite.SetUVs(s_Frame);
            plainSprite.SetUVs(s_Frame);
            clippedSprite.transform.position = new Vector3(10f, 0f, 0f);
            clippedSprite.SetClippingRect(new Rect3D(new Rect(10f, -5f, 10f, 10f)));
            check.Equal(0.5f, clippedSprite.clipLeft, "half off the left");
            check.Near(new Vector3(0f, 1f, 0f), clippedSprite.spriteMesh.vertices[0], "clipped top-left");
            check.Near(s_Frame.x + s_Frame.width / 2f, clippedSprite.spriteMesh.uvs[0].x, 1e-6f, "clipped left UV");

            clippedSprite.Unclip();
            clippedSprite.SetHorizontalFillFromRight(0.25f);
            plainSprite.SetHorizontalFillFromRight(0.25f);
            for (int k = 0; k < 4; ++k)
            {
                check.Equal(plainSprite.spriteMesh.uvs[k], clippedSprite.spriteMesh.uvs[k], "uv " + k);
                check.Near(plainSprite.spriteMesh.vertices[k], clippedSprite.spriteMesh.vertices[k], "vertex " + k);
            }
            return check.Failures();
        }

        // The missing-manager error is checked by the driver; the sprite has no mesh object.
        public static string ManagedWithoutManager()
        {
            Check check = new Check();
            TestSprite sprite = Check.Sprite("Orphan Sprite", 1f, 1f, s => s.managed = true);
            check.True(sprite.spriteMesh == null, "no mesh object");
            check.Equal(Vector3.zero, SpriteRoot.GetCenterPoint(sprite), "no centre without a mesh object");
            sprite.SetColor(Color.black);
            sprite.Hide(true);
            check.Equal(Color.black, sprite.color, "the colour is stored");
            check.Equal(true, sprite.IsHidden(), "the hidden flag is stored");
            return check.Failures();
        }
    }
}
