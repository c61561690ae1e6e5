using System;
using System.Collections.Generic;
using System.Runtime.Serialization;
using KestromEngine;

namespace KestromEngine.Tests
{
    // The engine side of the GUI for tests: text measures 8 pixels a
    // character, ID lists behave like the engine's, the clip's `enabled` is
    // the test's, draws and messages are recorded, clocks are the test's.
    internal sealed class FakeGUINative : GUINative
    {
        internal sealed class StyleDraw
        {
            public IntPtr style;
            public Rect position;
            public string text;
            public bool isHover, isActive, on, hasKeyboardFocus;
        }

        internal const float kCharacterWidth = 8f;
        internal const float kLineHeight = 16f;

        int m_NextStyle;
        int m_NextControlID = 1;
        readonly Dictionary<IntPtr, List<KeyValuePair<int, int>>> m_Lists = new Dictionary<IntPtr, List<KeyValuePair<int, int>>>();
        readonly Dictionary<IntPtr, int> m_ListIndex = new Dictionary<IntPtr, int>();

        public int applies;
        public readonly List<StyleDraw> draws = new List<StyleDraw>();
        public readonly List<InternalDrawTextureArguments> textureDraws = new List<InternalDrawTextureArguments>();
        public readonly List<int> idHints = new List<int>();
        public readonly List<Rect> clipPushes = new List<Rect>();
        public readonly List<Vector2> clipScrollOffsets = new List<Vector2>();
        public int clipDepth;
        public bool clip = true;
        public bool usedMouse;
        public int keyboardScript;
        public int keyboardDirection;
        public readonly List<string> errors = new List<string>();
        public readonly List<string> warnings = new List<string>();
        public readonly List<object> destroyed = new List<object>();
        public GUISkin skin;
        public bool skinResourceMissing;
        public int skinLoads;
        public float realTime;
        public DateTime clock = new DateTime(2026, 1, 1);

        internal static GUISkin MakeSkin()
        {
            GUISkin made = (GUISkin)FormatterServices.GetUninitializedObject(typeof(GUISkin));
            made.InitializeDefaults();
            return made;
        }

        internal override void InitStyle(GUIStyle style) { style.m_Ptr = new IntPtr(++m_NextStyle); }
        internal override void CleanupStyle(GUIStyle style) { style.m_Ptr = IntPtr.Zero; }
        internal override void ApplyStyle(GUIStyle style) { ++applies; }
        internal override void SetDefaultFont(Font font) { }

        internal override void DrawStyle(ref Internal_DrawArguments arguments, bool isHover, bool isActive, bool on,
                                         bool hasKeyboardFocus)
        {
            draws.Add(new StyleDraw { style = arguments.target, position = arguments.position, text = arguments.text,
                                      isHover = isHover, isActive = isActive, on = on,
                                      hasKeyboardFocus = hasKeyboardFocus });
        }

        public readonly List<Color> cursorColors = new List<Color>();

        internal override void DrawCursor(IntPtr style, Rect position, string text, Texture image, int pos,
                                          Color cursorColor)
        {
            cursorColors.Add(cursorColor);
            cursorDraws.Add(pos);
        }

        internal sealed class SelectionDraw
        {
            public Rect position;
            public string text;
            public int firstPos, lastPos;
            public bool asComposition;
            public Vector2 contentOffset;
        }

        public readonly List<SelectionDraw> selectionDraws = new List<SelectionDraw>();
        public readonly List<int> cursorDraws = new List<int>();
        // The style whose offsets the selection draws record.
        public GUIStyle offsetStyle;

        internal override void DrawStyleWithTextSelection(ref Internal_DrawWithTextSelectionArguments arguments,
                                                          bool isHover, bool isActive, bool on, bool hasKeyboardFocus,
                                                          bool drawSelectionAsComposition)
        {
            selectionDraws.Add(new SelectionDraw { position = arguments.position, text = arguments.text,
                                                   firstPos = arguments.firstPos, lastPos = arguments.lastPos,
                                                   asComposition = drawSelectionAsComposition,
                                                   contentOffset = offsetStyle != null ? offsetStyle.contentOffset
                                                                                       : Vector2.zero });
        }

