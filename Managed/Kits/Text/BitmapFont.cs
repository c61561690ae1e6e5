using System;
using System.Collections.Generic;
using System.Globalization;
using System.Text;
using KestromEngine;

// One glyph of a bitmap font, in font pixels. A value: every lookup hands out
// a copy. The all-zero record (default) stands for a glyph the font lacks:
// no advance, no kerning, an empty rectangle.
public struct BitmapFontChar
{
    public int id;
    // The glyph's area of the page in texture coordinates, v up: the glyph's
    // top-left pixel lies at (x, y + height).
    public Rect uvRect;
    // From the pen at the top of the line to the glyph's top-left, y up.
    public Vector2 offset;
    public float xAdvance;
    // For this glyph as the second of a pair: the adjustment after the key
    // character; null while the glyph is in no pair.
    public Dictionary<char, float> kerning;

    public float GetKerning(char previous)
    {
        float amount;
        if (kerning == null || !kerning.TryGetValue(previous, out amount))
            return 0f;
        return amount;
    }
}

// A bitmap font read from a BMFont text definition: the glyph table, the
// kerning pairs and the font-wide metrics in font pixels. It never touches
// the page texture: the sprite text draws with its own material and uses the
// glyph rectangles as texture coordinates.
//
// The definition is outside input. Lines are split at line feeds only and
// fields at blanks and equals signs alike; keys are searched in the order the
// BMFont generator writes them, each search starting where the previous key
// was found. A line that lacks a key or a number is skipped with an error
// naming the key and the asset; counts are cut to what the text can hold, so
// nothing here throws or allocates more than the text describes.
public class BitmapFont
{
    static readonly char[] s_FieldSeparators = { ' ', '=' };
    static readonly char[] s_EqualsSign = { '=' };
    static readonly char[] s_LineFeed = { '\n' };
    // Every number of a definition (positions, sizes, offsets, advances,
    // kerning amounts, metrics) beyond this is no font's: larger ones reach
    // the text's quads far off or as infinities.
    const float kLargestPixelValue = 1000000f;

    public TextAsset definitionAsset;
    public Dictionary<char, int> charTable = new Dictionary<char, int>();
    // Slots in char-line order; null until the chars-count line.
    public BitmapFontChar[] chars;
    public string face;
    public int lineHeight;
    public int baseHeight;
    public int textureWidth;
    public int textureHeight;
    public int pixelSize;
    public int kerningCount;

    // The asset's name in messages, read once per load.
    string m_AssetName = "";
    // The chars-count line's number while loading; -1 before it is found.
    int m_AnnouncedChars;
    // The common line's texture size was reported as unreadable while
    // loading: the fault has its error, and no second one follows.
    bool m_TextureSizeReported;
    // Ids of char lines skipped with their error while loading: the kerning
    // pairs that name them are dropped without a second one. Null until one is.
    HashSet<int> m_SkippedChars;

    // Without an asset (the plain-code tests) the engine is not asked.
    public BitmapFont(TextAsset definition)
    {
        if (!ReferenceEquals(definition, null))
            Load(definition);
    }

    public int LineHeight
    {
        get { return lineHeight; }
        set { lineHeight = value; }
    }

    public int BaseHeight { get { return baseHeight; } }
    public int PixelSize { get { return pixelSize; } }

    // A null asset leaves the font empty.
    public void Load(TextAsset definition)
    {
        if (definition == null)
            return;
        definitionAsset = definition;
        LoadText(definition.text, definition.name);
    }

    // The parse itself, on the definition's text; assetName names it in
    // messages. The NUnit tests call it without an engine asset.
    internal void LoadText(string definition, string assetName)
    {
        m_AssetName = assetName ?? "";
        m_TextureSizeReported = false;
        m_SkippedChars = null;
        string[] lines = (definition ?? "").Split(s_LineFeed);
        int next = FindSection(lines, "info", 0, ParseInfo);
        next = FindSection(lines, "common", next, ParseCommon);
        m_AnnouncedChars = -1;
        int afterCount = FindSection(lines, "chars count", next, ParseCharsCount);
        if (m_AnnouncedChars < 0)
        {
            KitServices.LogError("Font definition \"" + m_AssetName + "\" has no chars count line; it has no glyphs.");
            return;
        }
        ReportCharLinesBefore(lines, afterCount - 1);
        if (!HasTextureSize() && !m_TextureSizeReported)
            KitServices.LogError("Font definition \"" + m_AssetName + "\": its texture size " + textureWidth + " x " +
                                 textureHeight + " is not above 0, so no glyph can be placed.");
        chars = new BitmapFontChar[CutCharCount(m_AnnouncedChars, lines.Length - afterCount)];
        next = ReadCharSection(lines, afterCount);
        next = FindSection(lines, "kernings count", next, ParseKerningsCount);
        int accepted = 0;
        for (int i = next; i < lines.Length && accepted < kerningCount; ++i)
        {
            if (ParseKerning(lines[i]))
                ++accepted;
        }
    }

