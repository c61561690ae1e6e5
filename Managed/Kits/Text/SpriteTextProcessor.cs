using System;
using System.Collections.Generic;
using System.Globalization;
using System.Text;
using KestromEngine;

// The string processing of a sprite text as plain code over a font: a given
// string becomes the shown one (tabs expanded, colour tags turned into
// per-character colours, line breaks inserted to fit the maximum width),
// with the records that map positions of the given string to the shown one.
// SpriteText sets the settings before each call and reads the results; the
// builders, lists and the colour array live on and only ever grow, so that a
// rebuild allocates nothing but its new strings.
//
// Colour tags come from outside text: a label that shows names or chat turns
// parseColorTags off. Tags nested in another tag's content, tags without a
// closing character and contents that are no colour never throw.
public sealed class SpriteTextProcessor
{
    // The openers of the decimal tag RGBA(r,g,b,a) and the hexadecimal tag [#rrggbb] or [#rrggbbaa].
    public const string DecimalTagOpener = "RGBA(";
    public const string HexTagOpener = "[#";

    // Settings, the text's.
    public BitmapFont font;
    public float maxWidth;
    public float worldUnitsPerTexel;
    public bool parseColorTags = true;
    public Color color = Color.white;
    public string tabSpaces = "    ";
    public string[] colorTagOpeners = { DecimalTagOpener, HexTagOpener };

    // Results.
    // Tabs that would add more blanks than one mesh shows are not expanded:
    // the text is refused, shows nothing, and this holds the length it would
    // have had (0 for a text taken). Expanded first, a few tabs of a wide
    // tabSize cost memory by their width, not by the text.
    public long refusedTabLength;
    public string text = "";
    public string plainText = "";
    public string displayText = "";
    public Color[] charColors = new Color[0];
    public readonly List<SpriteText.NewlineInsertInfo> newlineInserts = new List<SpriteText.NewlineInsertInfo>();
    public readonly List<int> colorStarts = new List<int>();
    public readonly List<Color> tagColors = new List<Color>();
    public readonly List<int> tagPositions = new List<int>();
    readonly List<int> m_MergedPositions = new List<int>();
    public readonly StringBuilder displayBuilder = new StringBuilder();
    public readonly StringBuilder plainBuilder = new StringBuilder();

    // The wrapping step's state over one call.
    float m_Remaining;
    int m_SpaceInDisplay;
    int m_SpaceInGiven;
    int m_SpaceInPlain;
    bool m_OnTagPath;
    // The width of displayBuilder after the last white space, as
    // BitmapFont.GetWidth measures it (the same sums in the same order), kept
    // up as characters arrive: measured again at every overflow, a word that
    // is cut many times made wrapping grow with the cube of its length.
    float m_WordWidth;
    char m_LastShown;

    public void ProcessText(string given)
    {
        colorStarts.Clear();
        tagPositions.Clear();
        tagColors.Clear();
        newlineInserts.Clear();
        refusedTabLength = 0;
        text = given;
        if (string.IsNullOrEmpty(given))
        {
            plainText = displayText = "";
            return;
        }
        string s = given;
        if (given.IndexOf('\t') >= 0)
        {
            long expanded = ExpandedLength(given);
            if (expanded - given.Length > SpriteText.kMostCharacters)
            {
                refusedTabLength = expanded;
                plainText = displayText = "";
                return;
            }
            s = given.Replace("\t", tabSpaces);
        }
        int decimalOpeners = 0;
        if (parseColorTags)
        {
            FindOpeners(s, DecimalOpener);
            decimalOpeners = tagPositions.Count;
            FindOpeners(s, HexOpener);
        }
        StartWrapping(tagPositions.Count > 0);
        if (tagPositions.Count == 0)
            ProcessUntagged(s);
        else
            ProcessTagged(s, decimalOpeners);
    }

