using System.Collections.Generic;
using KestromEngine;

namespace GameTests
{
    // Placed beside the audio prefabs in the probe level: every clip slot
    // is filled, each clip is a clip of its own, the music lasts at least
    // 10 s, and the loop and the trigger have their sources. A failed check
    // is an error that the boot probe counts.
    public class AudioProbe : MonoBehaviour
    {
        public MusicTrigger trigger;

        readonly HashSet<AudioClip> m_Seen = new HashSet<AudioClip>();

        void Start()
        {
            GameAudio music = GameAudio.Instance;
            Expect(music.source != null, "the music has its source");
            Expect(music.tracks != null && music.tracks.Length == 6, "six music tracks");
            if (music.tracks != null)
            {
                foreach (AudioClip track in music.tracks)
                    Expect(Clip(track) && track.length >= 10.0f, "a music track of 10 s or more");
            }
            SoundCues cues = SoundCues.Instance;
            AudioClip[] slots = { cues.clip01, cues.clip02, cues.clip03, cues.clip04, cues.clip05, cues.clip06,
                                  cues.clip07, cues.clip08, cues.clip09, cues.clip10, cues.clip11, cues.clip12,
                                  cues.clip13, cues.clip14, cues.clip15, cues.clip16, cues.clip17, cues.clip18,
                                  cues.clip19, cues.clip20 };
            foreach (AudioClip slot in slots)
                Expect(Clip(slot), "a cue slot");
            Expect(cues.clipsA != null && cues.clipsA.Length == 3 && cues.clipsB != null && cues.clipsB.Length == 3,
                   "the cue sets hold three clips each");
            foreach (AudioClip[] set in new[] { cues.clipsA, cues.clipsB })
            {
                if (set != null)
                    foreach (AudioClip clip in set)
                        Expect(Clip(clip), "a cue set's clip");
            }
            Expect(cues.companionHolder != null && cues.companionHolder.audio != null &&
                   Clip(cues.companionHolder.audio.clip), "the rising loop's clip");
            SoundBank bank = SoundBank.Instance;
            foreach (AudioClip sound in new[] { bank.sound0, bank.sound1, bank.sound2, bank.sound3, bank.sound4,
                                                 bank.sound5, bank.sound6 })
                Expect(Clip(sound), "a bank sound");
            Expect(trigger != null && trigger.audio != null, "the music trigger has its source");
            Debug.Log("audio probe: " + m_Seen.Count + " clips");
        }

        // A clip not met before.
        bool Clip(AudioClip clip)
        {
            return clip != null && m_Seen.Add(clip);
        }

        static void Expect(bool condition, string what)
        {
            if (!condition)
                Debug.LogError("audio probe: " + what + " failed");
        }
    }
}
