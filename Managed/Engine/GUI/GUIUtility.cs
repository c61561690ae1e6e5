using System;
using System.Collections.Generic;
using System.Runtime.CompilerServices;

namespace KestromEngine
{
    // The managed side of a GUI pass: the engine opens one around each
    // script's OnGUI call with BeginGUI and closes it with EndGUI, or with
    // EndGUIFromException when the script threw.
    public class GUIUtility
    {
        internal enum TabSearchState
        {
            None = 0,
            SeekingCurrent = 1,
            FoundCurrent = 2,
            FoundNext = 3,
        }

        // The position of a control that gave none.
        internal static readonly Rect s_NoPosition = new Rect(0, 0, 1, 1);

        internal static ScrollViewRecord s_FocusScrollView;
        internal static readonly Dictionary<int, Rect> s_ControlRects = new Dictionary<int, Rect>();
        internal static TabSearchState s_TabSearchState;
        internal static int s_TabFirst;
        internal static int s_TabPrevious;
        internal static int s_TabNext;
        internal static int s_TabLast;
        internal static IDList s_CurrentIDList;
        internal static int s_HotControl;
        internal static int s_KeyboardControl;
        internal static int s_SkinMode;
        internal static int s_PassScriptID;
        internal static bool s_InsideGUI;
        internal static Vector2 s_ScreenOffset;

        // The control that owns the mouse while a button is held; 0 for none.
        public static int hotControl
        {
            get { return s_HotControl; }
            set { s_HotControl = value; }
        }

        // The control with keyboard focus; 0 for none. Setting it tells the
        // old and the new control's state objects.
        public static int keyboardControl
        {
            get { return s_KeyboardControl; }
            set
            {
                IKeyboardFocusListener old = QueryStateObject(typeof(IKeyboardFocusListener), s_KeyboardControl)
                                             as IKeyboardFocusListener;
                if (old != null)
                    old.OnLostFocus();
                s_KeyboardControl = value;
                GUINative.current.SetKeyboardScriptInstanceID(s_PassScriptID);
                IKeyboardFocusListener gained = QueryStateObject(typeof(IKeyboardFocusListener), value)
                                                as IKeyboardFocusListener;
                if (gained != null)
                    gained.OnGainedFocus();
            }
        }

        // Whether a GUI control took the last press or release.
        public static bool mouseUsed
        {
            get { return GUINative.current.mouseUsed; }
            set { GUINative.current.mouseUsed = value; }
        }

        // The control-ID list of the pass; null outside a pass.
        internal static IDList currentIDList
        {
            get { return s_CurrentIDList; }
        }

        public static int GetPassScriptID()
        {
            return s_PassScriptID;
        }

        // ---- Control IDs --------------------------------------------------------------------------

        public static int GetControlID(FocusType focus)
        {
            return GetControlID(0, focus, s_NoPosition);
        }

        public static int GetControlID(int hint, FocusType focus)
        {
            return GetControlID(hint, focus, s_NoPosition);
        }

        public static int GetControlID(GUIContent contents, FocusType focus)
        {
            return GetControlID(contents.GetHashCode(), focus, s_NoPosition);
        }

        public static int GetControlID(FocusType focus, Rect position)
        {
            return GetControlID(0, focus, position);
        }

        public static int GetControlID(GUIContent contents, FocusType focus, Rect position)
        {
            return GetControlID(contents.GetHashCode(), focus, position);
        }

        public static int GetControlID(int hint, FocusType focus, Rect position)
        {
            return s_CurrentIDList.GetControlID(hint, focus, position);
        }

        internal static void SkipToControlID(int id)
        {
            s_CurrentIDList.SkipToControlID(id);
        }

        public static object GetStateObject(Type t, int controlID)
        {
            return IDList.GetStateObject(t, controlID);
        }

        public static object QueryStateObject(Type t, int controlID)
        {
            return IDList.QueryStateObject(t, controlID);
        }