    // ---- Queries -------------------------------------------------------------------------

    public BitmapFontChar GetChar(char c)
    {
        int slot;
        if (chars == null || !charTable.TryGetValue(c, out slot))
            return default(BitmapFontChar);
        return chars[slot];
    }

    public bool ContainsChar(char c)
    {
        return charTable.ContainsKey(c);
    }

    public float GetAdvance(char previous, char c)
    {
        BitmapFontChar glyph = GetChar(c);
        return glyph.xAdvance + glyph.GetKerning(previous);
    }

    public float GetWidth(string text)
    {
        if (string.IsNullOrEmpty(text))
            return 0f;
        return GetWidth(text, 0, text.Length - 1);
    }

    // Characters start to end inclusive; the first one adds its advance
    // without kerning. Ranges past the text measure what is left of it.
    public float GetWidth(string text, int start, int end)
    {
        return text == null ? 0f : Width(new StringChars(text), start, end);
    }

    public float GetWidth(StringBuilder text, int start, int end)
    {
        return text == null ? 0f : Width(new BuilderChars(text), start, end);
    }

    // One walk for strings and builders, specialised per source without a
    // call through an interface.
    float Width<T>(T text, int start, int end) where T : struct, ICharSource
    {
        if (!ClampRange(text.Length, ref start, ref end))
            return 0f;
        float width = GetChar(text[start]).xAdvance;
        for (int i = start + 1; i <= end; ++i)
            width += GetAdvance(text[i - 1], text[i]);
        return width;
    }

    interface ICharSource
    {
        int Length { get; }
        char this[int index] { get; }
    }

    struct StringChars : ICharSource
    {
        readonly string m_Text;
        public StringChars(string text) { m_Text = text; }
        public int Length { get { return m_Text.Length; } }
        public char this[int index] { get { return m_Text[index]; } }
    }

    struct BuilderChars : ICharSource
    {
        readonly StringBuilder m_Text;
        public BuilderChars(StringBuilder text) { m_Text = text; }
        public int Length { get { return m_Text.Length; } }
        public char this[int index] { get { return m_Text[index]; } }
    }

    // Keeps line feeds and tabs, which the text lays out itself.
    public string StripMissingChars(string text)
    {
        if (string.IsNullOrEmpty(text))
            return text;
        StringBuilder kept = null;
        for (int i = 0; i < text.Length; ++i)
        {
            char c = text[i];
            bool keep = c == '\n' || c == '\t' || ContainsChar(c);
            if (keep && kept != null)
                kept.Append(c);
            else if (!keep && kept == null)
                kept = new StringBuilder(text, 0, i, text.Length);
        }
        return kept == null ? text : kept.ToString();
    }

    static bool ClampRange(int length, ref int start, ref int end)
    {
        if (start < 0)
            start = 0;
        if (start >= length || end < start)
            return false;
        if (end > length - 1)
            end = length - 1;
        return true;
    }

    // ---- Sections --------------------------------------------------------------------------

    public delegate void StringHandler(string line);

    // The first line from start on that, trimmed, begins with the keyword:
    // the handler gets it trimmed and the result is the line after it. The
    // number of lines when none does.
    public static int FindSection(string[] lines, string keyword, int start, StringHandler handler)
    {
        for (int i = Math.Max(start, 0); i < lines.Length; ++i)
        {
            string trimmed = lines[i].Trim();
            if (trimmed.Length >= 1 && trimmed.StartsWith(keyword, StringComparison.Ordinal))
            {
                handler(trimmed);
                return i + 1;
            }
        }
        return lines.Length;
    }

    // Lines from the first on fill the glyph slots in turn; the result is the
    // line after the last one offered.
    int ReadCharSection(string[] lines, int first)
    {
        int slot = 0;
        int i = first;
        while (chars != null && slot < chars.Length && i < lines.Length)
        {
            if (ParseChar(lines[i], slot))
                ++slot;
            ++i;
        }
        return i;
    }

