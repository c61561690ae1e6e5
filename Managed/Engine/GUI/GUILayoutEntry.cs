using System;
using System.Text;

namespace KestromEngine
{
    // One control's place in the automatic layout: its size range, how it
    // may stretch and its style, and after the size passes its rectangle.
    public class GUILayoutEntry
    {
        public float minWidth;
        public float maxWidth;
        public float minHeight;
        public float maxHeight;
        public Rect rect = new Rect(0, 0, 0, 0);
        // Share weights of the spare size; 0 does not stretch.
        public int stretchWidth;
        public int stretchHeight;

        GUIStyle m_Style = GUIStyle.none;

        // Indentation of the diagnostic text, raised for each nested group.
        internal static int indent;

        public GUILayoutEntry(float minWidth, float maxWidth, float minHeight, float maxHeight, GUIStyle style)
        {
            Reset(minWidth, maxWidth, minHeight, maxHeight, style);
        }

        public GUILayoutEntry(float minWidth, float maxWidth, float minHeight, float maxHeight, GUIStyle style,
                              GUILayoutOption[] options)
        {
            Reset(minWidth, maxWidth, minHeight, maxHeight, style);
            ApplyOptions(options);
        }

        // Back to the state the constructor leaves, so a layout cache can
        // hand the object out again.
        internal void Reset(float minWidth, float maxWidth, float minHeight, float maxHeight, GUIStyle style)
        {
            this.minWidth = minWidth;
            this.maxWidth = maxWidth;
            this.minHeight = minHeight;
            this.maxHeight = maxHeight;
            rect = new Rect(0, 0, 0, 0);
            stretchWidth = 0;
            stretchHeight = 0;
            this.style = style;
        }

        public GUIStyle style
        {
            get { return m_Style; }
            set
            {
                m_Style = value ?? GUIStyle.none;
                ApplyStyleSettings(m_Style);
            }
        }

        public virtual RectOffset margin
        {
            get { return m_Style.margin; }
        }

        // The entry's own size comes from its construction and options.
        public virtual void CalcWidth() { }
        public virtual void CalcHeight() { }

        public virtual void SetHorizontal(float x, float width)
        {
            rect.x = x;
            rect.width = width;
        }

        public virtual void SetVertical(float y, float height)
        {
            rect.y = y;
            rect.height = height;
        }

        protected virtual void ApplyStyleSettings(GUIStyle style)
        {
            stretchWidth = style.fixedWidth == 0 && style.stretchWidth ? 1 : 0;
            stretchHeight = style.fixedHeight == 0 && style.stretchHeight ? 1 : 0;
        }

        // A value of the wrong boxed type raises the cast error.
        public virtual void ApplyOptions(GUILayoutOption[] options)
        {
            if (options == null)
                return;
            foreach (GUILayoutOption option in options)
            {
                switch (option.type)
                {
                    case GUILayoutOption.kFixedWidth:
                    case GUILayoutOption.kFixedHeight:
                    case GUILayoutOption.kMinWidth:
                    case GUILayoutOption.kMaxWidth:
                    case GUILayoutOption.kMinHeight:
                    case GUILayoutOption.kMaxHeight:
                        ApplyOption(option.type, (float)option.value);
                        break;
                    case GUILayoutOption.kStretchWidth:
                    case GUILayoutOption.kStretchHeight:
                    case GUILayoutOption.kSpacing:
                        ApplyOption(option.type, (int)option.value);
                        break;
                }
            }
            RaiseMaximaToMinima();
        }

        // One option's effect, its value already unboxed; the layout's own
        // spaces and window sizes come this way without boxing.
        internal virtual void ApplyOption(int type, float value)
        {
            switch (type)
            {
                case GUILayoutOption.kFixedWidth:
                    minWidth = maxWidth = value;
                    stretchWidth = 0;
                    break;
                case GUILayoutOption.kFixedHeight:
                    minHeight = maxHeight = value;
                    stretchHeight = 0;
                    break;
                case GUILayoutOption.kMinWidth:
                    minWidth = value;
                    if (maxWidth < value)
                        maxWidth = value;
                    break;
                case GUILayoutOption.kMaxWidth:
                    maxWidth = value;
                    if (minWidth > value)
                        minWidth = value;
                    stretchWidth = 0;
                    break;
                case GUILayoutOption.kMinHeight:
                    minHeight = value;
                    if (maxHeight < value)
                        maxHeight = value;
                    break;
                case GUILayoutOption.kMaxHeight:
                    maxHeight = value;
                    if (minHeight > value)
                        minHeight = value;
                    stretchHeight = 0;
                    break;
                case GUILayoutOption.kStretchWidth:
                    stretchWidth = (int)value;
                    break;
                case GUILayoutOption.kStretchHeight:
                    stretchHeight = (int)value;
                    break;
            }
        }