    // The length of the text with its tabs expanded.
    long ExpandedLength(string given)
    {
        long length = given.Length;
        for (int i = 0; i < given.Length; ++i)
        {
            if (given[i] == '\t')
                length += tabSpaces.Length - 1;
        }
        return length;
    }

    string DecimalOpener { get { return colorTagOpeners != null && colorTagOpeners.Length > 0 ? colorTagOpeners[0] : null; } }
    string HexOpener { get { return colorTagOpeners != null && colorTagOpeners.Length > 1 ? colorTagOpeners[1] : null; } }

    void FindOpeners(string s, string opener)
    {
        if (string.IsNullOrEmpty(opener))
            return;
        for (int at = s.IndexOf(opener, StringComparison.Ordinal); at >= 0;
             at = s.IndexOf(opener, at + 1, StringComparison.Ordinal))
            tagPositions.Add(at);
    }

    void ProcessUntagged(string s)
    {
        plainText = s;
        if (maxWidth > 0f)
        {
            displayBuilder.Length = 0;
            for (int i = 0; i < s.Length; ++i)
                Wrap(s, i);
            displayText = displayBuilder.ToString();
        }
        else
            displayText = s;
        GrowColors();
        for (int k = 0; k < displayText.Length; ++k)
            charColors[k] = color;
    }

    void ProcessTagged(string s, int decimalOpeners)
    {
        SortTagPositions(decimalOpeners);
        tagPositions.Add(-1);
        displayBuilder.Length = 0;
        plainBuilder.Length = 0;
        int t = 0;
        int i = 0;
        while (i < s.Length)
        {
            // An opener inside an earlier tag's content was consumed with it.
            while (tagPositions[t] >= 0 && tagPositions[t] < i)
                ++t;
            int nextTag = tagPositions[t];
            if (i == nextTag)
            {
                i = ReadTag(s, i);
                ++t;
            }
            else if (maxWidth > 0f)
            {
                Wrap(s, i);
                ++i;
            }
            else
            {
                int end = nextTag < 0 ? s.Length : nextTag;
                displayBuilder.Append(s, i, end - i);
                plainBuilder.Append(s, i, end - i);
                i = end;
            }
        }
        if (colorStarts.Count == 0)
        {
            colorStarts.Add(0);
            tagColors.Add(color);
        }
        plainText = plainBuilder.ToString();
        displayText = displayBuilder.ToString();
        ApplyTagColors();
    }

    // The positions hold two ascending runs, the decimal openers' and then
    // the hexadecimal ones': one merge orders them, in time linear in the
    // count however the two interleave, a decimal opener first at an equal
    // position. The scratch list lives on, so that a rebuild allocates nothing here.
    void SortTagPositions(int decimalOpeners)
    {
        int count = tagPositions.Count;
        if (decimalOpeners == 0 || decimalOpeners == count || tagPositions[decimalOpeners - 1] <= tagPositions[decimalOpeners])
            return;
        m_MergedPositions.Clear();
        int d = 0, h = decimalOpeners;
        while (d < decimalOpeners && h < count)
            m_MergedPositions.Add(tagPositions[h] < tagPositions[d] ? tagPositions[h++] : tagPositions[d++]);
        while (d < decimalOpeners)
            m_MergedPositions.Add(tagPositions[d++]);
        while (h < count)
            m_MergedPositions.Add(tagPositions[h++]);
        for (int i = 0; i < count; ++i)
            tagPositions[i] = m_MergedPositions[i];
    }

