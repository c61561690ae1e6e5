using System.Runtime.CompilerServices;

namespace KestromEngine
{
    // The engine's frame clock as scripts see it (seconds).
    public static class Time
    {
        // At the start of this frame.
        public static extern float time
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
        }

        public static extern float timeSinceLevelLoad
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
        }

        // Seconds the last frame took.
        public static extern float deltaTime
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
        }

        public static extern int frameCount
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
        }

        // Wall-clock seconds since the player started, unaffected by timeScale.
        public static extern float realtimeSinceStartup
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
        }

        // 0 pauses; 100 and more are refused (logged).
        public static extern float timeScale
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            set;
        }
    }

    // The wall clock.
    public static class SystemClock
    {
        public static System.DateTime now { get { return System.DateTime.Now; } }
    }
}
