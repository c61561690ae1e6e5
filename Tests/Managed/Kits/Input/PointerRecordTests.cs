using System.Reflection;
using System.Text;
using KestromEngine;
using NUnit.Framework;

namespace KestromUIKit.Tests
{
    // The pointer record's own operations and the event rules of the three
    // pointer kinds, without the engine.
    [TestFixture]
    public class PointerRecord : KitFakes
    {
        sealed class Target : IUIObject
        {
            public bool ControlEnabled { get; set; }
            public IUIContainer Container { get; set; }
            public bool ClaimContainer(IUIContainer container) { return false; }
            public bool AcceptsFocus() { return false; }
            public void HandleInput(POINTER_INFO ptr) { }
            public void SetInputHook(PointerRefHandler hook) { }
            public void SetChangedHandler(ValueChangedHandler handler) { }
        }

        static RaycastHit HitAt(float distance)
        {
            object boxed = new RaycastHit();
            typeof(RaycastHit).GetField("m_Distance", BindingFlags.NonPublic | BindingFlags.Instance)
                .SetValue(boxed, distance);
            return (RaycastHit)boxed;
        }

        static POINTER_INFO Full()
        {
            POINTER_INFO ptr = new POINTER_INFO();
            ptr.pointerKind = POINTER_KIND.TOUCH;
            ptr.slot = 3;
            ptr.pressId = 7;
            ptr.eventType = POINTER_EVENT.DRAG;
            ptr.hit = HitAt(4f);
            ptr.isDown = true;
            ptr.screenPos = new Vector3(10f, 20f, 0f);
            ptr.pressPos = new Vector3(8f, 20f, 0f);
            ptr.moveDelta = new Vector3(2f, 0f, 0f);
            ptr.withinTap = true;
            ptr.curRay = new Ray(Vector3.zero, Vector3.forward);
            ptr.lastRay = new Ray(Vector3.one, Vector3.up);
            ptr.maxDistance = 50f;
            ptr.target = new Target();
            ptr.hitMask = 6;
            ptr.forwarded = true;
            return ptr;
        }

        [Test]
        public void CopyTakesEveryFieldButForwarded()
        {
            POINTER_INFO source = Full();
            POINTER_INFO copy = new POINTER_INFO();
            copy.Copy(source);
            Assert.IsFalse(copy.forwarded);
            copy.forwarded = true;
            Assert.AreEqual(source, copy);
        }

        [Test]
        public void CopyMotionTakesTheMotionClearsTheHitAndKeepsRaysAndTarget()
        {
            POINTER_INFO source = Full();
            POINTER_INFO mirror = new POINTER_INFO();
            mirror.pointerKind = POINTER_KIND.MOUSE;
            mirror.slot = 1;
            mirror.hit = HitAt(9f);
            mirror.curRay = new Ray(Vector3.right, Vector3.forward);
            mirror.maxDistance = 3f;
            mirror.hitMask = 1;
            Target own = new Target();
            mirror.target = own;
            mirror.CopyMotion(source);
            Assert.AreEqual(new object[] { 7, POINTER_EVENT.DRAG, true, source.screenPos, source.pressPos,
                                           source.moveDelta, true },
                            new object[] { mirror.pressId, mirror.eventType, mirror.isDown, mirror.screenPos,
                                           mirror.pressPos, mirror.moveDelta, mirror.withinTap });
            Assert.AreEqual(new RaycastHit(), mirror.hit);
            Assert.AreEqual(new object[] { POINTER_KIND.MOUSE, 1, Vector3.right, 3f, 1 },
                            new object[] { mirror.pointerKind, mirror.slot, mirror.curRay.origin, mirror.maxDistance,
                                           mirror.hitMask });
            Assert.AreSame(own, mirror.target);
        }

        [Test]
        public void ReuseStartsAPressAndKeepsKindSlotRaySettingsAndTarget()
        {
            POINTER_INFO ptr = Full();
            IUIObject target = ptr.target;
            ptr.withinTap = false;
            ptr.Reuse(12);
            Assert.AreEqual(new object[] { 12, POINTER_EVENT.IDLE, false, Vector3.zero, Vector3.zero, Vector3.zero, true },
                            new object[] { ptr.pressId, ptr.eventType, ptr.isDown, ptr.screenPos, ptr.pressPos,
                                           ptr.moveDelta, ptr.withinTap });
            Assert.AreEqual(new Ray(), ptr.curRay);
            Assert.AreEqual(new Ray(), ptr.lastRay);
            Assert.AreEqual(new RaycastHit(), ptr.hit);
            Assert.AreEqual(new object[] { POINTER_KIND.TOUCH, 3, 50f, 6 },
                            new object[] { ptr.pointerKind, ptr.slot, ptr.maxDistance, ptr.hitMask });
            Assert.AreSame(target, ptr.target);
        }

