using System.Collections;
using System.Collections.Generic;
using KestromEngine;

// A level character that catches the flying body in its hand, plays a
// three-clip throw and relaunches the body from its hand. Its sensor is not
// armed again by the throw.
public class Catcher : MonoBehaviour
{
    // The throw clip is shared, so its events are added once per clip.
    public static bool eventsAdded;

    public Animation clips;
    public Component[] indicators;
    public Transform hand;
    public CatchSensor sensor;
    public FlyingBody caught;
    public bool showIndicatorsAtRest;
    public Vector3 throwVelocity = new Vector3(70.0f, 40.0f, 0.0f);

    // Keyed by the clip, not by the process: when asset collection unloads
    // and reloads the shared clip, the new one gets its events again.
    static readonly List<AnimationClip> s_ClipsWithEvents = new List<AnimationClip>();

    const float Fade = 0.2f;
    const int CatchLabel = 2;
    const float IndicatorPeak = 1.7f;
    const int RiseSteps = 5;
    const int SettleSteps = 6;
    static readonly float[] s_EventTimes = { 0.1f, 0.5f, 1.1f };
    static readonly WaitForSeconds s_ShortWait = new WaitForSeconds(0.3f);
    static readonly WaitForSeconds s_LongWait = new WaitForSeconds(0.6f);

    void Start()
    {
        Transform animated = transform.Find(GameNames.AnimatedChild);
        if (animated != null)
            clips = animated.GetComponent<Animation>();
        hand = transform.Find(GameNames.CatcherHand);
        HideIndicators();
        if (hand == null || clips == null)
        {
            GameEnvironment.LogError(GameNames.CatcherWithoutParts + name);
            return;
        }
        sensor = hand.GetComponent<CatchSensor>();
        if (sensor != null)
        {
            sensor.SetOwner(this);
            sensor.Arm();
        }
        clips.gameObject.AddComponent(typeof(ParentMessageRelay));
        AddThrowEventsOnce();
    }

    void AddThrowEventsOnce()
    {
        AnimationState state = clips[GameNames.ClipY];
        if (state == null)
            return;
        AnimationClip clip = state.clip;
        for (int i = s_ClipsWithEvents.Count - 1; i >= 0; --i)
        {
            if (s_ClipsWithEvents[i] == null)
                s_ClipsWithEvents.RemoveAt(i);
            else if (s_ClipsWithEvents[i] == clip)
                return;
        }
        foreach (float time in s_EventTimes)
            AddThrowEvent(GameNames.ClipY, time, GameNames.ThrowEventParameter);
        s_ClipsWithEvents.Add(clip);
        eventsAdded = true;
    }

    public void HideIndicators()
    {
        if (!showIndicatorsAtRest)
            SetIndicatorRenderers(false);
    }

    public void SetThrowVelocity(Vector3 velocity)
    {
        throwVelocity = velocity;
    }

    public void AddThrowEvent(string clipName, float time, string parameter)
    {
        AnimationState state = clips[clipName];
        if (state == null)
            return;
        ClipEvents.Add(state.clip, time, parameter);
    }

    // What the animated child's relay forwards.
    void OnCharacterEvent(string parameter)
    {
        if (parameter == GameNames.ThrowEventParameter)
            OnRelayedEvent();
    }

    public void OnRelayedEvent()
    {
        SoundCues.Instance.PlayCue17(transform.position);
    }

    public void OnCatch(GameObject other)
    {
        caught = other.GetComponent<FlyingBody>();
        if (caught != null)
            StartCoroutine(Catch());
    }

    public void PopOutIndicators()
    {
        StartCoroutine(AnimateIndicators(false));
    }

    public void PopInIndicators()
    {
        if (showIndicatorsAtRest)
            StartCoroutine(AnimateIndicators(true));
    }

    public void ReArm()
    {
        if (sensor != null)
            sensor.Arm();
    }

    public void HoldCaught()
    {
        if (caught != null)
            caught.holdRequested = true;
    }

