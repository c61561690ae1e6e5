using System;
using System.Globalization;
using NUnit.Framework;

namespace TweenKit.Tests
{
    [TestFixture]
    public class TweenCurveTests
    {
        delegate float Curve(float start, float end, float value);

        // The progress values of every golden row: the ends, one float step
        // inside each end, the in-out switch and the float just below it.
        static readonly float[] s_Points = { 0f, 1f, 5.9604645e-8f, 0.99999994f, 0.5f, 0.49999997f };

        // Start 0, end 1. Source: each curve's closed form in doubles with the
        // curves' float constants, from curve_table.py beside this file.
        static readonly object[][] s_Golden =
        {
            new object[] { "EaseInQuad", new double[] { 0.0, 1.0, 3.552713678800501e-15, 0.999999880790714, 0.25, 0.2499999701976785 } },
            new object[] { "EaseOutQuad", new double[] { 0.0, 1.0, 1.1920928599806757e-07, 0.9999999999999964, 0.75, 0.7499999701976767 } },
            new object[] { "EaseInOutQuad", new double[] { 0.0, 1.0, 7.105427357601002e-15, 0.9999999999999929, 0.5, 0.499999940395357 } },
            new object[] { "EaseInCubic", new double[] { 0.0, 1.0, 2.117582368135751e-22, 0.9999998211860763, 0.125, 0.12499997764825954 } },
            new object[] { "EaseOutCubic", new double[] { 0.0, 1.0, 1.7881392366803084e-07, 1.0, 0.875, 0.8749999776482569 } },
            new object[] { "EaseInOutCubic", new double[] { 0.0, 1.0, 8.470329472543003e-22, 1.0, 0.5, 0.49999991059303817 } },
            new object[] { "EaseInQuart", new double[] { 0.0, 1.0, 1.262177448353619e-29, 0.9999997615814422, 0.0625, 0.06249998509884014 } },
            new object[] { "EaseOutQuart", new double[] { -0.0, 1.0, 2.3841855778528043e-07, 1.0, 0.9375, 0.9374999850988375 } },
            new object[] { "EaseInOutQuart", new double[] { 0.0, 1.0, 1.0097419586828951e-28, 1.0, 0.5, 0.4999998807907211 } },
            new object[] { "EaseInQuint", new double[] { 0.0, 1.0, 7.52316384526264e-37, 0.9999997019768117, 0.03125, 0.031249990686775364 } },
            new object[] { "EaseOutQuint", new double[] { 0.0, 1.0, 2.9802318834981634e-07, 1.0, 0.96875, 0.9687499906867731 } },
            new object[] { "EaseInOutQuint", new double[] { 0.0, 1.0, 1.2037062152420224e-35, 1.0, 0.5, 0.4999998509884058 } },
            new object[] { "EaseInSine", new double[] { 0.0, 1.00000004371139, 4.3298697960381105e-15, 0.9999999500846303, 0.2928932342677628, 0.2928932011657045 } },
            new object[] { "EaseOutSine", new double[] { 0.0, 0.999999999999999, 9.362675967849996e-08, 0.9999999999999988, 0.7071067966408575, 0.7071067635387991 } },
            new object[] { "EaseInOutSine", new double[] { -0.0, 0.9999999999999981, 8.770761894538737e-15, 0.9999999999999976, 0.500000021855695, 0.49999997504231514 } },
            new object[] { "EaseInExpo", new double[] { 0.0009765625, 1.0, 0.0009765629034648438, 0.9999995868521706, 0.03125, 0.031249993544564498 } },
            new object[] { "EaseOutExpo", new double[] { 0.0, 0.9990234375, 4.131478293922797e-07, 0.9990234370965352, 0.96875, 0.9687499935445631 } },
            new object[] { "EaseInOutExpo", new double[] { 0.00048828125, 0.99951171875, 0.0004882816534649272, 0.9995117183465351, 0.5, 0.4999997934260853 } },
            new object[] { "EaseInCirc", new double[] { -0.0, 1.0, 1.7763568394002505e-15, 0.9996547330221436, 0.1339745962155614, 0.1339745790091832 } },
            new object[] { "EaseOutCirc", new double[] { 0.0, 1.0, 0.0003452669778563649, 0.9999999999999982, 0.8660254037844386, 0.8660253865780592 } },
            new object[] { "EaseInOutCirc", new double[] { -0.0, 1.0, 3.552713678800501e-15, 0.9999999999999964, 0.5, 0.4998273665110718 } },
            new object[] { "Linear", new double[] { 0.0, 1.0, 5.960464477539063e-08, 0.9999999403953552, 0.5, 0.4999999701976776 } },
            new object[] { "Spring", new double[] { 0.0, 1.0, 2.1352174927697894e-07, 1.0000000119209247, 1.0510158072721827, 1.0510157832312705 } },
            new object[] { "EaseOutBounce", new double[] { 0.0, 1.000000011175873, 2.6867397195928788e-14, 0.9999999701976918, 0.7656250111758729, 0.7656250316649835 } },
            new object[] { "EaseInBack", new double[] { -0.0, 1.0, -6.045226138627068e-15, 0.9999997197640141, -0.08769750595092773, -0.08769751562490816 } },
            new object[] { "EaseOutBack", new double[] { 0.0, 1.0, 2.802359858611325e-07, 1.000000000000006, 1.0876975059509277, 1.0876974962769432 } },
            new object[] { "EaseInOutBack", new double[] { -0.0, 1.0, -1.8437937406215865e-14, 1.0000000000000184, 0.5, 0.49999983325872 } },
            new object[] { "EaseOutElastic", new double[] { 0.0, 1.0, 4.1314855492302627e-07, 1.0004882801480524, 1.0156250045580277, 1.0156250246780687 } },
        };

