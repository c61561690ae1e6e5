using System;
using System.Collections.Generic;
using System.Text;

namespace KestromEngine
{
    // A run of layout entries, side by side or stacked. The four size
    // passes go over the tree: widths bottom-up, horizontal places top-down,
    // then heights and vertical places (heights last, since a wrapped text's
    // height needs its final width).
    public class GUILayoutGroup : GUILayoutEntry
    {
        public readonly List<GUILayoutEntry> entries = new List<GUILayoutEntry>();
        public bool isVertical = true;
        // Children placed from 0 instead of the group's own corner.
        public bool resetCoords;
        public float spacing;
        public bool isWindow;
        public int windowID = -1;
        // The next child handed out in the events after layout.
        public int cursor;
        public int childStretchX = 100;
        public int childStretchY = 100;
        public bool heightOptionsGiven;
        public bool widthOptionsGiven;
        public float childMinWidth = 100;
        public float childMaxWidth = 100;
        public float childMinHeight = 100;
        public float childMaxHeight = 100;

        readonly RectOffset m_Margin = new RectOffset();

        public GUILayoutGroup() : base(0, 0, 0, 0, GUIStyle.none)
        {
        }

        internal void Reset()
        {
            entries.Clear();
            isVertical = true;
            resetCoords = false;
            spacing = 0;
            isWindow = false;
            windowID = -1;
            cursor = 0;
            childStretchX = childStretchY = 100;
            heightOptionsGiven = widthOptionsGiven = false;
            childMinWidth = childMaxWidth = childMinHeight = childMaxHeight = 100;
            SetMargin(0, 0, 0, 0);
            Reset(0, 0, 0, 0, GUIStyle.none);
        }

        // The group's own margin: its style's, or its children's outer
        // margins when it has no style of its own.
        public override RectOffset margin
        {
            get { return m_Margin; }
        }

        void SetMargin(int left, int right, int top, int bottom)
        {
            m_Margin.m_Left = left;
            m_Margin.m_Right = right;
            m_Margin.m_Top = top;
            m_Margin.m_Bottom = bottom;
        }

        protected override void ApplyStyleSettings(GUIStyle style)
        {
            base.ApplyStyleSettings(style);
            RectOffset styleMargin = style.margin;
            SetMargin(styleMargin.left, styleMargin.right, styleMargin.top, styleMargin.bottom);
        }

        internal override void ApplyOption(int type, float value)
        {
            base.ApplyOption(type, value);
            if (GUILayoutOption.IsWidthOption(type))
                widthOptionsGiven = true;
            else if (GUILayoutOption.IsHeightOption(type))
                heightOptionsGiven = true;
            else if (type == GUILayoutOption.kSpacing)
                spacing = value;
        }

        public void Add(GUILayoutEntry entry)
        {
            entries.Add(entry);
        }

        public void ResetCursor()
        {
            cursor = 0;
        }

        // The next child in call order; running past the last means the
        // controls differ from those of the layout event.
        public GUILayoutEntry GetNext()
        {
            if (cursor < entries.Count)
                return entries[cursor++];
            Event evt = Event.current;
            throw new ArgumentException("GUILayout mismatch: control " + cursor + " asked for, the group holds " +
                                        entries.Count + ", during " + (evt != null ? evt.type.ToString() : "no event") +
                                        ". The layout event saw other controls.");
        }

        static bool IsSpace(GUILayoutEntry entry)
        {
            return entry.style == GUILayoutUtility.s_SpaceStyle;
        }

        // ---- Widths -------------------------------------------------------------------------------

