using System;
using System.Runtime.CompilerServices;

[assembly: InternalsVisibleTo("KestromGUITests")]

namespace KestromEngine
{
    // Everything the managed GUI asks of the engine, in one place: the native
    // style records, the clip stack, the control-ID lists, the GUI manager's
    // flags, the copy buffer and composition text, the log, the clocks, the
    // platform, the screen and the texture draw. This one talks to the engine
    // through its internal calls; tests install one of their own, so the
    // controls' logic runs without a player.
    internal class GUINative
    {
        static readonly GUINative s_Engine = new GUINative();
        static GUINative s_Current = s_Engine;

        internal static GUINative current
        {
            get { return s_Current; }
        }

        internal static void Use(GUINative native)
        {
            s_Current = native ?? s_Engine;
        }

        internal static void UseEngine()
        {
            s_Current = s_Engine;
        }

        // ---- Native style records ----------------------------------------------------------------

        internal virtual void InitStyle(GUIStyle style) { style.Init(); }
        internal virtual void CleanupStyle(GUIStyle style) { style.Cleanup(); }
        internal virtual void ApplyStyle(GUIStyle style) { style.Internal_ApplyToCache(); }
        internal virtual void SetDefaultFont(Font font) { GUIStyle.SetDefaultFont(font); }

        internal virtual void DrawStyle(ref Internal_DrawArguments arguments, bool isHover, bool isActive, bool on,
                                        bool hasKeyboardFocus)
        {
            GUIStyle.Internal_Draw(ref arguments, isHover, isActive, on, hasKeyboardFocus);
        }

        internal virtual void DrawStyleWithTextSelection(ref Internal_DrawWithTextSelectionArguments arguments,
                                                         bool isHover, bool isActive, bool on, bool hasKeyboardFocus,
                                                         bool drawSelectionAsComposition)
        {
            GUIStyle.Internal_DrawWithTextSelection(ref arguments, isHover, isActive, on, hasKeyboardFocus,
                                                    drawSelectionAsComposition);
        }

        internal virtual void DrawCursor(IntPtr style, Rect position, string text, Texture image, int pos,
                                         Color cursorColor)
        {
            GUIStyle.INTERNAL_CALL_Internal_DrawCursor(style, ref position, text, image, pos, ref cursorColor);
        }

        internal virtual Vector2 GetCursorPixelPosition(IntPtr style, Rect position, string text, Texture image,
                                                        int cursorStringIndex)
        {
            Vector2 result;
            GUIStyle.INTERNAL_CALL_Internal_GetCursorPixelPosition(style, ref position, text, image, cursorStringIndex,
                                                                   out result);
            return result;
        }

        internal virtual int GetCursorStringIndex(IntPtr style, Rect position, string text, Texture image,
                                                  Vector2 cursorPixelPosition)
        {
            return GUIStyle.INTERNAL_CALL_Internal_GetCursorStringIndex(style, ref position, text, image,
                                                                        ref cursorPixelPosition);
        }

        internal virtual Vector2 CalcSize(IntPtr style, string text, Texture image)
        {
            Vector2 size;
            GUIStyle.Internal_CalcSize(style, text, image, out size);
            return size;
        }

        internal virtual float CalcHeight(IntPtr style, string text, Texture image, float width)
        {
            return GUIStyle.Internal_CalcHeight(style, text, image, width);
        }

        internal virtual void CalcMinMaxWidth(IntPtr style, string text, Texture image, out float minWidth,
                                              out float maxWidth)
        {
            GUIStyle.Internal_CalcMinMaxWidth(style, text, image, out minWidth, out maxWidth);
        }

        internal virtual float GetLineHeight(IntPtr style) { return GUIStyle.Internal_GetLineHeight(style); }
        internal virtual float cursorFlashOffset { get { return GUIStyle.Internal_GetCursorFlashOffset(); } }
        internal virtual float cursorFlashSpeed { get { return GUISettings.Internal_GetCursorFlashSpeed(); } }

        // ---- The clip stack ---------------------------------------------------------------------

        internal virtual void ClipBegin(Event evt, int eventType) { GUIClip.Begin(evt, eventType); }
        internal virtual void ClipEnd(int eventType) { GUIClip.End(eventType); }
        internal virtual void ClipEndThroughException() { GUIClip.EndThroughException(); }

        internal virtual void ClipPush(Event evt, int eventType, Rect screenRect, Vector2 scrollOffset,
                                       Vector2 renderOffset, bool resetOffset)
        {
            GUIClip.INTERNAL_CALL_Push(evt, eventType, ref screenRect, ref scrollOffset, ref renderOffset, resetOffset);
        }

        internal virtual void ClipPop(Event evt, int eventType) { GUIClip.Pop(evt, eventType); }
        internal virtual bool clipEnabled { get { return GUIClip.enabled; } }
        internal virtual Matrix4x4 GetMatrix() { return GUIClip.GetMatrix(); }
        internal virtual void SetMatrix(Event evt, int eventType, Matrix4x4 m) { GUIClip.INTERNAL_CALL_SetMatrix(evt, eventType, ref m); }

        internal virtual Vector2 Clip(Vector2 absolutePosition)
        {
            GUIClip.INTERNAL_CALL_Clip_Vector2(ref absolutePosition);
            return absolutePosition;
        }

        internal virtual Vector2 Unclip(Vector2 position)
        {
            GUIClip.INTERNAL_CALL_Unclip_Vector2(ref position);
            return position;
        }

