using System;
using System.Runtime.CompilerServices;
using System.Runtime.InteropServices;

namespace KestromEngine
{
    // How one interaction state of a style looks. A state that belongs to a
    // style passes a new text colour on to the engine's copy at once.
    [Serializable]
    [StructLayout(LayoutKind.Sequential)]
    public sealed class GUIStyleState
    {
#pragma warning disable 414, 649
        [SerializeField] internal Texture2D m_Background;
        [SerializeField] internal Color m_TextColor = new Color(0, 0, 0, 1);
        [NonSerialized] internal GUIStyle m_SourceStyle;
#pragma warning restore 414, 649

        public Texture2D background
        {
            get { return m_Background; }
            set { m_Background = value; ApplyOwner(); }
        }

        public Color textColor
        {
            get { return m_TextColor; }
            set { m_TextColor = value; ApplyOwner(); }
        }

        void ApplyOwner()
        {
            if (m_SourceStyle != null)
                m_SourceStyle.Apply();
        }
    }

    // Four edge widths: left, right, top, bottom. One that belongs to a style
    // passes each change on to the engine's copy at once.
    [Serializable]
    [StructLayout(LayoutKind.Sequential)]
    public sealed class RectOffset
    {
#pragma warning disable 414, 649
        [SerializeField] internal int m_Left;
        [SerializeField] internal int m_Right;
        [SerializeField] internal int m_Top;
        [SerializeField] internal int m_Bottom;
        [NonSerialized] internal GUIStyle m_SourceStyle;
#pragma warning restore 414, 649

        public RectOffset()
        {
        }

        public RectOffset(int left, int right, int top, int bottom)
        {
            m_Left = left;
            m_Right = right;
            m_Top = top;
            m_Bottom = bottom;
        }

        public int left
        {
            get { return m_Left; }
            set { m_Left = value; ApplyOwner(); }
        }

        public int right
        {
            get { return m_Right; }
            set { m_Right = value; ApplyOwner(); }
        }

        public int top
        {
            get { return m_Top; }
            set { m_Top = value; ApplyOwner(); }
        }

        public int bottom
        {
            get { return m_Bottom; }
            set { m_Bottom = value; ApplyOwner(); }
        }

        public int horizontal
        {
            get { return m_Left + m_Right; }
        }

        public int vertical
        {
            get { return m_Top + m_Bottom; }
        }

        // The rectangle grown by the edges.
        public Rect Add(Rect rect)
        {
            return new Rect(rect.x - m_Left, rect.y - m_Top, rect.width + m_Left + m_Right,
                            rect.height + m_Top + m_Bottom);
        }

        // The rectangle shrunk by the edges.
        public Rect Remove(Rect rect)
        {
            return new Rect(rect.x + m_Left, rect.y + m_Top, rect.width - m_Left - m_Right,
                            rect.height - m_Top - m_Bottom);
        }

        public override string ToString()
        {
            return string.Format(System.Globalization.CultureInfo.InvariantCulture,
                                 "RectOffset (l:{0} r:{1} t:{2} b:{3})", m_Left, m_Right, m_Top, m_Bottom);
        }

        void ApplyOwner()
        {
            if (m_SourceStyle != null)
                m_SourceStyle.Apply();
        }
    }

    // What Internal_Draw reads.
    [StructLayout(LayoutKind.Sequential)]
    internal struct Internal_DrawArguments
    {
        public string text;
        public Texture image;
        public IntPtr target;
        public Rect position;
    }

    // What Internal_DrawWithTextSelection reads.
    [StructLayout(LayoutKind.Sequential)]
    internal struct Internal_DrawWithTextSelectionArguments
    {
        public IntPtr target;
        public string text;
        public Texture image;
        public Rect position;
        public int firstPos;
        public int lastPos;
        public Color cursorColor;
        public Color selectionColor;
    }

