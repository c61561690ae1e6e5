using KestromEngine;

// The oscillating kinds: a transform property swings around its origin (the
// value at the start) and comes back to it at the end. Crashes follow the
// punch curve, smooth crashes jitter inside a shrinking range, shakes swing
// with damping, punches without. They take no mode and no easing, and a
// loop repeats the same motion around the same origin. A negative amount
// asks for a random one between 1 and its size.
public abstract class ZarnOscillationAnimation : ZarnAnimation
{
    public GameObject subject;
    public Transform transform;
    public Vector3 origin;
    public Vector3 magnitude;
    public Vector3 current;
    public float progress;

    internal abstract KitTransformProperty Property { get; }

    // The offset from the origin at the current progress.
    protected abstract Vector3 Offset();

    public override object GetSubject()
    {
        return subject;
    }

    public override void End()
    {
        KitTransformAccess.Write(transform, Property, origin);
        base.End();
    }

    public override void DoAnim()
    {
        progress = timeElapsed / duration;
        current = origin + Offset();
        if (Property == KitTransformProperty.Rotation)
            transform.localRotation = Quaternion.Euler(current);
        else
            KitTransformAccess.Write(transform, Property, current);
    }

    // The subject's current value, the origin of the swing.
    protected Vector3 Read(GameObject owner)
    {
        return KitTransformAccess.Read(owner.transform, Property);
    }

    // Stores the subject and shows the origin at once.
    protected void Begin(GameObject subject, Vector3 origin, Vector3 magnitude)
    {
        this.subject = subject;
        transform = subject.transform;
        this.origin = origin;
        KitTransformAccess.Write(transform, Property, origin);
        this.magnitude = Amounts(magnitude);
    }

    protected void Run(float duration, float delay, AnimCompleteHandler startDel, AnimCompleteHandler endDel)
    {
        mode = KindB.By;
        SetTiming(interpolator, duration, delay, startDel, endDel);
        ZarnAnimManager.Instance.AddAnimation(this);
    }

    protected virtual Vector3 Amounts(Vector3 asked)
    {
        return new Vector3(Amount(asked.x), Amount(asked.y), Amount(asked.z));
    }

    protected static float Amount(float asked)
    {
        return asked < 0f ? KitServices.RandomRange(1f, -asked) : asked;
    }
}

// ---- Crash: the punch curve on each component ---------------------------------

public abstract class ZarnCrashAnimation : ZarnOscillationAnimation
{
    protected override Vector3 Offset()
    {
        return new Vector3(Punch(magnitude.x, progress), Punch(magnitude.y, progress), Punch(magnitude.z, progress));
    }

    public void Start(GameObject subject, Vector3 magnitude, float duration, float delay,
                      AnimCompleteHandler startDel, AnimCompleteHandler endDel)
    {
        Start(subject, Read(subject), magnitude, duration, delay, startDel, endDel);
    }

    public void Start(GameObject subject, Vector3 origin, Vector3 magnitude, float duration, float delay,
                      AnimCompleteHandler startDel, AnimCompleteHandler endDel)
    {
        Begin(subject, origin, magnitude);
        Run(duration, delay, startDel, endDel);
    }

    public override bool Start(GameObject subject, ZarnAnimationParams parms)
    {
        AnimCompleteHandler endDel = TakeFlags(parms);
        Start(subject, parms.vec, parms.duration, parms.delay, null, endDel);
        return true;
    }

    // The manager's next object of the kind, started: the kinds' Do.
    protected static T Launch<T>(ANIM_TYPE kind, GameObject subject, Vector3 magnitude, float duration, float delay,
                                 AnimCompleteHandler startDel, AnimCompleteHandler endDel)
        where T : ZarnCrashAnimation
    {
        T anim = Take<T>(kind);
        anim.Start(subject, magnitude, duration, delay, startDel, endDel);
        return anim;
    }
}

public class PositionCrashAnimation : ZarnCrashAnimation
{
    public PositionCrashAnimation()
    {
        type = ANIM_TYPE.PositionCrash;
    }

    internal override KitTransformProperty Property { get { return KitTransformProperty.Position; } }

