using System;
using KestromEngine;
using Object = KestromEngine.Object;

namespace UIKitTests
{
    // The font cache, the sprite text component and its mesh in the engine,
    // over the fixture's font rasterised from DejaVu Sans (16 pixels, 95
    // glyphs, a 128 x 128 page) and its material.
    public static class SpriteTextChecks
    {
        static SpriteText s_Text;

        // ---- Font cache --------------------------------------------------------------------

        public static string CacheSharesOneFontWhilePlaying(TextAsset definition)
        {
            Check check = new Check();
            BitmapFont first = SpriteTextSupport.GetFont(definition);
            int cached = SpriteTextSupport.loadedFonts.Length;
            check.True(ReferenceEquals(first, SpriteTextSupport.GetFont(definition)), "one font for the asset");
            check.Equal(cached, SpriteTextSupport.loadedFonts.Length, "fonts cached");
            check.Equal(95, first.chars.Length, "glyphs");
            check.Equal(16, first.PixelSize, "nominal size from the negative size");
            check.Equal("DejaVu", first.face, "face");
            check.True(first.kerningCount > 0 && first.GetAdvance('T', 'a') < first.GetChar('a').xAdvance,
                       "the face's kerning pairs");
            check.True(SpriteTextSupport.GetFont(null) == null, "no asset, no font");
            return check.Failures();
        }

        public static string CacheParsesAgainInEditMode(TextAsset definition)
        {
            Check check = new Check();
            BitmapFont first = SpriteTextSupport.GetFont(definition);
            int cached = SpriteTextSupport.loadedFonts.Length;
            BitmapFont second = SpriteTextSupport.GetFont(definition);
            check.True(!ReferenceEquals(first, second), "a fresh font per request");
            check.Equal(cached, SpriteTextSupport.loadedFonts.Length, "it replaces the cached one");
            check.Equal(95, second.chars.Length, "glyphs");
            return check.Failures();
        }

        // ---- Text -----------------------------------------------------------------------------

        // No font, no input manager: a warning, and SetText is ignored until SetFont.
        public static string SetTextBeforeAFontIsIgnored(TextAsset definition, Material material)
        {
            Check check = new Check();
            SpriteText text = TextKit.Text("No Font", null, material, null);
            text.GetTopLeft();
            text.SetText("Hello");
            check.Equal("Text", text.Text, "the placeholder stays");
            check.Equal(0, text.GetVertices().Length, "nothing built");
            text.SetFont(definition, material);
            text.SetText("Hello");
            check.Equal("Hello", text.DisplayText, "with a font");
            check.Equal(20, text.GetVertices().Length, "five quads");
            text.SetText("");
            check.Equal("", text.PlainText, "plain text");
            check.Equal("", text.DisplayText, "shown text");
            check.Equal(5, TextKit.Zeroed(text.GetVertices(), 0, 4), "every quad at the origin");
            check.Equal(Vector3.zero, text.GetTopLeft(), "no corners");
            return check.Failures();
        }

        public static string MissingCharactersGoOrTakeNoSpace(TextAsset definition, Material material)
        {
            Check check = new Check();
            SpriteText text = TextKit.Text("Missing", definition, material, null);
            text.SetText("caf\u00e9!");
            check.Equal("caf!", text.Text, "stripped from the text");
            check.Equal("caf!", text.DisplayText, "and from what is shown");
            text.removeMissingChars = false;
            text.SetText("caf\u00e9!");
            check.Equal("caf\u00e9!", text.DisplayText, "kept");
            Vector3[] quads = text.GetVertices();
            check.Equal(quads[12], quads[14], "a zero-size quad");
            BitmapFont font = text.font;
            float advance = text.worldUnitsPerTexel * (font.GetChar('c').xAdvance + font.GetAdvance('c', 'a') +
                                                       font.GetAdvance('a', 'f'));
            float bang = advance + text.worldUnitsPerTexel * font.GetChar('!').offset.x;
            check.Near(bang, quads[16].x, 1e-5f, "the next glyph follows f");
            return check.Failures();
        }

