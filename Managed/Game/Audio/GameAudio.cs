using System.Collections;
using KestromEngine;

// The background music with its fades, and one-shot sounds on temporary
// objects; the music and sound switches of the player's progress are the
// volume factors. A track never loops audibly: it fades out two seconds
// before its end.
public class GameAudio : SingleInstanceBehaviour<GameAudio>
{
    public const float FullMusicVolume = 0.7f;
    public const int FadeFrames = 10;
    public const float FadeRate = 5.0f;
    public const float EndFadeSeconds = 2.0f;
    public const float LoadingPollSeconds = 0.1f;

    public AudioClip[] tracks;
    public AudioSource source;
    public bool playing;
    public int currentTrack;
    public float musicVolume;
    public bool playOnAwake;

    public override void Init()
    {
        musicVolume = 0.0f;
        source = audio;
        if (playOnAwake)
            Play(currentTrack);
        DontDestroyOnLoad(gameObject);
    }

    public void Play(int track)
    {
        if (PlayerProgress.Instance.GetMusic() == 0)
            return;
        if (!playing)
        {
            if (!CanPlay(track))
                return;
            playing = true;
            currentTrack = track;
            StartCoroutine(PlayRoutine(track));
        }
        else if (track != currentTrack)
        {
            if (!CanPlay(track))
                return;
            currentTrack = track;
            StartCoroutine(SwitchRoutine(track));
        }
    }

    // A track that is not there, or no source to play it, plays nothing and
    // leaves the music free for the next request.
    bool CanPlay(int track)
    {
        if (source == null)
        {
            GameEnvironment.LogError("The game's music has no audio source on \"" + name + "\"; nothing plays.");
            return false;
        }
        if (tracks == null || track < 0 || track >= tracks.Length || tracks[track] == null)
        {
            GameEnvironment.LogError("The game's music has no track " + track + "; nothing plays.");
            return false;
        }
        return true;
    }

    public void SetMusicVolume(float volume)
    {
        musicVolume = volume;
        ApplyVolume();
    }

    public void ApplyVolume()
    {
        if (source != null)
            source.volume = PlayerProgress.Instance.GetMusic() * musicVolume;
    }

    public bool IsPlaying()
    {
        return playing;
    }

    public void Pause(bool pause)
    {
        if (!playing || source == null)
            return;
        if (pause)
            source.Stop();
        else
            source.Play();
    }

    void Update()
    {
        if (playing && source != null && source.clip != null &&
            source.time + EndFadeSeconds > source.clip.length)
            StopMusic();
    }

    public void StopMusic()
    {
        playing = false;
        StartCoroutine(FadeOutRoutine());
    }

    public float SoundVolume()
    {
        return PlayerProgress.Instance.GetSound();
    }

    // One sound on an object of its own, gone after the clip's length.
    public void PlayAt(AudioClip clip, Vector3 position, float volume, bool parented, float pitch)
    {
        if (clip == null)
        {
            GameEnvironment.LogError("A sound was asked for without a clip; nothing plays.");
            return;
        }
        PlayOneShot(clip, position, volume * SoundVolume(), parented ? transform.parent : null, pitch);
    }

    // The clip on a new object at the position (at the parent's origin when
    // there is one), destroyed once the clip has played.
    public static void PlayOneShot(AudioClip clip, Vector3 position, float volume, Transform parent, float pitch)
    {
        GameObject sound = new GameObject(GameNames.OneShotObject);
        sound.transform.position = position;
        if (parent != null)
        {
            sound.transform.parent = parent;
            sound.transform.localPosition = Vector3.zero;
        }
        AudioSource player = (AudioSource)sound.AddComponent(typeof(AudioSource));
        player.clip = clip;
        player.volume = volume;
        player.pitch = pitch;
        player.Play();
        Object.Destroy(sound, clip.length);
    }

    public void Play(AudioClip clip, float volume)
    {
        PlayAt(clip, Vector3.zero, volume, true, 1.0f);
    }

    public void Play(AudioClip clip, float volume, float pitch)
    {
        PlayAt(clip, Vector3.zero, volume, true, pitch);
    }

