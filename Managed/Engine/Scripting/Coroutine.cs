using System;
using System.Runtime.CompilerServices;
using System.Runtime.InteropServices;

namespace KestromEngine
{
    // What a coroutine yields to say when it resumes. The engine tells the
    // kinds apart by class and reads their fields in place, so each keeps the
    // field layout it declares.
    [StructLayout(LayoutKind.Sequential)]
    public class YieldInstruction
    {
    }

    // A running coroutine, as StartCoroutine returns it; yielding it waits
    // for the coroutine to finish. It holds the engine's record of the
    // coroutine and lets go of it when collected.
    [StructLayout(LayoutKind.Sequential)]
    public sealed class Coroutine : YieldInstruction
    {
#pragma warning disable 169
        // Written by the engine.
        IntPtr ptr;
#pragma warning restore 169

        Coroutine()
        {
        }

        ~Coroutine()
        {
            ReleaseCoroutine();
        }

        [MethodImpl(MethodImplOptions.InternalCall)]
        extern void ReleaseCoroutine();
    }

    // Resumes after the seconds have passed (at the earliest in the next frame).
    [StructLayout(LayoutKind.Sequential)]
    public sealed class WaitForSeconds : YieldInstruction
    {
        // Read by the engine; the only field.
        float seconds;

        public WaitForSeconds(float seconds)
        {
            this.seconds = seconds;
        }
    }

    // Resumes after the next fixed-timestep step.
    [StructLayout(LayoutKind.Sequential)]
    public sealed class WaitForFixedUpdate : YieldInstruction
    {
        public WaitForFixedUpdate()
        {
        }
    }

    // Resumes at the end of the frame, after rendering.
    [StructLayout(LayoutKind.Sequential)]
    public sealed class WaitForEndOfFrame : YieldInstruction
    {
        public WaitForEndOfFrame()
        {
        }
    }
}