        // A set maximum below the minimum becomes the minimum.
        internal void RaiseMaximaToMinima()
        {
            if (maxWidth != 0 && maxWidth < minWidth)
                maxWidth = minWidth;
            if (maxHeight != 0 && maxHeight < minHeight)
                maxHeight = minHeight;
        }

        public override string ToString()
        {
            StringBuilder text = new StringBuilder();
            AppendDiagnostics(text);
            return text.ToString();
        }

        internal void AppendDiagnostics(StringBuilder text)
        {
            text.Append(' ', indent);
            text.Append(m_Style == GUIStyle.none ? "[no style]" : "[" + m_Style.name + "]");
            text.Append(' ').Append(GetType().Name);
            text.AppendFormat(System.Globalization.CultureInfo.InvariantCulture,
                              " x {0}-{1} y {2}-{3} width {4}-{5}{6} height {7}-{8}{9}", rect.x, rect.xMax, rect.y,
                              rect.yMax, minWidth, maxWidth, stretchWidth != 0 ? "+" : "", minHeight, maxHeight,
                              stretchHeight != 0 ? "+" : "");
        }
    }

    // An entry whose height follows its width: a word-wrapped text.
    public class GUIWordWrapEntry : GUILayoutEntry
    {
        public GUIContent content = new GUIContent();
        // The heights the options left; 0 measures the text.
        public float forcedMinHeight;
        public float forcedMaxHeight;

        public GUIWordWrapEntry(GUIStyle style, GUIContent content, GUILayoutOption[] options)
            : base(0, 0, 0, 0, style)
        {
            Reset(style, content, options);
        }

        internal void Reset(GUIStyle style, GUIContent content, GUILayoutOption[] options)
        {
            Reset(0, 0, 0, 0, style);
            this.content.text = content.text;
            this.content.image = content.image;
            this.content.tooltip = content.tooltip;
            ApplyOptions(options);
            forcedMinHeight = minHeight;
            forcedMaxHeight = maxHeight;
        }

        public override void CalcWidth()
        {
            if (minWidth != 0 && maxWidth != 0)
                return;
            float measuredMin, measuredMax;
            style.CalcMinMaxWidth(content, out measuredMin, out measuredMax);
            if (minWidth == 0)
                minWidth = measuredMin;
            if (maxWidth == 0)
                maxWidth = measuredMax;
        }

        // Measured at the width the horizontal pass gave.
        public override void CalcHeight()
        {
            if (forcedMinHeight != 0 && forcedMaxHeight != 0)
                return;
            float height = style.CalcHeight(content, rect.width);
            minHeight = forcedMinHeight != 0 ? forcedMinHeight : height;
            maxHeight = forcedMaxHeight != 0 ? forcedMaxHeight : height;
        }
    }

    // A size or stretch request passed to the GUILayout functions.
    public sealed class GUILayoutOption
    {
        internal const int kFixedWidth = 0;
        internal const int kFixedHeight = 1;
        internal const int kMinWidth = 2;
        internal const int kMaxWidth = 3;
        internal const int kMinHeight = 4;
        internal const int kMaxHeight = 5;
        internal const int kStretchWidth = 6;
        internal const int kStretchHeight = 7;
        internal const int kSpacing = 13;

        internal int type;
        internal object value;

        internal GUILayoutOption(int type, object value)
        {
            this.type = type;
            this.value = value;
        }

        internal static bool IsWidthOption(int type)
        {
            return type == kFixedWidth || type == kMinWidth || type == kMaxWidth;
        }

        internal static bool IsHeightOption(int type)
        {
            return type == kFixedHeight || type == kMinHeight || type == kMaxHeight;
        }
    }
}
