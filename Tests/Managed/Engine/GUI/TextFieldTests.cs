using System;
using KestromEngine;
using NUnit.Framework;

namespace KestromEngine.Tests
{
    // Text fields, areas and password fields over the fake on-screen keyboard.
    [TestFixture]
    public class TextFieldTests : GUIFixture
    {
        static readonly Rect kFieldA = new Rect(10, 10, 200, 30);
        static readonly Rect kFieldB = new Rect(10, 50, 200, 60);

        string Field(EventType type, float x, float y, string text, int maxLength = -1)
        {
            string result = null;
            Pass(type, x, y, () => result = GUI.TextField(kFieldA, text, maxLength));
            return result;
        }

        [Test]
        public void ATextOverTheMaximumComesBackCutOnAnyEvent()
        {
            foreach (EventType type in new[] { EventType.Layout, EventType.MouseMove, EventType.Repaint })
                Assert.AreEqual("abc", Field(type, 500, 500, "abcdef", 3), type.ToString());
            Assert.AreEqual("", Field(EventType.Layout, 500, 500, "abcdef", 0));
            Assert.IsEmpty(native.keyboards);
        }

        [Test]
        public void ATapOpensTheKeyboardAndTheTextFollowsItOnRepaintsOnly()
        {
            Event tap = null;
            Pass(EventType.MouseDown, 20, 20, () => {
                GUI.TextField(kFieldA, "old");
                tap = Event.current;
            });
            Assert.AreEqual(EventType.Used, tap.rawType);
            Assert.AreEqual(1, native.keyboards.Count);
            Assert.AreEqual("old", native.LastKeyboard.text);
            Assert.IsFalse(native.LastKeyboard.multiline || native.LastKeyboard.secure);
            Assert.AreNotEqual(0, GUIUtility.keyboardControl);
            Assert.AreEqual(GUIUtility.keyboardControl, GUI.hotTextField);

            native.LastKeyboard.text = "typed";
            Assert.AreEqual("old", Field(EventType.Layout, 20, 20, "old"));
            Assert.AreEqual("old", Field(EventType.MouseDrag, 20, 20, "old"));
            Assert.AreEqual("typed", Field(EventType.Repaint, 20, 20, "old"));
            Assert.IsFalse(GUI.changed);
            Assert.AreEqual("typed", native.draws[native.draws.Count - 1].text);
        }

        [Test]
        public void DoneGivesTheFinalTextAndChangedThenTheKeyboardIsNoLongerRead()
        {
            Field(EventType.MouseDown, 20, 20, "old");
            native.LastKeyboard.text = "final text";
            native.LastKeyboard.done = true;
            Pass(EventType.Repaint, 20, 20, () => {
                Assert.AreEqual("final", GUI.TextField(kFieldA, "old", 5));
                Assert.IsTrue(GUI.changed);
            });
            int reads = native.keyboardTextReads;
            Assert.AreEqual("final", Field(EventType.Repaint, 20, 20, "final"));
            Assert.AreEqual(reads, native.keyboardTextReads);
        }

        [Test]
        public void TappingAreaBWhileFieldAIsOpenMovesTheKeyboardToB()
        {
            int idA = 0, idB = 0;
            Action both = () => {
                GUI.TextField(kFieldA, "a text");
                idA = GUI.hotTextField;
                GUI.TextArea(kFieldB, "b text");
            };
            Pass(EventType.MouseDown, 20, 20, both);
            Pass(EventType.MouseDown, 20, 60, both);
            idB = GUI.hotTextField;
            Assert.AreNotEqual(idA, idB);
            Assert.AreEqual(2, native.keyboards.Count);
            Assert.AreEqual("b text", native.LastKeyboard.text);
            Assert.IsTrue(native.LastKeyboard.multiline);
            Assert.AreEqual(idB, GUIUtility.keyboardControl);
            Assert.IsNull(((TextEditor)GUIUtility.GetStateObject(typeof(TextEditor), idA)).keyboard);

            native.keyboards[0].text = "stale";
            string a = null;
            Pass(EventType.Repaint, 0, 0, () => {
                a = GUI.TextField(kFieldA, "a text");
                GUI.TextArea(kFieldB, "b text");
            });
            Assert.AreEqual("a text", a, "A no longer follows its keyboard");
        }

        [Test]
        public void ATapOutsideTheControlChangesNothing()
        {
            Event tap = null;
            Pass(EventType.MouseDown, 300, 300, () => {
                GUI.TextField(kFieldA, "text");
                tap = Event.current;
            });
            Assert.AreEqual(EventType.MouseDown, tap.rawType);
            Assert.IsEmpty(native.keyboards);
            Assert.AreEqual(0, GUIUtility.hotControl);
            Assert.AreEqual(-1, GUI.hotTextField);
        }

        string Password(EventType type, float x, float y, string password, bool changedBefore = false)
        {
            string result = null;
            Pass(type, x, y, () => {
                GUI.changed = changedBefore;
                result = GUI.PasswordField(kFieldA, password, '*');
                if (changedBefore)
                    Assert.IsTrue(GUI.changed, "an earlier changed stays set");
            });
            return result;
        }

        [Test]
        public void APasswordReturnsItselfUntilDoneAndOnlyEverDrawsTheMask()
        {
            Assert.AreEqual("pw", Password(EventType.MouseDown, 20, 20, "pw"));
            Assert.AreEqual("pw", native.LastKeyboard.text, "the keyboard opens with the password");
            Assert.IsTrue(native.LastKeyboard.secure);

            native.LastKeyboard.text = "pw12";
            Assert.AreEqual("pw", Password(EventType.Repaint, 20, 20, "pw"));
            Assert.AreEqual("****", native.draws[native.draws.Count - 1].text, "the open keyboard's text, masked");
            Assert.AreEqual("pw", Password(EventType.Layout, 20, 20, "pw", true));

            native.LastKeyboard.done = true;
            Pass(EventType.Repaint, 20, 20, () => {
                Assert.AreEqual("pw12", GUI.PasswordField(kFieldA, "pw", '*'));
                Assert.IsTrue(GUI.changed);
            });
            Assert.AreEqual("pw12", Password(EventType.Layout, 20, 20, "pw12"));
            Password(EventType.Repaint, 20, 20, "pw12");
            Assert.AreEqual("****", native.draws[native.draws.Count - 1].text);
            foreach (FakeGUINative.StyleDraw draw in native.draws)
                StringAssert.DoesNotContain("pw", draw.text ?? "");
        }

        [Test]
        public void APasswordFieldsEditorRefusesToCopy()
        {
            Password(EventType.MouseDown, 20, 20, "secret");
            TextEditor editor = (TextEditor)GUIUtility.GetStateObject(typeof(TextEditor), GUI.hotTextField);
            Assert.IsTrue(editor.isPasswordField);
            editor.SelectAll();
            editor.Copy();
            Assert.AreEqual("", native.copyBuffer);
            Assert.IsEmpty(native.logs);
        }
    }
}