    // How a control looks and how big its content is. The engine's copy of
    // these settings does the drawing and measuring: setters that change how
    // it draws refresh it at once, plain fields at the next Apply.
    [Serializable]
    [StructLayout(LayoutKind.Sequential)]
    public sealed class GUIStyle
    {
#pragma warning disable 414, 649
        [NonSerialized] internal IntPtr m_Ptr;
        [SerializeField] internal string m_Name = "";
        [SerializeField] internal GUIStyleState m_Normal = new GUIStyleState();
        [SerializeField] internal GUIStyleState m_Hover = new GUIStyleState();
        [SerializeField] internal GUIStyleState m_Active = new GUIStyleState();
        [SerializeField] internal GUIStyleState m_Focused = new GUIStyleState();
        [SerializeField] internal GUIStyleState m_OnNormal = new GUIStyleState();
        [SerializeField] internal GUIStyleState m_OnHover = new GUIStyleState();
        [SerializeField] internal GUIStyleState m_OnActive = new GUIStyleState();
        [SerializeField] internal GUIStyleState m_OnFocused = new GUIStyleState();
        [SerializeField] internal RectOffset m_Border = new RectOffset();
        [SerializeField] internal RectOffset m_Padding = new RectOffset();
        [SerializeField] internal RectOffset m_Margin = new RectOffset();
        [SerializeField] internal RectOffset m_Overflow = new RectOffset();
        [SerializeField] internal Font m_Font;
        [SerializeField] internal int m_ImagePosition;
        [SerializeField] internal int m_Alignment;
        [SerializeField] internal bool m_WordWrap;
        [SerializeField] internal int m_TextClipping = 1;
        [SerializeField] internal Vector2 m_ContentOffset;
        [SerializeField] internal Vector2 m_ClipOffset;
        [SerializeField] internal float m_FixedWidth;
        [SerializeField] internal float m_FixedHeight;
        [SerializeField] internal int m_FontSize;
        [SerializeField] internal int m_FontStyle;
        [SerializeField] internal bool m_StretchWidth = true;
        [SerializeField] internal bool m_StretchHeight;
        // The native side that made the record frees it, whichever is
        // installed when the finalizer runs.
        [NonSerialized] GUINative m_Native;
#pragma warning restore 414, 649

        static GUIStyle s_None;

        // When false, no control draws its keyboard-focus look.
        public static bool showKeyboardFocus = true;

        public GUIStyle()
        {
            m_Native = GUINative.current;
            m_Native.InitStyle(this);
            Apply();
        }

        // The finalizer thread only frees the record.
        ~GUIStyle()
        {
            if (m_Native != null)
                m_Native.CleanupStyle(this);
        }

        // The style that stands for no style.
        public static GUIStyle none
        {
            get
            {
                if (s_None == null)
                    s_None = new GUIStyle();
                return s_None;
            }
        }

        // Copies every setting into the engine's style. States and edges read
        // from a skin asset come without their owner: they get it here.
        public void Apply()
        {
            LinkParts();
            GUINative native = m_Native ?? GUINative.current;
            native.ApplyStyle(this);
        }

        void LinkParts()
        {
            Link(m_Normal);
            Link(m_Hover);
            Link(m_Active);
            Link(m_Focused);
            Link(m_OnNormal);
            Link(m_OnHover);
            Link(m_OnActive);
            Link(m_OnFocused);
            Link(m_Border);
            Link(m_Padding);
            Link(m_Margin);
            Link(m_Overflow);
        }

        void Link(GUIStyleState state)
        {
            if (state != null)
                state.m_SourceStyle = this;
        }

        void Link(RectOffset edges)
        {
            if (edges != null)
                edges.m_SourceStyle = this;
        }

        public string name
        {
            get { return m_Name; }
            set { m_Name = value; }
        }

        public GUIStyleState normal { get { return m_Normal; } }
        public GUIStyleState hover { get { return m_Hover; } }
        public GUIStyleState active { get { return m_Active; } }
        public GUIStyleState focused { get { return m_Focused; } }
        public GUIStyleState onNormal { get { return m_OnNormal; } }
        public GUIStyleState onHover { get { return m_OnHover; } }
        public GUIStyleState onActive { get { return m_OnActive; } }
        public GUIStyleState onFocused { get { return m_OnFocused; } }
        public RectOffset border { get { return m_Border; } }
        public RectOffset padding { get { return m_Padding; } }
        public RectOffset margin { get { return m_Margin; } }
        public RectOffset overflow { get { return m_Overflow; } }

        public Font font
        {
            get { return m_Font; }
            set { m_Font = value; Apply(); }
        }

        // 2: image only.
        public int imagePosition
        {
            get { return m_ImagePosition; }
            set { m_ImagePosition = value; Apply(); }
        }

        public int alignment
        {
            get { return m_Alignment; }
            set { m_Alignment = value; Apply(); }
        }

        public bool wordWrap
        {
            get { return m_WordWrap; }
            set { m_WordWrap = value; Apply(); }
        }

        public int textClipping
        {
            get { return m_TextClipping; }
            set { m_TextClipping = value; Apply(); }
        }

        public Vector2 contentOffset
        {
            get { return m_ContentOffset; }
            set { m_ContentOffset = value; Apply(); }
        }

        public Vector2 clipOffset
        {
            get { return m_ClipOffset; }
            set { m_ClipOffset = value; Apply(); }
        }

        // 0: not fixed.
        public float fixedWidth
        {
            get { return m_FixedWidth; }
            set { m_FixedWidth = value; Apply(); }
        }

