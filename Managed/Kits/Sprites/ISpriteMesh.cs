using KestromEngine;

// Where a sprite writes its quad: its own engine mesh (SpriteMeshData) or
// its entry in a batch manager's shared mesh (SpriteMeshBatched). Vertex
// and UV index k: 0 top-left, 1 bottom-left, 2 bottom-right, 3 top-right.
// The sprite rewrites the arrays in place and then publishes the one that
// changed.
public interface ISpriteMesh
{
    SpriteRoot sprite { get; set; }
    // The main texture of the material drawn with.
    Texture texture { get; }
    Material material { get; }
    Vector3[] vertices { get; }
    Vector2[] uvs { get; }
    // (Re)initialises the quad from the sprite's settings.
    void Init();
    void UpdateVertices();
    void UpdateUVs();
    void UpdateColors(Color color);
    void Hide(bool hide);
    bool IsHidden();
}
