using System;
using KestromEngine;
using NUnit.Framework;

namespace KestromUIKit.Tests
{
    // Tabs, colour tags, wrapping and the position maps, on a monospace
    // font whose every advance is one world unit.
    [TestFixture]
    public class SpriteTextProcessingTests : KitFakes
    {
        static readonly BitmapFont s_Mono = TextFixtures.Load(TextFixtures.Monospace());
        static readonly Color s_Red = new Color(1f, 0f, 0f, 1f);
        static readonly Color s_Base = new Color(0.5f, 0.5f, 0.5f, 1f);

        static SpriteTextProcessor Processor(float maxWidth)
        {
            SpriteTextProcessor processor = new SpriteTextProcessor();
            processor.font = s_Mono;
            processor.worldUnitsPerTexel = 0.1f;
            processor.maxWidth = maxWidth;
            processor.color = s_Base;
            return processor;
        }

        static SpriteTextProcessor Processed(string text, float maxWidth)
        {
            SpriteTextProcessor processor = Processor(maxWidth);
            processor.ProcessText(text);
            return processor;
        }

        static string Records(SpriteTextProcessor processor)
        {
            string records = "";
            foreach (SpriteText.NewlineInsertInfo insert in processor.newlineInserts)
                records += "(" + insert.index + "," + insert.added + ")";
            return records;
        }

        // The four expanded blanks are measured: the fourth overflows and breaks.
        [Test]
        public void TabsExpandBeforeAnythingIsMeasured()
        {
            SpriteTextProcessor processor = Processed("ab\tcd", 5f);
            Assert.AreEqual("ab    cd", processor.plainText);
            Assert.AreEqual("ab   \ncd", processor.displayText);
            Assert.AreEqual("(5,0)", Records(processor));
        }

        // Tabs may add at most as many blanks as one mesh shows: past that
        // the text is refused before a blank is made, and says how long it
        // would have been.
        [Test]
        public void TabsThatWouldAddMoreThanAMeshShowsAreRefused()
        {
            SpriteTextProcessor processor = Processor(0f);
            processor.tabSpaces = new string(' ', SpriteText.kMostCharacters);
            processor.ProcessText("a\tb");
            Assert.AreEqual(SpriteText.kMostCharacters + 2, processor.plainText.Length, "one tab at the widest fits");
            Assert.AreEqual(0, processor.refusedTabLength);
            processor.ProcessText("a\t\tb");
            Assert.AreEqual("", processor.plainText);
            Assert.AreEqual("", processor.displayText);
            Assert.AreEqual(2L * SpriteText.kMostCharacters + 2, processor.refusedTabLength);
            processor.ProcessText("");
            Assert.AreEqual(0, processor.refusedTabLength, "an empty text is no refusal");
            processor.ProcessText("ab");
            Assert.AreEqual(0, processor.refusedTabLength, "the next text is taken");
            Assert.AreEqual("ab", processor.displayText);
        }

        [Test]
        public void AZeroMaxWidthNeverBreaks()
        {
            const string text = "a long line of words that is far wider than anything";
            SpriteTextProcessor processor = Processed(text, 0f);
            Assert.AreSame(text, processor.plainText);
            Assert.AreSame(text, processor.displayText);
            Assert.IsEmpty(processor.newlineInserts);
            for (int k = 0; k < text.Length; ++k)
                Assert.AreEqual(s_Base, processor.charColors[k]);
        }

        [Test]
        public void ABreakTakesTheLastFittingBlank()
        {
            SpriteTextProcessor processor = Processed("aaa bbb ccc", 5f);
            Assert.AreEqual("aaa\nbbb\nccc", processor.displayText);
            Assert.AreEqual(processor.plainText.Length, processor.displayText.Length);
            Assert.AreEqual("(3,0)(7,0)", Records(processor));
            Assert.AreEqual(9, processor.PlainIndexToDisplayIndex(9));
        }

        [Test]
        public void AnOverLongWordIsCutBeforeTheFirstCharacterThatOverflows()
        {
            SpriteTextProcessor processor = Processed("abcdefgh", 3f);
            Assert.AreEqual("abcdefgh", processor.plainText);
            Assert.AreEqual("abc\ndef\ngh", processor.displayText);
            Assert.AreEqual("(3,1)(6,1)", Records(processor));
            int[] plain = { 0, 2, 3, 4, 6, 7 }, shown = { 0, 2, 4, 5, 8, 9 };
            for (int i = 0; i < plain.Length; ++i)
                Assert.AreEqual(shown[i], processor.PlainIndexToDisplayIndex(plain[i]), "plain " + plain[i]);
        }

