using System;
using System.Collections.Generic;
using KestromEngine;
using NUnit.Framework;

namespace KestromEngine.Tests
{
    // GUILayout calls through whole GUI passes of one script (instance 1),
    // a layout pass before each event as the engine sends them.
    [TestFixture]
    public class GUILayoutUtilityTests : GUIFixture
    {
        const int kScript = 1;

        internal Event LayoutPass(EventType type, Action gui, float x = 0, float y = 0)
        {
            Event evt = MakeEvent(type, x, y);
            GUIUtility.BeginGUI(evt, 0, kScript, true, idList);
            gui();
            GUIUtility.EndGUI(true, false, idList);
            return evt;
        }

        // The rectangles the controls get in the event after the layout event.
        List<Rect> RectsIn(EventType type, Func<List<Rect>> gui)
        {
            LayoutPass(EventType.Layout, () => gui());
            List<Rect> rects = null;
            LayoutPass(type, () => rects = gui());
            return rects;
        }

        static GUILayoutGroup Root
        {
            get { return GUILayoutUtility.s_ScriptCaches[kScript].topLevel; }
        }

        [Test]
        public void LayoutAndUsedEventsGetThePlaceholder()
        {
            Rect placeholder = new Rect(0, 0, 1, 1);
            foreach (EventType type in new[] { EventType.Layout, EventType.Used })
            {
                LayoutPass(type, () => {
                    Assert.AreEqual(placeholder, GUILayoutUtility.GetRect(GUIContent.Temp("AB"), GUIStyle.none));
                    Assert.AreEqual(placeholder, GUILayoutUtility.GetRect(10, 10, GUIStyle.none));
                });
            }
        }

        [Test]
        public void ControlsStackDownTheScreenFromTheCorner()
        {
            List<Rect> rects = RectsIn(EventType.Repaint, () => {
                List<Rect> made = new List<Rect>();
                made.Add(GUILayoutUtility.GetRect(GUIContent.Temp("AB"), GUI.skin.label));
                made.Add(GUILayoutUtility.GetRect(GUIContent.Temp("ABCD"), GUI.skin.label));
                return made;
            });
            Assert.AreEqual(new Rect(0, 0, 32, 16), rects[0], "as wide as the widest");
            Assert.AreEqual(new Rect(0, 16, 32, 16), rects[1]);
            Assert.AreEqual(new Rect(0, 0, 32, 32), Root.rect);
        }

        [Test]
        public void TheRootIsNoWiderThanTheScreen()
        {
            string wide = new string('w', 100);
            List<Rect> rects = RectsIn(EventType.Repaint, () => new List<Rect> {
                GUILayoutUtility.GetRect(GUIContent.Temp(wide), GUI.skin.label)
            });
            Assert.AreEqual(new Rect(0, 0, 480, 16), Root.rect);
            Assert.AreEqual(480, rects[0].width);
        }

        [Test]
        public void ASpaceInARowIsCountedWithoutSpacingOrMargins()
        {
            GUIStyle margins = new GUIStyle();
            margins.margin.left = 4;
            margins.margin.right = 4;
            Action gui = () => {
                GUILayoutUtility.BeginLayoutGroup(GUIStyle.none, new[] { new GUILayoutOption(13, 3) },
                                                  typeof(GUILayoutGroup)).isVertical = false;
                GUILayoutUtility.GetRect(GUIContent.Temp("AB"), margins);
                GUILayout.Space(10);
                GUILayoutUtility.GetRect(GUIContent.Temp("CD"), margins);
                GUILayout.EndHorizontal();
            };
            LayoutPass(EventType.Layout, gui);
            GUILayoutGroup row = (GUILayoutGroup)Root.entries[0];
            GUILayoutEntry space = row.entries[1];
            Assert.AreEqual(new[] { 10f, 10f, 0f, 0f },
                            new[] { space.minWidth, space.maxWidth, space.minHeight, space.maxHeight });
            Assert.AreEqual(16 + 3 + 10 + 4 + 16, row.minWidth, "labels, one spacing, the space, one margin");
        }

