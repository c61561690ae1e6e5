using System;
using System.Text;
using KestromEngine;
using NUnit.Framework;

namespace KestromUIKit.Tests
{
    // Reading BMFont text definitions and the font's metric queries.
    [TestFixture]
    public class BitmapFontTests : KitFakes
    {
        const string Small =
            "info face=\"Test Mono Face\" size=-32 bold=0 italic=0\n" +
            "common lineHeight=40 base=30 scaleW=256 scaleH=128 pages=1 packed=0\n" +
            "page id=0 file=\"small.png\"\n" +
            "chars count=4\n" +
            "char id=97   x=12.5 y=16   width=10   height=20   xoffset=1   yoffset=5   xadvance=12   page=0 chnl=15\n" +
            "char id=98   x=30   y=0    width=9    height=20   xoffset=0   yoffset=4   xadvance=10   page=0 chnl=15\n" +
            "char id=99   x=40   y=0    width=8    height=14   xoffset=-1  yoffset=11  xadvance=9    page=0 chnl=15\n" +
            "char id=32   x=0    y=0    width=0    height=0    xoffset=0   yoffset=0   xadvance=7    page=0 chnl=15\n" +
            "kernings count=2\n" +
            "kerning first=97  second=98  amount=-2\n" +
            "kerning first=98  second=99  amount=1\n";

        static BitmapFont Load(string text)
        {
            return TextFixtures.Load(text);
        }

        [Test]
        public void AGlyphRecordMapsItsPixelsToTextureSpaceWithYUp()
        {
            BitmapFont font = Load(Small);
            BitmapFontChar a = font.GetChar('a');
            Assert.AreEqual(97, a.id);
            // v = 1 - 16/128 at the glyph's top; the rectangle hangs below it.
            Assert.AreEqual(12.5f / 256f, a.uvRect.x, 1e-7f, "x read culture-invariantly");
            Assert.AreEqual(1f - 16f / 128f - 20f / 128f, a.uvRect.y, 1e-7f);
            Assert.AreEqual(10f / 256f, a.uvRect.width, 1e-7f);
            Assert.AreEqual(20f / 128f, a.uvRect.height, 1e-7f);
            Assert.AreEqual(new Vector2(1f, -5f), a.offset);
            Assert.AreEqual(12f, a.xAdvance);
            Assert.AreEqual(40, font.LineHeight);
            Assert.AreEqual(30, font.BaseHeight);
            Assert.AreEqual(256, font.textureWidth);
            Assert.AreEqual(128, font.textureHeight);
        }

        [Test]
        public void CarriageReturnsBeforeLineFeedsChangeNothing()
        {
            BitmapFont bare = Load(Small), crlf = Load(Small.Replace("\n", "\r\n"));
            Assert.AreEqual(bare.face, crlf.face);
            Assert.AreEqual(bare.pixelSize, crlf.pixelSize);
            Assert.AreEqual(bare.textureHeight, crlf.textureHeight);
            foreach (char c in "abc ")
            {
                Assert.AreEqual(bare.GetChar(c).uvRect, crlf.GetChar(c).uvRect, c.ToString());
                Assert.AreEqual(bare.GetChar(c).offset, crlf.GetChar(c).offset, c.ToString());
                Assert.AreEqual(bare.GetChar(c).xAdvance, crlf.GetChar(c).xAdvance, c.ToString());
            }
            Assert.AreEqual(bare.GetAdvance('a', 'b'), crlf.GetAdvance('a', 'b'));
            Assert.AreEqual(bare.GetAdvance('b', 'c'), crlf.GetAdvance('b', 'c'));
        }

        [Test]
        public void ANegativeSizeIsTheNominalSizeAndAQuotedFaceKeepsItsFirstWord()
        {
            BitmapFont font = Load(Small);
            Assert.AreEqual(32, font.PixelSize);
            Assert.AreEqual("Test", font.face);
        }

        [Test]
        public void TwoPagesLogOnceNamingTheFaceAndEveryGlyphStillLoads()
        {
            BitmapFont font = Load(Small.Replace("pages=1", "pages=2"));
            Assert.AreEqual(1, errors.Count);
            StringAssert.Contains("\"Test\"", errors[0]);
            errors.Clear();
            foreach (char c in "abc ")
                Assert.IsTrue(font.ContainsChar(c), c.ToString());
        }

