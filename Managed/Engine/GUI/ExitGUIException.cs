using System;

namespace KestromEngine
{
    // Thrown by GUI code to leave a GUI callback early; the GUI pass ends
    // quietly.
    public sealed class ExitGUIException : Exception
    {
    }
}
