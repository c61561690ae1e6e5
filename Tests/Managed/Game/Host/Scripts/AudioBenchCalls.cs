using System;
using KestromEngine;

namespace GameTests
{
    // Loops for the sound benchmark: a one-shot cue as the game plays it (its
    // own object and source, played, destroyed after the clip), against
    // PlayOneShot on one live source; and the managed bytes a cue leaves.
    public static class AudioBenchCalls
    {
        static AudioClip s_Clip;
        static AudioSource s_Live;

        // The music manager and one live source, made once.
        public static void Prepare(AudioClip clip)
        {
            s_Clip = clip;
            if (!GameAudio.HasInstance)
                GameAudio.CreateInstance();
            if (s_Live == null)
                s_Live = (AudioSource)new GameObject("Live Source").AddComponent(typeof(AudioSource));
        }

        public static void OneShotCues(int count)
        {
            GameAudio music = GameAudio.Instance;
            for (int i = 0; i < count; ++i)
                music.PlayAt(s_Clip, Vector3.zero, 1.0f, true, 1.0f);
        }

        public static void LiveSourceOneShots(int count)
        {
            for (int i = 0; i < count; ++i)
                s_Live.PlayOneShot(s_Clip, 1.0f);
        }

        // What the loops left: the cues' objects and the live source's sounds.
        public static void Clear()
        {
            AudioChecks.DestroyOneShots();
            s_Live.Stop();
        }
    }
}
