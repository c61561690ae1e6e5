using KestromEngine;

// The colour kinds: a sprite's, a material's or a sprite text's colour,
// each channel eased. A new colour animation replaces the subject's running
// one of its kind: a By one first sends the old one to its final value, any
// other stops it where it is.
public abstract class ZarnColorAnimation<S> : ZarnEasedAnimation<S, Color> where S : class
{
    public Color current;

    protected override Color Sum(Color a, Color b) { return a + b; }
    protected override Color Difference(Color a, Color b) { return new Color(a.r - b.r, a.g - b.g, a.b - b.b, a.a - b.a); }
    protected override Color FirstParam(ZarnAnimationParams parms) { return parms.color; }
    protected override Color SecondParam(ZarnAnimationParams parms) { return parms.color2; }
    protected override bool ReplacesRunning { get { return true; } }

    public override void DoAnim()
    {
        current.r = interpolator(timeElapsed, start.r, delta.r, duration);
        current.g = interpolator(timeElapsed, start.g, delta.g, duration);
        current.b = interpolator(timeElapsed, start.b, delta.b, duration);
        current.a = interpolator(timeElapsed, start.a, delta.a, duration);
        WriteValue(current);
    }
}

public class SpriteColorAnimation : ZarnColorAnimation<SpriteRoot>
{
    public SpriteColorAnimation()
    {
        type = ANIM_TYPE.SpriteColor;
    }

    protected override Color ReadValue() { return subject.color; }
    protected override void WriteValue(Color value) { subject.SetColor(value); }

    protected override SpriteRoot FindSubject(GameObject owner)
    {
        return (SpriteRoot)owner.GetComponent(typeof(SpriteRoot));
    }

    public static SpriteColorAnimation Do(SpriteRoot subject, KindB mode, Color begin, Color dest,
                                          EasingFunction interp, float duration, float delay,
                                          AnimCompleteHandler startDel, AnimCompleteHandler endDel)
    {
        return Launch<SpriteColorAnimation>(ANIM_TYPE.SpriteColor, subject, mode, begin, dest, interp, duration, delay,
                                            startDel, endDel);
    }

    public static SpriteColorAnimation Do(SpriteRoot subject, KindB mode, Color dest, EasingFunction interp,
                                          float duration, float delay, AnimCompleteHandler startDel,
                                          AnimCompleteHandler endDel)
    {
        return Launch<SpriteColorAnimation>(ANIM_TYPE.SpriteColor, subject, mode, dest, interp, duration, delay,
                                            startDel, endDel);
    }
}

// The subject is the renderer's material itself.
public class MaterialColorAnimation : ZarnColorAnimation<Material>
{
    public MaterialColorAnimation()
    {
        type = ANIM_TYPE.MaterialColor;
    }

    protected override Color ReadValue() { return subject.color; }
    protected override void WriteValue(Color value) { subject.color = value; }

    protected override Material FindSubject(GameObject owner)
    {
        Renderer renderer = (Renderer)owner.GetComponent(typeof(Renderer));
        return renderer != null ? renderer.material : null;
    }

    public static MaterialColorAnimation Do(Material subject, KindB mode, Color begin, Color dest,
                                            EasingFunction interp, float duration, float delay,
                                            AnimCompleteHandler startDel, AnimCompleteHandler endDel)
    {
        return Launch<MaterialColorAnimation>(ANIM_TYPE.MaterialColor, subject, mode, begin, dest, interp, duration,
                                              delay, startDel, endDel);
    }

    public static MaterialColorAnimation Do(Material subject, KindB mode, Color dest, EasingFunction interp,
                                            float duration, float delay, AnimCompleteHandler startDel,
                                            AnimCompleteHandler endDel)
    {
        return Launch<MaterialColorAnimation>(ANIM_TYPE.MaterialColor, subject, mode, dest, interp, duration, delay,
                                              startDel, endDel);
    }
}

public class TextColorAnimation : ZarnColorAnimation<SpriteText>
{
    public TextColorAnimation()
    {
        type = ANIM_TYPE.TextColor;
    }

    protected override Color ReadValue() { return subject.color; }
    protected override void WriteValue(Color value) { subject.SetColor(value); }

    protected override SpriteText FindSubject(GameObject owner)
    {
        return (SpriteText)owner.GetComponent(typeof(SpriteText));
    }

    public static TextColorAnimation Do(SpriteText subject, KindB mode, Color begin, Color dest,
                                        EasingFunction interp, float duration, float delay,
                                        AnimCompleteHandler startDel, AnimCompleteHandler endDel)
    {
        return Launch<TextColorAnimation>(ANIM_TYPE.TextColor, subject, mode, begin, dest, interp, duration, delay,
                                          startDel, endDel);
    }

    public static TextColorAnimation Do(SpriteText subject, KindB mode, Color dest, EasingFunction interp,
                                        float duration, float delay, AnimCompleteHandler startDel,
                                        AnimCompleteHandler endDel)
    {
        return Launch<TextColorAnimation>(ANIM_TYPE.TextColor, subject, mode, dest, interp, duration, delay, startDel,
                                          endDel);
    }
}
