using System.Runtime.CompilerServices;

namespace KestromEngine
{
    // Scripts draw from the engine's one shared generator, so every member
    // is an internal call.
    public static class Random
    {
        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern float Range(float min, float max);

        // For min < max: from min up to but not including max.
        public static int Range(int min, int max)
        {
            return RandomRangeInt(min, max);
        }

        [MethodImpl(MethodImplOptions.InternalCall)]
        static extern int RandomRangeInt(int min, int max);
    }
}
