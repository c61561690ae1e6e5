using System.Globalization;
using System.Runtime.InteropServices;

namespace KestromEngine
{
    // An axis-aligned rectangle, laid out as the engine's Rectf (x, y, width,
    // height). (x, y) is the corner with the smallest coordinates while width
    // and height are positive; negative sizes are stored as they are.
    [StructLayout(LayoutKind.Sequential)]
    public struct Rect
    {
        // Named apart from the properties of the same meaning; the order is the layout.
        float m_X;
        float m_Y;
        float m_Width;
        float m_Height;

        public Rect(float left, float top, float width, float height)
        {
            m_X = left;
            m_Y = top;
            m_Width = width;
            m_Height = height;
        }

        public Rect(Rect source)
        {
            m_X = source.m_X;
            m_Y = source.m_Y;
            m_Width = source.m_Width;
            m_Height = source.m_Height;
        }

        public static Rect MinMaxRect(float left, float top, float right, float bottom)
        {
            return new Rect(left, top, right - left, bottom - top);
        }

        public float x { get { return m_X; } set { m_X = value; } }
        public float y { get { return m_Y; } set { m_Y = value; } }
        public float width { get { return m_Width; } set { m_Width = value; } }
        public float height { get { return m_Height; } set { m_Height = value; } }

        // Moving the minimum edge keeps the opposite edge where it was.
        public float xMin
        {
            get { return m_X; }
            set
            {
                float right = m_X + m_Width;
                m_X = value;
                m_Width = right - value;
            }
        }

        public float yMin
        {
            get { return m_Y; }
            set
            {
                float bottom = m_Y + m_Height;
                m_Y = value;
                m_Height = bottom - value;
            }
        }

        // Moving the maximum edge changes only the size.
        public float xMax
        {
            get { return m_Width + m_X; }
            set { m_Width = value - m_X; }
        }

        public float yMax
        {
            get { return m_Height + m_Y; }
            set { m_Height = value - m_Y; }
        }

        public override string ToString()
        {
            return string.Format(CultureInfo.InvariantCulture, "(x:{0}, y:{1}, width:{2}, height:{3})",
                                 m_X, m_Y, m_Width, m_Height);
        }

        // The right and bottom edges lie outside; a negative size contains nothing.
        public bool Contains(Vector2 point)
        {
            return point.x >= m_X && point.x < m_X + m_Width && point.y >= m_Y && point.y < m_Y + m_Height;
        }

        // Mixed in the order x, width, y, height.
        public override int GetHashCode()
        {
            return FloatHash.OfFour(m_X, m_Width, m_Y, m_Height);
        }

        public override bool Equals(object other)
        {
            if (!(other is Rect))
                return false;
            Rect rect = (Rect)other;
            return m_X.Equals(rect.m_X) && m_Y.Equals(rect.m_Y) && m_Width.Equals(rect.m_Width) &&
                   m_Height.Equals(rect.m_Height);
        }

        // Scripts compare rectangles with != under ordinary float comparison
        // (a NaN field always differs). The language requires == beside it; it
        // is exactly the negation.
        public static bool operator !=(Rect lhs, Rect rhs)
        {
            return lhs.m_X != rhs.m_X || lhs.m_Y != rhs.m_Y || lhs.m_Width != rhs.m_Width || lhs.m_Height != rhs.m_Height;
        }

        public static bool operator ==(Rect lhs, Rect rhs)
        {
            return !(lhs != rhs);
        }
    }
}
