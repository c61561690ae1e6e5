using System;
using System.Collections.Generic;
using System.Text;
using KestromEngine;

namespace UIKitTests
{
    // A score label rebuilt through SetText: 100 characters on two lines with
    // two colour tags, alternating between two texts so that every rebuild
    // makes new strings. The baseline writes the same quads (glyph lookups,
    // kerning, vertices, UVs, colours) into flat arrays in one managed loop.
    // Shared by the benchmark and the allocation check.
    public static class SpriteTextBench
    {
        public const int RebuildsPerRun = 100;
        static readonly string[] s_Texts = { TwoLineColouredText('a'), TwoLineColouredText('b') };

        static SpriteText s_Text;
        static string[] s_PlainShown;
        static Color[][] s_PlainColors;
        static Vector3[] s_PlainVertices;
        static Vector2[] s_PlainUVs;
        static Color[] s_PlainVertexColors;

        public static string TwoLineColouredText(char filler)
        {
            string first = "Score [#FFD040]" + new string(filler, 39) + "[#FFFFFF] points";
            string second = "Best RGBA(0.5,1,0.5,1)" + new string(filler, 42);
            return first + "\n" + second;
        }

        // A started label of the font, and the baseline's input: the same
        // shown texts and per-character colours, taken from the label.
        public static string SetUp(TextAsset definition, Material material)
        {
            s_Text = TextKit.Text("Score", definition, material, null);
            s_Text.GetTopLeft();
            s_PlainShown = new string[2];
            s_PlainColors = new Color[2][];
            for (int i = 0; i < 2; ++i)
            {
                s_Text.SetText(s_Texts[i]);
                s_PlainShown[i] = s_Text.DisplayText;
                s_PlainColors[i] = (Color[])s_Text.processing.charColors.Clone();
            }
            int quads = s_PlainShown[0].Length;
            s_PlainVertices = new Vector3[4 * quads];
            s_PlainUVs = new Vector2[4 * quads];
            s_PlainVertexColors = new Color[4 * quads];
            Check check = new Check();
            check.Equal(100, s_Text.PlainText.Length, "characters of the label");
            return check.Failures();
        }

        public static SpriteText Label { get { return s_Text; } }

        public static void Rebuilds()
        {
            for (int i = 0; i < RebuildsPerRun; ++i)
                s_Text.SetText(s_Texts[i & 1]);
        }

        // After a warm-up run, for the allocation check. A collection during
        // the run can only make the figure smaller; the benchmark counts the
        // runtime's allocation events instead.
        public static long AllocatedPerRebuild()
        {
            Rebuilds();
            long before = GC.GetTotalMemory(false);
            Rebuilds();
            return (GC.GetTotalMemory(false) - before) / RebuildsPerRun;
        }

        public static void PlainRebuilds()
        {
            BitmapFont font = s_Text.font;
            float s = s_Text.worldUnitsPerTexel;
            Vector2 uvToWorld = s_Text.uvToWorld;
            float lineSpan = s_Text.LineSpan;
            Dictionary<char, int> table = font.charTable;
            BitmapFontChar[] glyphs = font.chars;
            for (int run = 0; run < RebuildsPerRun; ++run)
            {
                string shown = s_PlainShown[run & 1];
                Color[] colors = s_PlainColors[run & 1];
                Vector3 pen = Vector3.zero;
                char previous = '\n';
                for (int i = 0; i < shown.Length; ++i)
                {
                    char c = shown[i];
                    int v = 4 * i;
                    int slot;
                    if (c == '\n' || !table.TryGetValue(c, out slot))
                    {
                        s_PlainVertices[v] = s_PlainVertices[v + 1] = s_PlainVertices[v + 2] = s_PlainVertices[v + 3] = Vector3.zero;
                        if (c == '\n')
                        {
                            pen = new Vector3(0f, pen.y - lineSpan, 0f);
                            previous = c;
                        }
                        continue;
                    }
                    BitmapFontChar glyph = glyphs[slot];
                    float kerning;
                    if (previous != '\n' && glyph.kerning != null && glyph.kerning.TryGetValue(previous, out kerning))
                        pen.x += kerning * s;
                    Rect r = glyph.uvRect;
                    Vector3 a = new Vector3(pen.x + glyph.offset.x * s, pen.y + glyph.offset.y * s, 0f);
                    float w = r.width * uvToWorld.x, h = r.height * uvToWorld.y;
                    s_PlainVertices[v] = a;
                    s_PlainVertices[v + 1] = new Vector3(a.x, a.y - h, 0f);
                    s_PlainVertices[v + 2] = new Vector3(a.x + w, a.y - h, 0f);
                    s_PlainVertices[v + 3] = new Vector3(a.x + w, a.y, 0f);
                    s_PlainUVs[v] = new Vector2(r.x, r.y + r.height);
                    s_PlainUVs[v + 1] = new Vector2(r.x, r.y);
                    s_PlainUVs[v + 2] = new Vector2(r.x + r.width, r.y);
                    s_PlainUVs[v + 3] = new Vector2(r.x + r.width, r.y + r.height);
                    s_PlainVertexColors[v] = s_PlainVertexColors[v + 1] = s_PlainVertexColors[v + 2] =
                        s_PlainVertexColors[v + 3] = colors[i];
                    pen.x += glyph.xAdvance * s;
                    previous = c;
                }
            }
        }