        // Section lines may be indented; char and kerning lines are taken as they stand.
        [Test]
        public void IndentedSectionsAreFoundButAnIndentedCharLineIsNoGlyph()
        {
            string text = Small.Replace("info ", "  info ").Replace("common ", "\tcommon ")
                              .Replace("chars count=4", "   chars count=3").Replace("char id=99", "  char id=99")
                              .Replace("kernings count", " kernings count");
            BitmapFont font = Load(text);
            Assert.AreEqual(32, font.PixelSize);
            Assert.AreEqual(256, font.textureWidth);
            Assert.IsTrue(font.ContainsChar('a'));
            Assert.IsTrue(font.ContainsChar(' '));
            Assert.IsFalse(font.ContainsChar('c'));
            Assert.AreEqual(10f - 2f, font.GetAdvance('a', 'b'));
            Assert.AreEqual(1, errors.Count, "the pair b-c has no glyph c to go to");
            errors.Clear();
        }

        [Test]
        public void NinetyFiveGlyphsAndTheirKerningPairsAllLoad()
        {
            BitmapFont font = Load(TextFixtures.Monospace('A', 'V', -3, 'V', 'A', -2, 'T', 'o', -1));
            Assert.AreEqual(95, font.chars.Length);
            for (char c = ' '; c <= '~'; ++c)
                Assert.AreEqual(10f, font.GetChar(c).xAdvance, c.ToString());
            Assert.AreEqual(3, font.kerningCount);
            Assert.AreEqual(7f, font.GetAdvance('A', 'V'));
            Assert.AreEqual(8f, font.GetAdvance('V', 'A'));
            Assert.AreEqual(9f, font.GetAdvance('T', 'o'));
            Assert.AreEqual(10f, font.GetAdvance('o', 'T'), "pairs are ordered");
            Assert.AreEqual(-3f, font.GetChar('V').GetKerning('A'));
            Assert.AreEqual(0f, font.GetChar('V').GetKerning('B'));
        }

        [Test]
        public void WidthsOfStringsAndRanges()
        {
            BitmapFont font = Load(Small);
            Assert.AreEqual(0f, font.GetWidth(""));
            Assert.AreEqual(12f, font.GetWidth("a"));
            Assert.AreEqual(0f, font.GetWidth("xyz"), "characters the font lacks");
            // a 12, b 10 - 2, c 9 + 1.
            Assert.AreEqual(12f + 8f + 10f, font.GetWidth("abc"));
            const string five = "abcab";
            // Characters 2 to 4: c without its kerning, then a and b (b after a: -2).
            float tail = 9f + 12f + 8f;
            int[,] ranges = { { 2, 100 }, { 2, 4 }, { 5, 7 }, { 3, 2 } };
            float[] widths = { tail, tail, 0f, 0f };
            for (int i = 0; i < widths.Length; ++i)
            {
                string what = "range " + ranges[i, 0] + " to " + ranges[i, 1];
                Assert.AreEqual(widths[i], font.GetWidth(five, ranges[i, 0], ranges[i, 1]), what);
                Assert.AreEqual(widths[i], font.GetWidth(new StringBuilder(five), ranges[i, 0], ranges[i, 1]), what);
            }
        }

        [Test]
        public void StrippingKeepsLineFeedsAndTabsTheFontLacks()
        {
            BitmapFont font = Load(Small);
            Assert.AreEqual("ab\n\tc", font.StripMissingChars("ab\nx\ty!c"));
            string plain = "abc";
            Assert.AreSame(plain, font.StripMissingChars(plain), "nothing to strip: nothing made");
        }

        [Test]
        public void AnEmptyFontAnswersAsForMissingCharacters()
        {
            BitmapFont font = new BitmapFont(null);
            Assert.IsFalse(font.ContainsChar('a'));
            Assert.AreEqual(0f, font.GetWidth("abc"));
            Assert.AreEqual(0f, font.GetAdvance('a', 'b'));
            Assert.AreEqual(new Rect(0f, 0f, 0f, 0f), font.GetChar('a').uvRect);
        }

        [Test]
        public void ALaterCharLineOrPairWinsOverAnEarlierOne()
        {
            string text = Small.Replace("chars count=4", "chars count=5")
                              .Replace("kernings count=2", "char id=97 x=0 y=0 width=1 height=1 xoffset=0 yoffset=0 xadvance=20\n" +
                                                               "kernings count=3")
                          + "kerning first=97 second=98 amount=-4\n";
            BitmapFont font = Load(text);
            Assert.AreEqual(20f, font.GetChar('a').xAdvance);
            Assert.AreEqual(6f, font.GetAdvance('a', 'b'));
        }

