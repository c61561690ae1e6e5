using System.Runtime.CompilerServices;

namespace KestromEngine
{
    // The engine's frame clock as scripts see it.
    public static class Time
    {
        // Seconds the last frame took.
        public static extern float deltaTime
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
        }
    }
}
