using System;
using System.Collections.Generic;
using KestromEngine;
using Object = KestromEngine.Object;

namespace UIKitTests
{
    // A text field behind the UI input manager with the text fixture's font
    // (ASCII only), 8 x 1 at the centre of the screen (pixels 112 to 368 at y
    // 160), tapped and typed by scripted touches and keyboard lines.
    public static class InputFieldChecks
    {
        static SpriteInputField s_Field;
        static UIInputManager s_Manager;
        static List<string> s_Commits = new List<string>();
        static int s_Changes;

        public static string MakeField(TextAsset font, Material material, Camera camera, AudioSource sounds,
                                       int maxLength, bool secure)
        {
            s_Manager = TextKit.InputManager(font, material, camera);
            GameObject owner = Check.Make("Field", false);
            owner.transform.position = new Vector3(0f, 0f, 5f);
            s_Field = Check.Add<SpriteInputField>(owner);
            s_Field.width = 8f;
            s_Field.height = 1f;
            s_Field.anchor = SpriteRoot.AnchorPosition.MiddleCenter;
            s_Field.maxLength = maxLength;
            s_Field.secureEntry = secure;
            s_Field.caretSize = new Vector2(0.1f, 0.5f);
            s_Field.overflowSound = sounds;
            s_Commits.Clear();
            s_Changes = 0;
            s_Field.SetCommitHandler(field => s_Commits.Add(field.Content));
            s_Field.SetChangedHandler(control => ++s_Changes);
            owner.active = true;
            return "";
        }

        // The tap gave the field the focus; its caret shows.
        public static string Focused()
        {
            Check check = new Check();
            check.True(s_Field.caretSprite != null && s_Field.label != null, "caret and label made");
            check.True(ReferenceEquals(s_Manager.FocusObject, s_Field), "the field has the focus");
            check.True(!s_Field.caretSprite.IsHidden(), "the caret shows");
            return check.Failures();
        }

        public static string Text()
        {
            return s_Field.Text;
        }

        // The commits and the changes seen, as "commits:<c1>|<c2> changes:<n>".
        public static string Heard()
        {
            return "commits:" + string.Join("|", s_Commits.ToArray()) + " changes:" + s_Changes;
        }

        public static string LabelText()
        {
            return s_Field.label.Text;
        }

        // The caret after the last glyph the font showed (glyph 4, "hllo").
        public static string CaretAfterTheLastGlyphShown(int glyphs)
        {
            Check check = new Check();
            Vector3 afterLastGlyph = s_Field.transform.InverseTransformPoint(s_Field.label.GetCaretPosition(glyphs));
            check.Near(afterLastGlyph, s_Field.caretSprite.transform.localPosition, "the caret after the last glyph shown");
            return check.Failures();
        }

        public static string FocusEnded()
        {
            Check check = new Check();
            check.True(s_Manager.FocusObject == null, "the focus ended");
            check.True(s_Field.caretSprite.IsHidden(), "the caret hidden");
            return check.Failures();
        }

        // Outside play: the first outline takes the snapshot; margins changed
        // behind the field's back then move the text area, whose four edges
        // the next outline draws in its colour.
        public static string EditTimeMarginsMoveTheOutlinedTextArea()
        {
            Check check = new Check();
            Color colour = new Color(0f, 0f, 0f, 0f);
            List<Vector3> ends = new List<Vector3>();
            KitGizmos.SetColor = c => colour = c;
            KitGizmos.DrawLine = (from, to) => { ends.Add(from); ends.Add(to); };
            try
            {
                s_Field.OnDrawGizmos();
                ends.Clear();
                s_Field.margins = new Vector2(1f, 0.25f);
                s_Field.OnDrawGizmos();
            }
            finally
            {
                KitGizmos.UseGizmos();
            }
            check.Near(new Vector3(-3f, 0.25f, 0f), (Vector3)s_Field.areaTopLeft, "the area's top left moved in by the margins");
            check.Equal(new Color(1f, 0f, 0.5f, 1f), colour, "the outline's colour");
            check.Equal(8, ends.Count, "four edges");
            if (ends.Count == 8)
            {
                check.Near(new Vector3(-3f, 0.25f, 5f), ends[0], "the top edge from the top left");
                check.Near(new Vector3(3f, 0.25f, 5f), ends[1], "to the top right");
                check.Near(new Vector3(3f, -0.25f, 5f), ends[3], "the right edge down to the bottom right");
                check.Near(new Vector3(-3f, -0.25f, 5f), ends[5], "the bottom edge to the bottom left");
            }
            return check.Failures();
        }

        // Without a frame the deferred destruction of the label's and the
        // caret's meshes never runs: they go now, as does the keyboard.
        public static string ReleaseMeshes()
        {
            if (s_Field == null)
                return "";
            foreach (Component found in s_Field.GetComponentsInChildren(typeof(MeshFilter), true))
            {
                MeshFilter filter = (MeshFilter)found;
                if (filter.sharedMesh != null)
                    Object.DestroyImmediate(filter.sharedMesh);
            }
            s_Field = null;
            // The closed keyboard's native part goes with its finalizer.
            if (s_Manager != null)
                s_Manager.FocusObject = null;
            s_Manager = null;
            GC.Collect();
            GC.WaitForPendingFinalizers();
            return "";
        }
    }
}