        public override void CalcWidth()
        {
            if (entries.Count == 0)
            {
                maxWidth = minWidth = style.padding.left + style.padding.right;
                return;
            }
            childMinWidth = childMaxWidth = 0;
            childStretchX = 0;
            int outerLeft, outerRight;
            if (isVertical)
                MeasureWidestChild(out outerLeft, out outerRight);
            else
                SumChildWidths(out outerLeft, out outerRight);

            float paddingLeft = 0, paddingRight = 0;
            if (style != GUIStyle.none || heightOptionsGiven)
            {
                paddingLeft = Mathf.Max(style.padding.left, outerLeft);
                paddingRight = Mathf.Max(style.padding.right, outerRight);
            }
            else
            {
                m_Margin.m_Left = outerLeft;
                m_Margin.m_Right = outerRight;
            }
            minWidth = Mathf.Max(minWidth, childMinWidth + paddingLeft + paddingRight);
            if (maxWidth == 0)
            {
                stretchWidth += childStretchX + (style.stretchWidth ? 1 : 0);
                maxWidth = childMaxWidth + paddingLeft + paddingRight;
            }
            else
                stretchWidth = 0;
            maxWidth = Mathf.Max(maxWidth, minWidth);
            if (style.fixedWidth != 0)
            {
                maxWidth = minWidth = style.fixedWidth;
                stretchWidth = 0;
            }
        }

        // Stacked children: the widest one, less the margin all of them keep.
        void MeasureWidestChild(out int outerLeft, out int outerRight)
        {
            outerLeft = outerRight = 0;
            bool first = true;
            foreach (GUILayoutEntry entry in entries)
            {
                entry.CalcWidth();
                RectOffset m = entry.margin;
                if (!IsSpace(entry))
                {
                    outerLeft = first ? m.left : Math.Min(outerLeft, m.left);
                    outerRight = first ? m.right : Math.Min(outerRight, m.right);
                    first = false;
                    childMinWidth = Mathf.Max(childMinWidth, entry.minWidth + m.left + m.right);
                    childMaxWidth = Mathf.Max(childMaxWidth, entry.maxWidth + m.left + m.right);
                }
                childStretchX += entry.stretchWidth;
            }
            childMinWidth -= outerLeft + outerRight;
            childMaxWidth -= outerLeft + outerRight;
        }

        // Children side by side: the sum, with the larger of two touching
        // margins between them.
        void SumChildWidths(out int outerLeft, out int outerRight)
        {
            int previousRight = 0;
            bool first = true;
            foreach (GUILayoutEntry entry in entries)
            {
                entry.CalcWidth();
                RectOffset m = entry.margin;
                if (IsSpace(entry))
                {
                    childMinWidth += entry.minWidth;
                    childMaxWidth += entry.maxWidth;
                }
                else
                {
                    int gap = first ? 0 : Math.Max(previousRight, m.left);
                    first = false;
                    childMinWidth += entry.minWidth + spacing + gap;
                    childMaxWidth += entry.maxWidth + spacing + gap;
                    previousRight = m.right;
                }
                childStretchX += entry.stretchWidth;
            }
            childMinWidth -= spacing;
            childMaxWidth -= spacing;
            outerLeft = entries[0].margin.left;
            outerRight = previousRight;
        }

        // ---- Heights ------------------------------------------------------------------------------

        public override void CalcHeight()
        {
            if (entries.Count == 0)
            {
                maxHeight = minHeight = style.padding.top + style.padding.bottom;
                return;
            }
            childMinHeight = childMaxHeight = 0;
            childStretchY = 0;
            int outerTop, outerBottom;
            if (isVertical)
                SumChildHeights(out outerTop, out outerBottom);
            else
                MeasureTallestChild(out outerTop, out outerBottom);

            float paddingTop = 0, paddingBottom = 0;
            if (style != GUIStyle.none || widthOptionsGiven)
            {
                paddingTop = Mathf.Max(style.padding.top, outerTop);
                paddingBottom = Mathf.Max(style.padding.bottom, outerBottom);
            }
            else
            {
                m_Margin.m_Top = outerTop;
                m_Margin.m_Bottom = outerBottom;
            }
            minHeight = Mathf.Max(minHeight, childMinHeight + paddingTop + paddingBottom);
            if (maxHeight == 0)
            {
                stretchHeight += childStretchY + (style.stretchHeight ? 1 : 0);
                maxHeight = childMaxHeight + paddingTop + paddingBottom;
            }
            else
                stretchHeight = 0;
            maxHeight = Mathf.Max(maxHeight, minHeight);
            if (style.fixedHeight != 0)
            {
                maxHeight = minHeight = style.fixedHeight;
                stretchHeight = 0;
            }
        }

