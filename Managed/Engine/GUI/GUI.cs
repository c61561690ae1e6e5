using System;
using System.Collections.Generic;
using System.Runtime.CompilerServices;

namespace KestromEngine
{
    // The immediate-mode GUI that scripts call from OnGUI: the shared state
    // (skin, colours, enabled and changed flags, tooltips, matrix), the basic
    // controls, groups and scroll views. Each control both draws itself on
    // repaint and reacts to input, recognised across events by a control ID.
    public partial class GUI
    {
        // Hint texts of the control kinds; a control keeps its ID from event
        // to event while the order of controls of its kind does not change.
        internal static readonly int boxHash = "Box".GetHashCode();
        internal static readonly int buttonHash = "Button".GetHashCode();
        internal static readonly int repeatButtonHash = "RepeatButton".GetHashCode();
        internal static readonly int toggleHash = "Toggle".GetHashCode();
        internal static readonly int buttonGridHash = "ButtonGrid".GetHashCode();
        internal static readonly int sliderHash = "Slider".GetHashCode();
        internal static readonly int beginGroupHash = "BeginGroup".GetHashCode();
        internal static readonly int scrollviewHash = "ScrollView".GetHashCode();

        static float s_ScrollStepSize = 10f;
        internal static int hotTextField = -1;
        static bool s_Changed;
        static Color s_Color = Color.white;
        static Color s_BackgroundColor = Color.white;
        static Color s_ContentColor = Color.white;
        static bool s_Enabled = true;
        static string s_KeyboardTooltip = "";
        static string s_Tooltip = "";
        static string s_MouseTooltip = "";
        static Rect s_ToolTipRect;
        static GUISkin s_Skin;
        internal static readonly Stack<ScrollViewRecord> scrollViewStack = new Stack<ScrollViewRecord>();
        internal static int focusedWindow = -1;
        internal static bool windowLayersChanged;
        internal static DateTime nextScrollStepTime = DateTime.Now;
        internal static int scrollControlID;
        internal static int scrollSide;

        public static float scrollStepSize
        {
            get { return s_ScrollStepSize; }
            set { s_ScrollStepSize = value; }
        }

        // The skin controls take their default styles from; null picks the
        // default skin of the pass's skin mode.
        public static GUISkin skin
        {
            get
            {
                GUIUtility.CheckOnGUI();
                return s_Skin;
            }
            set
            {
                GUIUtility.CheckOnGUI();
                if (!GUISkin.IsAlive(value))
                    value = GUIUtility.GetDefaultSkin();
                s_Skin = value;
                value.MakeCurrent();
            }
        }

        public static Color color
        {
            get { return s_Color; }
            set { s_Color = value; UpdateColors(); }
        }

        public static Color backgroundColor
        {
            get { return s_BackgroundColor; }
            set { s_BackgroundColor = value; UpdateColors(); }
        }

        public static Color contentColor
        {
            get { return s_ContentColor; }
            set { s_ContentColor = value; UpdateColors(); }
        }

        static void UpdateColors()
        {
            GUINative.current.UpdateColors(s_Color, s_BackgroundColor, s_ContentColor);
        }

        // Whether controls react to input.
        public static bool enabled
        {
            get { return s_Enabled; }
            set { s_Enabled = value; GUINative.current.SetEnabled(value); }
        }

        // Set by a control whose value changed.
        public static bool changed
        {
            get { return s_Changed; }
            set { s_Changed = value; }
        }

        // The mouse tooltip of this pass, else the keyboard one, else the last.
        public static string tooltip
        {
            get
            {
                if (s_MouseTooltip.Length > 0)
                    return s_MouseTooltip;
                if (s_KeyboardTooltip.Length > 0)
                    return s_KeyboardTooltip;
                return s_Tooltip;
            }
            set
            {
                s_MouseTooltip = value;
                s_KeyboardTooltip = value;
                s_Tooltip = value;
            }
        }

        internal static string mouseTooltip
        {
            get { return s_MouseTooltip; }
        }

        internal static Rect tooltipRect
        {
            get { return s_ToolTipRect; }
            set { s_ToolTipRect = value; }
        }

        public static Matrix4x4 matrix
        {
            get { return GUINative.current.GetMatrix(); }
            set
            {
                Event evt = Event.current;
                GUINative.current.SetMatrix(evt, (int)evt.rawType, value);
            }
        }

