using KestromEngine;

// A sprite's entry in a batch manager's shared mesh. It keeps its own copy
// of the quad and writes only its own twelve slots of the manager's shared
// vertex, UV and colour arrays (at the indices the manager gave it), then
// raises the manager's dirty flag of that kind; the manager uploads.
public class SpriteMeshBatched : ZarnListItem, ISpriteMesh
{
    SpriteRoot m_Sprite;
    SpriteBatchManager m_Manager;
    SpriteMeshBatched m_NextLink;
    SpriteMeshBatched m_PrevLink;
    readonly Vector3[] m_Vertices = new Vector3[4];
    readonly Vector2[] m_Uvs = new Vector2[4];
    Material m_Material;
    Texture m_Texture;
    Vector3[] m_BatchVertices;
    Vector2[] m_BatchUVs;
    Color[] m_BatchColors;
    bool m_Hidden;
    // The entry's slot in the batch and its copy of the sprite's draw layer,
    // both set by the manager.
    public int index;
    public int drawLayer;
    // Where the entry stands in the manager's drawing order, kept by the
    // manager so that a move finds it without searching.
    public int drawPosition;
    public readonly int[] vertexIndices = new int[4];
    public readonly int[] uvIndices = new int[4];
    public readonly int[] colorIndices = new int[4];

    public ZarnListItem prev
    {
        get { return m_PrevLink; }
        set { m_PrevLink = (SpriteMeshBatched)value; }
    }

    public ZarnListItem next
    {
        get { return m_NextLink; }
        set { m_NextLink = (SpriteMeshBatched)value; }
    }

    public void SetBuffers(Vector3[] vertices, Vector2[] uvs, Color[] colors)
    {
        m_BatchVertices = vertices;
        m_BatchUVs = uvs;
        m_BatchColors = colors;
    }

    public void SetManager(SpriteBatchManager manager)
    {
        m_Manager = manager;
        m_Material = manager.SharedMaterial();
        if (m_Material != null)
            m_Texture = m_Material.GetTexture("_MainTex");
    }

    public SpriteBatchManager GetManager()
    {
        return m_Manager;
    }

    public SpriteBatchManager manager { get { return m_Manager; } }

    // Clears the hidden flag alone, for an entry going back to the free list.
    public void ResetHidden()
    {
        m_Hidden = false;
    }

    public virtual bool IsHidden()
    {
        return m_Hidden;
    }

    // Hiding collapses the quad to a point in the shared mesh; showing
    // rebuilds it from the sprite's size. While hidden, vertex updates are
    // ignored; UV and colour updates still land.
    public virtual void Hide(bool hide)
    {
        if (hide)
        {
            for (int k = 0; k < 4; ++k)
                m_Vertices[k] = Vector3.zero;
            UpdateVertices();
            m_Hidden = true;
            return;
        }
        m_Hidden = false;
        if (m_Sprite.pixelPerfect)
            m_Sprite.CalcSize();
        else
            m_Sprite.SetSize(m_Sprite.width, m_Sprite.height);
    }

    public virtual void UpdateColors(Color color)
    {
        for (int k = 0; k < 4; ++k)
            m_BatchColors[colorIndices[k]] = color;
        m_Manager.colorsDirty = true;
    }

    public virtual void UpdateUVs()
    {
        Vector2[] quad = uvs;
        for (int k = 0; k < 4; ++k)
            m_BatchUVs[uvIndices[k]] = quad[k];
        m_Manager.texCoordsDirty = true;
    }

    public virtual void UpdateVertices()
    {
        if (m_Hidden)
            return;
        for (int k = 0; k < 4; ++k)
            m_BatchVertices[vertexIndices[k]] = m_Vertices[k];
        m_Manager.positionsDirty = true;
    }

    // Waits for the sprite's Start: before it the sprite's camera and size
    // are not settled.
    public virtual void Init()
    {
        if (!m_Sprite.IsStarted())
            return;
        m_Sprite.InitUVs();
        m_Sprite.SetPixelDimensions(m_Sprite.pixelDimensions);
        if (m_Sprite.pixelPerfect)
        {
            if (m_Texture != null)
                m_Sprite.SetTextureSizeFrom(m_Texture);
            m_Sprite.SetCamera(m_Sprite.renderCamera != null ? m_Sprite.renderCamera : Camera.main);
        }
        else if (!m_Sprite.hideAtStart)
            m_Sprite.SetSize(m_Sprite.width, m_Sprite.height);
        m_Sprite.SetColor(m_Sprite.color);
    }

    public virtual Vector2[] uvs { get { return m_Uvs; } }
    public virtual Vector3[] vertices { get { return m_Vertices; } }
    public virtual Material material { get { return m_Material; } }
    public virtual Texture texture { get { return m_Texture; } }

    public virtual SpriteRoot sprite
    {
        get { return m_Sprite; }
        set
        {
            m_Sprite = value;
            if (!ReferenceEquals(value, null))
                UpdateColors(value.color);
        }
    }
}
