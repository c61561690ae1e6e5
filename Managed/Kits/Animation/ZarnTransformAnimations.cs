using KestromEngine;

// The transform properties the kinds animate, read and written in local space.
internal enum KitTransformProperty { Position, Scale, Rotation }

internal static class KitTransformAccess
{
    public static Vector3 Read(Transform transform, KitTransformProperty property)
    {
        switch (property)
        {
            case KitTransformProperty.Scale: return transform.localScale;
            case KitTransformProperty.Rotation: return transform.localEulerAngles;
            default: return transform.localPosition;
        }
    }

    public static void Write(Transform transform, KitTransformProperty property, Vector3 value)
    {
        switch (property)
        {
            case KitTransformProperty.Scale: transform.localScale = value; break;
            case KitTransformProperty.Rotation: transform.localEulerAngles = value; break;
            default: transform.localPosition = value; break;
        }
    }
}

// The eased transform kinds: Position, Scale and Rotation (Euler angles in
// degrees, not wrapped) of a game object, each component eased.
public abstract class ZarnTransformAnimation : ZarnEasedAnimation<GameObject, Vector3>
{
    public Transform transform;
    public Vector3 current;

    internal abstract KitTransformProperty Property { get; }

    protected override Vector3 ReadValue() { return KitTransformAccess.Read(transform, Property); }
    protected override void WriteValue(Vector3 value) { KitTransformAccess.Write(transform, Property, value); }
    protected override Vector3 Sum(Vector3 a, Vector3 b) { return a + b; }
    protected override Vector3 Difference(Vector3 a, Vector3 b) { return a - b; }
    protected override Vector3 FirstParam(ZarnAnimationParams parms) { return parms.vec; }
    protected override Vector3 SecondParam(ZarnAnimationParams parms) { return parms.vec2; }
    protected override GameObject FindSubject(GameObject owner) { return owner; }

    protected override void TakeSubject(GameObject subject)
    {
        this.subject = subject;
        transform = subject.transform;
    }

    public override void DoAnim()
    {
        current.x = interpolator(timeElapsed, start.x, delta.x, duration);
        current.y = interpolator(timeElapsed, start.y, delta.y, duration);
        current.z = interpolator(timeElapsed, start.z, delta.z, duration);
        WriteValue(current);
    }
}

public class PositionAnimation : ZarnTransformAnimation
{
    public PositionAnimation()
    {
        type = ANIM_TYPE.Position;
    }

    internal override KitTransformProperty Property { get { return KitTransformProperty.Position; } }

    public static PositionAnimation Do(GameObject subject, KindB mode, Vector3 begin, Vector3 dest,
                                       EasingFunction interp, float duration, float delay,
                                       AnimCompleteHandler startDel, AnimCompleteHandler endDel)
    {
        return Launch<PositionAnimation>(ANIM_TYPE.Position, subject, mode, begin, dest, interp, duration, delay,
                                         startDel, endDel);
    }

    public static PositionAnimation Do(GameObject subject, KindB mode, Vector3 dest, EasingFunction interp,
                                       float duration, float delay, AnimCompleteHandler startDel,
                                       AnimCompleteHandler endDel)
    {
        return Launch<PositionAnimation>(ANIM_TYPE.Position, subject, mode, dest, interp, duration, delay, startDel,
                                         endDel);
    }
}

// A By target is a factor: (2, 1, 1) doubles x. Repetitions still add the
// same change.
public class ScaleAnimation : ZarnTransformAnimation
{
    public ScaleAnimation()
    {
        type = ANIM_TYPE.Scale;
    }

    internal override KitTransformProperty Property { get { return KitTransformProperty.Scale; } }

    protected override Vector3 ByDelta(Vector3 dest)
    {
        return Vector3.Scale(start, dest) - start;
    }

    public static ScaleAnimation Do(GameObject subject, KindB mode, Vector3 begin, Vector3 dest,
                                    EasingFunction interp, float duration, float delay,
                                    AnimCompleteHandler startDel, AnimCompleteHandler endDel)
    {
        return Launch<ScaleAnimation>(ANIM_TYPE.Scale, subject, mode, begin, dest, interp, duration, delay, startDel,
                                      endDel);
    }

    public static ScaleAnimation Do(GameObject subject, KindB mode, Vector3 dest, EasingFunction interp,
                                    float duration, float delay, AnimCompleteHandler startDel,
                                    AnimCompleteHandler endDel)
    {
        return Launch<ScaleAnimation>(ANIM_TYPE.Scale, subject, mode, dest, interp, duration, delay, startDel, endDel);
    }
}

public class RotationAnimation : ZarnTransformAnimation
{
    public RotationAnimation()
    {
        type = ANIM_TYPE.Rotation;
    }

    internal override KitTransformProperty Property { get { return KitTransformProperty.Rotation; } }

    public static RotationAnimation Do(GameObject subject, KindB mode, Vector3 begin, Vector3 dest,
                                       EasingFunction interp, float duration, float delay,
                                       AnimCompleteHandler startDel, AnimCompleteHandler endDel)
    {
        return Launch<RotationAnimation>(ANIM_TYPE.Rotation, subject, mode, begin, dest, interp, duration, delay,
                                         startDel, endDel);
    }

    public static RotationAnimation Do(GameObject subject, KindB mode, Vector3 dest, EasingFunction interp,
                                       float duration, float delay, AnimCompleteHandler startDel,
                                       AnimCompleteHandler endDel)
    {
        return Launch<RotationAnimation>(ANIM_TYPE.Rotation, subject, mode, dest, interp, duration, delay, startDel,
                                         endDel);
    }
}
