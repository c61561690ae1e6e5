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
        PositionCrashAnimation anim = Take<PositionCrashAnimation>(ANIM_TYPE.PositionCrash);
        anim.Start(subject, magnitude, duration, delay, startDel, endDel);
        return anim;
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
        ScaleCrashAnimation anim = Take<ScaleCrashAnimation>(ANIM_TYPE.ScaleCrash);
        anim.Start(subject, magnitude, duration, delay, startDel, endDel);
        return anim;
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
        RotationCrashAnimation anim = Take<RotationCrashAnimation>(ANIM_TYPE.RotationCrash);
        anim.Start(subject, magnitude, duration, delay, startDel, endDel);
        return anim;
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
        PositionSmoothCrashAnimation anim = Take<PositionSmoothCrashAnimation>(ANIM_TYPE.PositionSmoothCrash);
        anim.Start(subject, magnitude, duration, delay, startDel, endDel);
        return anim;
    }
}

// ---- Shake: per-component oscillations, damped to rest ------------------------

public abstract class ZarnShakeAnimation : ZarnOscillationAnimation
{
    public Vector3 oscillations;
    public float damping;

    protected override Vector3 Offset()
    {
        damping = 1f - progress;
        float turn = progress * TwoPi;
        return new Vector3(Sin(turn * oscillations.x) * magnitude.x * damping,
                           Sin(turn * oscillations.y) * magnitude.y * damping,
                           Sin(turn * oscillations.z) * magnitude.z * damping);
    }

    public void Start(GameObject subject, Vector3 magnitude, Vector3 oscillations, float duration, float delay,
                      AnimCompleteHandler startDel, AnimCompleteHandler endDel)
    {
        Start(subject, Read(subject), magnitude, oscillations, duration, delay, startDel, endDel);
    }

    public void Start(GameObject subject, Vector3 origin, Vector3 magnitude, Vector3 oscillations, float duration,
                      float delay, AnimCompleteHandler startDel, AnimCompleteHandler endDel)
    {
        Begin(subject, origin, magnitude);
        this.oscillations = Amounts(oscillations);
        Run(duration, delay, startDel, endDel);
    }

    public override bool Start(GameObject subject, ZarnAnimationParams parms)
    {
        AnimCompleteHandler endDel = TakeFlags(parms);
        Start(subject, parms.vec, parms.vec2, parms.duration, parms.delay, null, endDel);
        return true;
    }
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
        PositionShakeAnimation anim = Take<PositionShakeAnimation>(ANIM_TYPE.PositionShake);
        anim.Start(subject, magnitude, oscillations, duration, delay, startDel, endDel);
        return anim;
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
        RotationShakeAnimation anim = Take<RotationShakeAnimation>(ANIM_TYPE.RotationShake);
        anim.Start(subject, magnitude, oscillations, duration, delay, startDel, endDel);
        return anim;
    }
}

// ---- Punch: one wave over the whole magnitude, undamped -----------------------

public abstract class ZarnPunchAnimation : ZarnOscillationAnimation
{
    public float oscillations;
    public float wave;

    protected override Vector3 Offset()
    {
        wave = Sin(progress * TwoPi * oscillations);
        return wave * magnitude;
    }

    public void Start(GameObject subject, Vector3 magnitude, float oscillations, float duration, float delay,
                      AnimCompleteHandler startDel, AnimCompleteHandler endDel)
    {
        Start(subject, Read(subject), magnitude, oscillations, duration, delay, startDel, endDel);
    }

    public void Start(GameObject subject, Vector3 origin, Vector3 magnitude, float oscillations, float duration,
                      float delay, AnimCompleteHandler startDel, AnimCompleteHandler endDel)
    {
        Begin(subject, origin, magnitude);
        this.oscillations = Property == KitTransformProperty.Rotation ? oscillations : Amount(oscillations);
        Run(duration, delay, startDel, endDel);
    }

    public override bool Start(GameObject subject, ZarnAnimationParams parms)
    {
        AnimCompleteHandler endDel = TakeFlags(parms);
        Start(subject, parms.vec, parms.floatVal, parms.duration, parms.delay, null, endDel);
        return true;
    }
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
        PositionPunchAnimation anim = Take<PositionPunchAnimation>(ANIM_TYPE.PositionPunch);
        anim.Start(subject, magnitude, oscillations, duration, delay, startDel, endDel);
        return anim;
    }
}

// Its amounts are taken as given: no random ones.
public class RotationPunchAnimation : ZarnPunchAnimation
{
    public RotationPunchAnimation()
    {
        type = ANIM_TYPE.RotationPunch;
    }

    internal override KitTransformProperty Property { get { return KitTransformProperty.Rotation; } }

    protected override Vector3 Amounts(Vector3 asked)
    {
        return asked;
    }

    public static RotationPunchAnimation Do(GameObject subject, Vector3 magnitude, float oscillations,
                                            float duration, float delay, AnimCompleteHandler startDel,
                                            AnimCompleteHandler endDel)
    {
        RotationPunchAnimation anim = Take<RotationPunchAnimation>(ANIM_TYPE.RotationPunch);
        anim.Start(subject, magnitude, oscillations, duration, delay, startDel, endDel);
        return anim;
    }
}