        // Text lays out in lines of 8-pixel characters, 16 pixels high,
        // from the rectangle's corner.
        internal override Vector2 GetCursorPixelPosition(IntPtr style, Rect position, string text, Texture image,
                                                         int cursorStringIndex)
        {
            text = text ?? "";
            int index = Math.Max(0, Math.Min(cursorStringIndex, text.Length));
            int line = 0, lineStart = 0;
            for (int i = 0; i < index; ++i)
            {
                if (text[i] == '\n')
                {
                    ++line;
                    lineStart = i + 1;
                }
            }
            return new Vector2(position.x + (index - lineStart) * kCharacterWidth, position.y + line * kLineHeight);
        }

        internal override int GetCursorStringIndex(IntPtr style, Rect position, string text, Texture image,
                                                   Vector2 cursorPixelPosition)
        {
            text = text ?? "";
            string[] lines = text.Split('\n');
            int line = (int)Math.Floor((cursorPixelPosition.y - position.y) / kLineHeight);
            line = Math.Max(0, Math.Min(line, lines.Length - 1));
            int start = 0;
            for (int i = 0; i < line; ++i)
                start += lines[i].Length + 1;
            int column = (int)Math.Round((cursorPixelPosition.x - position.x) / kCharacterWidth);
            return start + Math.Max(0, Math.Min(column, lines[line].Length));
        }

        internal override Vector2 CalcSize(IntPtr style, string text, Texture image)
        {
            return new Vector2((text ?? "").Length * kCharacterWidth, kLineHeight);
        }

        // Wrapped into lines of the width; one line without a width.
        internal override float CalcHeight(IntPtr style, string text, Texture image, float width)
        {
            float textWidth = (text ?? "").Length * kCharacterWidth;
            if (width <= 0 || textWidth <= width)
                return kLineHeight;
            return (float)Math.Ceiling(textWidth / width) * kLineHeight;
        }

        internal override void CalcMinMaxWidth(IntPtr style, string text, Texture image, out float minWidth,
                                               out float maxWidth)
        {
            minWidth = maxWidth = (text ?? "").Length * kCharacterWidth;
        }

        internal override float GetLineHeight(IntPtr style) { return kLineHeight; }
        internal override float cursorFlashOffset { get { return 0; } }
        internal override float cursorFlashSpeed { get { return 2; } }

        internal override void ClipBegin(Event evt, int eventType) { clipDepth = 1; }
        internal override void ClipEnd(int eventType) { clipDepth = 0; }
        internal override void ClipEndThroughException() { clipDepth = 0; }

        internal override void ClipPush(Event evt, int eventType, Rect screenRect, Vector2 scrollOffset,
                                        Vector2 renderOffset, bool resetOffset)
        {
            ++clipDepth;
            clipPushes.Add(screenRect);
            clipScrollOffsets.Add(scrollOffset);
        }

        internal override void ClipPop(Event evt, int eventType) { --clipDepth; }
        internal override bool clipEnabled { get { return clip; } }
        internal override Matrix4x4 GetMatrix() { return Matrix4x4.identity; }
        internal override void SetMatrix(Event evt, int eventType, Matrix4x4 m) { }
        internal override Vector2 Clip(Vector2 absolutePosition) { return absolutePosition; }
        internal override Vector2 Unclip(Vector2 position) { return position; }
        internal override Rect Unclip(Rect rect) { return rect; }
        internal override Matrix4x4 Inverse(Matrix4x4 m) { return Matrix4x4.identity; }

        // Without matrices or window clips the screen and the event agree.
        internal override Vector2 absoluteMousePosition
        {
            get { return Event.current != null ? Event.current.mousePosition : Vector2.zero; }
        }

        // The engine's ID lists: the same hints in the same order give the
        // same IDs after a reset; a new hint gets the next counter value.
        internal override void ResetIdx(IntPtr list) { m_ListIndex[list] = 0; }

        internal override int CalculateNextFromHintList(IntPtr list, int hint)
        {
            idHints.Add(hint);
            List<KeyValuePair<int, int>> pairs;
            if (!m_Lists.TryGetValue(list, out pairs))
                m_Lists[list] = pairs = new List<KeyValuePair<int, int>>();
            int index;
            m_ListIndex.TryGetValue(list, out index);
            for (int i = index; i < pairs.Count; ++i)
            {
                if (pairs[i].Key == hint)
                {
                    m_ListIndex[list] = i + 1;
                    return pairs[i].Value;
                }
            }
            int id = m_NextControlID++;
            pairs.Add(new KeyValuePair<int, int>(hint, id));
            m_ListIndex[list] = pairs.Count;
            return id;
        }

        internal override void SkipToControlID(IntPtr list, int id) { }

