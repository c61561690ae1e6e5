using System.Runtime.CompilerServices;

namespace KestromEngine
{
    // A display mode: its size in pixels and its refresh rate in hertz.
    public struct Resolution
    {
        public int width;
        public int height;
        public int refreshRate;
    }

    // The screen's size in pixels and its orientation.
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

        // 0 unknown, 1 portrait, 2 upside down, 3 landscape left, 4 landscape
        // right, 5 auto-rotation; setting asks the shell to turn, and any other
        // value is ignored.
        public static extern int orientation
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
            [MethodImpl(MethodImplOptions.InternalCall)]
            set;
        }
    }
}