    void ReportCharLinesBefore(string[] lines, int charsCountLine)
    {
        for (int i = 0; i < charsCountLine && i < lines.Length; ++i)
        {
            if (lines[i].StartsWith("char ", StringComparison.Ordinal))
                KitServices.LogError("Font definition \"" + m_AssetName + "\": the char line " + (i + 1) +
                                     " comes before the chars count line and is skipped.");
        }
    }

    // ---- Line parsers -----------------------------------------------------------------------

    void ParseInfo(string line)
    {
        string[] parts = line.Split(s_FieldSeparators);
        int at = 1;
        string value;
        if (ReadField(parts, "face", ref at, out value))
            face = value.Trim('"');
        int size;
        if (ReadInt(parts, "size", ref at, out size))
            pixelSize = Math.Abs(size);
    }

    void ParseCommon(string line)
    {
        string[] parts = line.Split(s_FieldSeparators);
        int at = 1;
        int value;
        if (ReadInt(parts, "lineHeight", ref at, out value))
            lineHeight = value;
        if (ReadInt(parts, "base", ref at, out value))
            baseHeight = value;
        bool widthRead = ReadInt(parts, "scaleW", ref at, out value);
        if (widthRead)
            textureWidth = value;
        bool heightRead = ReadInt(parts, "scaleH", ref at, out value);
        if (heightRead)
            textureHeight = value;
        m_TextureSizeReported = !widthRead || !heightRead;
        if (ReadInt(parts, "pages", ref at, out value) && value > 1)
            KitServices.LogError("Font \"" + face + "\" uses more than one texture page; only the first is drawn.");
    }

    // Only read here: the slots are made once the lines after it are known.
    void ParseCharsCount(string line)
    {
        string[] parts = line.Split(s_EqualsSign);
        int count;
        if (parts.Length < 2 || !int.TryParse(parts[1], NumberStyles.Integer, CultureInfo.InvariantCulture, out count))
        {
            KitServices.LogError("Font definition \"" + m_AssetName + "\": the chars count line has no number.");
            count = 0;
        }
        m_AnnouncedChars = count;
    }

    // A hostile count never allocates more slots than the text could fill.
    int CutCharCount(int count, int linesLeft)
    {
        if (count >= 0 && count <= linesLeft)
            return count;
        KitServices.LogError("Font definition \"" + m_AssetName + "\" announces " + count + " chars but has " +
                             linesLeft + " lines left for them; the count is cut.");
        return count < 0 ? 0 : linesLeft;
    }

    void ParseKerningsCount(string line)
    {
        string[] parts = line.Split(s_EqualsSign);
        int count;
        if (parts.Length < 2 || !int.TryParse(parts[1], NumberStyles.Integer, CultureInfo.InvariantCulture, out count))
        {
            KitServices.LogError("Font definition \"" + m_AssetName + "\": the kernings count line has no number.");
            return;
        }
        kerningCount = count;
    }

    // Declines a line that is not a char line. A char line that cannot be
    // read still takes its slot, left empty, so that the section ends where
    // the count says and the kernings after it are read; a repeated id maps
    // to its later record.
    bool ParseChar(string line, int slot)
    {
        if (!line.StartsWith("char", StringComparison.Ordinal))
            return false;
        string[] parts = line.Split(s_FieldSeparators);
        int at = 1;
        int id, advance;
        float x, y, width, height, xOffset, yOffset;
        bool idRead = ReadInt(parts, "id", ref at, out id);
        if (!idRead || !ReadFloat(parts, "x", ref at, out x) ||
            !ReadFloat(parts, "y", ref at, out y) || !ReadFloat(parts, "width", ref at, out width) ||
            !ReadFloat(parts, "height", ref at, out height) || !ReadFloat(parts, "xoffset", ref at, out xOffset) ||
            !ReadFloat(parts, "yoffset", ref at, out yOffset) || !ReadInt(parts, "xadvance", ref at, out advance) ||
            !IsCharacterCode(id) || !HasTextureSize())
        {
            if (idRead)
                NoteSkippedChar(id);
            return true;
        }
        float u = x / textureWidth, v = 1f - y / textureHeight;
        float w = width / textureWidth, h = height / textureHeight;
        BitmapFontChar glyph = new BitmapFontChar();
        glyph.id = id;
        glyph.uvRect = new Rect(u, v - h, w, h);
        glyph.offset = new Vector2(xOffset, -yOffset);
        glyph.xAdvance = advance;
        chars[slot] = glyph;
        charTable[(char)id] = slot;
        return true;
    }

