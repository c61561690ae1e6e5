using System;
using KestromEngine;
using NUnit.Framework;

namespace KestromEngine.Tests
{
    // Controls driven by synthetic events, pass after pass, as the engine
    // sends them (a layout pass before each event).
    [TestFixture]
    public class GUIControlTests : GUIFixture
    {
        static readonly Rect kButton = new Rect(10, 10, 100, 30);

        bool Frame(EventType type, float x, float y, Func<bool> control)
        {
            Pass(EventType.Layout, x, y, () => control());
            bool result = false;
            Pass(type, x, y, () => result = control());
            return result;
        }

        [Test]
        public void AButtonReleasedOutsideIsFalseAndStillFreesTheHotControl()
        {
            Func<bool> button = () => GUI.Button(kButton, "OK");
            Assert.IsFalse(Frame(EventType.MouseDown, 20, 20, button));
            Assert.AreNotEqual(0, GUIUtility.hotControl);
            Assert.IsFalse(Frame(EventType.MouseUp, 200, 200, button));
            Assert.AreEqual(0, GUIUtility.hotControl);
        }

        [Test]
        public void AButtonClickedInsideIsTrueOnceOnTheRelease()
        {
            Func<bool> button = () => GUI.Button(kButton, "OK");
            Assert.IsFalse(Frame(EventType.MouseDown, 20, 20, button));
            Assert.IsTrue(Frame(EventType.MouseUp, 20, 20, button));
            Assert.IsFalse(Frame(EventType.MouseUp, 20, 20, button), "nothing is hot any more");
            Frame(EventType.Repaint, 20, 20, button);
            Assert.AreEqual("OK", native.draws[native.draws.Count - 1].text);
        }

        [Test]
        public void ARepeatButtonIsTrueOnEveryRepaintWhileHeld()
        {
            Func<bool> repeat = () => GUI.RepeatButton(kButton, "+");
            Assert.IsFalse(Frame(EventType.MouseDown, 20, 20, repeat));
            Assert.IsTrue(Frame(EventType.Repaint, 20, 20, repeat));
            Assert.IsTrue(Frame(EventType.Repaint, 20, 20, repeat));
            Assert.IsFalse(Frame(EventType.Repaint, 200, 20, repeat), "held, but outside");
            Assert.IsFalse(Frame(EventType.MouseUp, 200, 20, repeat));
            Assert.IsFalse(Frame(EventType.Repaint, 20, 20, repeat), "released");
        }

        [Test]
        public void AToggleFlipsOnTheReleaseAndSetsChanged()
        {
            bool value = false;
            Func<bool> toggle = () => value = GUI.Toggle(kButton, value, "T");
            Frame(EventType.MouseDown, 20, 20, toggle);
            Assert.IsFalse(value, "the press keeps the value");
            Assert.IsFalse(GUI.changed);
            Pass(EventType.MouseUp, 20, 20, () => {
                toggle();
                Assert.IsTrue(GUI.changed);
            });
            Assert.IsTrue(value);
            Frame(EventType.Repaint, 20, 20, toggle);
            Assert.IsTrue(native.draws[native.draws.Count - 1].on);
        }

        [Test]
        public void ALabelDrawsOnRepaintAndRecordsItsTooltipUnderTheMouse()
        {
            GUIContent content = new GUIContent("Label", "tip");
            Pass(EventType.MouseDown, 20, 20, () => GUI.Label(kButton, content));
            Assert.IsEmpty(native.draws);
            Pass(EventType.Repaint, 20, 20, () => {
                GUI.Label(kButton, content);
                Assert.AreEqual("tip", GUI.tooltip);
            });
            Assert.AreEqual(1, native.draws.Count);
            Assert.AreEqual(kButton, GUI.tooltipRect);
            Assert.IsEmpty(native.idHints, "a label asks for no ID");
        }

        [Test]
        public void DrawTextureCropsAWideImageAndFitsItLetterboxed()
        {
            Texture wide = new FakeTexture(200, 100);
            Rect square = new Rect(0, 0, 100, 100);
            Pass(EventType.Repaint, 0, 0, () => {
                GUI.DrawTexture(square, wide, ScaleMode.ScaleAndCrop);
                GUI.DrawTexture(square, wide, ScaleMode.ScaleToFit);
                GUI.DrawTexture(square, wide, ScaleMode.StretchToFill);
                GUI.DrawTexture(square, wide, (ScaleMode)3);
            });
            Assert.AreEqual(3, native.textureDraws.Count);
            Assert.AreEqual(new Rect(0.25f, 0, 0.5f, 1), native.textureDraws[0].sourceRect);
            Assert.AreEqual(square, native.textureDraws[0].screenRect);
            Assert.AreEqual(new Rect(0, 25, 100, 50), native.textureDraws[1].screenRect);
            Assert.AreEqual(new Rect(0, 0, 1, 1), native.textureDraws[1].sourceRect);
            Assert.AreEqual(new Rect(0, 0, 1, 1), native.textureDraws[2].sourceRect);
            Assert.AreEqual(new Color32(255, 255, 255, 255), native.textureDraws[2].color);
        }

