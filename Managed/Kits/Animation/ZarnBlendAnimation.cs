using KestromEngine;

// Blends a clip of the subject's Animation component towards a weight over
// a fade length, after the delay, and finishes when the clip stops playing.
// With fade 0 and weight 0 it plays the clip instead. Its start callback is
// never called, and it never ping-pongs.
public class AnimationBlendAnimation : ZarnAnimation
{
    public GameObject subject;
    public string clipName;
    public bool started;
    public float targetWeight;

    public AnimationBlendAnimation()
    {
        type = ANIM_TYPE.AnimationBlend;
        pingPong = false;
    }

    public override object GetSubject()
    {
        return subject;
    }

    internal override void ResetLoopFlags()
    {
        base.ResetLoopFlags();
        pingPong = false;
    }

    public override bool Step(float deltaTime)
    {
        if (wait > 0f)
        {
            wait -= deltaTime;
            if (wait >= 0f)
                return true;
        }
        Animation player = (Animation)subject.GetComponent(typeof(Animation));
        if (!started)
        {
            if (signedDuration == 0f && targetWeight == 0f)
                player.Play(clipName);
            else
                player.Blend(clipName, targetWeight, signedDuration);
            started = true;
            return true;
        }
        if (player.IsPlaying(clipName))
            return true;
        End();
        return false;
    }

    public override void DoAnim()
    {
    }

    // A subject without an Animation component answers null, and the
    // object goes back to the pool.
    public static AnimationBlendAnimation Do(GameObject subject, string clipName, float targetWeight,
                                             float duration, float delay, AnimCompleteHandler startDel,
                                             AnimCompleteHandler endDel)
    {
        AnimationBlendAnimation anim = Take<AnimationBlendAnimation>(ANIM_TYPE.AnimationBlend);
        if (anim.Start(subject, clipName, targetWeight, duration, delay, startDel, endDel))
            return anim;
        ZarnAnimManager.Instance.ReturnAnimation(anim);
        return null;
    }

    // False, and nothing started, when the subject has no Animation component.
    public bool Start(GameObject subject, string clipName, float targetWeight, float duration, float delay,
                      AnimCompleteHandler startDel, AnimCompleteHandler endDel)
    {
        if (subject.GetComponent(typeof(Animation)) == null)
            return false;
        this.subject = subject;
        this.clipName = clipName;
        this.targetWeight = targetWeight;
        started = false;
        SetTiming(interpolator, duration, delay, startDel, endDel);
        ZarnAnimManager.Instance.AddAnimation(this);
        return true;
    }

    public override bool Start(GameObject subject, ZarnAnimationParams parms)
    {
        if (subject.GetComponent(typeof(Animation)) == null)
            return false;
        AnimCompleteHandler endDel = TakeFlags(parms);
        return Start(subject, parms.strVal, parms.floatVal, parms.duration, parms.delay, null, endDel);
    }
}
