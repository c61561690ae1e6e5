using System;
using System.Collections.Generic;

namespace KestromEngine
{
    // The layout trees of one script or one window: the root group, the
    // stack of open groups and the group that collects window groups. A
    // stored cache also keeps every entry, group and wrapped-text entry it
    // ever handed out and gives them out again, in call order, on the next
    // layout event, so a steady screen lays out without allocating.
    internal sealed class LayoutCache
    {
        internal GUILayoutGroup topLevel;
        internal Stack<GUILayoutGroup> layoutGroups;
        internal GUILayoutGroup windows;
        // The stored cache whose recycled objects the running pass takes.
        internal LayoutCache store;

        readonly List<GUILayoutEntry> m_Entries = new List<GUILayoutEntry>();
        readonly List<GUILayoutGroup> m_Groups = new List<GUILayoutGroup>();
        readonly List<GUIWordWrapEntry> m_WordWraps = new List<GUIWordWrapEntry>();
        int m_EntriesUsed;
        int m_GroupsUsed;
        int m_WordWrapsUsed;

        internal LayoutCache()
        {
            layoutGroups = new Stack<GUILayoutGroup>();
            store = this;
            StartTree();
        }

        // A fresh root and windows group; every recycled object is free again.
        internal void StartTree()
        {
            m_EntriesUsed = m_GroupsUsed = m_WordWrapsUsed = 0;
            topLevel = NewGroup();
            windows = NewGroup();
            layoutGroups.Clear();
            layoutGroups.Push(topLevel);
        }

        // Back at the root of the stored tree, as after a balanced pass: a
        // pass that ended in an exception inside a group leaves the stack.
        internal void RestartAtRoot()
        {
            GUILayoutGroup root = RootOf();
            layoutGroups.Clear();
            layoutGroups.Push(root);
            root.ResetCursor();
        }

        GUILayoutGroup RootOf()
        {
            GUILayoutGroup root = topLevel;
            foreach (GUILayoutGroup group in layoutGroups)
                root = group;
            return root;
        }

        internal void TakeFrom(LayoutCache stored)
        {
            topLevel = stored.topLevel;
            layoutGroups = stored.layoutGroups;
            windows = stored.windows;
            store = stored;
        }

        internal GUILayoutGroup NewGroup()
        {
            if (m_GroupsUsed == m_Groups.Count)
                m_Groups.Add(new GUILayoutGroup());
            GUILayoutGroup group = m_Groups[m_GroupsUsed++];
            group.Reset();
            return group;
        }

        internal GUILayoutEntry NewEntry(float minWidth, float maxWidth, float minHeight, float maxHeight,
                                         GUIStyle style)
        {
            if (m_EntriesUsed == m_Entries.Count)
                m_Entries.Add(new GUILayoutEntry(0, 0, 0, 0, style));
            GUILayoutEntry entry = m_Entries[m_EntriesUsed++];
            entry.Reset(minWidth, maxWidth, minHeight, maxHeight, style);
            return entry;
        }

        internal GUIWordWrapEntry NewWordWrapEntry(GUIStyle style, GUIContent content, GUILayoutOption[] options)
        {
            if (m_WordWrapsUsed == m_WordWraps.Count)
                m_WordWraps.Add(new GUIWordWrapEntry(style, content, null));
            GUIWordWrapEntry entry = m_WordWraps[m_WordWrapsUsed++];
            entry.Reset(style, content, options);
            return entry;
        }
    }

    // The three references of a cache, kept while a window pass borrows the
    // current cache.
    internal struct LayoutReferences
    {
        GUILayoutGroup m_TopLevel;
        Stack<GUILayoutGroup> m_LayoutGroups;
        GUILayoutGroup m_Windows;
        LayoutCache m_Store;

        internal static LayoutReferences Save(LayoutCache cache)
        {
            LayoutReferences saved;
            saved.m_TopLevel = cache.topLevel;
            saved.m_LayoutGroups = cache.layoutGroups;
            saved.m_Windows = cache.windows;
            saved.m_Store = cache.store;
            return saved;
        }

        internal void Restore(LayoutCache cache)
        {
            cache.topLevel = m_TopLevel;
            cache.layoutGroups = m_LayoutGroups;
            cache.windows = m_Windows;
            cache.store = m_Store;
        }
    }

