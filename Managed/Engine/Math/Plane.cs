using System.Runtime.InteropServices;

namespace KestromEngine
{
    // A plane: a point p lies on it when Dot(normal, p) + distance = 0.
    // Equality, hash and text are the runtime's defaults.
    [StructLayout(LayoutKind.Sequential)]
    public struct Plane
    {
        // Named apart from the properties of the same meaning; the order is the layout.
        Vector3 m_Normal;
        float m_Distance;

        public Plane(Vector3 inNormal, Vector3 inPoint) : this()
        {
            SetNormalAndPosition(inNormal, inPoint);
        }

        // The setter takes the normal as given, without normalising.
        public Vector3 normal { get { return m_Normal; } set { m_Normal = value; } }
        public float distance { get { return m_Distance; } set { m_Distance = value; } }

        // The distance is taken with the normal as passed, not the normalised
        // one, so with a non-unit normal inPoint is off the plane; scripts were
        // written against this behaviour.
        public void SetNormalAndPosition(Vector3 inNormal, Vector3 inPoint)
        {
            m_Normal = Vector3.Normalize(inNormal);
            m_Distance = -Vector3.Dot(inNormal, inPoint);
        }

        // Signed: positive on the side the normal points to.
        public float GetDistanceToPoint(Vector3 inPt)
        {
            return Vector3.Dot(m_Normal, inPt) + m_Distance;
        }

        // enter is written on every path: 0 when the ray runs parallel, the
        // (negative) distance when the plane lies behind the origin.
        public bool Raycast(Ray ray, out float enter)
        {
            float alignment = Vector3.Dot(ray.direction, m_Normal);
            float offset = -Vector3.Dot(ray.origin, m_Normal) - m_Distance;
            if (Mathf.Approximately(alignment, 0f))
            {
                enter = 0f;
                return false;
            }
            enter = offset / alignment;
            return enter > 0f;
        }
    }
}
