using KestromEngine;
using NUnit.Framework;

namespace KestromEngine.Tests
{
    [TestFixture]
    public class EventTests : GUIFixture
    {
        [TestCase("^a", 2, 97, 0)]
        [TestCase("a", 0, 97, 97)]
        [TestCase("#F1", 0x41, 282, 0)]
        [TestCase("[5]", 0, 261, '5')]
        [TestCase("[enter]", 0, 271, '\n')]
        [TestCase("%up", 0x48, 273, 0)]
        [TestCase("&Tab", 4, 9, 0)]
        [TestCase("pgup", 0x40, 280, 0)]
        [TestCase("Insert", 0x40, 277, 0)]
        [TestCase("F15", 0x40, 296, 0)]
        [TestCase("q", 0, 113, 113)]
        [TestCase("leftshift", 0, 304, 0)]
        public void KeyDescriptionsGiveModifiersKeyAndCharacter(string description, int modifiers, int key,
                                                               int character)
        {
            Event evt = Event.KeyboardEvent(description);
            Assert.AreEqual(EventType.KeyDown, evt.rawType);
            Assert.AreEqual(modifiers, (int)evt.modifiers);
            Assert.AreEqual(key, (int)evt.keyCode);
            Assert.AreEqual(character, (int)evt.character);
            Assert.IsEmpty(native.errors);
        }

        [Test]
        public void ADollarIsPartOfTheNameSoTheParseFailsAndLogs()
        {
            Event evt = Event.KeyboardEvent("$a");
            Assert.AreEqual(KeyCode.None, evt.keyCode);
            Assert.AreEqual(1, native.errors.Count);
            StringAssert.Contains("$a", native.errors[0]);
        }

        [Test]
        public void AnEmptyDescriptionIsABareKeyDownAndTheNameTableHas49Entries()
        {
            Event evt = Event.KeyboardEvent("");
            Assert.AreEqual(EventType.KeyDown, evt.rawType);
            Assert.AreEqual(KeyCode.None, evt.keyCode);
            Assert.AreEqual(49, Event.keyNameCount);
        }

        static readonly EventType[] kAllTypes = {
            EventType.MouseDown, EventType.MouseUp, EventType.MouseMove, EventType.MouseDrag, EventType.KeyDown,
            EventType.KeyUp, EventType.ScrollWheel, EventType.Repaint, EventType.Layout, EventType.DragUpdated,
            EventType.DragPerform, EventType.Ignore, EventType.Used,
        };

        [Test]
        public void TheCurrentEventReadsIgnoreWhileDisabledButForRepaintLayoutAndUsed()
        {
            foreach (EventType raw in kAllTypes)
            {
                Event evt = MakeEvent(raw);
                Event.current = evt;
                GUI.enabled = false;
                bool kept = raw == EventType.Repaint || raw == EventType.Layout || raw == EventType.Used;
                Assert.AreEqual(kept ? raw : EventType.Ignore, evt.type, raw.ToString());
                GUI.enabled = true;
                Assert.AreEqual(raw, evt.type, raw.ToString());
            }
        }

        [Test]
        public void OutsideTheClipPressesReleasesAndDragDropsReadIgnore()
        {
            native.clip = false;
            foreach (EventType raw in kAllTypes)
            {
                Event evt = MakeEvent(raw);
                Event.current = evt;
                bool ignored = raw == EventType.MouseDown || raw == EventType.MouseUp || raw == EventType.DragUpdated ||
                               raw == EventType.DragPerform;
                Assert.AreEqual(ignored ? EventType.Ignore : raw, evt.type, raw.ToString());
                Assert.AreEqual(raw, MakeEvent(raw).type, "an event that is not current is not filtered");
            }
        }

        [Test]
        public void WhileAControlIsHotOnlyItSeesInputOutsideTheClip()
        {
            GUIUtility.hotControl = 5;
            GUIUtility.s_KeyboardControl = 6;
            native.clip = false;
            Event evt = MakeEvent(EventType.MouseDown);
            Event.current = evt;
            Assert.AreEqual(EventType.MouseDown, evt.GetTypeForControl(5));
            Assert.AreEqual(EventType.Ignore, evt.GetTypeForControl(6));

            evt.rawType = EventType.KeyDown;
            Assert.AreEqual(EventType.KeyDown, evt.GetTypeForControl(6), "the keyboard control keeps keys");
            Assert.AreEqual(EventType.Ignore, evt.GetTypeForControl(7));

            evt.rawType = EventType.Repaint;
            Assert.AreEqual(EventType.Repaint, evt.GetTypeForControl(7));

            native.clip = true;
            evt.rawType = EventType.MouseUp;
            Assert.AreEqual(EventType.MouseUp, evt.GetTypeForControl(7), "inside the clip every control sees it");
            GUI.enabled = false;
            Assert.AreEqual(EventType.Ignore, evt.GetTypeForControl(5), "disabled: not even the hot control");
        }

        [Test]
        public void KeyEventsDifferingInCharacterAreEqualAndHashAlike()
        {
            Event a = Event.KeyboardEvent("a");
            Event b = Event.KeyboardEvent("a");
            b.character = 'b';
            Assert.IsTrue(a.Equals(b));
            Assert.AreEqual(a.GetHashCode(), b.GetHashCode());
            Assert.AreEqual((97 * 37) | 0, a.GetHashCode());

            Event shifted = Event.KeyboardEvent("#a");
            Assert.IsFalse(a.Equals(shifted), "modifiers differ");
            Assert.IsFalse(a.Equals(Event.KeyboardEvent("b")), "key codes differ");
            Assert.IsFalse(a.Equals(null));
        }

        [Test]
        public void MouseEventsCompareByPositionAndOthersNeverEqual()
        {
            Assert.IsTrue(MakeEvent(EventType.MouseDown, 3, 4).Equals(MakeEvent(EventType.MouseDown, 3, 4)));
            Assert.IsFalse(MakeEvent(EventType.MouseDown, 3, 4).Equals(MakeEvent(EventType.MouseDown, 3, 5)));
            Assert.IsFalse(MakeEvent(EventType.Repaint).Equals(MakeEvent(EventType.Repaint)));
            Assert.AreEqual(37, MakeEvent(EventType.Repaint).GetHashCode());
        }

        [Test]
        public void TextFormsNameTheTypeAndKey()
        {
            StringAssert.Contains("KeyDown", Event.KeyboardEvent("^a").ToString());
            StringAssert.Contains("Character:97", Event.KeyboardEvent("a").ToString());
            Assert.AreEqual("Repaint", MakeEvent(EventType.Repaint).ToString());
        }
    }
}
