using System;
using KestromEngine;
using NUnit.Framework;

namespace KestromEngine.Tests
{
    // Text forms must read the same under a comma-decimal culture. Each check
    // runs under de-DE explicitly, and the whole suite runs again under the
    // de_DE locale.
    [TestFixture]
    public class TextFormTests
    {
        static void AssertText(string expected, Func<string> format)
        {
            Assert.AreEqual(expected, CommaCulture.Run(format));
            Assert.AreEqual(expected, format());
        }

        [Test]
        public void VectorForms()
        {
            AssertText("(1.5, -2)", () => new Vector2(1.5f, -2f).ToString());
            AssertText("(0.25, 1E+20, -0.125)", () => new Vector3(0.25f, 1e20f, -0.125f).ToString());
            AssertText("(1.5, 2.5, 3.5, NaN)", () => new Vector4(1.5f, 2.5f, 3.5f, float.NaN).ToString());
        }

        [Test]
        public void RotationAndMatrixForms()
        {
            AssertText("(0, 0, 0.5, 0.75)", () => new Quaternion(0f, 0f, 0.5f, 0.75f).ToString());

            Matrix4x4 matrix = Matrix4x4.identity;
            matrix.m03 = 2.5f;
            matrix.m10 = -0.5f;
            AssertText("1\t0\t0\t2.5\n-0.5\t1\t0\t0\n0\t0\t1\t0\n0\t0\t0\t1\n", () => matrix.ToString());
        }

        [Test]
        public void ColorAndShapeForms()
        {
            AssertText("RGBA(0.5, 0.25, 1, 1)", () => new Color(0.5f, 0.25f, 1f).ToString());
            AssertText("RGBA(127, 255, 0, 255)", () => ((Color32)new Color(0.5f, 1.2f, -1f, 1f)).ToString());
            AssertText("(x:0.5, y:1.5, width:-2.25, height:3)", () => new Rect(0.5f, 1.5f, -2.25f, 3f).ToString());
            AssertText("Center: (0.5, 0, 0), Extents: (1.5, 1, 0.5)",
                       () => new Bounds(new Vector3(0.5f, 0f, 0f), new Vector3(3f, 2f, 1f)).ToString());
            AssertText("Origin: (0.5, 0, 0), Dir: (0, 0, -1)",
                       () => new Ray(new Vector3(0.5f, 0f, 0f), new Vector3(0f, 0f, -2.5f)).ToString());
        }
    }
}