        // Source: the curves' own documentation: every curve runs from 0 to 1
        // exactly, the exponential ones 1/1024 short at their open ends.
        static readonly object[][] s_Ends =
        {
            new object[] { "EaseInExpo", 0.0009765625f, 1f },
            new object[] { "EaseOutExpo", 0f, 0.9990234375f },
            new object[] { "EaseInOutExpo", 0.00048828125f, 0.99951171875f },
        };

        static Curve Named(string name)
        {
            return (Curve)Delegate.CreateDelegate(typeof(Curve), typeof(Tween), name);
        }

        // A few units in the last place of the range 0..1 (or of the value when larger).
        static void Near(double expected, float actual, string what)
        {
            double unit = Math.Pow(2, -23) * Math.Max(1.0, Math.Abs(expected));
            Assert.AreEqual(expected, actual, 4 * unit, what);
        }

        static string Describe(string curve, float v)
        {
            return curve + " at " + v.ToString("R", CultureInfo.InvariantCulture);
        }

        [Test]
        public void EveryCurveMatchesItsClosedForm()
        {
            foreach (object[] row in s_Golden)
            {
                string name = (string)row[0];
                double[] expected = (double[])row[1];
                Curve curve = Named(name);
                for (int i = 0; i < s_Points.Length; ++i)
                    Near(expected[i], curve(0f, 1f, s_Points[i]), Describe(name, s_Points[i]));
            }
        }

        [Test]
        public void EveryCurveEndsExactlyOnItsEnds()
        {
            foreach (string name in Enum.GetNames(typeof(Tween.EasingCurve)))
            {
                if (name == "Punch")
                    continue;
                float atStart = 0f;
                float atEnd = 1f;
                foreach (object[] row in s_Ends)
                {
                    if ((string)row[0] == name)
                    {
                        atStart = (float)row[1];
                        atEnd = (float)row[2];
                    }
                }
                Curve curve = Named(name);
                Assert.AreEqual(atStart, curve(0f, 1f, 0f), Describe(name, 0f));
                Assert.AreEqual(atEnd, curve(0f, 1f, 1f), Describe(name, 1f));
            }
        }

        [Test]
        public void PolynomialInOutCurvesMeetAtTheMiddle()
        {
            foreach (string name in new[] { "EaseInOutQuad", "EaseInOutCubic", "EaseInOutQuart", "EaseInOutQuint" })
                Assert.AreEqual(3f, Named(name)(2f, 4f, 0.5f), name);
        }

        // Reversed ranges use only the signed change.
        [Test]
        public void ReversedRangesMirrorTheForwardOnes()
        {
            foreach (string name in Enum.GetNames(typeof(Tween.EasingCurve)))
            {
                if (name == "Punch")
                    continue;
                Curve curve = Named(name);
                foreach (float v in new[] { 0.3f, 0.7f })
                    Near(1.0 - curve(0f, 1f, v), curve(1f, 0f, v), Describe(name, v));
            }
        }

