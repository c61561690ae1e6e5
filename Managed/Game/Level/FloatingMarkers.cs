using System.Collections;
using KestromEngine;

// What the floating pickups share: the bob's sine and the sparkle they
// throw now and then (one chance in 200 a physics step).
public static class FloatingPickup
{
    public const int SparkleChances = 200;
    static readonly Vector3 s_SparkleOffset = new Vector3(0.0f, 0.0f, -1.0f);

    // One instruction serves every waiting routine: the engine only reads its kind.
    public static readonly WaitForFixedUpdate NextStep = new WaitForFixedUpdate();

    public static float Offset(float phase, float frequency, float amplitude, float twoPi)
    {
        return Mathf.Sin((Time.time + phase) * frequency * twoPi) * amplitude;
    }

    public static void MaybeSparkle(Vector3 position)
    {
        if (Random.Range(0, SparkleChances) == 0)
            EffectSpawner.Instance.PlaySingle21(position + s_SparkleOffset);
    }
}

// Bobs in place on a slow vertical sine and now and then throws a sparkle.
// Its bob starts at each enabling, from where it stands then: a pooled
// piece placed again bobs at its new place.
public class FloatingMarker : MonoBehaviour
{
    public Transform cachedTransform;
    public int slot;
    public bool bobbing;
    public bool halted;
    // The sine's time offset: the start x, so neighbours bob out of step.
    public float phase;
    public float frequency = 0.75f;
    public float amplitude = 0.25f;
    public float twoPi = 6.2831855f;
    public Vector3 basePosition;

    void Awake()
    {
        cachedTransform = transform;
    }

    void OnEnable()
    {
        basePosition = cachedTransform.position;
        phase = basePosition.x;
        bobbing = true;
        StartCoroutine(BobRoutine());
    }

    public void StopBobbing()
    {
        bobbing = false;
    }

    public float Offset()
    {
        return FloatingPickup.Offset(phase, frequency, amplitude, twoPi);
    }

    public void Bob()
    {
        Vector3 p = basePosition;
        p.y += Offset();
        cachedTransform.position = p;
    }

    public int GetSlot() { return slot; }
    public void SetSlot(int value) { slot = value; }

    IEnumerator BobRoutine()
    {
        while (bobbing && !halted)
        {
            Bob();
            FloatingPickup.MaybeSparkle(cachedTransform.position);
            yield return FloatingPickup.NextStep;
        }
    }
}

// An ink pickup: bobs like a marker, is pulled to the body while its shield
// is active, and once within 3.5 units jumps to the body, flies to the
// view's upper-left corner shrinking, gives 5 ink and counts one hit. It
// comes alive at each enabling, so a drop its piece re-arms works again.
public class InkDrop : MonoBehaviour
{
    const float PullSeconds = 0.3f;
    const float CollectDistanceSquared = 12.25f;
    const float PickupVolume = 0.15f;
    const float JumpSeconds = 0.1f;
    const float JumpSpeed = 5.0f;
    const float FlightSeconds = 0.25f;
    const float ShrunkScale = 0.7f;
    static readonly Vector3 s_AboveBody = new Vector3(0.0f, 1.0f, 0.0f);

    public Transform cachedTransform;
    public Transform target;
    public RunTimer pullTimer;
    public bool active;
    public bool collected;
    public float phase;
    public float frequency = 0.75f;
    public float amplitude = 0.25f;
    public float twoPi = 6.2831855f;
    public Vector3 basePosition;
    public Vector3 startScale;
    public Vector3 startLocalPosition;

    void Awake()
    {
        cachedTransform = transform;
        startScale = cachedTransform.localScale;
        startLocalPosition = cachedTransform.localPosition;
    }

    void OnEnable()
    {
        Rearm();
        FlyingBody body = Body();
        if (body != null)
            target = body.transform;
        StartCoroutine(Live());
    }

    // The run's flying body, when a run controller holds one.
    static FlyingBody Body()
    {
        return RunController.HasInstance ? RunController.Instance.body : null;
    }

