using System;
using KestromEngine;
using NUnit.Framework;

namespace KestromEngine.Tests
{
    // The text editor's moves, selections and edits, with text measured by
    // the fake (8-pixel characters, 16-pixel lines).
    [TestFixture]
    public class TextEditorTests : GUIFixture
    {
        const string kEmoji = "\uD83D\uDE00";      // one code point, two units
        const string kBoldCapitalA = "\uD835\uDC00"; // a letter outside the first plane

        internal static TextEditor Editor(string text, int cursor, int anchor = -1)
        {
            TextEditor editor = new TextEditor();
            editor.content.text = text;
            editor.position = new Rect(0, 0, 200, 100);
            editor.style = new GUIStyle();
            editor.cursorIndex = cursor;
            editor.selectIndex = anchor < 0 ? cursor : anchor;
            return editor;
        }

        [Test]
        public void WordStepsSkipTheWordAndTheSpacesBetween()
        {
            // text, start, operation, expected cursor
            object[][] cases = {
                new object[] { "abc  def", 0, "MoveToStartOfNextWord", 5 },
                new object[] { "abc  def", 3, "MoveToStartOfNextWord", 5 },
                new object[] { "abc  def", 8, "MoveToEndOfPreviousWord", 5 },
                new object[] { "abc  def", 5, "MoveToEndOfPreviousWord", 0 },
                new object[] { "ab\rcd", 2, "MoveToStartOfNextWord", 2 },
                new object[] { "abc  def", 1, "MoveWordRight", 3 },
                new object[] { "abc  def", 7, "MoveWordLeft", 5 },
                new object[] { "a" + kBoldCapitalA + "b c", 0, "MoveWordRight", 4 },
                new object[] { "ab\ncd", 1, "MoveLineEnd", 2 },
                new object[] { "ab\ncd", 1, "MoveParagraphForward", 2 },
                new object[] { "ab\ncd", 2, "MoveParagraphForward", 5 },
                new object[] { "ab\ncd\nef", 7, "MoveParagraphBackward", 6 },
                new object[] { "ab\ncd\nef", 5, "MoveParagraphBackward", 3 },
                new object[] { "abc", 3, "MoveRight", 3 },
                new object[] { "abc", 0, "MoveLeft", 0 },
            };
            foreach (object[] c in cases)
            {
                TextEditor editor = Editor((string)c[0], (int)c[1]);
                typeof(TextEditor).GetMethod((string)c[2]).Invoke(editor, null);
                string label = c[2] + " from " + c[1] + " in \"" + c[0] + "\"";
                Assert.AreEqual((int)c[3], editor.cursorIndex, label);
                Assert.AreEqual((int)c[3], editor.selectIndex, label);
            }
        }

        [Test]
        public void ASelectionCollapsesToItsEndsAndMoveUpFromItsLargerEnd()
        {
            TextEditor editor = Editor("abcdef", 4, 1);
            editor.MoveLeft();
            Assert.AreEqual(1, editor.cursorIndex);
            editor = Editor("abcdef", 1, 4);
            editor.MoveRight();
            Assert.AreEqual(4, editor.cursorIndex);
            editor = Editor("abc\ndefgh", 1, 7);
            editor.MoveUp();
            Assert.AreEqual(3, editor.cursorIndex, "from 7 (column 3 of line 2) up to column 3 of line 1");
            Assert.AreEqual(3, editor.selectIndex);
        }

        [Test]
        public void SelectCurrentWordThenSelectLeftSwapsAndStopsAtZero()
        {
            TextEditor editor = Editor("ab cd", 1);
            editor.SelectCurrentWord();
            Assert.AreEqual(2, editor.cursorIndex);
            Assert.AreEqual(0, editor.selectIndex);
            editor.SelectLeft();
            Assert.AreEqual(0, editor.cursorIndex);
            Assert.AreEqual(2, editor.selectIndex);
        }

        [Test]
        public void SelectParagraphBackwardNearTheStartCollapsesAtZero()
        {
            foreach (int start in new[] { 0, 1 })
            {
                TextEditor editor = Editor("ab\ncd", start, 4);
                editor.SelectParagraphBackward();
                Assert.AreEqual(0, editor.cursorIndex);
                Assert.AreEqual(0, editor.selectIndex);
            }
        }

        [Test]
        public void EditsThatCannotActReturnFalseAndChangeNothing()
        {
            TextEditor editor = Editor("abc", 0);
            Assert.IsFalse(editor.Backspace());
            native.copyBuffer = "";
            editor = Editor("abc", 1, 2);
            Assert.IsFalse(editor.Paste());
            Assert.AreEqual("abc", editor.content.text);
            Assert.AreEqual(1, editor.cursorIndex);
            Assert.AreEqual(2, editor.selectIndex);
            Assert.IsFalse(Editor("abc", 3).Delete());
        }

        [Test]
        public void PasteKeepsNewlinesAndReplacesTheSelection()
        {
            native.copyBuffer = "x\ny";
            TextEditor editor = Editor("abcd", 1, 3);
            Assert.IsTrue(editor.Paste());
            Assert.AreEqual("ax\nyd", editor.content.text);
            Assert.AreEqual(4, editor.cursorIndex);
        }

