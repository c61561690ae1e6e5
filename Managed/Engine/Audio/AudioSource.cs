using System.Runtime.CompilerServices;

namespace KestromEngine
{
    // Plays its clip and one-shot clips.
    public class AudioSource : Behaviour
    {
        // 0..1; the engine clamps what it is given.
        public extern float volume
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
            [MethodImpl(MethodImplOptions.InternalCall)]
            set;
        }

        public extern float pitch
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
            [MethodImpl(MethodImplOptions.InternalCall)]
            set;
        }

        // Seconds into the clip.
        public extern float time
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
        }

        public extern AudioClip clip
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
            [MethodImpl(MethodImplOptions.InternalCall)]
            set;
        }

        public extern bool loop
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            set;
        }

        public extern bool playOnAwake
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            set;
        }

        public void Play()
        {
            Play(0);
        }

        // The delay counts samples at 44100 Hz.
        [MethodImpl(MethodImplOptions.InternalCall)]
        public extern void Play(ulong delay);

        public void Stop()
        {
            INTERNAL_CALL_Stop(this);
        }

        public void Pause()
        {
            INTERNAL_CALL_Pause(this);
        }

        public void PlayOneShot(AudioClip clip)
        {
            PlayOneShot(clip, 1.0f);
        }

        [MethodImpl(MethodImplOptions.InternalCall)]
        public extern void PlayOneShot(AudioClip clip, float volumeScale);

        [MethodImpl(MethodImplOptions.InternalCall)]
        static extern void INTERNAL_CALL_Stop(AudioSource self);
        [MethodImpl(MethodImplOptions.InternalCall)]
        static extern void INTERNAL_CALL_Pause(AudioSource self);
    }
}