    public void PlayRandom(AudioClip[] clips, Vector3 position, float volume, bool parented)
    {
        if (clips == null || clips.Length == 0)
            return;
        AudioClip clip = clips[GameEnvironment.RandomInt(0, clips.Length)];
        PlayAt(clip, position, volume * SoundVolume(), parented, 1.0f);
    }

    public static float SemitonePitch(int semitones)
    {
        return Mathf.Pow(2.0f, semitones / 12.0f);
    }

    IEnumerator PlayRoutine(int track)
    {
        while (Application.isLoadingLevel)
            yield return new WaitForSeconds(LoadingPollSeconds);
        yield return new WaitForSeconds(LoadingPollSeconds);
        source.clip = tracks[track];
        source.loop = true;
        source.Play();
        for (int i = 0; i < FadeFrames; ++i)
        {
            SetMusicVolume(Mathf.Lerp(musicVolume, FullMusicVolume, Time.deltaTime * FadeRate));
            yield return new WaitForEndOfFrame();
        }
        SetMusicVolume(FullMusicVolume);
    }

    IEnumerator FadeOutRoutine()
    {
        for (int i = 0; i < FadeFrames; ++i)
        {
            SetMusicVolume(Mathf.Lerp(musicVolume, 0.0f, Time.deltaTime * FadeRate));
            yield return new WaitForEndOfFrame();
        }
        SetMusicVolume(0.0f);
        if (source != null)
            source.Stop();
    }

    IEnumerator SwitchRoutine(int track)
    {
        yield return StartCoroutine(FadeOutRoutine());
        StartCoroutine(PlayRoutine(track));
    }
}

// Placed in a level: plays the level's track, and once the music has
// stopped fades its own source in to the sound switch times fadeVolume.
public class MusicTrigger : MonoBehaviour
{
    public const float PollSeconds = 0.1f;
    public const float FadeSeconds = 2.0f;

    public int track;
    public float fadeVolume = 0.5f;

    void Start()
    {
        GameAudio.Instance.Play(track);
        StartCoroutine(FadeInRoutine());
    }

    IEnumerator FadeInRoutine()
    {
        while (!LevelStart.Instance.IsStarted())
            yield return new WaitForSeconds(PollSeconds);
        while (GameAudio.Instance.playing)
            yield return new WaitForSeconds(PollSeconds);
        AudioSource own = audio;
        if (own == null)
        {
            GameEnvironment.LogError("The music trigger \"" + name + "\" has no audio source to fade in.");
            yield break;
        }
        float sound = PlayerProgress.Instance.GetSound();
        RunTimer timer = new RunTimer(FadeSeconds);
        while (!timer.IsExpired)
        {
            own.volume = Mathf.Lerp(0.0f, sound, timer.Progress) * fadeVolume;
            yield return null;
        }
        own.volume = sound * fadeVolume;
    }
}

// The game's sound clips, one named operation per game event; clips are
// scene data. The companion holder carries the rising loop's clip on its
// audio source; the companion is the loop's player, made on first use.
public class SoundCues : SingleInstanceBehaviour<SoundCues>
{
    // Random pitches: semitones from -3 up to (not including) these.
    public const int PitchSteps = 3;
    public const int LoopStartPitchSteps = 2;

    public AudioClip clip01;
    public AudioClip clip02;
    public AudioClip clip03;
    public AudioClip clip04;
    public AudioClip clip05;
    public AudioClip clip06;
    public AudioClip clip07;
    public AudioClip clip08;
    public AudioClip clip09;
    public AudioClip clip10;
    public AudioClip clip11;
    public AudioClip clip12;
    public AudioClip clip13;
    public AudioClip clip14;
    public AudioClip clip15;
    public AudioClip clip16;
    public AudioClip clip17;
    public AudioClip clip18;
    public AudioClip clip19;
    public AudioClip clip20;
    public AudioClip[] clipsA;
    public AudioClip[] clipsB;
    public GameObject companionHolder;
    public Component companion;

    static float RandomPitch(int below)
    {
        return GameAudio.SemitonePitch(GameEnvironment.RandomInt(-3, below));
    }

    static void Flat(AudioClip clip, float volume)
    {
        if (GameAudio.HasInstance)
            GameAudio.Instance.Play(clip, volume);
    }

