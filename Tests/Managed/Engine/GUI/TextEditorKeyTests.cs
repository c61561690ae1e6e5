using System;
using System.Collections;
using KestromEngine;
using NUnit.Framework;
using Op = KestromEngine.TextEditor.TextEditOp;

namespace KestromEngine.Tests
{
    // The key tables of both platform groups, operation codes, and the
    // drawing of the edited text.
    [TestFixture]
    public class TextEditorKeyTests : GUIFixture
    {
        // The lengths of K1 to K51 (index 0 unused).
        static readonly int[] kKeyLengths = {
            0, 5, 6, 3, 5, 10, 5, 6, 5, 6, 3, 5, 5, 6, 3, 5, 5, 4, 6, 7, 4, 6, 6, 7, 4, 6, 6, 7, 4, 6,
            2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 7, 10, 3, 5, 7, 10, 2, 2, 2, 7, 7, 7,
        };

        static readonly object[] kEveryPlatform = {
            "left", Op.MoveLeft, "right", Op.MoveRight, "up", Op.MoveUp, "down", Op.MoveDown,
            1, Op.SelectLeft, 2, Op.SelectRight, 3, Op.SelectUp, 4, Op.SelectDown,
            "delete", Op.Delete, "backspace", Op.Backspace, 5, Op.Backspace,
        };

        static readonly object[] kFirstGroup = {
            "home", Op.MoveGraphicalLineStart, "end", Op.MoveGraphicalLineEnd, 12, Op.MoveWordLeft,
            13, Op.MoveWordRight, 14, Op.MoveParagraphBackward, 15, Op.MoveParagraphForward,
            6, Op.MoveToEndOfPreviousWord, 7, Op.MoveToStartOfNextWord, 42, Op.MoveParagraphBackward,
            43, Op.MoveParagraphForward, 18, Op.SelectToEndOfPreviousWord, 19, Op.SelectToStartOfNextWord,
            20, Op.SelectParagraphBackward, 21, Op.SelectParagraphForward, 16, Op.SelectGraphicalLineStart,
            17, Op.SelectGraphicalLineEnd, 44, Op.DeleteWordForward, 45, Op.DeleteWordBack, 38, Op.SelectAll,
            46, Op.Cut, 47, Op.Copy, 48, Op.Paste, 49, Op.Cut, 50, Op.Copy, 51, Op.Paste,
        };

        static readonly object[] kSecondGroup = {
            6, Op.MoveGraphicalLineStart, 7, Op.MoveGraphicalLineEnd, 8, Op.MoveWordLeft, 9, Op.MoveWordRight,
            10, Op.MoveParagraphBackward, 11, Op.MoveParagraphForward, 12, Op.MoveGraphicalLineStart,
            13, Op.MoveGraphicalLineEnd, 14, Op.MoveTextStart, 15, Op.MoveTextEnd, 16, Op.SelectTextStart,
            17, Op.SelectTextEnd, 18, Op.ExpandSelectGraphicalLineStart, 19, Op.ExpandSelectGraphicalLineEnd,
            20, Op.SelectParagraphBackward, 21, Op.SelectParagraphForward, 22, Op.SelectWordLeft,
            23, Op.SelectWordRight, 24, Op.SelectParagraphBackward, 25, Op.SelectParagraphForward,
            26, Op.ExpandSelectGraphicalLineStart, 27, Op.ExpandSelectGraphicalLineEnd, 28, Op.SelectTextStart,
            29, Op.SelectTextEnd, 30, Op.SelectAll, 31, Op.Cut, 32, Op.Copy, 33, Op.Paste, 34, Op.Delete,
            35, Op.Backspace, 36, Op.MoveLeft, 37, Op.MoveRight, 38, Op.MoveLineStart, 39, Op.MoveLineEnd,
            40, Op.DeleteWordForward, 41, Op.DeleteWordBack,
        };

        static string KeyText(object key)
        {
            return key is int ? TextEditor.kKeyTexts[(int)key] : (string)key;
        }

        [Test]
        public void TheKeyTextsHaveTheirLengthsAndAreKeys()
        {
            Assert.AreEqual(52, TextEditor.kKeyTexts.Length);
            for (int k = 1; k <= 51; ++k)
            {
                string text = TextEditor.kKeyTexts[k];
                Assert.AreEqual(kKeyLengths[k], text.Length, "K" + k + " " + text);
                Event key = Event.KeyboardEvent(text);
                Assert.AreEqual(EventType.KeyDown, key.type);
                Assert.AreNotEqual(KeyCode.None, key.keyCode, "K" + k);
            }
            Assert.IsEmpty(native.errors);
        }

        [Test]
        public void BothGroupsBindEveryKeyOnceToItsOperation()
        {
            // 2, 5 and 7 choose the first group; the device (8) the second.
            RuntimePlatform[] platforms = { (RuntimePlatform)2, (RuntimePlatform)5, (RuntimePlatform)7,
                                            RuntimePlatform.IPhonePlayer, (RuntimePlatform)0 };
            foreach (RuntimePlatform platform in platforms)
            {
                int code = (int)platform;
                object[] group = code == 2 || code == 5 || code == 7 ? kFirstGroup : kSecondGroup;
                Hashtable table = TextEditor.BuildKeyActions(platform);
                Assert.AreEqual((kEveryPlatform.Length + group.Length) / 2, table.Count,
                                "no key twice, platform " + code);
                foreach (object[] bindings in new[] { kEveryPlatform, group })
                {
                    for (int i = 0; i < bindings.Length; i += 2)
                    {
                        string text = KeyText(bindings[i]);
                        Assert.AreEqual(bindings[i + 1], table[Event.KeyboardEvent(text)], text + ", platform " + code);
                    }
                }
            }
        }