        void SumChildHeights(out int outerTop, out int outerBottom)
        {
            int previousBottom = 0;
            bool first = true;
            foreach (GUILayoutEntry entry in entries)
            {
                entry.CalcHeight();
                RectOffset m = entry.margin;
                if (IsSpace(entry))
                {
                    childMinHeight += entry.minHeight;
                    childMaxHeight += entry.maxHeight;
                }
                else
                {
                    int gap = first ? 0 : Math.Max(previousBottom, m.top);
                    first = false;
                    childMinHeight += entry.minHeight + spacing + gap;
                    childMaxHeight += entry.maxHeight + spacing + gap;
                    previousBottom = m.bottom;
                }
                childStretchY += entry.stretchHeight;
            }
            childMinHeight -= spacing;
            childMaxHeight -= spacing;
            outerTop = entries[0].margin.top;
            outerBottom = previousBottom;
        }

        // Side by side, the children's top and bottom margins do not add.
        void MeasureTallestChild(out int outerTop, out int outerBottom)
        {
            outerTop = outerBottom = 0;
            bool first = true;
            foreach (GUILayoutEntry entry in entries)
            {
                entry.CalcHeight();
                RectOffset m = entry.margin;
                if (!IsSpace(entry))
                {
                    outerTop = first ? m.top : Math.Min(outerTop, m.top);
                    outerBottom = first ? m.bottom : Math.Min(outerBottom, m.bottom);
                    first = false;
                    childMinHeight = Mathf.Max(childMinHeight, entry.minHeight);
                    childMaxHeight = Mathf.Max(childMaxHeight, entry.maxHeight);
                }
                childStretchY += entry.stretchHeight;
            }
        }

        // ---- Placement ----------------------------------------------------------------------------

        public override void SetHorizontal(float x, float width)
        {
            base.SetHorizontal(x, width);
            if (resetCoords)
                x = 0;
            RectOffset padding = style.padding;
            if (isVertical)
            {
                if (style != GUIStyle.none)
                {
                    foreach (GUILayoutEntry entry in entries)
                    {
                        RectOffset m = entry.margin;
                        float left = Mathf.Max(m.left, padding.left);
                        float right = Mathf.Max(m.right, padding.right);
                        entry.SetHorizontal(x + left, FitWidth(entry, width - left - right));
                    }
                }
                else
                {
                    float outerX = x - m_Margin.left;
                    float outerWidth = width + m_Margin.left + m_Margin.right;
                    foreach (GUILayoutEntry entry in entries)
                    {
                        RectOffset m = entry.margin;
                        entry.SetHorizontal(outerX + m.left, FitWidth(entry, outerWidth - m.left - m.right));
                    }
                }
                return;
            }
            if (style != GUIStyle.none)
            {
                float paddingLeft = padding.left, paddingRight = padding.right;
                if (entries.Count > 0)
                {
                    paddingLeft = Mathf.Max(paddingLeft, entries[0].margin.left);
                    paddingRight = Mathf.Max(paddingRight, entries[entries.Count - 1].margin.right);
                }
                x += paddingLeft;
                width -= paddingLeft + paddingRight;
            }
            float available = width - spacing * (entries.Count - 1);
            float t = 0;
            if (childMinWidth != childMaxWidth)
                t = Mathf.Clamp((available - childMinWidth) / (childMaxWidth - childMinWidth), 0, 1);
            float extra = 0;
            if (available > childMaxWidth && childStretchX > 0)
                extra = (available - childMaxWidth) / childStretchX;
            int previousRight = 0;
            bool first = true;
            foreach (GUILayoutEntry entry in entries)
            {
                float w = Mathf.Lerp(entry.minWidth, entry.maxWidth, t) + extra * entry.stretchWidth;
                if (!IsSpace(entry))
                {
                    RectOffset m = entry.margin;
                    x += Math.Max(previousRight, first ? 0 : m.left);
                    first = false;
                    previousRight = m.right;
                }
                entry.SetHorizontal(Mathf.Round(x), Mathf.Round(w));
                x += w + spacing;
            }
        }