    public void Throw()
    {
        SoundCues.Instance.PlayCue18();
        caught.RequestRelaunch(hand.position, throwVelocity);
        caught = null;
    }

    // Hold, then the three clips over 1.2 s, then the throw from the hand.
    IEnumerator Catch()
    {
        PopOutIndicators();
        sensor.Disarm();
        caught.holdRequested = true;
        FloatingLabels.Instance.ShowAtBody(CatchLabel);
        SoundCues.Instance.PlayCue16();
        clips.CrossFade(GameNames.ClipX, Fade);
        yield return s_ShortWait;
        clips.CrossFade(GameNames.ClipY, Fade);
        yield return s_ShortWait;
        clips.CrossFade(GameNames.ClipZ, Fade);
        yield return s_LongWait;
        Throw();
        PopInIndicators();
    }

    // Overshoots to the peak in five physics steps, then settles towards the
    // end in six; the last scale set is five sixths of the way from the peak.
    IEnumerator AnimateIndicators(bool show)
    {
        float from = show ? 0.0f : 1.0f;
        float to = show ? 1.0f : 0.0f;
        if (show)
            SetIndicatorRenderers(true);
        for (int i = 0; i < RiseSteps; ++i)
        {
            SetIndicatorScale(InterpolationMath.OvershootEase(from, IndicatorPeak, (float)i / RiseSteps));
            yield return CachedWaits.FixedStep;
        }
        for (int i = 0; i < SettleSteps; ++i)
        {
            SetIndicatorScale(Mathf.Lerp(IndicatorPeak, to, (float)i / SettleSteps));
            yield return CachedWaits.FixedStep;
        }
        if (!show)
            SetIndicatorRenderers(false);
    }

    void SetIndicatorScale(float k)
    {
        if (indicators == null)
            return;
        foreach (Component indicator in indicators)
        {
            if (indicator != null)
                indicator.transform.localScale = new Vector3(k, k, 1.0f);
        }
    }

    void SetIndicatorRenderers(bool on)
    {
        if (indicators == null)
            return;
        foreach (Component indicator in indicators)
        {
            Renderer shown = indicator != null ? indicator.renderer : null;
            if (shown != null)
                shown.enabled = on;
        }
    }
}

// The trigger sphere on a catcher's hand, on the trigger layer.
public class CatchSensor : MonoBehaviour
{
    public Catcher owner;
    public SphereCollider sphere;

    const float Radius = 2.5f;

    void Awake()
    {
        gameObject.layer = GameNames.TriggerLayer;
    }

    public void SetOwner(Catcher catcher)
    {
        owner = catcher;
    }

    public void Arm()
    {
        if (sphere != null)
            return;
        sphere = (SphereCollider)gameObject.AddComponent(typeof(SphereCollider));
        sphere.radius = Radius;
        sphere.center = new Vector3(-2.0f, -1.0f, -transform.position.z);
        sphere.isTrigger = true;
    }

    public void Disarm()
    {
        Destroy(sphere);
        sphere = null;
    }

    // A disarmed sensor ignores what its dying sphere still reports in the
    // same step: a second object cannot start a second catch.
    void OnTriggerEnter(Collider other)
    {
        if (sphere != null && owner != null)
            owner.OnCatch(other.gameObject);
    }
}

// Gives its object a child trigger sphere on the trigger layer unless it has one.
public class TriggerSphere : MonoBehaviour
{
    public Transform child;
    public float radius = 2.0f;

    void Start()
    {
        child = transform.Find(GameNames.TriggerChild);
        if (child != null)
            return;
        GameObject made = new GameObject(GameNames.TriggerChild);
        child = made.transform;
        child.parent = transform;
        child.localPosition = Vector3.zero;
        made.layer = GameNames.TriggerLayer;
        SphereCollider sphere = (SphereCollider)made.AddComponent(typeof(SphereCollider));
        sphere.isTrigger = true;
        sphere.radius = radius;
    }
}
