using System.Runtime.CompilerServices;

namespace KestromEngine
{
    // The mesh that the renderer beside it draws.
    public sealed class MeshFilter : Component
    {
        public extern Mesh mesh
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            set;
        }
    }
}
