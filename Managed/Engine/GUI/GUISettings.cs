using System.Runtime.CompilerServices;

namespace KestromEngine
{
    // Text-editing settings of a skin.
    public sealed class GUISettings
    {
        // Flashes of the text cursor per second.
        [MethodImpl(MethodImplOptions.InternalCall)]
        internal static extern float Internal_GetCursorFlashSpeed();
    }
}
