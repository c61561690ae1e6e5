using System.Globalization;
using System.Runtime.InteropServices;

namespace KestromEngine
{
    // An axis-aligned box [center - extents, center + extents], laid out as
    // the engine's AABB.
    [StructLayout(LayoutKind.Sequential)]
    public struct Bounds
    {
        // Named apart from the properties of the same meaning; the order is the layout.
        Vector3 m_Center;
        Vector3 m_Extents;

        public Bounds(Vector3 center, Vector3 size)
        {
            m_Center = center;
            m_Extents = size * 0.5f;
        }

        public override int GetHashCode()
        {
            return m_Center.GetHashCode() ^ (m_Extents.GetHashCode() << 2);
        }

        public override bool Equals(object other)
        {
            if (!(other is Bounds))
                return false;
            Bounds bounds = (Bounds)other;
            return m_Center.Equals(bounds.m_Center) && m_Extents.Equals(bounds.m_Extents);
        }

        public Vector3 center { get { return m_Center; } set { m_Center = value; } }
        public Vector3 size { get { return m_Extents * 2f; } }
        public Vector3 extents { get { return m_Extents; } set { m_Extents = value; } }

        public Vector3 min
        {
            get { return m_Center - m_Extents; }
            set { SetMinMax(value, max); }
        }

        public Vector3 max
        {
            get { return m_Center + m_Extents; }
            set { SetMinMax(min, value); }
        }

        // Extents first, then the center from min, so the box lands exactly on
        // the given corners.
        public void SetMinMax(Vector3 min, Vector3 max)
        {
            m_Extents = (max - min) * 0.5f;
            m_Center = min + m_Extents;
        }

        public void Encapsulate(Vector3 point)
        {
            SetMinMax(Vector3.Min(min, point), Vector3.Max(max, point));
        }

        public override string ToString()
        {
            return string.Format(CultureInfo.InvariantCulture, "Center: {0}, Extents: {1}", m_Center, m_Extents);
        }
    }
}