        // Colours back to white and the GUI enabled; the tooltip stays.
        internal static void ResetState()
        {
            s_Color = Color.white;
            s_BackgroundColor = Color.white;
            s_ContentColor = Color.white;
            enabled = true;
            s_KeyboardTooltip = "";
            s_MouseTooltip = "";
            UpdateColors();
        }

        public static void SetNextControlName(string name)
        {
            IDList.s_PendingControlName = name;
        }

        public static string GetNameOfFocusedControl()
        {
            return GUIUtility.GetNameOfFocusedControl();
        }

        public static void FocusControl(string name)
        {
            GUIUtility.FocusControl(name);
        }

        // ---- Label -----------------------------------------------------------------------------------

        public static void Label(Rect position, string text) { Label(position, GUIContent.Temp(text), s_Skin.label); }
        public static void Label(Rect position, Texture image) { Label(position, GUIContent.Temp(image), s_Skin.label); }
        public static void Label(Rect position, GUIContent content) { Label(position, content, s_Skin.label); }
        public static void Label(Rect position, string text, GUIStyle style) { Label(position, GUIContent.Temp(text), style); }
        public static void Label(Rect position, Texture image, GUIStyle style) { Label(position, GUIContent.Temp(image), style); }

        // Draws on repaint; the only control that records tooltips.
        public static void Label(Rect position, GUIContent content, GUIStyle style)
        {
            GUIUtility.CheckOnGUI();
            Event evt = Event.current;
            if (evt.type != EventType.Repaint)
                return;
            style.Draw(position, content, false, false, false, false);
            if (!string.IsNullOrEmpty(content.tooltip) && position.Contains(evt.mousePosition))
            {
                s_MouseTooltip = content.tooltip;
                s_Tooltip = content.tooltip;
                Vector2 corner = GUIUtility.GUIToScreenPoint(new Vector2(position.x, position.y));
                s_ToolTipRect = new Rect(corner.x, corner.y, position.width, position.height);
            }
        }

        // ---- DrawTexture -----------------------------------------------------------------------------

        public static void DrawTexture(Rect position, Texture image)
        {
            DrawTexture(position, image, ScaleMode.StretchToFill, true, 0);
        }

        public static void DrawTexture(Rect position, Texture image, ScaleMode scaleMode)
        {
            DrawTexture(position, image, scaleMode, true, 0);
        }

        public static void DrawTexture(Rect position, Texture image, ScaleMode scaleMode, bool alphaBlend)
        {
            DrawTexture(position, image, scaleMode, alphaBlend, 0);
        }

        // Stretched, cropped to fill, or fitted inside the rectangle.
        public static void DrawTexture(Rect position, Texture image, ScaleMode scaleMode, bool alphaBlend,
                                       float imageAspect)
        {
            if (Event.current.type != EventType.Repaint)
                return;
            GUINative native = GUINative.current;
            if (imageAspect == 0)
                imageAspect = (float)native.TextureWidth(image) / native.TextureHeight(image);

            InternalDrawTextureArguments arguments = new InternalDrawTextureArguments();
            arguments.texture = image;
            arguments.color = s_Color;
            arguments.material = alphaBlend ? native.blendMaterial : native.blitMaterial;
            if (!FitTexture(position, scaleMode, imageAspect, out arguments.screenRect, out arguments.sourceRect))
                return;
            native.DrawTexture(ref arguments);
        }

        // The screen and source rectangles of a texture drawn in the mode;
        // false for a mode that draws nothing.
        internal static bool FitTexture(Rect position, ScaleMode scaleMode, float imageAspect, out Rect screenRect,
                                        out Rect sourceRect)
        {
            float destinationAspect = position.width / position.height;
            screenRect = position;
            sourceRect = new Rect(0, 0, 1, 1);
            switch (scaleMode)
            {
                case ScaleMode.StretchToFill:
                    return true;
                case ScaleMode.ScaleAndCrop:
                    if (imageAspect < destinationAspect)
                    {
                        float s = imageAspect / destinationAspect;
                        sourceRect = new Rect(0, (1 - s) * 0.5f, 1, s);
                    }
                    else
                    {
                        float s = destinationAspect / imageAspect;
                        sourceRect = new Rect(0.5f - s * 0.5f, 0, s, 1);
                    }
                    return true;
                case ScaleMode.ScaleToFit:
                    if (imageAspect < destinationAspect)
                    {
                        float s = imageAspect / destinationAspect;
                        screenRect = new Rect(position.x + position.width * (1 - s) * 0.5f, position.y,
                                              s * position.width, position.height);
                    }
                    else
                    {
                        float s = destinationAspect / imageAspect;
                        screenRect = new Rect(position.x, position.y + position.height * (1 - s) * 0.5f,
                                              position.width, s * position.height);
                    }
                    return true;
                default:
                    return false;
            }
        }

