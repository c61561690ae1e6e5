using KestromEngine;
using Object = KestromEngine.Object;

namespace ScriptingTests
{
    // AudioSource and AudioClip through their internal calls.
    public static class AudioCalls
    {
        static AudioSource DeadSource()
        {
            GameObject gameObject = new GameObject("Gone", typeof(AudioSource));
            AudioSource source = (AudioSource)gameObject.GetComponent(typeof(AudioSource));
            Object.DestroyImmediate(gameObject);
            return source;
        }

        public static string Source(AudioSource source, AudioClip clip)
        {
            AudioSource dead = DeadSource();
            return new CallTable()
                .Do("volume 2", () => source.volume = 2f)
                .Row("volume", () => source.volume)
                .Do("pitch 0.5", () => source.pitch = 0.5f)
                .Row("pitch", () => source.pitch)
                .Do("loop, playOnAwake", () => { source.loop = true; source.playOnAwake = false; })
                .Do("clip", () => source.clip = clip)
                .Row("clip is the clip", () => source.clip == clip)
                .Row("length", () => clip.length)
                .Row("time before play", () => source.time)
                .Do("Play(44100)", () => source.Play(44100))
                .Do("PlayOneShot", () => source.PlayOneShot(clip))
                .Do("PlayOneShot(null) on the destroyed", () => dead.PlayOneShot(null))
                .Do("PlayOneShot on the destroyed", () => dead.PlayOneShot(clip))
                .Do("Stop on the destroyed", () => dead.Stop())
                .Row("volume of the destroyed", () => dead.volume)
                .ToString();
        }

        public static string Clear(AudioSource source)
        {
            return new CallTable()
                .Do("Pause", () => source.Pause())
                .Do("Stop", () => source.Stop())
                .Do("clip null", () => source.clip = null)
                .Row("clip", () => source.clip)
                .ToString();
        }
    }
}