        // Through the control's Text: the label is made on the first
        // non-empty text with the manager's font and material.
        public static string ControlsHearOfEveryRebuild(TextAsset definition, Material material)
        {
            Check check = new Check();
            TextKit.InputManager(definition, material);
            GameObject owner = Check.Make("Button", false);
            Check.Add<BoxCollider>(owner);
            RecordingSpriteControl control = Check.Add<RecordingSpriteControl>(owner);
            control.width = 2f;
            control.height = 1f;
            control.anchor = SpriteRoot.AnchorPosition.MiddleCenter;
            control.labelInCollider = true;
            owner.active = true;
            control.ownCollider = false;
            Callbacks.Take();
            control.Text = "";
            check.True(control.label == null, "an empty text makes no label");
            control.Text = "Play";
            SpriteText label = control.label;
            check.True(label != null, "a label");
            if (label == null)
                return check.Failures();
            // The first refit starts the label, whose own rebuild reports as well.
            string first = Callbacks.Take();
            check.True(first.StartsWith("U ") && first.EndsWith("M U "), "refit and measure, then the text refits: " + first);
            check.Equal(SpriteControlBase.LabelName, label.name, "name");
            check.True(label.transform.parent == control.transform, "a child of the control");
            check.True(label.fontAsset == definition && label.font != null, "the manager's font");
            check.True(label.GetComponent(typeof(MeshRenderer)) != null && label.texture != null, "the manager's material");
            check.True(ReferenceEquals(label.parentControl, control), "owned by the control");
            check.Equal(SpriteText.KindA.MiddleCenter, label.anchor, "anchor");
            check.Equal(SpriteText.KindB.Center, label.alignment, "alignment");
            check.Equal(-0.1f, label.offsetZ, "depth offset");
            check.True(label.pixelPerfect, "pixel-perfect");
            label.SetText("Again");
            check.Equal("U M ", Callbacks.Take(), "every rebuild");
            control.labelInCollider = false;
            label.SetText("Once more");
            check.Equal("M ", Callbacks.Take(), "without labelInCollider only the measure");
            control.labelInCollider = true;
            label.SetText("A much longer label");
            Callbacks.Take();
            BoxCollider box = (BoxCollider)owner.GetComponent(typeof(BoxCollider));
            Vector3 labelWidth = label.GetBottomRight() - label.GetTopLeft();
            check.True(box.size.x >= labelWidth.x - 1e-4f && box.size.x > 2f, "the collider encloses the label");
            check.True(box.isTrigger, "a trigger");
            check.True(control.outerBottomRight.x - control.outerTopLeft.x >= labelWidth.x - 1e-4f,
                       "the outer edges enclose the label");

            GameObject plain = Check.Make("Panel", true);
            RecordingUIControl other = Check.Add<RecordingUIControl>(plain);
            other.labelInCollider = true;
            SpriteText free = TextKit.Text("Caption", definition, material, t => t.parentControl = other);
            free.SetText("x");
            check.Equal("UI.U ", Callbacks.Take(), "a non-sprite control refits");
            other.labelInCollider = false;
            free.SetText("y");
            check.Equal("", Callbacks.Take(), "unless its label does not count");
            return check.Failures();
        }

        public static string AControlWithoutInputManagerMakesNoLabel()
        {
            Check check = new Check();
            GameObject owner = Check.Make("Lonely", false);
            RecordingSpriteControl control = Check.Add<RecordingSpriteControl>(owner);
            owner.active = true;
            control.Text = "Play";
            check.True(control.label == null, "no label");
            check.Equal("Play", control.Text, "the text is kept");
            return check.Failures();
        }

        // A pixel-perfect text 10 units in front of the camera, off its axis.
        public static string SetUpPixelPerfect(TextAsset definition, Material material, Camera camera)
        {
            s_Text = TextKit.Text("Perfect", definition, material, t =>
            {
                t.pixelPerfect = true;
                t.renderCamera = camera;
                t.text = "H\nH";
            });
            s_Text.transform.position = new Vector3(0.75f, -0.5f, 10f);
            return "";
        }

        public static string AFontPixelIsAScreenPixel(Camera camera)
        {
            Check check = new Check();
            BitmapFontChar glyph = s_Text.font.GetChar('H');
            Vector3[] quads = s_Text.GetVertices();
            Transform place = s_Text.transform;
            Vector3 topLeft = camera.WorldToScreenPoint(place.TransformPoint(quads[0]));
            Vector3 bottomRight = camera.WorldToScreenPoint(place.TransformPoint(quads[2]));
            Vector3 secondLine = camera.WorldToScreenPoint(place.TransformPoint(quads[8]));
            check.Near(glyph.uvRect.width * s_Text.font.textureWidth, bottomRight.x - topLeft.x, 0.05f, "width in pixels");
            check.Near(glyph.uvRect.height * s_Text.font.textureHeight, topLeft.y - bottomRight.y, 0.05f, "height in pixels");
            check.Near(1.1f * s_Text.font.LineHeight, topLeft.y - secondLine.y, 0.05f, "line span in pixels");
            check.Near(16f, s_Text.characterSize / s_Text.worldUnitsPerScreenPixel, 1e-3f, "the nominal size in pixels");
            return check.Failures();
        }

