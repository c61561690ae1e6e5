using System.Runtime.CompilerServices;
using System.Runtime.InteropServices;

namespace KestromEngine
{
    // The physics world as scripts see it: gravity, ray casts against every
    // collider and collision switched off between chosen colliders.
    public static class Physics
    {
        public static Vector3 gravity
        {
            get { Vector3 value; INTERNAL_get_gravity(out value); return value; }
        }

        // The layer mask is a plain bit set (bit n = layer n); an infinite
        // distance reaches any range. There are no defaults.
        public static bool Raycast(Vector3 origin, Vector3 direction, out RaycastHit hitInfo, float distance,
                                   int layerMask)
        {
            return Internal_Raycast(origin, direction, out hitInfo, distance, layerMask);
        }

        public static bool Raycast(Ray ray, out RaycastHit hitInfo, float distance, int layerMask)
        {
            return Raycast(ray.origin, ray.direction, out hitInfo, distance, layerMask);
        }

        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern void IgnoreCollision(Collider collider1, Collider collider2, bool ignore);

        static bool Internal_Raycast(Vector3 origin, Vector3 direction, out RaycastHit hitInfo, float distance,
                                     int layerMask)
        {
            return INTERNAL_CALL_Internal_Raycast(ref origin, ref direction, out hitInfo, distance, layerMask);
        }

        [MethodImpl(MethodImplOptions.InternalCall)]
        static extern void INTERNAL_get_gravity(out Vector3 value);
        [MethodImpl(MethodImplOptions.InternalCall)]
        static extern bool INTERNAL_CALL_Internal_Raycast(ref Vector3 origin, ref Vector3 direction,
                                                          out RaycastHit hitInfo, float distance, int layerMask);
    }

    // What a ray cast hit, written by the engine as one block; the order is
    // the layout. Only the collider is read by scripts.
    [StructLayout(LayoutKind.Sequential)]
    public struct RaycastHit
    {
        Vector3 m_Point;
        Vector3 m_Normal;
        int m_FaceID;
        float m_Distance;
        Vector2 m_UV;
        Collider m_Collider;

        // Null when nothing was hit.
        public Collider collider { get { return m_Collider; } }
    }

    // A set of layers, bit n for layer n, interchangeable with its int.
    [StructLayout(LayoutKind.Sequential)]
    public struct LayerMask
    {
        public int value;

        public static implicit operator int(LayerMask mask)
        {
            return mask.value;
        }

        public static implicit operator LayerMask(int value)
        {
            LayerMask mask;
            mask.value = value;
            return mask;
        }
    }
}
