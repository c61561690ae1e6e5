using System.Collections.Generic;

namespace KestromEngine
{
    // In-game windows: declared by scripts each frame with GUI.Window, drawn
    // by their window functions inside their own clip. A press brings a
    // window to the front and gives it focus; GUI.DragWindow moves it.
    public partial class GUI
    {
        // Logged by DragWindow outside a window function.
        internal const string kDragOutsideWindow = "DragWindow: call it from inside a window function only";

        public delegate void WindowFunction(int id);

        internal static WindowList s_DefaultWindowList;

        internal static WindowList defaultWindowList
        {
            get
            {
                if (s_DefaultWindowList == null)
                    s_DefaultWindowList = new WindowList();
                return s_DefaultWindowList;
            }
        }

        // The ID of the window being drawn; -1 outside windows.
        internal static int currentWindowID
        {
            get
            {
                WindowRecord window = WindowRecord.currentWindow;
                return window != null ? window.id : -1;
            }
        }

        public static Rect Window(int id, Rect clientRect, WindowFunction func, string text)
        {
            return DoWindow(id, clientRect, func, GUIContent.Temp(text), skin.window, true);
        }

        public static Rect Window(int id, Rect clientRect, WindowFunction func, Texture image)
        {
            return DoWindow(id, clientRect, func, GUIContent.Temp(image), skin.window, true);
        }

        public static Rect Window(int id, Rect clientRect, WindowFunction func, GUIContent content)
        {
            return DoWindow(id, clientRect, func, content, skin.window, true);
        }

        public static Rect Window(int id, Rect clientRect, WindowFunction func, string text, GUIStyle style)
        {
            return DoWindow(id, clientRect, func, GUIContent.Temp(text), style, true);
        }

        public static Rect Window(int id, Rect clientRect, WindowFunction func, Texture image, GUIStyle style)
        {
            return DoWindow(id, clientRect, func, GUIContent.Temp(image), style, true);
        }

        public static Rect Window(int id, Rect clientRect, WindowFunction func, GUIContent content, GUIStyle style)
        {
            return DoWindow(id, clientRect, func, content, style, true);
        }

        // Declares the window for this frame and returns its rectangle, which
        // a drag or the layout may have moved: a script that feeds it back as
        // the next clientRect keeps the window there.
        internal static Rect DoWindow(int id, Rect clientRect, WindowFunction func, GUIContent title, GUIStyle style,
                                      bool forceRect)
        {
            GUIUtility.CheckOnGUI();
            WindowList list = WindowList.current;
            WindowRecord window;
            if (!list.windows.TryGetValue(id, out window))
            {
                window = new WindowRecord(id, list.windows.Count);
                list.windows[id] = window;
                windowLayersChanged = true;
            }
            if (!window.moved)
                window.rect = clientRect;
            window.moved = false;
            window.style = style;
            window.title.text = title.text;
            window.title.image = title.image;
            window.title.tooltip = title.tooltip;
            window.func = func;
            window.used = true;
            window.enabled = enabled;
            window.color = color;
            window.backgroundColor = backgroundColor;
            window.matrix = matrix;
            window.skin = s_Skin;
            window.contentColor = contentColor;
            window.forceRect = forceRect;
            return window.rect;
        }

        public static void DragWindow()
        {
            DragWindow(new Rect(0, 0, 10000, 10000));
        }

