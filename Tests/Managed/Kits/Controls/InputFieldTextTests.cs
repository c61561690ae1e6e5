using NUnit.Framework;

namespace KestromUIKit.Tests
{
    // The text field's rules over UTF-16: cuts, carets, masks, line breaks
    // and the caret's index in the text as the label shows it.
    [TestFixture]
    public class InputFieldTextTests
    {
        const string Smile = "\U0001F600";

        [TestCase("abcdef", 5, "abcde")]
        [TestCase("abcd" + Smile, 5, "abcd")]
        [TestCase("abc" + Smile, 5, "abc" + Smile)]
        [TestCase("abcdef", 0, "abcdef")]
        [TestCase("abcdef", -1, "abcdef")]
        public void ACutNeverSplitsAPair(string text, int maxLength, string kept)
        {
            Assert.AreEqual(kept, InputFieldText.Cut(text, maxLength));
        }

        [TestCase("ab" + Smile, 3, 2)]
        [TestCase("ab" + Smile, 4, 4)]
        [TestCase("ab" + Smile, 9, 4)]
        [TestCase("ab" + Smile, -2, 0)]
        [TestCase("ab", 1, 1)]
        public void TheCaretStaysInTheTextOnAPairsStart(string text, int caret, int clamped)
        {
            Assert.AreEqual(clamped, InputFieldText.ClampCaret(text, caret));
        }

        [Test]
        public void ASecureFieldShowsOneMaskACodePoint()
        {
            Assert.AreEqual("*******", InputFieldText.Mask("h\u00e9llo" + Smile + "!"));
            Assert.AreEqual("", InputFieldText.Mask(""));
        }

        [TestCase("a\nb", true, "ab")]
        [TestCase("a\r\nb", true, "ab")]
        [TestCase("a\nb\nc", true, "ab\nc")]
        [TestCase("ab", false, "ab")]
        public void TheFirstLineBreakIsDropped(string text, bool dropped, string left)
        {
            Assert.AreEqual(dropped, InputFieldText.DropLineBreak(ref text));
            Assert.AreEqual(left, text);
        }

        // The font shows ASCII only: é and the smile are dropped, a tab is four spaces.
        [TestCase("h\u00e9llo" + Smile, 8, 4)]
        [TestCase("a\tb", 3, 6)]
        [TestCase("ab", 1, 1)]
        public void TheCaretCountsWhatTheLabelShows(string text, int caret, int shown)
        {
            Assert.AreEqual(shown, InputFieldText.ShownIndex(text, caret, "    ", c => c < 128));
        }
    }
}
