using System.Globalization;
using KestromEngine;

namespace ScriptingTests
{
    // The managed math through its internal calls, answered as text.
    public static class MathCalls
    {
        static string Text(Quaternion q)
        {
            return string.Format(CultureInfo.InvariantCulture, "{0:0.####} {1:0.####} {2:0.####} {3:0.####}", q.x, q.y, q.z, q.w);
        }

        static string Text(Vector3 v)
        {
            return string.Format(CultureInfo.InvariantCulture, "{0:0.####} {1:0.####} {2:0.####}", v.x, v.y, v.z);
        }

        public static string AngleAxis() { return Text(Quaternion.AngleAxis(90f, new Vector3(0f, 0f, 2f))); }
        public static string Inverse() { return Text(Quaternion.Inverse(new Quaternion(1f, 2f, 3f, 4f))); }
        public static string LookUp() { return Text(Quaternion.LookRotation(new Vector3(0f, 1f, 0f))); }
        public static string EulerRoundTrip() { return Text(Quaternion.Euler(10f, 20f, 30f).eulerAngles); }
        public static string FromTo() { return Text(Quaternion.FromToRotation(Vector3.right, Vector3.up)); }
        public static string MatrixInverse()
        {
            Matrix4x4 m = Matrix4x4.TRS(new Vector3(1f, 2f, 3f), Quaternion.identity, new Vector3(2f, 2f, 2f));
            return Text(m.inverse.MultiplyPoint(new Vector3(3f, 4f, 5f)));
        }
        public static string Gizmos()
        {
            KestromEngine.Gizmos.DrawLine(Vector3.zero, Vector3.one);
            KestromEngine.Gizmos.color = new Color(1f, 0f, 0f, 1f);
            return "drawn";
        }
    }
}
