using KestromEngine;

// One quad of unit size that shows a whole texture, facing a camera that
// looks along +z.
[RequireComponent(typeof(MeshFilter), typeof(MeshRenderer))]
public class TexturedQuad : MonoBehaviour
{
    public MeshFilter meshFilter;
    public Renderer quadRenderer;
    public Texture texture;

    static readonly Vector3[] s_Vertices = {
        new Vector3(-0.5f, -0.5f, 0.0f), new Vector3(0.5f, -0.5f, 0.0f),
        new Vector3(-0.5f, 0.5f, 0.0f), new Vector3(0.5f, 0.5f, 0.0f),
    };
    static readonly Vector2[] s_UVs = {
        new Vector2(0.0f, 0.0f), new Vector2(1.0f, 0.0f), new Vector2(0.0f, 1.0f), new Vector2(1.0f, 1.0f),
    };
    static readonly int[] s_Triangles = { 2, 1, 0, 1, 2, 3 };

    public void Build(Texture sheet)
    {
        texture = sheet;
        quadRenderer = renderer;
        Material material = quadRenderer.material;
        material.shader = Shader.Find(GameNames.TexturedQuadShader);
        material.SetTexture(GameNames.SheetTextureProperty, texture);

        meshFilter = GetComponent<MeshFilter>();
        Mesh mesh = new Mesh();
        meshFilter.mesh = mesh;
        mesh.Clear();
        mesh.vertices = s_Vertices;
        mesh.uv = s_UVs;
        mesh.triangles = s_Triangles;

        material.SetTextureOffset(GameNames.SheetTextureProperty, Vector2.zero);
        material.SetTextureScale(GameNames.SheetTextureProperty, new Vector2(1.0f, 1.0f));
    }
}