        // Moves the current window with a press inside position (in the
        // window's space) and the drags that follow; the size stays.
        public static void DragWindow(Rect position)
        {
            GUIUtility.CheckOnGUI();
            WindowRecord window = WindowRecord.currentWindow;
            if (window == null)
            {
                GUINative.current.LogError(kDragOutsideWindow);
                return;
            }
            int id = GUIUtility.GetControlID(FocusType.Passive);
            DragWindowState state = (DragWindowState)GUIUtility.GetStateObject(typeof(DragWindowState), id + 100);
            Event evt = Event.current;
            GUINative native = GUINative.current;
            switch (evt.GetTypeForControl(id))
            {
                case EventType.MouseDown:
                    if (position.Contains(evt.mousePosition) && GUIUtility.hotControl == 0)
                    {
                        GUIUtility.hotControl = id;
                        evt.Use();
                        Vector2 corner = window.matrix.MultiplyPoint(new Vector3(window.rect.x, window.rect.y, 0));
                        state.dragStartPos = native.absoluteMousePosition - corner;
                        state.dragStartRect = window.rect;
                    }
                    break;
                case EventType.MouseUp:
                    if (GUIUtility.hotControl == id)
                    {
                        GUIUtility.hotControl = 0;
                        evt.Use();
                    }
                    break;
                case EventType.MouseDrag:
                    if (GUIUtility.hotControl == id)
                    {
                        Vector2 moved = native.absoluteMousePosition - state.dragStartPos;
                        Vector3 p = native.Inverse(window.matrix).MultiplyPoint(moved);
                        window.rect = new Rect(p.x, p.y, state.dragStartRect.width, state.dragStartRect.height);
                        window.moved = true;
                        evt.Use();
                    }
                    break;
            }
        }

        // In front of every window of the current list.
        public static void BringWindowToFront(int windowID)
        {
            GUIUtility.CheckOnGUI();
            WindowRecord window = WindowList.current.Get(windowID);
            if (window == null)
                return;
            int front = 0;
            foreach (WindowRecord other in WindowList.current.windows.Values)
                front = Mathf.Min(front, other.depth);
            window.depth = front - 1;
            windowLayersChanged = true;
        }

        public static void BringWindowToBack(int windowID)
        {
            GUIUtility.CheckOnGUI();
            WindowRecord window = WindowList.current.Get(windowID);
            if (window == null)
                return;
            int back = 0;
            foreach (WindowRecord other in WindowList.current.windows.Values)
                back = Mathf.Max(back, other.depth);
            window.depth = back + 1;
            windowLayersChanged = true;
        }

        public static void FocusWindow(int windowID)
        {
            GUIUtility.CheckOnGUI();
            focusedWindow = windowID;
        }

        public static void UnfocusWindow()
        {
            GUIUtility.CheckOnGUI();
            focusedWindow = -1;
        }

        // The current list's windows front to back. The list is the window
        // list's own, filled again on every call.
        internal static List<WindowRecord> SortedWindows()
        {
            return WindowList.current.Sorted();
        }

        // The frontmost window under the mouse; GUI.matrix is left at the
        // last window's tested.
        internal static WindowRecord WindowUnderMouse()
        {
            Event evt = Event.current;
            foreach (WindowRecord window in SortedWindows())
            {
                matrix = window.matrix;
                if (window.rect.Contains(evt.mousePosition))
                    return window;
            }
            return null;
        }

        // The engine's window pass, run on each event right after it opened
        // a GUI pass and before the scripts see the event: the window that
        // should get the event first runs its function. A press focuses the
        // window under it and brings it to the front before its function runs.
        internal static void BeginWindows(Event evt, int skinMode, IDList idList, int ownerID)
        {
            LayoutReferences savedLayout = LayoutReferences.Save(GUILayoutUtility.current);
            WindowList list = ownerID == 0 ? defaultWindowList : WindowList.ForOwner(ownerID);
            WindowList.current = list;
            Matrix4x4 savedMatrix = matrix;
            Event current = Event.current;
            EventType type = current.type;
            WindowRecord topmost = null;
            switch (type)
            {
                case EventType.Repaint:
                    return;
                case EventType.Layout:
                    foreach (WindowRecord window in list.windows.Values)
                        window.used = false;
                    break;
                case EventType.MouseDown:
                    topmost = FocusWindowUnderMouse(current);
                    break;
                case EventType.MouseUp:
                case EventType.MouseDrag:
                    topmost = GUIUtility.hotControl == 0 ? WindowUnderMouse() : list.Find(focusedWindow);
                    break;
                case EventType.DragUpdated:
                case EventType.DragPerform:
                case (EventType)15:
                    topmost = WindowUnderMouse();
                    break;
                default:
                    topmost = list.Find(focusedWindow);
                    break;
            }
            if (topmost != null)
            {
                topmost.SetupGUIValues();
                IDList savedList = GUIUtility.currentIDList;
                bool isLayout = current.type == EventType.Layout;
                GUIUtility.SelectIDList(idList, topmost.id, true, isLayout, true);
                GUILayoutUtility.current.store.RestartAtRoot();
                try
                {
                    topmost.Do();
                }
                finally
                {
                    GUIUtility.SelectIDList(savedList, 0, false, isLayout, false);
                }
                GUINative.current.SetDidGUIWindowsEatLastEvent(true);
            }
            matrix = savedMatrix;
            savedLayout.Restore(GUILayoutUtility.current);
        }

