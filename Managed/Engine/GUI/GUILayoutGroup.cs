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

        // ---- Sizes ----------------------------------------------------------------------------------
        // Each pass is written once for both directions: `x` picks widths,
        // left and right (true) or heights, top and bottom (false). Children
        // add up along the direction the group stacks them in; across it the
        // largest child counts.

        public override void CalcWidth()
        {
            CalcSize(true);
        }

        public override void CalcHeight()
        {
            CalcSize(false);
        }

        void CalcSize(bool x)
        {
            RectOffset padding = style.padding;
            if (entries.Count == 0)
            {
                float padded = Before(padding, x) + After(padding, x);
                SetRange(x, padded, padded);
                return;
            }
            float childMin = 0, childMax = 0;
            int childStretch = 0, outerBefore, outerAfter;
            if (isVertical != x)
                SumChildren(x, ref childMin, ref childMax, ref childStretch, out outerBefore, out outerAfter);
            else
                LargestChild(x, ref childMin, ref childMax, ref childStretch, out outerBefore, out outerAfter);
            SetChildSizes(x, childMin, childMax, childStretch);

            // Without a style of its own (and without options on the other
            // axis) the group hands its children's outer margins up as its own.
            float paddingBefore = 0, paddingAfter = 0;
            if (style != GUIStyle.none || (x ? heightOptionsGiven : widthOptionsGiven))
            {
                paddingBefore = Mathf.Max(Before(padding, x), outerBefore);
                paddingAfter = Mathf.Max(After(padding, x), outerAfter);
            }
            else if (x)
            {
                m_Margin.m_Left = outerBefore;
                m_Margin.m_Right = outerAfter;
            }
            else
            {
                m_Margin.m_Top = outerBefore;
                m_Margin.m_Bottom = outerAfter;
            }

            float min = Mathf.Max(Min(this, x), childMin + paddingBefore + paddingAfter);
            float max = Max(this, x);
            int stretch = Stretch(this, x);
            if (max == 0)
            {
                stretch += childStretch + ((x ? style.stretchWidth : style.stretchHeight) ? 1 : 0);
                max = childMax + paddingBefore + paddingAfter;
            }
            else
                stretch = 0;
            max = Mathf.Max(max, min);
            float fixedSize = x ? style.fixedWidth : style.fixedHeight;
            if (fixedSize != 0)
            {
                min = max = fixedSize;
                stretch = 0;
            }
            SetRange(x, min, max);
            SetStretch(x, stretch);
        }

        // Children one after another: their sizes, the spacing and the larger
        // of two touching margins between them. Spaces take neither.
        void SumChildren(bool x, ref float childMin, ref float childMax, ref int childStretch, out int outerBefore,
                         out int outerAfter)
        {
            int previousAfter = 0;
            bool first = true;
            foreach (GUILayoutEntry entry in entries)
            {
                Measure(entry, x);
                if (IsSpace(entry))
                {
                    childMin += Min(entry, x);
                    childMax += Max(entry, x);
                }
                else
                {
                    RectOffset m = entry.margin;
                    int gap = first ? 0 : Math.Max(previousAfter, Before(m, x));
                    first = false;
                    childMin += Min(entry, x) + spacing + gap;
                    childMax += Max(entry, x) + spacing + gap;
                    previousAfter = After(m, x);
                }
                childStretch += Stretch(entry, x);
            }
            childMin -= spacing;
            childMax -= spacing;
            outerBefore = Before(entries[0].margin, x);
            outerAfter = previousAfter;
        }

        // Children side by side: the largest, and the outer margin all of them
        // keep. Widths count the children's margins, heights do not.
        void LargestChild(bool x, ref float childMin, ref float childMax, ref int childStretch, out int outerBefore,
                          out int outerAfter)
        {
            outerBefore = outerAfter = 0;
            bool first = true;
            foreach (GUILayoutEntry entry in entries)
            {
                Measure(entry, x);
                if (!IsSpace(entry))
                {
                    RectOffset m = entry.margin;
                    outerBefore = first ? Before(m, x) : Math.Min(outerBefore, Before(m, x));
                    outerAfter = first ? After(m, x) : Math.Min(outerAfter, After(m, x));
                    first = false;
                    int margins = x ? Before(m, x) + After(m, x) : 0;
                    childMin = Mathf.Max(childMin, Min(entry, x) + margins);
                    childMax = Mathf.Max(childMax, Max(entry, x) + margins);
                }
                childStretch += Stretch(entry, x);
            }
            if (!x)
                return;
            childMin -= outerBefore + outerAfter;
            childMax -= outerBefore + outerAfter;
        }

        // ---- Placement ----------------------------------------------------------------------------

        public override void SetHorizontal(float x, float width)
        {
            base.SetHorizontal(x, width);
            if (resetCoords)
                x = 0;
            Place(true, x, width);
        }

        public override void SetVertical(float y, float height)
        {
            base.SetVertical(y, height);
            if (entries.Count == 0)
                return;
            if (resetCoords)
                y = 0;
            Place(false, y, height);
        }

        void Place(bool x, float start, float length)
        {
            if (isVertical == x)
                PlaceAcross(x, start, length);
            else
                PlaceAlong(x, start, length);
        }

        // Across the stacking direction every child gets the whole length,
        // less its margin (or the padding, when larger).
        void PlaceAcross(bool x, float start, float length)
        {
            if (style != GUIStyle.none)
            {
                RectOffset padding = style.padding;
                foreach (GUILayoutEntry entry in entries)
                {
                    RectOffset m = entry.margin;
                    float before = Mathf.Max(Before(m, x), Before(padding, x));
                    float after = Mathf.Max(After(m, x), After(padding, x));
                    SetPlace(entry, x, start + before, Fit(entry, x, length - before - after));
                }
                return;
            }
            // The margins handed up are outside the group: the children reach
            // into them.
            float outerStart = start - Before(m_Margin, x);
            float outerLength = length + Before(m_Margin, x) + After(m_Margin, x);
            foreach (GUILayoutEntry entry in entries)
            {
                RectOffset m = entry.margin;
                SetPlace(entry, x, outerStart + Before(m, x),
                         Fit(entry, x, outerLength - Before(m, x) - After(m, x)));
            }
        }

        // Along it every child first gets the same fraction of the way from
        // its minimum to its maximum; what is left beyond all maxima is
        // shared by stretch weight.
        void PlaceAlong(bool x, float start, float length)
        {
            if (style != GUIStyle.none)
            {
                RectOffset padding = style.padding;
                float paddingBefore = Before(padding, x), paddingAfter = After(padding, x);
                if (entries.Count > 0)
                {
                    paddingBefore = Mathf.Max(paddingBefore, Before(entries[0].margin, x));
                    paddingAfter = Mathf.Max(paddingAfter, After(entries[entries.Count - 1].margin, x));
                }
                start += paddingBefore;
                length -= paddingBefore + paddingAfter;
            }
            float childMin = x ? childMinWidth : childMinHeight;
            float childMax = x ? childMaxWidth : childMaxHeight;
            int childStretch = x ? childStretchX : childStretchY;
            float available = length - spacing * (entries.Count - 1);
            float t = 0;
            if (childMin != childMax)
                t = Mathf.Clamp((available - childMin) / (childMax - childMin), 0, 1);
            float extra = 0;
            if (available > childMax && childStretch > 0)
                extra = (available - childMax) / childStretch;
            int previousAfter = 0;
            bool first = true;
            foreach (GUILayoutEntry entry in entries)
            {
                float size = Mathf.Lerp(Min(entry, x), Max(entry, x), t) + extra * Stretch(entry, x);
                if (!IsSpace(entry))
                {
                    RectOffset m = entry.margin;
                    start += Math.Max(previousAfter, first ? 0 : Before(m, x));
                    first = false;
                    previousAfter = After(m, x);
                }
                SetPlace(entry, x, Mathf.Round(start), Mathf.Round(size));
                start += size + spacing;
            }
        }

        // ---- One direction of an entry --------------------------------------------------------------

        static void Measure(GUILayoutEntry entry, bool x)
        {
            if (x)
                entry.CalcWidth();
            else
                entry.CalcHeight();
        }

        static void SetPlace(GUILayoutEntry entry, bool x, float start, float length)
        {
            if (x)
                entry.SetHorizontal(start, length);
            else
                entry.SetVertical(start, length);
        }

        // A child that does not stretch keeps within its own range.
        static float Fit(GUILayoutEntry entry, bool x, float length)
        {
            return Stretch(entry, x) != 0 ? length : Mathf.Clamp(length, Min(entry, x), Max(entry, x));
        }

        static float Min(GUILayoutEntry entry, bool x) { return x ? entry.minWidth : entry.minHeight; }
        static float Max(GUILayoutEntry entry, bool x) { return x ? entry.maxWidth : entry.maxHeight; }
        static int Stretch(GUILayoutEntry entry, bool x) { return x ? entry.stretchWidth : entry.stretchHeight; }
        static int Before(RectOffset edges, bool x) { return x ? edges.left : edges.top; }
        static int After(RectOffset edges, bool x) { return x ? edges.right : edges.bottom; }

        void SetRange(bool x, float min, float max)
        {
            if (x)
            {
                minWidth = min;
                maxWidth = max;
            }
            else
            {
                minHeight = min;
                maxHeight = max;
            }
        }

        void SetStretch(bool x, int stretch)
        {
            if (x)
                stretchWidth = stretch;
            else
                stretchHeight = stretch;
        }

        void SetChildSizes(bool x, float min, float max, int stretch)
        {
            if (x)
            {
                childMinWidth = min;
                childMaxWidth = max;
                childStretchX = stretch;
            }
            else
            {
                childMinHeight = min;
                childMaxHeight = max;
                childStretchY = stretch;
            }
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
            if (allowHorizontalScroll)
                KeepGivenSizes(ref minWidth, ref maxWidth, ref stretchWidth, givenMin, givenMax);
            else
                KeepGivenSizes(ref minWidth, ref maxWidth, ref stretchWidth, 0, 0);
        }

        // The area asks for little of its content's size; sizes its options
        // gave win.
        static void KeepGivenSizes(ref float min, ref float max, ref int stretch, float givenMin, float givenMax)
        {
            if (min > kSmallestScrollArea)
                min = kSmallestScrollArea;
            if (givenMin != 0)
                min = givenMin;
            if (givenMax != 0)
            {
                max = givenMax;
                stretch = 0;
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
            KeepGivenSizes(ref minHeight, ref maxHeight, ref stretchHeight, givenMin, givenMax);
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
