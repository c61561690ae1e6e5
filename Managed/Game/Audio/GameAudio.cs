using System.Collections;
using KestromEngine;

// The background music with its fades, and one-shot sounds on temporary
// objects; the music and sound switches of the player's progress are the
// volume factors.
public class GameAudio : SingleInstanceBehaviour<GameAudio>
{
    public AudioClip[] tracks;
    public AudioSource source;
    public bool playing;
    public int currentTrack;
    public float musicVolume;
    public bool playOnAwake;

    [Unbuilt("6.120")]
    public override void Init() { }

    [Unbuilt("6.120")]
    public void Play(int track) { }

    [Unbuilt("6.120")]
    public void SetMusicVolume(float volume) { }

    [Unbuilt("6.120")]
    public void ApplyVolume() { }

    public bool IsPlaying()
    {
        return playing;
    }

    [Unbuilt("6.120")]
    public void Pause(bool pause) { }

    [Unbuilt("6.120")]
    void Update() { }

    [Unbuilt("6.120")]
    public void StopMusic() { }

    [Unbuilt("6.120")]
    public float SoundVolume() { return 0.0f; }

    [Unbuilt("6.120")]
    public void PlayAt(AudioClip clip, Vector3 position, float volume, bool parented, float pitch) { }

    [Unbuilt("6.120")]
    public void Play(AudioClip clip, float volume) { }

    [Unbuilt("6.120")]
    public void Play(AudioClip clip, float volume, float pitch) { }

    [Unbuilt("6.120")]
    public void PlayRandom(AudioClip[] clips, Vector3 position, float volume, bool parented) { }

    [Unbuilt("6.120")]
    public static float SemitonePitch(int semitones) { return 1.0f; }

    [Unbuilt("6.120")]
    IEnumerator PlayRoutine(int track) { yield break; }

    [Unbuilt("6.120")]
    IEnumerator FadeOutRoutine() { yield break; }

    [Unbuilt("6.120")]
    IEnumerator SwitchRoutine(int track) { yield break; }
}

// Placed in a level: plays the level's track and fades its own source in.
public class MusicTrigger : MonoBehaviour
{
    public int track;
    public float fadeVolume = 0.5f;

    [Unbuilt("6.120")]
    void Start() { }

    [Unbuilt("6.120")]
    IEnumerator FadeInRoutine() { yield break; }
}

// The game's sound clips, one named operation per game event; clips are
// scene data.
public class SoundCues : SingleInstanceBehaviour<SoundCues>
{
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

    [Unbuilt("6.120")]
    public void PlayCue01() { }

    [Unbuilt("6.120")]
    public void PlayCue02() { }

    [Unbuilt("6.120")]
    public void PlayCue03(Vector3 position) { }

    [Unbuilt("6.120")]
    public void PlayCue04() { }

    [Unbuilt("6.120")]
    public void PlayCue05(Vector3 position) { }

    [Unbuilt("6.120")]
    public void PlayCue06(Vector3 position, int kind) { }

    [Unbuilt("6.120")]
    public void PlayCue08(Vector3 position) { }

    [Unbuilt("6.120")]
    public void PlayCue09(Vector3 position) { }

    [Unbuilt("6.120")]
    public void PlayCue10(Vector3 position, float volume) { }

    [Unbuilt("6.120")]
    public void PlayCue11(float volume) { }

    [Unbuilt("6.120")]
    public void PlayCue12(Vector3 position) { }

    [Unbuilt("6.120")]
    public void PlayCue13(float volume) { }

    [Unbuilt("6.120")]
    public void PlayCue14(int index) { }

    [Unbuilt("6.120")]
    public void PlayCue15(Vector3 position) { }

    [Unbuilt("6.120")]
    public void PlayCue16() { }

    [Unbuilt("6.120")]
    public void PlayCue17(Vector3 position) { }

    [Unbuilt("6.120")]
    public void PlayCue18() { }

    [Unbuilt("6.120")]
    public void PlayCue19() { }

    [Unbuilt("6.120")]
    public void PlayCue20() { }

    [Unbuilt("6.120")]
    public void PlayCue21() { }

    [Unbuilt("6.120")]
    public void PlayCue22() { }

    [Unbuilt("6.120")]
    public void PlayCue23() { }

    [Unbuilt("6.120")]
    public void PlayCue24() { }

    [Unbuilt("6.120")]
    public void PlayCue25() { }
}
