using System.Collections;
using KestromEngine;

// Throws a rigid body that touches it upward: the body's vertical speed
// turns up and the launch vector is added; then a squash-and-stretch with
// a sound, an effect and a label. Knows the height and time of the arc's top.
public class LaunchPad : MonoBehaviour
{
    public bool worldDirection = true;
    public Vector3 launchVector = new Vector3(0.0f, 25.0f, 0.0f);
    public Vector3 restScale;
    public bool initialised;
    public bool animating;
    public float apexHeight;
    public float timeToApex;

    const int PadLabel = 17;
    static readonly Vector3 s_EffectOffset = new Vector3(0.0f, 1.0f, 0.0f);

    public Vector3 GetLaunchVelocity()
    {
        return worldDirection ? launchVector : transform.rotation * launchVector;
    }

    public void SetLaunchVector(float x, float y, float z)
    {
        launchVector = new Vector3(x, y, z);
    }

    public void Init()
    {
        restScale = transform.localScale;
        initialised = true;
    }

    void Awake()
    {
        if (!initialised)
            Init();
    }

    // The top of the arc of a body launched from rest: v / g seconds up.
    void Start()
    {
        Init();
        float vy = GetLaunchVelocity().y;
        float g = Physics.gravity.y;
        timeToApex = -vy / g;
        apexHeight = vy * timeToApex + 0.5f * g * timeToApex * timeToApex;
    }

    public Vector3 VelocityToReach(Transform target, float height)
    {
        float g = Physics.gravity.y;
        float d = height - target.position.y;
        Vector3 launch = GetLaunchVelocity();
        float k = ((apexHeight - d) / timeToApex - 0.5f * g * timeToApex) / launch.y;
        return launch * k;
    }

    // A body falling on the pad leaves upward at its own speed plus the launch.
    void OnTriggerEnter(Collider other)
    {
        Rigidbody physics = other.gameObject.rigidbody;
        if (physics == null || other.gameObject.CompareTag(GameNames.GroundTag))
            return;
        Vector3 v = physics.velocity;
        v.y = Mathf.Abs(v.y);
        physics.velocity = v + GetLaunchVelocity();
        if (!animating)
            StartCoroutine(Squash());
    }

    // Flat and wide, thin and tall, then back to rest; z is 1 throughout.
    IEnumerator Squash()
    {
        animating = true;
        Vector3 at = transform.position;
        SoundCues.Instance.PlayCue09(at);
        EffectSpawner.Instance.PlaySingle24(at + s_EffectOffset);
        FloatingLabels.Instance.ShowAtBody(PadLabel);
        yield return StartCoroutine(ScaleTowards(new Vector3(restScale.x * 2.0f, restScale.y * 0.6f, 1.0f), 0.15f));
        yield return StartCoroutine(ScaleTowards(new Vector3(restScale.x * 0.75f, restScale.y * 2.0f, 1.0f), 0.2f));
        yield return StartCoroutine(ScaleTowards(restScale, 0.25f));
        transform.localScale = restScale;
        animating = false;
    }

    // Each frame from the current scale by the timer's progress: quick at
    // first, on the goal when the progress reaches 1.
    IEnumerator ScaleTowards(Vector3 goal, float seconds)
    {
        RunTimer timer = new RunTimer(seconds);
        Transform own = transform;
        while (!timer.IsExpired)
        {
            own.localScale = Vector3.Lerp(own.localScale, goal, timer.Progress);
            yield return null;
        }
    }
}
