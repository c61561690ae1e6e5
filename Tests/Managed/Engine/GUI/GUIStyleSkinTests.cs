using System;
using KestromEngine;
using NUnit.Framework;

namespace KestromEngine.Tests
{
    [TestFixture]
    public class GUIStyleSkinTests : GUIFixture
    {
        [Test]
        public void SettersThatChangeTheLookApplyAndPlainFieldsDoNot()
        {
            native.applies = 0;
            GUIStyle style = new GUIStyle();
            Assert.AreNotEqual(IntPtr.Zero, style.m_Ptr, "Init made the record");
            Assert.AreEqual(1, native.applies, "the constructor copies everything once");

            native.applies = 0;
            style.name = "plain";
            Assert.AreEqual(0, native.applies, "name");
            style.stretchWidth = false;
            Assert.AreEqual(1, native.applies, "stretchWidth");
            style.padding.left = 3;
            Assert.AreEqual(2, native.applies, "an owned offset");
            style.hover.textColor = Color.red;
            Assert.AreEqual(3, native.applies, "an owned state");

            new RectOffset().left = 4;
            new GUIStyleState().textColor = Color.red;
            Assert.AreEqual(3, native.applies, "free-standing parts apply nothing");
        }

        [Test]
        public void ApplyRelinksStatesAndOffsetsThatWereReadWithoutTheirOwner()
        {
            GUIStyle style = new GUIStyle();
            style.m_Normal = new GUIStyleState();
            style.m_Margin = new RectOffset();
            style.Apply();
            native.applies = 0;
            style.normal.textColor = Color.blue;
            style.margin.top = 2;
            Assert.AreEqual(2, native.applies);
        }

        [Test]
        public void ANewStyleHasTheDocumentedDefaults()
        {
            GUIStyle style = new GUIStyle();
            Assert.AreEqual("", style.name);
            Assert.AreEqual(1, style.textClipping);
            Assert.IsTrue(style.stretchWidth);
            Assert.IsFalse(style.stretchHeight);
            Assert.AreEqual(new Color(0, 0, 0, 1), style.onFocused.textColor);
            Assert.AreEqual(0, style.overflow.horizontal);
            Assert.AreEqual(16f, style.lineHeight);
        }

        [Test]
        public void HeightDependsOnWidthOnlyForUnfixedWrappingText()
        {
            GUIStyle style = new GUIStyle();
            Assert.IsFalse(style.heightDependsOnWidth);
            style.wordWrap = true;
            Assert.IsTrue(style.heightDependsOnWidth);
            style.imagePosition = 2;
            Assert.IsFalse(style.heightDependsOnWidth);
            style.imagePosition = 0;
            style.fixedHeight = 20;
            Assert.IsFalse(style.heightDependsOnWidth);
        }

        [Test]
        public void RectOffsetsGrowAndShrinkRectangles()
        {
            RectOffset edges = new RectOffset(1, 2, 3, 4);
            Assert.AreEqual(new Rect(9, 17, 23, 37), edges.Add(new Rect(10, 20, 20, 30)));
            Assert.AreEqual(new Rect(11, 23, 17, 23), edges.Remove(new Rect(10, 20, 20, 30)));
            Assert.AreEqual(3, edges.horizontal);
            Assert.AreEqual(7, edges.vertical);
            Assert.AreEqual("RectOffset (l:1 r:2 t:3 b:4)", edges.ToString());
        }

        [Test]
        public void AContentHashIsZeroWithoutTextAndTheTextHashTimes37()
        {
            Assert.AreEqual(0, new GUIContent("").GetHashCode());
            Assert.AreEqual(0, new GUIContent((string)null).GetHashCode());
            Assert.AreEqual("OK".GetHashCode() * 37, new GUIContent("OK").GetHashCode());
        }

        [Test]
        public void HintTextsHaveTheirLengthsAndDistinctHashes()
        {
            int[] hints = { GUI.boxHash, GUI.buttonHash, GUI.repeatButtonHash, GUI.toggleHash, GUI.buttonGridHash,
                            GUI.sliderHash, GUI.beginGroupHash, GUI.scrollviewHash };
            string[] texts = { "Box", "Button", "RepeatButton", "Toggle", "ButtonGrid", "Slider", "BeginGroup",
                               "ScrollView" };
            int[] lengths = { 3, 6, 12, 6, 10, 6, 10, 10 };
            for (int i = 0; i < hints.Length; ++i)
            {
                Assert.AreEqual(lengths[i], texts[i].Length);
                Assert.AreEqual(texts[i].GetHashCode(), hints[i]);
                for (int j = 0; j < i; ++j)
                    Assert.AreNotEqual(hints[j], hints[i], texts[i]);
            }
        }