    static void At(AudioClip clip, Vector3 position, float volume)
    {
        if (GameAudio.HasInstance)
            GameAudio.Instance.PlayAt(clip, position, volume, true, 1.0f);
    }

    static void AtRandomPitch(AudioClip clip, Vector3 position, float volume)
    {
        if (GameAudio.HasInstance)
            GameAudio.Instance.PlayAt(clip, position, volume, true, RandomPitch(PitchSteps));
    }

    public void PlayCue01() { Flat(clip01, 1.0f); }

    public void PlayCue02() { Flat(clip02, 1.0f); }

    public void PlayCue03(Vector3 position) { At(clip03, position, 1.0f); }

    public void PlayCue04() { Flat(clip04, 0.3f); }

    public void PlayCue05(Vector3 position) { AtRandomPitch(clip05, position, 0.5f); }

    // Kind 1 and kind 7 have their sounds; the others none.
    public void PlayCue06(Vector3 position, int kind)
    {
        if (kind == 1)
            At(clip06, position, 1.0f);
        else if (kind == 7)
            At(clip07, position, 1.0f);
    }

    public void PlayCue08(Vector3 position) { At(clip08, position, 1.0f); }

    public void PlayCue09(Vector3 position) { At(clip09, position, 1.0f); }

    public void PlayCue10(Vector3 position, float volume)
    {
        if (GameAudio.HasInstance && clipsA != null && clipsA.Length != 0)
            AtRandomPitch(clipsA[GameEnvironment.RandomInt(0, clipsA.Length)], position, volume);
    }

    public void PlayCue11(float volume)
    {
        if (GameAudio.HasInstance)
            GameAudio.Instance.PlayRandom(clipsA, Vector3.zero, volume, true);
    }

    public void PlayCue12(Vector3 position) { At(clip10, position, 1.0f); }

    public void PlayCue13(float volume) { Flat(clip10, volume); }

    public void PlayCue14(int index)
    {
        if (clipsB != null && index >= 0 && index < clipsB.Length)
            Flat(clipsB[index], 0.75f);
        else
            GameEnvironment.LogError("There is no sound " + index + " of the second set.");
    }

    public void PlayCue15(Vector3 position) { At(clip11, position, 0.5f); }

    public void PlayCue16() { Flat(clip12, 1.0f); }

    public void PlayCue17(Vector3 position) { AtRandomPitch(clip12, position, 1.0f); }

    public void PlayCue18() { Flat(clip13, 1.0f); }

    // Starts the rising loop after its cue.
    public void PlayCue19()
    {
        if (!GameAudio.HasInstance)
            return;
        GameAudio.Instance.Play(clip14, 0.7f, RandomPitch(LoopStartPitchSteps));
        LoopingSoundPlayer player = LoopPlayer();
        AudioSource holder = companionHolder != null ? companionHolder.audio : null;
        if (holder != null && holder.clip != null)
            player.PlayLoop(holder.clip);
        else
            GameEnvironment.LogError("The rising loop has no clip on the sound cues' companion holder.");
    }

    public void PlayCue20()
    {
        if (!GameAudio.HasInstance)
            return;
        Flat(clip15, 0.7f);
        LoopingSoundPlayer player = companion as LoopingSoundPlayer;
        if (player != null)
            player.StopLoop();
    }

    public void PlayCue21() { Flat(clip16, 1.0f); }

    public void PlayCue22() { Flat(clip17, 1.0f); }

    public void PlayCue23() { Flat(clip18, 1.0f); }

    public void PlayCue24() { Flat(clip19, 1.0f); }

    public void PlayCue25() { Flat(clip20, 1.0f); }

    LoopingSoundPlayer LoopPlayer()
    {
        LoopingSoundPlayer player = companion as LoopingSoundPlayer;
        if (player != null)
            return player;
        GameObject loop = new GameObject(GameNames.LoopingSoundObject);
        loop.AddComponent(typeof(AudioSource));
        player = (LoopingSoundPlayer)loop.AddComponent(typeof(LoopingSoundPlayer));
        companion = player;
        return player;
    }
}