        [Test]
        public void ASpaceInAColumnIsHeight()
        {
            List<Rect> rects = RectsIn(EventType.Repaint, () => {
                List<Rect> made = new List<Rect>();
                made.Add(GUILayoutUtility.GetRect(GUIContent.Temp("AB"), GUI.skin.label));
                GUILayout.Space(10);
                made.Add(GUILayoutUtility.GetRect(GUIContent.Temp("AB"), GUI.skin.label));
                return made;
            });
            Assert.AreEqual(26, rects[1].y);
        }

        [Test]
        public void AFlexibleSpacePushesWhatFollowsToTheRowsEnd()
        {
            List<Rect> rects = RectsIn(EventType.Repaint, () => {
                List<Rect> made = new List<Rect>();
                GUILayout.BeginHorizontal(GUILayout.Width(416));
                made.Add(GUILayoutUtility.GetRect(GUIContent.Temp("AB"), GUI.skin.label));
                GUILayout.FlexibleSpace();
                made.Add(GUILayoutUtility.GetRect(GUIContent.Temp("CD"), GUI.skin.label));
                GUILayout.EndHorizontal();
                return made;
            });
            Assert.AreEqual(new Rect(0, 0, 16, 16), rects[0]);
            Assert.AreEqual(new Rect(400, 0, 16, 16), rects[1]);
        }

        [Test]
        public void AControlOnlyInRepaintRaisesTheMismatchNamingTheEvent()
        {
            bool second = false;
            Action gui = () => {
                GUILayout.Label("AB");
                if (second)
                    GUILayout.Label("CD");
            };
            LayoutPass(EventType.Layout, gui);
            second = true;
            ArgumentException error = Assert.Throws<ArgumentException>(() => LayoutPass(EventType.Repaint, gui));
            StringAssert.Contains("control 1", error.Message);
            StringAssert.Contains("holds 1", error.Message);
            StringAssert.Contains("Repaint", error.Message);
        }

        [Test]
        public void AGroupAskedForWhereTheLayoutPlacedAControlRaises()
        {
            bool asGroup = false;
            Action gui = () => {
                if (asGroup)
                {
                    GUILayout.BeginHorizontal();
                    GUILayout.EndHorizontal();
                }
                else
                    GUILayout.Label("AB");
            };
            LayoutPass(EventType.Layout, gui);
            asGroup = true;
            ArgumentException error = Assert.Throws<ArgumentException>(() => LayoutPass(EventType.MouseDown, gui));
            StringAssert.EndsWith("MouseDown", error.Message);
        }

        [Test]
        public void OnlyGroupTypesMakeGroups()
        {
            Assert.Throws<ArgumentException>(
                () => GUILayoutUtility.CreateGUILayoutGroupInstanceOfType(typeof(GUILayoutEntry)));
            Assert.IsInstanceOf<GUIScrollGroup>(
                GUILayoutUtility.CreateGUILayoutGroupInstanceOfType(typeof(GUIScrollGroup)));
        }

        [Test]
        public void LayoutCallsOutsideAPassRaise()
        {
            Assert.Throws<ArgumentException>(() => GUILayout.Space(10));
            Assert.Throws<ArgumentException>(() => GUILayout.Label("AB"));
        }

        // A button in a row that leaves the pass with ExitGUI when clicked.
        void RowWithExitingButton(List<Rect> rects, bool exit)
        {
            GUILayout.BeginHorizontal();
            if (GUILayout.Button("OK", GUI.skin.button) && exit)
                GUIUtility.ExitGUI();
            rects.Add(GUILayoutUtility.GetRect(GUIContent.Temp("AB"), GUI.skin.label));
            GUILayout.EndHorizontal();
        }

        [Test]
        public void AfterExitGUIInAGroupTheNextEventLaysOutFromTheRoot()
        {
            List<Rect> rects = new List<Rect>();
            LayoutPass(EventType.Layout, () => RowWithExitingButton(rects, true));
            LayoutPass(EventType.MouseDown, () => RowWithExitingButton(rects, true), 5, 5);
            Event up = MakeEvent(EventType.MouseUp, 5, 5);
            GUIUtility.BeginGUI(up, 0, kScript, true, idList);
            try
            {
                RowWithExitingButton(rects, true);
                Assert.Fail("the click leaves the pass");
            }
            catch (ExitGUIException exit)
            {
                Assert.IsTrue(GUIUtility.EndGUIFromException(exit));
            }
            rects.Clear();
            LayoutPass(EventType.Repaint, () => RowWithExitingButton(rects, false));
            Assert.AreEqual(new Rect(16, 0, 16, 16), rects[0]);
        }