        public override void SetVertical(float y, float height)
        {
            base.SetVertical(y, height);
            if (entries.Count == 0)
                return;
            if (resetCoords)
                y = 0;
            RectOffset padding = style.padding;
            if (!isVertical)
            {
                if (style != GUIStyle.none)
                {
                    foreach (GUILayoutEntry entry in entries)
                    {
                        RectOffset m = entry.margin;
                        float top = Mathf.Max(m.top, padding.top);
                        float bottom = Mathf.Max(m.bottom, padding.bottom);
                        entry.SetVertical(y + top, FitHeight(entry, height - top - bottom));
                    }
                }
                else
                {
                    float outerY = y - m_Margin.top;
                    float outerHeight = height + m_Margin.top + m_Margin.bottom;
                    foreach (GUILayoutEntry entry in entries)
                    {
                        RectOffset m = entry.margin;
                        entry.SetVertical(outerY + m.top, FitHeight(entry, outerHeight - m.top - m.bottom));
                    }
                }
                return;
            }
            if (style != GUIStyle.none)
            {
                float paddingTop = padding.top, paddingBottom = padding.bottom;
                paddingTop = Mathf.Max(paddingTop, entries[0].margin.top);
                paddingBottom = Mathf.Max(paddingBottom, entries[entries.Count - 1].margin.bottom);
                y += paddingTop;
                height -= paddingTop + paddingBottom;
            }
            float available = height - spacing * (entries.Count - 1);
            float t = 0;
            if (childMinHeight != childMaxHeight)
                t = Mathf.Clamp((available - childMinHeight) / (childMaxHeight - childMinHeight), 0, 1);
            float extra = 0;
            if (available > childMaxHeight && childStretchY > 0)
                extra = (available - childMaxHeight) / childStretchY;
            int previousBottom = 0;
            bool first = true;
            foreach (GUILayoutEntry entry in entries)
            {
                float h = Mathf.Lerp(entry.minHeight, entry.maxHeight, t) + extra * entry.stretchHeight;
                if (!IsSpace(entry))
                {
                    RectOffset m = entry.margin;
                    y += Math.Max(previousBottom, first ? 0 : m.top);
                    first = false;
                    previousBottom = m.bottom;
                }
                entry.SetVertical(Mathf.Round(y), Mathf.Round(h));
                y += h + spacing;
            }
        }

        // A child that does not stretch keeps within its own range.
        static float FitWidth(GUILayoutEntry entry, float width)
        {
            return entry.stretchWidth != 0 ? width : Mathf.Clamp(width, entry.minWidth, entry.maxWidth);
        }

        static float FitHeight(GUILayoutEntry entry, float height)
        {
            return entry.stretchHeight != 0 ? height : Mathf.Clamp(height, entry.minHeight, entry.maxHeight);
        }

        public override string ToString()
        {
            StringBuilder text = new StringBuilder();
            AppendTree(text);
            return text.ToString();
        }

        void AppendTree(StringBuilder text)
        {
            AppendDiagnostics(text);
            text.AppendFormat(System.Globalization.CultureInfo.InvariantCulture, " children min height {0} {{\n",
                              childMinHeight);
            indent += 4;
            foreach (GUILayoutEntry entry in entries)
            {
                GUILayoutGroup group = entry as GUILayoutGroup;
                if (group != null)
                    group.AppendTree(text);
                else
                    entry.AppendDiagnostics(text);
                text.Append('\n');
            }
            indent -= 4;
            text.Append(' ', indent).Append('}');
        }
    }

    // The content group of a scrolling area: laid out at its content's
    // size where that is larger than the visible part. No GUILayout call
    // opens one; code that lays out a scrolling area sets its scrollbars.
    public class GUIScrollGroup : GUILayoutGroup
    {
        // Bounds of the small size a scrolling area asks for itself.
        const float kSmallestScrollArea = 32;