    // Drives the automatic layout across a frame's events: builds the tree
    // in the layout event, sizes it when all GUI code has run, and hands the
    // controls their rectangles in call order in every later event.
    public class GUILayoutUtility
    {
        internal static readonly Dictionary<int, LayoutCache> s_ScriptCaches = new Dictionary<int, LayoutCache>();
        internal static readonly Dictionary<int, LayoutCache> s_WindowCaches = new Dictionary<int, LayoutCache>();
        internal static readonly LayoutCache current = new LayoutCache();
        // What controls get before the sizes are known.
        internal static readonly Rect s_PlaceholderRect = new Rect(0, 0, 1, 1);
        // The style of the space entries, which take no margins and no gaps.
        internal static readonly GUIStyle s_SpaceStyle = new GUIStyle();

        // Declared so the class initialises on first use, not earlier: its
        // styles are made by the engine side installed by then.
        static GUILayoutUtility()
        {
        }

        internal static GUIStyle spaceStyle
        {
            get
            {
                s_SpaceStyle.stretchWidth = false;
                return s_SpaceStyle;
            }
        }

        // The stored cache of the ID, made on first use; the current cache
        // takes its references.
        internal static LayoutCache SelectIDList(int id, bool isWindow)
        {
            Dictionary<int, LayoutCache> table = isWindow ? s_WindowCaches : s_ScriptCaches;
            LayoutCache stored;
            if (!table.TryGetValue(id, out stored))
            {
                stored = new LayoutCache();
                table[id] = stored;
            }
            current.TakeFrom(stored);
            return stored;
        }

        // Start of a script's layout: a new tree on the layout event, the
        // last layout event's tree from its root on the others.
        internal static void Begin(int instanceID)
        {
            LayoutCache stored = SelectIDList(instanceID, false);
            StartOrRestart(stored);
            current.TakeFrom(stored);
        }

        public static void BeginWindow(int windowID, GUIStyle style, GUILayoutOption[] options)
        {
            LayoutCache stored = SelectIDList(windowID, true);
            if (StartOrRestart(stored))
            {
                stored.topLevel.style = style;
                stored.topLevel.windowID = windowID;
                if (options != null)
                    stored.topLevel.ApplyOptions(options);
            }
            current.TakeFrom(stored);
        }

        // A window laid out at the size of its rectangle: the width and
        // height options without making them.
        internal static void BeginWindow(int windowID, GUIStyle style, float fixedWidth, float fixedHeight)
        {
            LayoutCache stored = SelectIDList(windowID, true);
            if (StartOrRestart(stored))
            {
                GUILayoutGroup root = stored.topLevel;
                root.style = style;
                root.windowID = windowID;
                root.ApplyOption(GUILayoutOption.kFixedWidth, fixedWidth);
                root.ApplyOption(GUILayoutOption.kFixedHeight, fixedHeight);
                root.RaiseMaximaToMinima();
            }
            current.TakeFrom(stored);
        }

        // True on a layout event, which starts a new tree.
        static bool StartOrRestart(LayoutCache stored)
        {
            if (Event.current.type == EventType.Layout)
            {
                stored.StartTree();
                return true;
            }
            stored.RestartAtRoot();
            return false;
        }

        // Sizes the whole frame once all GUI code of the layout event has run.
        internal static void Layout()
        {
            GUILayoutGroup root = current.store.topLevel;
            if (root.windowID == -1)
            {
                GUINative native = GUINative.current;
                root.CalcWidth();
                root.SetHorizontal(0, Mathf.Min(native.screenWidth, root.maxWidth));
                root.CalcHeight();
                root.SetVertical(0, Mathf.Min(native.screenHeight, root.maxHeight));
            }
            else
                LayoutSingleGroup(root);
            LayoutWindows(current.windows);
        }

        internal static void LayoutWindows(GUILayoutGroup windows)
        {
            foreach (GUILayoutEntry entry in windows.entries)
                LayoutSingleGroup((GUILayoutGroup)entry);
            windows.ResetCursor();
        }

