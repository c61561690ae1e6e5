using System.Collections;
using KestromEngine;

// A one-shot level object: the flying body that enters it bounces with the
// item's factors; the item shows an effect, a label and a sound by its kind
// and hides until rearmed.
public class BounceItem : MonoBehaviour
{
    // The labels of the two bounce kinds that have one of their own.
    const int HighBounceLabel = 6;
    const int BounceLabel = 7;

    public int kind;
    public bool used;
    public float bounceX = 0.5f;
    public float bounceY = 0.5f;

    public void SetBounceFactors(float x, float y)
    {
        bounceX = x;
        bounceY = y;
    }

    public static void SetRenderersVisible(Transform root, bool on)
    {
        Renderer own = root.renderer;
        if (own != null)
            own.enabled = on;
        int count = root.childCount;
        for (int i = 0; i < count; ++i)
            SetRenderersVisible(root.GetChild(i), on);
    }

    // The other object is not used: the effect, sound and label come from the item.
    public void Fire(Transform other)
    {
        Vector3 position = transform.position;
        EffectSpawner.Instance.PlayBounce(position, kind);
        SoundCues.Instance.PlayCue06(position, kind);
        FloatingLabels.Instance.ShowAtBody(kind == 7 ? HighBounceLabel : BounceLabel);
        SetRenderersVisible(transform, false);
    }

    public void Rearm()
    {
        SetRenderersVisible(transform, true);
        used = false;
    }

    void OnTriggerEnter(Collider other)
    {
        if (used)
            return;
        FlyingBody body = other.GetComponent<FlyingBody>();
        if (body == null)
            return;
        body.bounceRequested = true;
        body.bounceFactors = new Vector3(bounceX, bounceY, 0.0f);
        Fire(other.transform);
        used = true;
    }
}

// The auras the effect spawner puts on the flying body while a power runs:
// each grows in with an overshoot, then wobbles or pulses until stopped,
// and hides. The stop flag is read only once the grow is over, so an aura
// stopped early still grows to its full size first; two plays run two
// routines, and one stop ends both.
public abstract class PowerAura : MonoBehaviour
{
    const float StartSize = 0.1f;
    const int GrowFrames = 20;
    const float WobbleSpeed = 10.0f;

    // Each aura's own stop field.
    protected abstract bool Stopping { get; set; }
    protected abstract float FullSize { get; }
    protected abstract void Show(bool on);

    // Before the grow: a following aura goes to the target, a parented one under it.
    protected virtual void Attach(Transform own, Transform target)
    {
        Place(own, target);
    }

    // Each frame: a following aura keeps to the target; a parented one moves with it.
    protected virtual void Place(Transform own, Transform target)
    {
    }

    protected static void Follow(Transform own, Transform target)
    {
        own.position = target.position;
    }

    // The wobble about the full size; the pulsing aura has its own.
    protected virtual Vector3 IdleScale(float full, float t)
    {
        return Wobble(full, 0.05f, t);
    }

    protected static Vector3 Wobble(float full, float amount, float t)
    {
        return new Vector3(full + amount * Mathf.Cos(WobbleSpeed * t), full + amount * Mathf.Sin(WobbleSpeed * t), 1.0f);
    }

    public virtual void Play(Transform target)
    {
        StartCoroutine(Aura(target));
    }

    public virtual void Stop()
    {
        Stopping = true;
    }

    protected IEnumerator Aura(Transform target)
    {
        Transform own = transform;
        Stopping = false;
        Attach(own, target);
        own.localScale = Vector3.one * StartSize;
        yield return null;
        Show(true);
        float full = FullSize;
        for (int i = 0; i < GrowFrames; ++i)
        {
            if (target == null)
                break;
            Place(own, target);
            own.localScale = Vector3.one * InterpolationMath.OvershootEase(StartSize, full, i / (float)GrowFrames);
            yield return null;
        }
        own.localScale = Vector3.one * full;
        // A target destroyed under the aura (its level unloaded) ends it as a stop would.
        while (!Stopping && target != null)
        {
            own.localScale = IdleScale(full, Time.time);
            Place(own, target);
            yield return null;
        }
        Show(false);
    }

