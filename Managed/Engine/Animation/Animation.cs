using System.Collections;
using System.Runtime.CompilerServices;

namespace KestromEngine
{
    // How a curve or a state continues beyond its keys.
    public enum WrapMode
    {
        Default = 0,
        Once = 1,
        Loop = 2,
        PingPong = 4,
        ClampForever = 8,
    }

    // Plays the clips assigned to it on the transforms below its game object.
    // Enumerating it yields its states.
    public sealed class Animation : Behaviour, IEnumerable
    {
        // The state of that name, or null.
        public AnimationState this[string name]
        {
            get { return GetState(name); }
        }

        // True also for a name no state has: the engine then logs an error.
        public bool Play(string animation)
        {
            return Play(animation, 0);
        }

        // mode 1 queues the animation after the others; any other mode plays it now.
        [MethodImpl(MethodImplOptions.InternalCall)]
        public extern bool Play(string animation, int mode);

        public void CrossFade(string animation, float fadeLength)
        {
            CrossFade(animation, fadeLength, 0);
        }

        [MethodImpl(MethodImplOptions.InternalCall)]
        public extern void CrossFade(string animation, float fadeLength, int mode);

        [MethodImpl(MethodImplOptions.InternalCall)]
        public extern void Blend(string animation, float targetWeight, float fadeLength);

        public AnimationState CrossFadeQueued(string animation, float fadeLength)
        {
            return CrossFadeQueued(animation, fadeLength, 0, 0);
        }

        // A copy of the named state that plays after the others (queue mode
        // 0) or at once; null for an unknown name.
        [MethodImpl(MethodImplOptions.InternalCall)]
        public extern AnimationState CrossFadeQueued(string animation, float fadeLength, int queue, int mode);

        [MethodImpl(MethodImplOptions.InternalCall)]
        public extern bool IsPlaying(string name);

        [MethodImpl(MethodImplOptions.InternalCall)]
        public extern int GetClipCount();

        public IEnumerator GetEnumerator()
        {
            return new Enumerator(this);
        }

        [MethodImpl(MethodImplOptions.InternalCall)]
        public extern AnimationState GetState(string name);

        [MethodImpl(MethodImplOptions.InternalCall)]
        public extern AnimationState GetStateAtIndex(int index);

        [MethodImpl(MethodImplOptions.InternalCall)]
        public extern int GetStateCount();

        // Asks the state count at every step, so states added or removed
        // during the walk are followed.
        sealed class Enumerator : IEnumerator
        {
            Animation animation;
            int index = -1;

            internal Enumerator(Animation animation)
            {
                this.animation = animation;
            }

            public object Current
            {
                get { return animation.GetStateAtIndex(index); }
            }

            public bool MoveNext()
            {
                index++;
                return index < animation.GetStateCount();
            }

            public void Reset()
            {
                index = -1;
            }
        }
    }
}
