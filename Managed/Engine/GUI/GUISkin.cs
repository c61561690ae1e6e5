using System;
using System.Collections.Generic;
using System.Runtime.Serialization;

namespace KestromEngine
{
    // A skin asset: twenty named styles, any number of custom ones, a font
    // and the text-editing settings. One skin is current at a time; controls
    // find their styles in it by name, in any case.
    [Serializable]
    public sealed class GUISkin : ScriptableObject
    {
        [SerializeField] Font m_Font;
        [SerializeField] GUIStyle m_box;
        [SerializeField] GUIStyle m_button;
        [SerializeField] GUIStyle m_toggle;
        [SerializeField] GUIStyle m_label;
        [SerializeField] GUIStyle m_textField;
        [SerializeField] GUIStyle m_textArea;
        [SerializeField] GUIStyle m_window;
        [SerializeField] GUIStyle m_horizontalSlider;
        [SerializeField] GUIStyle m_horizontalSliderThumb;
        [SerializeField] GUIStyle m_verticalSlider;
        [SerializeField] GUIStyle m_verticalSliderThumb;
        [SerializeField] GUIStyle m_horizontalScrollbar;
        [SerializeField] GUIStyle m_horizontalScrollbarThumb;
        [SerializeField] GUIStyle m_horizontalScrollbarLeftButton;
        [SerializeField] GUIStyle m_horizontalScrollbarRightButton;
        [SerializeField] GUIStyle m_verticalScrollbar;
        [SerializeField] GUIStyle m_verticalScrollbarThumb;
        [SerializeField] GUIStyle m_verticalScrollbarUpButton;
        [SerializeField] GUIStyle m_verticalScrollbarDownButton;
        [SerializeField] GUIStyle m_ScrollView;
        [SerializeField] internal GUIStyle[] m_CustomStyles = new GUIStyle[1];
        [SerializeField] GUISettings m_Settings = new GUISettings();

        // Built on the first lookup; name to style, in any case.
        [NonSerialized] Dictionary<string, GUIStyle> m_Styles;
        // A skin of default styles made here when the engine gives no skin
        // at all; it has no engine object (the engine makes its own stand-in
        // for a missing skin asset, whose empty slots take default styles).
        [NonSerialized] bool m_RunTime;

        static GUIStyle s_Error;
        static GUISkin s_Current;

        internal delegate void SkinChangedDelegate();
        internal static SkinChangedDelegate m_SkinChanged;

        public GUISkin()
        {
        }

        // A skin made at run time, not read from an asset: default styles
        // in every slot (and, made without its constructor, the rest).
        internal void InitializeDefaults()
        {
            if (m_CustomStyles == null)
                m_CustomStyles = new GUIStyle[1];
            if (m_Settings == null)
                m_Settings = new GUISettings();
            GUIStyle[] slots = SlotsInKeyOrder();
            for (int i = 0; i < slots.Length; ++i)
            {
                if (slots[i] == null)
                    slots[i] = DefaultSlotStyle(kSlotKeys[i]);
            }
            StoreSlots(slots);
        }

        // Scroll bars of a default style must be there to see and drag:
        // bars of this thickness, thumbs at least twice their end padding long.
        const float kDefaultBarThickness = 15;
        const int kDefaultThumbEnd = 6;

        static GUIStyle DefaultSlotStyle(string key)
        {
            GUIStyle style = new GUIStyle();
            switch (key)
            {
                case "horizontalscrollbar":
                case "horizontalscrollbarthumb":
                    style.m_FixedHeight = kDefaultBarThickness;
                    break;
                case "verticalscrollbar":
                case "verticalscrollbarthumb":
                    style.m_FixedWidth = kDefaultBarThickness;
                    break;
                default:
                    return style;
            }
            if (key == "horizontalscrollbarthumb")
                style.m_Padding.m_Left = style.m_Padding.m_Right = kDefaultThumbEnd;
            else if (key == "verticalscrollbarthumb")
                style.m_Padding.m_Top = style.m_Padding.m_Bottom = kDefaultThumbEnd;
            style.Apply();
            return style;
        }

        internal static GUISkin CreateRunTimeSkin()
        {
            GUISkin skin = (GUISkin)FormatterServices.GetUninitializedObject(typeof(GUISkin));
            skin.m_RunTime = true;
            skin.InitializeDefaults();
            return skin;
        }

        // False for null and for a skin whose engine object is gone.
        internal static bool IsAlive(GUISkin skin)
        {
            return (object)skin != null && (skin.m_RunTime || !GUINative.current.IsDestroyed(skin));
        }

        internal static GUISkin current
        {
            get { return s_Current; }
        }

        static GUISettings s_NoSkinSettings;

        // The current skin's text-editing settings; defaults without a skin.
        internal static GUISettings currentSettings
        {
            get
            {
                if (IsAlive(s_Current))
                    return s_Current.m_Settings;
                if (s_NoSkinSettings == null)
                    s_NoSkinSettings = new GUISettings();
                return s_NoSkinSettings;
            }
        }

        public Font font
        {
            get { return m_Font; }
        }

