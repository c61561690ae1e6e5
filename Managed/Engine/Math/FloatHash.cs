using System.Runtime.InteropServices;

namespace KestromEngine
{
    // The hash of one float for the value types' hash codes: its IEEE-754 bit
    // pattern as a signed integer. The class library's own float hash folds -0
    // into +0; these hash codes keep them apart.
    [StructLayout(LayoutKind.Explicit)]
    internal struct FloatHash
    {
        [FieldOffset(0)] float m_Value;
        [FieldOffset(0)] int m_Bits;

        public static int Of(float value)
        {
            FloatHash overlay = new FloatHash();
            overlay.m_Value = value;
            return overlay.m_Bits;
        }

        // The four-part mix of Vector4, Quaternion, Color, Rect and Matrix4x4.
        public static int Combine(int a, int b, int c, int d)
        {
            return a ^ (b << 2) ^ (c >> 2) ^ (d >> 1);
        }

        public static int OfFour(float a, float b, float c, float d)
        {
            return Combine(Of(a), Of(b), Of(c), Of(d));
        }
    }
}
