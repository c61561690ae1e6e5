using System.Runtime.CompilerServices;

namespace KestromEngine
{
    // A joint whose every degree of freedom is locked, limited or free.
    // Motions: 0 locked, 1 limited, 2 free.
    public class ConfigurableJoint : Joint
    {
        public extern int zMotion
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            set;
        }

        public extern int angularXMotion
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            set;
        }

        public extern int angularYMotion
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            set;
        }

        // The axes are world axes instead of the game object's.
        public extern bool configuredInWorldSpace
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            set;
        }
    }
}