        // ---- Box -------------------------------------------------------------------------------------

        public static void Box(Rect position, string text) { Box(position, GUIContent.Temp(text), s_Skin.box); }
        public static void Box(Rect position, Texture image) { Box(position, GUIContent.Temp(image), s_Skin.box); }
        public static void Box(Rect position, GUIContent content) { Box(position, content, s_Skin.box); }
        public static void Box(Rect position, string text, GUIStyle style) { Box(position, GUIContent.Temp(text), style); }
        public static void Box(Rect position, Texture image, GUIStyle style) { Box(position, GUIContent.Temp(image), style); }

        public static void Box(Rect position, GUIContent content, GUIStyle style)
        {
            GUIUtility.CheckOnGUI();
            int id = GUIUtility.GetControlID(boxHash, FocusType.Passive);
            if (Event.current.type == EventType.Repaint)
                style.Draw(position, content, id);
        }

        // ---- Button ----------------------------------------------------------------------------------

        public static bool Button(Rect position, string text) { return Button(position, GUIContent.Temp(text), s_Skin.button); }
        public static bool Button(Rect position, Texture image) { return Button(position, GUIContent.Temp(image), s_Skin.button); }
        public static bool Button(Rect position, GUIContent content) { return Button(position, content, s_Skin.button); }
        public static bool Button(Rect position, string text, GUIStyle style) { return Button(position, GUIContent.Temp(text), style); }
        public static bool Button(Rect position, Texture image, GUIStyle style) { return Button(position, GUIContent.Temp(image), style); }

        // True on the release of a press that began on the button, inside it.
        public static bool Button(Rect position, GUIContent content, GUIStyle style)
        {
            GUIUtility.CheckOnGUI();
            int id = GUIUtility.GetControlID(buttonHash, FocusType.Pointer, position);
            if (Event.current.GetTypeForControl(id) != EventType.Repaint)
                return ReleasedInside(position, id, true);
            style.Draw(position, content, id);
            return false;
        }

        // The press, drag and release of a button-like control: a press
        // inside makes it hot; the release frees it and answers whether the
        // mouse is still inside. While hot it takes drags when told to.
        static bool ReleasedInside(Rect position, int id, bool usesDrag)
        {
            Event evt = Event.current;
            switch (evt.GetTypeForControl(id))
            {
                case EventType.MouseDown:
                    if (position.Contains(evt.mousePosition))
                    {
                        GUIUtility.hotControl = id;
                        evt.Use();
                    }
                    return false;
                case EventType.MouseUp:
                    if (GUIUtility.hotControl != id)
                        return false;
                    GUIUtility.hotControl = 0;
                    evt.Use();
                    return position.Contains(evt.mousePosition);
                case EventType.MouseDrag:
                    if (usesDrag && GUIUtility.hotControl == id)
                        evt.Use();
                    return false;
                default:
                    return false;
            }
        }

        // ---- RepeatButton ----------------------------------------------------------------------------

        public static bool RepeatButton(Rect position, string text) { return DoRepeatButton(position, GUIContent.Temp(text), s_Skin.button, FocusType.Pointer); }
        public static bool RepeatButton(Rect position, Texture image) { return DoRepeatButton(position, GUIContent.Temp(image), s_Skin.button, FocusType.Pointer); }
        public static bool RepeatButton(Rect position, GUIContent content) { return DoRepeatButton(position, content, s_Skin.button, FocusType.Pointer); }
        public static bool RepeatButton(Rect position, string text, GUIStyle style) { return DoRepeatButton(position, GUIContent.Temp(text), style, FocusType.Pointer); }
        public static bool RepeatButton(Rect position, Texture image, GUIStyle style) { return DoRepeatButton(position, GUIContent.Temp(image), style, FocusType.Pointer); }
        public static bool RepeatButton(Rect position, GUIContent content, GUIStyle style) { return DoRepeatButton(position, content, style, FocusType.Pointer); }