    // Records the tag at i and returns the position after it: its content
    // runs to the closing character or, without one, to the end.
    int ReadTag(string s, int i)
    {
        string decimalOpener = DecimalOpener, hexOpener = HexOpener;
        bool isDecimal = !string.IsNullOrEmpty(decimalOpener) && string.CompareOrdinal(s, i, decimalOpener, 0, decimalOpener.Length) == 0;
        bool isHex = !isDecimal && !string.IsNullOrEmpty(hexOpener) && string.CompareOrdinal(s, i, hexOpener, 0, hexOpener.Length) == 0;
        if (!isDecimal && !isHex)
            return i;
        int start = i + (isDecimal ? decimalOpener.Length : hexOpener.Length);
        int close = s.IndexOf(isDecimal ? ')' : ']', i);
        int length = Math.Max(0, (close < 0 ? s.Length : close) - start);
        colorStarts.Add(displayBuilder.Length);
        tagColors.Add(isDecimal ? ParseDecimalColor(s, start, length, color) : ParseHexColor(s, start, length, color));
        return close < 0 ? s.Length : close + 1;
    }

    void GrowColors()
    {
        if (charColors.Length < displayText.Length)
            charColors = new Color[displayText.Length];
    }

    // Tags at one position: the last of them wins.
    void ApplyTagColors()
    {
        GrowColors();
        Color current = color;
        int c = 0;
        for (int k = 0; k < displayText.Length; ++k)
        {
            while (c < colorStarts.Count && colorStarts[c] == k)
                current = tagColors[c++];
            charColors[k] = current;
        }
    }

    // ---- Wrapping -------------------------------------------------------------------------

    void StartWrapping(bool onTagPath)
    {
        m_OnTagPath = onTagPath;
        m_Remaining = maxWidth;
        m_SpaceInDisplay = m_SpaceInGiven = m_SpaceInPlain = -1;
        m_WordWidth = 0f;
    }

    // Appends the character at i and breaks the line when it overflows: at the
    // last white space, or before the character when the word alone is wider
    // than a line.
    void Wrap(string s, int i)
    {
        char c = s[i];
        int inPlain = m_OnTagPath ? plainBuilder.Length : i;
        if (char.IsWhiteSpace(c))
        {
            if (c == '\n')
                m_Remaining = maxWidth;
            m_SpaceInDisplay = displayBuilder.Length;
            m_SpaceInGiven = i;
            m_SpaceInPlain = inPlain;
        }
        displayBuilder.Append(c);
        if (m_OnTagPath)
            plainBuilder.Append(c);
        int at = displayBuilder.Length - 1;
        float widthBefore = m_WordWidth;
        char shownBefore = m_LastShown;
        if (m_SpaceInGiven != i)
            AddToWord(at, c);
        float advance = i == 0 || i - 1 == m_SpaceInGiven ? font.GetChar(c).xAdvance : font.GetAdvance(s[i - 1], c);
        m_Remaining -= advance * worldUnitsPerTexel;
        if (m_Remaining >= 0f)
            return;
        m_Remaining = m_SpaceInGiven == i ? maxWidth : maxWidth - worldUnitsPerTexel * m_WordWidth;
        if (m_Remaining < 0f)
        {
            // The line feed takes c's place and c moves one on: appending
            // keeps the builder's storage in one piece, where an insert may split it.
            displayBuilder[at] = '\n';
            displayBuilder.Append(c);
            m_WordWidth = widthBefore;
            m_LastShown = shownBefore;
            AddToWord(at, '\n');
            AddToWord(at + 1, c);
            m_Remaining = maxWidth - font.GetChar(c).xAdvance * worldUnitsPerTexel;
            newlineInserts.Add(new SpriteText.NewlineInsertInfo(inPlain, 1));
            // Colour starts ascend: only those at the end move on.
            for (int k = colorStarts.Count - 1; m_OnTagPath && k >= 0 && colorStarts[k] >= at; --k)
                colorStarts[k] = colorStarts[k] + 1;
        }
        else if (m_SpaceInDisplay >= 0)
        {
            displayBuilder[m_SpaceInDisplay] = '\n';
            newlineInserts.Add(new SpriteText.NewlineInsertInfo(m_SpaceInPlain, 0));
        }
    }

    // The shown character at position at joins the word's width.
    void AddToWord(int at, char c)
    {
        if (at == m_SpaceInDisplay + 1)
            m_WordWidth = font.GetChar(c).xAdvance;
        else
            m_WordWidth += font.GetAdvance(m_LastShown, c);
        m_LastShown = c;
    }