        // ---- The pass ------------------------------------------------------------------------------

        internal static void BeginGUI(Event evt, int skinMode, int instanceID, bool useGUILayout, IDList idList)
        {
            s_InsideGUI = true;
            s_SkinMode = skinMode;
            s_PassScriptID = instanceID;
            // Records left by a pass that ended early would mislead this one.
            GUI.scrollViewStack.Clear();
            GUI.skin = null;
            Event.current = evt;
            GUI.tooltip = "";
            GUI.ResetState();
            GUINative.current.ClipBegin(evt, (int)evt.rawType);
            SelectIDList(idList, instanceID, false, evt.rawType == EventType.Layout, true);
            if (useGUILayout)
                GUILayoutUtility.Begin(instanceID);
            GUI.changed = false;
        }

        internal static void EndGUI(bool layoutUsed, bool doWindows, IDList idList)
        {
            s_CurrentIDList = idList;
            Event evt = Event.current;
            if (layoutUsed && evt.rawType == EventType.Layout)
                GUILayoutUtility.Layout();
            if (doWindows)
                GUI.EndWindows(GUINative.current.GetInGameWindowsIDList() as IDList);
            SelectIDList(idList, s_PassScriptID, false, false, true);
            GUINative.current.ClipEnd((int)evt.rawType);
            Event.current = null;
            GUINative.current.ExitGUI();
            s_InsideGUI = false;
            s_CurrentIDList = null;
        }

        // True, with the pass closed, when the exception (or the one it
        // wraps) is the GUI's own way out; false leaves the pass to the caller.
        internal static bool EndGUIFromException(Exception exception)
        {
            if (!(exception is ExitGUIException) && !(exception.InnerException is ExitGUIException))
                return false;
            GUINative.current.ClipEndThroughException();
            GUINative.current.ExitGUI();
            s_InsideGUI = false;
            s_CurrentIDList = null;
            return true;
        }

        // Makes the list current and picks the layout cache of the ID.
        internal static void SelectIDList(IDList idList, int id, bool isWindow, bool isLayout, bool reset)
        {
            s_CurrentIDList = idList;
            GUILayoutUtility.SelectIDList(id, isWindow);
            if (reset && idList != null)
                idList.Reset(isLayout);
        }

        // Throws outside a GUI pass, so the GUI functions that need one fail fast.
        public static void CheckOnGUI()
        {
            if (!s_InsideGUI)
                throw new ArgumentException("You can only call GUI functions from inside OnGUI.");
        }

        // Leaves the rest of the GUI pass.
        public static void ExitGUI()
        {
            throw new ExitGUIException();
        }

        internal static void ClearControlRects()
        {
            s_ControlRects.Clear();
            s_FocusScrollView = null;
        }

        internal static void RecordControlRect(int id, Rect position)
        {
            if (s_KeyboardControl == id)
                s_FocusScrollView = GUI.topScrollView;
            s_ControlRects[id] = position;
        }

        internal static GUISkin GetDefaultSkin()
        {
            return LoadSkin(s_SkinMode);
        }

        static GUISkin s_RunTimeSkin;
        static bool s_SkinResourceMissing;

        // The skin of the mode. Without a skin resource the engine logs once
        // and gives a live skin it made, whose empty slots take default
        // styles; when it gives none, a skin of default styles made here
        // stands in.
        internal static GUISkin LoadSkin(int skinMode)
        {
            if (!s_SkinResourceMissing)
            {
                GUISkin skin = GUINative.current.LoadSkin(skinMode) as GUISkin;
                if (GUISkin.IsAlive(skin))
                    return skin;
                s_SkinResourceMissing = true;
            }
            if ((object)s_RunTimeSkin == null)
                s_RunTimeSkin = GUISkin.CreateRunTimeSkin();
            return s_RunTimeSkin;
        }

        // Forgets a missing skin resource and the run-time skin.
        internal static void ForgetSkins()
        {
            s_RunTimeSkin = null;
            s_SkinResourceMissing = false;
        }