        // A press at x 100, then moves by the offsets (0: stays still), then the release.
        static string Touches(params float[] offsets)
        {
            POINTER_INFO ptr = new POINTER_INFO();
            int counter = 0;
            StringBuilder events = new StringBuilder();
            PointerPolling.PollTouch(ref ptr, iPhoneTouchPhase.Began, new Vector3(100f, 50f, 0f), Vector3.zero, 5f,
                                     ref counter);
            events.Append(ptr.eventType);
            float x = 100f;
            foreach (float offset in offsets)
            {
                Vector3 delta = new Vector3(100f + offset - x, 0f, 0f);
                x = 100f + offset;
                iPhoneTouchPhase phase = delta.x == 0f ? iPhoneTouchPhase.Stationary : iPhoneTouchPhase.Moved;
                PointerPolling.PollTouch(ref ptr, phase, new Vector3(x, 50f, 0f), delta, 5f, ref counter);
                events.Append(' ').Append(ptr.eventType);
            }
            PointerPolling.PollTouch(ref ptr, iPhoneTouchPhase.Ended, new Vector3(x, 50f, 0f), Vector3.zero, 5f,
                                     ref counter);
            events.Append(' ').Append(ptr.eventType);
            return events.ToString();
        }

        [TestCase(new float[] { 5f }, "PRESS DRAG TAP")]
        [TestCase(new float[] { -5f, -5f }, "PRESS DRAG IDLE TAP")]
        [TestCase(new float[] { 6f }, "PRESS DRAG RELEASE")]
        [TestCase(new float[] { 6f, 0.5f }, "PRESS DRAG DRAG RELEASE")]
        public void TheTapDistanceIsFivePixelsAndLeavingItIsForTheWholePress(float[] offsets, string events)
        {
            Assert.AreEqual(events, Touches(offsets));
        }

        [Test]
        public void ATouchPressHasNoMotionAndTakesTheNextPressId()
        {
            POINTER_INFO ptr = new POINTER_INFO();
            ptr.screenPos = new Vector3(40f, 40f, 0f);
            int counter = 4;
            PointerPolling.PollTouch(ref ptr, iPhoneTouchPhase.Began, new Vector3(10f, 20f, 0f), Vector3.one, 5f,
                                     ref counter);
            Assert.AreEqual(new object[] { POINTER_EVENT.PRESS, Vector3.zero, new Vector3(10f, 20f, 0f), 4, 5 },
                            new object[] { ptr.eventType, ptr.moveDelta, ptr.pressPos, ptr.pressId, counter });
        }

        [Test]
        public void TheMouseHoversWhileUpIdlesWhenStillAndPressesWithItsPosition()
        {
            POINTER_INFO ptr = new POINTER_INFO();
            int counter = 0;
            Vector3 here = new Vector3(30f, 40f, 0f);
            PointerPolling.PollMouse(ref ptr, false, here, 5f, ref counter);
            Assert.AreEqual(POINTER_EVENT.HOVER, ptr.eventType);
            PointerPolling.PollMouse(ref ptr, false, here, 5f, ref counter);
            Assert.AreEqual(POINTER_EVENT.IDLE, ptr.eventType);
            PointerPolling.PollMouse(ref ptr, true, here, 5f, ref counter);
            Assert.AreEqual(new object[] { POINTER_EVENT.PRESS, here, here },
                            new object[] { ptr.eventType, ptr.moveDelta, ptr.pressPos });
            PointerPolling.PollMouse(ref ptr, true, here, 5f, ref counter);
            Assert.AreEqual(new object[] { POINTER_EVENT.IDLE, Vector3.zero },
                            new object[] { ptr.eventType, ptr.moveDelta });
            // Up 6 pixels away: the release's own move leaves the tap distance.
            PointerPolling.PollMouse(ref ptr, false, here + new Vector3(0f, 6f, 0f), 5f, ref counter);
            Assert.AreEqual(POINTER_EVENT.RELEASE, ptr.eventType);
        }

        [Test]
        public void TheRayPointerPressesAtItsPointAndTapsWithinItsDistance()
        {
            POINTER_INFO ptr = new POINTER_INFO();
            int counter = 0;
            PointerPolling.PollRay(ref ptr, true, Vector3.zero, Vector3.forward, 10f, 2f, ref counter);
            ptr.curRay = new Ray(Vector3.zero, Vector3.forward);
            Assert.AreEqual(new object[] { POINTER_EVENT.PRESS, new Vector3(0f, 0f, 10f) },
                            new object[] { ptr.eventType, ptr.moveDelta });
            PointerPolling.PollRay(ref ptr, true, Vector3.zero, Vector3.forward, 10f, 2f, ref counter);
            Assert.AreEqual(POINTER_EVENT.IDLE, ptr.eventType);
            PointerPolling.PollRay(ref ptr, true, new Vector3(1.5f, 1f, 0f), Vector3.forward, 10f, 2f, ref counter);
            Assert.AreEqual(new object[] { POINTER_EVENT.DRAG, true }, new object[] { ptr.eventType, ptr.withinTap });
            PointerPolling.PollRay(ref ptr, false, new Vector3(1.5f, 1f, 0f), Vector3.forward, 10f, 2f, ref counter);
            Assert.AreEqual(POINTER_EVENT.TAP, ptr.eventType);
        }

        // The editor's keyboard stand-in: backspace at the start removes nothing.
        [TestCase("abc", "\b", 0, "abc", 0)]
        [TestCase("abc", "\b", 2, "ac", 1)]
        [TestCase("abc", "xy", 9, "abcxy", 5)]
        [TestCase("", "\b\bq", 0, "q", 1)]
        public void TypedCharactersGoInAtTheCaret(string text, string typed, int caret, string result, int caretAfter)
        {
            string typedText = PointerPolling.TypeInto(new StringBuilder(), text, typed, ref caret);
            Assert.AreEqual(new object[] { result, caretAfter }, new object[] { typedText, caret });
        }
    }
}
