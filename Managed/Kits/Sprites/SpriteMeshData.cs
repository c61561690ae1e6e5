using KestromEngine;

// The own mesh of a sprite that draws itself: the game object's MeshFilter
// and MeshRenderer, an engine mesh, and four-vertex arrays allocated once
// and uploaded whole, one channel at a time.
public class SpriteMeshData : ISpriteMesh
{
    const string kMainTexture = "_MainTex";
    // Two triangles over the quad's fixed vertex order; a counter-clockwise
    // sprite mirrors its corners instead (SpriteRoot).
    static readonly int[] s_QuadTriangles = { 0, 3, 1, 3, 2, 1 };

    SpriteRoot m_Sprite;
    MeshFilter m_MeshFilter;
    MeshRenderer m_MeshRenderer;
    Mesh m_Mesh;
    Texture m_Texture;
    readonly Vector3[] m_Vertices = new Vector3[4];
    readonly Color[] m_Colors = new Color[4];
    readonly Vector2[] m_Uvs = new Vector2[4];
    readonly int[] m_Triangles = new int[6];

    public virtual void SetWindingOrder(SpriteRoot.WindingOrder winding)
    {
        System.Array.Copy(s_QuadTriangles, m_Triangles, 6);
        if (m_Mesh != null)
            m_Mesh.triangles = m_Triangles;
    }

    public virtual bool IsHidden()
    {
        return m_MeshRenderer == null || !m_MeshRenderer.enabled;
    }

    public virtual void Hide(bool hide)
    {
        if (m_MeshRenderer != null)
            m_MeshRenderer.enabled = !hide;
    }

    public virtual void UpdateColors(Color color)
    {
        for (int k = 0; k < 4; ++k)
            m_Colors[k] = color;
        m_Mesh.colors = m_Colors;
    }

    public virtual void UpdateUVs()
    {
        if (m_Mesh != null)
            m_Mesh.uv = m_Uvs;
    }

    public virtual void UpdateVertices()
    {
        m_Mesh.vertices = m_Vertices;
        m_Mesh.RecalculateBounds();
    }

    public virtual void Init()
    {
        if (m_Mesh == null)
        {
            m_MeshFilter.sharedMesh = KitMeshes.Make();
            m_Mesh = m_MeshFilter.sharedMesh;
            if (m_Sprite.persistent)
                Object.DontDestroyOnLoad(m_Mesh);
        }
        // Vertices first: the triangles must name existing vertices.
        m_Mesh.Clear();
        m_Mesh.vertices = m_Vertices;
        m_Mesh.uv = m_Uvs;
        m_Mesh.colors = m_Colors;
        m_Mesh.triangles = m_Triangles;
        SetWindingOrder(m_Sprite.winding);

        m_Sprite.InitUVs();
        m_Sprite.SetPixelDimensions(m_Sprite.pixelDimensions);
        if (m_Sprite.pixelPerfect)
        {
            if (m_Texture == null && m_MeshRenderer.sharedMaterial != null)
                m_Texture = m_MeshRenderer.sharedMaterial.GetTexture(kMainTexture);
            if (m_Texture != null)
                m_Sprite.SetTextureSizeFrom(m_Texture);
            m_Sprite.SetCamera(m_Sprite.renderCamera != null ? m_Sprite.renderCamera : Camera.main);
        }
        else if (!m_Sprite.hideAtStart)
            m_Sprite.SetSize(m_Sprite.width, m_Sprite.height);
        m_Mesh.RecalculateNormals();
        m_Sprite.SetColor(m_Sprite.color);
    }

    public virtual Mesh mesh
    {
        get { return m_Mesh; }
        set { m_Mesh = value; }
    }

    public virtual Vector2[] uvs { get { return m_Uvs; } }
    public virtual Vector3[] vertices { get { return m_Vertices; } }

    public virtual void SetMaterial(Material material)
    {
        m_MeshRenderer.sharedMaterial = material;
        Material shared = m_MeshRenderer.sharedMaterial;
        m_Texture = shared != null ? shared.GetTexture(kMainTexture) : null;
        if (m_Sprite != null && m_Texture != null)
            m_Sprite.SetTextureSizeFrom(m_Texture);
    }

    public virtual Material material { get { return m_MeshRenderer.sharedMaterial; } }
    public virtual Texture texture { get { return m_Texture; } }

    // Binding finds or adds the game object's MeshFilter and MeshRenderer and
    // takes over the mesh the filter shows; null only detaches, leaving the
    // components and the mesh as they are.
    public virtual SpriteRoot sprite
    {
        get { return m_Sprite; }
        set
        {
            m_Sprite = value;
            if (ReferenceEquals(value, null))
                return;
            if (!ReferenceEquals(value.spriteMesh, this))
                value.SetMesh(this);
            GameObject owner = value.gameObject;
            m_MeshFilter = (MeshFilter)owner.GetComponent(typeof(MeshFilter));
            if (m_MeshFilter == null)
                m_MeshFilter = (MeshFilter)owner.AddComponent(typeof(MeshFilter));
            m_MeshRenderer = (MeshRenderer)owner.GetComponent(typeof(MeshRenderer));
            if (m_MeshRenderer == null)
                m_MeshRenderer = (MeshRenderer)owner.AddComponent(typeof(MeshRenderer));
            mesh = m_MeshFilter.sharedMesh;
            Material shared = m_MeshRenderer.sharedMaterial;
            if (shared != null)
                m_Texture = shared.GetTexture(kMainTexture);
        }
    }

    // The engine mesh outlives scene loads with its sprite.
    public void MakePersistent()
    {
        if (m_Mesh != null)
            Object.DontDestroyOnLoad(m_Mesh);
    }
}
