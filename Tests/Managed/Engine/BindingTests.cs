using System;
using System.Globalization;
using System.Reflection;
using System.Runtime.InteropServices;
using KestromEngine;
using NUnit.Framework;

namespace KestromEngine.Tests
{
    // Internal calls read and write these types in place: the sizes and field
    // offsets must match the engine's native math types.
    [TestFixture]
    public class LayoutTests
    {
        [TestCase(typeof(Vector2), 8, "x@0 y@4")]
        [TestCase(typeof(Vector3), 12, "x@0 y@4 z@8")]
        [TestCase(typeof(Vector4), 16, "x@0 y@4 z@8 w@12")]
        [TestCase(typeof(Quaternion), 16, "x@0 y@4 z@8 w@12")]
        [TestCase(typeof(Color), 16, "r@0 g@4 b@8 a@12")]
        [TestCase(typeof(Color32), 4, "r@0 g@1 b@2 a@3")]
        [TestCase(typeof(Rect), 16, "m_X@0 m_Y@4 m_Width@8 m_Height@12")]
        [TestCase(typeof(Bounds), 24, "m_Center@0 m_Extents@12")]
        [TestCase(typeof(Plane), 16, "m_Normal@0 m_Distance@12")]
        [TestCase(typeof(Ray), 24, "m_Origin@0 m_Direction@12")]
        [TestCase(typeof(Matrix4x4), 64, "m00@0 m10@4 m20@8 m30@12 m01@16 m11@20 m21@24 m31@28 " +
                                         "m02@32 m12@36 m22@40 m32@44 m03@48 m13@52 m23@56 m33@60")]
        public void FieldsAreConsecutiveInOrder(Type type, int size, string fieldOffsets)
        {
            Assert.AreEqual(size, Marshal.SizeOf(type));
            foreach (string entry in fieldOffsets.Split(' '))
            {
                string[] nameAndOffset = entry.Split('@');
                int offset = int.Parse(nameAndOffset[1], CultureInfo.InvariantCulture);
                Assert.AreEqual(new IntPtr(offset), Marshal.OffsetOf(type, nameAndOffset[0]), entry);
            }
        }
    }

    // The native side binds internal calls by "KestromEngine." + class + "::"
    // + member, so a misspelt or non-extern member would only fail once the
    // engine calls it.
    [TestFixture]
    public class InternalCallDeclarationTests
    {
        [TestCase(typeof(Quaternion), "INTERNAL_CALL_AngleAxis")]
        [TestCase(typeof(Quaternion), "INTERNAL_CALL_FromToRotation")]
        [TestCase(typeof(Quaternion), "INTERNAL_CALL_LookRotation")]
        [TestCase(typeof(Quaternion), "INTERNAL_CALL_Inverse")]
        [TestCase(typeof(Quaternion), "INTERNAL_CALL_Internal_ToEulerRad")]
        [TestCase(typeof(Quaternion), "INTERNAL_CALL_Internal_FromEulerRad")]
        [TestCase(typeof(Matrix4x4), "INTERNAL_CALL_Inverse")]
        [TestCase(typeof(Matrix4x4), "INTERNAL_CALL_TRS")]
        [TestCase(typeof(Random), "Range")]
        [TestCase(typeof(Random), "RandomRangeInt")]
        [TestCase(typeof(Time), "get_deltaTime")]
        public void MemberIsStaticInternalCall(Type type, string name)
        {
            bool found = false;
            foreach (MethodInfo method in type.GetMethods(BindingFlags.Static | BindingFlags.Public | BindingFlags.NonPublic))
            {
                if (method.Name != name || (method.GetMethodImplementationFlags() & MethodImplAttributes.InternalCall) == 0)
                    continue;
                found = true;
                foreach (ParameterInfo parameter in method.GetParameters())
                {
                    // Value types cross by reference, so the native side gets a pointer.
                    if (parameter.ParameterType.IsValueType && parameter.ParameterType != typeof(float) &&
                        parameter.ParameterType != typeof(int))
                        Assert.Fail("{0} takes {1} by value", name, parameter.ParameterType);
                }
            }
            Assert.IsTrue(found, "{0}.{1} is not an internal call", type.Name, name);
        }
    }
}
