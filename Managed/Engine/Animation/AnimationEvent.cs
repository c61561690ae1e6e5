using System;
using System.Runtime.CompilerServices;
using System.Runtime.InteropServices;

namespace KestromEngine
{
    // A method call that a clip makes when a state passes its time. An event
    // a script makes owns its record; one the engine hands to a handler
    // borrows the clip's for the call only ("out of scope" afterwards) and
    // may not be changed.
    [StructLayout(LayoutKind.Sequential)]
    public sealed class AnimationEvent
    {
#pragma warning disable 414, 649
        internal IntPtr ptr;
        // 1 when a script made the record, 0 when the engine lends one.
        internal int source;
#pragma warning restore 414, 649

        [MethodImpl(MethodImplOptions.InternalCall)]
        public extern AnimationEvent();

        ~AnimationEvent()
        {
            if (source != 0)
                Destroy();
        }

        [MethodImpl(MethodImplOptions.InternalCall)]
        extern void Destroy();

        public extern float time
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            set;
        }

        public extern string functionName
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            set;
        }

        public extern string stringParameter
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            set;
        }
    }
}