        public GUIStyle box { get { return m_box; } }
        public GUIStyle button { get { return m_button; } }
        public GUIStyle toggle { get { return m_toggle; } }
        public GUIStyle label { get { return m_label; } }
        public GUIStyle textField { get { return m_textField; } }
        public GUIStyle textArea { get { return m_textArea; } }
        public GUIStyle window { get { return m_window; } }
        public GUIStyle horizontalSlider { get { return m_horizontalSlider; } }
        public GUIStyle horizontalSliderThumb { get { return m_horizontalSliderThumb; } }
        public GUIStyle verticalSlider { get { return m_verticalSlider; } }
        public GUIStyle verticalSliderThumb { get { return m_verticalSliderThumb; } }
        public GUIStyle horizontalScrollbar { get { return m_horizontalScrollbar; } }
        public GUIStyle horizontalScrollbarThumb { get { return m_horizontalScrollbarThumb; } }
        public GUIStyle horizontalScrollbarLeftButton { get { return m_horizontalScrollbarLeftButton; } }
        public GUIStyle horizontalScrollbarRightButton { get { return m_horizontalScrollbarRightButton; } }
        public GUIStyle verticalScrollbar { get { return m_verticalScrollbar; } }
        public GUIStyle verticalScrollbarThumb { get { return m_verticalScrollbarThumb; } }
        public GUIStyle verticalScrollbarUpButton { get { return m_verticalScrollbarUpButton; } }
        public GUIStyle verticalScrollbarDownButton { get { return m_verticalScrollbarDownButton; } }
        public GUIStyle scrollView { get { return m_ScrollView; } }

        public GUIStyle[] customStyles
        {
            get { return m_CustomStyles; }
        }

        public GUISettings settings
        {
            get { return m_Settings; }
        }

        // The style a missing lookup answers with: red text, so it shows.
        internal static GUIStyle error
        {
            get
            {
                if (s_Error == null)
                {
                    s_Error = new GUIStyle();
                    s_Error.name = "StyleNotFoundError";
                    s_Error.stretchHeight = true;
                    s_Error.normal.textColor = Color.red;
                }
                return s_Error;
            }
        }

        void BuildStyleCache()
        {
            InitializeDefaults();
            GUIStyle[] slots = SlotsInKeyOrder();

            m_Styles = new Dictionary<string, GUIStyle>(StringComparer.OrdinalIgnoreCase);
            for (int i = 0; i < slots.Length; ++i)
            {
                slots[i].name = kSlotKeys[i];
                m_Styles[kSlotKeys[i]] = slots[i];
            }
            if (m_CustomStyles != null)
            {
                foreach (GUIStyle custom in m_CustomStyles)
                {
                    if (custom != null)
                        m_Styles[custom.name] = custom;
                }
            }
            error.stretchHeight = true;
            error.normal.textColor = Color.red;
        }

        static readonly string[] kSlotKeys = {
            "box", "button", "toggle", "label", "window", "textfield", "textarea", "horizontalslider",
            "horizontalsliderthumb", "verticalslider", "verticalsliderthumb", "horizontalscrollbar",
            "horizontalscrollbarthumb", "horizontalscrollbarleftbutton", "horizontalscrollbarrightbutton",
            "verticalscrollbar", "verticalscrollbarthumb", "verticalscrollbarupbutton",
            "verticalscrollbardownbutton", "scrollview",
        };

        GUIStyle[] SlotsInKeyOrder()
        {
            return new GUIStyle[] {
                m_box, m_button, m_toggle, m_label, m_window, m_textField, m_textArea, m_horizontalSlider,
                m_horizontalSliderThumb, m_verticalSlider, m_verticalSliderThumb, m_horizontalScrollbar,
                m_horizontalScrollbarThumb, m_horizontalScrollbarLeftButton, m_horizontalScrollbarRightButton,
                m_verticalScrollbar, m_verticalScrollbarThumb, m_verticalScrollbarUpButton,
                m_verticalScrollbarDownButton, m_ScrollView,
            };
        }

        void StoreSlots(GUIStyle[] s)
        {
            m_box = s[0]; m_button = s[1]; m_toggle = s[2]; m_label = s[3]; m_window = s[4];
            m_textField = s[5]; m_textArea = s[6]; m_horizontalSlider = s[7]; m_horizontalSliderThumb = s[8];
            m_verticalSlider = s[9]; m_verticalSliderThumb = s[10]; m_horizontalScrollbar = s[11];
            m_horizontalScrollbarThumb = s[12]; m_horizontalScrollbarLeftButton = s[13];
            m_horizontalScrollbarRightButton = s[14]; m_verticalScrollbar = s[15]; m_verticalScrollbarThumb = s[16];
            m_verticalScrollbarUpButton = s[17]; m_verticalScrollbarDownButton = s[18]; m_ScrollView = s[19];
        }

        // The style of that name, or null; null with an error when the skin
        // itself is gone.
        public GUIStyle FindStyle(string styleName)
        {
            GUINative native = GUINative.current;
            if (!IsAlive(this))
            {
                native.LogError("GUISkin is NULL");
                return null;
            }
            if (m_Styles == null)
                BuildStyleCache();
            GUIStyle style;
            return styleName != null && m_Styles.TryGetValue(styleName, out style) ? style : null;
        }

        // The style of that name; a missing one is warned about and drawn in
        // the error style.
        public GUIStyle GetStyle(string styleName)
        {
            GUIStyle style = FindStyle(styleName);
            if (style != null)
                return style;
            GUINative native = GUINative.current;
            string skinName = m_RunTime ? "run-time skin" : native.IsDestroyed(this) ? "" : native.NameOf(this);
            string message = "Unable to find style '" + styleName + "' in skin '" + skinName + "'";
            // Outside a pass there is no event to name.
            if (Event.current != null)
                message += " " + Event.current.type;
            native.LogWarning(message);
            return error;
        }

        // Makes this the skin whose styles controls use by default.
        public void MakeCurrent()
        {
            // Slot styles take their names here, so a scrollbar finds its
            // parts by name from the first pass on.
            if (m_Styles == null)
                BuildStyleCache();
            s_Current = this;
            GUIStyle.SetDefaultFontThroughNative(m_Font);
            if (m_SkinChanged != null)
                m_SkinChanged();
        }
    }
}
