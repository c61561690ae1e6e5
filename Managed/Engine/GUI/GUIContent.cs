namespace KestromEngine
{
    // What a control shows: a text, an image and a tooltip.
    public class GUIContent
    {
        string m_Text = "";
        Texture m_Image;
        string m_Tooltip = "";

        // Shared contents through which controls take plain texts and images
        // without allocating; a caller never keeps one across calls.
        static readonly GUIContent s_Text = new GUIContent();
        static readonly GUIContent s_Image = new GUIContent();
        static readonly GUIContent s_TextImage = new GUIContent();

        public static readonly GUIContent none = new GUIContent("");

        public GUIContent()
        {
        }

        public GUIContent(string text)
        {
            m_Text = text;
        }

        public GUIContent(Texture image)
        {
            m_Image = image;
        }

        public GUIContent(string text, string tooltip)
        {
            m_Text = text;
            m_Tooltip = tooltip;
        }

        public GUIContent(GUIContent src)
        {
            m_Text = src.m_Text;
            m_Image = src.m_Image;
            m_Tooltip = src.m_Tooltip;
        }

        public string text
        {
            get { return m_Text; }
            set { m_Text = value; }
        }

        public Texture image
        {
            get { return m_Image; }
            set { m_Image = value; }
        }

        public string tooltip
        {
            get { return m_Tooltip; }
            set { m_Tooltip = value; }
        }

        internal static GUIContent Temp(string text)
        {
            s_Text.m_Text = text;
            return s_Text;
        }

        internal static GUIContent Temp(Texture image)
        {
            s_Image.m_Image = image;
            return s_Image;
        }

        internal static GUIContent Temp(string text, Texture image)
        {
            s_TextImage.m_Text = text;
            s_TextImage.m_Image = image;
            return s_TextImage;
        }

        internal static GUIContent[] Temp(string[] texts)
        {
            GUIContent[] contents = new GUIContent[texts.Length];
            for (int i = 0; i < texts.Length; ++i)
                contents[i] = new GUIContent(texts[i]);
            return contents;
        }

        internal static GUIContent[] Temp(Texture[] images)
        {
            GUIContent[] contents = new GUIContent[images.Length];
            for (int i = 0; i < images.Length; ++i)
                contents[i] = new GUIContent(images[i]);
            return contents;
        }

        // The control-ID hint of a content: 0 without a text.
        public override int GetHashCode()
        {
            return string.IsNullOrEmpty(m_Text) ? 0 : m_Text.GetHashCode() * 37;
        }
    }
}