        public static string SettersAndQueries(TextAsset definition, Material material)
        {
            Check check = new Check();
            SpriteText text = TextKit.Text("Queries", definition, material, t => t.text = "ab");
            check.True(!text.started, "not started");
            Vector3 topLeft = text.GetTopLeft();
            check.True(text.started && text.GetBottomRight().x > topLeft.x, "the corner query starts the text");
            text.SetPersistent(true);
            text.SetPersistent(false);
            check.True(text.IsPersistent, "persistence is never switched off");
            Rect3D clip = new Rect3D(new Rect(-10f, -10f, 10.01f, 20f));
            text.SetClippingRect(clip);
            check.Near(0.01f, text.BottomRight.x, 1e-5f, "clipped");
            text.ClearClipping();
            check.True(text.BottomRight.x > 0.1f, "unclipped");
            text.Clipped = true;
            check.Near(0.01f, text.BottomRight.x, 1e-5f, "the stored rectangle again");
            text.Clipped = false;
            text.transform.position = new Vector3(1f, 2f, 3f);
            text.SetLineSpacing(1.1f);
            text.SetText("ab\ncd");
            check.Equal(2, text.GetLineCount(), "lines");
            float span = text.LineSpan;
            check.True(span > 0f, "a line span");
            check.Near(new Vector3(1f, 2f - 2f * span + (span - text.BaseHeight), 3f), text.GetCaretPosition(3),
                       "the caret at the second line's start, in world space");
            text.Hide(true);
            check.True(text.IsHidden && !((MeshRenderer)text.GetComponent(typeof(MeshRenderer))).enabled, "hidden");
            return check.Failures();
        }

        static Mesh s_DestroyedMesh;

        // Destroying a text stops its animations only through an existing
        // manager (none is made for it) and takes its own mesh along.
        public static string DestroyAText(TextAsset definition, Material material)
        {
            Check check = new Check();
            SpriteText text = TextKit.Text("Doomed", definition, material, null);
            text.GetTopLeft();
            s_DestroyedMesh = text.mesh;
            check.True(s_DestroyedMesh != null, "a mesh of its own");
            Object.DestroyImmediate(text.gameObject);
            check.True(!ZarnAnimManager.Exists, "no animation manager made");
            return check.Failures();
        }

        public static string TheDestroyedTextsMeshIsGone()
        {
            Check check = new Check();
            check.True(s_DestroyedMesh == null, "the text's mesh went with it");
            return check.Failures();
        }

        // Edit mode: a changed setting re-initialises the text.
        public static string TheEditorRefreshFollowsChangedSettings(TextAsset definition, Material material)
        {
            Check check = new Check();
            SpriteText text = TextKit.Text("Edited", definition, material, null);
            text.RefreshInEditor();
            float before = text.worldUnitsPerTexel;
            text.characterSize = 2f;
            text.RefreshInEditor();
            check.Near(2f * before, text.worldUnitsPerTexel, 1e-6f, "the new size applies");
            text.hideAtStart = true;
            text.RefreshInEditor();
            check.True(text.IsHidden, "hideAtStart hides at once");
            return check.Failures();
        }

        // ---- Mesh ------------------------------------------------------------------------------

        public static string SetUpStarted(TextAsset definition, Material material)
        {
            s_Text = TextKit.Text("Mesh", definition, material, null);
            return "";
        }

        // Normals exist only after an upload that recalculated them.
        public static string BuffersOnlyGrowAndNormalsFollowReplacement()
        {
            Check check = new Check();
            s_Text.SetText(new string('x', 20));
            check.Equal(20, s_Text.layout.capacity, "capacity 20");
            check.Equal(80, s_Text.mesh.normals.Length, "normals of new buffers");
            s_Text.SetText("xxxxx");
            check.Equal(20, s_Text.layout.capacity, "kept at 20");
            check.Equal(80, s_Text.GetVertices().Length, "the mesh keeps 20 quads");
            check.Equal(15, TextKit.Zeroed(s_Text.GetVertices(), 5, 19), "slots 5 to 19 at the origin");
            check.Equal(0, s_Text.mesh.normals.Length, "no recalculation");
            s_Text.SetText(new string('x', 21));
            check.Equal(21, s_Text.layout.capacity, "replaced for 21");
            check.Equal(84, s_Text.mesh.normals.Length, "recalculated once more");
            check.Equal(126, s_Text.mesh.triangles.Length, "six indices a quad");
            return check.Failures();
        }

