using System.Globalization;
using System.Runtime.CompilerServices;
using System.Runtime.InteropServices;

namespace KestromEngine
{
    // A rotation (x, y, z vector part, w scalar part), laid out as the engine's
    // quaternion. Simple algebra is computed here; building and inverting
    // rotations and the Euler conversions are internal calls. Nothing keeps a
    // quaternion normalised.
    [StructLayout(LayoutKind.Sequential)]
    public struct Quaternion
    {
        public float x;
        public float y;
        public float z;
        public float w;

        // Dot products at or below this count as different rotations.
        const float kSameRotationDot = 0.999998987f;
        const float kRadiansToDegrees = 57.2957802f;
        const float kDegreesToRadians = 0.0174532924f;

        public Quaternion(float x, float y, float z, float w)
        {
            this.x = x;
            this.y = y;
            this.z = z;
            this.w = w;
        }

        public static Quaternion identity
        {
            get { return new Quaternion(0f, 0f, 0f, 1f); }
        }

        public static float Dot(Quaternion a, Quaternion b)
        {
            return a.x * b.x + a.y * b.y + a.z * b.z + a.w * b.w;
        }

        // angle in degrees.
        public static Quaternion AngleAxis(float angle, Vector3 axis)
        {
            return INTERNAL_CALL_AngleAxis(angle, ref axis);
        }

        [MethodImpl(MethodImplOptions.InternalCall)]
        static extern Quaternion INTERNAL_CALL_AngleAxis(float angle, ref Vector3 axis);

        public static Quaternion FromToRotation(Vector3 fromDirection, Vector3 toDirection)
        {
            return INTERNAL_CALL_FromToRotation(ref fromDirection, ref toDirection);
        }

        [MethodImpl(MethodImplOptions.InternalCall)]
        static extern Quaternion INTERNAL_CALL_FromToRotation(ref Vector3 fromDirection, ref Vector3 toDirection);

        // Always looks with world up as the up direction.
        public static Quaternion LookRotation(Vector3 forward)
        {
            Vector3 upwards = Vector3.up;
            return INTERNAL_CALL_LookRotation(ref forward, ref upwards);
        }

        [MethodImpl(MethodImplOptions.InternalCall)]
        static extern Quaternion INTERNAL_CALL_LookRotation(ref Vector3 forward, ref Vector3 upwards);

        public static Quaternion Inverse(Quaternion rotation)
        {
            return INTERNAL_CALL_Inverse(ref rotation);
        }

        [MethodImpl(MethodImplOptions.InternalCall)]
        static extern Quaternion INTERNAL_CALL_Inverse(ref Quaternion rotation);

        public override string ToString()
        {
            return string.Format(CultureInfo.InvariantCulture, "({0}, {1}, {2}, {3})", x, y, z, w);
        }

        public Vector3 eulerAngles
        {
            get { return Internal_ToEulerRad(this) * kRadiansToDegrees; }
        }

        public static Quaternion Euler(float x, float y, float z)
        {
            return Internal_FromEulerRad(new Vector3(x, y, z) * kDegreesToRadians);
        }

        public static Quaternion Euler(Vector3 euler)
        {
            return Internal_FromEulerRad(euler * kDegreesToRadians);
        }

        static Vector3 Internal_ToEulerRad(Quaternion rotation)
        {
            return INTERNAL_CALL_Internal_ToEulerRad(ref rotation);
        }

        [MethodImpl(MethodImplOptions.InternalCall)]
        static extern Vector3 INTERNAL_CALL_Internal_ToEulerRad(ref Quaternion rotation);

        static Quaternion Internal_FromEulerRad(Vector3 euler)
        {
            return INTERNAL_CALL_Internal_FromEulerRad(ref euler);
        }

        [MethodImpl(MethodImplOptions.InternalCall)]
        static extern Quaternion INTERNAL_CALL_Internal_FromEulerRad(ref Vector3 euler);

        public override int GetHashCode()
        {
            return FloatHash.OfFour(x, y, z, w);
        }

        public override bool Equals(object other)
        {
            if (!(other is Quaternion))
                return false;
            Quaternion rotation = (Quaternion)other;
            return x.Equals(rotation.x) && y.Equals(rotation.y) && z.Equals(rotation.z) && w.Equals(rotation.w);
        }

        // Hamilton product: rotating by the result applies rhs first, then lhs.
        public static Quaternion operator *(Quaternion lhs, Quaternion rhs)
        {
            return new Quaternion(
                lhs.w * rhs.x + lhs.x * rhs.w + lhs.y * rhs.z - lhs.z * rhs.y,
                lhs.w * rhs.y + lhs.y * rhs.w + lhs.z * rhs.x - lhs.x * rhs.z,
                lhs.w * rhs.z + lhs.z * rhs.w + lhs.x * rhs.y - lhs.y * rhs.x,
                lhs.w * rhs.w - lhs.x * rhs.x - lhs.y * rhs.y - lhs.z * rhs.z);
        }

        // The rotation matrix of the quaternion applied to the point; a
        // non-unit quaternion also scales and skews it.
        public static Vector3 operator *(Quaternion rotation, Vector3 point)
        {
            float x2 = rotation.x * 2f;
            float y2 = rotation.y * 2f;
            float z2 = rotation.z * 2f;
            float xx = rotation.x * x2;
            float yy = rotation.y * y2;
            float zz = rotation.z * z2;
            float xy = rotation.x * y2;
            float xz = rotation.x * z2;
            float yz = rotation.y * z2;
            float wx = rotation.w * x2;
            float wy = rotation.w * y2;
            float wz = rotation.w * z2;

            Vector3 result;
            result.x = (1f - (yy + zz)) * point.x + (xy - wz) * point.y + (xz + wy) * point.z;
            result.y = (xy + wz) * point.x + (1f - (xx + zz)) * point.y + (yz - wx) * point.z;
            result.z = (xz - wy) * point.x + (yz + wx) * point.y + (1f - (xx + yy)) * point.z;
            return result;
        }

        // Scripts compare rotations with != (a NaN dot product is never
        // "different"). The language requires == beside it; it is exactly the
        // negation.
        public static bool operator !=(Quaternion lhs, Quaternion rhs)
        {
            return Dot(lhs, rhs) <= kSameRotationDot;
        }

        public static bool operator ==(Quaternion lhs, Quaternion rhs)
        {
            return !(lhs != rhs);
        }
    }
}
