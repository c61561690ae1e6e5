using System;
using System.Runtime.CompilerServices;
using System.Runtime.InteropServices;

namespace KestromEngine
{
    // How one interaction state of a style looks.
    [StructLayout(LayoutKind.Sequential)]
    public sealed class GUIStyleState
    {
#pragma warning disable 414, 649
        internal Texture2D m_Background;
        internal Color m_TextColor = new Color(0, 0, 0, 1);
        internal GUIStyle m_SourceStyle;
#pragma warning restore 414, 649
    }

    // Four edge widths: left, right, top, bottom.
    [StructLayout(LayoutKind.Sequential)]
    public sealed class RectOffset
    {
#pragma warning disable 414, 649
        internal int m_Left;
        internal int m_Right;
        internal int m_Top;
        internal int m_Bottom;
        internal GUIStyle m_SourceStyle;
#pragma warning restore 414, 649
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
    // these settings does the drawing and measuring; Apply refreshes it.
    [StructLayout(LayoutKind.Sequential)]
    public sealed class GUIStyle
    {
#pragma warning disable 414, 649
        [NonSerialized] internal IntPtr m_Ptr;
        internal string m_Name = "";
        internal GUIStyleState m_Normal = new GUIStyleState();
        internal GUIStyleState m_Hover = new GUIStyleState();
        internal GUIStyleState m_Active = new GUIStyleState();
        internal GUIStyleState m_Focused = new GUIStyleState();
        internal GUIStyleState m_OnNormal = new GUIStyleState();
        internal GUIStyleState m_OnHover = new GUIStyleState();
        internal GUIStyleState m_OnActive = new GUIStyleState();
        internal GUIStyleState m_OnFocused = new GUIStyleState();
        internal RectOffset m_Border = new RectOffset();
        internal RectOffset m_Padding = new RectOffset();
        internal RectOffset m_Margin = new RectOffset();
        internal RectOffset m_Overflow = new RectOffset();
        internal Font m_Font;
        internal int m_ImagePosition;
        internal int m_Alignment;
        internal bool m_WordWrap;
        internal int m_TextClipping = 1;
        internal Vector2 m_ContentOffset;
        internal Vector2 m_ClipOffset;
        internal float m_FixedWidth;
        internal float m_FixedHeight;
        internal int m_FontSize;
        internal int m_FontStyle;
        internal bool m_StretchWidth = true;
        internal bool m_StretchHeight;
#pragma warning restore 414, 649

        public GUIStyle()
        {
            Init();
        }

        ~GUIStyle()
        {
            Cleanup();
        }

        // Copies every setting into the engine's style.
        public void Apply()
        {
            Internal_ApplyToCache();
        }

        [MethodImpl(MethodImplOptions.InternalCall)]
        extern void Init();
        [MethodImpl(MethodImplOptions.InternalCall)]
        extern void Cleanup();
        [MethodImpl(MethodImplOptions.InternalCall)]
        extern void Internal_ApplyToCache();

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
