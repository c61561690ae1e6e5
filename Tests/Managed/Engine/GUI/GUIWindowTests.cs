using System;
using System.Collections.Generic;
using KestromEngine;
using NUnit.Framework;

namespace KestromEngine.Tests
{
    // In-game windows through events sent as the engine sends them: the
    // window pass, then the script's OnGUI (which declares the windows),
    // whose pass ends with the windows' own pass; a layout event first.
    [TestFixture]
    public class GUIWindowTests : GUIFixture
    {
        const int kWindowScript = 1;
        static readonly Rect kFront = new Rect(0, 0, 100, 100);
        static readonly Rect kBehind = new Rect(50, 50, 100, 100);

        // The event types each window's function saw, by window ID.
        readonly Dictionary<int, List<EventType>> m_Seen = new Dictionary<int, List<EventType>>();
        Action<int> m_Body;

        [SetUp]
        public void ForgetWhatWindowsSaw()
        {
            m_Seen.Clear();
            m_Body = null;
        }

        void Record(int id)
        {
            List<EventType> seen;
            if (!m_Seen.TryGetValue(id, out seen))
                m_Seen[id] = seen = new List<EventType>();
            seen.Add(Event.current.type);
            if (m_Body != null)
                m_Body(id);
        }

        List<EventType> Seen(int id)
        {
            List<EventType> seen;
            return m_Seen.TryGetValue(id, out seen) ? seen : new List<EventType>();
        }

        void Send(EventType type, float x, float y, Action gui)
        {
            Event evt = MakeEvent(type, x, y);
            GUIUtility.BeginGUI(evt, 0, 0, true, native.windowsIDList);
            GUI.BeginWindows(evt, 0, native.windowsIDList, 0);
            GUIUtility.BeginGUI(evt, 0, kWindowScript, true, idList);
            gui();
            GUIUtility.EndGUI(true, true, idList);
        }

        void Frame(EventType type, float x, float y, Action gui)
        {
            Send(EventType.Layout, x, y, gui);
            Send(type, x, y, gui);
        }

        Action Windows(params int[] ids)
        {
            return () => {
                foreach (int id in ids)
                    GUI.Window(id, id == 1 ? kFront : kBehind, Record, "W" + id);
            };
        }

        static WindowRecord Window(int id)
        {
            return WindowList.current.Find(id);
        }

        [Test]
        public void APressOnOverlappingWindowsFocusesAndRaisesTheFrontOne()
        {
            Action gui = Windows(1, 2);
            Frame(EventType.Repaint, 0, 0, gui);
            Assert.AreEqual(0, Window(1).depth);
            Assert.AreEqual(1, Window(2).depth, "a new window starts behind");

            Frame(EventType.MouseDown, 120, 120, gui);
            Assert.AreEqual(2, GUI.focusedWindow);
            Assert.AreEqual(new[] { EventType.MouseDown }, Seen(2).FindAll(t => t == EventType.MouseDown).ToArray());
            Assert.AreEqual(0, Window(2).depth);
            Assert.AreEqual(1, Window(1).depth);

            m_Seen.Clear();
            Frame(EventType.MouseDown, 75, 75, gui);
            Assert.AreEqual(2, GUI.focusedWindow, "the front one of the two under the press");
            Assert.IsFalse(Seen(1).Contains(EventType.MouseDown));
        }

        [Test]
        public void APressOutsideEveryWindowUnfocusesAndRunsNoWindow()
        {
            Action gui = Windows(1);
            Frame(EventType.MouseDown, 10, 10, gui);
            Assert.AreEqual(1, GUI.focusedWindow);
            m_Seen.Clear();
            Frame(EventType.MouseDown, 300, 300, gui);
            Assert.AreEqual(-1, GUI.focusedWindow);
            Assert.IsFalse(Seen(1).Contains(EventType.MouseDown));
        }

        [Test]
        public void NewAndRaisedWindowsAreRenumberedByTheNextPress()
        {
            Frame(EventType.Repaint, 0, 0, Windows(1));
            Frame(EventType.Repaint, 0, 0, Windows(1, 2));
            Assert.AreEqual(1, Window(2).depth);
            Send(EventType.Layout, 0, 0, Windows(1, 2));
            Send(EventType.Repaint, 0, 0, () => {
                Windows(1, 2)();
                GUI.BringWindowToFront(2);
            });
            Assert.AreEqual(-1, Window(2).depth, "in front of depths of 0 and more");
            Frame(EventType.MouseDown, 300, 300, Windows(1, 2));
            Assert.AreEqual(0, Window(2).depth);
            Assert.AreEqual(1, Window(1).depth);
            Send(EventType.Layout, 0, 0, Windows(1, 2));
            Send(EventType.Repaint, 0, 0, () => {
                Windows(1, 2)();
                GUI.BringWindowToBack(2);
            });
            Assert.AreEqual(2, Window(2).depth);
        }

