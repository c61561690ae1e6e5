using System;
using System.Globalization;
using System.Threading;
using KestromEngine;
using NUnit.Framework;

namespace KestromEngine.Tests
{
    // Comparisons the value-type tests need beyond NUnit's: exact bit
    // patterns (to tell -0 from +0) and per-component tolerances.
    static class FloatAssert
    {
        // Computed through the class library's byte conversion, independently
        // of the engine's own hash helper.
        public static int Bits(float value)
        {
            return BitConverter.ToInt32(BitConverter.GetBytes(value), 0);
        }

        // Same bit pattern, or both NaN.
        public static void Same(float expected, float actual, string what = "")
        {
            if (float.IsNaN(expected) && float.IsNaN(actual))
                return;
            Assert.AreEqual(Bits(expected), Bits(actual),
                string.Format(CultureInfo.InvariantCulture, "{0} expected {1:R} (bits {2:X8}) but was {3:R} (bits {4:X8})",
                    what, expected, Bits(expected), actual, Bits(actual)));
        }

        public static void Same(Vector3 expected, Vector3 actual)
        {
            Same(expected.x, actual.x, "x");
            Same(expected.y, actual.y, "y");
            Same(expected.z, actual.z, "z");
        }

        public static void Near(Vector3 expected, Vector3 actual, float tolerance)
        {
            Assert.AreEqual(expected.x, actual.x, tolerance, "x");
            Assert.AreEqual(expected.y, actual.y, tolerance, "y");
            Assert.AreEqual(expected.z, actual.z, tolerance, "z");
        }

        public static void Near(Quaternion expected, Quaternion actual, float tolerance)
        {
            Assert.AreEqual(expected.x, actual.x, tolerance, "x");
            Assert.AreEqual(expected.y, actual.y, tolerance, "y");
            Assert.AreEqual(expected.z, actual.z, tolerance, "z");
            Assert.AreEqual(expected.w, actual.w, tolerance, "w");
        }
    }

    // Runs a formatting call under a comma-decimal culture whatever the process
    // culture is, so the text-form tests check invariance even under the C locale.
    static class CommaCulture
    {
        public static T Run<T>(Func<T> action)
        {
            CultureInfo saved = Thread.CurrentThread.CurrentCulture;
            Thread.CurrentThread.CurrentCulture = new CultureInfo("de-DE");
            try
            {
                return action();
            }
            finally
            {
                Thread.CurrentThread.CurrentCulture = saved;
            }
        }
    }
}
