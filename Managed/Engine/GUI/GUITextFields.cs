namespace KestromEngine
{
    // Text fields, text areas and password fields, edited on the on-screen
    // keyboard: a tap opens it with the control's text, each repaint while
    // it is open copies its text back, and when the user is done the control
    // lets go of it and sets changed. Each control's TextEditor state object
    // holds its open keyboard between events.
    public partial class GUI
    {
        // What a password field draws; never the shared temporary, which
        // holds the field's result.
        static readonly GUIContent s_MaskedContent = new GUIContent();

        public static string TextField(Rect position, string text)
        {
            return TextField(position, text, -1, null);
        }

        public static string TextField(Rect position, string text, int maxLength)
        {
            return TextField(position, text, maxLength, null);
        }

        public static string TextField(Rect position, string text, GUIStyle style)
        {
            return TextField(position, text, -1, style);
        }

        public static string TextField(Rect position, string text, int maxLength, GUIStyle style)
        {
            return TextControl(position, GUIContent.Temp(text), false, maxLength, style);
        }

        // The content's text and image are edited; its tooltip is not passed.
        public static string TextField(Rect position, GUIContent content, int maxLength, GUIStyle style)
        {
            return TextControl(position, GUIContent.Temp(content.text, content.image), false, maxLength, style);
        }

        public static string TextArea(Rect position, string text)
        {
            return TextArea(position, text, -1, null);
        }

        public static string TextArea(Rect position, string text, int maxLength)
        {
            return TextArea(position, text, maxLength, null);
        }

        public static string TextArea(Rect position, string text, GUIStyle style)
        {
            return TextArea(position, text, -1, style);
        }

        public static string TextArea(Rect position, string text, int maxLength, GUIStyle style)
        {
            return TextControl(position, GUIContent.Temp(text), true, maxLength, style);
        }

        // A null style is the skin's text field or text area.
        static string TextControl(Rect position, GUIContent content, bool multiline, int maxLength, GUIStyle style)
        {
            int id = GUIUtility.GetControlID(FocusType.Keyboard, position);
            if (style == null)
                style = multiline ? skin.textArea : skin.textField;
            DoTextField(position, id, content, multiline, maxLength, style, null);
            return content.text;
        }

        public static string PasswordField(Rect position, string password, char maskChar)
        {
            return PasswordField(position, password, maskChar, -1, skin.textField);
        }

        public static string PasswordField(Rect position, string password, char maskChar, int maxLength)
        {
            return PasswordField(position, password, maskChar, maxLength, skin.textField);
        }

        public static string PasswordField(Rect position, string password, char maskChar, GUIStyle style)
        {
            return PasswordField(position, password, maskChar, -1, style);
        }

        // The password itself on every event until its keyboard is done;
        // then the keyboard's text, with changed set. A changed that was set
        // before stays set.
        public static string PasswordField(Rect position, string password, char maskChar, int maxLength,
                                           GUIStyle style)
        {
            GUIUtility.CheckOnGUI();
            password = password ?? "";
            EventType type = Event.current.type;
            string shown = type == EventType.Repaint || type == EventType.MouseDown ? Mask(password, maskChar) : password;
            GUIContent temp = GUIContent.Temp(shown);
            bool wasChanged = s_Changed;
            s_Changed = false;
            int id = GUIUtility.GetControlID(FocusType.Keyboard);
            DoTextField(position, id, temp, false, maxLength, style, password, maskChar);
            string result = s_Changed ? temp.text : password;
            s_Changed |= wasChanged;
            return result;
        }

        static string Mask(string text, char maskChar)
        {
            return string.IsNullOrEmpty(text) ? "" : new string(maskChar, text.Length);
        }

        public static void DoTextField(Rect position, int id, GUIContent content, bool multiline, int maxLength,
                                       GUIStyle style, string secureText)
        {
            DoTextField(position, id, content, multiline, maxLength, style, secureText, '*');
        }

        // With secureText the control is a password field: its keyboard
        // opens secure with that text, its editor refuses to copy, and it
        // draws only mask characters, the keyboard's text too.
        internal static void DoTextField(Rect position, int id, GUIContent content, bool multiline, int maxLength,
                                         GUIStyle style, string secureText, char maskChar)
        {
            content.text = LimitLength(content.text, maxLength);
            GUIUtility.CheckOnGUI();
            TextEditor editor = (TextEditor)GUIUtility.GetStateObject(typeof(TextEditor), id);
            editor.content.text = content.text;
            editor.SaveBackup();
            editor.position = position;
            editor.style = style;
            editor.multiline = multiline;
            editor.controlID = id;
            editor.isPasswordField = secureText != null;
            editor.ClampPos();

            Event evt = Event.current;
            switch (evt.type)
            {
                case EventType.MouseDown:
                    if (position.Contains(evt.mousePosition))
                        OpenKeyboard(id, editor, content, multiline, secureText);
                    break;
                case EventType.Repaint:
                    if (editor.keyboard != null)
                        FollowKeyboard(editor, content, maxLength);
                    GUIContent drawn = content;
                    if (secureText != null)
                    {
                        s_MaskedContent.text = Mask(content.text, maskChar);
                        drawn = s_MaskedContent;
                    }
                    style.Draw(position, drawn, id, false);
                    break;
            }
        }

        // The tapped control takes the keyboard: a control that had it stops
        // following it (the next keyboard shown hides it).
        static void OpenKeyboard(int id, TextEditor editor, GUIContent content, bool multiline, string secureText)
        {
            GUIUtility.hotControl = id;
            if (hotTextField != -1 && hotTextField != id)
                ((TextEditor)GUIUtility.GetStateObject(typeof(TextEditor), hotTextField)).keyboard = null;
            hotTextField = id;
            if (GUIUtility.keyboardControl != id)
                GUIUtility.keyboardControl = id;
            string text = secureText ?? content.text;
            editor.keyboard = GUINative.current.OpenKeyboard(text, multiline, secureText != null);
            Event.current.Use();
        }

        static void FollowKeyboard(TextEditor editor, GUIContent content, int maxLength)
        {
            GUINative native = GUINative.current;
            content.text = LimitLength(native.KeyboardText(editor.keyboard), maxLength);
            if (native.KeyboardDone(editor.keyboard))
            {
                editor.keyboard = null;
                s_Changed = true;
            }
        }

        // The first maxLength units (no limit when negative), never ending
        // on half a surrogate pair.
        internal static string LimitLength(string text, int maxLength)
        {
            if (text == null || maxLength < 0 || text.Length <= maxLength)
                return text;
            int length = maxLength;
            if (length > 0 && char.IsHighSurrogate(text[length - 1]))
                --length;
            return text.Substring(0, length);
        }
    }
}
