using System.Runtime.CompilerServices;

namespace KestromEngine
{
    // The immediate-mode GUI's engine-wide values: depth, the enabled flag and
    // the colours the native styles draw with, and the GUI materials.
    public class GUI
    {
        public static extern bool usePageScrollbars
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
        }

        public static extern Material blitMaterial
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
        }

        public static extern Material blendMaterial
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
        }

        // The order of the scripts' GUIs: lower depths are drawn on top.
        public static extern int depth
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
            [MethodImpl(MethodImplOptions.InternalCall)]
            set;
        }

        [MethodImpl(MethodImplOptions.InternalCall)]
        internal static extern void InternalRepaintEditorWindow();

        [MethodImpl(MethodImplOptions.InternalCall)]
        internal static extern void InitializeGUIClipTexture();

        [MethodImpl(MethodImplOptions.InternalCall)]
        internal static extern void Internal_SetEnabled(bool enabled);

        // GUI colour, background colour and content colour, in that order.
        [MethodImpl(MethodImplOptions.InternalCall)]
        internal static extern void INTERNAL_CALL_Internal_UpdateColors(ref Color color, ref Color backgroundColor,
                                                                         ref Color contentColor);
    }
}