        // True on every repaint while held over the button.
        internal static bool DoRepeatButton(Rect position, GUIContent content, GUIStyle style, FocusType focusType)
        {
            GUIUtility.CheckOnGUI();
            int id = GUIUtility.GetControlID(repeatButtonHash, focusType, position);
            Event evt = Event.current;
            EventType type = evt.GetTypeForControl(id);
            if (type == EventType.Repaint)
            {
                style.Draw(position, content, id);
                return id == GUIUtility.hotControl && position.Contains(evt.mousePosition);
            }
            ReleasedInside(position, id, false);
            return false;
        }

        // ---- Toggle ----------------------------------------------------------------------------------

        public static bool Toggle(Rect position, bool value, string text) { return Toggle(position, value, GUIContent.Temp(text), s_Skin.toggle); }
        public static bool Toggle(Rect position, bool value, Texture image) { return Toggle(position, value, GUIContent.Temp(image), s_Skin.toggle); }
        public static bool Toggle(Rect position, bool value, GUIContent content) { return Toggle(position, value, content, s_Skin.toggle); }
        public static bool Toggle(Rect position, bool value, string text, GUIStyle style) { return Toggle(position, value, GUIContent.Temp(text), style); }
        public static bool Toggle(Rect position, bool value, Texture image, GUIStyle style) { return Toggle(position, value, GUIContent.Temp(image), style); }

        public static bool Toggle(Rect position, bool value, GUIContent content, GUIStyle style)
        {
            return DoToggle(position, GUIUtility.GetControlID(toggleHash, FocusType.Pointer, position), value, content,
                            style);
        }

        // Flips on a release over the toggle, setting changed.
        internal static bool DoToggle(Rect position, int id, bool value, GUIContent content, GUIStyle style)
        {
            GUIUtility.CheckOnGUI();
            if (Event.current.GetTypeForControl(id) == EventType.Repaint)
            {
                style.Draw(position, content, id, value);
                return value;
            }
            if (!ReleasedInside(position, id, true))
                return value;
            s_Changed = true;
            return !value;
        }

        // ---- Groups ----------------------------------------------------------------------------------

        public static void BeginGroup(Rect position) { BeginGroup(position, GUIContent.none, GUIStyle.none); }
        public static void BeginGroup(Rect position, string text) { BeginGroup(position, GUIContent.Temp(text), GUIStyle.none); }
        public static void BeginGroup(Rect position, Texture image) { BeginGroup(position, GUIContent.Temp(image), GUIStyle.none); }
        public static void BeginGroup(Rect position, GUIContent content) { BeginGroup(position, content, GUIStyle.none); }
        public static void BeginGroup(Rect position, GUIStyle style) { BeginGroup(position, GUIContent.none, style); }
        public static void BeginGroup(Rect position, string text, GUIStyle style) { BeginGroup(position, GUIContent.Temp(text), style); }
        public static void BeginGroup(Rect position, Texture image, GUIStyle style) { BeginGroup(position, GUIContent.Temp(image), style); }

        // Everything up to EndGroup is placed relative to the group and cut by it.
        public static void BeginGroup(Rect position, GUIContent content, GUIStyle style)
        {
            GUIUtility.CheckOnGUI();
            int id = GUIUtility.GetControlID(beginGroupHash, FocusType.Passive);
            Event evt = Event.current;
            if (content != GUIContent.none || style != GUIStyle.none)
            {
                if (evt.type == EventType.Repaint)
                    style.Draw(position, content, id);
                else if (position.Contains(evt.mousePosition))
                    GUIUtility.mouseUsed = true;
            }
            GUIClip.Push(position);
        }

        public static void EndGroup()
        {
            GUIClip.Pop();
        }

        // ---- Scroll views ----------------------------------------------------------------------------

        public static Vector2 BeginScrollView(Rect position, Vector2 scrollPosition, Rect viewRect)
        {
            return BeginScrollView(position, scrollPosition, viewRect, false, false, s_Skin.horizontalScrollbar,
                                   s_Skin.verticalScrollbar, s_Skin.scrollView);
        }

