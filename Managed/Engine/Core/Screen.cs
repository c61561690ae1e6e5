using System.Runtime.CompilerServices;

namespace KestromEngine
{
    // The size of the player's screen in pixels, as it is held now.
    public static class Screen
    {
        public static extern int width
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
        }

        public static extern int height
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
        }
    }
}
