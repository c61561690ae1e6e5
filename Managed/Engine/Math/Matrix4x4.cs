using System;
using System.Globalization;
using System.Runtime.CompilerServices;
using System.Runtime.InteropServices;

namespace KestromEngine
{
    // A 4x4 transformation matrix stored column by column (mRC is row R,
    // column C), laid out as the engine's Matrix4x4f. Points are column
    // vectors, so the translation sits in m03, m13, m23.
    [StructLayout(LayoutKind.Sequential)]
    public struct Matrix4x4
    {
        public float m00;
        public float m10;
        public float m20;
        public float m30;
        public float m01;
        public float m11;
        public float m21;
        public float m31;
        public float m02;
        public float m12;
        public float m22;
        public float m32;
        public float m03;
        public float m13;
        public float m23;
        public float m33;

        // Only the storage position is checked, so (4, 0) is accepted and reads
        // position 4, which is m01.
        public float this[int row, int column]
        {
            get { return this[row + column * 4]; }
        }

        public float this[int index]
        {
            get
            {
                switch (index)
                {
                    case 0: return m00;
                    case 1: return m10;
                    case 2: return m20;
                    case 3: return m30;
                    case 4: return m01;
                    case 5: return m11;
                    case 6: return m21;
                    case 7: return m31;
                    case 8: return m02;
                    case 9: return m12;
                    case 10: return m22;
                    case 11: return m32;
                    case 12: return m03;
                    case 13: return m13;
                    case 14: return m23;
                    case 15: return m33;
                    default:
                        throw new IndexOutOfRangeException(
                            string.Format(CultureInfo.InvariantCulture, "Matrix4x4 index {0} is outside 0 to 15", index));
                }
            }
        }

        public override int GetHashCode()
        {
            return FloatHash.Combine(GetColumn(0).GetHashCode(), GetColumn(1).GetHashCode(),
                                     GetColumn(2).GetHashCode(), GetColumn(3).GetHashCode());
        }

        // Column by column as Vector4 values, so NaN elements equal themselves.
        public override bool Equals(object other)
        {
            if (!(other is Matrix4x4))
                return false;
            Matrix4x4 matrix = (Matrix4x4)other;
            for (int column = 0; column < 4; ++column)
            {
                if (!GetColumn(column).Equals(matrix.GetColumn(column)))
                    return false;
            }
            return true;
        }

        public static Matrix4x4 Inverse(Matrix4x4 m)
        {
            return INTERNAL_CALL_Inverse(ref m);
        }

        [MethodImpl(MethodImplOptions.InternalCall)]
        static extern Matrix4x4 INTERNAL_CALL_Inverse(ref Matrix4x4 m);

        public Matrix4x4 inverse
        {
            get { return Inverse(this); }
        }

        public Vector4 GetColumn(int i)
        {
            return new Vector4(this[0, i], this[1, i], this[2, i], this[3, i]);
        }

        // Projective: divides by the transformed w, unguarded, so a zero w
        // gives infinities or NaN.
        public Vector3 MultiplyPoint(Vector3 v)
        {
            float x = m00 * v.x + m01 * v.y + m02 * v.z + m03;
            float y = m10 * v.x + m11 * v.y + m12 * v.z + m13;
            float z = m20 * v.x + m21 * v.y + m22 * v.z + m23;
            float w = m30 * v.x + m31 * v.y + m32 * v.z + m33;
            w = 1f / w;
            return new Vector3(x * w, y * w, z * w);
        }

        public Vector3 MultiplyPoint3x4(Vector3 v)
        {
            return new Vector3(m00 * v.x + m01 * v.y + m02 * v.z + m03,
                               m10 * v.x + m11 * v.y + m12 * v.z + m13,
                               m20 * v.x + m21 * v.y + m22 * v.z + m23);
        }

        public static Matrix4x4 identity
        {
            get
            {
                Matrix4x4 matrix = new Matrix4x4();
                matrix.m00 = 1f;
                matrix.m11 = 1f;
                matrix.m22 = 1f;
                matrix.m33 = 1f;
                return matrix;
            }
        }

        // Scales by s, rotates by q, then translates by pos.
        public static Matrix4x4 TRS(Vector3 pos, Quaternion q, Vector3 s)
        {
            return INTERNAL_CALL_TRS(ref pos, ref q, ref s);
        }

        [MethodImpl(MethodImplOptions.InternalCall)]
        static extern Matrix4x4 INTERNAL_CALL_TRS(ref Vector3 pos, ref Quaternion q, ref Vector3 s);

        // Row by row, one line per row.
        public override string ToString()
        {
            object[] elements = new object[16];
            for (int index = 0; index < 16; ++index)
                elements[index] = this[index / 4, index % 4];
            return string.Format(CultureInfo.InvariantCulture,
                "{0}\t{1}\t{2}\t{3}\n{4}\t{5}\t{6}\t{7}\n{8}\t{9}\t{10}\t{11}\n{12}\t{13}\t{14}\t{15}\n", elements);
        }

        // The product transforms a point by rhs first, then by lhs.
        public static Matrix4x4 operator *(Matrix4x4 lhs, Matrix4x4 rhs)
        {
            Matrix4x4 result;
            result.m00 = RowTimesColumn(lhs, 0, rhs, 0);
            result.m10 = RowTimesColumn(lhs, 1, rhs, 0);
            result.m20 = RowTimesColumn(lhs, 2, rhs, 0);
            result.m30 = RowTimesColumn(lhs, 3, rhs, 0);
            result.m01 = RowTimesColumn(lhs, 0, rhs, 1);
            result.m11 = RowTimesColumn(lhs, 1, rhs, 1);
            result.m21 = RowTimesColumn(lhs, 2, rhs, 1);
            result.m31 = RowTimesColumn(lhs, 3, rhs, 1);
            result.m02 = RowTimesColumn(lhs, 0, rhs, 2);
            result.m12 = RowTimesColumn(lhs, 1, rhs, 2);
            result.m22 = RowTimesColumn(lhs, 2, rhs, 2);
            result.m32 = RowTimesColumn(lhs, 3, rhs, 2);
            result.m03 = RowTimesColumn(lhs, 0, rhs, 3);
            result.m13 = RowTimesColumn(lhs, 1, rhs, 3);
            result.m23 = RowTimesColumn(lhs, 2, rhs, 3);
            result.m33 = RowTimesColumn(lhs, 3, rhs, 3);
            return result;
        }

        static float RowTimesColumn(Matrix4x4 lhs, int row, Matrix4x4 rhs, int column)
        {
            return lhs[row, 0] * rhs[0, column] + lhs[row, 1] * rhs[1, column] + lhs[row, 2] * rhs[2, column] +
                   lhs[row, 3] * rhs[3, column];
        }
    }
}