    public static PositionCrashAnimation Do(GameObject subject, Vector3 magnitude, float duration, float delay,
                                            AnimCompleteHandler startDel, AnimCompleteHandler endDel)
    {
        return Launch<PositionCrashAnimation>(ANIM_TYPE.PositionCrash, subject, magnitude, duration, delay,
                                              startDel, endDel);
    }
}

public class ScaleCrashAnimation : ZarnCrashAnimation
{
    public ScaleCrashAnimation()
    {
        type = ANIM_TYPE.ScaleCrash;
    }

    internal override KitTransformProperty Property { get { return KitTransformProperty.Scale; } }

    public static ScaleCrashAnimation Do(GameObject subject, Vector3 magnitude, float duration, float delay,
                                         AnimCompleteHandler startDel, AnimCompleteHandler endDel)
    {
        return Launch<ScaleCrashAnimation>(ANIM_TYPE.ScaleCrash, subject, magnitude, duration, delay,
                                           startDel, endDel);
    }
}

public class RotationCrashAnimation : ZarnCrashAnimation
{
    public RotationCrashAnimation()
    {
        type = ANIM_TYPE.RotationCrash;
    }

    internal override KitTransformProperty Property { get { return KitTransformProperty.Rotation; } }

    public static RotationCrashAnimation Do(GameObject subject, Vector3 magnitude, float duration, float delay,
                                            AnimCompleteHandler startDel, AnimCompleteHandler endDel)
    {
        return Launch<RotationCrashAnimation>(ANIM_TYPE.RotationCrash, subject, magnitude, duration, delay,
                                              startDel, endDel);
    }
}

// ---- Smooth crash: random jitter in a range that shrinks to nothing -----------

public class PositionSmoothCrashAnimation : ZarnCrashAnimation
{
    public Vector3 range;

    public PositionSmoothCrashAnimation()
    {
        type = ANIM_TYPE.PositionSmoothCrash;
    }

    internal override KitTransformProperty Property { get { return KitTransformProperty.Position; } }

    protected override Vector3 Offset()
    {
        range = magnitude - progress * magnitude;
        return new Vector3(KitServices.RandomRange(-range.x, range.x), KitServices.RandomRange(-range.y, range.y),
                           KitServices.RandomRange(-range.z, range.z));
    }

    public static PositionSmoothCrashAnimation Do(GameObject subject, Vector3 magnitude, float duration,
                                                  float delay, AnimCompleteHandler startDel,
                                                  AnimCompleteHandler endDel)
    {
        return Launch<PositionSmoothCrashAnimation>(ANIM_TYPE.PositionSmoothCrash, subject, magnitude, duration,
                                                    delay, startDel, endDel);
    }
}

// ---- The waving kinds: a number of oscillations over the run -----------------

// Shakes and punches: besides the magnitude they take their oscillations, a
// vector (one count per component) or one count (O).
public abstract class ZarnWaveAnimation<O> : ZarnOscillationAnimation
{
    public O oscillations;

    // The oscillations asked for, as the kind takes them.
    protected abstract O OscillationsFrom(O asked);
    // The oscillations of a transition element's parameter set.
    protected abstract O OscillationsParam(ZarnAnimationParams parms);

    public void Start(GameObject subject, Vector3 magnitude, O oscillations, float duration, float delay,
                      AnimCompleteHandler startDel, AnimCompleteHandler endDel)
    {
        Start(subject, Read(subject), magnitude, oscillations, duration, delay, startDel, endDel);
    }

    public void Start(GameObject subject, Vector3 origin, Vector3 magnitude, O oscillations, float duration,
                      float delay, AnimCompleteHandler startDel, AnimCompleteHandler endDel)
    {
        Begin(subject, origin, magnitude);
        this.oscillations = OscillationsFrom(oscillations);
        Run(duration, delay, startDel, endDel);
    }

    public override bool Start(GameObject subject, ZarnAnimationParams parms)
    {
        AnimCompleteHandler endDel = TakeFlags(parms);
        Start(subject, parms.vec, OscillationsParam(parms), parms.duration, parms.delay, null, endDel);
        return true;
    }

    // The manager's next object of the kind, started: the kinds' Do.
    protected static T Launch<T>(ANIM_TYPE kind, GameObject subject, Vector3 magnitude, O oscillations,
                                 float duration, float delay, AnimCompleteHandler startDel,
                                 AnimCompleteHandler endDel)
        where T : ZarnWaveAnimation<O>
    {
        T anim = Take<T>(kind);
        anim.Start(subject, magnitude, oscillations, duration, delay, startDel, endDel);
        return anim;
    }
}

