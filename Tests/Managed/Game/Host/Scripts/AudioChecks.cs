using System.Collections.Generic;
using System.Globalization;
using System.Text;
using KestromEngine;

namespace GameTests
{
    // The game's music and sounds on the host's audio manager: what the
    // sources are set to, read back each frame; the host renders the mix.
    public static class AudioChecks
    {
        static GameAudio s_Music;
        static MusicTrigger s_Trigger;

        static string Text(float value)
        {
            return value.ToString("0.###", CultureInfo.InvariantCulture);
        }

        // The music manager on an object with its source, made as a scene makes it.
        public static void PlaceMusic(AudioClip[] tracks)
        {
            GameObject holder = Check.Make("Game Audio");
            Check.Add<AudioSource>(holder);
            s_Music = Check.Add<GameAudio>(holder);
            s_Music.tracks = tracks;
        }

        // The manager made on demand: no source.
        public static void MakeMusicOnDemand(AudioClip[] tracks)
        {
            s_Music = GameAudio.Instance;
            s_Music.tracks = tracks;
        }

        public static void PlayTrack(int track)
        {
            s_Music.Play(track);
        }

        public static void StopMusic()
        {
            s_Music.StopMusic();
        }

        public static void SetMusic(int value)
        {
            PlayerProgress.Instance.SetMusic(value);
        }

        public static void SetSound(int value)
        {
            PlayerProgress.Instance.SetSound(value);
        }

        // "playing <flag> track <n> volume <v>"
        public static string Music()
        {
            float volume = s_Music.source != null ? s_Music.source.volume : -1.0f;
            return "playing " + s_Music.playing + " track " + s_Music.currentTrack + " volume " + Text(volume);
        }

        public static float MusicVolume()
        {
            return s_Music.source.volume;
        }

        public static void PlayOneShot(AudioClip clip, float volume)
        {
            GameAudio.Instance.PlayAt(clip, new Vector3(1.0f, 2.0f, 3.0f), volume, true, 1.0f);
        }

        // The one-shot sounds alive: "<pitch>@<volume>" each, in no order.
        static List<AudioSource> OneShots()
        {
            List<AudioSource> shots = new List<AudioSource>();
            foreach (AudioSource source in Object.FindObjectsOfType(typeof(AudioSource)))
            {
                if (source.name == GameNames.OneShotObject)
                    shots.Add(source);
            }
            return shots;
        }

        public static int OneShotCount()
        {
            return OneShots().Count;
        }

        public static void DestroyOneShots()
        {
            foreach (AudioSource shot in OneShots())
                Object.DestroyImmediate(shot.gameObject);
        }

        // The cues with their clips in the given slots and sets.
        public static void PlaceCues(AudioClip slotClip, AudioClip[] setA, AudioClip loopClip)
        {
            if (!GameAudio.HasInstance)
                PlaceMusic(new AudioClip[0]);
            GameObject holder = Check.Make("Sound Cues");
            SoundCues cues = Check.Add<SoundCues>(holder);
            cues.clip05 = slotClip;
            cues.clip06 = slotClip;
            cues.clip07 = slotClip;
            cues.clip14 = slotClip;
            cues.clip15 = slotClip;
            cues.clipsA = setA;
            GameObject loop = Check.MakeChild("Loop", holder);
            Check.Add<AudioSource>(loop).clip = loopClip;
            cues.companionHolder = loop;
        }

        public static int PlayCue06(int kind)
        {
            SoundCues.Instance.PlayCue06(Vector3.zero, kind);
            return OneShotCount();
        }

        // The distinct pitches of count plays of a random-pitch cue, as semitones.
        public static string SemitonesOf(int cue, int count)
        {
            SortedDictionary<int, int> seen = new SortedDictionary<int, int>();
            StringBuilder odd = new StringBuilder();
            for (int i = 0; i < count; ++i)
            {
                if (cue == 5)
                    SoundCues.Instance.PlayCue05(Vector3.one);
                else
                    SoundCues.Instance.PlayCue19();
                foreach (AudioSource shot in OneShots())
                {
                    float semitones = 12.0f * (float)System.Math.Log(shot.pitch, 2.0);
                    int step = Mathf.RoundToInt(semitones);
                    if (Mathf.Abs(semitones - step) > 1e-3f)
                        odd.Append(Text(shot.pitch)).Append(' ');
                    seen[step] = 1;
                }
                DestroyOneShots();
            }
            StringBuilder steps = new StringBuilder();
            foreach (int step in seen.Keys)
                steps.Append(step).Append(' ');
            return steps.ToString() + (odd.Length > 0 ? "off the semitones: " + odd : "");
        }

        public static void PlaceBank(AudioClip sound5, AudioClip sound6)
        {
            if (!GameAudio.HasInstance)
                PlaceMusic(new AudioClip[0]);
            SoundBank bank = Check.Add<SoundBank>(Check.Make("Sound Bank"));
            bank.sound5 = sound5;
            bank.sound6 = sound6;
        }

        public static void PlaySound(int id)
        {
            SoundBank.Instance.PlaySound(id);
        }

        public static void StartLoop()
        {
            SoundCues.Instance.PlayCue19();
        }

        public static void StopLoop()
        {
            SoundCues.Instance.PlayCue20();
        }

        // "pitch <p> volume <v>" of the rising loop's source.
        public static string Loop()
        {
            GameObject loop = GameObject.Find(GameNames.LoopingSoundObject);
            if (loop == null)
                return "no loop";
            AudioSource source = loop.audio;
            return "pitch " + Text(source.pitch) + " volume " + Text(source.volume);
        }

        public static void PauseGame(bool paused)
        {
            GamePause.Instance.paused = paused;
        }

        // A level's trigger for track, with its own source; the level has started.
        public static void PlaceTrigger(int track)
        {
            LevelStart.Instance.started = true;
            GameObject holder = Check.Make("Music Trigger");
            Check.Add<AudioSource>(holder).volume = 0.0f;
            s_Trigger = Check.Add<MusicTrigger>(holder);
            s_Trigger.track = track;
        }

        public static float TriggerVolume()
        {
            return s_Trigger.audio.volume;
        }
    }
}