        [Test]
        public void ASurrogatePairIsOneCharacterToMovesDeletionsAndIndexes()
        {
            string text = "a" + kEmoji + "b";
            TextEditor editor = Editor(text, 1);
            editor.MoveRight();
            Assert.AreEqual(3, editor.cursorIndex);
            editor.MoveLeft();
            Assert.AreEqual(1, editor.cursorIndex);

            editor = Editor(text, 3);
            Assert.IsTrue(editor.Backspace());
            Assert.AreEqual("ab", editor.content.text);
            Assert.AreEqual(1, editor.cursorIndex);

            editor = Editor(text, 1);
            Assert.IsTrue(editor.Delete());
            Assert.AreEqual("ab", editor.content.text);

            editor = Editor(text, 2, 2);
            editor.ClampPos();
            Assert.AreEqual(1, editor.cursorIndex, "index 2 is inside the pair");
            Assert.AreEqual(1, editor.selectIndex);

            editor = Editor(text, 0);
            editor.SelectRight();
            editor.SelectRight();
            Assert.AreEqual(kEmoji, editor.SelectedText.Substring(1));

            // The fake measures units, so a point over the pair's second half
            // lands inside it; the editor takes the pair's start.
            editor = Editor(text, 0);
            editor.MoveCursorToPosition(new Vector2(16, 0));
            Assert.AreEqual(1, editor.cursorIndex);
        }

        [Test]
        public void AMaximumLengthNeverLeavesHalfAPair()
        {
            Assert.AreEqual("abc", GUI.LimitLength("abc" + kEmoji, 4));
            Assert.AreEqual("abc" + kEmoji, GUI.LimitLength("abc" + kEmoji + "d", 5));
            Assert.AreEqual("", GUI.LimitLength("abc", 0));
            Assert.AreEqual("abc", GUI.LimitLength("abc", -1));
        }

        [Test]
        public void IndexesPastTheTextActAsItsEnd()
        {
            TextEditor editor = Editor("abc", 10);
            Assert.IsTrue(editor.Backspace());
            Assert.AreEqual("ab", editor.content.text);

            editor = Editor("abc", 10);
            editor.Insert('x');
            Assert.AreEqual("abcx", editor.content.text);

            editor = Editor("abc", 10);
            editor.MoveLeft();
            Assert.AreEqual(2, editor.cursorIndex);

            editor = Editor("abc", 10);
            editor.selectIndex = -5;
            Assert.AreEqual("abc", editor.SelectedText);
            editor.altCursorIndex = 10;
            editor.ClampPos();
            Assert.AreEqual(3, editor.altCursorIndex);
        }

        [Test]
        public void APasswordEditorNeverCopiesOrCuts()
        {
            native.copyBuffer = "before";
            TextEditor editor = Editor("secret", 0, 6);
            editor.isPasswordField = true;
            editor.Copy();
            Assert.AreEqual("before", native.copyBuffer);
            Assert.IsFalse(editor.Cut());
            Assert.AreEqual("before", native.copyBuffer);
            Assert.AreEqual("secret", editor.content.text);
        }

        [Test]
        public void CopyAndCutFillTheBuffer()
        {
            TextEditor editor = Editor("hello", 1, 4);
            editor.Copy();
            Assert.AreEqual("ell", native.copyBuffer);
            native.copyBuffer = "";
            Assert.IsTrue(editor.Cut());
            Assert.AreEqual("ell", native.copyBuffer);
            Assert.AreEqual("ho", editor.content.text);
        }

        [Test]
        public void ADragSnappingToParagraphsAboveItsStartAnchorsAtThatParagraphsEnd()
        {
            TextEditor editor = Editor("ab\ncd\nef", 4);
            editor.MouseDragSelectsWholeWords(true);
            editor.DblClickSnap(1);
            editor.SelectToPosition(new Vector2(8, 0));
            Assert.AreEqual(0, editor.cursorIndex);
            Assert.AreEqual(5, editor.selectIndex, "the end of \"cd\"");

            editor.SelectToPosition(new Vector2(8, 32));
            Assert.AreEqual(8, editor.cursorIndex, "below: to the end of the text");
            Assert.AreEqual(3, editor.selectIndex, "from the start of \"cd\"");
        }

        [Test]
        public void ADragSnappingToWordsSelectsWholeRuns()
        {
            TextEditor editor = Editor("one two three", 5);
            editor.MouseDragSelectsWholeWords(true);
            editor.SelectToPosition(new Vector2(8 * 10, 0));
            Assert.AreEqual(13, editor.cursorIndex);
            Assert.AreEqual(4, editor.selectIndex);
            editor.SelectToPosition(new Vector2(8, 0));
            Assert.AreEqual(0, editor.cursorIndex);
            Assert.AreEqual(7, editor.selectIndex);
        }

        [Test]
        public void FocusSelectsASingleLineAndMovesAMultilineToTheStart()
        {
            TextEditor editor = Editor("abc", 2);
            ((IKeyboardFocusListener)editor).OnGainedFocus();
            Assert.AreEqual(0, editor.cursorIndex);
            Assert.AreEqual(3, editor.selectIndex);
            editor.multiline = true;
            editor.scrollOffset = new Vector2(4, 4);
            ((IKeyboardFocusListener)editor).OnGainedFocus();
            Assert.AreEqual(0, editor.selectIndex);
            ((IKeyboardFocusListener)editor).OnLostFocus();
            Assert.AreEqual(Vector2.zero, editor.scrollOffset);
        }

        [Test]
        public void MovingTheSelectionToTheAltCursorDropsItThere()
        {
            TextEditor editor = Editor("abcdef", 4, 5);
            editor.altCursorIndex = 1;
            editor.MoveSelectionToAltCursor();
            Assert.AreEqual("aebcdf", editor.content.text);
            Assert.AreEqual(1, editor.cursorIndex);
            Assert.AreEqual(-1, editor.altCursorIndex);
        }
    }
}
