using System.Collections;
using KestromEngine;

// The texts below are the kit's sprite texts. A readout formats and sets its
// text only when the number it shows changed, so a steady readout costs a
// comparison a frame and allocates nothing.

// The coin balance, shown once at start.
public class CoinsText : MonoBehaviour
{
    public SpriteText label;

    void Start()
    {
        label = GetComponent<SpriteText>();
        label.SetText(PlayerProgress.Instance.GetCoins().ToString());
    }
}

// The best distance, replaced by the run's distance once that is better,
// with the record cue and effect the first time.
public class BestDistanceText : MonoBehaviour
{
    public SpriteText label;
    public string prefix = GameNames.BestPrefix;
    public int best;
    public bool recordShown;
    // The distance the text shows past the best; none before the record.
    [System.NonSerialized] int m_ShownRecord = int.MinValue;

    void Awake()
    {
        label = GetComponent<SpriteText>();
        if (OptionSetting.Instance.Get() == 1)
            prefix = GameNames.BestPrefixAlternative;
    }

    void Start()
    {
        best = PlayerProgress.Instance.GetMainAllTimeBest();
        label.SetText(prefix + best);
    }

    void Update()
    {
        int current = RunController.Instance.GetDistance();
        if (best >= current)
            return;
        if (!recordShown)
        {
            recordShown = true;
            // A first run has no record to beat.
            if (best != 0)
            {
                SoundCues.Instance.PlayCue22();
                EffectSpawner.Instance.PlaySingle16(transform.position);
            }
        }
        if (current == m_ShownRecord)
            return;
        m_ShownRecord = current;
        label.SetText(prefix + GameNames.RecordSeparator + current);
    }
}

public class DistanceText : MonoBehaviour
{
    public SpriteText label;
    [System.NonSerialized] int m_Shown = int.MinValue;

    void Start()
    {
        label = GetComponent<SpriteText>();
    }

    void Update()
    {
        int distance = RunController.Instance.GetDistance();
        if (distance == m_Shown)
            return;
        m_Shown = distance;
        label.SetText(distance.ToString());
    }
}

// Rolls by at most one a frame toward the body's speed.
public class SpeedCounterText : MonoBehaviour
{
    public SpriteText label;
    public FlyingBody body;
    public int shown;
    [System.NonSerialized] int m_Written = int.MinValue;

    void Start()
    {
        label = GetComponent<SpriteText>();
        body = RunController.Instance.GetBody();
    }

    // The body is spawned after the readouts start: it is taken when it appears.
    void Update()
    {
        if (body == null)
            body = RunController.Instance.GetBody();
        if (body == null)
            return;
        int target = Mathf.RoundToInt(body.GetVelocity().x);
        if (shown < target)
            shown += 1;
        if (shown > target)
            shown -= 1;
        if (shown == m_Written)
            return;
        m_Written = shown;
        label.SetText(shown.ToString());
    }
}

// A needle that follows the body's speed and seven lamps lit every eighth frame.
public class Speedometer : MonoBehaviour
{
    public const float FullSpeed = 80.0f;
    public const float FullAngle = -180.0f;
    public const float NeedleDegreesPerSecond = 100.0f;

    public Renderer[] lamps = new Renderer[7];
    public Transform needle;
    public float angle;

    void Start()
    {
        for (int i = 0; i < lamps.Length; ++i)
        {
            lamps[i] = transform.Find(LampName(i)).renderer;
            lamps[i].enabled = false;
        }
        needle = transform.Find(GameNames.GlowChild);
        angle = 0.0f;
    }

    static readonly string[] s_LampNames = { "0", "1", "2", "3", "4", "5", "6" };

    static string LampName(int i)
    {
        return s_LampNames[i];
    }

