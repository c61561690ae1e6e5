using System;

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

        static void EndPass()
        {
            s_InsideGUI = false;
            s_CurrentIDList = null;
            Event.current = null;
        }
    }
}