        public static Vector2 BeginScrollView(Rect position, Vector2 scrollPosition, Rect viewRect,
                                              bool alwaysShowHorizontal, bool alwaysShowVertical)
        {
            return BeginScrollView(position, scrollPosition, viewRect, alwaysShowHorizontal, alwaysShowVertical,
                                   s_Skin.horizontalScrollbar, s_Skin.verticalScrollbar, s_Skin.scrollView);
        }

        public static Vector2 BeginScrollView(Rect position, Vector2 scrollPosition, Rect viewRect,
                                              GUIStyle horizontalScrollbar, GUIStyle verticalScrollbar)
        {
            return BeginScrollView(position, scrollPosition, viewRect, false, false, horizontalScrollbar,
                                   verticalScrollbar, s_Skin.scrollView);
        }

        public static Vector2 BeginScrollView(Rect position, Vector2 scrollPosition, Rect viewRect,
                                              bool alwaysShowHorizontal, bool alwaysShowVertical,
                                              GUIStyle horizontalScrollbar, GUIStyle verticalScrollbar)
        {
            return BeginScrollView(position, scrollPosition, viewRect, alwaysShowHorizontal, alwaysShowVertical,
                                   horizontalScrollbar, verticalScrollbar, s_Skin.scrollView);
        }

        // Everything up to EndScrollView is drawn in viewRect, moved by the
        // scroll position and cut by position; bars appear where the view
        // does not fit.
        public static Vector2 BeginScrollView(Rect position, Vector2 scrollPosition, Rect viewRect,
                                              bool alwaysShowHorizontal, bool alwaysShowVertical,
                                              GUIStyle horizontalScrollbar, GUIStyle verticalScrollbar,
                                              GUIStyle background)
        {
            GUIUtility.CheckOnGUI();
            int id = GUIUtility.GetControlID(scrollviewHash, FocusType.Passive);
            ScrollViewRecord record = (ScrollViewRecord)GUIUtility.GetStateObject(typeof(ScrollViewRecord), id);
            if (record.apply)
            {
                scrollPosition = record.scrollPosition;
                record.apply = false;
            }
            record.position = position;
            record.scrollPosition = scrollPosition;
            record.visibleRect = viewRect;
            record.visibleRect.width = position.width - verticalScrollbar.fixedWidth + verticalScrollbar.margin.left;
            record.visibleRect.height = position.height - horizontalScrollbar.fixedHeight + horizontalScrollbar.margin.top;
            scrollViewStack.Push(record);

            Rect screenRect = position;
            Event evt = Event.current;
            EventType type = evt.type;
            if (type == EventType.Layout)
            {
                ReserveScrollbarIDs();
                ReserveScrollbarIDs();
            }
            else if (type != EventType.Used)
            {
                bool needsHorizontal = alwaysShowHorizontal;
                bool needsVertical = alwaysShowVertical;
                if (needsHorizontal || viewRect.width > screenRect.width)
                {
                    screenRect.height -= horizontalScrollbar.fixedHeight + horizontalScrollbar.margin.top;
                    needsHorizontal = true;
                }
                if (needsVertical || viewRect.height > screenRect.height)
                {
                    screenRect.width -= verticalScrollbar.fixedWidth + verticalScrollbar.margin.left;
                    needsVertical = true;
                    if (!needsHorizontal && viewRect.width > screenRect.width)
                    {
                        screenRect.height -= horizontalScrollbar.fixedHeight + horizontalScrollbar.margin.top;
                        needsHorizontal = true;
                    }
                }

                if (type == EventType.Repaint && background != GUIStyle.none)
                    background.Draw(position, position.Contains(evt.mousePosition), false,
                                    needsHorizontal && needsVertical, false);

                if (needsHorizontal && horizontalScrollbar != GUIStyle.none)
                    scrollPosition.x = HorizontalScrollbar(
                        new Rect(position.x, position.y + position.height - horizontalScrollbar.fixedHeight,
                                 screenRect.width, horizontalScrollbar.fixedHeight),
                        scrollPosition.x, screenRect.width, 0, viewRect.width, horizontalScrollbar);
                else
                {
                    ReserveScrollbarIDs();
                    scrollPosition.x = 0;
                }

                if (needsVertical)
                    scrollPosition.y = VerticalScrollbar(
                        new Rect(screenRect.xMax + verticalScrollbar.margin.left, screenRect.y,
                                 verticalScrollbar.fixedWidth, screenRect.height),
                        scrollPosition.y, screenRect.height, 0, viewRect.height, verticalScrollbar);
                else
                {
                    ReserveScrollbarIDs();
                    scrollPosition.y = 0;
                }
            }
            GUIClip.Push(screenRect, new Vector2(Mathf.Round(-scrollPosition.x - viewRect.x),
                                                 Mathf.Round(-scrollPosition.y - viewRect.y)));
            return scrollPosition;
        }