        public float fixedHeight
        {
            get { return m_FixedHeight; }
            set { m_FixedHeight = value; Apply(); }
        }

        public int fontSize
        {
            get { return m_FontSize; }
            set { m_FontSize = value; Apply(); }
        }

        public int fontStyle
        {
            get { return m_FontStyle; }
            set { m_FontStyle = value; Apply(); }
        }

        // Whether a layout entry of this style may grow in that direction.
        public bool stretchWidth
        {
            get { return m_StretchWidth; }
            set { m_StretchWidth = value; Apply(); }
        }

        public bool stretchHeight
        {
            get { return m_StretchHeight; }
            set { m_StretchHeight = value; Apply(); }
        }

        public float lineHeight
        {
            get { return Mathf.Round(GUINative.current.GetLineHeight(m_Ptr)); }
        }

        public bool heightDependsOnWidth
        {
            get { return m_FixedHeight == 0 && m_WordWrap && m_ImagePosition != 2; }
        }

        // ---- Drawing --------------------------------------------------------------------------------

        public void Draw(Rect position, bool isHover, bool isActive, bool on, bool hasKeyboardFocus)
        {
            DrawNative(position, null, null, isHover, isActive, on, hasKeyboardFocus);
        }

        public void Draw(Rect position, GUIContent content, bool isHover, bool isActive, bool on, bool hasKeyboardFocus)
        {
            DrawNative(position, content.text, content.image, isHover, isActive, on, hasKeyboardFocus);
        }

        public void Draw(Rect position, GUIContent content, int controlID)
        {
            Draw(position, content, controlID, false);
        }

        // Hover, active and focus worked out from the control's state.
        public void Draw(Rect position, GUIContent content, int controlID, bool on)
        {
            GUINative native = GUINative.current;
            Vector2 mouse = Event.current.mousePosition;
            bool contains = position.Contains(mouse);
            bool inside = contains && native.clipEnabled;
            int hot = GUIUtility.hotControl;
            bool isHover = inside && (hot == controlID || hot == 0);
            if (inside)
                native.mouseUsed = true;
            bool isActive = contains && hot == controlID && GUI.enabled;
            bool hasKeyboardFocus = showKeyboardFocus && GUIUtility.keyboardControl == controlID && GUI.enabled;
            DrawNative(position, content.text, content.image, isHover, isActive, on, hasKeyboardFocus);
        }

        void DrawNative(Rect position, string text, Texture image, bool isHover, bool isActive, bool on,
                        bool hasKeyboardFocus)
        {
            Internal_DrawArguments arguments = new Internal_DrawArguments();
            arguments.text = text;
            arguments.image = image;
            arguments.target = m_Ptr;
            arguments.position = position;
            GUINative.current.DrawStyle(ref arguments, isHover, isActive, on, hasKeyboardFocus);
        }

        // The text cursor, blinking by the current skin's settings.
        public void DrawCursor(Rect position, GUIContent content, int controlID, int character)
        {
            if (Event.current.type != EventType.Repaint)
                return;
            Apply();
            GUINative.current.DrawCursor(m_Ptr, position, content.text, content.image, character, CursorColor());
        }

        public void DrawWithTextSelection(Rect position, GUIContent content, int controlID, int firstSelectedCharacter,
                                          int lastSelectedCharacter)
        {
            DrawWithTextSelection(position, content, controlID, firstSelectedCharacter, lastSelectedCharacter, false);
        }

        public void DrawWithTextSelection(Rect position, GUIContent content, int controlID, int firstSelectedCharacter,
                                          int lastSelectedCharacter, bool drawSelectionAsComposition)
        {
            GUISettings settings = GUISkin.currentSettings;
            Internal_DrawWithTextSelectionArguments arguments = new Internal_DrawWithTextSelectionArguments();
            arguments.target = m_Ptr;
            arguments.text = content.text;
            arguments.image = content.image;
            arguments.position = position;
            arguments.firstPos = firstSelectedCharacter;
            arguments.lastPos = lastSelectedCharacter;
            arguments.cursorColor = CursorColor();
            arguments.selectionColor = settings.selectionColor;
            bool isHover = position.Contains(Event.current.mousePosition);
            bool isActive = controlID == GUIUtility.hotControl;
            bool hasKeyboardFocus = showKeyboardFocus && controlID == GUIUtility.keyboardControl;
            GUINative.current.DrawStyleWithTextSelection(ref arguments, isHover, isActive, false, hasKeyboardFocus,
                                                         drawSelectionAsComposition);
        }

