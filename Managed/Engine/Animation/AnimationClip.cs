using System.Runtime.CompilerServices;

namespace KestromEngine
{
    // Curves by path and property, and the events fired as states pass them.
    public sealed class AnimationClip : Object
    {
        // Inserts a copy after the events at the same time or earlier.
        [MethodImpl(MethodImplOptions.InternalCall)]
        public extern void AddEvent(AnimationEvent evt);
    }
}