        // ---- Wrapping a word without a space -----------------------------------------------

        static string s_Word;
        static SpriteTextProcessor s_Wrapper;
        static StringBuilder s_PlainWrapped;

        // A word of one letter, length characters long, in the label's font
        // and scale, wrapped at the width of glyphsWide of its glyphs.
        public static void PrepareWrap(int length, int glyphsWide)
        {
            s_Word = new string('m', length);
            s_Wrapper = new SpriteTextProcessor();
            s_Wrapper.font = s_Text.font;
            s_Wrapper.worldUnitsPerTexel = s_Text.worldUnitsPerTexel;
            s_Wrapper.maxWidth = glyphsWide * s_Text.font.GetChar('m').xAdvance * s_Text.worldUnitsPerTexel;
            s_PlainWrapped = new StringBuilder(2 * length);
        }

        public static void Wrap()
        {
            s_Wrapper.ProcessText(s_Word);
        }

        // The baseline: each character's advance taken once, a line feed
        // appended before each character that overflows.
        public static void PlainWrap()
        {
            BitmapFont font = s_Wrapper.font;
            float s = s_Wrapper.worldUnitsPerTexel, maxWidth = s_Wrapper.maxWidth, remaining = maxWidth;
            s_PlainWrapped.Length = 0;
            for (int i = 0; i < s_Word.Length; ++i)
            {
                char c = s_Word[i];
                float advance = (i == 0 ? font.GetChar(c).xAdvance : font.GetAdvance(s_Word[i - 1], c)) * s;
                remaining -= advance;
                if (remaining < 0f)
                {
                    s_PlainWrapped.Append('\n');
                    remaining = maxWidth - font.GetChar(c).xAdvance * s;
                }
                s_PlainWrapped.Append(c);
            }
        }

        // ---- Colour-tag openers -------------------------------------------------------------

        static string s_Openers;
        static SpriteTextProcessor s_TagReader;
        static List<int> s_PlainPositions;

        // length characters of both openers in turn ("RGBA([#RGBA([#..."):
        // every hexadecimal position falls between two decimal ones. The
        // first tag, never closed, takes the rest: what is left to measure
        // is finding the openers and putting them in text order.
        public static void PrepareTags(int length)
        {
            StringBuilder text = new StringBuilder(length + 7);
            while (text.Length < length)
                text.Append(SpriteTextProcessor.DecimalTagOpener).Append(SpriteTextProcessor.HexTagOpener);
            text.Length = length;
            s_Openers = text.ToString();
            s_TagReader = new SpriteTextProcessor();
            s_TagReader.font = s_Text.font;
            s_PlainPositions = new List<int>(length);
        }

        public static void ReadTags()
        {
            s_TagReader.ProcessText(s_Openers);
        }

        // The baseline: one pass that notes every position where either
        // opener starts, which is text order already.
        public static void PlainReadTags()
        {
            string decimalOpener = SpriteTextProcessor.DecimalTagOpener, hexOpener = SpriteTextProcessor.HexTagOpener;
            s_PlainPositions.Clear();
            for (int i = 0; i < s_Openers.Length; ++i)
            {
                if (string.CompareOrdinal(s_Openers, i, decimalOpener, 0, decimalOpener.Length) == 0 ||
                    string.CompareOrdinal(s_Openers, i, hexOpener, 0, hexOpener.Length) == 0)
                    s_PlainPositions.Add(i);
            }
        }

        // The baseline placed what the label placed.
        public static string PlainMatchesTheLabel()
        {
            Check check = new Check();
            s_Text.SetText(s_Texts[1]);
            PlainRebuilds();
            Vector3[] label = s_Text.layout.vertices;
            for (int i = 0; i < s_PlainShown[1].Length * 4; ++i)
                check.Near(label[i].x, s_PlainVertices[i].x, 1e-4f, "vertex " + i);
            return check.Failures();
        }
    }
}