    public void Rearm()
    {
        active = true;
        collected = false;
        cachedTransform.localScale = startScale;
        cachedTransform.localPosition = startLocalPosition;
        pullTimer = null;
    }

    public void Deactivate()
    {
        active = false;
    }

    public float Offset()
    {
        return FloatingPickup.Offset(phase, frequency, amplitude, twoPi);
    }

    // Pulled toward the body by the pull's progress of what is left while
    // the shield holds, else bobbing about its centre. The pull's timer runs
    // on once started, so the drop reaches the body 0.3 s after it was caught.
    public void Step()
    {
        FlyingBody body = Body();
        if (body != null && body.shieldActive)
        {
            if (pullTimer == null)
                pullTimer = new RunTimer(PullSeconds);
            Vector3 pulled = Vector3.Lerp(cachedTransform.position, body.GetPosition(), pullTimer.Progress);
            cachedTransform.position = pulled;
            basePosition = pulled;
            return;
        }
        Vector3 p = basePosition;
        p.y += Offset();
        cachedTransform.position = p;
    }

    // The collect routine's first step sets collected at once, so it starts only once.
    public void CheckCollect()
    {
        if (target != null && (cachedTransform.position - target.position).sqrMagnitude < CollectDistanceSquared)
            StartCoroutine(Collect());
    }

    IEnumerator Live()
    {
        basePosition = cachedTransform.position;
        phase = basePosition.x;
        while (active && !collected)
        {
            Step();
            CheckCollect();
            FloatingPickup.MaybeSparkle(cachedTransform.position);
            yield return FloatingPickup.NextStep;
        }
    }

    // A jump to just above the body, then a shrinking flight to the view's
    // upper-left corner; the hit counts on the first frame past half the
    // flight. The drop stays collected, parked at the origin, until re-armed.
    IEnumerator Collect()
    {
        collected = true;
        bool reported = false;
        SoundCues.Instance.PlayCue13(PickupVolume);
        PathDrawer.Instance.AddInkBonus();
        EffectSpawner.Instance.PlayCycling(cachedTransform.position);
        Vector3 from = cachedTransform.localScale;
        Vector3 to = from * ShrunkScale;
        RunTimer timer = new RunTimer(JumpSeconds);
        Transform follow = target;
        while (!timer.IsExpired)
        {
            cachedTransform.position = Vector3.Lerp(cachedTransform.position, follow.position + s_AboveBody,
                                                    JumpSpeed * Time.deltaTime);
            yield return null;
        }
        Vector3 flightStart = cachedTransform.position;
        timer = new RunTimer(FlightSeconds);
        FollowCamera view = LevelStart.Instance.GetFollowCamera();
        follow = view.transform;
        while (!timer.IsExpired)
        {
            Vector3 corner = follow.position + new Vector3(3.0f - view.HalfWidth(), 0.0f, 10.0f);
            cachedTransform.position = Vector3.Lerp(flightStart, corner, timer.Progress);
            cachedTransform.localScale = Vector3.Lerp(from, to, timer.Progress);
            yield return null;
            if (!reported && timer.Progress > 0.5f)
            {
                reported = true;
                RunStats.Instance.AddHit();
            }
        }
        cachedTransform.position = Vector3.zero;
    }
}

// Keeps up to three registered markers in ascending x and tells each its slot.
public class SlotRanker : SingleInstanceBehaviour<SlotRanker>
{
    public FloatingMarker[] slots = new FloatingMarker[3];

    // An item left of an occupant takes its slot, and the occupant is ranked
    // again from the start; one that fits nowhere is not kept.
    public void Register(FloatingMarker item)
    {
        float x = item.transform.position.x;
        for (int i = 0; i < slots.Length; ++i)
        {
            FloatingMarker occupant = slots[i];
            if (occupant == null)
            {
                slots[i] = item;
                item.SetSlot(i);
                return;
            }
            if (x < occupant.transform.position.x)
            {
                slots[i] = item;
                item.SetSlot(i);
                Register(occupant);
                return;
            }
        }
    }
}