        // curve, start, end, progress, expected, tolerance (0: exact). Source: the curves' documentation.
        static readonly object[][] s_Documented =
        {
            new object[] { "Linear", 0f, 10f, 1.5f, 10f, 0f },
            new object[] { "Linear", 0f, 10f, -0.5f, 0f, 0f },
            new object[] { "EaseOutBounce", 0f, 1f, 0.2f, 0.3025f, 5e-7f },
            new object[] { "EaseOutBounce", 0f, 1f, 0.5f, 0.765625f, 5e-7f },
            new object[] { "EaseOutBounce", 0f, 1f, 0.8f, 0.94f, 5e-7f },
            new object[] { "EaseOutBounce", 0f, 1f, 0.95f, 0.98453125f, 5e-7f },
            new object[] { "EaseInBack", 0f, 1f, 0.5f, -0.0877f, 1e-4f },
            new object[] { "EaseOutElastic", 0f, 1f, 0.1f, 1.25f, 5e-7f },
            new object[] { "EaseOutElastic", 0f, 1f, 0.5f, 1.015625f, 5e-7f },
            new object[] { "Spring", 0f, 1f, 0.5f, 1.051f, 1e-3f },
            new object[] { "Spring", 0f, 1f, 0.75f, 0.986f, 1e-3f },
            new object[] { "Spring", 0f, 1f, 2f, 1f, 0f },
            new object[] { "Spring", 0f, 1f, -1f, 0f, 0f },
            new object[] { "EaseInQuad", 0f, 1f, 2f, 4f, 0f },
            // Bounce thresholds (1/2.75, 2/2.75, 2.5/2.75) and the floats just below: the arcs meet.
            new object[] { "EaseOutBounce", 0f, 1f, 0.36363637f, 1f, 5e-7f },
            new object[] { "EaseOutBounce", 0f, 1f, 0.36363634f, 0.9999998956918743f, 5e-7f },
            new object[] { "EaseOutBounce", 0f, 1f, 0.72727275f, 0.9999999627471026f, 5e-7f },
            new object[] { "EaseOutBounce", 0f, 1f, 0.7272727f, 0.9999998509884103f, 5e-7f },
            new object[] { "EaseOutBounce", 0f, 1f, 0.9090909f, 0.9999999701976918f, 5e-7f },
            new object[] { "EaseOutBounce", 0f, 1f, 0.90909088f, 0.9999999627471026f, 5e-7f },
            new object[] { "CircularLerp", 350f, 10f, 0.5f, 360f, 0f },
            new object[] { "CircularLerp", 350f, 10f, 1f, 370f, 0f },
            new object[] { "CircularLerp", 10f, 350f, 0.5f, 0f, 0f },
            new object[] { "CircularLerp", 0f, 180f, 0.5f, 90f, 0f },
            new object[] { "CircularLerp", 180f, 0f, 0.25f, 135f, 0f },
        };

        [Test]
        public void CurvesGiveTheirDocumentedValues()
        {
            foreach (object[] row in s_Documented)
            {
                string name = (string)row[0];
                float value = Named(name)((float)row[1], (float)row[2], (float)row[3]);
                string what = Describe(name, (float)row[3]) + " from " + row[1] + " to " + row[2];
                if ((float)row[5] == 0f)
                    Assert.AreEqual((float)row[4], value, what);
                else
                    Assert.AreEqual((float)row[4], value, (float)row[5], what);
            }
        }

        // Source: curve_table.py's punch values, and 0 exactly at the ends.
        [Test]
        public void PunchDecaysAndIsZeroAtBothEnds()
        {
            double[] expected = { 0.0, 0.0, 1.2483562303518901e-06, 0.0008457290141293572, -0.02706329191967524,
                                  -0.02706328775745066 };
            for (int i = 0; i < s_Points.Length; ++i)
                Near(expected[i], Tween.PunchCurve(1f, s_Points[i]), Describe("PunchCurve", s_Points[i]));
            Assert.AreEqual(0f, Tween.PunchCurve(3f, 0f));
            Assert.AreEqual(0f, Tween.PunchCurve(3f, 1f));
            Near(-3 * 0.02706329191967524, Tween.PunchCurve(3f, 0.5f), "amplitude 3");
        }

        // Past the end the square roots go negative; Linear and Spring clamp instead.
        [Test]
        public void CircularCurvesAreNotANumberOnceTheirRootGoesNegative()
        {
            Assert.IsNaN(Tween.EaseInCirc(0f, 1f, 1.5f));
            Assert.IsNaN(Tween.EaseOutCirc(0f, 1f, 2.5f));
            Assert.IsNaN(Tween.EaseInOutCirc(0f, 1f, 1.6f));
            Assert.IsFalse(float.IsNaN(Tween.EaseOutCirc(0f, 1f, 1.5f)), "1 - w^2 is still 0.75");
        }
    }
}