        // Focus goes to the frontmost window under the press (none: −1),
        // which comes to the front; depths are then numbered 0, 1, 2…
        static WindowRecord FocusWindowUnderMouse(Event current)
        {
            focusedWindow = -1;
            WindowRecord hit = null;
            foreach (WindowRecord window in SortedWindows())
            {
                matrix = window.matrix;
                if (window.rect.Contains(current.mousePosition))
                {
                    focusedWindow = window.id;
                    hit = window;
                    window.depth = -1;
                    break;
                }
            }
            if (hit != null || windowLayersChanged)
            {
                List<WindowRecord> sorted = SortedWindows();
                for (int i = 0; i < sorted.Count; ++i)
                    sorted[i].depth = i;
                windowLayersChanged = false;
            }
            return hit;
        }

        // The window pass after the scripts' GUI code: on a layout event the
        // declared windows are laid out (undeclared ones are dropped); on a
        // repaint they are drawn back to front.
        internal static void EndWindows(IDList idList)
        {
            LayoutReferences savedLayout = LayoutReferences.Save(GUILayoutUtility.current);
            Event evt = Event.current;
            ResetState();
            EventType type = evt.type;
            if (type == EventType.Layout)
                LayOutWindows(idList);
            else if (type == EventType.Repaint)
                DrawWindows(evt, idList);
            savedLayout.Restore(GUILayoutUtility.current);
        }

        static void LayOutWindows(IDList idList)
        {
            WindowList list = WindowList.current;
            Dictionary<int, WindowRecord> declared = list.TakeSpareTable();
            IDList savedList = GUIUtility.currentIDList;
            foreach (WindowRecord window in list.windows.Values)
            {
                if (!window.used)
                    continue;
                if (window.forceRect)
                    GUILayoutUtility.BeginWindow(window.id, window.style, window.rect.width, window.rect.height);
                else
                    GUILayoutUtility.BeginWindow(window.id, window.style, null);
                window.SetupGUIValues();
                GUIUtility.SelectIDList(idList, window.id, true, true, true);
                window.Do();
                GUILayoutUtility.Layout();
                declared[window.id] = window;
            }
            GUIUtility.SelectIDList(savedList, 0, false, true, false);
            list.ReplaceWindows(declared);
        }

        static void DrawWindows(Event evt, IDList idList)
        {
            IDList savedList = GUIUtility.currentIDList;
            List<WindowRecord> sorted = SortedWindows();
            for (int i = sorted.Count - 1; i >= 0; --i)
            {
                WindowRecord window = sorted[i];
                window.SetupGUIValues();
                bool underMouse = window.rect.Contains(evt.mousePosition);
                if (window.style != GUIStyle.none)
                    window.style.Draw(window.rect, window.title, underMouse, false, focusedWindow == window.id, false);
                if (underMouse)
                    GUIUtility.mouseUsed = true;
                GUIUtility.SelectIDList(idList, window.id, true, false, true);
                GUILayoutUtility.current.store.RestartAtRoot();
                window.Do();
            }
            GUIUtility.SelectIDList(savedList, 0, false, false, false);
        }
    }

    // One window of a window list, as its last declaration left it.
    internal sealed class WindowRecord
    {
        // The control hint of a window is this text followed by its ID.
        internal const string kHintText = "Window";