        // More characters than one mesh holds are refused, not grown into
        // buffers whose uploads fail: the label draws again with a shorter text.
        public static string ALabelTooLongForAMeshIsRefusedAndDrawsAgainAfter()
        {
            Check check = new Check();
            s_Text.SetText(new string('x', 20));
            s_Text.SetText(new string('x', SpriteText.kMostCharacters + 1));
            check.Equal(20, s_Text.layout.capacity, "the buffers keep their size");
            check.Equal(20, TextKit.Zeroed(s_Text.GetVertices(), 0, 19), "nothing shown");
            s_Text.SetText("xxxxx");
            check.Equal(80, s_Text.GetVertices().Length, "the mesh holds its 20 quads");
            check.Equal(15, TextKit.Zeroed(s_Text.GetVertices(), 5, 19), "five characters shown");
            s_Text.SetText(new string('x', SpriteText.kMostCharacters));
            check.Equal(4 * SpriteText.kMostCharacters, s_Text.GetVertices().Length, "the longest label fits a mesh");
            return check.Failures();
        }

        // A stored tabSize beyond what a mesh shows wakes as the initial 4,
        // with one error; in range, tabs that would add more blanks than a
        // mesh shows refuse the text with one error, and the label draws
        // again after.
        public static string HostileTabSizes(TextAsset definition, Material material)
        {
            Check check = new Check();
            SpriteText title = TextKit.Text("Title", definition, material, t =>
            {
                t.tabSize = 100000000;
                t.text = "Title\tCaption";
            });
            title.GetTopLeft();
            check.Equal(4, title.tabSize, "the initial size");
            check.Equal("Title    Caption", title.DisplayText, "a tab of four blanks");
            SpriteText wide = TextKit.Text("Wide", definition, material, t => t.tabSize = SpriteText.kMostCharacters);
            wide.GetTopLeft();
            wide.SetText("\t\t");
            check.Equal("", wide.DisplayText, "two tabs of 16383 are refused");
            int slots = wide.GetVertices().Length / 4;
            check.Equal(slots, TextKit.Zeroed(wide.GetVertices(), 0, slots - 1), "nothing shown");
            wide.SetText("ok");
            check.Equal("ok", wide.DisplayText, "a later text shows");
            return check.Failures();
        }

        // Every rebuild of the benchmark's label (100 characters, two lines,
        // two colour tags) makes new strings: the shown and plain texts and
        // the lines hold about three times the shown characters, two bytes
        // each; with headers and the decimal tag's four numbers, eight small
        // strings. One buffer of 100 quads would be 4,800 bytes alone.
        public static string ARebuildAllocatesOnlyItsNewStrings(TextAsset definition, Material material)
        {
            Check check = new Check();
            check.Equal("", SpriteTextBench.SetUp(definition, material), "set-up");
            long perRebuild = 3L * (2L * SpriteTextBench.Label.DisplayText.Length) + 8L * 32L;
            long allocated = SpriteTextBench.AllocatedPerRebuild();
            check.True(allocated <= perRebuild, "a rebuild allocated " + allocated + " bytes, more than " + perRebuild);
            check.Equal("", SpriteTextBench.PlainMatchesTheLabel(), "the benchmark's baseline");
            return check.Failures();
        }

        // ---- Drawn ------------------------------------------------------------------------------

        // Its top-left corner at pixel column 2, row 12 from the top.
        public static string SetUpDrawn(TextAsset definition, Material material, string shown)
        {
            s_Text = TextKit.DrawnText("Drawn", definition, material, new Vector3(-30f / 32f, 20f / 32f, 0f));
            s_Text.SetText(shown);
            Check check = new Check();
            check.Equal(shown.Replace("[#FF0000]", ""), s_Text.DisplayText, "shown");
            return check.Failures();
        }

        // Everything right of x = 0 (pixel column 32) is cut away.
        public static void ClipAtTheMiddle()
        {
            s_Text.SetClippingRect(new Rect3D(new Rect(-1f, -1f, 1f, 2f)));
        }

        public static int DrawnObject()
        {
            return s_Text.gameObject.GetInstanceID();
        }
    }
}