        internal virtual Rect Unclip(Rect rect)
        {
            GUIClip.INTERNAL_CALL_Unclip_Rect(ref rect);
            return rect;
        }

        internal virtual Matrix4x4 Inverse(Matrix4x4 m) { return m.inverse; }

        internal virtual Vector2 absoluteMousePosition
        {
            get { Vector2 position; GUIClip.INTERNAL_GetAbsoluteMousePosition(out position); return position; }
        }

        // ---- Control-ID lists -------------------------------------------------------------------

        internal virtual void ResetIdx(IntPtr list) { IDList.ResetIdx(list); }
        internal virtual int CalculateNextFromHintList(IntPtr list, int hint) { return IDList.CalculateNextFromHintList(list, hint); }
        internal virtual void SkipToControlID(IntPtr list, int id) { IDList.Internal_SkipToControlID(list, id); }

        // ---- The GUI manager's state and the drawing state --------------------------------------

        internal virtual void SetEnabled(bool enabled) { GUI.Internal_SetEnabled(enabled); }

        internal virtual void UpdateColors(Color color, Color backgroundColor, Color contentColor)
        {
            GUI.INTERNAL_CALL_Internal_UpdateColors(ref color, ref backgroundColor, ref contentColor);
        }

        internal virtual int depth
        {
            get { return GUI.depth; }
            set { GUI.depth = value; }
        }

        internal virtual bool mouseUsed
        {
            get { return GUIUtility.GetMouseUsed(); }
            set { GUIUtility.SetMouseUsed(value); }
        }

        internal virtual void SetKeyboardScriptInstanceID(int instanceID) { GUIUtility.SetKeyboardScriptInstanceID(instanceID); }
        internal virtual bool CurrentScriptHasKeyboardFocus() { return GUIUtility.CurrentScriptHasKeyboardFocus(); }
        internal virtual void SetKeyboardDirection(int direction) { GUIUtility.SetKeyboardDirection(direction); }
        internal virtual int GetKeyboardDirection() { return GUIUtility.GetKeyboardDirection(); }
        internal virtual void SetHasKeyboardControl(bool value) { GUIUtility.SetHasKeyboardControl(value); }
        internal virtual void SetDidGUIWindowsEatLastEvent(bool value) { GUIUtility.SetDidGUIWindowsEatLastEvent(value); }
        internal virtual object GetInGameWindowsIDList() { return GUIUtility.GetInGameWindowsIDList(); }
        internal virtual object LoadSkin(int skinNumber) { return GUIUtility.Internal_LoadSkin(skinNumber); }
        internal virtual void ExitGUI() { GUIUtility.Internal_ExitGUI(); }

        // ---- Text input ---------------------------------------------------------------------------

        internal virtual string systemCopyBuffer
        {
            get { return GUIUtility.systemCopyBuffer; }
            set { GUIUtility.systemCopyBuffer = value; }
        }

        internal virtual string compositionString { get { return GUIUtility.compositionString; } }

        internal virtual bool textFieldInput
        {
            get { return GUIUtility.textFieldInput; }
            set { GUIUtility.textFieldInput = value; }
        }

        internal virtual Vector2 textFieldCursorPos
        {
            get { Vector2 value; GUIUtility.INTERNAL_get_textFieldCursorPos(out value); return value; }
            set { GUIUtility.INTERNAL_set_textFieldCursorPos(ref value); }
        }

        // The on-screen keyboard a text control edits on: opened with the
        // platform's default type and autocorrection, no alert, no placeholder.
        internal virtual iPhoneKeyboard OpenKeyboard(string text, bool multiline, bool secure)
        {
            return iPhoneKeyboard.Open(text, iPhoneKeyboardType.Default, true, multiline, secure);
        }

        internal virtual string KeyboardText(iPhoneKeyboard keyboard) { return keyboard.text; }
        internal virtual bool KeyboardDone(iPhoneKeyboard keyboard) { return keyboard.done; }

        // ---- Value controls -----------------------------------------------------------------------

        // Whether troughs page by the thumb's size rather than jump to the touch.
        internal virtual bool usePageScrollbars { get { return GUI.usePageScrollbars; } }
        // Asks for another repaint while a held control repeats.
        internal virtual void RepaintSoon() { GUI.InternalRepaintEditorWindow(); }

        // ---- Engine objects, log, clocks, platform, screen ----------------------------------------

        // Engine comparison with null: true for a destroyed object too.
        internal virtual bool IsDestroyed(Object target) { return target == null; }
        internal virtual string NameOf(Object target) { return target.name; }

        internal virtual void Log(string message) { Debug.Log(message); }
        internal virtual void LogError(string message) { Debug.LogError(message); }
        internal virtual void LogWarning(string message) { Debug.LogWarning(message); }

        internal virtual float realtimeSinceStartup { get { return Time.realtimeSinceStartup; } }
        internal virtual DateTime now { get { return DateTime.Now; } }
        internal virtual RuntimePlatform platform { get { return Application.platform; } }
        internal virtual int screenWidth { get { return Screen.width; } }
        internal virtual int screenHeight { get { return Screen.height; } }

        // ---- Textures -----------------------------------------------------------------------------

        internal virtual int TextureWidth(Texture texture) { return texture.width; }
        internal virtual int TextureHeight(Texture texture) { return texture.height; }
        internal virtual void DrawTexture(ref InternalDrawTextureArguments arguments) { Graphics.DrawTexture(ref arguments); }
        internal virtual Material blitMaterial { get { return GUI.blitMaterial; } }
        internal virtual Material blendMaterial { get { return GUI.blendMaterial; } }
    }
}