    // A pair whose second character the font lacks has nowhere to go and is
    // skipped; a repeated pair keeps its later amount.
    bool ParseKerning(string line)
    {
        if (!line.StartsWith("kerning", StringComparison.Ordinal))
            return false;
        string[] parts = line.Split(s_FieldSeparators);
        int at = 1;
        int first, second, amount;
        if (!ReadInt(parts, "first", ref at, out first) || !ReadInt(parts, "second", ref at, out second) ||
            !ReadInt(parts, "amount", ref at, out amount) || WasSkipped(first) || WasSkipped(second) ||
            !IsCharacterCode(first) || !IsCharacterCode(second))
            return false;
        int slot;
        if (chars == null || !charTable.TryGetValue((char)second, out slot))
        {
            KitServices.LogError("Font definition \"" + m_AssetName + "\": a kerning pair names the character " +
                                 second + ", which the font lacks; the pair is skipped.");
            return false;
        }
        if (chars[slot].kerning == null)
            chars[slot].kerning = new Dictionary<char, float>();
        chars[slot].kerning[(char)first] = amount;
        return true;
    }

    void NoteSkippedChar(int id)
    {
        if (m_SkippedChars == null)
            m_SkippedChars = new HashSet<int>();
        m_SkippedChars.Add(id);
    }

    bool WasSkipped(int id)
    {
        return m_SkippedChars != null && m_SkippedChars.Contains(id);
    }

    // ---- Fields -------------------------------------------------------------------------------

    // The index of the first part equal to the key, from start on; -1 when none.
    public static int FindField(string[] parts, string key, int start)
    {
        for (int i = Math.Max(start, 0); i < parts.Length; ++i)
        {
            if (string.Equals(parts[i], key, StringComparison.Ordinal))
                return i;
        }
        return -1;
    }

    // The part after the key; the next search starts at the key. A missing
    // key or value is reported and leaves the search where it was.
    bool ReadField(string[] parts, string key, ref int at, out string value)
    {
        int found = FindField(parts, key, at);
        if (found < 0 || found + 1 >= parts.Length)
        {
            value = null;
            KitServices.LogError("Font definition \"" + m_AssetName + "\": a line lacks the key \"" + key +
                                 "\" or its value; \"" + parts[0] + "\" line skipped.");
            return false;
        }
        at = found;
        value = parts[found + 1];
        return true;
    }

    // Each reader reports at most one fault of a value: missing, not a
    // number, or out of bounds.
    bool ReadInt(string[] parts, string key, ref int at, out int value)
    {
        string text;
        value = 0;
        return ReadField(parts, key, ref at, out text) &&
               ParsedOrReported(key, text, int.TryParse(text, NumberStyles.Integer, CultureInfo.InvariantCulture, out value)) &&
               InBoundsOrReported(key, text, value);
    }

    // "NaN" and "Infinity" parse as floats but are out of bounds.
    bool ReadFloat(string[] parts, string key, ref int at, out float value)
    {
        string text;
        value = 0f;
        return ReadField(parts, key, ref at, out text) &&
               ParsedOrReported(key, text, float.TryParse(text, NumberStyles.Float, CultureInfo.InvariantCulture, out value)) &&
               InBoundsOrReported(key, text, value);
    }

    bool InBoundsOrReported(string key, string text, float value)
    {
        if (Math.Abs(value) <= kLargestPixelValue)
            return true;
        KitServices.LogError("Font definition \"" + m_AssetName + "\": the value \"" + text.Trim() + "\" of \"" + key +
                             "\" is no font's number (finite, at most 1000000 in size); the line is skipped.");
        return false;
    }

    // Glyph rectangles are divided by the texture's size.
    bool HasTextureSize()
    {
        return textureWidth > 0 && textureHeight > 0;
    }

    bool ParsedOrReported(string key, string text, bool parsed)
    {
        if (!parsed)
            KitServices.LogError("Font definition \"" + m_AssetName + "\": the value \"" + text.Trim() + "\" of \"" + key +
                                 "\" is not a number; the line is skipped.");
        return parsed;
    }

    bool IsCharacterCode(int code)
    {
        if (code >= 0 && code <= 0xFFFF)
            return true;
        KitServices.LogError("Font definition \"" + m_AssetName + "\": the character code " + code +
                             " is outside 0 to 65535; the line is skipped.");
        return false;
    }
}
