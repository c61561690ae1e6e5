using System;
using System.Collections.Generic;
using KestromEngine;
using NUnit.Framework;

namespace KestromEngine.Tests
{
    [TestFixture]
    public class GUIUtilityTests : GUIFixture
    {
        // IDs of `count` keyboard controls from a layout pass, as the Tab
        // key-down pass will hand them out again.
        List<int> LayOutFocusableControls(int count)
        {
            List<int> ids = new List<int>();
            Pass(EventType.Layout, 0, 0, () => {
                for (int i = 0; i < count; ++i)
                    ids.Add(GUIUtility.GetControlID(FocusType.Keyboard));
            });
            return ids;
        }

        int TabFrom(int focused, int count, int direction)
        {
            LayOutFocusableControls(count);
            GUIUtility.s_KeyboardControl = focused;
            GUIUtility.BeginTabControlSearch();
            Pass(EventType.KeyDown, 0, 0, () => {
                for (int i = 0; i < count; ++i)
                    GUIUtility.GetControlID(FocusType.Keyboard);
            });
            GUIUtility.EndTabControlSearch(direction);
            return GUIUtility.keyboardControl;
        }

        // (focused index, -1 for none; control count; direction; expected index)
        [TestCase(2, 3, 1, 0, TestName = "ForwardFromTheLastGivesTheFirst")]
        [TestCase(0, 3, 1, 1, TestName = "ForwardGivesTheNext")]
        [TestCase(0, 3, -1, 2, TestName = "BackFromTheFirstGivesTheLast")]
        [TestCase(0, 2, -1, 1, TestName = "BackFromTheFirstOfTwoGivesTheLast")]
        [TestCase(2, 3, -1, 1, TestName = "BackGivesThePrevious")]
        [TestCase(-1, 3, -1, 2, TestName = "UnfocusedBackGivesTheLast")]
        [TestCase(-1, 3, 1, 0, TestName = "UnfocusedForwardGivesTheFirst")]
        public void TabMovesTheKeyboardControl(int focused, int count, int direction, int expected)
        {
            List<int> ids = LayOutFocusableControls(count);
            int focusedID = focused < 0 ? 999 : ids[focused];
            Assert.AreEqual(ids[expected], TabFrom(focusedID, count, direction));
        }

        [Test]
        public void EndingWithoutASearchLogsTheDirectionAndMovesNothing()
        {
            GUIUtility.s_KeyboardControl = 4;
            GUIUtility.EndTabControlSearch(-1);
            Assert.AreEqual(4, GUIUtility.keyboardControl);
            Assert.AreEqual(1, native.errors.Count);
            StringAssert.EndsWith("-1", native.errors[0]);
        }

        [TestCase(FocusType.Keyboard, true)]
        [TestCase((FocusType)(-1), true)]
        [TestCase(FocusType.Pointer, false)]
        [TestCase(FocusType.Passive, false)]
        public void OnlyFocusTypesOtherThanPointerAndPassiveJoinTheTabOrder(FocusType focus, bool joins)
        {
            int id = 0;
            Pass(EventType.KeyDown, 0, 0, () => id = GUIUtility.GetControlID(focus));
            Assert.AreEqual(joins, idList.m_FocusableIDs.Contains(id));
        }

        [Test]
        public void RectanglesAreRecordedOnKeyDownOnlyAndNotForNoPosition()
        {
            int withRect = 0, withoutRect = 0, zeroRect = 0;
            Pass(EventType.MouseDown, 0, 0, () => GUIUtility.GetControlID(FocusType.Keyboard, new Rect(1, 2, 3, 4)));
            Assert.AreEqual(0, GUIUtility.s_ControlRects.Count, "not on other events");
            Pass(EventType.KeyDown, 0, 0, () => {
                withRect = GUIUtility.GetControlID(FocusType.Keyboard, new Rect(1, 2, 3, 4));
                withoutRect = GUIUtility.GetControlID(FocusType.Keyboard);
                zeroRect = GUIUtility.GetControlID(FocusType.Passive, new Rect(0, 0, 0, 0));
            });
            Assert.AreEqual(new Rect(1, 2, 3, 4), GUIUtility.s_ControlRects[withRect]);
            Assert.IsFalse(GUIUtility.s_ControlRects.ContainsKey(withoutRect));
            Assert.IsTrue(GUIUtility.s_ControlRects.ContainsKey(zeroRect), "a zero-size rectangle is a position");
        }

        [Test]
        public void TheLaterPendingNameWinsAndFocusFollowsNames()
        {
            int id = 0;
            Pass(EventType.Layout, 0, 0, () => {
                GUIUtility.SetNextControlName("first");
                GUI.SetNextControlName("second");
                id = GUIUtility.GetControlID(FocusType.Keyboard);
            });
            Assert.IsFalse(IDList.s_NamedControls.ContainsKey("first"));

            GUI.FocusControl("second");
            Assert.AreEqual(id, GUIUtility.keyboardControl);
            Assert.AreEqual("second", GUI.GetNameOfFocusedControl());
        }