        // Kerned pairs (first, second, amount): "ab" -3, "ba" +2, "c " -1, "dd" -7, and "dc" -14,
        // which moves the pen back.
        static readonly BitmapFont s_Kerned = TextFixtures.Load(TextFixtures.Monospace(97, 98, -3, 98, 97, 2, 99, 32, -1, 100, 100, -7, 100, 99, -14));

        // Where lines break, as the wrapping step placed them before it was
        // made linear in the length of a word: the same text, width and font
        // give the same shown text and records.
        [TestCase("abcdefghijklmnopqrstuvwxyz", 3f, false,
            "abc\ndef\nghi\njkl\nmno\npqr\nstu\nvwx\nyz", "(3,1)(6,1)(9,1)(12,1)(15,1)(18,1)(21,1)(24,1)")]
        [TestCase("abcdefgh", 1f, false,
            "a\nb\nc\nd\ne\nf\ng\nh", "(1,1)(2,1)(3,1)(4,1)(5,1)(6,1)(7,1)")]
        [TestCase("abcdefgh", 0.9f, false,
            "\na\nb\nc\nd\ne\nf\ng\nh", "(0,1)(1,1)(2,1)(3,1)(4,1)(5,1)(6,1)(7,1)")]
        [TestCase("aaa bbbbbbbbbbbbbbbbbbb cc dddddddd", 5f, false,
            "aaa\nbbbbb\nbbbbb\nbbbbb\nbbbb\ncc\nddddd\nddd", "(3,0)(9,1)(14,1)(19,1)(23,0)(26,0)(32,1)")]
        [TestCase("abcdefg\nhijklmnopq\n\nrstuvw", 4f, false,
            "abcd\nefg\nhijk\nlmno\npq\n\nrstu\nvw", "(4,1)(12,1)(16,1)(24,1)")]
        [TestCase("ab cdefghijkl mn opqrstuvwxyzabc", 2.5f, false,
            "ab\ncd\nef\ngh\nij\nkl\nmn\nop\nqr\nst\nuv\nwx\nyz\nab\nc", "(2,0)(5,1)(7,1)(9,1)(11,1)(13,0)(16,0)(19,1)(21,1)(23,1)(25,1)(27,1)(29,1)(31,1)")]
        [TestCase("x [#FF0000]abcdefghij[#00FF00]klmnop RGBA(0,0,1,1)qrstuvw y", 3f, false,
            "x\nabc\ndef\nghi\njkl\nmno\np\nqrs\ntuv\nw y", "(1,0)(5,1)(8,1)(11,1)(14,1)(17,1)(18,0)(22,1)(25,1)")]
        [TestCase("abababababababababababababababababababababab", 3.7f, true,
            "ab\nab\nab\nab\nab\nab\nab\nab\nab\nab\nab\nab\nab\nab\nab\nab\nab\nab\nab\nab\nab\nab", "(2,1)(4,1)(6,1)(8,1)(10,1)(12,1)(14,1)(16,1)(18,1)(20,1)(22,1)(24,1)(26,1)(28,1)(30,1)(32,1)(34,1)(36,1)(38,1)(40,1)(42,1)")]
        [TestCase("babababac cbabadddddddddddabcabcabcababa", 2.35f, true,
            "b\nab\nab\nab\na\nc\nc\nb\nab\na\nddd\nddd\nddd\ndd\nab\nc\nab\nc\nab\nc\nab\nab\na", "(1,1)(3,1)(5,1)(7,1)(8,1)(9,0)(11,1)(12,1)(14,1)(15,1)(18,1)(21,1)(24,1)(26,1)(28,1)(29,1)(31,1)(32,1)(34,1)(35,1)(37,1)(39,1)")]
        [TestCase("dddddddddddddddddddddddddddddddddddddddd", 1.3f, true,
            "d\nd\nd\nd\nd\nd\nd\nd\nd\nd\nd\nd\nd\nd\nd\nd\nd\nd\nd\nd\nd\nd\nd\nd\nd\nd\nd\nd\nd\nd\nd\nd\nd\nd\nd\nd\nd\nd\nd\nd", "(1,1)(2,1)(3,1)(4,1)(5,1)(6,1)(7,1)(8,1)(9,1)(10,1)(11,1)(12,1)(13,1)(14,1)(15,1)(16,1)(17,1)(18,1)(19,1)(20,1)(21,1)(22,1)(23,1)(24,1)(25,1)(26,1)(27,1)(28,1)(29,1)(30,1)(31,1)(32,1)(33,1)(34,1)(35,1)(36,1)(37,1)(38,1)(39,1)")]
        [TestCase("dcdcdcdcdcdcdcdcdcdcdcdcdcdcdcdcdcdc dcdcdcdcdcdc", 1.1f, true,
            "\ndc\ndc\ndc\ndc\ndc\ndc\ndc\ndc\ndc\ndc\ndc\ndc\ndc\ndc\ndc\ndc\ndc\ndc\n\ndc\ndc\ndc\ndc\ndc\ndc", "(0,1)(2,1)(4,1)(6,1)(8,1)(10,1)(12,1)(14,1)(16,1)(18,1)(20,1)(22,1)(24,1)(26,1)(28,1)(30,1)(32,1)(34,1)(36,0)(37,1)(39,1)(41,1)(43,1)(45,1)(47,1)")]
        [TestCase("a[#FF0000]b[#00FF00]a[#0000FF]b[#FF0000]a[#00FF00]bab ababababab", 1.9f, true,
            "a\nb\na\nb\na\nb\na\nb\na\nb\na\nb\na\nb\na\nb\na\nb", "(1,1)(2,1)(3,1)(4,1)(5,1)(6,1)(7,1)(8,0)(10,1)(11,1)(12,1)(13,1)(14,1)(15,1)(16,1)(17,1)(18,1)")]
        public void WrappingCutsWhereItAlwaysHas(string text, float maxWidth, bool kerned, string shown, string records)
        {
            SpriteTextProcessor processor = Processor(maxWidth);
            if (kerned)
            {
                processor.font = s_Kerned;
                processor.worldUnitsPerTexel = 0.13f;
            }
            processor.ProcessText(text);
            Assert.AreEqual(shown, processor.displayText);
            Assert.AreEqual(records, Records(processor));
        }