        [Test]
        public void AWindowNotDeclaredInALayoutEventIsDropped()
        {
            Frame(EventType.Repaint, 0, 0, Windows(1, 2));
            Send(EventType.Layout, 0, 0, Windows(1));
            Assert.IsNotNull(Window(1));
            Assert.IsNull(Window(2));
        }

        [Test]
        public void KeyEventsReachOnlyTheFocusedWindow()
        {
            Action gui = Windows(1, 2);
            Frame(EventType.MouseDown, 120, 120, gui);
            m_Seen.Clear();
            Frame(EventType.KeyDown, 10, 10, gui);
            Assert.IsTrue(Seen(2).Contains(EventType.KeyDown));
            Assert.IsFalse(Seen(1).Contains(EventType.KeyDown));
        }

        [Test]
        public void ADraggedWindowFollowsTheMouseAndKeepsItsSize()
        {
            Rect rect = new Rect(10, 10, 80, 40);
            m_Body = id => GUI.DragWindow();
            Action gui = () => rect = GUI.Window(1, rect, Record, "Drag me");
            Frame(EventType.MouseDown, 20, 20, gui);
            Assert.AreNotEqual(0, GUIUtility.hotControl);
            m_Seen.Clear();
            Frame(EventType.MouseDrag, 300, 200, gui);
            Assert.IsTrue(Seen(1).Contains(EventType.MouseDrag) || Seen(1).Contains(EventType.Used),
                          "the drag reaches the window though the mouse left it");
            Assert.AreEqual(new Rect(290, 190, 80, 40), Window(1).rect);
            Frame(EventType.MouseUp, 300, 200, gui);
            Assert.AreEqual(0, GUIUtility.hotControl);
            Frame(EventType.Repaint, 0, 0, gui);
            Assert.AreEqual(new Rect(290, 190, 80, 40), rect, "handed back to the script that feeds it back");
        }

        [Test]
        public void AThrowingWindowFunctionStillRestoresTheWindowState()
        {
            Send(EventType.Layout, 0, 0, Windows(1));
            m_Body = id => { throw new InvalidOperationException("window fault"); };
            Event evt = Begin(EventType.Repaint);
            int clipDepth = native.clipDepth;
            GUI.focusedWindow = 1;
            Assert.Throws<InvalidOperationException>(() => Window(1).Do());
            Assert.AreEqual(clipDepth, native.clipDepth);
            Assert.IsTrue(GUIStyle.showKeyboardFocus);
            Assert.IsNull(WindowRecord.currentWindow);
            End();
            Assert.AreEqual(EventType.Repaint, evt.type);
        }

        [Test]
        public void DraggingOutsideAWindowAndRaisingAnUnknownOneLogAndChangeNothing()
        {
            Frame(EventType.Repaint, 0, 0, Windows(1));
            bool layersChanged = GUI.windowLayersChanged;
            Pass(EventType.MouseDown, 10, 10, () => {
                GUI.DragWindow();
                GUI.BringWindowToFront(9);
                GUI.BringWindowToBack(9);
            });
            Assert.AreEqual(new[] { GUI.kDragOutsideWindow, WindowList.kNoSuchWindow + "9",
                                    WindowList.kNoSuchWindow + "9" },
                            native.errors.ToArray());
            Assert.AreEqual(0, GUIUtility.hotControl);
            Assert.AreEqual(0, Window(1).depth);
            Assert.AreEqual(layersChanged, GUI.windowLayersChanged);
        }

        [Test]
        public void TheFixedTextsHaveTheirLengths()
        {
            Assert.AreEqual(6, WindowRecord.kHintText.Length);
            Assert.AreEqual(54, GUI.kDragOutsideWindow.Length);
            Assert.AreEqual(26, WindowList.kNoSuchWindow.Length);
        }

        [Test]
        public void WindowsAreDrawnBackToFrontWithTheFocusedOneOn()
        {
            Action gui = Windows(1, 2);
            Frame(EventType.MouseDown, 120, 120, gui);
            native.draws.Clear();
            Frame(EventType.Repaint, 0, 0, gui);
            List<FakeGUINative.StyleDraw> frames = native.draws.FindAll(d => d.text != null && d.text.StartsWith("W"));
            Assert.AreEqual(new[] { "W1", "W2" }, frames.ConvertAll(d => d.text).ToArray());
            Assert.IsFalse(frames[0].on);
            Assert.IsTrue(frames[1].on);
        }

        [Test]
        public void LayoutControlsInAWindowFillItsWidthFromItsCorner()
        {
            Rect label = new Rect();
            m_Body = id => {
                GUILayout.Label("AB");
                label = GUILayoutUtility.GetRect(GUIContent.Temp("CD"), GUI.skin.label);
            };
            Action gui = () => GUI.Window(1, new Rect(40, 30, 200, 100), Record, "Layout");
            Frame(EventType.Repaint, 0, 0, gui);
            Assert.AreEqual(new Rect(0, 16, 200, 16), label);
            Assert.AreEqual(new Rect(40, 30, 200, 100), native.clipPushes[native.clipPushes.Count - 1]);
        }
    }
}