        [Test]
        public void TheFocusedNameIsSearchedAtZeroButNotBelow()
        {
            IDList.s_NamedControls["none"] = new FocusRecord(0);
            GUIUtility.s_KeyboardControl = 0;
            Assert.AreEqual("none", GUIUtility.GetNameOfFocusedControl());
            GUIUtility.s_KeyboardControl = -1;
            Assert.AreEqual("", GUIUtility.GetNameOfFocusedControl());
        }

        [Test]
        public void AnExitWrappedAsTheInnerExceptionEndsThePass()
        {
            Begin(EventType.Repaint);
            Assert.IsFalse(GUIUtility.EndGUIFromException(new InvalidOperationException()));
            Assert.IsTrue(GUIUtility.s_InsideGUI, "another exception leaves the pass open");
            Assert.IsTrue(GUIUtility.EndGUIFromException(new Exception("wrapped", new ExitGUIException())));
            Assert.IsFalse(GUIUtility.s_InsideGUI);
            Assert.IsNull(GUIUtility.currentIDList);
            Assert.AreEqual(0, native.clipDepth);
            Assert.Throws<ExitGUIException>(GUIUtility.ExitGUI);
        }

        [Test]
        public void AUsedEventGetsIDMinusOneAndRecordsNothing()
        {
            int id = 0;
            Pass(EventType.Used, 0, 0, () => {
                GUIUtility.SetNextControlName("x");
                id = GUIUtility.GetControlID(FocusType.Keyboard);
            });
            Assert.AreEqual(-1, id);
            Assert.IsEmpty(native.idHints);
        }

        [Test]
        public void GUICallsOutsideAPassThrow()
        {
            Assert.Throws<ArgumentException>(() => GUI.Button(new Rect(0, 0, 1, 1), "x"));
            Assert.Throws<ArgumentException>(() => { GUISkin unused = GUI.skin; });
        }

        class BaseState { }
        class DerivedState : BaseState { }

        [Test]
        public void StateObjectsAreKeptByExactTypeAndQueriedByDerivedType()
        {
            object made = GUIUtility.GetStateObject(typeof(DerivedState), 4711);
            Assert.AreSame(made, GUIUtility.GetStateObject(typeof(DerivedState), 4711));
            Assert.AreSame(made, GUIUtility.QueryStateObject(typeof(BaseState), 4711), "a derived object answers");
            Assert.IsNull(GUIUtility.QueryStateObject(typeof(string), 4711));

            object replaced = GUIUtility.GetStateObject(typeof(BaseState), 4711);
            Assert.AreNotSame(made, replaced, "another exact type makes a new object");
            Assert.IsNull(GUIUtility.QueryStateObject(typeof(DerivedState), 4711));
        }

        sealed class FocusListener : IKeyboardFocusListener
        {
            public readonly List<string> calls = new List<string>();
            public void OnLostFocus() { calls.Add("lost"); }
            public void OnGainedFocus() { calls.Add("gained"); }
        }

        [Test]
        public void AFocusChangeTellsTheOldAndTheNewControl()
        {
            FocusListener old = (FocusListener)GUIUtility.GetStateObject(typeof(FocusListener), 8101);
            FocusListener gained = (FocusListener)GUIUtility.GetStateObject(typeof(FocusListener), 8102);
            GUIUtility.s_KeyboardControl = 8101;
            GUIUtility.s_PassScriptID = 33;
            GUIUtility.keyboardControl = 8102;
            CollectionAssert.AreEqual(new[] { "lost" }, old.calls);
            CollectionAssert.AreEqual(new[] { "gained" }, gained.calls);
            Assert.AreEqual(33, native.keyboardScript);

            GUIUtility.Internal_SetKeyboardControl(8101);
            Assert.AreEqual(1, old.calls.Count, "the engine's setter tells nobody");
        }

        [Test]
        public void MovingFocusPastEitherEndWrapsOrHandsOff()
        {
            List<int> ids = null;
            Begin(EventType.KeyDown);
            ids = new List<int> { GUIUtility.GetControlID(FocusType.Keyboard), GUIUtility.GetControlID(FocusType.Keyboard) };
            GUIUtility.MoveKeyboardFocus(ids[1], true, false);
            Assert.AreEqual(ids[0], GUIUtility.keyboardControl);
            GUIUtility.MoveKeyboardFocus(-1, false, false);
            Assert.AreEqual(ids[1], GUIUtility.keyboardControl);
            GUIUtility.MoveKeyboardFocus(ids[0], false, true);
            Assert.AreEqual(-1, native.keyboardDirection);
            GUIUtility.MoveKeyboardFocus(12345, true, true);
            Assert.AreEqual(1, native.keyboardDirection, "an absent control counts as past the end");
            End();
        }

        [Test]
        public void APassSelectsAndResetsTheListSoIDsRepeat()
        {
            int first = 0, second = 0;
            Pass(EventType.Layout, 0, 0, () => first = GUIUtility.GetControlID(FocusType.Passive));
            Pass(EventType.Repaint, 0, 0, () => second = GUIUtility.GetControlID(FocusType.Passive));
            Assert.AreEqual(first, second);
            Assert.IsNull(Event.current);
            Assert.IsFalse(GUIUtility.s_InsideGUI);
        }
    }
}
