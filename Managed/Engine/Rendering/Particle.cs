using System.Runtime.InteropServices;

namespace KestromEngine
{
    // One live particle as its emitter keeps it natively: the same fields in
    // the same order (48 bytes), so particle arrays cross unchanged.
    [StructLayout(LayoutKind.Sequential)]
    public struct Particle
    {
        public Vector3 position;
        public Vector3 velocity;
        public float size;
        public float rotation;
        public float angularVelocity;
        public float energy;
        public float startEnergy;
        public Color32 color;
    }
}
