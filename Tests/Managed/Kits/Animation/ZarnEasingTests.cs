using System;
using System.Collections.Generic;
using NUnit.Framework;

namespace KestromUIKit.Tests
{
    // The 42 curves against a reference written apart: each curve as a
    // shape f(u) of the progress u = t/d in double, the value b + c·f(u).
    [TestFixture]
    public class ZarnEasingTests : KitFakes
    {
        const double B = 2.0, C = 3.0, D = 4.0;

        static double BounceOutShape(double u)
        {
            if (u < 1 / 2.75) return 7.5625 * u * u;
            if (u < 2 / 2.75) { u -= 1.5 / 2.75; return 7.5625 * u * u + 0.75; }
            if (u < 2.5 / 2.75) { u -= 2.25 / 2.75; return 7.5625 * u * u + 0.9375; }
            u -= 2.625 / 2.75;
            return 7.5625 * u * u + 0.984375;
        }

        static double BackInShape(double u, double s) { return u * u * ((s + 1) * u - s); }

        // Elastic with amplitude raised to the change and period p (in durations).
        static double ElasticInShape(double u, double p)
        {
            if (u == 0 || u == 1) return u;
            double v = u - 1;
            return -(Math.Pow(2, 10 * v) * Math.Sin((v - p / 4) * 2 * Math.PI / p));
        }

        static double ElasticOutShape(double u, double p)
        {
            if (u == 0 || u == 1) return u;
            return Math.Pow(2, -10 * u) * Math.Sin((u - p / 4) * 2 * Math.PI / p) + 1;
        }

        // In and out shapes of one family; in-out and out-in compose them.
        static readonly Dictionary<string, Func<double, double>> s_In = new Dictionary<string, Func<double, double>>
        {
            { "Back", u => BackInShape(u, 1.70158) },
            { "Bounce", u => 1 - BounceOutShape(1 - u) },
            { "Circ", u => 1 - Math.Sqrt(1 - u * u) },
            { "Cubic", u => u * u * u },
            { "Elastic", u => ElasticInShape(u, 0.3) },
            { "Expo", u => Math.Pow(2, 10 * (u - 1)) },
            { "Quad", u => u * u },
            { "Quart", u => u * u * u * u },
            { "Quint", u => u * u * u * u * u },
            { "Sine", u => 1 - Math.Cos(u * Math.PI / 2) },
        };

        static readonly Dictionary<string, Func<double, double>> s_Out = new Dictionary<string, Func<double, double>>
        {
            { "Back", u => 1 - BackInShape(1 - u, 1.70158) },
            { "Bounce", BounceOutShape },
            { "Circ", u => Math.Sqrt(1 - (u - 1) * (u - 1)) },
            { "Cubic", u => 1 - Math.Pow(1 - u, 3) },
            { "Elastic", u => ElasticOutShape(u, 0.3) },
            { "Expo", u => 1 - Math.Pow(2, -10 * u) },
            { "Quad", u => 1 - (1 - u) * (1 - u) },
            { "Quart", u => 1 - Math.Pow(1 - u, 4) },
            { "Quint", u => 1 - Math.Pow(1 - u, 5) },
            { "Sine", u => Math.Sin(u * Math.PI / 2) },
        };

        static double InOut(Func<double, double> inShape, Func<double, double> outShape, double u)
        {
            return u < 0.5 ? 0.5 * inShape(2 * u) : 0.5 + 0.5 * outShape(2 * u - 1);
        }

        static double Shape(ZarnAnimation.KindC curve, double u)
        {
            string name = curve.ToString();
            if (curve == ZarnAnimation.KindC.Linear)
                return u;
            if (curve == ZarnAnimation.KindC.Spring)
            {
                double v = Math.Max(0, Math.Min(1, u));
                return (Math.Sin(v * Math.PI * (0.2 + 2.5 * v * v * v)) * Math.Pow(1 - v, 2.2) + v) * (1 + 1.2 * (1 - v));
            }
            if (curve == ZarnAnimation.KindC.BackInOut)
            {
                double s = 1.70158 * 1.525;
                return InOut(w => BackInShape(w, s), w => 1 - BackInShape(1 - w, s), u);
            }
            if (curve == ZarnAnimation.KindC.ElasticInOut)
            {
                // One period of 0.45 durations over the whole run, not per half.
                double p = 0.45, w = 2 * u - 1;
                if (u == 0 || u == 1) return u;
                double swing = Math.Pow(2, -10 * Math.Abs(w)) * Math.Sin((w - p / 4) * 2 * Math.PI / p);
                return w < 0 ? -0.5 * swing : 0.5 * swing + 1;
            }
            if (curve == ZarnAnimation.KindC.SineInOut)
                return -0.5 * (Math.Cos(Math.PI * u) - 1);
            string family = name.Replace("OutIn", "").Replace("InOut", "").Replace("Out", "").Replace("In", "");
            if (name.EndsWith("OutIn"))
                return InOut(s_Out[family], s_In[family], u);
            if (name.EndsWith("InOut"))
                return InOut(s_In[family], s_Out[family], u);
            return name.EndsWith("Out") ? s_Out[family](u) : s_In[family](u);
        }

        static IEnumerable<ZarnAnimation.KindC> AllCurves()
        {
            for (int i = 0; i < 42; ++i)
                yield return (ZarnAnimation.KindC)i;
        }

        [TestCaseSource("AllCurves")]
        public void ACurveMeetsItsReferenceAtTheStartMiddleAndEnd(ZarnAnimation.KindC curve)
        {
            EasingFunction eased = ZarnAnimation.GetInterpolator(curve);
            foreach (double u in new[] { 0.0, 0.5, 1.0 })
            {
                double expected = B + C * Shape(curve, u);
                float actual = eased((float)(u * D), (float)B, (float)C, (float)D);
                Assert.AreEqual(expected, actual, 2e-6 * Math.Max(1.0, Math.Abs(expected)), curve + " at u = " + u);
            }
        }

        [Test]
        public void TheNamedEdgesHold()
        {
            Assert.AreEqual(2f + 1.5f, ZarnAnimation.QuadInOut(2f, 2f, 3f, 4f), "QuadInOut at d/2 from the second half");
            Assert.AreEqual(2f + 1.5f, ZarnAnimation.QuadInOut(1.9999999f, 2f, 3f, 4f), 1e-5f, "and from the first");
            Assert.AreEqual(5f, ZarnAnimation.BounceOut(4f, 2f, 3f, 4f), "BounceOut at d is b + c");
            Assert.AreEqual(2f + 3f / 1024f, ZarnAnimation.ExpoIn(0f, 2f, 3f, 4f), "ExpoIn at 0 is b + c/1024");
        }

        [TestCase(-1)]
        [TestCase(42)]
        [TestCase(1000)]
        public void ASelectorOutsideTheCurvesIsLinear(int selector)
        {
            EasingFunction eased = ZarnAnimation.GetInterpolator((ZarnAnimation.KindC)selector);
            Assert.AreEqual(2f + 0.75f, eased(1f, 2f, 3f, 4f));
        }

        [Test]
        public void PunchIsZeroAtBothEndsAndSwingsBetween()
        {
            Assert.AreEqual(0f, ZarnAnimation.Punch(3f, 0f));
            Assert.AreEqual(0f, ZarnAnimation.Punch(3f, 1f));
            double expected = 3 * Math.Pow(2, -10 * 0.05) * Math.Sin(0.05 * 2 * Math.PI / 0.3);
            Assert.AreEqual(expected, ZarnAnimation.Punch(3f, 0.05f), 1e-5);
        }
    }
}
