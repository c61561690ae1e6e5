using System.Runtime.CompilerServices;

namespace KestromEngine
{
    // A component that can be enabled and disabled.
    public class Behaviour : Component
    {
        // Joins or leaves the update passes; no effect when unchanged.
        public extern bool enabled
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            set;
        }
    }
}