        [Test]
        public void AGroupWithoutContentOrStyleDrawsNothingAndLeavesTheMouse()
        {
            Pass(EventType.MouseDown, 20, 20, () => {
                GUI.BeginGroup(kButton);
                GUI.EndGroup();
            });
            Assert.IsFalse(native.usedMouse);
            Pass(EventType.MouseDown, 20, 20, () => {
                GUI.BeginGroup(kButton, "framed");
                Assert.AreEqual(2, native.clipDepth);
                GUI.EndGroup();
            });
            Assert.IsTrue(native.usedMouse);
            Assert.AreEqual(kButton, native.clipPushes[1]);
        }

        static readonly Rect kView = new Rect(0, 0, 100, 100);

        GUIStyle Bar(float fixedWidth, float fixedHeight)
        {
            GUIStyle bar = new GUIStyle();
            bar.fixedWidth = fixedWidth;
            bar.fixedHeight = fixedHeight;
            return bar;
        }

        Vector2 Scroll(EventType type, Vector2 position, Rect content, float x = 50, float y = 50)
        {
            Vector2 result = Vector2.zero;
            Pass(type, x, y, () => {
                result = GUI.BeginScrollView(kView, position, content, false, false, Bar(0, 10), Bar(10, 0),
                                             GUIStyle.none);
                GUI.EndScrollView();
            });
            return result;
        }

        [Test]
        public void AFittingScrollViewShowsNoBarsReservesSixIDsAndScrollsNowhere()
        {
            Scroll(EventType.Layout, new Vector2(5, 5), new Rect(0, 0, 80, 80));
            Assert.AreEqual(7, native.idHints.Count, "the view and its two bars' three IDs each");
            native.idHints.Clear();
            Vector2 position = Scroll(EventType.Repaint, new Vector2(5, 5), new Rect(0, 0, 80, 80));
            Assert.AreEqual(Vector2.zero, position);
            Assert.AreEqual(7, native.idHints.Count);
            Assert.AreEqual(kView, native.clipPushes[native.clipPushes.Count - 1]);
        }

        [Test]
        public void ContentWiderAndAsHighAsTheViewGetsBothBars()
        {
            Scroll(EventType.Repaint, new Vector2(5, 5), new Rect(0, 0, 150, 100));
            Assert.AreEqual(new Rect(0, 0, 90, 90), native.clipPushes[native.clipPushes.Count - 1]);
            Assert.AreEqual(new Vector2(-5, -5), native.clipScrollOffsets[native.clipScrollOffsets.Count - 1]);
        }

        [Test]
        public void TheWheelScrolls20TimesItsDeltaOnTheNextCall()
        {
            Rect content = new Rect(0, 0, 300, 300);
            Event wheel = MakeEvent(EventType.ScrollWheel, 50, 50);
            wheel.delta = new Vector2(0, 2);
            Vector2 during = Vector2.zero;
            Begin(wheel);
            during = GUI.BeginScrollView(kView, new Vector2(0, 10), content, false, false, Bar(0, 10), Bar(10, 0),
                                         GUIStyle.none);
            GUI.EndScrollView();
            End();
            Assert.AreEqual(new Vector2(0, 10), during);
            Assert.AreEqual(EventType.Used, wheel.rawType);
            Assert.AreEqual(new Vector2(0, 50), Scroll(EventType.Repaint, new Vector2(0, 10), content));
            Assert.AreEqual(new Vector2(0, 10), Scroll(EventType.Repaint, new Vector2(0, 10), content), "applied once");
        }

        [Test]
        public void AnExitInsideAScrollViewLeavesNoRecordForTheNextPass()
        {
            Begin(EventType.Repaint);
            GUI.BeginScrollView(kView, Vector2.zero, new Rect(0, 0, 300, 300), false, false, Bar(0, 10), Bar(10, 0),
                                GUIStyle.none);
            Assert.IsTrue(GUIUtility.EndGUIFromException(new ExitGUIException()));
            Assert.AreEqual(1, GUI.scrollViewStack.Count);
            Begin(EventType.Repaint);
            Assert.AreEqual(0, GUI.scrollViewStack.Count);
            GUI.ScrollTo(new Rect(0, 0, 1, 1));
            End();
        }

        [Test]
        public void ScrollToMovesJustFarEnoughForTheRightEdgesToMeet()
        {
            ScrollViewRecord record = new ScrollViewRecord();
            record.visibleRect = new Rect(0, 0, 100, 100);
            record.ScrollTo(new Rect(150, 10, 20, 20));
            Assert.AreEqual(new Vector2(70, 0), record.scrollPosition);
            Assert.IsTrue(record.apply);
        }

        [Test]
        public void NoSkinResourceLogsOnceAndButtonsStillWork()
        {
            native.skinResourceMissing = true;
            Func<bool> button = () => GUI.Button(kButton, "OK");
            Frame(EventType.MouseDown, 20, 20, button);
            Assert.IsTrue(Frame(EventType.MouseUp, 20, 20, button));
            Assert.AreEqual(1, native.errors.Count);
            Assert.AreEqual(1, native.skinLoads);
        }

        [Test]
        public void SettingTheSkinToNullGivesTheDefaultSkin()
        {
            Pass(EventType.Layout, 0, 0, () => {
                GUI.skin = FakeGUINative.MakeSkin();
                GUI.skin = null;
                Assert.AreSame(native.skin, GUI.skin);
            });
        }
    }
}
