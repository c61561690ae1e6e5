using System.Runtime.CompilerServices;

namespace KestromEngine
{
    // Holds a game object's mesh for its mesh renderer.
    public sealed class MeshFilter : Component
    {
        // Reading gives this filter its own copy of its mesh; setting a
        // destroyed mesh clears the reference.
        public extern Mesh mesh
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
            [MethodImpl(MethodImplOptions.InternalCall)]
            set;
        }

        // Setting keeps the mesh's instance ID even when the mesh is gone.
        public extern Mesh sharedMesh
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
            [MethodImpl(MethodImplOptions.InternalCall)]
            set;
        }
    }
}