    protected static Renderer NamedChildRenderer(Component owner)
    {
        Transform child = owner.transform.Find(GameNames.GlowChild);
        Renderer found = child != null ? child.renderer : null;
        if (found == null)
            GameEnvironment.LogError(owner.GetType().Name + " has no child \"" + GameNames.GlowChild + "\" with a renderer.");
        return found;
    }

    protected static void ShowRenderer(Renderer shown, bool on)
    {
        if (shown != null)
            shown.enabled = on;
    }
}

// Shows a named child's renderer and follows the target's position.
public class FollowHalo : PowerAura
{
    public Renderer childRenderer;
    public bool stop;

    protected override bool Stopping { get { return stop; } set { stop = value; } }
    protected override float FullSize { get { return 1.0f; } }

    void Awake()
    {
        childRenderer = NamedChildRenderer(this);
        ShowRenderer(childRenderer, false);
    }

    protected override void Show(bool on) { ShowRenderer(childRenderer, on); }
    protected override void Place(Transform own, Transform target) { Follow(own, target); }
}

// Shows its own renderer, parented to the target.
public class AttachedHalo : PowerAura
{
    static readonly Vector3 s_LocalPosition = new Vector3(0.0f, 0.1f, -3.0f);

    public bool stop;

    protected override bool Stopping { get { return stop; } set { stop = value; } }
    protected override float FullSize { get { return 0.35f; } }

    void Awake()
    {
        ShowRenderer(renderer, false);
    }

    protected override void Show(bool on) { ShowRenderer(renderer, on); }

    protected override void Attach(Transform own, Transform target)
    {
        own.parent = target;
        own.localPosition = s_LocalPosition;
        own.localRotation = Quaternion.identity;
    }

    protected override Vector3 IdleScale(float full, float t) { return Wobble(full, 0.02f, t); }
}

// Shows its own renderer and follows the target's position.
public class FollowGlow : PowerAura
{
    public bool stop;

    protected override bool Stopping { get { return stop; } set { stop = value; } }
    protected override float FullSize { get { return 1.0f; } }

    void Awake()
    {
        ShowRenderer(renderer, false);
    }

    protected override void Show(bool on) { ShowRenderer(renderer, on); }
    protected override void Place(Transform own, Transform target) { Follow(own, target); }
}

// Shows all its children's renderers with a sound and pulses.
public class PulseGlow : PowerAura
{
    const float PulseSpeed = 8.0f;
    const float PulseAmount = 0.2f;

    public Renderer[] renderers;
    public AudioSource sound;
    public bool stop;

    protected override bool Stopping { get { return stop; } set { stop = value; } }
    protected override float FullSize { get { return 1.0f; } }

    void Awake()
    {
        renderers = GetComponentsInChildren<Renderer>();
        Show(false);
    }

    public override void Play(Transform target)
    {
        if (sound != null)
            sound.Play();
        base.Play(target);
    }

    public override void Stop()
    {
        base.Stop();
        if (sound != null)
            sound.Stop();
    }

    protected override void Show(bool on)
    {
        for (int i = 0; i < renderers.Length; ++i)
            renderers[i].enabled = on;
    }

    protected override void Place(Transform own, Transform target) { Follow(own, target); }

    protected override Vector3 IdleScale(float full, float t)
    {
        float p = 1.0f + PulseAmount * Mathf.Sin(PulseSpeed * t);
        return new Vector3(p, p, 1.0f);
    }
}

// Shows a named child's renderer, parented to the target.
public class AttachedGlow : PowerAura
{
    public Renderer childRenderer;
    public bool stop;

    protected override bool Stopping { get { return stop; } set { stop = value; } }
    protected override float FullSize { get { return 1.0f; } }

    void Awake()
    {
        childRenderer = NamedChildRenderer(this);
        ShowRenderer(childRenderer, false);
    }

    protected override void Show(bool on) { ShowRenderer(childRenderer, on); }

    protected override void Attach(Transform own, Transform target)
    {
        own.parent = target;
        own.localPosition = Vector3.zero;
    }
}
