using System.Runtime.CompilerServices;

namespace KestromEngine
{
    // One clip's playback inside an Animation. The Animation owns the state;
    // calls on a state it removed raise NullReferenceException.
    public sealed class AnimationState : TrackedReference
    {
        AnimationState()
        {
        }

        public extern string name
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
        }

        public extern AnimationClip clip
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
        }

        // Seconds.
        public extern float length
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
        }

        public extern float speed
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            set;
        }

        // Seconds since the state started, unwrapped.
        public extern float time
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
            [MethodImpl(MethodImplOptions.InternalCall)]
            set;
        }

        public extern WrapMode wrapMode
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            set;
        }
    }
}