        [Test]
        public void AFirstCharacterWiderThanALineStartsWithAnEmptyLine()
        {
            StringAssert.StartsWith("\na", Processed("ab", 0.5f).displayText);
        }

        [TestCase("[#FF8000]", 1f, 128f / 255f, 0f, 1f, TestName = "SixHexDigits")]
        [TestCase("[#FF80001]", 1f, 128f / 255f, 0f, 1f, TestName = "SevenHexDigitsKeepTheFirstSix")]
        [TestCase("[#FF800040]", 1f, 128f / 255f, 0f, 64f / 255f, TestName = "EightHexDigitsCarryAlpha")]
        [TestCase("[#ff8000]", 1f, 128f / 255f, 0f, 1f, TestName = "LowerCaseHexDigits")]
        [TestCase("RGBA(1,0.5,0.25,0.75)", 1f, 0.5f, 0.25f, 0.75f, TestName = "FourDecimalNumbers")]
        [TestCase("RGBA(1,0.5,0.25)", 0.5f, 0.5f, 0.5f, 1f, TestName = "ThreeDecimalNumbersGiveTheBaseColour")]
        [TestCase("RGBA(1,x,0.25,1)", 0.5f, 0.5f, 0.5f, 1f, TestName = "ANonNumericPartGivesTheBaseColour")]
        [TestCase("[#FF80]", 0.5f, 0.5f, 0.5f, 1f, TestName = "FourHexDigitsGiveTheBaseColour")]
        [TestCase("[#GG8000]", 0.5f, 0.5f, 0.5f, 1f, TestName = "NonHexPairsGiveTheBaseColour")]
        public void ATagColoursWhatFollowsIt(string tag, float r, float g, float b, float a)
        {
            SpriteTextProcessor processor = Processed("ab" + tag + "cd", 0f);
            Assert.AreEqual("abcd", processor.plainText);
            Assert.AreEqual("abcd", processor.displayText);
            Color expected = new Color(r, g, b, a);
            Assert.AreEqual(s_Base, processor.charColors[0]);
            Assert.AreEqual(s_Base, processor.charColors[1]);
            for (int k = 2; k < 4; ++k)
            {
                Color actual = processor.charColors[k];
                Assert.AreEqual(expected.r, actual.r, 1e-6f);
                Assert.AreEqual(expected.g, actual.g, 1e-6f);
                Assert.AreEqual(expected.b, actual.b, 1e-6f);
                Assert.AreEqual(expected.a, actual.a, 1e-6f);
            }
        }

