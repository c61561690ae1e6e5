using KestromEngine;

// A rectangle in 3D space, for clipping sprites, texts and controls against
// a panel that may be moved or turned. topLeft, topRight and bottomLeft
// define it; bottomRight is derived. Width and height are measured on first
// read and cached, NaN marking them as not measured yet.
public struct Rect3D
{
    Vector3 m_TopLeft;
    Vector3 m_TopRight;
    Vector3 m_BottomLeft;
    Vector3 m_BottomRight;
    float m_Width;
    float m_Height;

    public Rect3D(Vector3 topLeft, Vector3 topRight, Vector3 bottomLeft)
    {
        m_TopLeft = m_TopRight = m_BottomLeft = m_BottomRight = Vector3.zero;
        m_Width = m_Height = 0f;
        FromPoints(topLeft, topRight, bottomLeft);
    }

    public Rect3D(Rect rect)
    {
        m_TopLeft = m_TopRight = m_BottomLeft = m_BottomRight = Vector3.zero;
        m_Width = m_Height = 0f;
        FromRect(rect);
    }

    public Vector3 topLeft { get { return m_TopLeft; } }
    public Vector3 topRight { get { return m_TopRight; } }
    public Vector3 bottomLeft { get { return m_BottomLeft; } }
    public Vector3 bottomRight { get { return m_BottomRight; } }

    public float width
    {
        get
        {
            if (float.IsNaN(m_Width))
                m_Width = Vector3.Distance(m_TopLeft, m_TopRight);
            return m_Width;
        }
    }

    public float height
    {
        get
        {
            if (float.IsNaN(m_Height))
                m_Height = Vector3.Distance(m_TopLeft, m_BottomLeft);
            return m_Height;
        }
    }

    public void FromPoints(Vector3 topLeft, Vector3 topRight, Vector3 bottomLeft)
    {
        m_TopLeft = topLeft;
        m_TopRight = topRight;
        m_BottomLeft = bottomLeft;
        m_BottomRight = topRight + (bottomLeft - topLeft);
        m_Width = m_Height = float.NaN;
    }

    public void FromRect(Rect rect)
    {
        FromPoints(new Vector3(rect.x, rect.y + rect.height, 0f), new Vector3(rect.x + rect.width, rect.y + rect.height, 0f),
                   new Vector3(rect.x, rect.y, 0f));
    }

    // The axis-aligned rectangle spanned by the corners as they lie in x and y.
    public Rect GetRect()
    {
        return Rect.MinMaxRect(m_BottomLeft.x, m_BottomLeft.y, m_TopRight.x, m_TopLeft.y);
    }

    // Transforms the corners in place.
    public void MultFast(Matrix4x4 matrix)
    {
        m_TopLeft = matrix.MultiplyPoint3x4(m_TopLeft);
        m_TopRight = matrix.MultiplyPoint3x4(m_TopRight);
        m_BottomLeft = matrix.MultiplyPoint3x4(m_BottomLeft);
        m_BottomRight = matrix.MultiplyPoint3x4(m_BottomRight);
        m_Width = m_Height = float.NaN;
    }

    public static Rect3D Multiply(Rect3D rect, Matrix4x4 matrix)
    {
        return new Rect3D(matrix.MultiplyPoint3x4(rect.m_TopLeft), matrix.MultiplyPoint3x4(rect.m_TopRight),
                          matrix.MultiplyPoint3x4(rect.m_BottomLeft));
    }
}