        public float calcMinWidth;
        public float calcMaxWidth;
        public float calcMinHeight;
        public float calcMaxHeight;
        public float clientWidth;
        public float clientHeight;
        public bool allowHorizontalScroll = true;
        public bool needsHorizontalScrollbar;
        public bool needsVerticalScrollbar;
        public GUIStyle horizontalScrollbarStyle;
        public GUIStyle verticalScrollbarStyle;

        public override void CalcWidth()
        {
            float givenMin = minWidth, givenMax = maxWidth;
            if (allowHorizontalScroll)
                minWidth = maxWidth = 0;
            base.CalcWidth();
            calcMinWidth = minWidth;
            calcMaxWidth = maxWidth;
            if (minWidth > kSmallestScrollArea)
                minWidth = kSmallestScrollArea;
            if (!allowHorizontalScroll)
                return;
            if (givenMin != 0)
                minWidth = givenMin;
            if (givenMax != 0)
            {
                maxWidth = givenMax;
                stretchWidth = 0;
            }
        }

        public override void SetHorizontal(float x, float width)
        {
            float visible = width;
            if (needsVerticalScrollbar)
                visible -= verticalScrollbarStyle.fixedWidth + verticalScrollbarStyle.margin.left;
            if (allowHorizontalScroll && visible < calcMinWidth)
            {
                needsHorizontalScrollbar = true;
                minWidth = calcMinWidth;
                maxWidth = calcMaxWidth;
                base.SetHorizontal(x, calcMinWidth);
                clientWidth = calcMinWidth;
            }
            else
            {
                needsHorizontalScrollbar = false;
                if (allowHorizontalScroll)
                {
                    minWidth = calcMinWidth;
                    maxWidth = calcMaxWidth;
                }
                base.SetHorizontal(x, visible);
                clientWidth = visible;
            }
            rect.width = width;
        }

        public override void CalcHeight()
        {
            float givenMin = minHeight, givenMax = maxHeight;
            minHeight = maxHeight = 0;
            base.CalcHeight();
            calcMinHeight = minHeight;
            calcMaxHeight = maxHeight;
            if (needsHorizontalScrollbar)
            {
                float bar = horizontalScrollbarStyle.fixedHeight + horizontalScrollbarStyle.margin.top;
                calcMinHeight += bar;
                calcMaxHeight += bar;
            }
            if (minHeight > kSmallestScrollArea)
                minHeight = kSmallestScrollArea;
            if (givenMin != 0)
                minHeight = givenMin;
            if (givenMax != 0)
            {
                maxHeight = givenMax;
                stretchHeight = 0;
            }
        }

        public override void SetVertical(float y, float height)
        {
            float visible = height;
            if (needsHorizontalScrollbar)
                visible -= horizontalScrollbarStyle.fixedHeight + horizontalScrollbarStyle.margin.top;
            if (calcMinHeight <= visible)
            {
                minHeight = calcMinHeight;
                maxHeight = calcMaxHeight;
                base.SetVertical(y, visible);
                clientHeight = visible;
                return;
            }
            if (!needsHorizontalScrollbar && !needsVerticalScrollbar)
            {
                // The content must scroll: lay it out again beside the bar.
                clientWidth = Mathf.Max(rect.width - verticalScrollbarStyle.fixedWidth -
                                        verticalScrollbarStyle.margin.left, calcMinWidth);
                float fullWidth = rect.width;
                base.SetHorizontal(rect.x, clientWidth);
                CalcHeight();
                rect.width = fullWidth;
            }
            float keptMin = minHeight, keptMax = maxHeight;
            minHeight = calcMinHeight;
            maxHeight = calcMaxHeight;
            base.SetVertical(y, calcMinHeight);
            minHeight = keptMin;
            maxHeight = keptMax;
            rect.height = height;
            clientHeight = calcMinHeight;
        }
    }
}