        // The skin's cursor colour while the cursor shows, else transparent.
        static Color CursorColor()
        {
            GUISettings settings = GUISkin.currentSettings;
            GUINative native = GUINative.current;
            float speed = settings.cursorFlashSpeed;
            float t = native.realtimeSinceStartup - native.cursorFlashOffset;
            if (speed == 0 || (t % speed) / speed < 0.5f)
                return settings.cursorColor;
            return new Color(0, 0, 0, 0);
        }

        // ---- Measuring ------------------------------------------------------------------------------

        public Vector2 GetCursorPixelPosition(Rect position, GUIContent content, int cursorStringIndex)
        {
            Apply();
            return GUINative.current.GetCursorPixelPosition(m_Ptr, position, content.text, content.image,
                                                            cursorStringIndex);
        }

        public int GetCursorStringIndex(Rect position, GUIContent content, Vector2 cursorPixelPosition)
        {
            Apply();
            return GUINative.current.GetCursorStringIndex(m_Ptr, position, content.text, content.image,
                                                          cursorPixelPosition);
        }

        public Vector2 CalcSize(GUIContent content)
        {
            return GUINative.current.CalcSize(m_Ptr, content.text, content.image);
        }

        public float CalcHeight(GUIContent content, float width)
        {
            return GUINative.current.CalcHeight(m_Ptr, content.text, content.image, width);
        }

        public void CalcMinMaxWidth(GUIContent content, out float minWidth, out float maxWidth)
        {
            GUINative.current.CalcMinMaxWidth(m_Ptr, content.text, content.image, out minWidth, out maxWidth);
        }

        internal static void SetDefaultFontThroughNative(Font font)
        {
            GUINative.current.SetDefaultFont(font);
        }

        public override string ToString()
        {
            return "GUIStyle '" + m_Name + "'";
        }

        // A style by name from the current skin.
        public static implicit operator GUIStyle(string name)
        {
            if (!GUISkin.IsAlive(GUISkin.current))
            {
                GUINative.current.LogError("Unable to use a named GUIStyle without a current skin. Most likely you " +
                                           "need to move your GUIStyle initialization code to OnGUI");
                return GUISkin.error;
            }
            return GUISkin.current.GetStyle(name);
        }

        [MethodImpl(MethodImplOptions.InternalCall)]
        internal extern void Init();
        [MethodImpl(MethodImplOptions.InternalCall)]
        internal extern void Cleanup();
        [MethodImpl(MethodImplOptions.InternalCall)]
        internal extern void Internal_ApplyToCache();

        [MethodImpl(MethodImplOptions.InternalCall)]
        internal static extern void SetDefaultFont(Font font);
        [MethodImpl(MethodImplOptions.InternalCall)]
        internal static extern void Internal_Draw(ref Internal_DrawArguments arguments, bool isHover, bool isActive,
                                                  bool on, bool hasKeyboardFocus);
        [MethodImpl(MethodImplOptions.InternalCall)]
        internal static extern void Internal_DrawWithTextSelection(ref Internal_DrawWithTextSelectionArguments arguments,
                                                                   bool isHover, bool isActive, bool on,
                                                                   bool hasKeyboardFocus, bool drawSelectionAsComposition);
        [MethodImpl(MethodImplOptions.InternalCall)]
        internal static extern void INTERNAL_CALL_Internal_DrawCursor(IntPtr target, ref Rect position, string text,
                                                                      Texture image, int pos, ref Color cursorColor);
        [MethodImpl(MethodImplOptions.InternalCall)]
        internal static extern void INTERNAL_CALL_Internal_GetCursorPixelPosition(IntPtr target, ref Rect position,
                                                                                  string text, Texture image,
                                                                                  int cursorStringIndex, out Vector2 output);
        [MethodImpl(MethodImplOptions.InternalCall)]
        internal static extern int INTERNAL_CALL_Internal_GetCursorStringIndex(IntPtr target, ref Rect position,
                                                                               string text, Texture image,
                                                                               ref Vector2 cursorPixelPosition);
        [MethodImpl(MethodImplOptions.InternalCall)]
        internal static extern void Internal_CalcSize(IntPtr target, string text, Texture image, out Vector2 output);
        [MethodImpl(MethodImplOptions.InternalCall)]
        internal static extern float Internal_CalcHeight(IntPtr target, string text, Texture image, float width);
        [MethodImpl(MethodImplOptions.InternalCall)]
        internal static extern void Internal_CalcMinMaxWidth(IntPtr target, string text, Texture image,
                                                             out float minWidth, out float maxWidth);
        [MethodImpl(MethodImplOptions.InternalCall)]
        internal static extern float Internal_GetLineHeight(IntPtr target);
        [MethodImpl(MethodImplOptions.InternalCall)]
        internal static extern float Internal_GetCursorFlashOffset();
    }
}