        [Test]
        public void AWindowGroupWithoutItsWindowIsSkippedAfterTheLog()
        {
            GUILayoutGroup group = new GUILayoutGroup();
            group.isWindow = true;
            group.windowID = 77;
            group.Add(new GUILayoutEntry(20, 20, 10, 10, GUIStyle.none));
            GUILayoutUtility.LayoutSingleGroup(group);
            Assert.AreEqual(new[] { WindowList.kNoSuchWindow + "77" }, native.errors.ToArray());
            Assert.AreEqual(new Rect(0, 0, 0, 0), group.rect);
        }

        [Test]
        public void ATopLevelGroupWithoutSizeOptionsIsEmpty()
        {
            GUILayoutGroup group = new GUILayoutGroup();
            group.Add(new GUILayoutEntry(20, 20, 10, 10, GUIStyle.none));
            GUILayoutUtility.LayoutSingleGroup(group);
            Assert.AreEqual(0, group.rect.width);
            Assert.AreEqual(0, group.rect.height);

            GUILayoutGroup sized = new GUILayoutGroup();
            sized.Add(new GUILayoutEntry(20, 20, 10, 10, GUIStyle.none));
            sized.ApplyOptions(new[] { GUILayout.Width(60), GUILayout.Height(30) });
            GUILayoutUtility.LayoutSingleGroup(sized);
            Assert.AreEqual(new Rect(0, 0, 60, 30), sized.rect);
            Assert.AreEqual(60, sized.entries[0].rect.width);
        }

        [Test]
        public void TheGUILayoutControlsRunTheirGUIControlsInTheirPlaces()
        {
            bool toggle = false;
            float slider = 0.5f;
            string text = "hi";
            Action gui = () => {
                GUILayout.BeginHorizontal();
                GUILayout.Label("Name");
                text = GUILayout.TextField(text, GUILayout.Width(100));
                GUILayout.EndHorizontal();
                toggle = GUILayout.Toggle(toggle, new GUIContent("On", "tip"));
                GUILayout.Button(new GUIContent("Go"));
                slider = GUILayout.HorizontalSlider(slider, 0, 1, GUILayout.Width(200));
            };
            LayoutPass(EventType.Layout, gui);
            LayoutPass(EventType.Repaint, gui);
            Assert.AreEqual("hi", text);
            Assert.AreEqual(0.5f, slider);
            // The row stretches to the slider's width; only the label may grow.
            Assert.AreEqual(new Rect(0, 0, 100, 16), native.draws.Find(d => d.text == "Name").position);
            Assert.AreEqual(new Rect(100, 0, 100, 16), native.draws.Find(d => d.text == "hi").position);
            FakeGUINative.StyleDraw toggleDraw = native.draws.Find(d => d.text == "On");
            Assert.AreEqual(16, toggleDraw.position.y);
        }

        [Test]
        public void ASteadyScreenReusesItsLayoutObjects()
        {
            Action gui = () => {
                GUILayout.BeginHorizontal();
                GUILayout.Label("AB");
                GUILayout.Space(4);
                GUILayout.EndHorizontal();
                GUILayout.FlexibleSpace();
            };
            LayoutPass(EventType.Layout, gui);
            GUILayoutGroup row = (GUILayoutGroup)Root.entries[0];
            GUILayoutEntry label = row.entries[0];
            LayoutPass(EventType.Repaint, gui);
            LayoutPass(EventType.Layout, gui);
            Assert.AreSame(row, Root.entries[0]);
            Assert.AreSame(label, row.entries[0]);
            Assert.AreEqual(2, Root.entries.Count);
            Assert.AreEqual(0, row.cursor, "handed out again from its constructed state");
        }
    }
}