        // ---- Keyboard focus and Tab -----------------------------------------------------------------

        internal static void Internal_SetKeyboardControl(int id)
        {
            s_KeyboardControl = id;
        }

        internal static int Internal_GetKeyboardControl()
        {
            return s_KeyboardControl;
        }

        internal static void BeginTabControlSearch()
        {
            s_TabSearchState = TabSearchState.SeekingCurrent;
            s_TabFirst = s_TabPrevious = s_TabNext = s_TabLast = 0;
        }

        internal static void AdvanceTabSearch(int id)
        {
            switch (s_TabSearchState)
            {
                case TabSearchState.SeekingCurrent:
                    if (s_TabFirst == 0)
                        s_TabFirst = id;
                    if (id != s_KeyboardControl)
                        s_TabPrevious = id;
                    else
                        s_TabSearchState = TabSearchState.FoundCurrent;
                    break;
                case TabSearchState.FoundCurrent:
                    s_TabNext = id;
                    s_TabSearchState = TabSearchState.FoundNext;
                    break;
                case TabSearchState.FoundNext:
                    break;
                default:
                    return;
            }
            s_TabLast = id;
        }

        // Called by the engine when no control used a Tab key-down.
        internal static void EndTabControlSearch(int direction)
        {
            TabSearchState state = s_TabSearchState;
            if (state == TabSearchState.None)
            {
                GUINative.current.LogError("EndTabControlSearch without a Tab search; direction " + direction);
                return;
            }
            s_TabSearchState = TabSearchState.None;
            if (direction == 1)
                s_KeyboardControl = state == TabSearchState.FoundNext ? s_TabNext : s_TabFirst;
            else if (direction == -1)
                s_KeyboardControl = state == TabSearchState.SeekingCurrent || s_TabPrevious == 0 ? s_TabLast : s_TabPrevious;
        }

        public static void SetNextControlName(string name)
        {
            IDList.s_PendingControlName = name;
        }

        public static void FocusControl(string name)
        {
            FocusRecord record;
            if (name != null && IDList.s_NamedControls.TryGetValue(name, out record) &&
                record.controlID != s_KeyboardControl)
                record.Apply();
        }

        public static string GetNameOfFocusedControl()
        {
            if (s_KeyboardControl < 0)
                return "";
            foreach (KeyValuePair<string, FocusRecord> named in IDList.s_NamedControls)
            {
                if (named.Value.controlID == s_KeyboardControl)
                    return named.Key;
            }
            return "";
        }

        // Moves focus along the current list's focusable controls; at either
        // end it wraps, or with handOff passes focus out of this script.
        internal static void MoveKeyboardFocus(int current, bool forward, bool handOff)
        {
            List<int> ids = s_CurrentIDList.m_FocusableIDs;
            int n = ids.Count;
            int i;
            if (current == -1)
                i = forward ? -1 : n;
            else
            {
                i = ids.IndexOf(current);
                if (i == -1)
                    i = n;
            }
            i += forward ? 1 : -1;
            if (i >= 0 && i < n)
                keyboardControl = ids[i];
            else if (handOff)
                GUINative.current.SetKeyboardDirection(i < 0 ? -1 : 1);
            else if (n > 0)
                keyboardControl = i < 0 ? ids[n - 1] : ids[0];
        }

        internal static void MoveFocusAndScrollIntoView(bool forward)
        {
            int before = s_KeyboardControl;
            MoveKeyboardFocus(before, forward, true);
            Rect rect;
            if (s_KeyboardControl != before && s_ControlRects.TryGetValue(s_KeyboardControl, out rect) &&
                s_FocusScrollView != null)
                s_FocusScrollView.ScrollTo(rect);
        }

