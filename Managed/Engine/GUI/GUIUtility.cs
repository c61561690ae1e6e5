using System;
using System.Runtime.CompilerServices;

namespace KestromEngine
{
    // The managed side of a GUI pass: the engine opens one around each
    // script's OnGUI call with BeginGUI and closes it with EndGUI, or with
    // EndGUIFromException when the script threw.
    public class GUIUtility
    {
        static IDList s_CurrentIDList;
        static int s_OwnerID;
        static bool s_InsideGUI;

        // The instance ID of the script whose GUI code runs now.
        public static int ownerID
        {
            get { return s_OwnerID; }
        }

        internal static bool insideGUI
        {
            get { return s_InsideGUI; }
        }

        // The control-ID list of the pass; null outside a pass.
        internal static IDList currentIDList
        {
            get { return s_CurrentIDList; }
        }

        internal static void BeginGUI(Event evt, int skinMode, int instanceID, bool useLayout, IDList idList)
        {
            Event.current = evt;
            s_OwnerID = instanceID;
            s_CurrentIDList = idList;
            s_InsideGUI = true;
        }

        internal static void EndGUI(bool layoutUsed, bool doWindows, IDList idList)
        {
            EndPass();
        }

        // True, with the pass closed, when the exception (or the one it
        // wraps) is the GUI's own way out; false leaves the pass to the caller.
        internal static bool EndGUIFromException(Exception exception)
        {
            if (!(exception is ExitGUIException) && !(exception.InnerException is ExitGUIException))
                return false;
            EndPass();
            return true;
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
            get { Vector2 value; INTERNAL_get_textFieldCursorPos(out value); return value; }
            set { INTERNAL_set_textFieldCursorPos(ref value); }
        }

        [MethodImpl(MethodImplOptions.InternalCall)]
        static extern void INTERNAL_get_textFieldCursorPos(out Vector2 value);
        [MethodImpl(MethodImplOptions.InternalCall)]
        static extern void INTERNAL_set_textFieldCursorPos(ref Vector2 value);

        // The player's own copy buffer, not the desktop's clipboard.
        public static extern string systemCopyBuffer
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
            [MethodImpl(MethodImplOptions.InternalCall)]
            set;
        }

        static void EndPass()
        {
            s_InsideGUI = false;
            s_CurrentIDList = null;
            Event.current = null;
        }
    }
}
