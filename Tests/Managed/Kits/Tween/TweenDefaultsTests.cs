using KestromEngine;
using NUnit.Framework;

namespace TweenKit.Tests
{
    [TestFixture]
    public class TweenDefaultsTests
    {
        [Test]
        public void DefaultsHoldTheLibrarysFallbacks()
        {
            Assert.AreEqual(1f, TweenDefaults.duration);
            Assert.AreEqual(0f, TweenDefaults.delay);
            Assert.AreEqual(Tween.ColorProperty._Color, TweenDefaults.colorProperty);
            Assert.AreEqual(16, (int)TweenDefaults.easing);
            Assert.AreEqual(Tween.EasingCurve.EaseOutExpo, TweenDefaults.easing);
            Assert.IsFalse(TweenDefaults.isLocal);
            Assert.AreEqual(Space.Self, TweenDefaults.space);
            Assert.AreEqual(new Color(1f, 1f, 1f, 1f), TweenDefaults.lineColor);
            Assert.AreEqual(0.05f, TweenDefaults.updateTime);
            Assert.AreEqual(TweenDefaults.updateTime, TweenDefaults.updateTimeScaled);
            Assert.AreEqual(999999, TweenDefaults.screenFadeDepth);
            Assert.AreEqual(0.05f, TweenDefaults.lookAhead);
            Assert.IsFalse(TweenDefaults.useRealTime);
            Assert.AreEqual(new Vector3(0f, 1f, 0f), TweenDefaults.up);
        }

        // The selector's numbering is stored in tables: Linear is 21, Punch 28 and last.
        [Test]
        public void CurveSelectorsKeepTheirNumbers()
        {
            Assert.AreEqual(21, (int)Tween.EasingCurve.Linear);
            Assert.AreEqual(28, (int)Tween.EasingCurve.Punch);
            Assert.AreEqual(29, System.Enum.GetValues(typeof(Tween.EasingCurve)).Length);
            Assert.AreEqual(2, (int)Tween.LoopMode.PingPong);
        }
    }
}