        // The three IDs a scrollbar takes (trough and its two buttons).
        static void ReserveScrollbarIDs()
        {
            GUIUtility.GetControlID(sliderHash, FocusType.Passive);
            GUIUtility.GetControlID(repeatButtonHash, FocusType.Passive);
            GUIUtility.GetControlID(repeatButtonHash, FocusType.Passive);
        }

        public static void EndScrollView()
        {
            ScrollViewRecord record = scrollViewStack.Peek();
            GUIUtility.CheckOnGUI();
            GUIClip.Pop();
            scrollViewStack.Pop();
            Event evt = Event.current;
            if (evt.type == EventType.ScrollWheel && record.position.Contains(evt.mousePosition))
            {
                record.scrollPosition.x += evt.delta.x * 20f;
                record.scrollPosition.y += evt.delta.y * 20f;
                record.apply = true;
                evt.Use();
            }
        }

        // Scrolls the innermost scroll view so the rectangle shows; nothing
        // outside a scroll view.
        public static void ScrollTo(Rect position)
        {
            ScrollViewRecord record = topScrollView;
            if (record != null)
                record.ScrollTo(GUIClip.Unclip(position));
        }

        internal static ScrollViewRecord topScrollView
        {
            get { return scrollViewStack.Count != 0 ? scrollViewStack.Peek() : null; }
        }

        // ---- The engine's GUI values --------------------------------------------------------------------

        public static extern bool usePageScrollbars
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
        }

        public static extern Material blitMaterial
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
        }

        public static extern Material blendMaterial
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
        }

        // The order of the scripts' GUIs: lower depths are drawn on top.
        public static extern int depth
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
            [MethodImpl(MethodImplOptions.InternalCall)]
            set;
        }

        [MethodImpl(MethodImplOptions.InternalCall)]
        internal static extern void InternalRepaintEditorWindow();

        [MethodImpl(MethodImplOptions.InternalCall)]
        internal static extern void InitializeGUIClipTexture();

        [MethodImpl(MethodImplOptions.InternalCall)]
        internal static extern void Internal_SetEnabled(bool enabled);

        // GUI colour, background colour and content colour, in that order.
        [MethodImpl(MethodImplOptions.InternalCall)]
        internal static extern void INTERNAL_CALL_Internal_UpdateColors(ref Color color, ref Color backgroundColor,
                                                                         ref Color contentColor);
    }

    // How GUI.DrawTexture fits a texture into its rectangle.
    public enum ScaleMode
    {
        StretchToFill = 0,
        ScaleAndCrop = 1,
        ScaleToFit = 2,
    }

    // One scroll view's state between passes, kept as its state object.
    internal sealed class ScrollViewRecord
    {
        internal Rect position;
        internal Rect visibleRect;
        internal Vector2 scrollPosition;
        internal bool apply;
        internal Rect scrollToRect;

        // Scrolls just far enough for the rectangle (in screen space) to show.
        internal void ScrollTo(Rect position)
        {
            scrollToRect = position;
            Rect visible = new Rect(visibleRect.x + scrollPosition.x, visibleRect.y + scrollPosition.y,
                                    visibleRect.width, visibleRect.height);
            if (position.xMax > visible.xMax)
                scrollPosition.x += position.xMax - visible.xMax;
            if (visible.x > position.x)
                scrollPosition.x -= visible.x - position.x;
            if (position.yMax > visible.yMax)
                scrollPosition.y += position.yMax - visible.yMax;
            if (visible.y > position.y)
                scrollPosition.y -= visible.y - position.y;
            apply = true;
        }
    }
}
