namespace KestromEngine
{
    // What the GUI pass and the controls need of automatic layout, windows
    // and value controls before those exist: layout passes do nothing, no
    // window is drawn or focused, and a scrollbar requests its three IDs and
    // keeps its value.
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

        public static float HorizontalScrollbar(Rect position, float value, float size, float leftValue,
                                                float rightValue, GUIStyle style)
        {
            ReserveScrollbarIDs();
            return value;
        }

        public static float VerticalScrollbar(Rect position, float value, float size, float topValue,
                                              float bottomValue, GUIStyle style)
        {
            ReserveScrollbarIDs();
            return value;
        }
    }
}