    void Update()
    {
        FlyingBody body = RunController.Instance.GetBody();
        if (body == null)
            return;
        Rigidbody rigid = body.rigidbody;
        float ratio = rigid != null ? rigid.velocity.x / FullSpeed : 0.0f;
        float target = FullAngle * ratio;
        float wobble = Mathf.Cos(Time.time * 50.0f) * 5.0f * ratio * ratio;
        angle = Mathf.MoveTowardsAngle(angle, target, NeedleDegreesPerSecond * Time.deltaTime);
        if ((Time.frameCount & 7) == 0)
            LightLamps(angle / FullAngle);
        needle.localRotation = Quaternion.Euler(0.0f, 0.0f, angle + wobble);
    }

    // A needle past the rest the wrong way (a negative share) lights none.
    void LightLamps(float lit)
    {
        for (int i = 0; i < lamps.Length; ++i)
            lamps[i].enabled = i < lit * lamps.Length;
    }
}

// The ink drops collected in the run, counted up one a frame in the menu
// camera's corner with a pulsing icon.
public class CornerBadge : MenuElement
{
    public const float PulseSeconds = 0.5f;
    public const float PulseGrowSeconds = 0.15f;
    // 1 / 0.15: a phase of the pulse over its time.
    public const float PulseRate = 6.6666665f;

    public Object[] badgePrefabs;
    public Transform badge;
    public SpriteText label;
    public int shown;
    public bool animating;
    public float lastChange;
    public Vector3 badgeScale = new Vector3(0.5f, 0.5f, 1.0f);

    public Vector3 CornerPosition()
    {
        MenuCamera menu = GetMenuCamera();
        return new Vector3(menu.HalfWidth() - 0.6f, menu.HalfHeight() - 4.0f, 5.0f);
    }

    public void PlaceInCorner()
    {
        transform.localPosition = CornerPosition();
    }

    public Transform GetBadge()
    {
        return badge;
    }

    public override void OnStartHook()
    {
        Transform own = transform;
        label = own.Find(GameNames.CounterValueChild).GetComponent<SpriteText>();
        GameObject icon = (GameObject)Instantiate(badgePrefabs[0], Vector3.zero, Quaternion.identity);
        icon.name = GameNames.CornerBadgeIcon;
        badge = icon.transform;
        badge.parent = own;
        badge.localPosition = new Vector3(-LabelHalfWidth(), 0.0f, 0.0f);
        badge.localScale = badgeScale;
        icon.layer = gameObject.layer;
        own.parent = GetMenuCamera().transform;
        own.localPosition = Vector3.zero;
        PlaceInCorner();
        shown = -1;
        label.SetText(GameNames.CornerBadgePrefix + shown);
    }

    float LabelHalfWidth()
    {
        return label.renderer.bounds.extents.x;
    }

    void Update()
    {
        Refresh();
    }

    public void Refresh()
    {
        int target = RunStats.Instance.hits;
        if (shown < target)
        {
            shown += 1;
            lastChange = Time.time;
            if (!animating)
                StartCoroutine(Pulse());
            label.SetText(GameNames.CornerBadgePrefix + shown);
            float w = 2.0f * LabelHalfWidth() + 0.4f;
            badge.localPosition = new Vector3(-w, 0.0f, 0.0f);
        }
        PlaceInCorner();
    }

    // A new hit while it runs moves lastChange: the pulse starts its timing
    // again without a second coroutine.
    IEnumerator Pulse()
    {
        animating = true;
        WaitForFixedUpdate step = new WaitForFixedUpdate();
        for (float e = Time.time - lastChange; e < PulseSeconds; e = Time.time - lastChange)
        {
            float factor = e < PulseGrowSeconds
                ? InterpolationMath.OvershootEase(0.7f, 1.6f, e * PulseRate)
                : InterpolationMath.OvershootEase(1.6f, 1.0f, (e - PulseGrowSeconds) * PulseRate);
            badge.localScale = badgeScale * factor;
            yield return step;
        }
        badge.localScale = badgeScale;
        yield return step;
        animating = false;
    }
}
