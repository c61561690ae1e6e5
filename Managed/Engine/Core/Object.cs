using System;
using System.Runtime.InteropServices;

namespace KestromEngine
{
    // The handle of one engine object. The engine writes both fields when it
    // makes the handle and clears cachedPtr when the object is destroyed; the
    // instance ID stays. The engine reads their places from this class.
    [StructLayout(LayoutKind.Sequential)]
    public class Object
    {
        // Written by the engine only; the engine's loops read cachedPtr to
        // skip objects that are gone.
#pragma warning disable 169, 649
        private int instanceId;
        internal IntPtr cachedPtr;
#pragma warning restore 169, 649

        public Object()
        {
        }

        public int GetInstanceID()
        {
            return instanceId;
        }
    }
}
