using System.Globalization;
using System.Runtime.InteropServices;

namespace KestromEngine
{
    // A floating-point colour, laid out as the engine's ColorRGBAf. Channels
    // are nominally 0 to 1 but never limited.
    [StructLayout(LayoutKind.Sequential)]
    public struct Color
    {
        public float r;
        public float g;
        public float b;
        public float a;

        public Color(float r, float g, float b, float a)
        {
            this.r = r;
            this.g = g;
            this.b = b;
            this.a = a;
        }

        public Color(float r, float g, float b)
        {
            this.r = r;
            this.g = g;
            this.b = b;
            a = 1f;
        }

        public override string ToString()
        {
            return string.Format(CultureInfo.InvariantCulture, "RGBA({0}, {1}, {2}, {3})", r, g, b, a);
        }

        public override int GetHashCode()
        {
            return ((Vector4)this).GetHashCode();
        }

        public override bool Equals(object other)
        {
            if (!(other is Color))
                return false;
            Color color = (Color)other;
            return r.Equals(color.r) && g.Equals(color.g) && b.Equals(color.b) && a.Equals(color.a);
        }

        public static Color Lerp(Color a, Color b, float t)
        {
            t = Mathf.Clamp01(t);
            return new Color(a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t, a.a + (b.a - a.a) * t);
        }

        public static Color red { get { return new Color(1f, 0f, 0f, 1f); } }
        public static Color blue { get { return new Color(0f, 0f, 1f, 1f); } }
        public static Color white { get { return new Color(1f, 1f, 1f, 1f); } }
        public static Color black { get { return new Color(0f, 0f, 0f, 1f); } }
        // Green and blue are the floats of 235/255 and 4/255.
        public static Color yellow { get { return new Color(1f, 0.921568632f, 0.0156862754f, 1f); } }
        public static Color grey { get { return new Color(0.5f, 0.5f, 0.5f, 1f); } }

        public static Color operator +(Color a, Color b)
        {
            return new Color(a.r + b.r, a.g + b.g, a.b + b.b, a.a + b.a);
        }

        public static implicit operator Vector4(Color c)
        {
            return new Vector4(c.r, c.g, c.b, c.a);
        }
    }

    // An 8-bit colour, laid out as the engine's ColorRGBA32. Equality and hash
    // are the runtime's field-by-field defaults.
    [StructLayout(LayoutKind.Sequential)]
    public struct Color32
    {
        public byte r;
        public byte g;
        public byte b;
        public byte a;

        public Color32(byte r, byte g, byte b, byte a)
        {
            this.r = r;
            this.g = g;
            this.b = b;
            this.a = a;
        }

        public override string ToString()
        {
            return string.Format(CultureInfo.InvariantCulture, "RGBA({0}, {1}, {2}, {3})", r, g, b, a);
        }

        public static implicit operator Color32(Color c)
        {
            return new Color32(ChannelToByte(c.r), ChannelToByte(c.g), ChannelToByte(c.b), ChannelToByte(c.a));
        }

        // Limited to [0, 1], scaled and truncated (127.5 gives 127). NaN fails
        // both limits of Clamp01 and is mapped to 0 explicitly, since casting
        // NaN to an integer is undefined.
        static byte ChannelToByte(float channel)
        {
            float scaled = Mathf.Clamp01(channel) * 255f;
            if (float.IsNaN(scaled))
                return 0;
            return (byte)scaled;
        }
    }
}
