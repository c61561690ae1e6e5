using KestromEngine;

// The eased kinds' common shape: a value of type V on a subject of type S,
// eased from start over delta towards end. The kinds say how to read and
// write the value, how values add up, and where a transition element keeps
// theirs; component-wise easing is the intermediate classes' (colours,
// transform vectors, audio levels).
public abstract class ZarnEasedAnimation<S, V> : ZarnAnimation where S : class
{
    public S subject;
    public V start;
    public V delta;
    public V end;

    protected abstract V ReadValue();
    protected abstract void WriteValue(V value);
    protected abstract V Sum(V a, V b);
    protected abstract V Difference(V a, V b);
    // The element's start (FromTo) or target, and its FromTo target.
    protected abstract V FirstParam(ZarnAnimationParams parms);
    protected abstract V SecondParam(ZarnAnimationParams parms);
    // What the kind animates on a transition element's game object; null when missing.
    protected abstract S FindSubject(GameObject owner);

    // The subject is stored; the transform kinds also keep its transform.
    protected virtual void TakeSubject(S subject)
    {
        this.subject = subject;
    }

    // The change a By target asks for.
    protected virtual V ByDelta(V dest)
    {
        return dest;
    }

    // The colour and audio kinds replace the subject's running animation of their kind.
    protected virtual bool ReplacesRunning { get { return false; } }

    public override object GetSubject()
    {
        return subject;
    }

    // A By repetition goes on from where the last one stopped, unless it restarts.
    public override void LoopReset()
    {
        if (mode == KindB.By && !restartOnRepeat)
        {
            start = end;
            end = Sum(start, delta);
        }
    }

    public override void End()
    {
        WriteValue(end);
        base.End();
    }

    // From the subject's current value: for the kinds that replace a running
    // animation, the value after it stopped (a By one chains onto the final
    // value it jumped to).
    public void Start(S subject, KindB mode, V dest, EasingFunction interp, float duration, float delay,
                      AnimCompleteHandler startDel, AnimCompleteHandler endDel)
    {
        TakeSubject(subject);
        if (ReplacesRunning)
            ZarnAnimManager.Instance.ReplaceRunning(this, mode == KindB.By);
        Start(subject, mode, ReadValue(), dest, interp, duration, delay, startDel, endDel);
    }

    public void Start(S subject, KindB mode, V begin, V dest, EasingFunction interp, float duration, float delay,
                      AnimCompleteHandler startDel, AnimCompleteHandler endDel)
    {
        TakeSubject(subject);
        start = begin;
        this.mode = mode;
        delta = mode == KindB.By ? ByDelta(dest) : Difference(dest, start);
        end = Sum(start, delta);
        SetTiming(interp, duration, delay, startDel, endDel);
        if (ReplacesRunning)
            ZarnAnimManager.Instance.ReplaceRunning(this, mode == KindB.By);
        ZarnAnimManager.Instance.AddAnimation(this);
        if (mode == KindB.FromTo && delay == 0f)
            WriteValue(start);
    }

    public override bool Start(GameObject owner, ZarnAnimationParams parms)
    {
        S found = FindSubject(owner);
        if (found == null)
            return false;
        AnimCompleteHandler endDel = TakeFlags(parms);
        EasingFunction interp = GetInterpolator(parms.easing);
        if (parms.mode == KindB.FromTo)
            Start(found, parms.mode, FirstParam(parms), SecondParam(parms), interp, parms.duration, parms.delay, null,
                  endDel);
        else
            Start(found, parms.mode, FirstParam(parms), interp, parms.duration, parms.delay, null, endDel);
        return true;
    }

    // Runs again from the top without its start callback; a By animation
    // from the value the subject has now. Nothing once the subject is gone.
    public void Restart()
    {
        if (IsGone())
            return;
        direction = 1f;
        timeElapsed = 0f;
        wait = delay;
        if (mode == KindB.By)
        {
            start = ReadValue();
            end = Sum(start, delta);
        }
        ZarnAnimManager.Instance.AddAnimation(this);
    }

    // The engine's test: a destroyed component, object or material is gone.
    bool IsGone()
    {
        Object engineObject = subject as Object;
        return engineObject != null ? engineObject == null : subject == null;
    }

    // An object of the kind from the manager, started from the subject's current value.
    protected static T Launch<T>(ANIM_TYPE kind, S subject, KindB mode, V dest, EasingFunction interp,
                                 float duration, float delay, AnimCompleteHandler startDel,
                                 AnimCompleteHandler endDel) where T : ZarnEasedAnimation<S, V>
    {
        T anim = Take<T>(kind);
        anim.Start(subject, mode, dest, interp, duration, delay, startDel, endDel);
        return anim;
    }

    protected static T Launch<T>(ANIM_TYPE kind, S subject, KindB mode, V begin, V dest, EasingFunction interp,
                                 float duration, float delay, AnimCompleteHandler startDel,
                                 AnimCompleteHandler endDel) where T : ZarnEasedAnimation<S, V>
    {
        T anim = Take<T>(kind);
        anim.Start(subject, mode, begin, dest, interp, duration, delay, startDel, endDel);
        return anim;
    }
}