        // A top-level group at the size its options allow (none: 0 × 0); a
        // window group at its window's rectangle, which follows the layout.
        internal static void LayoutSingleGroup(GUILayoutGroup group)
        {
            if (!group.isWindow)
            {
                float minWidth = group.minWidth, maxWidth = group.maxWidth;
                group.CalcWidth();
                group.SetHorizontal(group.rect.x, Mathf.Clamp(group.maxWidth, minWidth, maxWidth));
                float minHeight = group.minHeight, maxHeight = group.maxHeight;
                group.CalcHeight();
                group.SetVertical(group.rect.y, Mathf.Clamp(group.maxHeight, minHeight, maxHeight));
                return;
            }
            WindowRecord window = WindowList.current.Get(group.windowID);
            if (window == null)
                return;
            group.CalcWidth();
            group.SetHorizontal(window.rect.x, Mathf.Clamp(window.rect.width, group.minWidth, group.maxWidth));
            group.CalcHeight();
            group.SetVertical(window.rect.y, Mathf.Clamp(window.rect.height, group.minHeight, group.maxHeight));
            if (window.rect != group.rect)
            {
                window.rect = group.rect;
                window.moved = true;
            }
        }

        internal static GUILayoutGroup CreateGUILayoutGroupInstanceOfType(Type type)
        {
            if (!typeof(GUILayoutGroup).IsAssignableFrom(type))
                throw new ArgumentException("A layout group must be of a type derived from GUILayoutGroup.");
            if (type == typeof(GUILayoutGroup))
                return current.store.NewGroup();
            return (GUILayoutGroup)Activator.CreateInstance(type);
        }

        // Opens a nested group: a new one in the layout event, the one the
        // layout event made in the others.
        internal static GUILayoutGroup BeginLayoutGroup(GUIStyle style, GUILayoutOption[] options, Type type)
        {
            EventType eventType = Event.current.type;
            GUILayoutGroup group;
            if (eventType == EventType.Layout || eventType == EventType.Used)
            {
                group = CreateGUILayoutGroupInstanceOfType(type);
                group.style = style;
                if (options != null)
                    group.ApplyOptions(options);
                current.topLevel.Add(group);
            }
            else
            {
                group = current.topLevel.GetNext() as GUILayoutGroup;
                if (group == null)
                    throw new ArgumentException("GUILayout: a layout group was asked for where the layout event " +
                                                "placed a control, during " + eventType);
                group.ResetCursor();
            }
            current.layoutGroups.Push(group);
            current.topLevel = group;
            return group;
        }

        internal static void EndLayoutGroup()
        {
            if (current.layoutGroups.Count < 2)
                throw new ArgumentException("GUILayout: a layout group was closed that was never opened.");
            current.layoutGroups.Pop();
            current.topLevel = current.layoutGroups.Peek();
        }

        // The rectangle of content drawn in a style.
        public static Rect GetRect(GUIContent content, GUIStyle style, params GUILayoutOption[] options)
        {
            GUIUtility.CheckOnGUI();
            switch (Event.current.type)
            {
                case EventType.Layout:
                    if (style.heightDependsOnWidth)
                        current.topLevel.Add(current.store.NewWordWrapEntry(style, content, options));
                    else
                    {
                        Vector2 size = style.CalcSize(content);
                        AddEntry(size.x, size.y, style, options);
                    }
                    return s_PlaceholderRect;
                case EventType.Used:
                    return s_PlaceholderRect;
                default:
                    return current.topLevel.GetNext().rect;
            }
        }

        public static Rect GetRect(float width, float height, GUIStyle style, params GUILayoutOption[] options)
        {
            switch (Event.current.type)
            {
                case EventType.Layout:
                    AddEntry(width, height, style, options);
                    return s_PlaceholderRect;
                case EventType.Used:
                    return s_PlaceholderRect;
                default:
                    return current.topLevel.GetNext().rect;
            }
        }

        // GetRect with one option given by its kind and value, for the
        // layout's own spaces.
        internal static Rect GetRect(float width, float height, GUIStyle style, int optionType, float optionValue)
        {
            switch (Event.current.type)
            {
                case EventType.Layout:
                    GUILayoutEntry entry = AddEntry(width, height, style, null);
                    entry.ApplyOption(optionType, optionValue);
                    entry.RaiseMaximaToMinima();
                    return s_PlaceholderRect;
                case EventType.Used:
                    return s_PlaceholderRect;
                default:
                    return current.topLevel.GetNext().rect;
            }
        }

        static GUILayoutEntry AddEntry(float width, float height, GUIStyle style, GUILayoutOption[] options)
        {
            GUILayoutEntry entry = current.store.NewEntry(width, width, height, height, style);
            entry.ApplyOptions(options);
            current.topLevel.Add(entry);
            return entry;
        }
    }
}
