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
