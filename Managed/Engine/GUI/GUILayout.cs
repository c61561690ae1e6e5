namespace KestromEngine
{
    // Controls without rectangles: each asks the layout for its place and
    // then runs the GUI control of the same name there.
    public class GUILayout
    {
        // What a slider measures for its size: four characters of its style.
        const string kSliderMeasure = "0000";
        // The stretch weight of a flexible space, far above any control's.
        const float kFlexibleSpaceWeight = 10000;

        static readonly GUIContent s_SliderMeasure = new GUIContent(kSliderMeasure);

        public static void Label(string text, params GUILayoutOption[] options)
        {
            GUIContent content = GUIContent.Temp(text);
            GUIStyle style = GUI.skin.label;
            GUI.Label(GUILayoutUtility.GetRect(content, style, options), content, style);
        }

        public static bool Button(GUIContent content, params GUILayoutOption[] options)
        {
            return DoButton(content, GUI.skin.button, options);
        }

        public static bool Button(string text, GUIStyle style, params GUILayoutOption[] options)
        {
            return DoButton(GUIContent.Temp(text), style, options);
        }

        static bool DoButton(GUIContent content, GUIStyle style, GUILayoutOption[] options)
        {
            return GUI.Button(GUILayoutUtility.GetRect(content, style, options), content, style);
        }

        public static string TextField(string text, params GUILayoutOption[] options)
        {
            return DoTextField(text, -1, false, GUI.skin.textField, options);
        }

        // While the field has keyboard focus it is measured with the text
        // being composed after its own.
        static string DoTextField(string text, int maxLength, bool multiline, GUIStyle style,
                                  GUILayoutOption[] options)
        {
            int id = GUIUtility.GetControlID(FocusType.Keyboard);
            GUIContent content = GUIContent.Temp(text);
            Rect position;
            string composition = GUIUtility.keyboardControl == id ? GUINative.current.compositionString : null;
            if (string.IsNullOrEmpty(composition))
                position = GUILayoutUtility.GetRect(content, style, options);
            else
            {
                content.text = text + composition;
                position = GUILayoutUtility.GetRect(content, style, options);
                content.text = text;
            }
            GUI.DoTextField(position, id, content, multiline, maxLength, style, null);
            return content.text;
        }

        public static bool Toggle(bool value, GUIContent content, params GUILayoutOption[] options)
        {
            return DoToggle(value, content, GUI.skin.toggle, options);
        }

        static bool DoToggle(bool value, GUIContent content, GUIStyle style, GUILayoutOption[] options)
        {
            return GUI.Toggle(GUILayoutUtility.GetRect(content, style, options), value, content, style);
        }

        public static float HorizontalSlider(float value, float leftValue, float rightValue,
                                             params GUILayoutOption[] options)
        {
            GUISkin skin = GUI.skin;
            return DoHorizontalSlider(value, leftValue, rightValue, skin.horizontalSlider, skin.horizontalSliderThumb,
                                      options);
        }

        static float DoHorizontalSlider(float value, float leftValue, float rightValue, GUIStyle slider,
                                        GUIStyle thumb, GUILayoutOption[] options)
        {
            Rect position = GUILayoutUtility.GetRect(s_SliderMeasure, slider, options);
            return GUI.HorizontalSlider(position, value, leftValue, rightValue, slider, thumb);
        }

        // Fixed space along the open group's direction.
        public static void Space(float pixels)
        {
            GUIUtility.CheckOnGUI();
            if (GUILayoutUtility.current.topLevel.isVertical)
                GUILayoutUtility.GetRect(0, pixels, GUILayoutUtility.spaceStyle, GUILayoutOption.kFixedHeight, pixels);
            else
                GUILayoutUtility.GetRect(pixels, 0, GUILayoutUtility.spaceStyle, GUILayoutOption.kFixedWidth, pixels);
        }

        // Space that takes all that the group has to spare.
        public static void FlexibleSpace()
        {
            GUIUtility.CheckOnGUI();
            int stretch = GUILayoutUtility.current.topLevel.isVertical ? GUILayoutOption.kStretchHeight
                                                                       : GUILayoutOption.kStretchWidth;
            GUILayoutUtility.GetRect(0, 0, GUILayoutUtility.spaceStyle, stretch, kFlexibleSpaceWeight);
        }

        public static void BeginHorizontal(params GUILayoutOption[] options)
        {
            BeginHorizontal(GUIContent.none, GUIStyle.none, options);
        }

        // A row; a style other than none draws the content as a box behind it.
        public static void BeginHorizontal(GUIContent content, GUIStyle style, params GUILayoutOption[] options)
        {
            GUILayoutGroup group = GUILayoutUtility.BeginLayoutGroup(style, options, typeof(GUILayoutGroup));
            group.isVertical = false;
            if (style != GUIStyle.none)
                GUI.Box(group.rect, content, style);
        }

        public static void EndHorizontal()
        {
            GUILayoutUtility.EndLayoutGroup();
        }

        public static GUILayoutOption Width(float width)
        {
            return new GUILayoutOption(GUILayoutOption.kFixedWidth, width);
        }

        public static GUILayoutOption MaxWidth(float maxWidth)
        {
            return new GUILayoutOption(GUILayoutOption.kMaxWidth, maxWidth);
        }

        public static GUILayoutOption Height(float height)
        {
            return new GUILayoutOption(GUILayoutOption.kFixedHeight, height);
        }

        public static GUILayoutOption ExpandWidth(bool expand)
        {
            return new GUILayoutOption(GUILayoutOption.kStretchWidth, expand ? 1 : 0);
        }

        public static GUILayoutOption ExpandHeight(bool expand)
        {
            return new GUILayoutOption(GUILayoutOption.kStretchHeight, expand ? 1 : 0);
        }
    }
}
