using System;
using System.Collections.Generic;

namespace KestromEngine
{
    // Sliders and scrollbars. A scrollbar is a slider whose thumb spans the
    // visible part, between two arrow buttons that step while held: at
    // once, again after 250 ms, then every 30 ms.
    public partial class GUI
    {
        const int kFirstStepMilliseconds = 250;
        const int kStepMilliseconds = 30;

        // Appended to a scrollbar style's name to find its parts in the skin.
        const string kThumbSuffix = "thumb";
        const string kLeftButtonSuffix = "leftbutton";
        const string kRightButtonSuffix = "rightbutton";
        const string kUpButtonSuffix = "upbutton";
        const string kDownButtonSuffix = "downbutton";

        public static float HorizontalSlider(Rect position, float value, float leftValue, float rightValue)
        {
            return HorizontalSlider(position, value, leftValue, rightValue, s_Skin.horizontalSlider,
                                    s_Skin.horizontalSliderThumb);
        }

        public static float HorizontalSlider(Rect position, float value, float leftValue, float rightValue,
                                             GUIStyle slider, GUIStyle thumb)
        {
            int id = GUIUtility.GetControlID(sliderHash, FocusType.Pointer, position);
            return Slider(position, value, 0, leftValue, rightValue, slider, thumb, true, id);
        }

        public static float VerticalSlider(Rect position, float value, float topValue, float bottomValue)
        {
            return VerticalSlider(position, value, topValue, bottomValue, s_Skin.verticalSlider,
                                  s_Skin.verticalSliderThumb);
        }

        public static float VerticalSlider(Rect position, float value, float topValue, float bottomValue,
                                           GUIStyle slider, GUIStyle thumb)
        {
            int id = GUIUtility.GetControlID(sliderHash, FocusType.Pointer, position);
            return Slider(position, value, 0, topValue, bottomValue, slider, thumb, false, id);
        }

        public static float Slider(Rect position, float value, float size, float start, float end, GUIStyle slider,
                                   GUIStyle thumb, bool horiz, int id)
        {
            GUIUtility.CheckOnGUI();
            return new SliderHandler(position, value, size, start, end, slider, thumb, horiz, id).Handle();
        }

        public static float HorizontalScrollbar(Rect position, float value, float size, float leftValue,
                                                float rightValue)
        {
            return HorizontalScrollbar(position, value, size, leftValue, rightValue, s_Skin.horizontalScrollbar);
        }

        public static float HorizontalScrollbar(Rect position, float value, float size, float leftValue,
                                                float rightValue, GUIStyle style)
        {
            return ScrollbarOfStyle(position, value, size, leftValue, rightValue, style, kLeftButtonSuffix,
                                    kRightButtonSuffix, true);
        }

        public static float VerticalScrollbar(Rect position, float value, float size, float topValue,
                                              float bottomValue)
        {
            return VerticalScrollbar(position, value, size, topValue, bottomValue, s_Skin.verticalScrollbar);
        }

        public static float VerticalScrollbar(Rect position, float value, float size, float topValue,
                                              float bottomValue, GUIStyle style)
        {
            return ScrollbarOfStyle(position, value, size, topValue, bottomValue, style, kUpButtonSuffix,
                                    kDownButtonSuffix, false);
        }

        // The bar's thumb and arrows are the skin's styles named after it.
        static float ScrollbarOfStyle(Rect position, float value, float size, float startValue, float endValue,
                                      GUIStyle style, string minButtonSuffix, string maxButtonSuffix, bool horiz)
        {
            GUISkin current = skin;
            return ScrollbarCore(position, value, size, startValue, endValue, style,
                                 current.GetStyle(PartName(style, kThumbSuffix)),
                                 current.GetStyle(PartName(style, minButtonSuffix)),
                                 current.GetStyle(PartName(style, maxButtonSuffix)), horiz);
        }

        internal static float ScrollbarCore(Rect position, float value, float size, float leftValue, float rightValue,
                                            GUIStyle slider, GUIStyle thumb, GUIStyle leftButton,
                                            GUIStyle rightButton, bool horiz)
        {
            GUIUtility.CheckOnGUI();
            int id = GUIUtility.GetControlID(sliderHash, FocusType.Passive, position);
            Rect sliderRect, minRect, maxRect;
            if (horiz)
            {
                float minWidth = leftButton.fixedWidth;
                float maxWidth = rightButton.fixedWidth;
                sliderRect = new Rect(position.x + minWidth, position.y, position.width - minWidth - maxWidth,
                                      position.height);
                minRect = new Rect(position.x, position.y, minWidth, position.height);
                maxRect = new Rect(position.xMax - maxWidth, position.y, maxWidth, position.height);
            }
            else
            {
                float minHeight = leftButton.fixedHeight;
                float maxHeight = rightButton.fixedHeight;
                sliderRect = new Rect(position.x, position.y + minHeight, position.width,
                                      position.height - minHeight - maxHeight);
                minRect = new Rect(position.x, position.y, position.width, minHeight);
                maxRect = new Rect(position.x, position.yMax - maxHeight, position.width, maxHeight);
            }

            value = Slider(sliderRect, value, size, leftValue, rightValue, slider, thumb, horiz, id);
            bool wasMouseUp = Event.current.type == EventType.MouseUp;
            float step = leftValue < rightValue ? s_ScrollStepSize : -s_ScrollStepSize;
            if (ScrollbarStepButton(id, minRect, leftButton))
                value -= step;
            if (ScrollbarStepButton(id, maxRect, rightButton))
                value += step;
            // The release that ended a held arrow ends its repeat.
            if (wasMouseUp && Event.current.type == EventType.Used)
                scrollControlID = 0;
            if (leftValue < rightValue)
                return Mathf.Clamp(value, leftValue, rightValue - size);
            return Mathf.Clamp(value, rightValue, leftValue - size);
        }

        // An arrow of the scrollbar: true when it steps this event.
        internal static bool ScrollbarStepButton(int scrollerID, Rect position, GUIStyle style)
        {
            if (!DoRepeatButton(position, GUIContent.none, style, FocusType.Passive))
                return false;
            GUINative native = GUINative.current;
            bool step = false;
            DateTime now = native.now;
            if (scrollControlID != scrollerID)
            {
                scrollControlID = scrollerID;
                step = true;
                nextScrollStepTime = now.AddMilliseconds(kFirstStepMilliseconds);
            }
            else if (now >= nextScrollStepTime)
            {
                step = true;
                nextScrollStepTime = now.AddMilliseconds(kStepMilliseconds);
            }
            if (Event.current.type == EventType.Repaint)
                native.RepaintSoon();
            return step;
        }

        // ---- Style part names ---------------------------------------------------------------------------

        // Style name + suffix, made once per name so a frame builds no text.
        static readonly Dictionary<string, Dictionary<string, string>> s_PartNames =
            new Dictionary<string, Dictionary<string, string>>(StringComparer.Ordinal);

        internal static string PartName(GUIStyle style, string suffix)
        {
            string styleName = style.name ?? "";
            Dictionary<string, string> names;
            if (!s_PartNames.TryGetValue(suffix, out names))
                s_PartNames[suffix] = names = new Dictionary<string, string>(StringComparer.Ordinal);
            string partName;
            if (!names.TryGetValue(styleName, out partName))
                names[styleName] = partName = styleName + suffix;
            return partName;
        }
    }
}
