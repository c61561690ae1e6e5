using KestromEngine;

// Called with the animation that started or finished.
public delegate void AnimCompleteHandler(ZarnAnimation anim);
// t the time into the run, b the start value, c the total change, d the duration.
public delegate float EasingFunction(float t, float b, float c, float d);

// The base of the kit's pooled property animations: timing (delay,
// duration, direction, elapsed time), looping and ping-pong, the start and
// completion callbacks, the easing function and the two links of the kit's
// lists. The kinds (ZarnAnimationKinds*.cs) add the property they move. The
// animation manager hands the objects out, steps them once a frame and takes
// them back, so one object serves many runs: a kind's Start sets everything
// DoAnim reads. A negative duration loops for ever.
public abstract partial class ZarnAnimation : ZarnListItem
{
    public enum ANIM_TYPE
    {
        AnimationBlend = 0,
        SpriteColor = 1,
        MaterialColor = 2,
        TextColor = 3,
        Position = 4,
        PositionCrash = 5,
        PositionSmoothCrash = 6,
        PositionShake = 7,
        PositionPunch = 8,
        Scale = 9,
        ScaleCrash = 10,
        Rotation = 11,
        RotationCrash = 12,
        RotationPunch = 13,
        RotationShake = 14,
        AudioVolume = 15,
        AudioPitch = 16,
    }

    // By: the target is a change; To: towards the target from the current
    // value; FromTo: explicit start and target.
    public enum KindB { By = 0, To = 1, FromTo = 2 }

    public const int KindCount = 17;

    // The owner's slot: a transition keeps here the node that holds the animation.
    public object data;
    public AnimCompleteHandler completedDelegate;
    // Called when a run begins: once the delay is over, and at each repetition
    // that waits no delay again.
    public AnimCompleteHandler startDelegate;
    public EasingFunction interpolator;
    public ZarnAnimation prevLink;
    public ZarnAnimation nextLink;
    public ANIM_TYPE type;
    // A looping animation reverses at each end instead of restarting.
    public bool pingPong = true;
    // Each repetition waits the delay again.
    public bool repeatDelay;
    // A By animation repeats from its first start instead of going on.
    public bool restartOnRepeat;
    // In the manager's running list.
    public bool running;
    public KindB mode;
    public float direction = 1f;
    public float timeElapsed;
    public float wait;
    public float delay;
    public float signedDuration;
    public float duration;

    // ---- Virtual operations, in slot order ----------------------------------

    public ZarnListItem prev
    {
        get { return prevLink; }
        set { prevLink = (ZarnAnimation)value; }
    }

    public ZarnListItem next
    {
        get { return nextLink; }
        set { nextLink = (ZarnAnimation)value; }
    }

    // The object the animation acts on; what StopAnims compares.
    public abstract object GetSubject();

    // A looping animation without ping-pong starts its next repetition.
    public virtual void LoopReset()
    {
    }

    // Leaves the running state before the callback, so that a callback which
    // stops the subject's animations no longer finds this one. The kinds
    // write their final value first.
    public virtual void End()
    {
        EndWhereItIs();
    }

    // Stopped where it is, without its final value.
    public virtual void Stop()
    {
        ZarnAnimManager.Instance.StopAnimation(this, false);
    }

    // False once the animation has finished and leaves the running list.
    public virtual bool Step(float deltaTime)
    {
        if (wait > 0f)
        {
            wait -= deltaTime;
            if (wait > 0f)
                return true;
            // The delay is over in this frame, also when it lands on exactly
            // zero; the run takes the part of the frame past it.
            deltaTime = -wait;
            wait = 0f;
            NotifyStart();
        }
        timeElapsed += deltaTime * direction;
        if (timeElapsed >= 0f && timeElapsed < duration)
        {
            DoAnim();
            return true;
        }
        if (signedDuration >= 0f)
        {
            End();
            return false;
        }
        if (pingPong)
        {
            if (timeElapsed >= duration)
                direction = -1f;
            else
            {
                RepeatStart();
                direction = 1f;
            }
        }
        else
        {
            RepeatStart();
            LoopReset();
            timeElapsed -= duration;
        }
        DoAnim();
        return true;
    }

    // Writes the value for the current timeElapsed.
    public abstract void DoAnim();

    // Starts from a transition element's parameters; false when the subject
    // lacks what the kind animates.
    public abstract bool Start(GameObject subject, ZarnAnimationParams parms);

    // ---- Properties -----------------------------------------------------------

    public object Data
    {
        get { return data; }
        set { data = value; }
    }

    public float Duration { get { return signedDuration; } }
    public float Wait { get { return wait; } }
    public KindB Mode { get { return mode; } }

    public AnimCompleteHandler CompletedDelegate
    {
        get { return completedDelegate; }
        set { completedDelegate = value; }
    }

    public AnimCompleteHandler StartDelegate
    {
        get { return startDelegate; }
        set { startDelegate = value; }
    }

    // ---- Operations ------------------------------------------------------------

    public void ClearDelegates()
    {
        data = null;
        completedDelegate = null;
        startDelegate = null;
    }

    // Called by every kind's Start once its values are stored. Without a
    // delay (zero or negative) the run begins now, and so does its callback.
    public void ResetTiming()
    {
        wait = delay;
        duration = System.Math.Abs(signedDuration);
        direction = 1f;
        timeElapsed = 0f;
        if (wait <= 0f)
        {
            wait = 0f;
            NotifyStart();
        }
    }

    // Stopped at its final value, with its completion callback.
    public void Finish()
    {
        ZarnAnimManager.Instance.StopAnimation(this, true);
    }

    // Dropped without callbacks.
    public void Discard()
    {
        running = false;
        ClearDelegates();
    }

    // The base End: what the manager's stop without final value runs,
    // whatever the kind overrides.
    internal void EndWhereItIs()
    {
        running = false;
        if (completedDelegate != null)
            completedDelegate(this);
    }

    // A repetition begins: it waits the delay again, or it begins now.
    void RepeatStart()
    {
        if (repeatDelay && delay > 0f)
            wait = delay;
        else
            NotifyStart();
    }

    void NotifyStart()
    {
        if (startDelegate != null)
            startDelegate(this);
    }
}

public abstract partial class ZarnAnimation
{
    // The manager's next object of the kind, of the class asked for (an
    // invalid cast otherwise).
    protected static T Take<T>(ANIM_TYPE kind) where T : ZarnAnimation
    {
        return (T)ZarnAnimManager.Instance.GetAnimation(kind);
    }

    // A transition element's loop flags, and the handler that tells its
    // transition when the animation ends.
    protected AnimCompleteHandler TakeFlags(ZarnAnimationParams parms)
    {
        pingPong = parms.pingPong;
        restartOnRepeat = parms.restartOnRepeat;
        repeatDelay = parms.repeatDelay;
        return parms.owner != null ? new AnimCompleteHandler(parms.owner.OnAnimEnd) : null;
    }

    // The timing and callbacks of a run, then ResetTiming.
    protected void SetTiming(EasingFunction interp, float duration, float delay, AnimCompleteHandler startDel,
                             AnimCompleteHandler endDel)
    {
        interpolator = interp;
        signedDuration = duration;
        this.delay = delay;
        completedDelegate = endDel;
        startDelegate = startDel;
        ResetTiming();
    }

    // Back to the kind's loop flags for the next user of a pooled object:
    // flags taken from a transition element would otherwise carry over to a
    // later Do.
    internal virtual void ResetLoopFlags()
    {
        pingPong = true;
        repeatDelay = false;
        restartOnRepeat = false;
    }
}