        [Test]
        public void LookupsIgnoreCaseAndCustomStylesWinOverSlots()
        {
            GUISkin skin = FakeGUINative.MakeSkin();
            GUIStyle custom = new GUIStyle();
            custom.name = "Button";
            GUIStyle later = new GUIStyle();
            later.name = "fancy";
            GUIStyle laterStill = new GUIStyle();
            laterStill.name = "FANCY";
            skin.m_CustomStyles = new[] { custom, null, later, laterStill };

            Assert.AreSame(custom, skin.GetStyle("BUTTON"));
            Assert.AreSame(laterStill, skin.FindStyle("Fancy"), "a later custom style of the same name replaces");
            Assert.AreNotSame(custom, skin.button, "the slot's getter keeps the slot");
            Assert.AreEqual("button", skin.button.name, "the table names its slots");
            Assert.AreSame(skin.scrollView, skin.GetStyle("ScrollView"));
            Assert.IsEmpty(native.warnings);
        }

        [Test]
        public void AMissingStyleWarnsAndAnswersTheRedErrorStyle()
        {
            GUISkin skin = FakeGUINative.MakeSkin();
            Begin(EventType.Repaint);
            GUIStyle style = skin.GetStyle("nothing");
            End();
            Assert.AreSame(GUISkin.error, style);
            Assert.AreEqual(Color.red, style.normal.textColor);
            Assert.IsTrue(style.stretchHeight);
            Assert.AreEqual(1, native.warnings.Count);
            StringAssert.Contains("nothing", native.warnings[0]);
            StringAssert.Contains("FakeSkin", native.warnings[0]);
            StringAssert.Contains("Repaint", native.warnings[0]);
        }

        [Test]
        public void AMissingStyleOutsideAPassWarnsWithoutAnEventType()
        {
            GUISkin skin = FakeGUINative.MakeSkin();
            Assert.AreSame(GUISkin.error, skin.GetStyle("nothing"));
            Assert.AreEqual(1, native.warnings.Count);
        }

        [Test]
        public void ADestroyedSkinLogsAndFindsNothing()
        {
            GUISkin skin = FakeGUINative.MakeSkin();
            native.destroyed.Add(skin);
            Assert.IsNull(skin.FindStyle("button"));
            Assert.AreEqual(1, native.errors.Count);
        }

        [Test]
        public void AStyleNamedByTextComesFromTheCurrentSkinOrIsTheErrorStyle()
        {
            Begin(EventType.Layout);
            GUIStyle button = "button";
            Assert.AreSame(GUI.skin.button, button);
            End();
            Assert.IsEmpty(native.errors);
        }

        [Test]
        public void CursorFlashSpeedFallsBackToThePlatformAndTheCursorBlinks()
        {
            GUISettings settings = new GUISettings();
            Assert.AreEqual(2f, settings.cursorFlashSpeed, "-1 reads the platform default");
            Assert.AreEqual(Color.white, settings.cursorColor);
            Assert.AreEqual(new Color(0.5f, 0.5f, 1f, 1f), settings.selectionColor);
        }

        [Test]
        public void TheCursorShowsInTheFirstHalfOfEachFlashPeriodOnRepaintOnly()
        {
            GUIStyle style = new GUIStyle();
            Begin(EventType.Repaint);
            foreach (float t in new[] { 0f, 0.9f, 1.1f, 2.2f })
            {
                native.realTime = t;
                style.DrawCursor(new Rect(0, 0, 10, 10), GUIContent.none, 1, 0);
            }
            End();
            Begin(EventType.Layout);
            style.DrawCursor(new Rect(0, 0, 10, 10), GUIContent.none, 1, 0);
            End();
            Color clear = new Color(0, 0, 0, 0);
            CollectionAssert.AreEqual(new[] { Color.white, Color.white, clear, Color.white }, native.cursorColors);
        }

        [Test]
        public void DrawWithAControlWorksOutHoverActiveAndFocus()
        {
            GUIStyle style = new GUIStyle();
            Rect rect = new Rect(0, 0, 50, 20);
            Begin(EventType.Repaint, 10, 10);
            GUIUtility.hotControl = 7;
            GUIUtility.s_KeyboardControl = 7;
            style.Draw(rect, GUIContent.none, 7, true);
            style.Draw(rect, GUIContent.none, 8);
            native.clip = false;
            style.Draw(rect, GUIContent.none, 7);
            End();

            FakeGUINative.StyleDraw hot = native.draws[0];
            Assert.IsTrue(hot.isHover && hot.isActive && hot.on && hot.hasKeyboardFocus);
            FakeGUINative.StyleDraw other = native.draws[1];
            Assert.IsFalse(other.isHover || other.isActive || other.on || other.hasKeyboardFocus);
            FakeGUINative.StyleDraw clipped = native.draws[2];
            Assert.IsFalse(clipped.isHover, "outside the clip nothing hovers");
            Assert.IsTrue(clipped.isActive, "active reads the rectangle only");
            Assert.IsTrue(native.usedMouse);
        }
    }
}
