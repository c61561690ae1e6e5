using System;
using System.Collections.Generic;
using KestromEngine;
using Object = KestromEngine.Object;

namespace UIKitTests
{
    // A text field behind the input manager with the text fixture's font
    // (ASCII only), typed by calls as the manager's keyboard poll makes them,
    // started by hand.
    public static class InputFieldChecks
    {
        static SpriteInputField s_Field;
        static UIInputManager s_Manager;
        static List<string> s_Commits = new List<string>();
        static int s_Changes;

        public static string MakeField(TextAsset font, Material material, int maxLength, bool secure)
        {
            s_Manager = TextKit.InputManager(font, material);
            GameObject owner = Check.Make("Field", false);
            s_Field = Check.Add<SpriteInputField>(owner);
            s_Field.width = 8f;
            s_Field.height = 1f;
            s_Field.anchor = SpriteRoot.AnchorPosition.MiddleCenter;
            s_Field.maxLength = maxLength;
            s_Field.secureEntry = secure;
            s_Field.caretSize = new Vector2(0.1f, 0.5f);
            s_Commits.Clear();
            s_Changes = 0;
            s_Field.SetCommitHandler(field => s_Commits.Add(field.Content));
            s_Field.SetChangedHandler(control => ++s_Changes);
            owner.active = true;
            // No frame runs: the manager would poll a mouse this host lacks.
            s_Field.Start();
            return "";
        }

        public static string TheFocusAsksForASingleLineKeyboard()
        {
            Check check = new Check();
            check.True(s_Field.caretSprite != null && s_Field.label != null, "caret and label made");
            check.True(s_Field.AcceptsFocus(), "an enabled field takes the focus");
            KEYBOARD_INFO info = new KEYBOARD_INFO();
            info.multiLine = true;
            s_Field.multiline = true;
            s_Field.BeginKeyboardInput(ref info);
            check.True(!info.multiLine, "single line");
            check.True(!s_Field.caretSprite.IsHidden(), "the caret shows");
            return check.Failures();
        }

        static string Type(string typed, int caret)
        {
            s_Manager.FocusObject = s_Field;
            return s_Field.ApplyKeyboardText(typed, ref caret);
        }

        public static string TextTheFontLacksReachesTextAndCommitIntact()
        {
            Check check = new Check();
            string typed = "h\u00e9llo\U0001F600";
            Type(typed, typed.Length);
            check.Equal(typed, s_Field.Text, "the field's text");
            check.Equal(0, s_Commits.Count, "no commit while focused");
            check.Equal(1, s_Changes, "one change");
            s_Field.CommitKeyboardInput();
            check.Equal(typed, s_Commits.Count == 1 ? s_Commits[0] : "", "the commit");
            Vector3 afterLastGlyph = s_Field.transform.InverseTransformPoint(s_Field.label.GetCaretPosition(4));
            check.Near(afterLastGlyph, s_Field.caretSprite.transform.localPosition, "the caret after the last glyph shown");
            return check.Failures();
        }

        public static string TheLengthIsCutWithTheOverflowSound()
        {
            Check check = new Check();
            Type("abcdef", 6);
            check.Equal("abcde", s_Field.Text, "five kept");
            check.Equal(5, s_Field.caretIndex, "the caret at the end");
            check.Equal(0, s_Changes, "no change handler");
            Type("abcd\U0001F600", 6);
            check.Equal("abcd", s_Field.Text, "no half pair");
            return check.Failures();
        }

        public static string ALineBreakEndsASingleLineFieldAndCommitsOnce()
        {
            Check check = new Check();
            Type("a\nb", 3);
            check.Equal("ab", s_Field.Text, "the break dropped");
            check.True(s_Manager.FocusObject == null, "the focus ended");
            check.Equal(1, s_Commits.Count, "one commit");
            check.True(s_Field.caretSprite.IsHidden(), "the caret hidden");
            return check.Failures();
        }

        public static string ASecureFieldShowsAMask()
        {
            Check check = new Check();
            Type("s3cr\u00e9t", 6);
            check.Equal("s3cr\u00e9t", s_Field.Text, "the field keeps the text");
            check.Equal("******", s_Field.label.Text, "the label shows the mask");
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