        internal GUIStyle style;
        internal readonly GUIContent title = new GUIContent();
        internal GUI.WindowFunction func;
        internal GUISkin skin;
        internal Rect rect;
        // Smaller is nearer the front.
        internal int depth;
        internal readonly int id;
        internal bool used;
        // Changed by a drag or the layout; handed back by the next declaration.
        internal bool moved;
        internal bool forceRect;
        internal Color color;
        internal Color backgroundColor;
        internal Color contentColor;
        internal Matrix4x4 matrix;
        internal readonly int hash;
        internal bool enabled;

        // The window whose function is running; null otherwise.
        internal static WindowRecord currentWindow;

        // A new window starts behind the ones its list holds.
        internal WindowRecord(int id, int depth)
        {
            this.id = id;
            this.depth = depth;
            hash = (kHintText + id.ToString(System.Globalization.CultureInfo.InvariantCulture)).GetHashCode();
        }

        // Runs the window function in the window's clip; the clip, the
        // focus look and the current window come back even when it throws.
        internal void Do()
        {
            GUIUtility.GetControlID(hash, FocusType.Passive);
            currentWindow = this;
            GUIClip.Push(rect);
            GUIStyle.showKeyboardFocus = GUI.focusedWindow == id;
            try
            {
                func(id);
            }
            finally
            {
                GUIStyle.showKeyboardFocus = true;
                GUIClip.Pop();
                currentWindow = null;
            }
        }

        // The GUI state of the declaration, each through its setter.
        internal void SetupGUIValues()
        {
            GUI.color = color;
            GUI.backgroundColor = backgroundColor;
            GUI.contentColor = contentColor;
            GUI.matrix = matrix;
            GUI.skin = skin;
            GUI.enabled = enabled;
        }
    }

    // The windows of one owner, by window ID in declaration order.
    internal sealed class WindowList
    {
        // Logged, followed by the ID, for a window the list does not hold.
        internal const string kNoSuchWindow = "No GUI window has the ID: ";

        internal Dictionary<int, WindowRecord> windows = new Dictionary<int, WindowRecord>();
        // Filled by the next layout event's declarations, then swapped in.
        Dictionary<int, WindowRecord> m_Spare = new Dictionary<int, WindowRecord>();
        readonly List<WindowRecord> m_Sorted = new List<WindowRecord>();

        // The list the window operations work on.
        internal static WindowList current = new WindowList();
        static Dictionary<int, WindowList> s_OwnerLists;

        internal static WindowList ForOwner(int ownerID)
        {
            if (s_OwnerLists == null)
                s_OwnerLists = new Dictionary<int, WindowList>();
            WindowList list;
            if (!s_OwnerLists.TryGetValue(ownerID, out list))
            {
                list = new WindowList();
                s_OwnerLists[ownerID] = list;
            }
            return list;
        }

        internal WindowRecord Get(int windowID)
        {
            WindowRecord window;
            if (windows.TryGetValue(windowID, out window))
                return window;
            GUINative.current.LogError(kNoSuchWindow + windowID);
            return null;
        }

        // Without a report.
        internal WindowRecord Find(int windowID)
        {
            WindowRecord window;
            windows.TryGetValue(windowID, out window);
            return window;
        }

        internal Dictionary<int, WindowRecord> TakeSpareTable()
        {
            m_Spare.Clear();
            return m_Spare;
        }

        internal void ReplaceWindows(Dictionary<int, WindowRecord> declared)
        {
            m_Spare = windows;
            windows = declared;
        }

        // Ascending depth; equal depths keep declaration order.
        internal List<WindowRecord> Sorted()
        {
            m_Sorted.Clear();
            foreach (WindowRecord window in windows.Values)
            {
                int i = m_Sorted.Count;
                m_Sorted.Add(window);
                for (; i > 0 && m_Sorted[i - 1].depth > window.depth; --i)
                    m_Sorted[i] = m_Sorted[i - 1];
                m_Sorted[i] = window;
            }
            return m_Sorted;
        }
    }

    // Where a window drag started: the mouse, relative to the window's
    // corner, and the window's rectangle.
    internal sealed class DragWindowState
    {
        internal Vector2 dragStartPos;
        internal Rect dragStartRect;
    }
}
