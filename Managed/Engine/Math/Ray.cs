using System.Globalization;
using System.Runtime.InteropServices;

namespace KestromEngine
{
    // A half-line for picking. The direction is normalised once, at
    // construction; equality and hash are the runtime's defaults.
    [StructLayout(LayoutKind.Sequential)]
    public struct Ray
    {
        // Named apart from the properties of the same meaning; the order is the layout.
        Vector3 m_Origin;
        Vector3 m_Direction;

        // A direction of length 1e-5 or less is stored as (0, 0, 0).
        public Ray(Vector3 origin, Vector3 direction)
        {
            m_Origin = origin;
            m_Direction = direction.normalized;
        }

        public Vector3 origin { get { return m_Origin; } }
        public Vector3 direction { get { return m_Direction; } }

        public override string ToString()
        {
            return string.Format(CultureInfo.InvariantCulture, "Origin: {0}, Dir: {1}", m_Origin, m_Direction);
        }
    }
}