        internal override void SetEnabled(bool enabled) { }
        internal override void UpdateColors(Color color, Color backgroundColor, Color contentColor) { }
        internal override int depth { get { return 0; } set { } }
        internal override bool mouseUsed { get { return usedMouse; } set { usedMouse = value; } }
        internal override void SetKeyboardScriptInstanceID(int instanceID) { keyboardScript = instanceID; }
        internal override bool CurrentScriptHasKeyboardFocus() { return true; }
        internal override void SetKeyboardDirection(int direction) { keyboardDirection = direction; }
        internal override int GetKeyboardDirection() { return keyboardDirection; }
        internal override void SetHasKeyboardControl(bool value) { }
        internal override void SetDidGUIWindowsEatLastEvent(bool value) { }
        // The engine's list for GUI code outside scripts: the in-game windows.
        public readonly IDList windowsIDList = new IDList(new IntPtr(2));
        internal override object GetInGameWindowsIDList() { return windowsIDList; }

        internal override object LoadSkin(int skinNumber)
        {
            ++skinLoads;
            if (skinResourceMissing)
            {
                errors.Add("The resource GameSkin/GameSkin.guiskin could not be loaded from the resource file!");
                return null;
            }
            return skin;
        }

        internal override void ExitGUI() { }

        // ---- Text input and value controls --------------------------------------------------------

        internal sealed class FakeKeyboard
        {
            public string text;
            public bool multiline, secure, done;
        }

        public readonly List<FakeKeyboard> keyboards = new List<FakeKeyboard>();
        readonly Dictionary<iPhoneKeyboard, FakeKeyboard> m_Keyboards = new Dictionary<iPhoneKeyboard, FakeKeyboard>();
        public int keyboardTextReads;
        public string copyBuffer = "";
        public string composition = "";
        public Vector2 cursorPos;
        public bool pageScrollbars = true;
        public int repaintRequests;
        public RuntimePlatform runningPlatform = RuntimePlatform.IPhonePlayer;
        public readonly List<string> logs = new List<string>();

        internal FakeKeyboard LastKeyboard
        {
            get { return keyboards[keyboards.Count - 1]; }
        }

        internal override iPhoneKeyboard OpenKeyboard(string text, bool multiline, bool secure)
        {
            iPhoneKeyboard made = (iPhoneKeyboard)FormatterServices.GetUninitializedObject(typeof(iPhoneKeyboard));
            FakeKeyboard state = new FakeKeyboard { text = text, multiline = multiline, secure = secure };
            keyboards.Add(state);
            m_Keyboards[made] = state;
            return made;
        }

        internal override string KeyboardText(iPhoneKeyboard keyboard)
        {
            ++keyboardTextReads;
            return m_Keyboards[keyboard].text;
        }

        internal override bool KeyboardDone(iPhoneKeyboard keyboard) { return m_Keyboards[keyboard].done; }

        internal override string systemCopyBuffer
        {
            get { return copyBuffer; }
            set { copyBuffer = value ?? ""; }
        }

        internal override string compositionString { get { return composition; } }
        internal override Vector2 textFieldCursorPos { get { return cursorPos; } set { cursorPos = value; } }
        internal override bool usePageScrollbars { get { return pageScrollbars; } }
        internal override void RepaintSoon() { ++repaintRequests; }
        internal override RuntimePlatform platform { get { return runningPlatform; } }
        internal override void Log(string message) { logs.Add(message); }

        internal override bool IsDestroyed(Object target)
        {
            if ((object)target == null)
                return true;
            foreach (object gone in destroyed)
            {
                if (ReferenceEquals(gone, target))
                    return true;
            }
            return false;
        }
        internal override string NameOf(Object target) { return "FakeSkin"; }
        internal override void LogError(string message) { errors.Add(message); }
        internal override void LogWarning(string message) { warnings.Add(message); }
        internal override float realtimeSinceStartup { get { return realTime; } }
        internal override DateTime now { get { return clock; } }
        internal override int screenWidth { get { return 480; } }
        internal override int screenHeight { get { return 320; } }

        internal override void DrawTexture(ref InternalDrawTextureArguments arguments) { textureDraws.Add(arguments); }
        internal override Material blitMaterial { get { return null; } }
        internal override Material blendMaterial { get { return null; } }
    }

    // A texture of a given size that needs no engine.
    internal sealed class FakeTexture : Texture
    {
        readonly int m_Width, m_Height;

        public FakeTexture(int width, int height)
        {
            m_Width = width;
            m_Height = height;
        }

        public override int width { get { return m_Width; } }
        public override int height { get { return m_Height; } }
    }
}