        // The hex opener inside the decimal tag's content belongs to it; the
        // tag after the content still applies, on both processing paths.
        [TestCase(0f)]
        [TestCase(50f)]
        public void AnOpenerInsideAnotherTagIsPartOfItsContent(float maxWidth)
        {
            SpriteTextProcessor processor = null;
            Assert.DoesNotThrow(() => processor = Processed("aRGBA(1,[#00FF00],0,1)b[#FF0000]c", maxWidth));
            Assert.AreEqual("abc", processor.plainText);
            Assert.AreEqual(s_Base, processor.charColors[1]);
            Assert.AreEqual(s_Red, processor.charColors[2]);
        }

        // Openers are found decimal first, then hexadecimal; the tags still
        // apply in text order however the two kinds interleave.
        [TestCase(0f)]
        [TestCase(50f)]
        public void InterleavedTagKindsApplyInTextOrder(float maxWidth)
        {
            SpriteTextProcessor processor = Processed("[#FF0000]aRGBA(0,1,0,1)b[#0000FF]cRGBA(1,1,1,1)d[#FF0000]e", maxWidth);
            Assert.AreEqual("abcde", processor.plainText);
            Color[] expected = { s_Red, new Color(0f, 1f, 0f, 1f), new Color(0f, 0f, 1f, 1f), Color.white, s_Red };
            for (int k = 0; k < expected.Length; ++k)
                Assert.AreEqual(expected[k], processor.charColors[k], "character " + k);
        }

        [Test]
        public void TagEdgeCases()
        {
            Assert.AreEqual("ab", Processed("ab[#FF0000", 0f).plainText, "an unclosed tag takes the rest");
            SpriteTextProcessor adjacent = Processed("[#FF0000][#00FF00]a", 0f);
            Assert.AreEqual(new Color(0f, 1f, 0f, 1f), adjacent.charColors[0], "the later of two tags at one place");
            SpriteTextProcessor off = Processor(0f);
            off.parseColorTags = false;
            off.ProcessText("[#FF0000]a");
            Assert.AreEqual("[#FF0000]a", off.displayText, "outside text shows as typed");
        }

        [Test]
        public void ACutColouredWordKeepsItsColourOnBothSides()
        {
            SpriteTextProcessor processor = Processed("ab [#FF0000]cdefgh[#0000FF] i", 3f);
            string shown = processor.displayText;
            StringAssert.Contains("\n", shown.Substring(shown.IndexOf('c')), "the word is cut");
            for (int k = 0; k < shown.Length; ++k)
            {
                if ("cdefgh".IndexOf(shown[k]) >= 0)
                    Assert.AreEqual(s_Red, processor.charColors[k], "'" + shown[k] + "' at " + k);
                else if (shown[k] == 'i')
                    Assert.AreEqual(new Color(0f, 0f, 1f, 1f), processor.charColors[k]);
                else if (shown[k] == 'a' || shown[k] == 'b')
                    Assert.AreEqual(s_Base, processor.charColors[k]);
            }
        }

        [Test]
        public void AnEmptyStringEmptiesTheShownTexts()
        {
            SpriteTextProcessor processor = Processed("abc", 0f);
            processor.ProcessText("");
            Assert.AreEqual("", processor.plainText);
            Assert.AreEqual("", processor.displayText);
        }

        // (position, lines, line, first, last) over "ab\ncd\n\nef".
        [TestCase(0, 4, 1, 0, 1)]
        [TestCase(2, 4, 2, 3, 4)]
        [TestCase(4, 4, 2, 3, 4)]
        [TestCase(6, 4, 4, 7, 8)]
        [TestCase(9, 4, 4, 7, 8)]
        public void LineInfoCountsALineFeedAsTheStartOfTheNextLine(int position, int lines, int line, int first, int last)
        {
            int foundLine, start, end;
            Assert.AreEqual(lines, SpriteTextProcessor.GetLineInfo("ab\ncd\n\nef", position, out foundLine, out start, out end));
            Assert.AreEqual(line, foundLine, "line");
            Assert.AreEqual(first, start, "first");
            Assert.AreEqual(last, end, "last");
        }
    }
}
