using System.Collections;
using KestromEngine;

// A looping sound whose pitch rises while it plays; a pause silences it
// until the next PlayLoop.
public class LoopingSoundPlayer : MonoBehaviour
{
    public const float PitchRise = 0.1f;
    public const float TopPitch = 1.25f;
    public const float FadeSeconds = 0.2f;

    public bool playing;

    public AudioSource GetSource()
    {
        return audio;
    }

    public void PlayLoop(AudioClip clip)
    {
        playing = true;
        AudioSource source = GetSource();
        source.loop = true;
        source.volume = 1.0f * PlayerProgress.Instance.GetSound();
        source.pitch = 1.0f;
        source.playOnAwake = false;
        source.clip = clip;
        source.Play();
    }

    void Update()
    {
        if (!playing)
            return;
        AudioSource source = GetSource();
        source.pitch = Mathf.Min(source.pitch + PitchRise * Time.deltaTime, TopPitch);
        if (GamePause.HasInstance && GamePause.Instance.IsPaused())
            source.volume = 0.0f;
    }

    public void StopLoop()
    {
        playing = false;
        StartCoroutine(FadeOut());
    }

    // From full volume whatever the volume was; with the sound switched off
    // there is nothing to fade.
    IEnumerator FadeOut()
    {
        AudioSource source = GetSource();
        float full = PlayerProgress.Instance.GetSound();
        RunTimer timer = new RunTimer(FadeSeconds);
        while (!timer.IsExpired)
        {
            source.volume = full * (1.0f - timer.Progress);
            yield return null;
        }
        source.Stop();
    }
}

// Six interface sounds played by number; sound5 is never played.
public class SoundBank : SingleInstanceBehaviour<SoundBank>
{
    public AudioClip sound0;
    public AudioClip sound1;
    public AudioClip sound2;
    public AudioClip sound3;
    public AudioClip sound4;
    public AudioClip sound5;
    public AudioClip sound6;

    public static float SemitoneRatio(int semitones)
    {
        return GameAudio.SemitonePitch(semitones);
    }

    public void PlayClip(AudioClip clip, float volume)
    {
        GameAudio.Instance.Play(clip, volume);
    }

    public void PlayClipHalf(AudioClip clip)
    {
        PlayClip(clip, 0.5f);
    }

    public void PlaySound(int id)
    {
        switch (id)
        {
            case 0: PlayClip(sound0, 1.0f); break;
            case 1: PlayClip(sound1, 0.5f); break;
            case 2: PlayClip(sound2, 0.1f); break;
            case 3: PlayClip(sound3, 0.1f); break;
            case 4: PlayClip(sound4, 0.3f); break;
            case 5: PlayClip(sound6, 1.0f); break;
        }
    }
}

// Alternates its own track and another with short cross-fades at random
// intervals, in place of the game's music.
public class MusicAlternator : MonoBehaviour
{
    public const float CrossFadeSeconds = 0.2f;
    public const float ShortestStay = 30.0f;
    public const float LongestStay = 120.0f;

    public AudioClip otherTrack;
    public AudioClip ownTrack;

    void Start()
    {
        GameAudio.Instance.StopMusic();
        if (audio == null)
        {
            GameEnvironment.LogError("The music alternator \"" + name + "\" has no audio source.");
            return;
        }
        ownTrack = audio.clip;
        StartCoroutine(Alternate());
    }

    IEnumerator Alternate()
    {
        for (int count = 0; ; ++count)
        {
            yield return StartCoroutine(CrossFadeTo(count % 2 == 0 ? ownTrack : otherTrack));
            yield return new WaitForSeconds(GameEnvironment.RandomFloat(ShortestStay, LongestStay));
        }
    }

    IEnumerator CrossFadeTo(AudioClip clip)
    {
        AudioSource source = audio;
        float volume = source.volume;
        RunTimer fadeOut = new RunTimer(CrossFadeSeconds);
        while (!fadeOut.IsExpired)
        {
            source.volume = volume * (1.0f - fadeOut.Progress);
            yield return new WaitForEndOfFrame();
        }
        source.clip = clip;
        source.loop = true;
        // With the music switched off the tracks change silently; the
        // switch starts this source again when it is turned on.
        if (PlayerProgress.Instance.GetMusic() != 0)
            source.Play();
        RunTimer fadeIn = new RunTimer(CrossFadeSeconds);
        while (!fadeIn.IsExpired)
        {
            source.volume = volume * fadeIn.Progress;
            yield return new WaitForEndOfFrame();
        }
    }
}