// ---- Shake: per-component oscillations, damped to rest ------------------------

public abstract class ZarnShakeAnimation : ZarnWaveAnimation<Vector3>
{
    public float damping;

    protected override Vector3 Offset()
    {
        damping = 1f - progress;
        float turn = progress * TwoPi;
        return new Vector3(Sin(turn * oscillations.x) * magnitude.x * damping,
                           Sin(turn * oscillations.y) * magnitude.y * damping,
                           Sin(turn * oscillations.z) * magnitude.z * damping);
    }

    protected override Vector3 OscillationsFrom(Vector3 asked) { return Amounts(asked); }
    protected override Vector3 OscillationsParam(ZarnAnimationParams parms) { return parms.vec2; }
}

public class PositionShakeAnimation : ZarnShakeAnimation
{
    public PositionShakeAnimation()
    {
        type = ANIM_TYPE.PositionShake;
    }

    internal override KitTransformProperty Property { get { return KitTransformProperty.Position; } }

    public static PositionShakeAnimation Do(GameObject subject, Vector3 magnitude, Vector3 oscillations,
                                            float duration, float delay, AnimCompleteHandler startDel,
                                            AnimCompleteHandler endDel)
    {
        return Launch<PositionShakeAnimation>(ANIM_TYPE.PositionShake, subject, magnitude, oscillations,
                                              duration, delay, startDel, endDel);
    }
}

public class RotationShakeAnimation : ZarnShakeAnimation
{
    public RotationShakeAnimation()
    {
        type = ANIM_TYPE.RotationShake;
    }

    internal override KitTransformProperty Property { get { return KitTransformProperty.Rotation; } }

    public static RotationShakeAnimation Do(GameObject subject, Vector3 magnitude, Vector3 oscillations,
                                            float duration, float delay, AnimCompleteHandler startDel,
                                            AnimCompleteHandler endDel)
    {
        return Launch<RotationShakeAnimation>(ANIM_TYPE.RotationShake, subject, magnitude, oscillations,
                                              duration, delay, startDel, endDel);
    }
}

// ---- Punch: one wave over the whole magnitude, undamped -----------------------

public abstract class ZarnPunchAnimation : ZarnWaveAnimation<float>
{
    public float wave;

    protected override Vector3 Offset()
    {
        wave = Sin(progress * TwoPi * oscillations);
        return wave * magnitude;
    }

    protected override float OscillationsFrom(float asked) { return Amount(asked); }

    protected override float OscillationsParam(ZarnAnimationParams parms) { return parms.floatVal; }
}

public class PositionPunchAnimation : ZarnPunchAnimation
{
    public PositionPunchAnimation()
    {
        type = ANIM_TYPE.PositionPunch;
    }

    internal override KitTransformProperty Property { get { return KitTransformProperty.Position; } }

    public static PositionPunchAnimation Do(GameObject subject, Vector3 magnitude, float oscillations,
                                            float duration, float delay, AnimCompleteHandler startDel,
                                            AnimCompleteHandler endDel)
    {
        return Launch<PositionPunchAnimation>(ANIM_TYPE.PositionPunch, subject, magnitude, oscillations,
                                              duration, delay, startDel, endDel);
    }
}

// Its magnitude and its count are taken as given: no random ones.
public class RotationPunchAnimation : ZarnPunchAnimation
{
    public RotationPunchAnimation()
    {
        type = ANIM_TYPE.RotationPunch;
    }

    internal override KitTransformProperty Property { get { return KitTransformProperty.Rotation; } }

    protected override Vector3 Amounts(Vector3 asked) { return asked; }
    protected override float OscillationsFrom(float asked) { return asked; }

    public static RotationPunchAnimation Do(GameObject subject, Vector3 magnitude, float oscillations,
                                            float duration, float delay, AnimCompleteHandler startDel,
                                            AnimCompleteHandler endDel)
    {
        return Launch<RotationPunchAnimation>(ANIM_TYPE.RotationPunch, subject, magnitude, oscillations,
                                              duration, delay, startDel, endDel);
    }
}
