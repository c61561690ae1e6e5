using System.Globalization;
using System.Runtime.InteropServices;

namespace KestromEngine
{
    // Four floats, laid out as the engine's Vector4f: matrix columns and the
    // colour hash use it; it has no arithmetic of its own.
    [StructLayout(LayoutKind.Sequential)]
    public struct Vector4
    {
        public float x;
        public float y;
        public float z;
        public float w;

        public Vector4(float x, float y, float z, float w)
        {
            this.x = x;
            this.y = y;
            this.z = z;
            this.w = w;
        }

        public Vector4(float x, float y)
        {
            this.x = x;
            this.y = y;
            z = 0f;
            w = 0f;
        }

        public override int GetHashCode()
        {
            return FloatHash.OfFour(x, y, z, w);
        }

        public override bool Equals(object other)
        {
            if (!(other is Vector4))
                return false;
            Vector4 vector = (Vector4)other;
            return x.Equals(vector.x) && y.Equals(vector.y) && z.Equals(vector.z) && w.Equals(vector.w);
        }

        public override string ToString()
        {
            return string.Format(CultureInfo.InvariantCulture, "({0}, {1}, {2}, {3})", x, y, z, w);
        }

        public static implicit operator Vector3(Vector4 v)
        {
            return new Vector3(v.x, v.y, v.z);
        }
    }
}