        // Outside input: each hostile line is reported and skipped, the rest loads.
        [TestCase("chars count=4", "chars count=-1", 0, TestName = "ANegativeCharsCountGivesNoSlots")]
        [TestCase("chars count=4", "chars count=1000000000", 4, TestName = "AHugeCharsCountIsCutToTheLinesLeft")]
        [TestCase("chars count=4", "chars count", 0, TestName = "ACharsCountWithoutANumber")]
        [TestCase("kerning first=98  second=99  amount=1", "kerning first=98  second=122  amount=1", 4,
                  TestName = "AKerningPairToAMissingGlyph")]
        [TestCase("common ", "char id=120 x=0 y=0 width=1 height=1 xoffset=0 yoffset=0 xadvance=5\ncommon ", 4,
                  TestName = "ACharLineBeforeTheCount")]
        [TestCase("x=40 ", "x=abc ", 3, TestName = "ANonNumericValue")]
        [TestCase("id=99 ", "id=70000 ", 3, TestName = "AnIdOutsideSixteenBits")]
        [TestCase("xadvance=9 ", "", 3, TestName = "ALineLackingAKey")]
        // Values that parse as floats but would give the glyph's quad infinities.
        [TestCase("scaleW=256", "scaleW=0", 0, TestName = "AZeroTextureWidthPlacesNoGlyph")]
        [TestCase("x=40 ", "x=NaN ", 3, TestName = "ANaNPosition")]
        [TestCase("yoffset=11", "yoffset=-Infinity", 3, TestName = "AnInfiniteOffset")]
        [TestCase("width=8 ", "width=3e38 ", 3, TestName = "ASizeBeyondAnyTexture")]
        public void HostileLinesAreReportedAndSkipped(string replaced, string by, int glyphs)
        {
            BitmapFont font = null;
            Assert.DoesNotThrow(() => font = Load(Small.Replace(replaced, by)));
            Assert.IsNotEmpty(errors);
            foreach (string error in errors)
                StringAssert.Contains("TestFont", error);
            errors.Clear();
            int found = 0;
            foreach (char c in "abc ")
                found += font.ContainsChar(c) ? 1 : 0;
            Assert.AreEqual(glyphs, found);
            Assert.LessOrEqual(font.chars == null ? 0 : font.chars.Length, 10);
        }

        // Every number has the bound of a font's pixels, integers as floats,
        // and each fault is one error: the value is dropped, the rest loads.
        [TestCase("xadvance=12 ", "xadvance=2147483647 ", 3, 0f, 40, 32, TestName = "AnAdvanceBeyondAnyFont")]
        [TestCase("amount=-2", "amount=-500000000", 4, 0f, 40, 32, TestName = "AKerningAmountBeyondAnyFont")]
        [TestCase("lineHeight=40", "lineHeight=1000001", 4, -2f, 0, 32, TestName = "ALineHeightBeyondAnyFont")]
        [TestCase("size=-32", "size=-2147483648", 4, -2f, 40, 0, TestName = "ASizeThatHasNoAbsoluteValue")]
        [TestCase("x=12.5 ", "x=1e7 ", 3, 0f, 40, 32, TestName = "APositionBeyondAnyTexture")]
        [TestCase("xadvance=10 ", "xadvance=9999999 ", 3, 0f, 40, 32, TestName = "ASkippedGlyphTakesItsPairsAlong")]
        [TestCase("scaleW=256", "scaleW=99999999", 0, 0f, 40, 32, TestName = "ATextureWidthBeyondAnyTexture")]
        [TestCase("scaleH=128", "scaleH=tall", 0, 0f, 40, 32, TestName = "ATextureHeightThatIsNoNumber")]
        public void EveryNumberIsBoundedAndEachFaultIsOneError(string replaced, string by, int glyphs, float kerning,
                                                               int lineHeight, int pixelSize)
        {
            BitmapFont font = Load(Small.Replace(replaced, by));
            Assert.AreEqual(1, errors.Count, string.Join(" | ", errors.ToArray()));
            errors.Clear();
            int found = 0;
            foreach (char c in "abc ")
                found += font.ContainsChar(c) ? 1 : 0;
            Assert.AreEqual(glyphs, found, "glyphs");
            Assert.AreEqual(kerning, font.GetChar('b').GetKerning('a'), "kerning of ab");
            Assert.AreEqual(lineHeight, font.lineHeight, "line height");
            Assert.AreEqual(pixelSize, font.pixelSize, "size");
        }

        [Test]
        public void ADefinitionWithoutACharsCountHasNoGlyphs()
        {
            BitmapFont font = Load(Small.Replace("chars count=4\n", ""));
            Assert.AreEqual(1, errors.Count);
            errors.Clear();
            Assert.IsFalse(font.ContainsChar('a'));
            Assert.AreEqual(0f, font.GetWidth("ab"));
        }
    }
}
