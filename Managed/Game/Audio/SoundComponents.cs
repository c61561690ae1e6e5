using System.Collections;
using KestromEngine;

// A looping sound whose pitch rises while it plays.
public class LoopingSoundPlayer : MonoBehaviour
{
    public bool playing;

    public AudioSource GetSource()
    {
        return audio;
    }

    [Unbuilt("6.108")]
    public void PlayLoop(AudioClip clip) { }

    [Unbuilt("6.108")]
    void Update() { }

    [Unbuilt("6.108")]
    public void StopLoop() { }

    [Unbuilt("6.108")]
    IEnumerator FadeOut() { yield break; }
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

    [Unbuilt("6.108")]
    public static float SemitoneRatio(int semitones) { return 1.0f; }

    [Unbuilt("6.108")]
    public void PlayClip(AudioClip clip, float volume) { }

    [Unbuilt("6.108")]
    public void PlayClipHalf(AudioClip clip) { }

    [Unbuilt("6.108")]
    public void PlaySound(int id) { }
}

// Alternates its own track and another with short cross-fades at random
// intervals.
public class MusicAlternator : MonoBehaviour
{
    public AudioClip otherTrack;
    public AudioClip ownTrack;

    [Unbuilt("6.108")]
    void Start() { }

    [Unbuilt("6.108")]
    IEnumerator Alternate() { yield break; }

    [Unbuilt("6.108")]
    IEnumerator CrossFadeTo(AudioClip clip) { yield break; }
}