        internal static void HandleTabKey()
        {
            Event evt = Event.current;
            if (evt.rawType != EventType.KeyDown || evt.keyCode != KeyCode.Tab)
                return;
            if (s_CurrentIDList.m_FocusableIDs.IndexOf(s_KeyboardControl) != -1)
                MoveKeyboardFocus(s_KeyboardControl, (evt.modifiers & EventModifiers.Shift) == 0, false);
        }

        // ---- GUI and screen space -------------------------------------------------------------------

        public static Vector2 GUIToScreenPoint(Vector2 guiPoint)
        {
            return GUINative.current.Unclip(guiPoint) + s_ScreenOffset;
        }

        public static Vector2 ScreenToGUIPoint(Vector2 screenPoint)
        {
            return GUINative.current.Clip(screenPoint) - s_ScreenOffset;
        }

        public static void RotateAroundPivot(float angle, Vector2 pivotPoint)
        {
            Matrix4x4 m = GUI.matrix;
            GUI.matrix = Matrix4x4.identity;
            Vector2 p = GUIClip.Unclip(pivotPoint);
            GUI.matrix = Matrix4x4.TRS(p, Quaternion.Euler(0, 0, angle), Vector3.one) *
                         Matrix4x4.TRS(-p, Quaternion.identity, Vector3.one) * m;
        }

        public static void ScaleAroundPivot(Vector2 scale, Vector2 pivotPoint)
        {
            Matrix4x4 m = GUI.matrix;
            Vector2 p = GUIClip.Unclip(pivotPoint);
            GUI.matrix = Matrix4x4.TRS(p, Quaternion.identity, new Vector3(scale.x, scale.y, 1)) *
                         Matrix4x4.TRS(-p, Quaternion.identity, Vector3.one) * m;
        }

        // ---- The engine's GUI state ----------------------------------------------

        [MethodImpl(MethodImplOptions.InternalCall)]
        internal static extern void Internal_ExitGUI();
        // The control-ID list of GUI code outside a behaviour (in-game windows).
        [MethodImpl(MethodImplOptions.InternalCall)]
        internal static extern object GetInGameWindowsIDList();
        [MethodImpl(MethodImplOptions.InternalCall)]
        internal static extern void SetKeyboardScriptInstanceID(int instanceID);
        [MethodImpl(MethodImplOptions.InternalCall)]
        internal static extern bool CurrentScriptHasKeyboardFocus();
        [MethodImpl(MethodImplOptions.InternalCall)]
        internal static extern void SetMouseUsed(bool used);
        [MethodImpl(MethodImplOptions.InternalCall)]
        internal static extern bool GetMouseUsed();
        [MethodImpl(MethodImplOptions.InternalCall)]
        internal static extern void SetKeyboardDirection(int direction);
        [MethodImpl(MethodImplOptions.InternalCall)]
        internal static extern int GetKeyboardDirection();
        [MethodImpl(MethodImplOptions.InternalCall)]
        internal static extern void SetHasKeyboardControl(bool value);
        [MethodImpl(MethodImplOptions.InternalCall)]
        internal static extern void SetDidGUIWindowsEatLastEvent(bool value);
        [MethodImpl(MethodImplOptions.InternalCall)]
        internal static extern object Internal_LoadSkin(int skinNumber);

        internal static extern bool textFieldInput
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
            [MethodImpl(MethodImplOptions.InternalCall)]
            set;
        }

        internal static extern string compositionString
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
        }

        internal static Vector2 textFieldCursorPos
        {
            get { return GUINative.current.textFieldCursorPos; }
            set { GUINative.current.textFieldCursorPos = value; }
        }

        [MethodImpl(MethodImplOptions.InternalCall)]
        internal static extern void INTERNAL_get_textFieldCursorPos(out Vector2 value);
        [MethodImpl(MethodImplOptions.InternalCall)]
        internal static extern void INTERNAL_set_textFieldCursorPos(ref Vector2 value);

        // The player's own copy buffer, not the desktop's clipboard.
        public static extern string systemCopyBuffer
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
            [MethodImpl(MethodImplOptions.InternalCall)]
            set;
        }
    }
}
