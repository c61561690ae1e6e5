namespace KestromEngine
{
    // What the GUI pass and the controls need of automatic layout and
    // windows before those exist: layout passes do nothing, no window is
    // drawn or focused.
    public partial class GUI
    {
        internal static void BeginLayout(int instanceID) { }
        internal static void LayoutFrame() { }
        internal static void SelectLayoutCache(int id, bool isWindow) { }
        internal static void EndWindows(IDList windowsList) { }
        internal static void FocusWindow(int windowID) { }

        // The ID of the window being drawn; -1 outside windows.
        internal static int currentWindowID
        {
            get { return -1; }
        }
    }
}