        [Test]
        public void TheSharedKeyIsSelectAllInTheFirstGroupAndLineStartInTheSecond()
        {
            Event shared = Event.KeyboardEvent(TextEditor.kKeyTexts[38]);
            Assert.AreEqual(Op.SelectAll, TextEditor.BuildKeyActions((RuntimePlatform)2)[shared]);
            Assert.AreEqual(Op.MoveLineStart, TextEditor.BuildKeyActions(RuntimePlatform.IPhonePlayer)[shared]);
        }

        [Test]
        public void HandleKeyEventIgnoresBit32RestoresItAndMissesOtherModifiers()
        {
            TextEditor editor = TextEditorTests.Editor("abc", 2);
            Event shiftLeft = Event.KeyboardEvent("#left");
            EventModifiers withBit32 = shiftLeft.modifiers | (EventModifiers)32;
            shiftLeft.modifiers = withBit32;
            Assert.IsTrue(editor.HandleKeyEvent(shiftLeft));
            Assert.AreEqual(withBit32, shiftLeft.modifiers);
            Assert.AreEqual(1, editor.cursorIndex);
            Assert.AreEqual(2, editor.selectIndex, "shift-left selects");

            Event altCommandLeft = Event.KeyboardEvent("&%left");
            Assert.IsFalse(editor.HandleKeyEvent(altCommandLeft));
            Assert.AreEqual(1, editor.cursorIndex);
        }

        [Test]
        public void OperationsWithoutAnEditLogTheirNameOrNumber()
        {
            TextEditor editor = TextEditorTests.Editor("abc", 1);
            int[] codes = { 8, 9, 24, 25, 45, -1 };
            string[] expected = { "MovePageUp", "MovePageDown", "SelectPageUp", "SelectPageDown", "45", "-1" };
            foreach (int code in codes)
                Assert.IsFalse(editor.PerformOperation((Op)code));
            Assert.AreEqual(codes.Length, native.logs.Count);
            for (int i = 0; i < codes.Length; ++i)
            {
                Assert.AreEqual(15, native.logs[i].Length - expected[i].Length);
                StringAssert.EndsWith(expected[i], native.logs[i]);
            }
            Assert.AreEqual("abc", editor.content.text);
            Assert.AreEqual(1, editor.cursorIndex);
        }

        [Test]
        public void CopyAnswersFalseEvenWhenItCopiedAndCutAnswersTheDeletion()
        {
            TextEditor editor = TextEditorTests.Editor("hello", 0, 2);
            Assert.IsFalse(editor.PerformOperation(Op.Copy));
            Assert.AreEqual("he", native.copyBuffer);
            Assert.IsTrue(editor.PerformOperation(Op.Cut));
            Assert.AreEqual("llo", editor.content.text);
            Assert.IsFalse(editor.PerformOperation(Op.Cut), "nothing selected, nothing deleted");
            Assert.IsTrue(editor.PerformOperation(Op.Paste));
            Assert.AreEqual("hello", editor.content.text);
        }

        // ---- DrawCursor ---------------------------------------------------------------------------------

        TextEditor DrawnEditor(string text, int cursor)
        {
            TextEditor editor = TextEditorTests.Editor(text, cursor);
            editor.position = new Rect(10, 20, 100, 20);
            native.offsetStyle = editor.style;
            return editor;
        }

        [Test]
        public void DrawCursorScrollsACursorPastTheViewAndNotANarrowText()
        {
            Pass(EventType.Repaint, 0, 0, () => {
                TextEditor editor = DrawnEditor("", 3);
                editor.scrollOffset = new Vector2(50, 0);
                editor.DrawCursor("abc");
                Assert.AreEqual(0, editor.scrollOffset.x, "a narrow text is not scrolled");

                editor = DrawnEditor("", 20);
                editor.DrawCursor("abcdefghijklmnopqrst");
                Assert.AreEqual(60, editor.scrollOffset.x, "cursor x 160 minus the view's 100");
                Assert.AreEqual(new Vector2(-60, 0), native.selectionDraws[1].contentOffset);
                Assert.AreEqual(Vector2.zero, editor.style.contentOffset, "offsets are put back");
                Assert.AreEqual(new Vector2(10 + 160, 20 + FakeGUINative.kLineHeight), native.cursorPos);
            });
        }

        [Test]
        public void DrawCursorDrawsTheCompositionAfterTheCursorAndKeepsTheText()
        {
            native.composition = "xy";
            Pass(EventType.Repaint, 0, 0, () => {
                TextEditor editor = DrawnEditor("kept", 1);
                editor.altCursorIndex = 2;
                editor.DrawCursor("abc");
                Assert.AreEqual("kept", editor.content.text);
            });
            FakeGUINative.SelectionDraw draw = native.selectionDraws[0];
            Assert.AreEqual("axybc", draw.text);
            Assert.AreEqual(1, draw.firstPos);
            Assert.AreEqual(3, draw.lastPos);
            Assert.IsTrue(draw.asComposition);
            Assert.AreEqual(new[] { 2 }, native.cursorDraws.ToArray(), "the drop cursor");
        }

        [Test]
        public void DrawCursorTakesACursorPastTheNewText()
        {
            Pass(EventType.Repaint, 0, 0, () => {
                TextEditor editor = DrawnEditor("a much longer text", 15);
                editor.DrawCursor("ab");
                Assert.AreEqual(2, editor.cursorIndex);
            });
            Assert.AreEqual(2, native.selectionDraws[0].firstPos);
        }
    }
}
