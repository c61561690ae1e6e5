using System.Runtime.CompilerServices;

namespace KestromEngine
{
    // What draws a game object: enabled or not, with its materials.
    public class Renderer : Component
    {
        public extern bool enabled
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
            [MethodImpl(MethodImplOptions.InternalCall)]
            set;
        }

        // Reading gives this renderer its own copy of the first material.
        public extern Material material
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
            [MethodImpl(MethodImplOptions.InternalCall)]
            set;
        }

        // Setting replaces only the first material.
        public extern Material sharedMaterial
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
            [MethodImpl(MethodImplOptions.InternalCall)]
            set;
        }

        // Reading gives this renderer its own copy of every material.
        public extern Material[] materials
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
        }

        // The game object's world box: this renderer's while it is active and
        // visible, else its mesh's; else an empty box at the origin.
        public extern Bounds bounds
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
        }
    }

    public class SkinnedMeshRenderer : Renderer
    {
        public extern Transform[] bones
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            set;
        }

        public extern Mesh sharedMesh
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
            [MethodImpl(MethodImplOptions.InternalCall)]
            set;
        }
    }

    // Emits particles from scripts; its kind (ellipsoid, mesh) decides where.
    public class ParticleEmitter : Component
    {
        public extern bool emit
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            set;
        }

        public extern float minEmission
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
        }

        public extern float maxEmission
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
        }

        // A count between minEmission and maxEmission, cut toward zero.
        public void Emit()
        {
            Emit2((int)Random.Range(minEmission, maxEmission));
        }

        // A negative count emits nothing.
        public void Emit(int count)
        {
            Emit2(count);
        }

        [MethodImpl(MethodImplOptions.InternalCall)]
        extern void Emit2(int count);
    }
}
