using System;

namespace KestromEngine
{
    // Thrown by GUIUtility.ExitGUI to leave the rest of a GUI pass; the pass
    // ends quietly.
    public sealed class ExitGUIException : Exception
    {
    }
}