    // ---- Colour tags ------------------------------------------------------------------------

    // Four numbers 0..1 separated by commas; anything else gives the fallback.
    public static Color ParseDecimalColor(string content, Color fallback)
    {
        return ParseDecimalColor(content, 0, content.Length, fallback);
    }

    public static Color ParseDecimalColor(string s, int start, int length, Color fallback)
    {
        float r, g, b, a;
        int at = start, end = start + length;
        if (!DecimalPart(s, ref at, end, out r) || !DecimalPart(s, ref at, end, out g) ||
            !DecimalPart(s, ref at, end, out b) || !DecimalPart(s, ref at, end, out a) || at <= end)
            return fallback;
        return new Color(r, g, b, a);
    }

    // The number from at up to the next comma (or end); at moves past the comma.
    static bool DecimalPart(string s, ref int at, int end, out float value)
    {
        value = 0f;
        if (at > end)
            return false;
        int comma = s.IndexOf(',', at, end - at);
        int partEnd = comma < 0 ? end : comma;
        bool parsed = float.TryParse(s.Substring(at, partEnd - at), NumberStyles.Float, CultureInfo.InvariantCulture,
                                     out value);
        at = partEnd + 1;
        return parsed;
    }

    // rrggbb, with an alpha pair when exactly eight characters long; fewer
    // than six characters or pairs that are no hexadecimal give the fallback.
    public static Color ParseHexColor(string content, Color fallback)
    {
        return ParseHexColor(content, 0, content.Length, fallback);
    }

    public static Color ParseHexColor(string s, int start, int length, Color fallback)
    {
        if (length < 6)
            return fallback;
        int r, g, b, a = 255;
        if (!HexPair(s, start, out r) || !HexPair(s, start + 2, out g) || !HexPair(s, start + 4, out b) ||
            (length == 8 && !HexPair(s, start + 6, out a)))
            return fallback;
        return new Color(r / 255f, g / 255f, b / 255f, a / 255f);
    }

    static bool HexPair(string content, int at, out int value)
    {
        int high = HexDigit(content[at]), low = HexDigit(content[at + 1]);
        value = high * 16 + low;
        return high >= 0 && low >= 0;
    }

    static int HexDigit(char c)
    {
        if (c >= '0' && c <= '9')
            return c - '0';
        if (c >= 'a' && c <= 'f')
            return c - 'a' + 10;
        if (c >= 'A' && c <= 'F')
            return c - 'A' + 10;
        return -1;
    }

    // ---- Positions ----------------------------------------------------------------------------

    // The position in displayText of the character at a position of plainText.
    public int PlainIndexToDisplayIndex(int plainIndex)
    {
        int displayIndex = plainIndex;
        for (int i = 0; i < newlineInserts.Count; ++i)
        {
            if (newlineInserts[i].index > plainIndex)
                break;
            displayIndex += newlineInserts[i].added;
        }
        return displayIndex;
    }

    // The number of lines of the text, and the line (from 1), first and last
    // position of the position given; a line feed starts the line after it.
    public static int GetLineInfo(string shown, int position, out int line, out int lineStart, out int lineEnd)
    {
        int lines = 1, lastLineFeed = -1;
        line = -1;
        lineStart = 0;
        lineEnd = -1;
        for (int k = 0; k < shown.Length; ++k)
        {
            if (shown[k] == '\n')
            {
                if (line == lines)
                    lineEnd = Math.Max(0, k - 1);
                lastLineFeed = k;
                ++lines;
            }
            if (k == position)
            {
                line = lines;
                lineStart = lastLineFeed + 1;
            }
        }
        if (lineEnd == -1)
            lineEnd = shown.Length - 1;
        if (line == -1)
        {
            line = lines;
            lineStart = Math.Min(lastLineFeed + 1, shown.Length - 1);
        }
        return lines;
    }
}
