using System.Collections.Generic;
using KestromEngine;

// The engine meshes the kit's sprites and texts make for themselves, by
// instance ID. Copying a hierarchy wakes every copied sprite holding its
// original's mesh, and only the copy's root carries the copy's name: a mesh
// one of them made is never the waking sprite's to destroy, only a mesh
// that none made (what a stored scene left in the filter).
public static class KitMeshes
{
    static readonly HashSet<int> s_Made = new HashSet<int>();

    public static Mesh Make()
    {
        Mesh mesh = new Mesh();
        s_Made.Add(mesh.GetInstanceID());
        return mesh;
    }

    public static bool IsLeftover(Mesh mesh)
    {
        return mesh != null && !s_Made.Contains(mesh.GetInstanceID());
    }

    // Its owner lets it go (destroyed at the end of the frame).
    public static void Destroy(Mesh mesh)
    {
        if (mesh == null)
            return;
        s_Made.Remove(mesh.GetInstanceID());
        Object.Destroy(mesh);
    }
}
