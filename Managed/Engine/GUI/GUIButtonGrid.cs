namespace KestromEngine
{
    // Toolbars and selection grids: one row (or rows of xCount) of buttons
    // of which one is selected. A press anywhere on the grid holds it; the
    // release selects the button nearest to the finger.
    public partial class GUI
    {
        // Appended to a toolbar style's name to find the styles of its first,
        // middle and last segment in the skin.
        const string kFirstSegmentSuffix = "left";
        const string kMiddleSegmentSuffix = "mid";
        const string kLastSegmentSuffix = "right";

        const float kNoHitDistance = 10000000f;

        // The rectangles of the grid being handled; kept, so no frame allocates.
        static Rect[] s_GridRects = new Rect[0];

        public static int Toolbar(Rect position, int selected, string[] texts)
        {
            return Toolbar(position, selected, GUIContent.Temp(texts), s_Skin.button);
        }

        public static int Toolbar(Rect position, int selected, Texture[] images)
        {
            return Toolbar(position, selected, GUIContent.Temp(images), s_Skin.button);
        }

        public static int Toolbar(Rect position, int selected, GUIContent[] contents)
        {
            return Toolbar(position, selected, contents, s_Skin.button);
        }

        public static int Toolbar(Rect position, int selected, string[] texts, GUIStyle style)
        {
            return Toolbar(position, selected, GUIContent.Temp(texts), style);
        }

        public static int Toolbar(Rect position, int selected, Texture[] images, GUIStyle style)
        {
            return Toolbar(position, selected, GUIContent.Temp(images), style);
        }

        public static int Toolbar(Rect position, int selected, GUIContent[] contents, GUIStyle style)
        {
            GUIStyle first, middle, last;
            SegmentStyles(ref style, out first, out middle, out last);
            return ButtonGrid(position, selected, contents, contents.Length, style, first, middle, last);
        }

        public static int SelectionGrid(Rect position, int selected, string[] texts, int xCount)
        {
            return SelectionGrid(position, selected, GUIContent.Temp(texts), xCount, null);
        }

        public static int SelectionGrid(Rect position, int selected, Texture[] images, int xCount)
        {
            return SelectionGrid(position, selected, GUIContent.Temp(images), xCount, null);
        }

        public static int SelectionGrid(Rect position, int selected, GUIContent[] contents, int xCount)
        {
            return SelectionGrid(position, selected, contents, xCount, null);
        }

        public static int SelectionGrid(Rect position, int selected, string[] texts, int xCount, GUIStyle style)
        {
            return SelectionGrid(position, selected, GUIContent.Temp(texts), xCount, style);
        }

        public static int SelectionGrid(Rect position, int selected, Texture[] images, int xCount, GUIStyle style)
        {
            return SelectionGrid(position, selected, GUIContent.Temp(images), xCount, style);
        }

        // Every cell of a grid has the one style. xCount 0 raises the
        // division error: a grid needs at least one column.
        public static int SelectionGrid(Rect position, int selected, GUIContent[] contents, int xCount, GUIStyle style)
        {
            if (style == null)
                style = s_Skin.button;
            return ButtonGrid(position, selected, contents, xCount, style, style, style, style);
        }

        // The segment styles of a toolbar style: name + "mid" for the middle
        // (else the style), + "left" and + "right" for the ends (else middle).
        internal static void SegmentStyles(ref GUIStyle style, out GUIStyle first, out GUIStyle middle,
                                           out GUIStyle last)
        {
            if (style == null)
                style = s_Skin.button;
            GUISkin current = skin;
            middle = current.FindStyle(PartName(style, kMiddleSegmentSuffix)) ?? style;
            first = current.FindStyle(PartName(style, kFirstSegmentSuffix)) ?? middle;
            last = current.FindStyle(PartName(style, kLastSegmentSuffix)) ?? middle;
        }

        // The room between the columns of one row, from the facing margins.
        internal static int GridHorizontalSpacing(int columns, GUIStyle style, GUIStyle first, GUIStyle middle,
                                                  GUIStyle last)
        {
            if (columns < 2)
                return 0;
            if (columns == 2)
                return Mathf.Max(first.margin.right, last.margin.left);
            int inner = Mathf.Max(middle.margin.left, middle.margin.right);
            return Mathf.Max(first.margin.right, middle.margin.left) + Mathf.Max(middle.margin.right, last.margin.left) +
                   inner * (columns - 3);
        }

        internal static int ButtonGrid(Rect position, int selected, GUIContent[] contents, int columns, GUIStyle style,
                                       GUIStyle first, GUIStyle middle, GUIStyle last)
        {
            GUIUtility.CheckOnGUI();
            int count = contents.Length;
            if (count == 0)
                return selected;
            int id = GUIUtility.GetControlID(buttonGridHash, FocusType.Pointer, position);
            int rows = count / columns + (count % columns != 0 ? 1 : 0);
            float spacingX = GridHorizontalSpacing(columns, style, first, middle, last);
            float spacingY = Mathf.Max(style.margin.top, style.margin.bottom) * (rows - 1);
            float width = (position.width - spacingX) / columns;
            float height = (position.height - spacingY) / rows;
            if (style.fixedWidth != 0)
                width = style.fixedWidth;
            if (style.fixedHeight != 0)
                height = style.fixedHeight;

            Event evt = Event.current;
            switch (evt.GetTypeForControl(id))
            {
                case EventType.MouseDown:
                    if (position.Contains(evt.mousePosition))
                    {
                        Rect[] rects = ButtonGridRects(position, count, columns, width, height, style, first, middle,
                                                       last);
                        if (ButtonGridHit(rects, count, evt.mousePosition, true) != -1)
                        {
                            GUIUtility.hotControl = id;
                            evt.Use();
                        }
                    }
                    return selected;
                case EventType.MouseDrag:
                    if (GUIUtility.hotControl == id)
                        evt.Use();
                    return selected;
                case EventType.MouseUp:
                    if (GUIUtility.hotControl != id)
                        return selected;
                    GUIUtility.hotControl = 0;
                    evt.Use();
                    Rect[] released = ButtonGridRects(position, count, columns, width, height, style, first, middle,
                                                      last);
                    s_Changed = true;
                    return ButtonGridHit(released, count, evt.mousePosition, true);
                case EventType.Repaint:
                    DrawButtonGrid(position, selected, contents, columns, width, height, style, first, middle, last,
                                   id);
                    return selected;
                default:
                    return selected;
            }
        }

        // Drawn inside a clip of the grid's rectangle; the selected button
        // last, on top of its neighbours.
        static void DrawButtonGrid(Rect position, int selected, GUIContent[] contents, int columns, float width,
                                   float height, GUIStyle style, GUIStyle first, GUIStyle middle, GUIStyle last, int id)
        {
            int count = contents.Length;
            GUIClip.Push(position);
            Rect local = new Rect(0, 0, position.width, position.height);
            Rect[] rects = ButtonGridRects(local, count, columns, width, height, style, first, middle, last);
            Event evt = Event.current;
            int hot = GUIUtility.hotControl;
            bool isHot = hot == id;
            int hoverIndex = ButtonGridHit(rects, count, evt.mousePosition, isHot);
            if (local.Contains(evt.mousePosition))
                GUIUtility.mouseUsed = true;
            bool hoverAllowed = (GUINative.current.clipEnabled || isHot) && (isHot || hot == 0);
            for (int i = 0; i < count; ++i)
            {
                if (i == selected)
                    continue;
                bool isHover = i == hoverIndex && hoverAllowed;
                SegmentStyle(i, count, style, first, middle, last).Draw(rects[i], contents[i], isHover,
                                                                         isHot && enabled, false, false);
            }
            if (selected >= 0 && selected < count)
            {
                bool isHover = selected == hoverIndex && hoverAllowed;
                bool isActive = isHot || (selected == hoverIndex && hot == 0);
                SegmentStyle(selected, count, style, first, middle, last).Draw(rects[selected], contents[selected],
                                                                               isHover, isActive, true, false);
            }
            GUIClip.Pop();
        }

        static GUIStyle SegmentStyle(int index, int count, GUIStyle style, GUIStyle first, GUIStyle middle,
                                     GUIStyle last)
        {
            if (count == 1)
                return style;
            if (index == 0)
                return first;
            return index == count - 1 ? last : middle;
        }

        // The buttons' rectangles, row by row, x and width on whole pixels;
        // the first count entries of a buffer reused from call to call.
        internal static Rect[] ButtonGridRects(Rect position, int count, int columns, float width, float height,
                                               GUIStyle style, GUIStyle first, GUIStyle middle, GUIStyle last)
        {
            if (s_GridRects.Length < count)
                s_GridRects = new Rect[count];
            Rect[] rects = s_GridRects;
            GUIStyle running = count <= 1 ? style : first;
            float rowSpacing = Mathf.Max(style.margin.top, style.margin.bottom);
            float x = position.x;
            float y = position.y;
            int column = 0;
            for (int i = 0; i < count; ++i)
            {
                float left = Mathf.Round(x);
                rects[i] = new Rect(left, y, Mathf.Round(x + width) - left, height);
                GUIStyle next = i == count - 2 ? last : middle;
                x += width + Mathf.Max(running.margin.right, next.margin.left);
                if (++column >= columns)
                {
                    column = 0;
                    y += height + rowSpacing;
                    x = position.x;
                }
            }
            return rects;
        }

        // The button under the point; with nearest, else the one closest to
        // it (the earlier on a tie); -1 for none.
        internal static int ButtonGridHit(Rect[] rects, int count, Vector2 point, bool nearest)
        {
            for (int i = 0; i < count; ++i)
            {
                if (rects[i].Contains(point))
                    return i;
            }
            if (!nearest)
                return -1;
            int best = -1;
            float bestDistance = kNoHitDistance;
            for (int i = 0; i < count; ++i)
            {
                Rect r = rects[i];
                Vector2 clamped = new Vector2(Mathf.Clamp(point.x, r.xMin, r.xMax), Mathf.Clamp(point.y, r.yMin, r.yMax));
                Vector2 d = point - clamped;
                float distance = d.x * d.x + d.y * d.y;
                if (distance < bestDistance)
                {
                    bestDistance = distance;
                    best = i;
                }
            }
            return best;
        }
    }
}
