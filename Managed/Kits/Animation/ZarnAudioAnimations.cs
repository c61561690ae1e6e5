using KestromEngine;

// The audio kinds: an audio source's volume or pitch, eased. Like the
// colours, a new one replaces the source's running one of its kind.
public abstract class ZarnAudioAnimation : ZarnEasedAnimation<AudioSource, float>
{
    protected override float Sum(float a, float b) { return a + b; }
    protected override float Difference(float a, float b) { return a - b; }
    protected override float FirstParam(ZarnAnimationParams parms) { return parms.floatVal; }
    protected override float SecondParam(ZarnAnimationParams parms) { return parms.floatVal2; }
    protected override bool ReplacesRunning { get { return true; } }

    protected override AudioSource FindSubject(GameObject owner)
    {
        return (AudioSource)owner.GetComponent(typeof(AudioSource));
    }

    public override void DoAnim()
    {
        WriteValue(interpolator(timeElapsed, start, delta, duration));
    }
}

public class AudioVolumeAnimation : ZarnAudioAnimation
{
    public AudioVolumeAnimation()
    {
        type = ANIM_TYPE.AudioVolume;
    }

    protected override float ReadValue() { return subject.volume; }
    protected override void WriteValue(float value) { subject.volume = value; }

    public static AudioVolumeAnimation Do(AudioSource subject, KindB mode, float begin, float dest,
                                          EasingFunction interp, float duration, float delay,
                                          AnimCompleteHandler startDel, AnimCompleteHandler endDel)
    {
        return Launch<AudioVolumeAnimation>(ANIM_TYPE.AudioVolume, subject, mode, begin, dest, interp, duration, delay,
                                            startDel, endDel);
    }

    public static AudioVolumeAnimation Do(AudioSource subject, KindB mode, float dest, EasingFunction interp,
                                          float duration, float delay, AnimCompleteHandler startDel,
                                          AnimCompleteHandler endDel)
    {
        return Launch<AudioVolumeAnimation>(ANIM_TYPE.AudioVolume, subject, mode, dest, interp, duration, delay,
                                            startDel, endDel);
    }
}

public class AudioPitchAnimation : ZarnAudioAnimation
{
    public AudioPitchAnimation()
    {
        type = ANIM_TYPE.AudioPitch;
    }

    protected override float ReadValue() { return subject.pitch; }
    protected override void WriteValue(float value) { subject.pitch = value; }

    public static AudioPitchAnimation Do(AudioSource subject, KindB mode, float begin, float dest,
                                         EasingFunction interp, float duration, float delay,
                                         AnimCompleteHandler startDel, AnimCompleteHandler endDel)
    {
        return Launch<AudioPitchAnimation>(ANIM_TYPE.AudioPitch, subject, mode, begin, dest, interp, duration, delay,
                                           startDel, endDel);
    }

    public static AudioPitchAnimation Do(AudioSource subject, KindB mode, float dest, EasingFunction interp,
                                         float duration, float delay, AnimCompleteHandler startDel,
                                         AnimCompleteHandler endDel)
    {
        return Launch<AudioPitchAnimation>(ANIM_TYPE.AudioPitch, subject, mode, dest, interp, duration, delay,
                                           startDel, endDel);
    }
}
